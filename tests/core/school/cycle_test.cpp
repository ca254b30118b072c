// A school's cycle menu checked against norms worked by hand, and laid on the calendar.
//
// The norms (7-11 лет): a day's need of 60 g proteins, 25 g fats, 150 g carbohydrates,
// 1000 kcal; breakfast 20–30 % of it, lunch 30–40 %; a hot breakfast dish 150–200 g, a drink
// 180–200 g. A day of breakfast and lunch needs 50–70 % of the day: proteins 30–42 g, fats
// 12,5–17,5 g, carbohydrates 75–105 g, 500–700 kcal. Cooking takes nothing here.
//
// Per 100 g: buckwheat 12/3/60, beef 20/10/0, rice 7/1/75, potato 2/0,4/16, pork liver
// 18/4/0, water 0/0/0. Energy at 4/9/4 kcal a gram:
//   buckwheat porridge, 200 g of 80 g buckwheat: 9,6/2,4/48, 252 kcal (300 g: 378 kcal)
//   beef soup, 250 g of 100 g beef: 20/10/0, 170 kcal; vegetable soup, 250 g of 200 g potato:
//   4/0,8/32, 151,2 kcal; boiled rice, 150 g of 50 g rice: 3,5/0,5/37,5, 168,5 kcal;
//   stewed liver, 40 g: 7,2/1,6/0, 43,2 kcal; water: nothing.
// A plain day: 33,1 g proteins, 12,9 g fats, 85,5 g carbohydrates, 590,5 kcal, all within;
// breakfast 25,2 % of the energy, lunch 33,85 %.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/spreadsheet.h"
#include "core/app/settings_store.h"
#include "core/data/schema.h"
#include "core/costing/costing.h"
#include "core/costing/nutrition.h"
#include "core/documents/menu_documents.h"
#include "core/documents/school_menu.h"
#include "core/menu/menu_store.h"
#include "core/school/cycle.h"
#include "core/school/founder.h"
#include "core/store/ledger.h"
#include "core/store/requisition.h"
#include "core/school/norms.h"
#include "core/store/eaters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

class CycleTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases({"bl_001"}, {"Школьные"});
        pointOfSale("Школа №1");
        unit(1, "кг", 1);
        price("(1, 1, NULL, 90, NULL, 1), (2, 1, NULL, 600, NULL, 1), (3, 1, NULL, 110, NULL, 1), (4, 1, NULL, 40, NULL, 1), (5, 1, NULL, 300, NULL, 1),"
              " (6, 1, NULL, 1, NULL, 1)");
        const struct {
            int code;
            const char* name;
            const char* values;
        } products[] = {{1, "Крупа гречневая", "12, 3, 60"}, {2, "Говядина", "20, 10, 0"},   {3, "Рис", "7, 1, 75"},
                        {4, "Картофель", "2, 0.4, 16"},      {5, "Печень свиная", "18, 4, 0"}, {6, "Вода", "0, 0, 0"}};
        for (const auto& p : products) {
            product(p.code, p.name, 0);
            execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"Ккал\", \"A\", \"B1\", \"B2\", \"PP\", \"C\", "
                                                      "\"Ca\", \"Mg\", \"P\", \"Fe\") VALUES (%2, %3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)")
                                                  .arg(schema::NutritionTable)
                                                  .arg(p.code)
                                                  .arg(p.values)});
        }
        execOn(baseFile(paths().dbProd), {QString("UPDATE dt010 SET \"%1\" = 'СанПиН 2.3/2.4.3590-20, приложение 6' WHERE \"Код\" = 5")
                                              .arg(schema::ForbiddenForChildren)});
        for (const char* n : {"Белки", "Жиры", "Углеводы", "Ккал", "A", "B1", "B2", "PP", "C", "Ca", "Mg", "P", "Fe"})
            settings::Reg_Save(settings::Calc, QString("Потери_") + n, "0");
        settings::Reg_Save("School", "Повторов_Блюда", "6");
        // Two of each kind under other names, so that no dish is on two days running.
        for (const char* name : {"Каша гречневая", "Каша из гречки"}) dish("bl_001", name, "200", {{"1", "0,08", "0,08", "Гречка", "Крупа гречневая"}});
        for (const char* name : {"Суп с говядиной", "Суп мясной"}) dish("bl_001", name, "250", {{"2", "0,1", "0,1", "Говяд.", "Говядина"}});
        for (const char* name : {"Рис отварной", "Рис припущенный"}) dish("bl_001", name, "150", {{"3", "0,05", "0,05", "Рис", "Рис"}});
        dish("bl_001", "Суп овощной", "250", {{"4", "0,2", "0,2", "Карт.", "Картофель"}});
        dish("bl_001", "Печень тушёная", "40", {{"5", "0,04", "0,04", "Печень", "Печень свиная"}});
        dish("bl_001", "Вода питьевая", "200", {{"6", "0,2", "0,2", "Вода", "Вода"}});
    }
    static norms::Table table(const QString& proteins = "60")
    {
        QStringList faults;
        const std::optional<norms::Table> t = norms::Parse(rows(proteins), &faults);
        EXPECT_TRUE(t) << faults.join("; ").toStdString();
        return t ? *t : norms::Table{};
    }
    static QList<QStringList> rows(const QString& proteins, const QString& from = "01.01.2021")
    {
        return {{"Нормы", "Нормы для проверки"},
                {"Действуют с", from},
                {"Раздел", "Показатель", "Единица", "7-11 лет"},
                {"Суточная потребность", "Белки", "г", proteins},
                {"Суточная потребность", "Жиры", "г", "25"},
                {"Суточная потребность", "Углеводы", "г", "150"},
                {"Суточная потребность", "Энергетическая ценность", "ккал", "1000"},
                {"Доля энергии", "Завтрак", "%", "20-30"},
                {"Доля энергии", "Обед", "%", "30-40"},
                {"Масса порции", "гор.блюдо", "г", "150-200"},
                {"Масса порции", "напиток", "г", "180-200"}};
    }
    // The ten days: breakfast porridge and lunch of soup and rice, the two of each by turns;
    // day 2 the vegetable soup, day 3 a porridge of 300 g, day 4 liver besides, day 5 250 g of
    // water, day 10 the porridge of day 9 again.
    static cycle::Cycle tenDays()
    {
        cycle::Cycle c;
        c.name = "Основное 7-11";
        c.group = "7-11 лет";
        c.season = "осенне-зимний";
        c.length = 10;
        c.point = 1;
        for (int n = 1; n <= 10; ++n) {
            const bool odd = n % 2 == 1;
            cycle::Day d{n, {}};
            const QString porridge = odd || n == 10 ? "Каша гречневая" : "Каша из гречки";
            d.dishes.append({"Завтрак", "гор.блюдо", "Школьные", "", porridge, n == 3 ? "300" : "200"});
            d.dishes.append({"Обед", "1 блюдо", "Школьные", "", n == 2 ? "Суп овощной" : odd ? "Суп с говядиной" : "Суп мясной", "250"});
            d.dishes.append({"Обед", "гарнир", "Школьные", "", odd ? "Рис отварной" : "Рис припущенный", "150"});
            if (n == 4) d.dishes.append({"Обед", "2 блюдо", "Школьные", "", "Печень тушёная", "40"});
            if (n == 5) d.dishes.append({"Обед", "напиток", "Школьные", "", "Вода питьевая", "250"});
            c.days.append(d);
        }
        return c;
    }
    static QStringList of(const cycle::Report& r, const QString& start)
    {
        QStringList out;
        for (const QString& f : r.findings)
            if (f.startsWith(start)) out.append(f);
        return out;
    }
};

} // namespace

TEST_F(CycleTest, TheCycleIsCheckedDayByDayAndMealByMealAgainstTheNorms)
{
    const cycle::Report r = cycle::Check(tenDays(), table(), cycle::From_Bases());
    ASSERT_EQ(r.days.size(), 10);
    // A plain day, to the hundredth.
    const cycle::DayCheck& one = r.days[0];
    ASSERT_EQ(one.meals.size(), 2);
    EXPECT_NEAR(one.meals[0].values[nutrition::Energy], 252, 1e-9);
    EXPECT_NEAR(one.meals[0].energyShare, 25.2, 1e-9);
    EXPECT_NEAR(one.meals[1].energyShare, 33.85, 1e-9);
    ASSERT_EQ(one.figures.size(), 4);
    EXPECT_EQ(one.figures[0].indicator, "Белки");
    EXPECT_NEAR(*one.figures[0].value, 33.1, 1e-9);
    EXPECT_NEAR(*one.figures[0].norm.low, 30, 1e-9);
    EXPECT_NEAR(*one.figures[0].norm.high, 42, 1e-9);
    EXPECT_NEAR(one.figures[0].deviation, (33.1 - 36) / 36 * 100, 1e-9);
    EXPECT_EQ(one.figures[0].side, cycle::Side::Within);
    EXPECT_NEAR(*one.figures[3].value, 590.5, 1e-9);
    for (const char* clean : {"День 1:", "День 1,", "День 6", "День 7", "День 8", "День 9", "День 10"})
        EXPECT_EQ(of(r, clean), QStringList{}) << clean;

    // Day 2 under the protein norm (and fats; its carbohydrates over): 17,1 g against 30–42.
    EXPECT_EQ(of(r, "День 2: Белки"), QStringList{"День 2: Белки 17,10 г ниже нормы 30,00–42,00 г (-52,50 %)"});
    EXPECT_EQ(of(r, "День 2: Углеводы"), QStringList{"День 2: Углеводы 117,50 г выше нормы 75,00–105,00 г (+30,56 %)"});
    // Day 3: a breakfast of 378 kcal is 37,8 % of the day, and its porridge heavier than its band.
    EXPECT_EQ(of(r, "День 3, Завтрак"), (QStringList{"День 3, Завтрак: порция «Каша гречневая» 300,00 г больше нормы 150,00–200,00 г (гор.блюдо)",
                                                     "День 3, Завтрак: доля энергии 37,80 % выше нормы 20,00–30,00 %"}));
    // Day 4: the liver is not for children; the day's figures stay within.
    EXPECT_EQ(of(r, "День 4"), QStringList{"День 4, Обед: в блюде «Печень тушёная» продукт, запрещённый в детском питании: Печень свиная "
                                           "(СанПиН 2.3/2.4.3590-20, приложение 6)"});
    // Day 5: a drink of 250 g where 180–200 are the norm.
    EXPECT_EQ(of(r, "День 5"), QStringList{"День 5, Обед: порция «Вода питьевая» 250,00 г больше нормы 180,00–200,00 г (напиток)"});
    // Days 9 and 10 start with the same porridge.
    EXPECT_EQ(of(r, "«"), QStringList{"«Каша гречневая» в дни 9 и 10 подряд"});
    // Allowed twice only, each porridge is named too.
    settings::Reg_Save("School", "Повторов_Блюда", "2");
    const cycle::Report strict = cycle::Check(tenDays(), table(), cycle::From_Bases());
    EXPECT_TRUE(strict.findings.contains("«Каша гречневая» в цикле 6 дн., допускается не более 2")) << strict.findings.join("\n").toStdString();
    EXPECT_TRUE(strict.findings.contains("«Рис отварной» в цикле 5 дн., допускается не более 2"));
}

// The norms are data: a version read from a file, kept by its first day, and the cycle checked
// against the one in force on the day asked; the shipped file holds the rules' figures.
TEST_F(CycleTest, TheNormsAreReplacedByAFileAndTheVersionInForceIsTheOneChecked)
{
    QStringList faults;
    const std::optional<norms::Table> shipped = norms::Read_File(norms::Shipped_File(), &faults);
    ASSERT_TRUE(shipped) << faults.join("; ").toStdString();
    EXPECT_EQ(shipped->title, "СанПиН 2.3/2.4.3590-20");
    EXPECT_EQ(shipped->from, QDate(2021, 1, 1));
    EXPECT_EQ(shipped->until, QDate(2027, 1, 1));
    EXPECT_EQ(shipped->groups, (QStringList{"1-3 лет", "3-7 лет", "7-11 лет", "12-18 лет"}));
    const struct {
        const char *section, *indicator, *group;
        double low, high;
    } figures[] = {{norms::Need, "Белки", "7-11 лет", 77, 77},
                   {norms::Need, "Энергетическая ценность", "12-18 лет", 2720, 2720},
                   {norms::Need, "Витамин A", "7-11 лет", 0.7, 0.7}, // 700 µg, kept in mg as the compositions are
                   {norms::Need, "Кальций", "1-3 лет", 800, 800},
                   {norms::Share, "Обед", "7-11 лет", 30, 35},
                   {norms::Portion, "1 блюдо", "12-18 лет", 250, 300},
                   {norms::Portion, "фрукты", "3-7 лет", 100, 100}};
    for (const auto& f : figures) {
        const norms::Band b = shipped->band(f.section, f.indicator, f.group);
        ASSERT_TRUE(b.known()) << f.indicator;
        EXPECT_NEAR(*b.low, f.low, 1e-9) << f.indicator;
        EXPECT_NEAR(*b.high, f.high, 1e-9) << f.indicator;
    }

    // Faults named, nothing kept.
    QList<QStringList> bad = rows("много");
    bad.append({"Суточная потребность", "Железо", "кг", "12"});
    EXPECT_FALSE(norms::Parse(bad, &faults));
    EXPECT_EQ(faults, (QStringList{"строка 4: «много» (7-11 лет) не число и не диапазон", "строка 12: единица «кг» не подходит для «Железо»"}));

    // Two versions kept; each day gets its own.
    ASSERT_TRUE(norms::Store(table(), &faults.emplaceBack())) << faults.last().toStdString();
    const QString file = tempPath("нормы.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QStringList& r : rows("40", "01.09.2026")) f.write((r.join(';') + "\n").toUtf8());
    }
    const std::optional<norms::Table> later = norms::Read_File(file, &faults);
    ASSERT_TRUE(later) << faults.join("; ").toStdString();
    ASSERT_TRUE(norms::Store(*later, &faults.emplaceBack())) << faults.last().toStdString();
    EXPECT_EQ(norms::Versions().size(), 2);

    const cycle::Cycle c = tenDays();
    const cycle::Report before = cycle::Check(c, QDate(2026, 5, 15));
    EXPECT_EQ(of(before, "День 1:"), QStringList{});
    const cycle::Report after = cycle::Check(c, QDate(2026, 10, 15));
    EXPECT_EQ(after.note, "");
    // 40 g a day: a day of breakfast and lunch needs 20–28 g, which day 1's 33,1 g is over.
    EXPECT_EQ(of(after, "День 1: Белки"), QStringList{"День 1: Белки 33,10 г выше нормы 20,00–28,00 г (+37,92 %)"});

    // Past its last day and no successor read: still checked, and said.
    QList<QStringList> ending = rows("60", "01.01.2021");
    ending.insert(2, {"Действуют до", "01.01.2027"});
    const std::optional<norms::Table> old = norms::Parse(ending, &faults);
    ASSERT_TRUE(old);
    ASSERT_TRUE(norms::Remove(QDate(2026, 9, 1), &faults.emplaceBack()));
    ASSERT_TRUE(norms::Store(*old, &faults.emplaceBack()));
    QString note;
    ASSERT_TRUE(norms::In_Force(QDate(2027, 3, 1), &note));
    EXPECT_EQ(note, "Нормы «Нормы для проверки» действовали до 01.01.2027; загрузите действующие на 01.03.2027 (меню проверено по прежним)");
    EXPECT_FALSE(norms::In_Force(QDate(2020, 3, 1), &note));
    EXPECT_EQ(note, "На 01.03.2020 нет действующих норм питания: самые ранние действуют с 01.01.2021");
}

// Laid on November 2026 from the 2nd: the 4th a holiday, Saturdays off unless the school
// works six days; kept, a day moved, read back as the day's cycle day, and the day's menu made from it.
TEST_F(CycleTest, TheCycleIsLaidOnSchoolDaysSkippingHolidaysAndSaturdaysAndMakesTheDaysMenu)
{
    cycle::Cycle c = tenDays();
    QString why;
    ASSERT_TRUE(cycle::Save(c, &why)) << why.toStdString();
    ASSERT_GT(c.id, 0);
    const std::optional<cycle::Cycle> back = cycle::Load(c.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.name);
    ASSERT_EQ(back->days.size(), 10);
    EXPECT_EQ(back->days[3].dishes.size(), 4);
    EXPECT_EQ(back->days[3].dishes[3].name, "Печень тушёная");
    EXPECT_EQ(back->days[2].dishes[0].out, "300");

    const QList<QDate> holidays{QDate(2026, 11, 4)};
    const QList<QPair<QDate, int>> five = cycle::Lay(c, QDate(2026, 11, 2), QDate(2026, 11, 30), {1, 2, 3, 4, 5}, holidays);
    ASSERT_EQ(five.size(), 20);
    const QList<QPair<QDate, int>> first{{QDate(2026, 11, 2), 1}, {QDate(2026, 11, 3), 2}, {QDate(2026, 11, 5), 3}, {QDate(2026, 11, 6), 4},
                                         {QDate(2026, 11, 9), 5}};
    EXPECT_EQ(five.mid(0, 5), first);
    EXPECT_EQ(five[10], (QPair<QDate, int>{QDate(2026, 11, 17), 1})); // round again after ten
    const QList<QPair<QDate, int>> six = cycle::Lay(c, QDate(2026, 11, 2), QDate(2026, 11, 30), {1, 2, 3, 4, 5, 6}, holidays);
    ASSERT_EQ(six.size(), 24);
    EXPECT_EQ(six[4], (QPair<QDate, int>{QDate(2026, 11, 7), 5})); // a Saturday

    ASSERT_TRUE(cycle::Set_Holidays(holidays, &why)) << why.toStdString();
    EXPECT_EQ(cycle::Holidays(), holidays);
    ASSERT_TRUE(cycle::Keep_Laid(c, QDate(2026, 11, 1), QDate(2026, 11, 30), five, &why)) << why.toStdString();
    ASSERT_TRUE(cycle::Set_Laid_Day(c, QDate(2026, 11, 3), 7, &why)) << why.toStdString(); // replaced by day 7
    EXPECT_FALSE(cycle::Set_Laid_Day(c, QDate(2026, 11, 5), 11, &why));
    EXPECT_EQ(why, "в цикле «Основное 7-11» нет дня 11");
    const QList<QPair<QDate, int>> laid = cycle::Laid(c, QDate(2026, 11, 1), QDate(2026, 11, 6));
    EXPECT_EQ(laid, (QList<QPair<QDate, int>>{{QDate(2026, 11, 2), 1}, {QDate(2026, 11, 3), 7}, {QDate(2026, 11, 5), 3}, {QDate(2026, 11, 6), 4}}));
    const auto served = cycle::Served_On(1, QDate(2026, 11, 3));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->first.id, c.id);
    EXPECT_EQ(served->second, 7);
    EXPECT_FALSE(cycle::Served_On(1, QDate(2026, 11, 4)));

    // The day's menu from the cycle: a variant a meal, each dish at the cycle's output, the
    // lunch's portions those of the group given it; the breakfast's unset and said.
    ASSERT_TRUE(eaters::Save_Day_Groups(QDate(2026, 11, 5), 1, {{"Дети (7-11 лет)", "Обед", 25, 2, 0}}, &why)) << why.toStdString();
    Menu day;
    const cycle::Made made = cycle::Make_Day(c, 3, QDate(2026, 11, 5), 1, day, false);
    ASSERT_TRUE(made.done) << made.said.join("; ").toStdString();
    EXPECT_EQ(day.variants.names, (QStringList{"Завтрак", "Обед"}));
    ASSERT_EQ(day.rations.ration(1).bludo().Count(), 1);
    ASSERT_EQ(day.rations.ration(2).bludo().Count(), 2);
    const clsProds& porridge = day.rations.ration(1).bludo().Item(1)->prods();
    EXPECT_EQ(porridge.out, "300");
    EXPECT_EQ(porridge.Portions, -1);
    EXPECT_EQ(day.rations.ration(2).bludo().Item(1)->prods().Portions, 27);
    EXPECT_EQ(made.said, QStringList{"Не заданы порции: Каша гречневая"});
    // 300 g of porridge is 120 g of buckwheat at 90 a kg.
    double cost = 0;
    for (const BludoRef& l : day.lines.at(porridge.ID.toInt())) cost += l->prods().En;
    EXPECT_NEAR(cost, 10.8, 1e-9);

    // A cycle with a fault is not kept, and says each one.
    cycle::Cycle wrong = tenDays();
    wrong.days[0].dishes[0].out = "много";
    wrong.days[1].dishes[0].meal = "Перекус";
    EXPECT_FALSE(cycle::Save(wrong, &why));
    EXPECT_EQ(why, "день 1: выход «много» блюда «Каша гречневая» не число\rдень 2: «Перекус» не приём пищи");
    EXPECT_EQ(wrong.id, 0);
    EXPECT_EQ(cycle::Cycles(1).size(), 1);
}

// The month's report to the founder, worked by hand. One day, 05.11.2026: the children of
// 7-11 have breakfast (20 of them), those of 12-18 lunch (10 and 2 staff), and 3 of the staff
// eat lunch in a group of their own. Breakfast: buckwheat porridge, 80 g of buckwheat; lunch:
// beef soup (100 g of beef) and rice (50 g). By hand the store also gave 2 kg of potatoes,
// 35 eggs, 7 loaves of 500 g and a loaf of no known mass. Shares of the day: breakfast 25 %,
// lunch 35 %.
// - buckwheat 1,6 kg, all the breakfast's: 80 g a child of 7-11, none for 12-18;
// - beef 1,5 kg for 15 at lunch: 12/15 the group's, 10/12 of it the children's: 100 g;
// - potatoes, eggs and bread not on the menu are shared by heads, 20 : 12 : 3: potatoes
//   57,14 g, one egg and 100 g of bread a child in either group;
// - rice has no group and the loaf of no mass no grams: both named.
// Values (FIFO): beef 1 kg at 500 then 600, so 800; buckwheat 144, rice 82,5, potatoes 80,
// eggs 350, bread 280, the loaf 30: 1766,50 in all, of it 566,86 for the 20 children of
// 7-11, 959,71 for the 12 of 12-18, 239,93 for the staff.
TEST_F(CycleTest, TheFoundersReportSharesTheDaysIssueAmongTheEatersAndMeetsTheFoodSet)
{
    unit(2, "шт", 1);
    price("(7, 1, NULL, 10, NULL, 2), (8, 1, NULL, 40, NULL, 2), (9, 1, NULL, 30, NULL, 2)");
    product(7, "Яйцо", 0);
    product(8, "Хлеб пшеничный", 0);
    product(9, "Батон", 0);
    execOn(baseFile(paths().dbProd), {QString("INSERT INTO \"%1\" (\"Код\", \"Масса_единицы\") VALUES (8, 500)").arg(schema::NutritionTable)});
    QString why;
    const nutrition::ImportReport groups = nutrition::Import_Compositions(
        {{"Код", "Группа_Продуктов"}, {"1", "Крупы"}, {"2", "мясо"}, {"4", "Картофель"}, {"7", "Яйцо"}, {"8", "Хлеб пшеничный"}, {"9", "Хлеб пшеничный"}});
    ASSERT_TRUE(groups.stored) << groups.error.toStdString();
    QList<QStringList> n = {{"Нормы", "Нормы с набором"},
                            {"Действуют с", "01.01.2021"},
                            {"Раздел", "Показатель", "Единица", "7-11 лет", "12-18 лет"},
                            {"Доля энергии", "Завтрак", "%", "20-30", "20-30"},
                            {"Доля энергии", "Обед", "%", "30-40", "30-40"},
                            {"Среднесуточный набор", "Крупы", "г", "40-50", "50"},
                            {"Среднесуточный набор", "Мясо", "г", "70", "80"},
                            {"Среднесуточный набор", "Картофель", "г", "200", "200"},
                            {"Среднесуточный набор", "Яйцо", "шт", "1", "1"},
                            {"Среднесуточный набор", "Хлеб пшеничный", "г", "150", "200"},
                            {"Среднесуточный набор", "Рыба", "г", "", ""}};
    QStringList faults;
    const std::optional<norms::Table> t = norms::Parse(n, &faults);
    ASSERT_TRUE(t) << faults.join("; ").toStdString();
    ASSERT_TRUE(norms::Store(*t, &why)) << why.toStdString();

    cycle::Cycle c = tenDays();
    ASSERT_TRUE(cycle::Save(c, &why)) << why.toStdString();
    const QDate day(2026, 11, 5);
    ASSERT_TRUE(eaters::Save_Day_Groups(day, 1, {{"Дети (7-11 лет)", "Завтрак", 20, 0, 0}, {"Дети (12-18 лет)", "Обед", 10, 2, 0}, {"Сотрудники", "Обед", 3, 0, 0}},
                                        &why))
        << why.toStdString();
    Menu m;
    ASSERT_TRUE(cycle::Make_Day(c, 1, day, 1, m, true).done);
    const qint32 store = store::Store_Of(1);
    ASSERT_TRUE(store::Post({"Приход 1", "Приход", "1", QDate(2026, 11, 1), store,
                             {{1, 10, 900.0, {}}, {2, 1, 500.0, {}}, {2, 10, 6000.0, {}}, {3, 5, 550.0, {}}, {4, 10, 400.0, {}}, {7, 50, 500.0, {}},
                              {8, 10, 400.0, {}}, {9, 5, 150.0, {}}}})
                    .done);
    Menu saved;
    ASSERT_FALSE(menu_store::Read_Menu(saved, day, 1).isEmpty());
    const requisition::Requisition r = requisition::Make(saved, day, 1, "Школа №1");
    store::Document issue = store::Requisition_Issue(r, store, QString());
    for (const store::Line& l : QList<store::Line>{{4, -2, {}, {}}, {7, -35, {}, {}}, {8, -7, {}, {}}, {9, -1, {}, {}}}) issue.lines.append(l);
    const store::Result posted = store::Post(issue);
    ASSERT_TRUE(posted.done) << posted.why.toStdString();
    // A day after the period is not this report's.
    ASSERT_TRUE(store::Post({"Расход 2026-11-06 1", "Расход", "9", QDate(2026, 11, 6), store, {{1, -1, {}, {}}}}).done);

    const founder::FoodSets sets = founder::Food_Sets(1, QDate(2026, 11, 1), QDate(2026, 11, 5));
    EXPECT_EQ(sets.norms, "Нормы с набором");
    EXPECT_EQ(sets.days, 1);
    ASSERT_EQ(sets.ages.size(), 2);
    struct Want {
        const char* indicator;
        double value, low, high;
        cycle::Side side;
    };
    const QList<QPair<QString, QList<Want>>> want{
        {"7-11 лет",
         {{"Крупы", 80, 10, 12.5, cycle::Side::Over},
          {"Мясо", 0, 17.5, 17.5, cycle::Side::Under},
          {"Картофель", 57.14, 50, 50, cycle::Side::Over},
          {"Яйцо", 1, 0.25, 0.25, cycle::Side::Over},
          {"Хлеб пшеничный", 100, 37.5, 37.5, cycle::Side::Over},
          {"Рыба", 0, -1, -1, cycle::Side::Unknown}}},
        {"12-18 лет",
         {{"Крупы", 0, 17.5, 17.5, cycle::Side::Under},
          {"Мясо", 100, 28, 28, cycle::Side::Over},
          {"Картофель", 57.14, 70, 70, cycle::Side::Under},
          {"Яйцо", 1, 0.35, 0.35, cycle::Side::Over},
          {"Хлеб пшеничный", 100, 70, 70, cycle::Side::Over},
          {"Рыба", 0, -1, -1, cycle::Side::Unknown}}}};
    for (int a = 0; a < 2; ++a) {
        const founder::AgeSet& s = sets.ages[a];
        EXPECT_EQ(s.age, want[a].first);
        ASSERT_EQ(s.lines.size(), want[a].second.size());
        for (int i = 0; i < s.lines.size(); ++i) {
            const Want& w = want[a].second[i];
            const founder::SetLine& l = s.lines[i];
            EXPECT_EQ(l.indicator, w.indicator);
            EXPECT_NEAR(l.value, w.value, 1e-9) << s.age.toStdString() << " " << w.indicator;
            EXPECT_EQ(l.side, w.side) << s.age.toStdString() << " " << w.indicator;
            if (w.low < 0) {
                EXPECT_FALSE(l.norm.known());
                continue;
            }
            ASSERT_TRUE(l.norm.known()) << w.indicator;
            EXPECT_NEAR(*l.norm.low, w.low, 1e-9) << w.indicator;
            EXPECT_NEAR(*l.norm.high, w.high, 1e-9) << w.indicator;
            EXPECT_NEAR(l.deviation, (w.value - (w.low + w.high) / 2) / ((w.low + w.high) / 2) * 100, 1e-9) << w.indicator;
        }
    }
    EXPECT_EQ(sets.ages[0].eaterDays, 20);
    EXPECT_EQ(sets.ages[0].share, 25);
    EXPECT_EQ(sets.ages[1].eaterDays, 10);
    EXPECT_EQ(sets.ages[1].share, 35);
    EXPECT_EQ(sets.notes, (QStringList{"Группа едоков «Сотрудники» не относится ни к одной возрастной группе норм: не учтена",
                                       "Без группы продуктов (не учтены в наборе): Рис", "Не переводится в единицу набора: Батон (шт → г)"}));

    founder::Set_Budget("Дети (7-11 лет)", 30);
    const founder::Costs costs = founder::Eater_Day_Costs(1, QDate(2026, 11, 1), QDate(2026, 11, 5));
    ASSERT_EQ(costs.groups.size(), 3);
    const struct {
        const char* group;
        qint64 heads;
        double issued, planned;
    } cost[] = {{"Дети (7-11 лет)", 20, 566.86, 144}, {"Дети (12-18 лет)", 12, 959.71, 786}, {"Сотрудники", 3, 239.93, 196.5}};
    double all = 0;
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(costs.groups[g].group, cost[g].group);
        EXPECT_EQ(costs.groups[g].eaterDays, cost[g].heads);
        EXPECT_NEAR(costs.groups[g].issued, cost[g].issued, 1e-9) << cost[g].group;
        EXPECT_NEAR(costs.groups[g].planned, cost[g].planned, 1e-9) << cost[g].group;
        all += costs.groups[g].issued;
    }
    EXPECT_NEAR(all, 1766.50, 1e-9);
    EXPECT_NEAR(costs.groups[0].perEater(), 566.86 / 20, 1e-9);
    ASSERT_TRUE(costs.groups[0].budget);
    EXPECT_EQ(*costs.groups[0].budget, 30);
    EXPECT_FALSE(costs.groups[1].budget);

    // A day whose eaters were not given is named, never shared out as nothing.
    const founder::FoodSets longer = founder::Food_Sets(1, QDate(2026, 11, 1), QDate(2026, 11, 6));
    EXPECT_EQ(longer.days, 2);
    EXPECT_TRUE(longer.notes.contains("06.11.2026: не заданы едоки — выдача дня не отнесена ни к одной группе")) << longer.notes.join("; ").toStdString();
    ASSERT_EQ(longer.ages.size(), 2);
    EXPECT_NEAR(longer.ages[0].lines[0].value, 80, 1e-9);

    // The workbook the founder gets, written by LibreOffice and read back by openpyxl.
    ASSERT_FALSE(QStandardPaths::findExecutable("soffice").isEmpty()) << "LibreOffice is not installed";
    qputenv("TRAPEZAR_OFFICE_HEADLESS", "1");
    QProcess make;
    make.start("sh", {QStringLiteral(PROJECT_DIR "/scripts/make-templates.sh"), basesDir() + "/Шаблоны"});
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const docs::Factory previous = docs::setFactory(docs::officeFactory(QStringLiteral(TOOLS_DIR "/libtrapezar_lo.so")));
    const QString file = tempPath("учредителю.xlsx");
    ASSERT_TRUE(docs::Excel_Start(&why)) << why.toStdString();
    const bool written = founder::Save_Report(file, "Школа №1", sets, costs, &why);
    docs::Excel_Stop();
    docs::setFactory(previous);
    qunsetenv("TRAPEZAR_OFFICE_HEADLESS");
    ASSERT_TRUE(written) << why.toStdString();
    QProcess py;
    py.start("/usr/bin/python3", {QStringLiteral(TESTS_DIR "/support/read_xlsx.py"), file, "--all"});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject book = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(book.value("sheets").toVariant().toStringList(), (QStringList{"Натуральные нормы", "Стоимость дня"}));
    const QJsonObject sets1 = book.value("cells").toObject().value("Натуральные нормы").toObject();
    const QJsonObject cost1 = book.value("cells").toObject().value("Стоимость дня").toObject();
    auto at = [](const QJsonObject& sheet, const char* ref) { return sheet.value(ref).toObject().value("value").toVariant(); };
    EXPECT_EQ(at(sets1, "A1").toString(), "Выполнение натуральных норм питания");
    EXPECT_EQ(at(sets1, "B3").toString(), "01.11.2026 – 05.11.2026");
    EXPECT_EQ(at(sets1, "B4").toString(), "Нормы с набором");
    // 7-11: its groups, eater-days and share, the captions, then buckwheat over its norm.
    EXPECT_EQ(at(sets1, "A7").toString(), "7-11 лет");
    EXPECT_EQ(at(sets1, "B7").toString(), "группы: Дети (7-11 лет)");
    EXPECT_EQ(at(sets1, "B8").toInt(), 20);
    EXPECT_EQ(at(sets1, "D8").toDouble(), 25);
    EXPECT_EQ(at(sets1, "A9").toString(), "Группа продуктов");
    EXPECT_EQ((QStringList{at(sets1, "A10").toString(), at(sets1, "B10").toString(), at(sets1, "C10").toString()}), (QStringList{"Крупы", "г", "10,00–12,50"}));
    EXPECT_EQ(at(sets1, "D10").toDouble(), 80);
    EXPECT_NEAR(at(sets1, "E10").toDouble(), 611.11, 1e-9);
    EXPECT_EQ(at(sets1, "F10").toString(), "выше");
    EXPECT_EQ(at(sets1, "D12").toDouble(), 57.14);
    EXPECT_EQ(at(sets1, "F15").toString(), "норма не задана"); // fish
    EXPECT_EQ(at(cost1, "A5").toString(), "Дата");
    EXPECT_EQ((QStringList{at(cost1, "A6").toString(), at(cost1, "B6").toString()}), (QStringList{"05.11.2026", "Дети (7-11 лет)"}));
    EXPECT_EQ(at(cost1, "C6").toInt(), 20);
    EXPECT_EQ(at(cost1, "D6").toDouble(), 566.86);
    EXPECT_EQ(at(cost1, "E6").toDouble(), 28.34);
    EXPECT_EQ(at(cost1, "F6").toDouble(), 7.2);
    EXPECT_EQ(at(cost1, "G6").toDouble(), 30);
    EXPECT_EQ(at(cost1, "H6").toDouble(), -5.53); // 28,34 against 30
    EXPECT_EQ(at(cost1, "A7").toString(), "За период");
}

// A day's menu of day 4's dishes changed by hand (the porridge's output typed over to 300 g,
// water added to lunch), composed as the menu window composes it, is checked with the figures its own lines give, as the
// school file shows them: the liver named, the heavier porridge over its band, the water's
// 250 g over the drink's; its proteins those of day 4 with 40 g more of buckwheat (+4,8 g).
TEST_F(CycleTest, ADaysMenuMadeFromTheCycleAndChangedByHandIsCheckedWithItsOwnFigures)
{
    QStringList faults;
    const std::optional<norms::Table> t = norms::Parse(rows("60"), &faults);
    ASSERT_TRUE(t) << faults.join("; ").toStdString();
    QString why;
    ASSERT_TRUE(norms::Store(*t, &why)) << why.toStdString();
    cycle::Cycle c = tenDays();
    ASSERT_TRUE(cycle::Save(c, &why)) << why.toStdString();
    const QDate day(2026, 11, 5);
    Menu m;
    // The porridge at 300 g: its recipe of 200 g scaled, as the menu window does when an output is typed.
    const cycle::Report asLaid = cycle::Check(c, *t, cycle::From_Bases());
    m.reset(QStringList{"Завтрак", "Обед"});
    double out = 300;
    Add_Bludo_To_Menu(m, "Каша из гречки", "bl_001", out, 1, 1, QString(), false);
    for (const char* name : {"Суп мясной", "Рис припущенный", "Печень тушёная", "Вода питьевая"}) {
        double own = QString(name) == "Вода питьевая" ? 250 : 0;
        Add_Bludo_To_Menu(m, name, "bl_001", own, 2, 1, QString(), false);
    }
    QList<docs::SchoolMeal> meals = docs::Menu_School_Meals(m);
    ASSERT_EQ(meals.size(), 2);
    const QStringList sections[] = {{"гор.блюдо"}, {"1 блюдо", "гарнир", "2 блюдо", "напиток"}};
    for (int i = 0; i < 2; ++i) {
        meals[i].meal = meals[i].name;
        ASSERT_EQ(meals[i].dishes.size(), sections[i].size());
        for (int k = 0; k < sections[i].size(); ++k) meals[i].dishes[k].section = sections[i][k];
    }
    const cycle::Report r = cycle::Check_Day(m, meals, "7-11 лет", day);
    ASSERT_EQ(r.days.size(), 1);
    ASSERT_EQ(asLaid.days.size(), 10);
    EXPECT_NEAR(*r.days[0].figures[0].value, *asLaid.days[3].figures[0].value + 4.8, 1e-9);
    EXPECT_NEAR(r.days[0].meals[0].values[nutrition::Energy], 378, 1e-9);
    const QStringList want{"05.11.2026, Завтрак: порция «Каша из гречки» 300,00 г больше нормы 150,00–200,00 г (гор.блюдо)",
                           "05.11.2026, Обед: в блюде «Печень тушёная» продукт, запрещённый в детском питании: Печень свиная (СанПиН 2.3/2.4.3590-20, приложение 6)",
                           "05.11.2026, Обед: порция «Вода питьевая» 250,00 г больше нормы 180,00–200,00 г (напиток)"};
    for (const QString& w : want) EXPECT_TRUE(r.findings.contains(w)) << w.toStdString() << "\n" << r.findings.join("\n").toStdString();
    for (const QString& f : r.findings) {
        EXPECT_FALSE(f.contains("подряд")) << f.toStdString(); // one day repeats nothing
        EXPECT_FALSE(f.startsWith("Средний день")) << f.toStdString();
    }
}
