// The technological cards of a dish: its recipe for one portion and for the portions asked,
// a semi-finished product's own composition beneath its line at any depth, what a portion
// gives to eat, the dish's own texts; a whole base as one workbook, cancelled part-way.
#include "support/card_bases.h"
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipes.h"
#include "core/data/schema.h"
#include "core/documents/tech_card.h"

using namespace recipes;

namespace {

class TechCardTest : public CardBases<MenuBases> {
protected:
    void SetUp() override
    {
        CardBases<MenuBases>::SetUp();
        for (const char* t : {"tk.xlt", "ttk.xlt"}) {
            QFile f(templates() + "/" + t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QString why;
        ASSERT_TRUE(Add_Base("Кухня", &kitchen, &why)) << why.toStdString();
        unit(1, "кг", 1);
        product(2, "Говядина", 0);
        product(3, "Мука", 0);
        product(4, "Масло", 0);
        settings::keys::Name_Org.save("Школа № 5");
    }
    Line line(const QString& code, const QString& name, double gross, double net)
    {
        Line l;
        l.code = code;
        l.shortName = l.fullName = name;
        l.gross = gross;
        l.net = net;
        return l;
    }
    Line semi(const QString& table, const QString& dish, double net)
    {
        Line l = line({}, dish, net, net);
        l.code.clear();
        l.subTable = table;
        return l;
    }
    void store(const QString& table, const Dish& d)
    {
        const Outcome o = Save_Dish(table, d);
        ASSERT_EQ(o.result, Stored::Done) << o.why.toStdString();
    }
    // A sauce in a filling in a pie.
    void pie()
    {
        store("bl_001", {"Соус", "1000", "", {line("4", "Масло", 0.2, 0.2), line("3", "Мука", 0.1, 0.1)}});
        store("bl_001", {"Начинка", "500", "", {line("2", "Говядина", 0.35, 0.3), semi("bl_001", "Соус", 0.1)}});
        store(kitchen, {"Пирог", "150/50", "407", {line("3", "Мука", 0.08, 0.08), semi("bl_001", "Начинка", 0.1)}});
    }
    void write(docs::TechForm form, const QString& table, const QString& dish, int portions)
    {
        QString why;
        const std::optional<docs::TechCard> card = docs::Tech_Card(table, dish, &why);
        ASSERT_TRUE(card) << why.toStdString();
        ASSERT_TRUE(docs::Excel_Start());
        docs::writeTechCard(docs::Application(), docs::readTechLayout(form), *card, portions, {});
    }
    // The texts of column A from row on, as many as asked.
    QStringList columnA(int row, int n) const
    {
        QStringList out;
        for (int r = row; r < row + n; ++r) out.append(text(cells().value("A" + QString::number(r))));
        return out;
    }
    // The row whose column A reads exactly text; 0 when none.
    int rowOf(const QString& wanted) const
    {
        for (int r = 1; r < 300; ++r)
            if (text(cells().value("A" + QString::number(r))) == wanted) return r;
        return 0;
    }
    static double num(const Cell& c) { return c.value.toDouble(); }
    QString kitchen; // a base of the kitchen's own, made as the recipe window makes one
};

} // namespace

TEST_F(TechCardTest, ASemiFinishedLineListsItsOwnCompositionScaledToTheWeightTakenAtEveryDepth)
{
    pie();
    execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\") VALUES (2, 20, 10, 0), (3, 10, 1, 70)")
                                          .arg(schema::NutritionTable)});
    ASSERT_TRUE(Save_Dish_Text(kitchen, "Пирог", "Сборник", "Сборник рецептур для школ, 2015", nullptr));
    write(docs::TechForm::TK, kitchen, "Пирог", 50);
    const auto c = cells();
    EXPECT_EQ(text(c["D3"]), "Школа № 5");
    EXPECT_EQ(text(c["A9"]), "ТЕХНОЛОГИЧЕСКАЯ КАРТА № 407"); // the title whole, its number in it
    EXPECT_FALSE(c.contains("B9"));
    EXPECT_EQ(text(c["C11"]), "Пирог");
    EXPECT_EQ(text(c["C12"]), "407");
    EXPECT_EQ(text(c["C13"]), "Сборник рецептур для школ, 2015");
    EXPECT_EQ(text(c["D16"]), "50 порц");
    // By hand: the filling is 0,1 kg of its 500 g (a fifth), the sauce 0,02 kg of its 1000 g;
    // each semi-finished product's masses after its composition (what goes in, what it gives),
    // the dish's before its last step after its lines.
    //   name                          1 portion g     50 portions kg
    struct Row {
        const char* name;
        double gross, net;
        bool mass;
    };
    const Row rows[] = {{"Мука", 80, 80, false},
                        {"Начинка (полуфабрикат)", 100, 100, false},
                        {"  Говядина", 70, 60, false},
                        {"  Соус (полуфабрикат)", 20, 20, false},
                        {"    Масло", 4, 4, false},
                        {"    Мука", 2, 2, false},
                        {"    Масса полуфабриката «Соус» до тепловой обработки", 0, 6, true},
                        {"    Выход полуфабриката «Соус»", 0, 20, true},
                        {"  Масса полуфабриката «Начинка» до тепловой обработки", 0, 80, true},
                        {"  Выход полуфабриката «Начинка»", 0, 100, true},
                        {"Масса полуфабриката блюда до тепловой обработки", 0, 180, true}};
    for (int i = 0; i < 11; ++i) {
        const QString r = QString::number(18 + i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(text(c["A" + r]), QString::fromUtf8(rows[i].name));
        if (rows[i].mass) EXPECT_FALSE(c.value("B" + r).value.isValid()); // a mass has no gross
        else EXPECT_NEAR(num(c["B" + r]), rows[i].gross, 1e-9);
        EXPECT_NEAR(num(c["C" + r]), rows[i].net, 1e-9);
        if (!rows[i].mass) EXPECT_NEAR(num(c["D" + r]), rows[i].gross * 50 / 1000, 1e-9);
        EXPECT_NEAR(num(c["E" + r]), rows[i].net * 50 / 1000, 1e-9);
        EXPECT_EQ(c["A" + r].italic, i >= 2); // the composition beneath, not a line of its own
        EXPECT_TRUE(c["A" + r].wrapped); // a long name in lines, never cut
    }
    EXPECT_EQ(c["B18"].format, "0.0");
    EXPECT_EQ(c["E18"].format, "0.000");
    // The output as the collection writes it, a text, and its mass a number.
    EXPECT_EQ(text(c["A29"]), "Выход");
    EXPECT_EQ(c["B29"].value, QVariant(QString("150/50")));
    EXPECT_EQ(c["C29"].value.toDouble(), 200);
    EXPECT_NEAR(num(c["E29"]), 200 * 50 / 1000.0, 1e-9);
    EXPECT_EQ(sheet->workbooks.last().outlined, QStringList{"A15:E29"});
    // A portion eats what its lines hold, the sauce's flour too: proteins 8 + 12 + 0,2 g less 6 %.
    const int chem = rowOf("Химический состав, витамины и микроэлементы на 1 порцию");
    ASSERT_GT(chem, 29);
    EXPECT_EQ(text(c["A" + QString::number(chem + 1)]), "Белки, г");
    EXPECT_NEAR(num(c["B" + QString::number(chem + 1)]), (8 + 12 + 0.2) * 0.94, 1e-9);
    EXPECT_EQ(text(c["A" + QString::number(chem + 10)]), "Не учтены продукты без состава: Масло");
    // The compositions give no vitamins or minerals: those figures are not known, not 0.
    EXPECT_EQ(text(c["A" + QString::number(chem + 5)]), "Витамин A, мг");
    EXPECT_FALSE(c.value("B" + QString::number(chem + 5)).value.isValid());
    EXPECT_EQ(text(c["C" + QString::number(chem + 1)]), "Кальций, мг");
    EXPECT_FALSE(c.value("E" + QString::number(chem + 1)).value.isValid()); // calcium, across
    EXPECT_EQ(text(c["C" + QString::number(chem + 9)]), "Фтор, мкг");
    EXPECT_EQ(text(c["A" + QString::number(chem + 11)]), "Нет данных о витаминах и минералах, их значения не указаны: "
                                                          "Мука (A, B1, B2, PP, C, Ca, Mg, P, Fe, D, K, I, Se, F), "
                                                          "Говядина (A, B1, B2, PP, C, Ca, Mg, P, Fe, D, K, I, Se, F)");
    // No texts of its own yet: lines to fill by hand, the quality's headings.
    const int quality = rowOf("Требования к качеству:");
    ASSERT_GT(quality, chem);
    EXPECT_EQ(columnA(quality + 1, 5), (QStringList{"Внешний вид:", "Консистенция:", "Цвет:", "Вкус:", "Запах:"}));
    EXPECT_EQ(text(c["A" + QString::number(quality + 7)]).left(25), "Ответственный исполнитель");
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(TechCardTest, TheTechnicalCardHasItsSevenSectionsInOrderWithTheDishsOwnTexts)
{
    pie();
    const QString longText = QString("Тесто раскатывают, ") + QString("кладут начинку слоем ").repeated(8) + "и выпекают.";
    ASSERT_TRUE(Save_Dish_Text(kitchen, "Пирог", "Технология", longText + "\nОтпускают горячим.", nullptr));
    ASSERT_TRUE(Save_Dish_Text(kitchen, "Пирог", "Качество", "Внешний вид: румяный", nullptr));
    write(docs::TechForm::TTK, kitchen, "Пирог", 100);
    const QStringList sections{"1. Область применения",
                               "2. Требования к сырью",
                               "3. Рецептура",
                               "4. Технологический процесс",
                               "5. Требования к оформлению, подаче, реализации и хранению",
                               "6. Показатели качества и безопасности",
                               "7. Пищевая и энергетическая ценность"};
    int before = 12;
    for (const QString& s : sections) {
        SCOPED_TRACE(s.toStdString());
        const int r = rowOf(s);
        EXPECT_GT(r, before);
        EXPECT_TRUE(cells()["A" + QString::number(r)].bold);
        before = r;
    }
    EXPECT_EQ(columnA(rowOf(sections[0]) + 1, 2).join(' '),
              "Настоящая технико-технологическая карта распространяется на блюдо «Пирог», изготавливаемое и реализуемое в организации «Школа № 5».");
    EXPECT_EQ(text(cells()["A" + QString::number(rowOf(sections[1]) + 1)]).left(30), QString(settings::keys::TtkRawText.def).left(30));
    // The recipe table right under its heading; the long text broken between words, no line too long.
    EXPECT_EQ(text(cells()["A" + QString::number(rowOf(sections[2]) + 1)]), "Наименование сырья");
    const int tech = rowOf(sections[3]);
    const QStringList lines = columnA(tech + 1, 3);
    EXPECT_EQ(lines.join(' '), longText);
    for (const QString& l : lines) EXPECT_LE(l.size(), 95);
    EXPECT_EQ(text(cells()["A" + QString::number(tech + 4)]), "Отпускают горячим.");
    EXPECT_EQ(text(cells()["A" + QString::number(rowOf("6.1. Органолептические показатели:") + 1)]), "Внешний вид: румяный");
    EXPECT_EQ(text(cells()["A" + QString::number(rowOf(sections[6]) + 1)]), "на 1 порцию, выход 150/50 г");
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(TechCardTest, AWholeBaseIsOneWorkbookASheetADishAndCancelStopsIt)
{
    pie();
    QList<docs::TechDish> all;
    for (const Listed& l : Dish_List("bl_001")) all.append({"bl_001", l.name});
    ASSERT_EQ(all.size(), 2);
    ASSERT_TRUE(docs::Excel_Start());
    EXPECT_EQ(docs::Preview_Tech_Cards(all, docs::TechForm::TK, 100), 2);
    ASSERT_EQ(sheet->workbooks.size(), 2);
    EXPECT_EQ(sheet->workbooks[0].book, sheet->workbooks[1].book);
    EXPECT_EQ(sheet->workbooks[0].sheet, "1 Начинка");
    EXPECT_EQ(sheet->workbooks[1].sheet, "2 Соус");
    EXPECT_TRUE(sheet->workbooks[0].templateFile.endsWith("/tk.xlt"));
    EXPECT_TRUE(sheet->shown);
    // Cancel at the second card: one written, and the PDF is not made.
    boxes->cancelAt = 2;
    QString why;
    EXPECT_FALSE(docs::Tech_Cards_To_Pdf(all, docs::TechForm::TTK, 100, tempPath("карты.pdf"), &why));
    EXPECT_EQ(why, "прервано");
    EXPECT_TRUE(sheet->saved.isEmpty());
    // A semi-finished product that names itself is said once for the batch, the card still made.
    execOn(baseFile(paths().NameBlBase), {"UPDATE bl_001 SET l19 = '" + recipe::Code_Str("bl_001") + "', l21 = '" + recipe::Code_Str("Начинка") +
                                              "', l14 = NULL WHERE l1 = '" + recipe::Code_Str("Соус") + "' AND l21 = '" + recipe::Code_Str("Мука") + "'"});
    boxes->cancelAt = 0;
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(docs::Preview_Tech_Cards({{"bl_001", "Соус"}}, docs::TechForm::TK, 100), 1);
    EXPECT_EQ(boxes->takeTexts(),
              QStringList{crLines({"Составы полуфабрикатов в картах не раскрыты:", "Соус: полуфабрикат «Соус» содержит сам себя"})});
}

// Twenty portions print the exact net times twenty rounded once (halves away from zero), not
// the printed one-portion figure times twenty: 75,375 g prints 75,4 and 1,508 kg (a binary
// 1,5075 is a hair below the half).
TEST_F(TechCardTest, ThePortionsFiguresAreTheExactWeightsRoundedOnce)
{
    store(kitchen, {"Салат", "150", "", {line("2", "Капуста", 0.1005, 0.1005 * 0.75), line("3", "Морковь", 0.0333333333, 0.025)}});
    write(docs::TechForm::TK, kitchen, "Салат", 20);
    const auto c = cells();
    const int first = rowOf("Капуста");
    ASSERT_GT(first, 0);
    const QString a = QString::number(first), b = QString::number(first + 1);
    EXPECT_DOUBLE_EQ(num(c["B" + a]), 100.5);
    EXPECT_DOUBLE_EQ(num(c["C" + a]), 75.4);
    EXPECT_DOUBLE_EQ(num(c["D" + a]), 2.01);
    EXPECT_DOUBLE_EQ(num(c["E" + a]), 1.508);
    EXPECT_DOUBLE_EQ(num(c["B" + b]), 33.3);
    EXPECT_DOUBLE_EQ(num(c["D" + b]), 0.667);
    EXPECT_DOUBLE_EQ(num(c["E" + b]), 0.5);
}

// The collection is a property of the base: a card of a dish with none of its own prints its
// base's title and year; the technical card its title with its number whole; a year that is
// no year is refused and the collection stays as it was.
TEST_F(TechCardTest, TheBasesCollectionAndYearAreOnItsCardsAndTheTitleIsWhole)
{
    pie();
    QString why;
    ASSERT_TRUE(Save_Base_Collection(kitchen, {"Сборник технических нормативов", "2017"}, &why)) << why.toStdString();
    EXPECT_EQ(Collection_Text(kitchen), "Сборник технических нормативов, 2017");
    for (const char* year : {"17", "2017 г.", "1812"}) {
        EXPECT_FALSE(Save_Base_Collection(kitchen, {"Другой", year}, &why)) << year;
        EXPECT_EQ(why, "год издания — четыре цифры, например 2017");
    }
    EXPECT_EQ(Base_Collection(kitchen).title, "Сборник технических нормативов");
    EXPECT_EQ(Collection_Text("bl_001"), ""); // another base has none
    write(docs::TechForm::TK, kitchen, "Пирог", 10);
    EXPECT_EQ(text(cells()["C13"]), "Сборник технических нормативов, 2017");
    write(docs::TechForm::TTK, kitchen, "Пирог", 10);
    EXPECT_EQ(text(cells()["A9"]), "ТЕХНИКО-ТЕХНОЛОГИЧЕСКАЯ КАРТА № 407");
    EXPECT_EQ(text(cells()["A12"]), "Сборник рецептур: Сборник технических нормативов, 2017");
    // The dish's own text, where it has one, is what its card says.
    ASSERT_TRUE(Save_Dish_Text(kitchen, "Пирог", "Сборник", "Сборник рецептур для школ, 2015", nullptr));
    write(docs::TechForm::TK, kitchen, "Пирог", 10);
    EXPECT_EQ(text(cells()["C13"]), "Сборник рецептур для школ, 2015");
    // Deleting the base takes its collection with it.
    ASSERT_TRUE(Delete_Base(kitchen, &why)) << why.toStdString();
    EXPECT_EQ(Collection_Text(kitchen), "");
}
