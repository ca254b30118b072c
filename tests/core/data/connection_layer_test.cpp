#include "support/test_env.h"

#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/app/paths.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>

#include <functional>

using namespace db;

namespace {
const QString kNoRecords = QStringLiteral("Текущая база (результат выполнения запроса) не содержит записей");
}

// The costing base with five points of sale and a few price rows.
class LayerTest : public TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        makeBases();
        execOn(costing(), {"INSERT INTO dt103 (\"ID\", l1) VALUES (1, 'Столовая №1'), (2, 'Буфет'), (4, 'Кафе «Лето»'), "
                           "(5, NULL), (7, 'Кулинария')",
                           "INSERT INTO dt102 (\"ID\", \"KodProd\", \"ID_Sel\", \"Price\", \"Nac\", \"EdI\") VALUES (1, 1, 1, 28.5, 10, 1), "
                           "(2, 9, 3, 240, 12.5, 1), (3, 9, 1, 255, 10, 1)"});
    }
    QString costing() const { return baseFile(paths().NameBase); }
    // The columns of a table of the costing base as the engine declares them (the hidden
    // column of the server left out): "type,..." or "name:type:key,...".
    QString columnsOf(const QString& table, bool named)
    {
        QStringList out;
        {
            db::EngineError e;
            QSqlDatabase d = db::engine::open(costing(), "columns-of", &e);
            for (const db::engine::ColumnInfo& c : db::engine::tableColumns(d, table, &e)) {
                if (c.name == db::engine::HiddenKey) continue;
                out.append(named ? c.name + ":" + c.declType + ":" + (c.primaryKey ? "1" : "0") : c.declType);
            }
            d.close();
        }
        db::engine::close("columns-of");
        return out.join(",");
    }
    void openPoints() { Open_DB(paths().NameBase, QStringLiteral("dt103")); }
    // A column of the whole recordset, NULL written as "NULL".
    QStringList column(const QString& name)
    {
        QStringList v;
        Move_First();
        for (int i = 0, n = Rec_Count(); i < n; ++i, Move_Next()) {
            const QVariant f = Fld(name);
            v.append(f.isNull() ? QStringLiteral("NULL") : f.toString());
        }
        return v;
    }
};

TEST_F(LayerTest, PositionsAndCountsAfterEveryMove)
{
    openPoints();
    EXPECT_EQ(Layer::global().Last_Pos(), 0);
    EXPECT_EQ(Rec_Count(), 5);

    const struct Step {
        const char* what;
        std::function<void()> op;
        int curPos;  // Cur_Pos answered afterwards
        int count;   // Rec_Count answered after that
    } steps[] = {
        {"first", [] { Move_First(); }, 1, 5},
        {"next", [] { Move_Next(); }, 2, 5},
        {"absolute 4", [] { Move_To(4, 1); }, 4, 5},
        {"relative back to 4", [] { Move_To(1, 0); }, 4, 5},
        {"relative +1", [] { Move_To(2, 0); }, 5, 5},
        {"past the last", [] { Move_Next(); }, 0, 0},
        {"back from the end", [] { Move_Prev(); }, 5, 5},
        {"last", [] { Move_Last(); }, 5, 5},
        {"absolute 3", [] { Move_To(3, 1); }, 3, 5},
        {"relative +2 from 3", [] { Move_To(3, 0); }, 5, 5},
        {"relative -4", [] { Move_To(-3, 0); }, 1, 5},
        {"before the first", [] { Move_Prev(); }, 0, 0},
        {"next from before the first", [] { Move_Next(); }, 1, 5},
    };
    for (const Step& s : steps) {
        s.op();
        EXPECT_EQ(Cur_Pos(), s.curPos) << s.what;
        EXPECT_EQ(Rec_Count(), s.count) << s.what;
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, MovesWithoutARecordAreReportedAndChangeNothing)
{
    openPoints();
    Move_Last();
    Move_Next(); // past the end
    Move_Next(); // no current record: reported, not fatal
    Move_To(9, 1);
    EXPECT_EQ(boxes->takeTexts(), QStringList({"Нет текущей записи.", "Недопустимый аргумент."}));
    Move_First();
    EXPECT_EQ(Fld("l1"), "Столовая №1");
}

TEST_F(LayerTest, EmptyQueryGivesNoMessageAndCountZero)
{
    openPoints();
    Open_Query(QStringLiteral("SELECT * FROM dt103 WHERE \"ID\" > ?"), {100});
    EXPECT_EQ(Layer::global().Last_Pos(), -1);
    EXPECT_EQ(Rec_Count(), 0);
    Move_First();
    EXPECT_EQ(Layer::global().Last_Pos(), -1);
    EXPECT_EQ(Cur_Pos(), 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, CountAfterDeleteMeetsNoCurrentRecord)
{
    openPoints();
    Move_To(2, 1);
    Del_Rec();
    // Deleted and not moved away: there is no current record.
    EXPECT_EQ(Cur_Pos(), -1);
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(Rec_Count(), -1);
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, kNoRecords);
    EXPECT_EQ(b[0].title, "Ведорис");
    EXPECT_EQ(b[0].icon, prompts::Icon::None);
    EXPECT_EQ(b[0].buttons, prompts::Ok);
    Move_Next(); // the row after the deleted one
    EXPECT_EQ(Fld("l1"), "Кафе «Лето»");
    EXPECT_EQ(Cur_Pos(), 2);
    EXPECT_EQ(Rec_Count(), 4);
}

TEST_F(LayerTest, LastPosIsSharedByAllConnections)
{
    openPoints();
    Open_DB(paths().dbProd, paths().tbProd); // an empty products table
    EXPECT_EQ(Layer::global().Last_Pos(), -1);
    Select_DB(db::Base::Costing);
    // Connection 1 still has its five rows, but the shared position says none.
    EXPECT_EQ(Rec_Count(), 0);
    Move_First();
    EXPECT_EQ(Rec_Count(), 5);
    Select_DB(db::Base::Products);
    EXPECT_EQ(Rec_Count(), 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, SelectByPathGoesToTheLastRecord)
{
    openPoints();
    Move_First();
    Select_DB(costing());
    EXPECT_EQ(Cur_Pos(), 5);
    Select_DB(QStringLiteral("/nowhere/db.sqlite"));
    Select_DB(QStringLiteral("9"));
    EXPECT_EQ(boxes->takeTexts(), QStringList({"Нет такого подключения к базе", "Нет такого подключения к базе"}));
}

TEST_F(LayerTest, EditAddAndDeleteAreStoredAtOnce)
{
    Open_DB(paths().NameBase, QStringLiteral("dt102"));
    // Edit: exact doubles, locale text converted by the column's kind.
    Move_To(2, 1);
    Edit_Rec();
    Set_Fld(QStringLiteral("Price"), 2.1589333333333336);
    Set_Fld(QStringLiteral("Nac"), QStringLiteral("12,75"));
    Set_Fld(QStringLiteral("Date"), QDate(2024, 1, 15));
    Update_Rec();
    EXPECT_EQ(Fld("Price").toDouble(), 2.1589333333333336);
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Price\" FROM dt102 WHERE \"ID\" = 2").toDouble(), 2.1589333333333336);
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"ID\" = 2").toDouble(), 12.75);
    const QVariant stored = scalarOn(costing(), "SELECT \"Date\" FROM dt102 WHERE \"ID\" = 2");
    // The files keep dates as sortable text; the server as its own timestamps.
    EXPECT_EQ(onServer() ? stored.toDateTime().toString("yyyy-MM-dd HH:mm:ss") : stored.toString(), "2024-01-15 00:00:00");
    EXPECT_EQ(Fld("Date").toDateTime().toString("dd.MM.yyyy HH:mm:ss"), "15.01.2024 00:00:00");

    // Add: the counter is the engine's, read back; the record current before stays current.
    Add_Rec();
    Set_Fld(QStringLiteral("KodProd"), 32);
    Set_Fld(QStringLiteral("Price"), 100.0);
    Update_Rec();
    EXPECT_EQ(Cur_Pos(), 2);
    EXPECT_EQ(Rec_Count(), 4);
    Move_Last();
    EXPECT_EQ(Fld("ID").toInt(), 4);
    EXPECT_EQ(Fld("KodProd").toInt(), 32);
    EXPECT_TRUE(Fld("Nac").isNull());

    // Delete the last row; the next counter is still max ever + 1.
    Del_Rec();
    Add_Rec();
    Set_Fld(QStringLiteral("KodProd"), 35);
    Update_Rec();
    Move_Last();
    EXPECT_EQ(Fld("ID").toInt(), 5);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102").toInt(), 4);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, NaturalOrderSurvivesDeletesInsertsAndUpdates)
{
    openPoints();
    Move_To(2, 1);
    Del_Rec();
    Add_Rec();
    Set_Fld(QStringLiteral("l1"), QStringLiteral("Бар"));
    Update_Rec();
    Move_To(1, 1);
    Edit_Rec();
    Set_Fld(QStringLiteral("l1"), QStringLiteral("Столовая №2"));
    Update_Rec();
    // Reopened, the rows come in the order they were stored, whatever was changed.
    Open_Query(QStringLiteral("SELECT * FROM dt103") + engine::orderNatural());
    EXPECT_EQ(column("l1"), QStringList({"Столовая №2", "Кафе «Лето»", "NULL", "Кулинария", "Бар"}));
    EXPECT_EQ(column("ID"), QStringList({"1", "4", "5", "7", "8"}));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, RefusedChangesStoreNothing)
{
    Open_DB(paths().NameBase, QStringLiteral("dt102"));
    Set_Fld(QStringLiteral("Price"), 1.0); // no edit started
    Edit_Rec();
    Set_Fld(QStringLiteral("Price"), QStringLiteral("дорого"));
    Set_Fld(QStringLiteral("Price"), QStringLiteral(","));
    Set_Fld(QStringLiteral("Нет_такого"), 1);
    Set_Fld(QStringLiteral("ID"), 99);
    Update_Rec();
    EXPECT_EQ(boxes->takeTexts(),
              QStringList({"Update или CancelUpdate без AddNew или Edit.", "Ошибка преобразования типа данных.",
                           "Ошибка преобразования типа данных.", "Элемент не найден в этой коллекции.",
                           "Поле не может быть обновлено."}));
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Price\" FROM dt102 WHERE \"ID\" = 1").toDouble(), 28.5);

    // An aggregate is no table: it can be read, not changed.
    Open_Query(QStringLiteral("SELECT max(\"ID\") AS m FROM dt102"));
    EXPECT_EQ(Fld("m").toInt(), 3);
    Edit_Rec();
    Del_Rec();
    Add_Rec();
    EXPECT_EQ(boxes->takeTexts().size(), 3);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102").toInt(), 3);
}

TEST_F(LayerTest, OpenDbRefusalsAndBrokenFiles)
{
    openPoints();
    openPoints(); // the same base again
    Open_DB(QStringLiteral("нет_такой.mdb"), QStringLiteral("dt103"));
    if (onServer()) {
        EXPECT_EQ(boxes->takeTexts(), QStringList({"К этой базе уже подключены",
                                                   "На сервере " + db::engine::server().describe() + " нет базы нет_такой"}));
        EXPECT_EQ(Layer::global().connectionCount(), 2); // registered, without a recordset
    } else {
        EXPECT_EQ(boxes->takeTexts(), QStringList({"К этой базе уже подключены", "Файл базы отсутствует в списке"}));
        EXPECT_EQ(Layer::global().connectionCount(), 1);

        // A file that is there but is no database: the engine's word, and the program goes on.
        {
            QFile f(baseFile(paths().dbProd));
            QFile::remove(f.fileName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Standard Jet DB, or so it says\n");
        }
        Open_DB(paths().dbProd, paths().tbProd);
        EXPECT_EQ(boxes->takeTexts(),
                  QStringList({"База повреждена: файл не читается как база. Закройте программу и восстановите базу из резервной копии."}));
        Select_DB(db::Base::Products);
        EXPECT_EQ(Rec_Count(), 0);
        Open_Query(QStringLiteral("SELECT 1"));
        EXPECT_EQ(boxes->takeTexts(), QStringList({"Объект недопустим или больше не задан.", "Объект недопустим или больше не задан."}));
    }

    // A missing table.
    Open_DB(paths().NameBlBase, QStringLiteral("Нет_Таблицы"));
    EXPECT_EQ(boxes->takeTexts(),
              QStringList({onServer() ? "relation \"Нет_Таблицы\" does not exist" : "Ошибка базы данных (no such table: Нет_Таблицы)."}));
    Select_DB(db::Base::Costing);
    EXPECT_EQ(Rec_Count(), 5);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, FieldAndTableTestsAreCaseSensitive)
{
    Open_DB(paths().NameBase, paths().tbMenu);
    EXPECT_TRUE(flExist("Code_Dish"));
    EXPECT_FALSE(flExist("code_dish"));
    EXPECT_TRUE(flExist("Код_Калькуляции"));
    EXPECT_FALSE(flExist("код_калькуляции"));
    EXPECT_TRUE(tbExist("Menu"));
    EXPECT_FALSE(tbExist("menu"));
    EXPECT_TRUE(tbExist("Реестр_Калькуляций"));
    EXPECT_FALSE(tbExist("реестр_калькуляций"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, AnEmptyRegistryIsAWrongReference)
{
    EXPECT_FALSE(flExist("ID"));
    EXPECT_FALSE(tbExist("dt103"));
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].text, crLines({"Ошибочная ссылка на базу!", "Работа_с_ДБ_новая", "flExist", "Код: 0"}));
    EXPECT_EQ(b[1].text, crLines({"Ошибочная ссылка на базу!", "Работа_с_ДБ_новая", "tbExist", "Код: 0"}));
    EXPECT_EQ(b[0].title, "Трапезар");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    // Every other operation says there is no such connection.
    EXPECT_EQ(Rec_Count(), 0);
    EXPECT_EQ(Cur_Pos(), -1);
    EXPECT_FALSE(Fld("ID").isValid());
    EXPECT_EQ(boxes->takeTexts(), QStringList(3, "Нет такого подключения к базе"));
}

TEST_F(LayerTest, FindFirstComparesTextsWithoutCase)
{
    openPoints();
    EXPECT_TRUE(Find_First("l1", QStringLiteral("буфет")));
    EXPECT_EQ(Cur_Pos(), 2);
    EXPECT_TRUE(Find_First("l1", QStringLiteral("КАФЕ «ЛЕТО»")));
    EXPECT_EQ(Fld("ID").toInt(), 4);
    EXPECT_TRUE(Find_First("ID", 7));
    EXPECT_EQ(Cur_Pos(), 5);
    EXPECT_FALSE(Find_First("l1", QStringLiteral("Буфет 2")));
    EXPECT_EQ(Cur_Pos(), 5);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, ValuesAreBoundAndCollationIgnoresCyrillicCase)
{
    openPoints();
    Open_Query(QStringLiteral("SELECT * FROM dt103 WHERE ") + engine::equalsNoCaseBound("l1"), {QStringLiteral("СТОЛОВАЯ №1")});
    EXPECT_EQ(Rec_Count(), 1);
    EXPECT_EQ(Fld("ID").toInt(), 1);
    // A value that looks like SQL is only a value.
    Open_Query(QStringLiteral("SELECT * FROM dt103 WHERE l1 = ?"), {QStringLiteral("x' OR '1'='1")});
    EXPECT_EQ(Rec_Count(), 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(LayerTest, TableNamesFromSettingsAreQuoted)
{
    execOn(costing(), {schema::createTableSql("точки \"новые\"", schema::pointsOfSale()),
                       "INSERT INTO \"точки \"\"новые\"\"\" (l1) VALUES ('Бар')"});
    Open_DB(paths().NameBase, QStringLiteral("точки \"новые\""));
    EXPECT_EQ(Rec_Count(), 1);
    EXPECT_EQ(Fld("l1"), "Бар");
    // A name that tries to say more than a name stays one name.
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(QStringLiteral("dt103\"; DROP TABLE dt101; --")));
    EXPECT_EQ(boxes->takeTexts(), QStringList({onServer() ? "relation \"dt103\"; DROP TABLE dt101; --\" does not exist"
                                                          : "Ошибка базы данных (no such table: dt103\"; DROP TABLE dt101; --)."}));
    EXPECT_TRUE(tbExist("dt101"));
    EXPECT_EQ(Fld("l1"), "Бар");
}

TEST_F(LayerTest, AddFieldWaitsUntilNoRecordsetHoldsTheTable)
{
    Open_DB(paths().NameBase, QStringLiteral("dt101"));
    Add_Field(QStringLiteral("l3"), QStringLiteral("dt101"), dbText, true);
    EXPECT_EQ(boxes->takeTexts(), QStringList({"Не удалось заблокировать таблицу: она уже используется."}));
    Open_Query(QStringLiteral("SELECT * FROM dt103"));
    Add_Field(QStringLiteral("l3"), QStringLiteral("dt101"), dbText, true);
    Add_Field(QStringLiteral("n"), QStringLiteral("dt101"), dbLong, false);
    Add_Field(QStringLiteral("d"), QStringLiteral("dt101"), dbDate, false);
    EXPECT_TRUE(boxes->take().isEmpty());
    Open_Query(QStringLiteral("SELECT * FROM dt101"));
    EXPECT_TRUE(flExist("l3"));
    EXPECT_EQ(columnsOf("dt101", false), "INTEGER,TEXT,TEXT,TEXT,TEXT,TEXT,INTEGER,DATETIME"); // its ИНН and КПП before the three added
}

TEST_F(LayerTest, RegisterTableHasItsColumnsAndAFailureIsReported)
{
    execOn(costing(), {"DROP TABLE \"Реестр_Калькуляций\""});
    openPoints();
    EXPECT_FALSE(tbExist("Реестр_Калькуляций"));
    Create_Table_Reg();
    EXPECT_TRUE(tbExist("Реестр_Калькуляций"));
    EXPECT_EQ(columnsOf("Реестр_Калькуляций", true),
              "Код:INTEGER:1,Код_Карты:INTEGER:0,Дата:DATETIME:0,Имя_Карты:TEXT:0,Код_Калькуляции:INTEGER:0,Ключ_Имени:TEXT:0");
    if (filesOnly())
        EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                      "AND tbl_name = 'Реестр_Калькуляций'")
                      .toInt(),
                  0);
    EXPECT_TRUE(boxes->take().isEmpty());

    Create_Table_Reg();
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({onServer() ? "relation \"Реестр_Калькуляций\" already exists" : "Ошибка базы данных (table \"Реестр_Калькуляций\" already exists).", "Работа_с_БД_Новая",
                                  "Create_Table_Reg", "Код: 1"}));
    EXPECT_EQ(b[0].title, "Трапезар");
}

// Two workstations on one row: what the other stored since this one read the row is never
// overwritten without the user being told and deciding.
TEST_F(LayerTest, ACellChangedElsewhereIsNotOverwrittenBlindly)
{
    Open_DB(paths().NameBase, QStringLiteral("dt102"));
    const auto elsewhere = [&](const QString& set) { execOn(costing(), {"UPDATE dt102 SET " + set + " WHERE \"ID\" = 2"}); };
    const auto stored = [&](const char* col) { return scalarOn(costing(), QString("SELECT \"%1\" FROM dt102 WHERE \"ID\" = 2").arg(col)).toDouble(); };

    // Another column changed there: both changes stay, nobody is asked.
    Move_To(2, 1);
    Edit_Rec();
    Set_Fld("Price", 250);
    elsewhere("\"Nac\" = 15");
    Update_Rec();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(stored("Price"), 250);
    EXPECT_EQ(stored("Nac"), 15);

    // The same cell: the user is shown the other value and keeps it ...
    const struct {
        prompts::Button answer;
        double kept;
    } cases[] = {{prompts::No, 260}, {prompts::Yes, 270}};
    for (const auto& c : cases) {
        Open_Query("SELECT * FROM dt102 ORDER BY \"ID\"");
        Move_To(2, 1);
        Edit_Rec();
        Set_Fld("Price", 270);
        elsewhere("\"Price\" = 260");
        boxes->answer(c.answer);
        Update_Rec();
        const auto b = boxes->take();
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(b[0].text, crLines({"Пока запись была открыта здесь, её изменили на другом рабочем месте:",
                                      "«Price»: было «250», теперь «260», здесь введено «270»", "Записать введённое здесь поверх?"}));
        EXPECT_EQ(b[0].buttons, prompts::Yes | prompts::No);
        // ... or writes its own over it, having seen it.
        EXPECT_EQ(stored("Price"), c.kept);
        EXPECT_EQ(Fld("Price").toDouble(), c.kept);
        execOn(costing(), {"UPDATE dt102 SET \"Price\" = 250 WHERE \"ID\" = 2"});
    }

    // Deleted there: said, nothing stored, no row brought back.
    Open_Query("SELECT * FROM dt102 ORDER BY \"ID\"");
    Move_To(2, 1);
    Edit_Rec();
    Set_Fld("Price", 1);
    execOn(costing(), {"DELETE FROM dt102 WHERE \"ID\" = 2"});
    Update_Rec();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Запись удалена на другом рабочем месте; изменение не записано."});
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102").toInt(), 2);
    Move_First(); // no current record after a deletion, as after Del_Rec
    EXPECT_EQ(Rec_Count(), 2);
}

// A row shown again is read again: what another workstation stored meanwhile is what shows.
TEST_F(LayerTest, ARowShownAgainIsReadAgain)
{
    openPoints();
    Move_To(2, 1);
    EXPECT_EQ(Fld("l1"), "Буфет");
    execOn(costing(), {"UPDATE dt103 SET l1 = 'Буфет на втором этаже' WHERE \"ID\" = 2"});
    EXPECT_EQ(Fld("l1"), "Буфет"); // the rows read are kept ...
    EXPECT_TRUE(Refresh_Rec());    // ... until the row is read again
    EXPECT_EQ(Fld("l1"), "Буфет на втором этаже");
    EXPECT_EQ(Cur_Pos(), 2);
    // Rows of a query that is no table's cannot be: left as they were.
    Open_Query("SELECT l1 || '!' AS x FROM dt103 WHERE \"ID\" = 2");
    EXPECT_FALSE(Refresh_Rec());
    EXPECT_EQ(Fld("x"), "Буфет на втором этаже!");
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Rows appended many at a time (on the server hundreds to a statement) arrive each as given,
// across the statements' boundaries; a row the base refuses stops the rest and is said.
TEST_F(LayerTest, RowsAppendedTogetherArriveEachAsGiven)
{
    Open_DB(paths().NameBase, QStringLiteral("dt102"));
    QList<QVariantList> rows;
    for (int i = 0; i < 1203; ++i)
        rows.append({i + 100, i % 7 == 0 ? QVariant() : QVariant(0.1 * i + 1e-13), i % 5 == 0 ? QVariant() : QVariant(i % 3),
                     i % 11 == 0 ? QVariant(QDateTime()) : QVariant(QDateTime(QDate(2024, 1, 1).addDays(i % 366), QTime(0, 0)))});
    EngineError e;
    EXPECT_EQ(Append_Rows("dt102", {"KodProd", "Price", "Nac", "Date"}, rows, &e), 1203) << e.description.toStdString();
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" >= 100").toInt(), 1203);
    for (int i : {0, 1, 11, 499, 500, 501, 999, 1000, 1202}) {
        const QVariant nac = scalarOn(costing(), QString("SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = %1").arg(i + 100));
        if (i % 5 == 0) EXPECT_TRUE(nac.isNull()) << i;
        else EXPECT_EQ(nac.toDouble(), i % 3) << i;
        const QVariant price = scalarOn(costing(), QString("SELECT \"Price\" FROM dt102 WHERE \"KodProd\" = %1").arg(i + 100));
        if (i % 7 == 0) EXPECT_TRUE(price.isNull()) << i;
        else EXPECT_EQ(price.toDouble(), 0.1 * i + 1e-13) << i; // every bit
        // A date that is none is NULL, as the driver binds it, not an empty text.
        EXPECT_EQ(rowOn(costing(), QString("SELECT \"Date\" FROM dt102 WHERE \"KodProd\" = %1").arg(i + 100)),
                  i % 11 == 0 ? QString("NULL") : QDate(2024, 1, 1).addDays(i % 366).toString("yyyy-MM-dd") + " 00:00:00")
            << i;
    }
    // A refused row: nothing from it on, said.
    refuse(costing(), "dt102", "INSERT", "NEW.\"KodProd\" = 5000", "запрещено");
    QList<QVariantList> more;
    for (int i = 0; i < 10; ++i) more.append({4995 + i, 1.5, 0, QDateTime(QDate(2024, 2, 1), QTime(0, 0))});
    EXPECT_LT(Append_Rows("dt102", {"KodProd", "Price", "Nac", "Date"}, more, &e), 10);
    EXPECT_TRUE(e.description.contains("запрещено")) << e.description.toStdString();
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" >= 5000").toInt(), 0);
}
