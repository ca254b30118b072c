#pragma once
// The day's menu as the file a school publishes on its site every day ("YYYY-MM-DD-sm.xlsx"
// in the site's food folder), in the template's own cells, which the programs that read
// such files find by position: A1 "Школа" and the school in B1, E1 "Отд./корп" and the
// department or building in F1 (a text), I1 "День" and the day in J1 (a date value); the
// columns' captions in row 3; from row 4 a row per dish: the meal on its first row only,
// the section (one of the template's values), the recipe number, the dish, its output in
// grams (a number), price and nutrients. The template has no rows for totals, so none are
// written. The columns are laid down in one table here, since the authorities adjust them.

#include "core/costing/nutrition.h"

#include <QDate>
#include <QList>
#include <QString>

namespace docs {

class Spreadsheet;

struct SchoolDish {
    QString section;  // one of schoolSections(), resolved before writing
    QString base;     // the dish base it comes from (its title)
    QString recipe;   // the recipe number
    QString name;
    QString out;      // as written: "200" or "150/10"
    double price = 0;
    nutrition::Values values{};
    bool incomplete = false; // a product of it has no composition: its figures are not written
};
struct SchoolMeal {
    QString name; // the menu variant's name: "Основное меню", "Завтрак"
    QList<SchoolDish> dishes;
    int variant = 0; // its number, from 1
    QString meal;    // one of schoolMeals(), resolved before writing; empty: left out of the file
};

// The template's meals and sections, in its order.
QStringList schoolMeals();
QStringList schoolSections();
// Proposals: the meal a variant's name says ("Завтрак 2" from "Второй завтрак"), the section
// a dish's name or base says ("1 блюдо" for a soup); empty when nothing fits.
QString proposedMeal(const QString& variantName);
QString proposedSection(const QString& base, const QString& dish);

// Resolves every meal and section before the file is made: a variant's meal from the
// settings ("Documents", "Прием_пищи_<n>"), else from its name, else asked once and kept
// (left out when the answer is "не включать в файл"); a dish's section its own (the recipe's
// text "Раздел"), else asked once with the proposal offered and kept with the recipe. False
// when the user cancels a question.
bool Resolve_School_Menu(QList<SchoolMeal>& meals);
// The school's and the department's names: from the preferences, or asked once and kept
// (with ask; without, as the preferences have them).
void School_Names(QString* school, QString* building, bool ask = true);

// What a column holds.
enum class SchoolField { Meal, Section, Recipe, Dish, Out, Price, Energy, Proteins, Fats, Carbs };
struct SchoolColumn {
    const char* header;
    SchoolField field;
};
// The columns of the file, in order.
const QList<SchoolColumn>& schoolColumns();

// The file's name for a day.
QString schoolFileName(const QDate& day);

// Writes the menu into a workbook from the template; false with why.
bool writeSchoolMenu(Spreadsheet* app, const QString& templateFile, const QString& school, const QString& building, const QDate& day,
                     const QList<SchoolMeal>& meals, QString* why);

// What a file made from meals leaves out, a line each (none when nothing): the dishes
// without a composition (their figures not written) and the variants without a meal.
QStringList School_Left_Out(const QList<SchoolMeal>& meals);

// Writes it and saves it as file, no window shown; false with why.
bool Save_School_Menu(const QString& file, const QString& school, const QString& building, const QDate& day, const QList<SchoolMeal>& meals,
                      QString* why);

} // namespace docs
