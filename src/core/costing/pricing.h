#pragma once
// The one rule that turns supply rows, markup rules, unit factors and the global markup
// into the price of one unit of a product.

#include <QtGlobal>

#include <optional>

// The price of product kod from its supply row (of supplier idSel, or its only one when
// idSel is 0), with the supplier's markup, the rule of point of sale idReal and the unit
// factor as asked, and the global markup. 0 unless exactly one supply row matches.
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor);
// The same with the global markup given (a costing reads it once for all its lines).
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac);

// The factor of unit id; 1 when the unit is missing, doubled or has no factor.
double EdI_Koef(qint32 id);

// The factor stored for unit id (0 for none stored); nothing unless exactly one unit has the id.
std::optional<double> Unit_Factor(qint32 id);
