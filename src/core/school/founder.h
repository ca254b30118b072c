#pragma once
// What a school kitchen reports to its founder for a month or ten days, from the requisitions
// it posted:
// - the natural norms: per age group, the grams (millilitres, pieces) of each product group of
//   the average daily food set one eater got a day, against the set of the food norms in force
//   (scaled to the meals the group is served, by their shares of the day's energy), and the
//   deviation in %;
// - the cost of an eater-day: per eater group and day, and over the period, what the store
//   issued (at its valuation) for one eater, beside what the day's menu planned and the
//   budgeted amount for one eater of the group (a setting).
//
// A day's issue is shared among its eater groups by what the day's saved menu planned for
// each (a dish's product times the heads given its variant), a product the menu does not plan
// by heads; the staff's part is left out of the children's grams.

#include "core/school/cycle.h"
#include "core/school/norms.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace founder {

struct SetLine {
    QString indicator; // the food set's row: a product group, or groups joined by " + "
    QString unit;      // "г", "мл", "шт"
    norms::Band norm;  // for one eater-day of the group's meals
    double value = 0;  // what one eater got a day
    double deviation = 0; // % from the norm's middle
    cycle::Side side = cycle::Side::Unknown;
};
struct AgeSet {
    QString age;              // the norms' column
    QStringList eaterGroups;  // the eater groups counted in it
    double eaterDays = 0;     // children's, over the period
    double share = 100;       // % of the daily set the meals served make, over the eater-days
    QList<SetLine> lines;
};
struct FoodSets {
    qint32 point = 0;
    QDate from, to;
    QString norms, note; // the version's title; said of it
    int days = 0;        // days with a posted requisition
    QList<AgeSet> ages;
    QStringList notes;   // products without a group, units not convertible, days without eaters
};
FoodSets Food_Sets(qint32 point, const QDate& from, const QDate& to);

struct GroupDay {
    QDate date;
    int heads = 0;        // eaters and staff served
    double issued = 0;    // rub, for the group that day
    double planned = 0;   // rub, the menu's cost of one eater's dishes
};
struct GroupCost {
    QString group;
    QList<GroupDay> days;
    qint64 eaterDays = 0;
    double issued = 0, planned = 0; // rub, over the period
    std::optional<double> budget;   // rub, one eater a day
    double perEater() const { return eaterDays > 0 ? issued / double(eaterDays) : 0; }
    double plannedPerEater() const { return eaterDays > 0 ? planned / double(eaterDays) : 0; }
};
struct Costs {
    qint32 point = 0;
    QDate from, to;
    QList<GroupCost> groups;
    QStringList notes;
};
Costs Eater_Day_Costs(qint32 point, const QDate& from, const QDate& to);

// The budgeted amount for one eater-day of a group ("School"/"Бюджет_Дня <group>"), nothing
// when none is set.
std::optional<double> Budget(const QString& group);
bool Set_Budget(const QString& group, std::optional<double> amount);

// Both parts as one workbook: a sheet "Натуральные нормы", a sheet "Стоимость дня"; file: .xlsx,
// .ods or .pdf.
bool Save_Report(const QString& file, const QString& pointName, const FoodSets& sets, const Costs& costs, QString* why);

} // namespace founder
