#include "support/test_env.h"

#include "core/data/schema.h"
#include "core/app/paths.h"

using namespace schema;

class SchemaTest : public TestEnv {
protected:
    QString columnsOf(const QString& file, const QString& table)
    {
        return scalarOn(file, QStringLiteral("SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('%1')")
                                  .arg(table))
            .toString();
    }
};

TEST_F(SchemaTest, EmptyBasesHoldEveryTableUnderTheNamesInForce)
{
    paths().tbNakl = QStringLiteral("Накладные");
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    EXPECT_EQ(scalarOn(costing, "SELECT group_concat(name, ',') FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite%'")
                  .toString(),
              "Накладные,dt102,dt103,dt101,dt105,Menu,Реестр_Калькуляций,История_Цен,Пищевая_Ценность_Меню");
    EXPECT_EQ(columnsOf(costing, "dt102"), "ID INTEGER, KodProd INTEGER, ID_Sel INTEGER, ID_Real INTEGER, Kol REAL, "
                                           "Price REAL, Nac REAL, Date DATETIME, EdI INTEGER");
    // Tables without a counter get the hidden key, after their own columns.
    EXPECT_EQ(columnsOf(costing, "dt105"), "ID INTEGER, Pref TEXT, Koef REAL, _rowid_ INTEGER");
    EXPECT_EQ(columnsOf(costing, "Menu"),
              "ID INTEGER, KodProd INTEGER, Out REAL, NameBl TEXT, Kol REAL, Price REAL, Brutto REAL, Netto REAL, "
              "SN TEXT, FN TEXT, BaseName TEXT, Date TEXT, ID_Real INTEGER, NameMenu TEXT, Code_Dish TEXT, "
              "Реестр_Код INTEGER, Код_Карты INTEGER, Код_Калькуляции INTEGER");

    const QString products = baseFile(paths().dbProd);
    const QString prodCols = columnsOf(products, "dt010");
    EXPECT_TRUE(prodCols.startsWith("Код INTEGER, Имя TEXT, Имя2 TEXT, l72 INTEGER, Out REAL, Список1 TEXT"));
    EXPECT_TRUE(prodCols.endsWith("Потери11 REAL, Потери12 REAL, _rowid_ INTEGER"));
    EXPECT_EQ(scalarOn(products, "SELECT count(*) FROM pragma_table_info('dt010')").toInt(), 5 + 24 + 1);
    EXPECT_EQ(columnsOf(baseFile(paths().NameBlBase), "Base_ID"), "ID INTEGER, BD_Name TEXT, BD_Table TEXT");
}

TEST_F(SchemaTest, CounterKeepsMaxPlusOneAndProductCodesAreUnique)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    execOn(costing, {"INSERT INTO dt103 (ID, l1) VALUES (40, 'a')", "DELETE FROM dt103", "INSERT INTO dt103 (l1) VALUES ('b')"});
    EXPECT_EQ(scalarOn(costing, "SELECT ID FROM dt103").toInt(), 41);
    const QString products = baseFile(paths().dbProd);
    execOn(products, {"INSERT INTO dt010 (Код, Имя) VALUES (1, 'Картофель')"});
    EXPECT_FALSE(scalarOn(products, "INSERT INTO dt010 (Код, Имя) VALUES (1, 'Морковь') RETURNING Код").isValid());
    EXPECT_EQ(scalarOn(products, "SELECT count(*) FROM dt010").toInt(), 1);
}

TEST_F(SchemaTest, ACreatedBaseIsNeverOverwritten)
{
    makeBases();
    db::EngineError e;
    EXPECT_FALSE(createBase(baseFile(paths().NameBase), Base::Costing, paths(), {}, &e));
    EXPECT_TRUE(e.isError());
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM sqlite_master WHERE name = 'dt102'").toInt(), 1);
}

TEST_F(SchemaTest, UpgradeColumnsComeFromTheMenuDeclaration)
{
    const Columns up = savedMenuUpgrade();
    ASSERT_EQ(up.size(), 4);
    const struct {
        const char* name;
        int dao;
        bool azl;
    } expected[] = {{"Code_Dish", 10, true}, {"Реестр_Код", 4, false}, {"Код_Карты", 4, false}, {"Код_Калькуляции", 4, false}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(up[i].qname(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(daoTypeOf(up[i].type), expected[i].dao);
        EXPECT_EQ(up[i].allowZeroLength, expected[i].azl);
    }
}
