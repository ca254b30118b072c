#pragma once
// The food norms a school's menu is checked against: a table of figures, never constants in
// the program. A version (the rules it comes from, the day it applies from and, where known,
// until) holds per age group the daily need of each nutrient, each meal's share of the day's
// energy, the portion masses by course and the meals a day by hours spent. The version of the
// rules in force is shipped as a file and kept in the costing base; a successor's figures are
// read from a CSV or xlsx file of the same layout and kept beside it, by their own first day.
//
// The file: "Нормы;<title>", "Действуют с;ДД.ММ.ГГГГ", optionally "Действуют до;ДД.ММ.ГГГГ",
// then a header "Раздел;Показатель;Единица;<group>;<group>;…" and a row per figure. A cell is
// a number ("0,8"), a band ("20-25") or empty (not known: the user fills it). Units of mass
// (г, мг, мкг) are converted to the program's own for each nutrient.

#include "core/costing/nutrition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norms {

inline constexpr const char* Need = "Суточная потребность";
inline constexpr const char* Share = "Доля энергии";
inline constexpr const char* Portion = "Масса порции";
inline constexpr const char* Meals = "Приёмы пищи";
// The average daily food set by product group, "г" (and "мл" as one with it) or "шт" a day; a
// row may join groups with " + " (the kindergartens' milk and sour-milk products as one).
inline constexpr const char* FoodSet = "Среднесуточный набор";

struct Band {
    std::optional<double> low, high; // both set; low == high for a single figure
    bool known() const { return low.has_value(); }
    double middle() const { return known() ? (*low + *high) / 2 : 0; }
};

struct Row {
    QString section, indicator, unit;
    QList<Band> byGroup; // as the table's groups
};

struct Table {
    QString title;
    QDate from, until; // until invalid: until a later version
    QStringList groups;
    QList<Row> rows;
    // The band of indicator in section for group (unknown when the table has none).
    Band band(const QString& section, const QString& indicator, const QString& group) const;
    // The rows with no figure for some group: "Суточная потребность: Йод (7-11 лет)".
    QStringList missing() const;
};

// The nutrient an indicator of the daily need names ("Белки", "Витамин C", "Кальций"), and the
// factor from its unit to the program's (mg of vitamin A to the composition's, µg to mg…);
// nothing for one the program does not keep.
std::optional<nutrition::Nutrient> Nutrient_Of(const QString& indicator);
std::optional<double> Unit_Factor(const QString& unit, nutrition::Nutrient n);
// The program's unit of a nutrient as the norms name units ("г", "мг", "ккал").
QString Program_Unit(nutrition::Nutrient n);

// A table from a file's rows; every fault named with its row (nothing kept when any).
std::optional<Table> Parse(const QList<QStringList>& rows, QStringList* faults);
// From a file (CSV, xlsx, ods).
std::optional<Table> Read_File(const QString& file, QStringList* faults);
// The file shipped with the program.
QString Shipped_File();

// The product groups the food set of the norms in force on day counts (a row joining groups
// gives each), in the table's order; none when it has no food set.
QStringList Food_Set_Groups(const QDate& day);

// The versions kept in the costing base, by their first day.
QList<Table> Versions();
// Keeps a version, replacing one with the same first day; in one transaction.
bool Store(const Table& t, QString* why);
// Removes the version that applies from from.
bool Remove(const QDate& from, QString* why);
// The version in force on day: the latest applying from it or before. The shipped file is
// kept first when the base has none. note: said when the version is past its own last day
// (its successor's figures not yet read) or when none applies.
std::optional<Table> In_Force(const QDate& day, QString* note = nullptr);

} // namespace norms
