#pragma once
// Costing a dish as it is put on the menu: its recipe scaled to the output asked for,
// every line priced for the point of sale, seasonal products corrected for the month,
// the costing recorded in the card register, the dish appended to the menu variant.

#include <QString>

// Puts dish strNameBl of the recipe table strNameBase on variant lngNumMenu, costed for
// point of sale lngKodReal. dblNewOut 0 means the recipe's own output and is set to it.
// selectedNodeText is the dish's text in the dish-base tree ("Борщ     [250/10]"), the
// last place an output is looked for.
void Add_Bludo_To_Menu(const QString& strNameBl, const QString& strNameBase, double& dblNewOut, qint32 lngNumMenu,
                       qint32 lngKodReal, const QString& selectedNodeText);

// The month whose seasonal values apply: the system clock's, unless a test fixed one.
int Costing_Month();
void setCostingMonth(int month); // 0: the clock again
