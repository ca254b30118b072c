// What a dish gives to eat, worked out by hand, and compositions imported from a file.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/costing.h"
#include "core/costing/nutrition.h"
#include "core/data/schema.h"
#include "core/model/menu_structures.h"

#include <QFile>
#include <QStringEncoder>

#include <cmath>

using namespace nutrition;

namespace {

double r2(double v) { return std::round(v * 100) / 100; }

class NutritionTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
        unit(1, "кг", 1);
        product(1, "Картофель", 0);
        product(2, "Говядина", 0);
        product(3, "Масло сливочное", 0);
        product(4, "Соль", 0);
        product(5, "Капуста", 1, "75,75,75,75,75,75,80,80,80,80,80,80");
        // Per 100 g: proteins, fats, carbohydrates, kcal, and vitamin C for the potato.
        compose(1, "2, 0.1, 16.3, 77, NULL, NULL, NULL, NULL, 10");
        compose(2, "18.6, 16, 0, 218, NULL, NULL, NULL, NULL, NULL");
        compose(3, "0.5, 82.5, 0.8, 748, 0.59, NULL, NULL, NULL, NULL");
        compose(5, "1.8, 0.1, 4.7, 27, NULL, NULL, NULL, NULL, 45");
        price("(1, 1, NULL, 30, NULL, 1), (2, 1, NULL, 500, NULL, 1), (3, 1, NULL, 700, NULL, 1), (4, 1, NULL, 20, NULL, 1),"
              " (5, 1, NULL, 40, NULL, 1)");
    }
    void compose(int code, const QString& values)
    {
        execOn(baseFile(paths().dbProd),
               {QString("INSERT INTO \"%1\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"Ккал\", \"A\", \"B1\", \"B2\", \"PP\", \"C\") VALUES (%2, %3)")
                    .arg(schema::NutritionTable)
                    .arg(code)
                    .arg(values)});
    }
    QString csv(const QByteArray& text)
    {
        const QString file = tempPath("состав.csv");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return file;
    }
};

} // namespace

TEST_F(NutritionTest, ADishOfThreeProductsWorkedOutByHand)
{
    // 100 g of potato, 50 g of beef, 20 g of butter (net), at the recipe's own output.
    dish("bl_001", "Рагу", "200", {{"1", "0,12", "0,1", "Карт.", "Картофель"}, {"2", "0,06", "0,05", "Говяд.", "Говядина"},
                                   {"3", "0,02", "0,02", "Масло", "Масло сливочное"}});
    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Рагу", "bl_001", out, 1, 0, "");
    const Dish d = Dish_Nutrition(dayMenu().lines.at(1));
    // Before losses: proteins 2 + 9,3 + 0,1 = 11,4; fats 0,1 + 8 + 16,5 = 24,6;
    // carbohydrates 16,3 + 0 + 0,16 = 16,46; vitamin C 10; vitamin A 0,118.
    // After the losses (6 %, 12 %, 9 %): 10,716, 21,648 and 14,9786.
    EXPECT_EQ(r2(d.values[Proteins]), 10.72);
    EXPECT_EQ(r2(d.values[Fats]), 21.65);
    EXPECT_EQ(r2(d.values[Carbs]), 14.98);
    // 4 kcal a gram of proteins and carbohydrates, 9 of fats: 42,864 + 194,832 + 59,9144.
    EXPECT_EQ(r2(d.values[Energy]), 297.61);
    EXPECT_EQ(r2(d.values[C]), 4);                        // 60 % lost
    EXPECT_EQ(r2(d.values[A]), 0.12);                     // no loss set
    EXPECT_TRUE(d.missing.isEmpty());
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(NutritionTest, MissingCompositionsAreNamedOutputsScaleAndSeasonsChangeOnlyTheGross)
{
    dish("bl_001", "Суп", "250", {{"1", "0,12", "0,1", "Карт.", "Картофель"}, {"4", "0,002", "0,002", "Соль", "Соль"},
                                  {"5", "0,1", "0,08", "Капуста", "Капуста"}, {"9", "0,01", "0,01", "Укроп", "Укроп"}});
    setCostingMonth(1);
    double own = 0;
    Add_Bludo_To_Menu(dayMenu(), "Суп", "bl_001", own, 1, 0, "");
    double half = 125;
    Add_Bludo_To_Menu(dayMenu(), "Суп", "bl_001", half, 1, 0, "");
    setCostingMonth(7);
    double july = 0;
    Add_Bludo_To_Menu(dayMenu(), "Суп", "bl_001", july, 1, 0, "");
    EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Блюдо «Суп»: без цены, посчитаны по нулю:", "Укроп — нет в базе продуктов"}), crLines({"Блюдо «Суп»: без цены, посчитаны по нулю:", "Укроп — нет в базе продуктов"}), crLines({"Блюдо «Суп»: без цены, посчитаны по нулю:", "Укроп — нет в базе продуктов"})}));
    const Dish whole = Dish_Nutrition(dayMenu().lines.at(1)), smaller = Dish_Nutrition(dayMenu().lines.at(2)),
               summer = Dish_Nutrition(dayMenu().lines.at(3));
    // Соль has no composition, Укроп is not in the product base: both named, neither a silent 0.
    EXPECT_EQ(whole.missing, (QStringList{"Соль", "Укроп"}));
    // 100 g potato + 80 g cabbage: proteins (2 + 1,44) less 6 %.
    EXPECT_EQ(r2(whole.values[Proteins]), 3.23); // 3,44 less 6 %
    // Half the output: half of everything.
    for (int n = 0; n < Count; ++n) EXPECT_NEAR(smaller.values[n], whole.values[n] / 2, 1e-9) << caption(Nutrient(n)).toStdString();
    // Another month changes the gross weight of the seasonal cabbage, not what is eaten.
    for (int n = 0; n < Count; ++n) EXPECT_NEAR(summer.values[n], whole.values[n], 1e-9) << caption(Nutrient(n)).toStdString();
    // Losses from the preferences.
    settings::Reg_Save(settings::Calc, "Потери_Белки", "10");
    EXPECT_EQ(Cooking_Losses()[Proteins], 10);
    EXPECT_EQ(r2(Dish_Nutrition(dayMenu().lines.at(1)).values[Proteins]), 3.10); // 3,44 less 10 %
    settings::Reg_Save(settings::Calc, "Потери_Белки", "двести");
    EXPECT_EQ(Cooking_Losses()[Proteins], 6);
}

TEST_F(NutritionTest, CompositionsAreImportedFromAFileWithAReportAndNothingHalfDone)
{
    // By code, by name (case and ё aside), one not found; decimal commas; columns in any order.
    const ImportReport r = Import_Compositions(csv("Наименование;Код;Жиры;Белки;Углеводы;C\n"
                                                   "Картофель;1;0,4;2,1;16,1;20\n"
                                                   "СОЛЬ;;0;0;0;\n"
                                                   "Масло Сливочное;;82;0,6;0,9;\n"
                                                   "Кумкват;;0,9;1,9;16;44\n"));
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    EXPECT_EQ(r.matched, (QStringList{"строка 2: «Картофель» → Картофель, код 1", "строка 3: «СОЛЬ» → Соль, код 4",
                                      "строка 4: «Масло Сливочное» → Масло сливочное, код 3"}));
    EXPECT_EQ(r.unmatched, QStringList{"строка 5: «Кумкват» не найден"});
    const Values potato = *Product_Composition(1);
    EXPECT_EQ(potato[Proteins], 2.1);
    EXPECT_EQ(potato[Fats], 0.4);
    EXPECT_EQ(potato[C], 20);
    EXPECT_EQ(potato[Energy], 0); // a column the file has not: none of it
    EXPECT_TRUE(Product_Composition(4).has_value());
    EXPECT_FALSE(Product_Composition(9).has_value());

    // A bad number anywhere: nothing stored, the row and column named.
    const ImportReport bad = Import_Compositions(csv("Код,Белки,Жиры\n2,20,15\n3,много,80\n"));
    EXPECT_FALSE(bad.stored);
    EXPECT_EQ(bad.error, "строка 3: «много» в столбце Белки — не число не меньше нуля");
    EXPECT_EQ((*Product_Composition(2))[Proteins], 18.6);
    // A file with neither code nor name, or no composition column, is refused.
    EXPECT_EQ(Import_Compositions(csv("Продукт;Белки\nКартофель;2\n")).error, "в первой строке нет столбца «Код» или «Наименование»");
    EXPECT_FALSE(Import_Compositions(csv("Код;Цена\n1;30\n")).stored);
    EXPECT_FALSE(Import_Compositions(tempPath("нет такого.csv")).stored);
}

TEST_F(NutritionTest, EveryFaultyRowIsNamedAndOneProductTwiceStoresNothing)
{
    product(6, "Свёкла", 0);
    const struct {
        QByteArray text;
        QStringList said;
    } cases[] = {
        // Each bad row said, not only the first.
        {"Код;Белки;Жиры\n2;20;15\n3;много;80\nX;1;1\n1;-2;1\n",
         {"строка 3: «много» в столбце Белки — не число не меньше нуля", "строка 4: код «X» не число",
          "строка 5: «-2» в столбце Белки — не число не меньше нуля"}},
        // One product under two spellings (ё as е, case), or by its code and by its name.
        {"Наименование;Белки\nСвёкла;1,5\nсвекла;1,6\n",
         {"строки 2 и 3: «Свёкла» и «свекла» — один продукт Свёкла, код 6; оставьте одну строку"}},
        {"Код;Наименование;Белки\n;Соль;0\n4;;0\n1;Картофель;2\n",
         {"строки 2 и 3: «Соль» и «код 4» — один продукт Соль, код 4; оставьте одну строку"}},
    };
    for (const auto& c : cases) {
        const ImportReport r = Import_Compositions(csv(c.text));
        EXPECT_FALSE(r.stored) << c.text.constData();
        EXPECT_EQ(r.error, c.said.join(QChar(13))) << c.text.constData();
        EXPECT_TRUE(r.matched.isEmpty());
    }
    EXPECT_EQ((*Product_Composition(2))[Proteins], 18.6);
    EXPECT_EQ((*Product_Composition(1))[Proteins], 2);
    EXPECT_FALSE(Product_Composition(6).has_value());

    // A file a Russian office saved in Windows-1251 reads as the Russian it was.
    const ImportReport cp1251 = Import_Compositions(csv(QStringEncoder("windows-1251")(QStringLiteral("Наименование;Белки\nСвёкла;1,5\n"))));
    ASSERT_TRUE(cp1251.stored) << cp1251.error.toStdString();
    EXPECT_EQ(cp1251.matched, QStringList{"строка 2: «Свёкла» → Свёкла, код 6"});
}

TEST_F(NutritionTest, CsvCellsMayBeQuotedAndHoldTheSeparatorQuotesAndLineBreaks)
{
    struct Case {
        const char* text;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"Код;Наименование\n1;\"Масло; сливочное\"\n", {{"Код", "Наименование"}, {"1", "Масло; сливочное"}}},
        {"Код,Наименование,Белки\r\n2,\"Сыр \"\"Российский\"\"\",\"23,4\"\r\n", {{"Код", "Наименование", "Белки"}, {"2", "Сыр \"Российский\"", "23,4"}}},
        {"Наименование\tЖиры\n\"Две\nстроки\"\t1\n3\t", {{"Наименование", "Жиры"}, {"Две\nстроки", "1"}, {"3", ""}}},
        {"\"Код;1\";Белки\n", {{"Код;1", "Белки"}}}, // the separator is the header's own, outside quotes
        {" Код ; Белки \n 5 ;\" 2 \"", {{"Код", "Белки"}, {"5", " 2 "}}},
    };
    for (const Case& c : cases) {
        QList<QStringList> rows;
        QString why;
        EXPECT_TRUE(Csv_Cells(QString::fromUtf8(c.text), &rows, &why)) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
    QList<QStringList> rows;
    QString why;
    EXPECT_FALSE(Csv_Cells("Код;Наименование\n1;Соль\n2;\"Сахар\n3;Мука\n", &rows, &why));
    EXPECT_EQ(why, "строка 3: кавычка не закрыта");
    EXPECT_TRUE(rows.isEmpty());

    // Through the import: a quoted name with the separator matches its product, and a file
    // with a quote left open stores nothing.
    const ImportReport r = Import_Compositions(csv("Наименование;Белки\n\"Масло сливочное\";\"0,6\"\n"));
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    EXPECT_EQ((*Product_Composition(3))[Proteins], 0.6);
    const ImportReport open = Import_Compositions(csv("Код;Белки\n4;5\n2;\"7\n"));
    EXPECT_FALSE(open.stored);
    EXPECT_EQ(open.error, "строка 3: кавычка не закрыта");
    EXPECT_FALSE(Product_Composition(4).has_value());
}
