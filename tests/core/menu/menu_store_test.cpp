// Saved menus without a window: what is stored, asked, refused, listed and read back.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/costing/costing.h"
#include "core/costing/recipes.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/documents/card_sums.h"
#include "core/costing/nutrition.h"
#include "core/menu/menu_store.h"
#include "core/model/menu_structures.h"

#include <QFile>

namespace {

class MenuStoreTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallKitchen(); // the window's, on which the fixture's rows were saved
        execOn(baseFile(paths().dbProd), {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"C\") VALUES "
                                          "(1, 2, 0.1, 16.3, 10), (2, 18.6, 16, 0, NULL)"});
    }
    void add(const QString& dish, const QString& table, int variant, double out = 0) { Add_Bludo_To_Menu(dayMenu(), dish, table, out, variant, 1, {}); }
    // The day the window's own tests compose: the same dish twice on variant 1 (the first
    // priced at 44 by hand), a dish of the second base, and one dish on variant 2.
    void compose()
    {
        add("Борщ", "bl_001", 1);
        add("Борщ", "bl_001", 1, 130);
        add("Жаркое", "bl_002", 1);
        add("Каша", "bl_001", 2);
        clsProds& first = dishes(1).Item(1)->prods();
        first.SV = docs::Markup_For(dayMenu().lines.at(first.ID.toInt()), 44);
    }
    // Every saved row in the order written, as the fixture keeps them; the nutrition rows
    // without their own counter.
    QStringList storedRows()
    {
        const QString costing = baseFile(paths().NameBase);
        const QString menuColumns = "\"KodProd\", \"Out\", \"NameBl\", \"Kol\", \"Price\", \"Brutto\", \"Netto\", \"SN\", \"FN\", \"BaseName\", \"Date\", "
                                    "\"ID_Real\", \"Code_Dish\", \"NameMenu\", \"Реестр_Код\", \"Код_Карты\", \"Код_Калькуляции\"";
        QStringList rows;
        const int n = scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt();
        for (int i = 0; i < n; ++i)
            rows.append("Menu|" + rowOn(costing, "SELECT " + menuColumns + " FROM \"Menu\" ORDER BY \"ID\" LIMIT 1 OFFSET " + QString::number(i)));
        QStringList eats; // in the order the table is made with, its counter aside
        for (const schema::Column& c : schema::menuNutrition())
            if (QByteArray(c.name) != "ID") eats.append(db::engine::quoteId(QString::fromUtf8(c.name)));
        const int m = scalarOn(costing, "SELECT count(*) FROM \"Пищевая_Ценность_Меню\"").toInt();
        for (int i = 0; i < m; ++i)
            rows.append("Eats|" + rowOn(costing, "SELECT " + eats.join(", ") + " FROM \"Пищевая_Ценность_Меню\" ORDER BY \"ID\" LIMIT 1 OFFSET " + QString::number(i)));
        return rows;
    }
    static QStringList fixtureRows()
    {
        QFile f(QStringLiteral(TEST_DATA_DIR "/menus/saved_rows.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList rows;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            QStringList cells = line.split('|');
            if (cells[0] == "Eats") cells.removeAt(1);
            rows.append(cells.join('|'));
        }
        return rows;
    }
    int menuRows() { return scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Menu\"").toInt(); }
    // The case's menu as text: each variant's dishes with output, markup, price and lines.
    QStringList shown()
    {
        QStringList out;
        for (int v = 1; v <= dayMenu().variants.count(); ++v) {
            out.append(dayMenu().variants.names[v - 1]);
            for (const BludoRef& b : dayMenu().rations.ration(v).bludo()) {
                const clsProds& d = b->prods();
                const colBludo& lines = dayMenu().lines.at(d.ID.toInt());
                QString text = QString("  %1 %2 %3 %4").arg(d.FullName, d.out).arg(d.SV).arg(docs::Sale_Price(lines, d.SV));
                for (const BludoRef& l : lines)
                    text += QString(" | %1 %2 %3 %4 %5/%6/%7")
                                .arg(l->prods().FullName)
                                .arg(l->prods().Brutto)
                                .arg(l->prods().En)
                                .arg(l->prods().ID)
                                .arg(l->prods().Num_Norm)
                                .arg(l->prods().Num_In_Base)
                                .arg(l->prods().ID_MB);
                out.append(text);
            }
        }
        return out;
    }
};

const QDate Day(2024, 1, 15);

} // namespace

TEST_F(MenuStoreTest, TheRowsStoredAreThoseTheProgramStoredAndReadBackAsComposed)
{
    compose();
    const QStringList composed = shown();
    double totals[2] = {0, 0};
    for (int v = 1; v <= 2; ++v) {
        for (const BludoRef& b : dishes(v)) totals[v - 1] += docs::Sale_Price(dayMenu().lines.at(b->prods().ID.toInt()), b->prods().SV);
        ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, v));
    }
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(storedRows(), fixtureRows());

    dayMenu().reset();
    EXPECT_EQ(menu_store::Read_Menu(dayMenu(), Day, 1), (QStringList{"Основное меню", "Диетическое меню"}));
    // Only the variants saved come back, each dish with its markup, price, lines and register numbers.
    EXPECT_EQ(shown(), composed.mid(0, 6));
    // The values kept with them; what a product's composition left unknown comes back unknown, never 0.
    const nutrition::Dish borshch = nutrition::Shown_Nutrition(dayMenu().lines.at(dishes(1).Item(1)->prods().ID.toInt()), nutrition::Cooking_Losses());
    EXPECT_NEAR(borshch.values[nutrition::Proteins], 29.986, 1e-3);
    EXPECT_FALSE(borshch.known(nutrition::C));
    EXPECT_FALSE(borshch.known(nutrition::I));

    const QList<menu_store::Summary> listed = menu_store::List(Day, Day);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].variant, "Основное меню");
    EXPECT_EQ(listed[0].dishes, 3);
    EXPECT_DOUBLE_EQ(listed[0].total, docs::Kopecks(totals[0]));
    EXPECT_EQ(listed[1].dishes, 1);
    EXPECT_DOUBLE_EQ(listed[1].total, docs::Kopecks(totals[1]));
    EXPECT_TRUE(menu_store::List(Day.addDays(1), Day.addDays(9)).isEmpty());
    EXPECT_TRUE(menu_store::List(Day, Day, 2).isEmpty());
}

TEST_F(MenuStoreTest, AStoredVariantIsReplacedOnlyAfterYes)
{
    compose();
    ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    const QStringList first = storedRows();
    dayMenu().rations.ration(1).bludo().Remove(3); // the variant changes: Жаркое leaves it

    boxes->answer(prompts::No);
    EXPECT_FALSE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    const auto asked = boxes->take();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, crLines({"Основное меню на 15.01.2024", " уже существует в базе.", " Удалить его?"}));
    EXPECT_EQ(asked[0].title, "Удаление меню");
    EXPECT_EQ(storedRows(), first);

    boxes->answer(prompts::Yes);
    EXPECT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(menuRows(), 4);
    dayMenu().reset();
    menu_store::Read_Menu(dayMenu(), Day, 1);
    EXPECT_EQ(dishes(1).Count(), 2);
}

TEST_F(MenuStoreTest, AFailedSaveKeepsWhatWasStoredAndSaysSo)
{
    compose();
    ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    const QStringList first = storedRows();
    refuse(baseFile(paths().NameBase), "Menu", "INSERT", "NEW.\"NameBl\" = 'Жаркое'", "нет места на диске");
    boxes->answer(prompts::Yes);
    EXPECT_FALSE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    const QStringList said = boxes->takeTexts();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].startsWith(crLines({"Меню Основное меню на 15.01.2024 не сохранено; в базе осталось прежнее", ""}))) << said[1].toStdString();
    EXPECT_TRUE(said[1].contains("нет места на диске"));
    EXPECT_EQ(storedRows(), first);
}

TEST_F(MenuStoreTest, DaysAreListedInTheOrderOfTimeAndVariantsInTheirOrderSaved)
{
    compose();
    for (const QDate& d : {QDate(2024, 2, 1), QDate(2023, 12, 31), QDate(2024, 1, 15)}) {
        ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), d, 1, 2));
        ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), d, 1, 1));
    }
    ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), QDate(2024, 1, 15), 2, 1));
    QStringList days;
    for (const menu_store::SavedDay& d : menu_store::Saved_Days()) days.append(d.text + " " + QString::number(d.point));
    EXPECT_EQ(days, (QStringList{"31.12.2023 1", "15.01.2024 1", "15.01.2024 2", "01.02.2024 1"}));
    EXPECT_EQ(menu_store::Variant_Names(QDate(2024, 2, 1), 1), (QStringList{"Диетическое меню", "Основное меню"}));

    // A day with nothing kept reads nothing and leaves the menu in force.
    const QStringList before = shown();
    EXPECT_TRUE(menu_store::Read_Menu(dayMenu(), QDate(2024, 3, 1), 1).isEmpty());
    EXPECT_EQ(shown(), before);
}

// A day saved before dish numbers were kept reads them back from the dish bases by the dish's
// name: from its own base, else from the one base that has the name; where two bases hold it
// with two numbers, none is guessed and the documents are told.
TEST_F(MenuStoreTest, ADaySavedWithoutDishNumbersGetsThemFromTheBasesByName)
{
    const auto numbered = [](const QString& table, const QString& name, const QString& code) {
        std::optional<recipes::Dish> d = recipes::Read_Dish(table, name);
        ASSERT_TRUE(d.has_value()) << name.toStdString();
        d->code = code;
        ASSERT_EQ(recipes::Save_Dish(table, *d, name).result, recipes::Stored::Done);
    };
    numbered("bl_001", "Борщ", "110");
    numbered("bl_001", "Каша", "302");
    numbered("bl_002", "Жаркое", "451");
    // The same borscht in the other base under another number.
    ASSERT_EQ(recipes::Copy_Dish("bl_001", "Борщ", "bl_002", "Борщ").result, recipes::Stored::Done);
    numbered("bl_002", "Борщ", "111");
    compose();
    for (int v = 1; v <= 2; ++v) ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, v));
    EXPECT_TRUE(boxes->take().isEmpty());
    // As an older version saved it: no numbers; the roast's and borscht's base gone from the catalogue's names.
    execOn(baseFile(paths().NameBase), {"UPDATE \"Menu\" SET \"Code_Dish\" = NULL",
                                        "UPDATE \"Menu\" SET \"BaseName\" = 'Прежняя база' WHERE \"NameBl\" IN ('Жаркое', 'Борщ')"});
    dayMenu().reset();
    ASSERT_EQ(menu_store::Read_Menu(dayMenu(), Day, 1).size(), 2);
    QHash<QString, QString> codes;
    for (int v = 1; v <= 2; ++v)
        for (const BludoRef& b : dishes(v)) codes.insert(b->prods().FullName, b->prods().ID_Price);
    EXPECT_EQ(codes.value("Каша"), "302");    // its own base
    EXPECT_EQ(codes.value("Жаркое"), "451");  // the one base with that name
    EXPECT_EQ(codes.value("Борщ"), "");       // two bases, two numbers: none guessed
    EXPECT_EQ(menu_store::Code_Doubts(),
              QStringList{"Номер рецептуры блюда «Борщ» не указан: в базах блюд есть блюда с этим названием и номерами 110, 111"});
}

// A base the previous version made: its saved menus' values lack the nutrients kept since. They
// are added at the start, empty, and a day saved before reads them back unknown, never 0.
TEST_F(MenuStoreTest, ABaseOfThePreviousVersionGainsTheNewNutrientsUnknown)
{
    if (onServer()) GTEST_SKIP() << "a server's base is upgraded by its administrator's start";
    compose();
    ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), Day, 1, 1));
    const QString costing = baseFile(paths().NameBase);
    db::Init_DB();
    for (const char* column : {"D", "K", "I", "Se", "F"})
        execOn(costing, {QString("ALTER TABLE \"Пищевая_Ценность_Меню\" DROP COLUMN \"%1\"").arg(column)});
    openAll();
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM pragma_table_info('Пищевая_Ценность_Меню') WHERE name IN ('D', 'K', 'I', 'Se', 'F')").toInt(), 5);
    dayMenu().reset();
    ASSERT_FALSE(menu_store::Read_Menu(dayMenu(), Day, 1).isEmpty());
    const nutrition::Dish borshch = nutrition::Shown_Nutrition(dayMenu().lines.at(dishes(1).Item(1)->prods().ID.toInt()), nutrition::Cooking_Losses());
    EXPECT_NEAR(borshch.values[nutrition::Proteins], 29.986, 1e-3); // as saved
    EXPECT_FALSE(borshch.known(nutrition::Se));
    EXPECT_TRUE(boxes->take().isEmpty());
}
