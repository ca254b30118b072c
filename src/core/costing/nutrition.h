#pragma once
// What a dish gives to eat: proteins, fats, carbohydrates, energy, vitamins and minerals,
// from each line's net weight and its product's composition per 100 g of the edible part,
// less what cooking takes (a share per nutrient, in the preferences); energy from the
// proteins, fats and carbohydrates after losses at 4, 9 and 4 kcal per gram.

#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"
#include "core/model/records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace recipes {
struct Dish;
}

namespace nutrition {

// D (µg), potassium K (mg), iodine I, selenium Se and fluorine F (µg) came later: an older
// base gains their columns empty.
enum Nutrient { Proteins, Fats, Carbs, Energy, A, B1, B2, PP, C, Ca, Mg, P, Fe, D, K, I, Se, F, Count };
// Column of the composition table, caption, unit.
const char* column(Nutrient n);
QString caption(Nutrient n);

using Values = std::array<double, Count>;

// A product's composition per 100 g; nothing when the product has none.
std::optional<Values> Product_Composition(qint32 code);
// The column, caption and value of a product's mass of one unit (g of a piece, a dozen, a
// pack; kg of a litre); nothing when it has none.
inline constexpr const char* UnitMassColumn = "Масса_единицы";
QString Unit_Mass_Caption();
std::optional<double> Unit_Mass(qint32 code);
// One value of a product's composition stored (nutrient from 0, or with unitMass the mass of
// one unit; nothing for an emptied cell), the product's row made with its first value. shown:
// what the window showed; when another workstation has stored another value since, the user
// is asked whether to write over it (caption: the value's name, typed: what was typed). False
// when not stored: declined, or the failure said.
bool Store_Composition_Value(qint32 code, bool unitMass, int nutrient, std::optional<double> value, const QString& shown,
                             const QString& caption, const QString& typed);

// Cooking losses in percent per nutrient, from the preferences ("Calc"/"Потери_<column>"):
// proteins 6, fats 12, carbohydrates 9, vitamin C 60, the others 0 unless set.
Values Cooking_Losses();
double Default_Loss(Nutrient n);

struct Dish {
    Values values{};    // after losses; Energy computed
    QStringList missing; // lines whose product has no composition ("Соль", …)
    // A vitamin or mineral a product's composition leaves empty: those products, by nutrient.
    // Its figure then is not known, which is not 0.
    std::array<QStringList, Count> lacking{};
    bool known(Nutrient n) const { return lacking[n].isEmpty(); }
};
// Vitamins and minerals, whose cells a composition often leaves empty.
inline bool Optional_Value(Nutrient n) { return n >= A; }

// The lines as costed (net weights in kg, scaled to the output asked for). A cache of
// compositions by code spares the lookups when many dishes are summed.
struct Cache {
    QHash<int, std::optional<Values>> values;
    QHash<int, double> unitMass; // "Масса_единицы" where the product has one
    QHash<int, quint32> empty;   // by code: the vitamins and minerals its composition leaves empty (bit n)
};
// Grams in one unit a line is counted in: kg and g as they are; a litre (or ml) by the
// product's density in kg per litre, 1 unless given; a piece, a dozen, a pack by the
// product's mass of one in grams; nothing when that is not known.
std::optional<double> Grams_Per_Unit(const QString& unit, std::optional<double> unitMass);
// Reads the compositions of many products into the cache at once (a query per few hundred).
void Prefetch(const QList<int>& codes, Cache* cache);
Dish Dish_Nutrition(const colBludo& lines);
Dish Dish_Nutrition(const colBludo& lines, const Values& losses, Cache* cache = nullptr);
// A recipe as stored, for its own output (one portion): semi-finished lines expanded.
Dish Recipe_Nutrition(const recipes::Dish& recipe, const Values& losses, Cache* cache = nullptr);
// Dishes added up (a variant's total); each missing product named once.
void Add_To(Dish& total, const Dish& dish);
// What a dish of the menu shows: the values kept with a saved menu read back, else computed.
Dish Shown_Nutrition(const colBludo& lines, const Values& losses, Cache* cache = nullptr);

// Saved menus keep each dish's values beside their rows, in the menu base: written in the
// caller's transaction (the variant's earlier values replaced), read back onto the dishes'
// lines. A variant saved before this was kept reads nothing and shows values computed anew.
struct MenuKey {
    QString date; // dd.mm.yyyy
    qint32 point = 0;
    QString variant;
};
// entries: a variant's dish entries, lines: the menu's product lines they point into.
bool Save_Menu_Nutrition(const MenuKey& key, const colBludo& entries, LinesArray& lines, QString* why);
void Read_Menu_Nutrition(const MenuKey& key, const colBludo& entries, LinesArray& lines);
// The same for every variant of a day and point in one read: each variant's name with its entries.
void Read_Day_Nutrition(const QString& date, qint32 point, const QList<QPair<QString, const colBludo*>>& variants, LinesArray& lines);

// Imports compositions from a table: a header row naming the columns (any order; "Код"
// and/or "Наименование", and any of "Белки", "Жиры", "Углеводы", "Ккал", "A", "B1", "B2",
// "PP", "C", "Ca", "Mg", "P", "Fe", "D", "K", "I", "Se", "F", the mass of one unit, and the
// product's properties "Группа_Продуктов" (its group of the food set) and "Запрет_Детям" (the
// rule that keeps it out of children's food; empty: allowed)), then one row per product;
// numbers with "," or ".".
// Rows match a product by code, else by its name (case and ё aside). Nothing is stored
// unless the whole table reads.
struct ImportReport {
    bool stored = false;
    QString error;            // why nothing was stored
    QStringList matched;      // "строка 2: «Картофель» → код 1"
    QStringList unmatched;    // "строка 5: «Кумкват» не найден"
};
// Every faulty row is named (a value that is no number, a code that is no number, two rows
// for one product, a cell whose formula gives an error) and then nothing is stored.
ImportReport Import_Compositions(const QList<QStringList>& table, const QList<docs::CellError>& errors = {});
// The same from a file: the first sheet of a workbook (.xlsx, .xls, .ods, read through
// LibreOffice), else CSV text in UTF-8 or Windows-1251 with ";", "," or a tab between cells
// (the one the header row has); a cell in double quotes may hold the separator, quotes
// doubled and line breaks.
ImportReport Import_Compositions(const QString& file);
// The cells of a file as the import above reads them (a workbook's first sheet or CSV text),
// with the cells whose formula gives an error; false with why.
bool Read_Table_File(const QString& file, QList<QStringList>* rows, QList<docs::CellError>* errors, QString* why);
// The cells whose formula gives an error, a line each ("строка 3: в ячейке G3 ошибка формулы …").
QStringList Formula_Faults(const QList<docs::CellError>& errors);
// A row of empty or blank cells only.
bool Blank_Row(const QStringList& row);
// Cells of CSV text; false, with the line, on a quote left open.
bool Csv_Cells(const QString& text, QList<QStringList>* rows, QString* why);

} // namespace nutrition
