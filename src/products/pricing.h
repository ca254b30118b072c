#pragma once
// The one rule that turns supply rows, markup rules, unit factors and the global markup
// into the price of one unit of a product.

#include <QtGlobal>

// The price of product kod from its supply row (of supplier idSel, or its only one when
// idSel is 0), with the supplier's markup, the rule of point of sale idReal and the unit
// factor as asked, and the global markup. 0 unless exactly one supply row matches.
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor);

// The factor of unit id; 1 when the unit is missing, doubled or has no factor.
double EdI_Koef(qint32 id);

class Grid;
// Keeps the sort order of every column of a grid in the settings section named after its
// window: key = grid name + "Col" + column + "Order". Sorts nothing.
void SGrid_Sort(const Grid* grid, const QString& section);
