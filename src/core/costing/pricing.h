#pragma once
// The one rule that turns supply rows, markup rules, unit factors and the global markup
// into the price of one unit of a product.

#include "core/app/settings_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// A markup of markup % on amount: the one way a price is marked up, for a supplier's
// markup, a point's rule, the global markup, a card's and the store's values alike.
inline double Marked_Up(double amount, double markup) { return amount * (100 + markup) / 100; }
// The markup in % that makes sale of base (base > 0): what a price typed in for a point
// of sale stands for.
inline double Markup_Of(double sale, double base) { return (sale - base) / base * 100; }

// The price of product kod from its supply row (of supplier idSel, or its only one when
// idSel is 0), with the supplier's markup, the rule of point of sale idReal and the unit
// factor as asked, and the global markup. 0 unless exactly one supply row matches.
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor);
// The same with the global markup given (a costing reads it once for all its lines).
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac);
// The same with the choice among several suppliers given too: with Latest or Average, a
// product several suppliers deliver is priced by its latest supply or by their average.
double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac,
                  settings::SeveralSuppliers several);

// The prices of many products (each as Prod_Price gives it with no supplier named) read in a
// few statements for them all: a dish's lines over a network. A code 0 is priced as 1.
QHash<qint32, double> Prod_Prices(const QList<qint32>& kods, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac,
                                  settings::SeveralSuppliers several);

// The unit a product is supplied, stocked and issued in: the unit of the supply its price
// comes from (of the latest, or the one all suppliers share, as several says), and its factor
// (a price per it times the factor is a price per the unit recipes count in; so a quantity
// recipes count times the factor is a quantity in it). A product without such a unit is
// not in the answer: it is counted in the recipes' own unit.
struct ProductUnit {
    QString name;
    double factor = 1;
};
QHash<qint32, ProductUnit> Prod_Units(const QList<qint32>& kods, settings::SeveralSuppliers several);

// Why product kod has no price when the costing names no supplier: "нет в базе продуктов",
// "нет поставок", "поставщиков: N, цена не выбрана", "цена поставки равна нулю"; empty when
// it has one.
QString Price_Gap(const QString& kod, settings::SeveralSuppliers several);

// The factor of unit id; 1 when the unit is missing, doubled or has no factor.
double EdI_Koef(qint32 id);

// The factor stored for unit id (0 for none stored); nothing unless exactly one unit has the id.
std::optional<double> Unit_Factor(qint32 id);

// Why a recipe line was costed at 0: its product's price gap, or its gross weight of 0, or
// (its product priced since) that it had no price when it was costed.
QString Line_Price_Gap(const QString& kod, double brutto, settings::SeveralSuppliers several);
