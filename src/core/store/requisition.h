#pragma once
// The day's requisition: how much of each product the kitchen takes from the store for the
// portions planned on a menu. Every dish's lines as costed (scaled to its output,
// the month's seasonal values applied), semi-finished products expanded into their products
// where their recipes are found, times its portions, added up per product in the unit the
// product is supplied in, at the costing's price.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct Menu;

namespace requisition {

struct Dish {
    int variant = 0; // 1-based, as the menu numbers them
    QString variantName;
    QString name;
    QString code;    // its number in the collection; empty: none
    QString out;     // the portion's output as the menu shows it ("250/10")
    qint32 portions = -1; // -1: none given
    double cost = 0; // of one portion, at the costing's prices
};

struct Product {
    qint32 kod = 0;  // 0: a line that names no product of the base (said in notes)
    QString name;
    QString unit;    // "кг", "л", "шт", …: the unit it is supplied in, else the recipes' own
    double factor = 1; // a quantity in the recipes' unit times this is a quantity in unit
    // By the dish's place in dishes: the quantity of one portion, in unit.
    QHash<int, double> perPortion;
    double price = 0; // per unit, the costing's (averaged over the dishes by quantity)
    // The quantity for all the portions planned, in unit, unrounded.
    double quantity = 0;
    // As printed: the quantity to a thousandth of the unit, the price to the kopeck, the sum
    // their product to the kopeck, so that a reader with a calculator finds them adding up.
    double printedQuantity() const;
    double printedPrice() const;
    double sum() const;
};

struct Requisition {
    QDate date;
    qint32 point = 0;
    QString pointName;
    QStringList variants; // the names of the variants it covers
    QList<Dish> dishes;
    QList<Product> products; // by name
    QStringList withoutPortions; // the dishes counted with no portions, by name
    QStringList notes;           // what could not be expanded or priced
    QString failure;             // a read that failed (the server gone…): then nothing else holds
    // The products' printed sums added up.
    double total() const;
    // The quantity of a product for all the portions of one dish, in its unit.
    double forDish(const Product& p, int dish) const;
};

// The requisition of menu for date and point, of the variants given (1-based;
// none: every variant with dishes). A dish with no portions given is listed with none and
// named in withoutPortions: its products are not counted, never as zero by mistake.
Requisition Make(Menu& menu, const QDate& date, qint32 point, const QString& pointName, const QList<int>& variants = {});

} // namespace requisition
