// The whole read of a base's pages at start, and when a clean end lets the next start go
// without it: only while nothing has touched the file since.
#include "support/test_env.h"

#include "core/app/settings_store.h"
#include "core/data/page_check.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

namespace {

class PageCheckTest : public TestEnv {
protected:
    QString file() const { return dbDir() + "/db101.sqlite"; }
    void make()
    {
        if (onServer()) GTEST_SKIP() << "a server checks its own pages";
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file()).constData(), &h), SQLITE_OK);
        run(h, "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)");
        run(h, "BEGIN");
        for (int i = 0; i < 2000; ++i) run(h, "INSERT INTO t (b) VALUES (hex(randomblob(200)))");
        run(h, "COMMIT");
        sqlite3_close(h);
    }
    static void run(sqlite3* h, const char* sql) { ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h); }
    // A start: the file's check begun, and whether its pages are read in this run.
    bool startReadsWhole()
    {
        db::engine::Forget_Later_Checks();
        db::engine::Check_Later(file());
        return db::engine::Read_Whole(file());
    }
    bool damaged()
    {
        db::engine::LaterOutcome o = db::engine::Later_Outcome(file());
        while (o.running) o = db::engine::Later_Outcome(file());
        return o.damaged;
    }
};

} // namespace

TEST_F(PageCheckTest, ACleanEndSparesTheNextStartTheWholeReadUntilTheFileIsTouched)
{
    make();
    if (IsSkipped()) return;
    EXPECT_TRUE(startReadsWhole()); // never stamped
    EXPECT_FALSE(damaged());
    db::engine::Stamp_Checked_Bases();
    EXPECT_FALSE(startReadsWhole()); // closed cleanly, untouched
    EXPECT_FALSE(damaged());
    db::engine::Stamp_Checked_Bases(); // a run that did not read it keeps the day of the last read
    EXPECT_FALSE(startReadsWhole());

    // Another program writes it: read whole again.
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file()).constData(), &h), SQLITE_OK);
        run(h, "UPDATE t SET b = 'x' WHERE a = 7");
        sqlite3_close(h);
    }
    EXPECT_TRUE(startReadsWhole());
    EXPECT_FALSE(damaged());
    db::engine::Stamp_Checked_Bases();

    // A journal left beside it (an end that was not clean, or a writer still at it).
    EXPECT_FALSE(startReadsWhole());
    {
        QFile wal(file() + "-wal");
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(startReadsWhole());
    QFile::remove(file() + "-wal");
    EXPECT_FALSE(damaged());
    db::engine::Stamp_Checked_Bases();

    // Every start when the settings ask for it.
    settings::keys::WholeCheckDays.save("0");
    EXPECT_TRUE(startReadsWhole());
    settings::keys::WholeCheckDays.save("");
    EXPECT_FALSE(damaged());
}

// A page spoilt after a clean end (a disk's fault, a copy cut short): the file is not as its
// stamp says, so it is read whole, and the damage is found before anything is written.
TEST_F(PageCheckTest, APageSpoiltAfterACleanEndIsFoundAtTheNextStart)
{
    make();
    if (IsSkipped()) return;
    startReadsWhole();
    ASSERT_FALSE(damaged());
    db::engine::Stamp_Checked_Bases();
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2));
        ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
    }
    EXPECT_TRUE(startReadsWhole());
    EXPECT_TRUE(damaged());
    db::engine::Stamp_Checked_Bases(); // damaged: no stamp
    EXPECT_TRUE(startReadsWhole());
    EXPECT_TRUE(damaged());
}
