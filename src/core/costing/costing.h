#pragma once
// Costing a dish as it is put on the menu: its recipe scaled to the output asked for,
// every line priced for the point of sale, seasonal products corrected for the month,
// the costing recorded in the card register, the dish appended to the menu variant.

#include <QString>
#include <QStringList>

// Puts dish strNameBl of the recipe table strNameBase on variant lngNumMenu, costed for
// point of sale lngKodReal. dblNewOut 0 means the recipe's own output and is set to it.
// selectedNodeText is the dish's text in the dish-base tree ("Борщ     [250/10]"), the
// last place an output is looked for. Without record the costing is not numbered in the
// card register (a trial costing: the register stays as it was).
void Add_Bludo_To_Menu(const QString& strNameBl, const QString& strNameBase, double& dblNewOut, qint32 lngNumMenu,
                       qint32 lngKodReal, const QString& selectedNodeText, bool record = true);

// The cost of netKg of the semi-finished dish name of recipe table table: its recipe scaled
// from its output to that net weight, every line priced for point of sale point as a
// costing prices it (the month's seasonal values too), semi-finished lines in turn. A chain
// that comes back to a dish already on it (through: the dishes above) costs 0, as does a
// dish the bases lack; reason then says why (and names a line without price).
double Semi_Finished_Cost(const QString& table, const QString& name, double netKg, qint32 point, QString* reason = nullptr,
                          QStringList* through = nullptr);

// The month whose seasonal values apply: the system clock's, unless a test fixed one.
int Costing_Month();
void setCostingMonth(int month); // 0: the clock again
