#pragma once
// The day's menu as the file a school publishes on its site every day ("YYYY-MM-DD-sm.xlsx"
// in the site's food folder): the school, its department or building and the day above;
// then a row per dish with the meal, the section, the recipe number, the dish, its output,
// price and nutrients; a total per meal. The columns are laid down in one table here,
// since the authorities adjust them.

#include "core/costing/nutrition.h"

#include <QDate>
#include <QList>
#include <QString>

namespace docs {

class Spreadsheet;

struct SchoolDish {
    QString section;  // the dish base it comes from
    QString recipe;   // the recipe number
    QString name;
    QString out;      // as written: "200" or "150/10"
    double price = 0;
    nutrition::Values values{};
    bool incomplete = false; // a product of it has no composition: its figures are not written
};
struct SchoolMeal {
    QString name; // the menu variant: "Завтрак", "Обед"
    QList<SchoolDish> dishes;
};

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

// Writes it and saves it as file, no window shown; false with why.
bool Save_School_Menu(const QString& file, const QString& school, const QString& building, const QDate& day, const QList<SchoolMeal>& meals,
                      QString* why);

} // namespace docs
