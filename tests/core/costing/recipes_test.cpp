// The kitchen's own recipes: dishes and dish bases written as the recipe tables keep them,
// read back by costing as any dish, refused whole when faulty; semi-finished products costed
// and eaten through their own recipes at any depth.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/costing.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipe_tables.h"
#include "core/costing/line_weights.h"
#include "core/costing/recipes.h"
#include "core/menu/menu_store.h"
#include "core/store/requisition.h"
#include "core/store/ledger.h"
#include "core/model/supplies.h"
#include "core/documents/tech_card.h"
#include "core/documents/card_sums.h"
#include "core/store/eaters.h"
#include "core/store/requisition_document.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/model/menu_structures.h"

#include <cmath>

using namespace recipes;

namespace {

class RecipesTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases({"bl_001", "bl_002"}, {"Сборник", "Кухня"});
        pointOfSale("Столовая");
        unit(1, "кг", 1);
        product(1, "Картофель", 0);
        product(2, "Говядина", 0);
        product(3, "Мука", 0);
        product(4, "Масло", 0);
        product(5, "Капуста", 1, "50,50,50,50,50,50,80,80,80,80,80,80");
        // Per kg: 40, 600, 50, 800, 30.
        price("(1, 1, NULL, 40, NULL, 1), (2, 1, NULL, 600, NULL, 1), (3, 1, NULL, 50, NULL, 1), (4, 1, NULL, 800, NULL, 1), (5, 1, NULL, 30, NULL, 1)");
        setCostingMonth(1);
    }
    void TearDown() override
    {
        setCostingMonth(0);
        recipe::setCodingOffset(0);
        MenuBases::TearDown();
    }
    QString catalogue() const { return baseFile(paths().NameBlBase); }
    Line line(const QString& code, const QString& name, double gross, double net)
    {
        Line l;
        l.code = code;
        l.shortName = name;
        l.fullName = name;
        l.gross = gross;
        l.net = net;
        return l;
    }
    Line semi(const QString& table, const QString& dish, double net)
    {
        Line l;
        l.subTable = table;
        l.fullName = dish;
        l.shortName = dish;
        l.gross = net;
        l.net = net;
        return l;
    }
    void store(const QString& table, const Dish& d)
    {
        const Outcome o = Save_Dish(table, d);
        ASSERT_EQ(o.result, Stored::Done) << o.why.toStdString();
    }
    // The dish costed for the point of sale as the menu window puts it on the menu.
    const colBludo& cost(const QString& table, const QString& name)
    {
        double out = 0;
        Add_Bludo_To_Menu(dayMenu(), name, table, out, 1, 1, "");
        const colBludo& entries = dayMenu().rations.ration(1).bludo();
        return dayMenu().lines.at(entries.Item(entries.Count())->prods().ID.toInt());
    }
    static double total(const colBludo& lines)
    {
        double s = 0;
        for (const BludoRef& b : lines) s += b->prods().En;
        return s;
    }
};

} // namespace

TEST_F(RecipesTest, ADishStoredHereIsTheRowsTheRecipeTablesKeepUnderEitherOffset)
{
    for (int offset : {0, 100}) {
        SCOPED_TRACE(offset);
        recipe::setCodingOffset(offset);
        Dish d{QStringLiteral("Щи свежие"), QStringLiteral("250/10"), QStringLiteral("91"),
               {line("5", "Капуста", 0.08, 0.064), line("1", "Картофель", 0.0535, 0.04)}};
        d.lines[0].variant = 2;
        d.lines[1].shortName = "Карт.";
        store("bl_001", d);
        auto c = [](const char* t) { return recipe::Code_Str(QString::fromUtf8(t)); };
        // Every column of every row, in the table's natural order, as a hand-coded row would be.
        const QStringList rows = columnOn(catalogue(), "SELECT coalesce(l1,'~')||'|'||coalesce(l2,'~')||'|'||coalesce(l3,'~')||'|'||"
                                                       "coalesce(l4,'~')||coalesce(l5,'~')||coalesce(l6,'~')||coalesce(l7,'~')||coalesce(l8,'~')||"
                                                       "coalesce(l9,'~')||coalesce(l10,'~')||coalesce(l11,'~')||coalesce(l12,'~')||'|'||"
                                                       "coalesce(l13,'~')||'|'||coalesce(l14,'~')||'|'||coalesce(l15,'~')||'|'||coalesce(l16,'~')||'|'||"
                                                       "coalesce(l17,'~')||'|'||coalesce(l18,'~')||'|'||coalesce(l19,'~')||'|'||coalesce(l20,'~')||'|'||"
                                                       "coalesce(l21,'~') FROM bl_001 " + db::engine::orderNatural());
        const QString name = c("Щи свежие");
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], name + "|" + c("250/10") + "|" + c("91") + "|~~~~~~~~~|" + c("0") + "|~|" + c("bld") + "|~|~|~|~|~|~");
        EXPECT_EQ(rows[1], name + "|~|~|~~~~~~~~~|" + c("2") + "|" + c("5") + "|" + c("pro") + "|" + c("кг") + "|" + c("0.08") + "|" +
                               c("0.064") + "|~|" + c("Капуста") + "|" + c("Капуста"));
        EXPECT_EQ(rows[2], name + "|~|~|~~~~~~~~~|~|" + c("1") + "|" + c("pro") + "|" + c("кг") + "|" + c("0.0535") + "|" + c("0.04") +
                               "|~|" + c("Карт.") + "|" + c("Картофель"));
        // Read back as it was given; listed as the tree lists dishes.
        EXPECT_EQ(*Read_Dish("bl_001", "Щи свежие"), d);
        ASSERT_EQ(Dish_List("bl_001").size(), 1);
        EXPECT_EQ(Dish_List("bl_001")[0].output, "250/10");
        ASSERT_TRUE(Delete_Dish("bl_001", "Щи свежие", nullptr));
        EXPECT_TRUE(columnOn(catalogue(), "SELECT l1 FROM bl_001").isEmpty());
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, ADishEditedIsCostedByTheNewRecipeAndSavedMenusKeepTheOld)
{
    // 0,1 kg potatoes at 40 and 0,05 kg beef at 600 for 200 g: 4 + 30 = 34.
    store("bl_001", {"Рагу", "200", "12", {line("1", "Картофель", 0.1, 0.08), line("2", "Говядина", 0.05, 0.04)}});
    const colBludo& before = cost("bl_001", "Рагу");
    EXPECT_NEAR(total(before), 34, 1e-9);
    // The portion changed and a product replaced: 0,12 kg potatoes, 0,06 kg flour: 4,8 + 3 = 7,8.
    const std::optional<Dish> shown = Read_Dish("bl_001", "Рагу");
    const Outcome o = Save_Dish("bl_001", {"Рагу", "200", "12", {line("1", "Картофель", 0.12, 0.1), line("3", "Мука", 0.06, 0.06)}}, "Рагу", shown);
    ASSERT_EQ(o.result, Stored::Done) << o.why.toStdString();
    EXPECT_NEAR(total(cost("bl_001", "Рагу")), 7.8, 1e-9);
    // The dish costed before keeps what it was costed at.
    EXPECT_NEAR(total(dayMenu().lines.at(dishes().Item(1)->prods().ID.toInt())), 34, 1e-9);
    // Scaled to another output as any dish: 300 g of it, 11,7.
    double out = 300;
    Add_Bludo_To_Menu(dayMenu(), "Рагу", "bl_001", out, 1, 1, "");
    EXPECT_NEAR(total(dayMenu().lines.at(dishes().Item(dishes().Count())->prods().ID.toInt())), 11.7, 1e-9);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, AFaultyDishIsRefusedWithEveryFaultNamedAndNothingStored)
{
    store("bl_001", {"Борщ", "250", "", {line("1", "Картофель", 0.1, 0.08)}});
    store("bl_001", {"Пирог", "100", "", {line("3", "Мука", 0.05, 0.05)}});
    store("bl_001", {"Начинка", "100", "", {semi("bl_001", "Пирог", 0.05)}});
    const struct {
        Dish dish;
        QString oldName;
        QStringList said;
    } cases[] = {
        {{"Суп ☺", "250", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {"в названии блюда: знак «☺» (U+263A) не из кодировки Windows-1251, базы рецептур его не хранят"}},
        {{"борщ", "250", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {}}, // another case is another name
        {{" Борщ ", "250", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {"в этой базе уже есть блюдо «Борщ»"}},
        {{"", "250", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {"нет названия блюда"}},
        {{"Суп", "0", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {"выход «0» должен быть больше нуля"}},
        {{"Суп", "150/пол", "", {line("1", "Картофель", 0.1, 0.08)}}, {}, {"выход «150/пол»: части через «/» должны быть числами"}},
        {{"Суп", "250", "", {line("1", "Картофель", -0.1, 0.08), line("", "?", 0.1, 0.1), line("99", "Нет", 0.1, 0.2)}},
         {},
         {"строка 1: масса брутто должна быть числом не меньше нуля", "строка 2: не выбран продукт", "строка 3: продукта с кодом 99 нет в базе продуктов",
          "строка 3: масса нетто больше массы брутто"}},
        {{"Суп", "250", "", {line("1", "Картофель", std::nan(""), 0.08)}}, {}, {"строка 1: масса брутто должна быть числом не меньше нуля"}},
        {{"Суп", "250", "", {}}, {}, {"в блюде нет ни одного продукта"}},
        // Semi-finished: itself, one the bases lack, one that holds this dish two levels down.
        {{"Борщ", "250", "", {semi("bl_001", "Борщ", 0.1)}}, "Борщ", {"строка 1: блюдо не может быть полуфабрикатом самого себя"}},
        {{"Суп", "250", "", {semi("bl_002", "Бульон", 0.1)}}, {}, {"строка 1: полуфабриката «Бульон» нет в базах рецептур"}},
        {{"Пирог", "100", "", {semi("bl_001", "Начинка", 0.05)}}, "Пирог", {"строка 1: полуфабрикат «Начинка» сам содержит это блюдо"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dish.name.toStdString());
        const QStringList rows = columnOn(catalogue(), "SELECT l1 || coalesce(l17, '') FROM bl_001 " + db::engine::orderNatural());
        const std::optional<Dish> shown = c.oldName.isEmpty() ? std::nullopt : Read_Dish("bl_001", c.oldName);
        const Outcome o = Save_Dish("bl_001", c.dish, c.oldName, shown);
        if (c.said.isEmpty()) {
            EXPECT_EQ(o.result, Stored::Done) << o.why.toStdString();
            ASSERT_TRUE(Delete_Dish("bl_001", c.dish.name, nullptr));
            continue;
        }
        EXPECT_EQ(o.result, Stored::Refused);
        EXPECT_EQ(o.why, c.said.join(QChar(13)));
        EXPECT_EQ(columnOn(catalogue(), "SELECT l1 || coalesce(l17, '') FROM bl_001 " + db::engine::orderNatural()), rows);
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, AnotherWorkstationsChangeIsNotWrittenOverUnasked)
{
    store("bl_001", {"Борщ", "250", "", {line("1", "Картофель", 0.1, 0.08)}});
    const std::optional<Dish> shown = Read_Dish("bl_001", "Борщ");
    // Meanwhile elsewhere: its potatoes weigh more.
    ASSERT_EQ(Save_Dish("bl_001", {"Борщ", "250", "", {line("1", "Картофель", 0.12, 0.1)}}, "Борщ", shown).result, Stored::Done);
    const Dish here{"Борщ", "300", "", {line("1", "Картофель", 0.1, 0.08)}};
    const Outcome o = Save_Dish("bl_001", here, "Борщ", shown);
    EXPECT_EQ(o.result, Stored::Changed);
    EXPECT_EQ(o.why, "Пока блюдо «Борщ» было открыто здесь, его изменили на другом рабочем месте.");
    ASSERT_TRUE(o.now);
    EXPECT_EQ(o.now->lines[0].gross, 0.12);
    EXPECT_EQ(Read_Dish("bl_001", "Борщ")->output, "250");
    // Told, the user writes over it.
    EXPECT_EQ(Save_Dish("bl_001", here, "Борщ", shown, true).result, Stored::Done);
    EXPECT_EQ(Read_Dish("bl_001", "Борщ")->output, "300");
    // Deleted elsewhere: said so.
    const std::optional<Dish> again = Read_Dish("bl_001", "Борщ");
    ASSERT_TRUE(Delete_Dish("bl_001", "Борщ", nullptr));
    const Outcome gone = Save_Dish("bl_001", here, "Борщ", again);
    EXPECT_EQ(gone.result, Stored::Changed);
    EXPECT_FALSE(gone.now);
    EXPECT_EQ(gone.why, "Пока блюдо «Борщ» было открыто здесь, его удалили на другом рабочем месте.");
}

TEST_F(RecipesTest, BasesAreAddedRenamedAndDeletedWithWhatUsesThem)
{
    QString table, why;
    ASSERT_TRUE(Add_Base("Блюда кухни", &table, &why)) << why.toStdString();
    EXPECT_EQ(table, "bl_003");
    EXPECT_FALSE(Add_Base("блюда КУХНИ", &table, &why));
    EXPECT_EQ(why, "база «блюда КУХНИ» уже есть");
    // A recipe table with every column a recipe table has, in their order.
    QStringList columns;
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(catalogue(), "columns", &e);
        for (const auto& c : db::engine::tableColumns(d, "bl_003", &e))
            if (c.name != QLatin1String(db::engine::HiddenKey)) columns.append(c.name);
        d.close();
    }
    db::engine::close("columns");
    QStringList declared;
    for (const schema::Column& c : schema::recipe()) declared.append(c.qname());
    EXPECT_EQ(columns, declared);
    ASSERT_EQ(Dish_Bases().size(), 3);
    EXPECT_EQ(Dish_Bases()[2].title, "Блюда кухни");

    store("bl_003", {"Котлета", "100", "", {line("2", "Говядина", 0.1, 0.08)}});
    store("bl_003", {"Пюре", "150", "", {line("1", "Картофель", 0.2, 0.15)}});
    // Each line of a costed dish names its base by the title it has at the time.
    EXPECT_EQ(cost("bl_003", "Пюре").Item(1)->prods().ID, "Блюда кухни");
    ASSERT_TRUE(Rename_Base("bl_003", "Свои блюда", &why)) << why.toStdString();
    EXPECT_EQ(Base_Of("bl_003").title, "Свои блюда");
    // Costed and saved as any dish: a saved menu names the base by its title.
    EXPECT_EQ(cost("bl_003", "Котлета").Item(1)->prods().ID, "Свои блюда");
    execOn(baseFile(paths().NameBase), {"INSERT INTO \"Menu\" (\"KodProd\", \"Date\", \"ID_Real\", \"NameMenu\", \"BaseName\") VALUES "
                                        "(2, '15.01.2024', 1, 'Обед', 'Свои блюда'), (2, '15.01.2024', 1, 'Обед', 'Свои блюда'),"
                                        " (2, '16.01.2024', 1, 'Обед', 'Свои блюда'), (1, '16.01.2024', 1, 'Обед', 'Сборник')"});
    const BaseUse use = Base_Use("bl_003");
    EXPECT_EQ(use.dishes, 2);
    EXPECT_EQ(use.menus, 2);
    ASSERT_TRUE(Delete_Base("bl_003", &why)) << why.toStdString();
    EXPECT_EQ(Dish_Bases().size(), 2);
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Menu\"").toInt(), 4); // saved menus stay
    db::Select_DB(db::Base::DishCatalogue);
    EXPECT_FALSE(db::tbExist("bl_003"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, DishesAreCopiedAndRenamedTheirSemiFinishedUsersFollowing)
{
    store("bl_001", {"Бульон", "1000", "", {line("2", "Говядина", 0.3, 0.25)}});
    store("bl_002", {"Суп", "250", "", {semi("bl_001", "Бульон", 0.2), line("1", "Картофель", 0.05, 0.04)}});
    ASSERT_TRUE(Save_Dish_Text("bl_001", "Бульон", "Технология", "Варить 3 часа.", nullptr));
    const Outcome copied = Copy_Dish("bl_001", "Бульон", "bl_002", "Бульон мясной");
    ASSERT_EQ(copied.result, Stored::Done) << copied.why.toStdString();
    EXPECT_EQ(Read_Dish("bl_002", "Бульон мясной")->lines, Read_Dish("bl_001", "Бульон")->lines);
    EXPECT_EQ(Dish_Text("bl_002", "Бульон мясной", "Технология"), "Варить 3 часа.");
    EXPECT_EQ(Dishes_Using("bl_001", "Бульон"), QStringList{"Кухня: Суп"});
    // Renamed: the soup's line names it still, and so does its text.
    const std::optional<Dish> shown = Read_Dish("bl_001", "Бульон");
    Dish renamed = *shown;
    renamed.name = "Бульон костный";
    ASSERT_EQ(Save_Dish("bl_001", renamed, "Бульон", shown).result, Stored::Done);
    EXPECT_FALSE(Read_Dish("bl_001", "Бульон"));
    EXPECT_EQ(Read_Dish("bl_002", "Суп")->lines[0].fullName, "Бульон костный");
    EXPECT_EQ(Dish_Text("bl_001", "Бульон костный", "Технология"), "Варить 3 часа.");
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, SemiFinishedProductsCostThroughTheirRecipesAtAnyDepth)
{
    // A sauce in a filling in a pie, each scaled from its own output to the net weight taken:
    //   Соус (1000 g): 0,2 kg butter (800) + 0,1 kg flour (50) = 165 for 1 kg.
    //   Начинка (500 g): 0,3 kg beef (600) + 0,1 kg of Соус = 180 + 16,5 = 196,5 for 500 g.
    //   Пирог (200 g): 0,08 kg flour (50) + 0,1 kg of Начинка = 4 + 39,3 = 43,3 for 200 g.
    store("bl_001", {"Соус", "1000", "", {line("4", "Масло", 0.2, 0.2), line("3", "Мука", 0.1, 0.1)}});
    store("bl_001", {"Начинка", "500", "", {line("2", "Говядина", 0.35, 0.3), semi("bl_001", "Соус", 0.1)}});
    store("bl_002", {"Пирог", "200", "", {line("3", "Мука", 0.08, 0.08), semi("bl_001", "Начинка", 0.1)}});
    // 0,35 kg of beef gross at 600 makes the filling 210 + 16,5 = 226,5 for 500 g: 0,1 kg of it 45,3.
    EXPECT_NEAR(Semi_Finished_Cost("bl_001", "Соус", 0.1, 1), 16.5, 1e-9);
    EXPECT_NEAR(Semi_Finished_Cost("bl_001", "Начинка", 0.1, 1), 45.3, 1e-9);
    const colBludo& pie = cost("bl_002", "Пирог");
    ASSERT_EQ(pie.Count(), 2);
    EXPECT_NEAR(pie.Item(1)->prods().En, 4, 1e-9);
    EXPECT_NEAR(pie.Item(2)->prods().En, 45.3, 1e-9); // one line on the card, at its own cost
    EXPECT_EQ(pie.Item(2)->prods().FullName, "Начинка");
    // Twice the pie: the filling scales with it.
    double out = 400;
    Add_Bludo_To_Menu(dayMenu(), "Пирог", "bl_002", out, 1, 1, "");
    EXPECT_NEAR(total(dayMenu().lines.at(dishes().Item(dishes().Count())->prods().ID.toInt())), 98.6, 1e-9);
    // Butter dearer: every dish that holds it, at any depth, costs the new price at its next costing.
    execOn(baseFile(paths().NameBase), {"UPDATE dt102 SET \"Price\" = 1000 WHERE \"KodProd\" = 4"});
    // Соус 0,2 × 1000 + 5 = 205 a kg; Начинка 210 + 20,5 = 230,5 for 500 g; the pie 4 + 46,1.
    EXPECT_NEAR(total(cost("bl_002", "Пирог")), 50.1, 1e-9);
    // A seasonal product in the sauce takes the month's gross: cabbage 0,1 kg net at 50 % in January.
    store("bl_001", {"Соус капустный", "1000", "", {line("5", "Капуста", 0.125, 0.1)}});
    EXPECT_NEAR(Semi_Finished_Cost("bl_001", "Соус капустный", 1, 1), 0.2 * 30, 1e-9);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, ACycleInDataFromElsewhereIsSaidOnceAndCostsNothing)
{
    // Rows written by another program: two dishes that hold each other.
    store("bl_001", {"А", "100", "", {line("1", "Картофель", 0.1, 0.1)}});
    store("bl_001", {"Б", "100", "", {semi("bl_001", "А", 0.05)}});
    execOn(catalogue(), {"UPDATE bl_001 SET l14 = NULL, l19 = '" + recipe::Code_Str("bl_001") + "', l21 = '" + recipe::Code_Str("Б") + "' WHERE l1 = '" +
                         recipe::Code_Str("А") + "' AND l14 IS NOT NULL"});
    const colBludo& b = cost("bl_001", "Б");
    EXPECT_EQ(b.Item(1)->prods().En, 0);
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Блюдо «Б»: без цены, посчитаны по нулю:", "А — полуфабрикат «Б» содержит сам себя"})});
}

TEST_F(RecipesTest, SemiFinishedProductsGiveWhatTheirRecipesHoldToEat)
{
    execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\") VALUES (2, 20, 10, 0), (3, 10, 1, 70)")
                                          .arg(schema::NutritionTable)});
    // Бульон (1000 g): 0,2 kg beef net. Суп (250 g): 0,1 kg of Бульон and 0,02 kg flour.
    store("bl_001", {"Бульон", "1000", "", {line("2", "Говядина", 0.25, 0.2)}});
    store("bl_001", {"Суп", "250", "", {semi("bl_001", "Бульон", 0.1), line("3", "Мука", 0.02, 0.02)}});
    const nutrition::Dish soup = nutrition::Dish_Nutrition(cost("bl_001", "Суп"));
    // Proteins: 20 g of beef gives 4 g, 20 g of flour 2 g; 6 g less 6 % lost in cooking.
    EXPECT_NEAR(soup.values[nutrition::Proteins], 6 * 0.94, 1e-9);
    EXPECT_NEAR(soup.values[nutrition::Fats], (2 + 0.2) * 0.88, 1e-9);
    EXPECT_NEAR(soup.values[nutrition::Carbs], 14 * 0.91, 1e-9);
    EXPECT_TRUE(soup.missing.isEmpty()) << soup.missing.join("|").toStdString();
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, ABaseExportedAndReadBackIntoAnEmptyBaseHoldsEveryDishAsItWas)
{
    Line cabbage = line("5", "Капуста", 0.0535, 0.04);
    cabbage.variant = 3;
    // The recipe's own names for a product, as the older program's recipes keep them.
    cabbage.shortName = "Капуста б/к";
    cabbage.fullName = "Капуста белокочанная свежая";
    // A line without weights, as some older recipes hold one (the costing says what it is).
    Line salt = line("3", "Соль по вкусу", 0, 0);
    salt.shortName = "";
    Line milk = line("4", "Молоко", 0.05, 0.05);
    milk.unit = "л";
    store("bl_001", {"Бульон; мясной", "1000", "12", {line("2", "Говядина", 0.3, 0.25)}});
    store("bl_002", {"Щи", "250/10", "110", {cabbage, semi("bl_001", "Бульон; мясной", 0.2), line("4", "Масло", 0.01, 0.01)}});
    store("bl_002", {"Пюре", "150", "", {line("1", "Картофель", 0.2, 0.15), milk}});
    execOn(catalogue(), {"UPDATE bl_002 SET l17 = '" + recipe::Code_Str("0") + "', l18 = '" + recipe::Code_Str("0") + "' WHERE l21 = '" +
                             recipe::Code_Str("Масло") + "'"});
    QList<QStringList> rows = Export_Base("bl_002");
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], Table_Columns());
    EXPECT_EQ(rows[3], (QStringList{"Кухня", "Щи", "110", "250/10", "5", "Капуста белокочанная свежая", "53,5", "40", "3", "", "Капуста б/к", "кг"}));
    EXPECT_EQ(rows[4], (QStringList{"Кухня", "Щи", "110", "250/10", "", "Бульон; мясной", "200", "200", "", "Сборник", "", ""}));
    EXPECT_EQ(rows[5], (QStringList{"Кухня", "Щи", "110", "250/10", "4", "Масло", "0", "0", "", "", "Масло", "кг"}));
    EXPECT_EQ(rows[2], (QStringList{"Кухня", "Пюре", "", "150", "4", "Молоко", "50", "50", "", "", "Молоко", "л"}));
    // Through a CSV file, into a base of another name: every dish equal.
    const QString file = tempPath("base.csv");
    QString why;
    ASSERT_TRUE(Export_Base("bl_002", file, &why)) << why.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    text.replace("\nКухня;", "\nКопия кухни;");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    int asked = 0;
    const TableImport r = Import_Recipes(file, [&](const QStringList&) { return ++asked, true; });
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(r.newBases, QStringList{"Копия кухни"});
    EXPECT_EQ(r.added, (QStringList{"Копия кухни: Пюре", "Копия кухни: Щи"}));
    const QString copy = Dish_Bases().last().table;
    for (const QString& name : {QStringLiteral("Щи"), QStringLiteral("Пюре")}) {
        const std::optional<Dish> a = Read_Dish("bl_002", name), b = Read_Dish(copy, name);
        ASSERT_TRUE(a && b) << name.toStdString();
        EXPECT_EQ(*a, *b) << name.toStdString();
    }
    // Cell for cell: every coded cell of the copy as the original's.
    const QString cellSql = "SELECT count(*) FROM (SELECT l1, l2, l3, l13, l14, l15, l16, l17, l18, l20, l21 FROM bl_002 EXCEPT "
                            "SELECT l1, l2, l3, l13, l14, l15, l16, l17, l18, l20, l21 FROM " + copy + ") AS x";
    EXPECT_EQ(scalarOn(catalogue(), cellSql).toInt(), 0);
    EXPECT_EQ(scalarOn(catalogue(), "SELECT count(*) FROM " + copy).toInt(), scalarOn(catalogue(), "SELECT count(*) FROM bl_002").toInt());
    // Read again into the same base: asked once about both, and kept when the answer is no.
    const TableImport again = Import_Recipes(file, [&](const QStringList& existing) {
        ++asked;
        EXPECT_EQ(existing, (QStringList{"Копия кухни: Пюре", "Копия кухни: Щи"}));
        return false;
    });
    ASSERT_TRUE(again.stored) << again.error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(again.kept.size(), 2);
    EXPECT_TRUE(again.added.isEmpty());
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, ATableWithAFaultyRowStoresNothingAndNamesEveryRow)
{
    store("bl_001", {"Пюре", "150", "", {line("1", "Картофель", 0.2, 0.15)}});
    const QStringList head = Table_Columns();
    auto row = [](const QString& dish, const QString& code, const QString& product, const QString& gross, const QString& net) {
        return QStringList{"Кухня", dish, "", "200", code, product, gross, net, "", ""};
    };
    int asked = 0;
    const auto ask = [&](const QStringList&) { return ++asked, true; };
    // A product found by its name, ё and case aside; one by its code; a weight with a comma.
    const TableImport good = Import_Recipes({head, row("Салат", "", "КАПУСТА", "53,5", "40"), row("Салат", "4", "", "10", "10.0")}, {}, ask);
    ASSERT_TRUE(good.stored) << good.error.toStdString();
    const std::optional<Dish> salad = Read_Dish(Dish_Bases().last().table, "Салат");
    ASSERT_TRUE(salad);
    ASSERT_EQ(salad->lines.size(), 2);
    EXPECT_EQ(salad->lines[0].code, "5");
    EXPECT_DOUBLE_EQ(salad->lines[0].gross, 0.0535);
    EXPECT_EQ(salad->lines[1].code, "4");
    const int bases = int(Dish_Bases().size());
    const struct {
        QList<QStringList> rows;
        QString said;
    } cases[] = {
        {{head, row("Суп", "", "Кумкват", "10", "10")}, "строка 2: продукта «Кумкват» нет в базе продуктов"},
        {{head, row("Суп", "99", "", "10", "10")}, "строка 2: продукта с кодом «99» нет в базе продуктов"},
        {{head, row("Суп", "1", "", "1O", "10")}, "строка 2: «Брутто, г»: «1O» не число"},
        {{head, row("Суп", "1", "", "10", "20")}, "масса нетто больше массы брутто"},
        {{head, row("Суп", "1", "", "10", "10"), row("", "1", "", "10", "10")}, "строка 3: не указано блюдо"},
        {{{"Блюдо", "Продукт"}, {"Суп", "Картофель"}}, "в первой строке нет столбцов «База», «Выход», «Брутто, г», «Нетто, г»"},
    };
    for (const auto& c : cases) {
        const TableImport r = Import_Recipes(c.rows, {}, ask);
        EXPECT_FALSE(r.stored) << c.said.toStdString();
        EXPECT_TRUE(r.error.contains(c.said)) << r.error.toStdString();
        EXPECT_EQ(int(Dish_Bases().size()), bases);
        EXPECT_FALSE(Read_Dish(Dish_Bases().last().table, "Суп")) << c.said.toStdString();
    }
    // A cell whose formula gives an error is named by its place.
    const TableImport formula = Import_Recipes({head, row("Суп", "1", "", "", "10")}, {{2, 7, "#DIV/0!"}}, ask);
    EXPECT_FALSE(formula.stored);
    EXPECT_TRUE(formula.error.contains("строка 2: в ячейке G2 ошибка формулы «#DIV/0!»")) << formula.error.toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, SemiFinishedLinesMayNameDishesOfTheSameFileInABaseItMakes)
{
    const QStringList head = Table_Columns();
    // Row by row as a spreadsheet holds them: the pie first, its filling and sauce later, in a
    // base the file itself makes.
    auto row = [](const QString& base, const QString& dish, const QString& out, const QString& code, const QString& product, const QString& gross,
                  const QString& net, const QString& semiBase = {}) {
        return QStringList{base, dish, "", out, code, product, gross, net, "", semiBase};
    };
    const QList<QStringList> rows{head,
                                  row("Выпечка", "Пирог", "200", "3", "", "80", "80"),
                                  row("Выпечка", "Пирог", "200", "", "Начинка", "100", "100", "Полуфабрикаты"),
                                  row("Полуфабрикаты", "Начинка", "500", "2", "", "350", "300"),
                                  row("Полуфабрикаты", "Начинка", "500", "", "Соус", "100", "100", "Полуфабрикаты"),
                                  row("Полуфабрикаты", "Соус", "1000", "4", "", "200", "200"),
                                  row("Полуфабрикаты", "Соус", "1000", "3", "", "100", "100")};
    const TableImport r = Import_Recipes(rows, {}, [](const QStringList&) { return true; });
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    EXPECT_EQ(r.newBases, (QStringList{"Выпечка", "Полуфабрикаты"}));
    QString pies, semis;
    for (const DishBase& b : Dish_Bases()) {
        if (b.title == "Выпечка") pies = b.table;
        if (b.title == "Полуфабрикаты") semis = b.table;
    }
    const std::optional<Dish> pie = Read_Dish(pies, "Пирог");
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->lines[1].subTable, semis); // the base's real table, not the name it had while being read
    // Costed as the hand-coded pie: 4 + 45,3 (see the three levels above).
    EXPECT_NEAR(total(cost(pies, "Пирог")), 49.3, 1e-9);
    // A cycle inside a file, and a semi-finished dish neither stored nor in the file: nothing stored.
    const int bases = int(Dish_Bases().size());
    const TableImport cycle = Import_Recipes({head, row("Круг", "А", "100", "", "Б", "50", "50", "Круг"), row("Круг", "Б", "100", "", "А", "50", "50", "Круг"),
                                              row("Круг", "В", "100", "", "Нет такого", "50", "50", "Круг")},
                                             {}, [](const QStringList&) { return true; });
    EXPECT_FALSE(cycle.stored);
    EXPECT_TRUE(cycle.error.contains("блюдо «А»: строка 1: полуфабрикат «Б» сам содержит это блюдо")) << cycle.error.toStdString();
    EXPECT_TRUE(cycle.error.contains("блюдо «В»: строка 1: полуфабриката «Нет такого» нет в базах рецептур")) << cycle.error.toStdString();
    EXPECT_EQ(int(Dish_Bases().size()), bases);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(RecipesTest, LinesInPiecesAndLitresAreWeighedByTheProductsMassOfOne)
{
    for (const auto& [code, name] : {std::pair{6, "Яйцо"}, {7, "Молоко"}, {8, "Сок"}, {9, "Булочка"}}) product(code, name, 0);
    price("(6, 1, NULL, 10, NULL, 1), (7, 1, NULL, 80, NULL, 1), (8, 1, NULL, 90, NULL, 1), (9, 1, NULL, 20, NULL, 1)");
    // Per 100 g: egg 12,7 g of proteins, milk 3, juice 10 g of carbohydrates, the roll 8.
    execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Белки\", \"Углеводы\") VALUES (6, 12.7, 0), (7, 3, 0), (8, 0, 10), (9, 8, 50)")
                                          .arg(schema::NutritionTable)});
    // Masses of one unit read from a table as the compositions are: an egg 50 g, a litre of milk 1,03 kg.
    const nutrition::ImportReport masses = nutrition::Import_Compositions({{"Код", "Масса_единицы"}, {"6", "50"}, {"7", "1,03"}});
    ASSERT_TRUE(masses.stored) << masses.error.toStdString();
    // A later table without the column keeps them.
    ASSERT_TRUE(nutrition::Import_Compositions({{"Код", "Белки", "Углеводы"}, {"6", "12,7", "0"}}).stored);
    auto counted = [&](const QString& code, const QString& name, double quantity, const QString& unit) {
        Line l = line(code, name, quantity, quantity);
        l.unit = unit;
        return l;
    };
    store("bl_001", {"Омлет", "200", "", {counted("6", "Яйцо", 2, "шт"), counted("7", "Молоко", 0.1, "л"), counted("8", "Сок", 0.05, "л."),
                                          counted("9", "Булочка", 1, "шт")}});
    const nutrition::Dish d = nutrition::Dish_Nutrition(cost("bl_001", "Омлет"));
    // Two eggs are 100 g, not 2 kg; 0,1 l of milk 103 g; juice without a density is water's.
    EXPECT_NEAR(d.values[nutrition::Proteins], (100 * 0.127 + 103 * 0.03) * 0.94, 1e-9);
    EXPECT_NEAR(d.values[nutrition::Carbs], 50 * 0.10 * 0.91, 1e-9);
    // A piece of a product without its mass is named and left out, as a product without composition.
    EXPECT_EQ(d.missing, QStringList{"Булочка (нет массы единицы)"});
    const struct {
        const char* unit;
        std::optional<double> mass;
        std::optional<double> grams;
    } units[] = {{"кг", std::nullopt, 1000}, {"", std::nullopt, 1000}, {"Г", std::nullopt, 1}, {"л", std::nullopt, 1000},
                 {"л", 0.9, 900},           {"мл", 1.2, 1.2},          {"шт.", 60, 60},     {"дес.", 600, 600},
                 {"уп", std::nullopt, std::nullopt}, {"шт", 0.0, std::nullopt}};
    for (const auto& u : units) EXPECT_EQ(nutrition::Grams_Per_Unit(QString::fromUtf8(u.unit), u.mass), u.grams) << u.unit;
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The day's requisition worked by hand, month 1 (cabbage keeps 50 %), prices per kg:
// potatoes 40, beef 600, flour 50, butter 0,80 a gram (800 a kg), cabbage 30.
//   Соус (1000 g, semi-finished): butter 0,2, flour 0,1.
//   Щи (250 g) × 250: cabbage 0,1 net, so 0,2 gross in January; potatoes 0,05.
//   Котлета (100 g) × 1: beef 0,08, flour 0,01, 0,05 kg of Соус (butter 0,01, flour 0,005).
//   Пюре (200 g) × 0: potatoes 0,25, butter 0,01.
// Beef 0,08 kg: 48,00. Cabbage 50 kg: 1500,00. Potatoes 12,5 kg: 500,00. Butter 10 g at 0,80:
// 8,00. Flour 0,015 kg at 50: 0,75. In all 2056,75, the dishes' costs times their portions.
TEST_F(RecipesTest, TheDaysRequisitionAddsUpEachProductOverThePortions)
{
    unit(2, "г", 1000);
    execOn(baseFile(paths().NameBase), {"UPDATE dt102 SET \"Price\" = 0.8, \"EdI\" = 2 WHERE \"KodProd\" = 4"});
    store("bl_001", {"Соус", "1000", "", {line("4", "Масло", 0.2, 0.2), line("3", "Мука", 0.1, 0.1)}});
    store("bl_001", {"Щи", "250", "", {line("5", "Капуста", 0.125, 0.1), line("1", "Картофель", 0.05, 0.04)}});
    store("bl_001", {"Котлета", "100", "", {line("2", "Говядина", 0.08, 0.06), line("3", "Мука", 0.01, 0.01), semi("bl_001", "Соус", 0.05)}});
    store("bl_002", {"Пюре", "200", "", {line("1", "Картофель", 0.25, 0.2), line("4", "Масло", 0.01, 0.01)}});
    for (const char* d : {"Щи", "Котлета"}) cost("bl_001", d);
    cost("bl_002", "Пюре");
    ASSERT_EQ(dishes().Count(), 3);
    for (int i = 1; i <= 3; ++i) dishes().Item(i)->prods().Portions = QList<int>{250, 1, 0}[i - 1];
    ASSERT_TRUE(boxes->take().isEmpty());

    struct Expected {
        const char* name;
        const char* unit;
        double perShchi, perKotleta, perPyure, quantity, price, sum;
    };
    const Expected expected[] = {{"Говядина", "кг", 0, 0.08, 0, 0.08, 600, 48},       {"Капуста", "кг", 0.2, 0, 0, 50, 30, 1500},
                                 {"Картофель", "кг", 0.05, 0, 0.25, 12.5, 40, 500},   {"Масло", "г", 0, 10, 10, 10, 0.8, 8},
                                 {"Мука", "кг", 0, 0.015, 0, 0.015, 50, 0.75}};
    const auto check = [&](const requisition::Requisition& r) {
        ASSERT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        EXPECT_EQ(r.notes, QStringList());
        ASSERT_EQ(r.dishes.size(), 3);
        EXPECT_EQ(r.dishes[0].name, "Щи");
        EXPECT_NEAR(r.dishes[1].cost, 56.75, 1e-9);
        ASSERT_EQ(r.products.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const requisition::Product& p = r.products[i];
            const Expected& e = expected[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(p.name, e.name);
            EXPECT_EQ(p.unit, e.unit);
            EXPECT_NEAR(p.perPortion.value(0), e.perShchi, 1e-9);
            EXPECT_NEAR(p.perPortion.value(1), e.perKotleta, 1e-9);
            EXPECT_NEAR(p.perPortion.value(2), e.perPyure, 1e-9);
            EXPECT_NEAR(p.quantity, e.quantity, 1e-9);
            EXPECT_NEAR(r.forDish(p, 0) + r.forDish(p, 1) + r.forDish(p, 2), e.quantity, 1e-9);
            EXPECT_EQ(p.printedPrice(), e.price);
            EXPECT_EQ(p.sum(), e.sum);
        }
        EXPECT_EQ(r.total(), 2056.75);
    };
    check(requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая"));
    if (HasFatalFailure()) return;

    // Read back with the saved menu, where a semi-finished line keeps only its name: the same.
    ASSERT_TRUE(menu_store::Save_Variant(dayMenu(), QDate(2025, 1, 15), 1, 1));
    dayMenu().reset();
    ASSERT_EQ(menu_store::Read_Menu(dayMenu(), QDate(2025, 1, 15), 1).size(), 1);
    check(requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая"));

    // A dish with no portions given is named, and counts nothing.
    dishes().Item(1)->prods().Portions = -1;
    const requisition::Requisition r = requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая");
    EXPECT_EQ(r.withoutPortions, QStringList{"Щи"});
    EXPECT_NEAR(r.products[1].quantity, 0, 1e-12);
    EXPECT_NEAR(r.products[2].quantity, 0, 1e-12);
    EXPECT_EQ(r.total(), 56.75);
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Products bought by the litre, the dozen, the gram and the piece in one dish: the requisition
// issues each in the unit it is supplied in (a dozen eggs is ten eggs, a gram of pepper a
// thousandth of a kilogram), at its supply price, the sum the costing's; the store receives
// and issues them in that unit; the card weighs them in grams by the mass of one unit.
TEST_F(RecipesTest, EachProductIsIssuedInItsOwnUnitAndWeighedOnTheCardByItsMassOfOne)
{
    unit(2, "г", 1000);
    unit(3, "л", 1);
    unit(4, "шт", 1);
    unit(6, "дес.", 0.1);
    product(6, "Перец", 0);
    product(7, "Молоко", 0);
    product(8, "Яйцо", 0);
    product(9, "Лимон", 0);
    // Per gram, litre, dozen and piece: 0,90, 80, 99, 12.
    price("(6, 1, NULL, 0.9, NULL, 2), (7, 1, NULL, 80, NULL, 3), (8, 1, NULL, 99, NULL, 6), (9, 1, NULL, 12, NULL, 4)");
    // Milk's density, an egg's mass; a lemon's is not known.
    execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Масса_единицы\") VALUES (7, 1.03), (8, 50)").arg(schema::NutritionTable)});
    auto in = [&](Line l, const char* unit) {
        l.unit = QString::fromUtf8(unit);
        return l;
    };
    store("bl_001", {"Омлет", "200", "",
                     {in(line("7", "Молоко", 0.1, 0.1), "л"), in(line("8", "Яйцо", 2, 2), "шт"), in(line("6", "Перец", 0.0002, 0.0002), "кг"),
                      in(line("9", "Лимон", 0.5, 0.5), "шт")}});
    cost("bl_001", "Омлет");
    ASSERT_EQ(dishes().Count(), 1);
    EXPECT_TRUE(boxes->take().isEmpty());
    dishes().Item(1)->prods().Portions = 100;

    // By hand, per portion: 0,1 л × 80 = 8; 2 шт = 0,2 дес. × 99 = 19,80; 0,0002 кг = 0,2 г × 0,90 = 0,18; 0,5 шт × 12 = 6.
    const struct {
        const char* name;
        const char* unit;
        double quantity, price, sum;
    } expected[] = {{"Лимон", "шт", 50, 12, 600}, {"Молоко", "л", 10, 80, 800}, {"Перец", "г", 20, 0.9, 18}, {"Яйцо", "дес.", 20, 99, 1980}};
    const requisition::Requisition r = requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая");
    ASSERT_EQ(r.products.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(r.products[i].name, expected[i].name);
        EXPECT_EQ(r.products[i].unit, expected[i].unit);
        EXPECT_NEAR(r.products[i].quantity, expected[i].quantity, 1e-9);
        EXPECT_EQ(r.products[i].printedPrice(), expected[i].price);
        EXPECT_EQ(r.products[i].sum(), expected[i].sum);
    }
    EXPECT_EQ(r.total(), 3398);

    // A recipe that counts a product in the unit it is bought in takes it as it is: 0,1 дес. of
    // quail eggs a portion is 10 дес. for a hundred whatever the dozen's factor (the sum the costing's).
    product(10, "Яйцо перепелиное", 0);
    price("(10, 1, NULL, 60, NULL, 6)");
    store("bl_001", {"Салат", "100", "", {in(line("10", "Яйцо перепелиное", 0.1, 0.1), "дес.")}});
    cost("bl_001", "Салат");
    ASSERT_EQ(dishes().Count(), 2);
    EXPECT_TRUE(boxes->take().isEmpty());
    dishes().Item(2)->prods().Portions = 100;
    const requisition::Requisition quail = requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая");
    ASSERT_EQ(quail.products.size(), 5);
    EXPECT_EQ(quail.products[4].name, "Яйцо перепелиное");
    EXPECT_EQ(quail.products[4].unit, "дес.");
    EXPECT_NEAR(quail.products[4].quantity, 10, 1e-9);
    EXPECT_NEAR(quail.products[4].sum(), docs::Kopecks(100 * rawCost(dishes().Item(2)->prods().ID.toInt())), 0.011);

    // Received by the dozen and issued by the dozen: 30 in, 20 out, 10 left, never below zero.
    const qint32 store = store::Store_Of(1);
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Поставщик')"});
    const SupplyOutcome got = Record_Supply(QDate(2025, 1, 14), 1, "1", {{8, 30, 6, 99, std::nullopt}, {7, 20, 3, 80, std::nullopt},
                                                                         {6, 50, 2, 0.9, std::nullopt}, {9, 60, 4, 12, std::nullopt}},
                                            store::Supply_Receipt(store, QDate(2025, 1, 14), 1, "1",
                                                                  {{8, 30, 6, 99, std::nullopt}, {7, 20, 3, 80, std::nullopt},
                                                                   {6, 50, 2, 0.9, std::nullopt}, {9, 60, 4, 12, std::nullopt}}));
    ASSERT_TRUE(got.stored) << got.error.toStdString();
    const store::Result posted = store::Post(store::Requisition_Issue(r, store, "1"));
    ASSERT_TRUE(posted.done) << posted.why.toStdString();
    QHash<QString, QPair<QString, double>> left;
    for (const store::Balance& b : store::Balances(store, QDate(2025, 1, 15))) left.insert(b.name, {b.unit, b.qty});
    EXPECT_EQ(left.value("Яйцо"), (QPair<QString, double>{"дес.", 10}));
    EXPECT_EQ(left.value("Молоко"), (QPair<QString, double>{"л", 10}));
    EXPECT_EQ(left.value("Перец"), (QPair<QString, double>{"г", 30}));
    EXPECT_EQ(left.value("Лимон"), (QPair<QString, double>{"шт", 10}));

    // The card: grams through the mass of one unit; the lemon's is not known and is said.
    QString why;
    const std::optional<docs::TechCard> card = docs::Tech_Card("bl_001", "Омлет", &why);
    ASSERT_TRUE(card) << why.toStdString();
    ASSERT_EQ(card->rows.size(), 4);
    EXPECT_EQ(card->rows[0].gramsPerUnit, 1030);
    EXPECT_EQ(card->rows[1].gramsPerUnit, 50);
    EXPECT_EQ(card->rows[2].gramsPerUnit, 1000);
    EXPECT_EQ(card->rows[3].gramsPerUnit, std::nullopt);
    EXPECT_EQ(boxes->takeTexts(), QStringList());
}

// A dish and its card's texts are one write: where the texts cannot be written the dish is not
// stored either, and the base is as it was.
TEST_F(RecipesTest, ADishAndItsTextsAreStoredTogetherOrNotAtAll)
{
    const QHash<QString, QString> texts{{"Технология", "Варить 20 минут."}, {"Раздел", "гарнир"}};
    ASSERT_EQ(Save_Dish("bl_001", {"Пюре", "150", "", {line("1", "Картофель", 0.2, 0.15)}}, {}, {}, false, &texts).result, Stored::Done);
    EXPECT_EQ(Dish_Text("bl_001", "Пюре", "Технология"), "Варить 20 минут.");
    execOn(catalogue(), {"ALTER TABLE \"Тексты_Блюд\" RENAME TO \"Тексты_Прежние\""});
    db::Layer::global().Structure_Changed();
    const Outcome o = Save_Dish("bl_001", {"Каша", "200", "", {line("3", "Мука", 0.05, 0.05)}}, {}, {}, false, &texts);
    EXPECT_EQ(o.result, Stored::Failed);
    EXPECT_FALSE(Read_Dish("bl_001", "Каша"));
    execOn(catalogue(), {"ALTER TABLE \"Тексты_Прежние\" RENAME TO \"Тексты_Блюд\""});
    db::Layer::global().Structure_Changed();
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Names and amounts a kitchen never reaches are refused with the limit named, in the window's
// check and in an import alike; eater counts no day has keep the requisition from being made.
TEST_F(RecipesTest, AmountsAndNamesBeyondAnyKitchensAreRefusedWithTheLimit)
{
    const QString longName(300, QChar(0x0431)); // "ббб…"
    const struct {
        Dish dish;
        const char* said;
    } cases[] = {
        {{longName, "150", "", {line("1", "Картофель", 0.2, 0.15)}}, "название блюда длиннее 255 знаков (300)"},
        {{"Суп", "1000000000000", "", {line("1", "Картофель", 0.2, 0.15)}}, "выход больше 1000000 г — такого не бывает"},
        {{"Суп", "250", "", {line("1", "Картофель", 5000, 4000)}}, "строка 1: масса больше 1000 кг — такого не бывает"},
        {{"Суп", "250", "", {line("1", longName, 0.2, 0.15)}}, "строка 1: наименование длиннее 255 знаков (300)"},
    };
    for (const auto& c : cases) {
        const QStringList faults = Dish_Problems("bl_001", c.dish);
        EXPECT_TRUE(faults.join("|").contains(QString::fromUtf8(c.said))) << faults.join("|").toStdString();
    }
    // The limits are settings.
    settings::keys::MaxOutput.save(500);
    EXPECT_TRUE(Dish_Problems("bl_001", {"Суп", "600", "", {line("1", "Картофель", 0.2, 0.15)}}).contains("выход больше 500 г — такого не бывает"));
    settings::Reg_Del(settings::Calc, "MaxOutput");

    // A day whose eaters another program wrote as 10^12: said, and the requisition not made.
    store("bl_001", {"Пюре", "150", "", {line("1", "Картофель", 0.2, 0.15)}});
    cost("bl_001", "Пюре");
    dishes().Item(1)->prods().Portions = 10;
    EXPECT_TRUE(boxes->take().isEmpty());
    execOn(baseFile(paths().NameBase), {"INSERT INTO \"Довольствующиеся\" (\"Date\", \"ID_Real\", \"Группа\", \"Вариант\", \"Количество\", \"Персонал\", \"План\") "
                                        "VALUES ('15.01.2025', 1, 'Дети', '', 1000000000000, 0, 100)"});
    QString why;
    EXPECT_FALSE(docs::Requisition_To_File(requisition::Make(dayMenu(), QDate(2025, 1, 15), 1, "Столовая"), tempPath("req.xlsx"), &why));
    EXPECT_TRUE(why.startsWith("у группы «Дети» на 15.01.2025 довольствующихся 1000000000000")) << why.toStdString();
    EXPECT_FALSE(QFile::exists(tempPath("req.xlsx")));
    // Stored through the program: refused with the limit.
    EXPECT_FALSE(eaters::Save_Day_Groups(QDate(2025, 1, 16), 1, {{"Дети", "", 2000000, 0, 100}}, &why));
    EXPECT_EQ(why, "строка 1: число довольствующихся больше 1000000 — такого не бывает (настройка MaxPortions раздела [Calc])");
}

// The retention a line proposes its weights by: the product's own, or for the seasonal
// cabbage the month's (50 % in January, 80 % in July), and 100 % for a semi-finished dish.
TEST_F(RecipesTest, ALinesRetentionIsItsProductsInTheMonthNamed)
{
    Line cabbage = line("5", "Капуста", 0, 0);
    EXPECT_EQ(recipes::Line_Retention(cabbage, 1), 50.0);
    EXPECT_EQ(recipes::Line_Retention(cabbage, 7), 80.0);
    EXPECT_EQ(recipes::Line_Retention(line("1", "Картофель", 0, 0), 7), 100.0); // "Out" of the base
    Line semi = line("", "Тесто", 0, 0);
    semi.subTable = "bl_002";
    EXPECT_EQ(recipes::Line_Retention(semi, 7), 100.0);
    EXPECT_EQ(recipes::Line_Retention(line("", "Вода", 0, 0), 7), std::nullopt);
}
