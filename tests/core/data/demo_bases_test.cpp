// The demo bases made from their text source by trapezar-mkdemo.
#include "support/test_env.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"

#include <QFileInfo>
#include <QProcess>

// Runs the command-line tool as a separate process to fill the test's own bases folder, then
// checks the result by querying the files it left. One test pins row counts and chosen values from
// a fresh run. The other changes what a first run made and runs the tool again, to see which
// changes survive. Both read the stored code offset too, so the settings count as part of the
// tool's output.
class DemoBasesTest : public TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        // A skip during set-up also keeps the test body from running, so the tool is never started
        // in server mode.
        if (onServer()) GTEST_SKIP() << "the demo bases are files (moved to a server by trapezar-import --server)";
    }
    int mkdemo(const QStringList& extra = {})
    {
        QProcess p;
        p.start(QStringLiteral(TOOLS_DIR "/trapezar-mkdemo"), QStringList{QStringLiteral(DEMO_SOURCE), basesDir()} + extra);
        // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    }
};

TEST_F(DemoBasesTest, MadeFromTheSourceWithEveryFigure)
{
    // The coded name checked below depends on this offset: each letter is its Windows-1251 code
    // plus 100 in four digits, so Б, 193, gives 0293.
    ASSERT_EQ(mkdemo({"--code-offset", "100"}), 0);
    const QString costing = baseFile(paths().NameBase);
    const QString products = baseFile(paths().dbProd);
    const QString dishes = baseFile(paths().NameBlBase);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM dt102").toInt(), 46);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM Menu").toInt(), 37);
    EXPECT_EQ(scalarOn(costing, "SELECT group_concat(ID, ',') FROM (SELECT ID FROM dt103 ORDER BY rowid)").toString(), "1,2,4,5");
    EXPECT_EQ(scalarOn(costing, "SELECT Koef FROM dt105 WHERE Pref = 'г'").toDouble(), 1000); // a price per gram times 1000 is one per kilogram
    EXPECT_EQ(scalarOn(costing, "SELECT Date FROM dt102 WHERE ID = 1").toString(), "2024-01-09 00:00:00");
    EXPECT_EQ(scalarOn(costing, "SELECT Date FROM Menu ORDER BY ID LIMIT 1").toString(), "15.01.2024");
    EXPECT_EQ(scalarOn(products, "SELECT count(*) FROM dt010").toInt(), 33);
    EXPECT_TRUE(scalarOn(products, "SELECT Имя2 FROM dt010 WHERE Код = 26").isNull());
    EXPECT_EQ(scalarOn(products, "SELECT Список4 FROM dt010 WHERE Код = 6").toString(), "");
    // A NULL also reads as an empty string, so only this check tells the two apart.
    EXPECT_FALSE(scalarOn(products, "SELECT Список4 FROM dt010 WHERE Код = 6").isNull());
    EXPECT_EQ(scalarOn(dishes, "SELECT group_concat(BD_Table, ',') FROM Base_ID").toString(), "bl_001,bl_002");
    EXPECT_EQ(scalarOn(dishes, "SELECT count(*) FROM bl_001").toInt(), 53);
    // Борщ, coded with offset 100.
    EXPECT_EQ(scalarOn(dishes, "SELECT l1 FROM bl_001 ORDER BY rowid LIMIT 1").toString(), "0293033803400349");
    EXPECT_EQ(settings::keys::Code_Offset.get(), "100");
}

TEST_F(DemoBasesTest, ABaseAlreadyThereIsLeftAlone)
{
    ASSERT_EQ(mkdemo(), 0);
    const QString costing = baseFile(paths().NameBase);
    // Leaves three of the four rows as a mark: a base made anew would have four again.
    execOn(costing, {"DELETE FROM dt103 WHERE ID = 5"});
    QFile::remove(baseFile(paths().dbProd));
    // Differs from the 100 passed next, so an overwritten setting would show.
    settings::keys::Code_Offset.save(237);
    ASSERT_EQ(mkdemo({"--code-offset", "100"}), 0);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM dt103").toInt(), 3);
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(), 33);
    EXPECT_EQ(settings::keys::Code_Offset.get(), "237");
    EXPECT_TRUE(QFileInfo(basesDir() + "/Шаблоны").isDir());
}
