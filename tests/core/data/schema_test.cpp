/*
 * Checks what schema creation produces by asking the database engine, and checks the naming and
 * compatibility rules as plain functions. The fixture tests make real bases with makeBases(), then
 * read tables, columns, rows or indexes back through separate connections and compare them with
 * literal lists. Table and file names come from the shared paths() object, so a test that changes
 * a name must do so before the bases are made. The index-name and table-fit tests need no base:
 * they pass declarations to indexName and fitProblem and compare the answers.
 */
#include "support/test_env.h"

#include "core/data/schema.h"
#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/start/startup.h"

#include <QSqlDatabase>

using namespace schema;

// Adds engine-level readers to the test environment. Both readers open a connection under the same
// name, "schema-of", so each has to close it before returning or the next call would meet a name
// still in use.
class SchemaTest : public TestEnv {
protected:
    // The engine's view of a base: its tables in the order made, a table's "name TYPE" list.
    QStringList tablesOf(const QString& file)
    {
        QStringList names;
        {
            // The inner block ends the life of the QSqlDatabase handle before the connection is
            // closed by name. Qt counts a connection as in use while a handle to it exists, so the
            // two steps can't be merged into one scope.
            db::EngineError e;
            QSqlDatabase d = db::engine::open(file, "schema-of", &e);
            names = db::engine::tableNames(d, &e);
            d.close();
        }
        db::engine::close("schema-of");
        return names;
    }
    QString columnsOf(const QString& file, const QString& table)
    {
        QStringList out;
        {
            db::EngineError e;
            QSqlDatabase d = db::engine::open(file, "schema-of", &e);
            for (const db::engine::ColumnInfo& c : db::engine::tableColumns(d, table, &e)) out.append(c.name + " " + c.declType);
            d.close();
        }
        db::engine::close("schema-of");
        return out.join(", ");
    }
    // On the server a table with a counter has the hidden column too, as its copy.
    static QString counted(const QString& cols) { return onServer() ? cols + ", _rowid_ INTEGER" : cols; }
};

TEST_F(SchemaTest, EmptyBasesHoldEveryTableUnderTheNamesInForce)
{
    // Set before makeBases() so that the new name reaches the created table; the expected list
    // below starts with it.
    paths().tbNakl = QStringLiteral("Накладные");
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    EXPECT_EQ(tablesOf(costing).join(","),
              "Накладные,dt102,dt103,dt101,dt105,Menu,Реестр_Калькуляций,История_Цен,Пищевая_Ценность_Меню,Довольствующиеся,Склад,Журнал_Склада,Остатки_Склада,"
              "Нормы_Питания,Циклы_Меню,Цикл_Блюда,Цикл_Календарь,Выходные_Дни,Закрытые_Месяцы,Сопоставления_Поставщиков,Условия_Заказа,Заказы");
    EXPECT_EQ(columnsOf(costing, "dt102"), counted("ID INTEGER, KodProd INTEGER, ID_Sel INTEGER, ID_Real INTEGER, Kol REAL, "
                                                   "Price REAL, Nac REAL, Date DATETIME, EdI INTEGER"));
    // Tables without a counter get the hidden key, after their own columns.
    EXPECT_EQ(columnsOf(costing, "dt105"), "ID INTEGER, Pref TEXT, Koef REAL, _rowid_ INTEGER");
    EXPECT_EQ(columnsOf(costing, "Menu"),
              counted("ID INTEGER, KodProd INTEGER, Out REAL, NameBl TEXT, Kol REAL, Price REAL, Brutto REAL, Netto REAL, "
                      "SN TEXT, FN TEXT, BaseName TEXT, Date TEXT, ID_Real INTEGER, NameMenu TEXT, Code_Dish TEXT, "
                      "Реестр_Код INTEGER, Код_Карты INTEGER, Код_Калькуляции INTEGER, Порции INTEGER"));

    const QString products = baseFile(paths().dbProd);
    const QString prodCols = columnsOf(products, "dt010");
    EXPECT_TRUE(prodCols.startsWith("Код INTEGER, Имя TEXT, Имя2 TEXT, l72 INTEGER, Out REAL, Список1 TEXT"));
    EXPECT_TRUE(prodCols.endsWith("Потери11 REAL, Потери12 REAL, Запрет_Детям TEXT, Группа_Продуктов TEXT, _rowid_ INTEGER"));
    // Column count is separators plus one. The 32 expected are the five from Код to Out, the 24
    // from Список1 to Потери12, the two texts after them and the hidden key. Adding a product
    // column means changing this sum as well as the prefix or suffix above.
    EXPECT_EQ(prodCols.count(", ") + 1, 5 + 24 + 2 + 1);
    EXPECT_EQ(columnsOf(baseFile(paths().NameBlBase), "Base_ID"), counted("ID INTEGER, BD_Name TEXT, BD_Table TEXT"));
}

TEST_F(SchemaTest, CounterKeepsMaxPlusOneAndProductCodesAreUnique)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    execOn(costing, {"INSERT INTO dt103 (\"ID\", l1) VALUES (40, 'a')"});
    // The table is empty when 'b' goes in, so numbering from the rows present would start again at
    // 1. Getting 41 shows that the counter remembers the 40, though that number was given
    // explicitly and its row is gone.
    execOn(costing, {"DELETE FROM dt103", "INSERT INTO dt103 (l1) VALUES ('b')"});
    EXPECT_EQ(scalarOn(costing, "SELECT \"ID\" FROM dt103").toInt(), 41);
    const QString products = baseFile(paths().dbProd);
    execOn(products, {"INSERT INTO dt010 (Код, Имя) VALUES (1, 'Картофель')"});
    // RETURNING makes a successful insert hand back its code, so an invalid value here means that
    // the duplicate was refused. The count after it confirms that only the first row is stored.
    EXPECT_FALSE(scalarOn(products, "INSERT INTO dt010 (Код, Имя) VALUES (1, 'Морковь') RETURNING Код").isValid());
    EXPECT_EQ(scalarOn(products, "SELECT count(*) FROM dt010").toInt(), 1);
}

TEST_F(SchemaTest, ACreatedBaseIsNeverOverwritten)
{
    makeBases();
    db::EngineError e;
    EXPECT_FALSE(createBase(baseFile(paths().NameBase), Base::Costing, paths(), {}, &e));
    EXPECT_TRUE(e.isError());
    EXPECT_EQ(tablesOf(baseFile(paths().NameBase)).count("dt102"), 1);
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM dt102").toInt(), 0);
}

TEST_F(SchemaTest, UpgradeColumnsComeFromTheMenuDeclaration)
{
    const Columns up = savedMenuUpgrade();
    // Has to stop the test on a mismatch, because the loop below indexes five entries without
    // checking the size.
    ASSERT_EQ(up.size(), 5);
    // In DAO's numbering 10 is text and 4 is a long integer, matching Code_Dish TEXT and the four
    // INTEGER columns that end the Menu listing in the first test. Only the text column accepts an
    // empty string.
    const struct {
        const char* name;
        int dao;
        bool azl;
    } expected[] = {{"Code_Dish", 10, true}, {"Реестр_Код", 4, false}, {"Код_Карты", 4, false}, {"Код_Калькуляции", 4, false}, {"Порции", 4, false}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(up[i].qname(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(daoTypeOf(up[i].type), expected[i].dao);
        EXPECT_EQ(up[i].allowZeroLength, expected[i].azl);
    }
}

// Index names fit the 63 bytes the server keeps of a name: a short one stays as it is, a long
// one is cut at a letter and ends in a sum of the whole, so two long names stay apart.
TEST(IndexNames, FitTheServersNameLength)
{
    EXPECT_EQ(indexName("dt102", {"KodProd"}), "dt102_KodProd");
    // Cyrillic letters take two bytes each in UTF-8, so the full name would be 35 + 1 + 19 + 1 +
    // 29 + 7 = 92 bytes and must be shortened. The second name differs only in a tail beyond the
    // cut, so cutting alone would make the two equal.
    const QString a = indexName("Реестр_Калькуляций", {"Ключ_Имени", "Код_Калькуляции"}, "_unique");
    const QString b = indexName("Реестр_Калькуляций", {"Ключ_Имени", "Код_Калькуляции_другой"}, "_unique");
    for (const QString& n : {a, b}) {
        // Measured in UTF-8 bytes, since QString::size() counts UTF-16 units: the 27-character
        // prefix checked next already takes 51 bytes.
        EXPECT_LE(n.toUtf8().size(), MaxNameBytes) << n.toStdString();
        EXPECT_TRUE(n.startsWith("Реестр_Калькуляций_Ключ_Име")) << n.toStdString();
        // A cut through the middle of a two-byte letter would decode to the replacement character.
        EXPECT_FALSE(n.contains(QChar::ReplacementCharacter));
    }
    EXPECT_NE(a, b);
    EXPECT_EQ(a, indexName("Реестр_Калькуляций", {"Ключ_Имени", "Код_Калькуляции"}, "_unique")); // the same every time
}

// A start upgrades the register with its unique index under a name that fits, once: a second
// start finds it and makes no other.
TEST_F(SchemaTest, TheRegistersUniqueIndexIsMadeOnceUnderANameThatFits)
{
    makeBases();
    // The bases are not remade between passes, so the second pass meets the index left by the
    // first.
    for (int start = 0; start < 2; ++start) {
        startup::Open_Bases();
        db::Init_DB();
    }
    const QString reg = QString::fromUtf8(RegisterTable);
    const QString fitted = indexName(reg, registerUniqueKey(), "_unique");
    const QStringList earlier = earlierIndexNames(reg, registerUniqueKey(), "_unique");
    db::EngineError e;
    {
        QSqlDatabase d = db::engine::open(baseFile(paths().NameBase), "indexes-of", &e);
        EXPECT_TRUE(db::engine::indexExists(d, fitted)) << fitted.toStdString();
        // When the first earlier name equals the fitted one, that index is rightly present, and
        // demanding its absence would contradict the check above.
        if (earlier[0] != fitted)
            for (const QString& other : earlier) EXPECT_FALSE(db::engine::indexExists(d, other)) << other.toStdString();
        d.close();
    }
    db::engine::close("indexes-of");
}

// What a stored table may be and still be read as its declaration: the kinds any version
// wrote, columns of later versions or never read missing, unknown columns anywhere; a read
// column gone (or renamed) or of another kind is damage.
TEST(SchemaFit, EveryVersionsTablesFitAndDamageDoesNot)
{
    using db::engine::Kind;
    // Builds a stored table from its declaration, optionally leaving out one column or giving one
    // another kind. With the defaults it matches the declaration exactly.
    auto stored = [](const schema::Columns& declared, const QString& drop = {}, const QString& retype = {}, Kind as = Kind::Untyped) {
        QList<schema::StoredColumn> out;
        for (const schema::Column& c : declared) {
            if (c.qname() == drop) continue;
            out.append({c.qname(), c.qname() == retype ? as : schema::kindOf(c.type)});
        }
        return out;
    };
    QList<schema::StoredColumn> extra = stored(schema::savedMenu());
    // Placed among the declared columns, not at the end, so a comparison by position would fail
    // from here on; columns have to be matched by name.
    extra.insert(3, {"Примечание", Kind::Text});
    const struct {
        const char* what;
        const schema::Columns& declared;
        QList<schema::StoredColumn> stored;
        const char* problem;
    } cases[] = {
        {"saved menus as declared", schema::savedMenu(), stored(schema::savedMenu()), ""},
        {"saved menus dated as dates", schema::savedMenu(), stored(schema::savedMenu(), {}, "Date", Kind::Date), ""},
        {"saved menus before portions", schema::savedMenu(), stored(schema::savedMenu(), "Порции"), ""},
        {"a column of another program", schema::savedMenu(), extra, ""},
        {"a markup row's date as text", schema::prices(), stored(schema::prices(), {}, "Date", Kind::Text), ""},
        {"a counter as a whole number", schema::prices(), stored(schema::prices(), {}, "ID", Kind::Integer), ""},
        {"a markup as a whole number", schema::prices(), stored(schema::prices(), {}, "Nac", Kind::Integer), ""},
        {"invoices without a column", schema::invoices(), stored(schema::invoices(), "Prim"), ""},
        {"a recipe table without l5", schema::recipe(), stored(schema::recipe(), "l5"), ""},
        {"the variant's name gone", schema::savedMenu(), stored(schema::savedMenu(), "NameMenu"), "нет столбца NameMenu"},
        {"a recipe table without l16", schema::recipe(), stored(schema::recipe(), "l16"), "нет столбца l16"},
        {"a loss held as a date", schema::products(), stored(schema::products(), {}, "Потери2", Kind::Date),
         "столбец Потери2 хранит даты, а должен хранить числа"},
        {"a price as text", schema::prices(), stored(schema::prices(), {}, "Price", Kind::Text), "столбец Price хранит текст, а должен хранить числа"},
        {"a supply date held as numbers", schema::prices(), stored(schema::prices(), {}, "Date", Kind::Real),
         "столбец Date хранит числа, а должен хранить даты"},
    };
    // An empty problem means that the table fits; otherwise the whole message is compared. The
    // cases show that tolerance depends on direction: a date column may hold text but not real
    // numbers, and a number column may hold integers but neither text nor dates.
    for (const auto& c : cases) EXPECT_EQ(schema::fitProblem(c.declared, c.stored), QString::fromUtf8(c.problem)) << c.what;
}
