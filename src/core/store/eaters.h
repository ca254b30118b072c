#pragma once
// Who eats from the day's menu: the eater groups (a reference list kept in the settings like
// the menu variants: "Дети (7-11 лет)", "Дети (12-18 лет)", "Сотрудники" until the kitchen
// names its own), and, per day and point of sale, each group's eaters, the staff served, the
// variant given to it and its planned cost of one day, kept in the costing base beside the
// saved menus.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace eaters {

// The groups in order ("Calc"/"Группа1" …); the defaults stored when there are none.
QStringList Group_Names();
void Save_Group_Names(const QStringList& names);

struct DayGroup {
    QString group;
    QString variant; // the menu variant given to the group; empty: none in particular
    int eaters = 0;
    int staff = 0;
    double plannedDay = 0; // planned cost of one day for one eater, rub
    bool operator==(const DayGroup& o) const = default;
};

// The groups of a day at a point of sale, in the order stored; none when none were kept (or
// the read failed: then failed is said).
QList<DayGroup> Day_Groups(const QDate& date, qint32 point, QString* failed = nullptr);
// Replaces them, all or nothing; false with why. A group named twice, an empty name or a
// negative number is refused with the row named.
bool Save_Day_Groups(const QDate& date, qint32 point, const QList<DayGroup>& groups, QString* why);

} // namespace eaters
