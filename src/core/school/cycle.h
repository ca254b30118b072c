#pragma once
// A school's typical cycle menu: 10, 12, 20 (any number of) school days for an age group and
// season, each day's meals with their dishes, laid on the calendar's school days (holidays
// and breaks skipped, a day moved or replaced where the school says), and checked against the
// food norms in force (norms.h): each day and meal against its share of the daily need, the
// cycle's average day, each meal's share of the energy, portion masses, products not allowed
// in children's food, dishes repeated. Kept in the costing base of a point of sale.

#include "core/costing/nutrition.h"
#include "core/school/norms.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Menu;
namespace docs {
struct SchoolMeal;
}

namespace cycle {

// The meals of a school day, in their order.
QStringList Meals();
// The age groups (a setting: "School"/"Группы", separated by ";") and the seasons.
QStringList Groups();
QStringList Seasons();

struct Dish {
    QString meal;    // one of Meals()
    QString section; // the school file's ("гор.блюдо", "1 блюдо", …)
    QString base;    // the dish base's title
    QString code;    // its number in the collection
    QString name;
    QString out;     // as written: "200", "150/10"
};
struct Day {
    int number = 0; // from 1
    QList<Dish> dishes;
};
struct Cycle {
    qint64 id = 0;
    qint32 point = 0;
    QString name, group, season;
    QString suffix = QStringLiteral("sm"); // of the files the school publishes
    QString school, approver, position;
    QDate approved;
    int length = 10;
    QList<Day> days; // one per cycle day, 1 to length
    Day* day(int number);
    const Day* day(int number) const;
};

// Cycles of a point of sale (all with 0), by name.
QList<Cycle> Cycles(qint32 point = 0);
std::optional<Cycle> Load(qint64 id);
// Keeps a cycle with its dishes in one transaction (a new one gets its id); false with why.
bool Save(Cycle& c, QString* why);
bool Remove(qint64 id, QString* why);

// ---- the calendar

// The weekdays school is held on (1 Monday … 7 Sunday), a setting: five or six a week.
QList<int> School_Weekdays();
// The holidays and breaks, kept as dates.
QList<QDate> Holidays();
bool Set_Holidays(const QList<QDate>& days, QString* why);

// The cycle laid from from to to: each school day (a weekday school is held on, not a holiday)
// in order with the cycle day it serves, the cycle starting at its day first and going round.
QList<QPair<QDate, int>> Lay(const Cycle& c, const QDate& from, const QDate& to, const QList<int>& weekdays, const QList<QDate>& holidays,
                             int first = 1);
// The laid days kept for a cycle (its calendar), replacing what was kept from from to to.
bool Keep_Laid(const Cycle& c, const QDate& from, const QDate& to, const QList<QPair<QDate, int>>& days, QString* why);
// A day of the calendar moved or replaced: date serves the cycle's day (0: nothing served).
bool Set_Laid_Day(const Cycle& c, const QDate& date, int day, QString* why);
// What the calendar of a cycle serves from from to to.
QList<QPair<QDate, int>> Laid(const Cycle& c, const QDate& from, const QDate& to);
// The cycle day served on date by any cycle of the point, and the cycle; nothing when none.
std::optional<QPair<Cycle, int>> Served_On(qint32 point, const QDate& date);

// ---- the day's menu

// The day's menu from day number of the cycle: a variant per meal, named as the meal, each
// dish costed for point as the menu window costs it (registered), its portions those of the
// day's eater groups given that meal (none set when no group is). With save, each variant is
// kept as a composed day is (one already kept that day is replaced only when the user says
// so). said: what was done and what is missing ("Нет блюда …", "Не заданы порции: …").
struct Made {
    bool done = false;
    QStringList said;
};
Made Make_Day(const Cycle& c, int number, const QDate& date, qint32 point, Menu& menu, bool save);

// ---- the check

// What a dish of a cycle gives: its values for its output, its mass in grams, the products
// of it not allowed in children's food ("Печень свиная (СанПиН …, приложение 6)"), and the
// products without composition. Nothing when the dish is not found.
struct Facts {
    nutrition::Dish values;
    double grams = 0;
    bool gramsKnown = false;
    QStringList forbidden;
};
using Lookup = std::function<std::optional<Facts>(const Dish&)>;
// Facts from the dish bases: the recipe as stored, scaled from its output to the dish's, the
// compositions less cooking losses; each dish at each output read once while the lookup is
// kept (a window keeps it while the cycle is composed, and makes it anew when the products
// or recipes change).
Lookup From_Bases();

// What one portion of a dish of a cycle costs at point as the dish's recipe is priced today
// (scaled to the dish's output, nothing registered), to the kopeck; nothing when a line has
// no price or the dish is not found. Each dish at each output priced once while kept.
using Pricing = std::function<std::optional<double>(const Dish&)>;
Pricing Prices_For(qint32 point);

enum class Side { Within, Under, Over, Unknown };
struct Figure {
    QString indicator; // as the norms name it
    QString unit;
    norms::Band norm;  // for the meals served
    std::optional<double> value; // nothing: a product lacks the composition
    double deviation = 0;        // % from the norm's middle (the "Отклонения" row)
    Side side = Side::Unknown;
};
struct MealCheck {
    QString meal;
    nutrition::Values values{};
    QStringList missing; // products without composition
    double energyShare = 0; // % of the day's need
    norms::Band shareBand;
    Side shareSide = Side::Unknown;
    QList<Figure> figures; // against the meal's share of the need
};
struct DayCheck {
    int day = 0;
    QList<MealCheck> meals;
    QList<Figure> figures; // the day against the need of its meals
};
struct Report {
    QString norms;  // the version's title
    QString note;   // said of the norms (past their last day, none found)
    QList<DayCheck> days;
    QList<Figure> average; // the cycle's average day
    QStringList findings;  // each fault named
};
struct Options {
    int maxRepeats = 2; // a dish's days in a cycle at most ("School"/"Повторов_Блюда")
};
Options Check_Options();

// Checks a cycle against a table of norms, its group's column.
Report Check(const Cycle& c, const norms::Table& t, const Lookup& facts, const Options& o = Check_Options());
// The same with the norms in force on day, from the bases.
Report Check(const Cycle& c, const QDate& day);

// A day's menu (made from a cycle and changed by hand, or composed) checked against the norms
// in force on date for group: its meals and dishes as the school file has them (meals and
// sections resolved; a variant left out of the file is left out here), each dish's values those
// the file and the listing show (its lines as composed, or as saved), its products kept out of
// children's food named. The group a served cycle's, else the caller's.
Report Check_Day(Menu& menu, const QList<docs::SchoolMeal>& meals, const QString& group, const QDate& date);
// The sections of the dishes of a day's menu as the cycle served on date at point has them
// (the dish of the same meal and name), where a dish has none yet.
void Cycle_Sections(qint32 point, const QDate& date, QList<docs::SchoolMeal>& meals);
// The age group of the cycle served on date at point, else empty.
QString Served_Group(qint32 point, const QDate& date);

// A school's store (that of a point of sale with a cycle menu) takes a product kept out of
// children's food only after a question naming the rule: the products of kods so kept, a line
// each ("«Печень свиная»: СанПиН 2.3/2.4.3590-20, приложение 6"); none for another store.
QStringList Forbidden_For_School(qint32 store, const QList<qint32>& kods);

// A figure's side of its band as the documents write it ("ниже", "выше", "в норме"), unknown
// as the caller says it.
QString Side_Text(Side s, const QString& unknown);

// Rounds and shows a figure as the documents do ("12,35").
QString Shown(double v);

} // namespace cycle
