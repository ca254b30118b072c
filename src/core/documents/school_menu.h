#pragma once
// The day's menu as the file a school publishes on its site every day ("YYYY-MM-DD-sm.xlsx"
// in the site's food folder), in the template's own cells, which the programs that read
// such files find by position: A1 "Школа" and the school in B1, E1 "Отд./корп" and the
// department or building in F1 (a text), I1 "День" and the day in J1 (a date value); the
// columns' captions in row 3; from row 4 a fixed block of rows per meal (schoolBlocks):
// the meal on its first row, the section, the recipe number, the dish, its output in grams
// (a number) and nutrients; the dish rows leave the price empty and the block's closing row
// carries the meal's price (readers end a meal at the first row with a price). The columns
// are laid down in one table here, since the authorities adjust them.

#include "core/costing/nutrition.h"

#include <QDate>
#include <optional>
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
// The meal a variant's name is (case and spaces aside): "обед" is "Обед"; empty for any other.
QString namedMeal(const QString& variantName);

// A variant's meal as the preferences keep it ("Documents", "Прием_пищи_<name>"): one of
// schoolMeals(), "не включать в файл", or empty (none kept). Kept by the variant's name, so
// the order the day's variants were saved in does not matter.
QString Kept_Meal(const QString& variantName);
void Keep_Meal(const QString& variantName, const QString& meal); // empty: forgets it
inline const char* const NotInSchoolFile = "не включать в файл";

// Resolves every meal and section before the file is made. A variant named like a meal is
// that meal; else the one the preferences keep for its name; else asked, the proposal offered
// (left out when the answer is "не включать в файл"). A dish's section the one it has already
// (the served cycle's), else its own (the recipe's text "Раздел"), else asked with the proposal
// offered. With keep the answers are kept (the
// meal in the preferences, the section with the recipe); without (the command line, whose
// answers are its proposals) nothing is: a guess never becomes a setting. False when the user
// cancels a question.
bool Resolve_School_Menu(QList<SchoolMeal>& meals, bool keep = true);

// The template's block of rows of a meal: its standard sections a row each, free rows for
// dishes of other sections, and a closing row that carries the meal's price.
struct SchoolBlock {
    QString meal;
    QStringList sections;
    int free = 0;
    int rows() const { return int(sections.size()) + free + 1; }
};
// In the template's order, from row 4: Завтрак 4–10, Завтрак 2 11–13, Обед 14–22, then the
// boarding schools' Полдник, Ужин, Ужин 2.
const QList<SchoolBlock>& schoolBlocks();
inline constexpr int SchoolFirstRow = 4;

// Where everything goes: a row of the file each.
struct SchoolRow {
    int row = 0;
    QString meal;     // on a block's first row only
    QString section;  // a standard row's own, or its dish's
    const SchoolDish* dish = nullptr;
    bool closing = false;
    std::optional<double> price; // a closing row's: the meal's dishes' prices added up
};
struct SchoolLayout {
    QList<SchoolRow> rows;
    QStringList grown; // the meals whose blocks had rows added for more dishes than they hold
};
// The blocks up to Обед always, the later ones up to the last with a dish. A dish goes into
// its section's row, a dish of another section (or a second of one) into a free row; past
// those, rows are added inside the block, before its closing row.
SchoolLayout School_Layout(const QList<SchoolMeal>& meals);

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
// without a composition (their figures not written), the variants without a meal, and the
// meals whose blocks had rows added.
QStringList School_Left_Out(const QList<SchoolMeal>& meals);

// Writes it and saves it as file, no window shown; false with why.
bool Save_School_Menu(const QString& file, const QString& school, const QString& building, const QDate& day, const QList<SchoolMeal>& meals,
                      QString* why);

} // namespace docs
