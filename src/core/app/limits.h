#pragma once
// The largest amounts a kitchen ever writes, each a setting beside "Calc"/"MaxAmount" of the
// supplies: anything beyond is a slip of the keyboard or a damaged file, refused with the limit
// named, never costed, stored or printed as a figure no reader opens.

#include <QString>

namespace limits {

// Eaters of a group, staff, portions of a dish, a day ("Calc"/"MaxPortions", 1000000 unless set).
qint64 Portions();
// A dish's output and a line's weight, in grams ("Calc"/"MaxOutput", 1000000 g unless set: a
// tonne, far beyond any pot).
double Output_Grams();
// Characters of a name: a dish, a product, a base, a supplier, a point of sale.
constexpr int NameLength = 255;

// "выход больше 1000000 г — такого не бывает"
QString Beyond(const QString& what, double limit, const QString& unit = {});
// Why a name cannot be stored ("" when it can): empty names are the caller's to judge.
QString Name_Problem(const QString& what, const QString& name);

} // namespace limits
