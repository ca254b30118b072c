#pragma once
#include <QHash>
// The units of measure: what each designation means, the factor a price per it takes to
// become a price per its base unit (1000 for the gram, whose base is the kilogram), a factor
// that looks inverted, and the units table read and changed for the window that edits it.
//
// The factor of a unit is how many of it make one base unit of its kind (kg, l, the piece):
// a price per the unit times the factor is the price per the base unit, and a quantity in
// base units times the factor is the quantity in the unit. Between two units of one kind a
// quantity goes by the ratio of their factors.

#include <QList>
#include <QString>

#include <optional>

namespace units {

enum class Kind { Mass, Volume, Count, Pack, Unknown };

struct Meaning {
    Kind kind = Kind::Unknown;
    double size = 0; // in its kind's base unit; 0 where the unit is a product's own (a pack)
    QString base;    // the base unit's designation: "кг", "л", "шт"
    QString words;   // "грамм", "десяток (10 шт)"
};
// What a designation means, case, a closing dot and spaces aside ("г", "гр.", "ДЕС").
Meaning Meaning_Of(const QString& designation);
// The factor a unit of a known kind takes (its base: kg, l, the piece); nothing for a pack
// or a designation the program does not know.
std::optional<double> Proper_Factor(const QString& designation);
// Why a factor looks wrong for its unit: not a positive number, or on the wrong side of 1
// (a gram priced above a kilogram); empty when it fits or the unit is not known.
QString Factor_Problem(const QString& designation, std::optional<double> factor);
// What the factor does, with an example price: "цена за 1 г × 1000 = цена за 1 кг
// (0,90 ₽ за г — 900,00 ₽ за кг)".
QString Factor_Explained(const QString& designation, std::optional<double> factor);

// A recipe line's weight as a cook types and reads it: a line in kilograms in grams, one in
// litres in millilitres, a piece or a dozen as it is. The scale from the line's unit to the
// typed one, and the typed unit's designation.
double Typed_Scale(const QString& lineUnit);
QString Typed_Unit(const QString& lineUnit);

// ------------------------------------------------------------------ the units table
struct Unit {
    qint32 id = 0;
    QString designation;          // Pref
    std::optional<double> factor; // Koef; nothing where the table keeps none
};
// In the table's natural order.
QList<Unit> All();
// The unit of the table a designation names (case, dots and spaces aside), the first where
// several do; nothing where none does.
std::optional<Unit> Named(const QString& designation);
// The factor of the unit a recipe line names: 1 where the table has no such unit (a line in
// its product's base unit, "кг" when it says nothing).
double Line_Factor(const QString& designation);
// A unit added with the next free code; its code, or nothing with why.
std::optional<qint32> Add(const QString& designation, std::optional<double> factor, QString* why);
// A unit's designation or factor changed from what was shown; false with why (taken, not a
// number, gone, changed elsewhere).
bool Change(const Unit& shown, const Unit& now, QString* why);
// How many supply rows and price history rows are in the unit.
int Uses(qint32 id);
// A unit nothing is supplied in, removed; false with why.
bool Remove(qint32 id, QString* why);

// The unit a recipe counts a product in: the base unit of the unit it is supplied in (the
// kilogram for a product bought by the gram, the litre for one by the millilitre, the piece
// for one by the dozen), that unit itself where its factor is 1; "кг" for a product never
// supplied.
QString Recipe_Unit_Of(qint32 product);
// The same of many products in one read of their supplies.
QHash<qint32, QString> Recipe_Units_Of(const QList<qint32>& products);

} // namespace units
