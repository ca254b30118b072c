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
#include "core/app/settings_store.h"
#include "core/data/schema.h"
#include "core/school/cycle.h"
#include "core/school/norms.h"
#include "core/store/eaters.h"

#include <QFile>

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
