#pragma once
// Orders to suppliers built from the menus of a period: what the saved menus' portions need of
// each product (their requisitions), less what the store holds at the period's start, by the
// supplier each product is supplied by (its latest supply), in the product's unit, by delivery
// day (a product kept only a few days is delivered for those days at a time, the day before the
// first of them), rounded up to the supplier's whole packs. An order sent is kept as the
// receipt expected: a delivery of that supplier on that day is checked against it, quantity
// and price.

#include "core/model/supplies.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orders {

// What a supplier's product is ordered in: its pack (in the product's unit; 0: any quantity) and
// the days it keeps (0: the whole period at once).
struct Terms {
    double pack = 0;
    int keeps = 0;
};
Terms Terms_Of(qint32 supplier, qint32 kod);
bool Set_Terms(qint32 supplier, qint32 kod, const Terms& t, QString* why);

struct Line {
    qint32 kod = 0;
    QString name, unit;
    double need = 0;    // the menus' need of the days delivered, less what the store held
    double pack = 0;
    int packs = 0;      // whole packs (0 with no pack)
    double qty = 0;     // what is ordered: packs times pack, else the need to a thousandth
    double price = 0;   // a unit, as supplied last (markup in)
    double sum() const;  // to the kopeck
};
struct Order {
    qint32 supplier = 0;
    QString supplierName;
    QDate delivery;
    QDate from, to; // the menu days it covers
    QList<Line> lines;
    double total() const;
};
struct Plan {
    QList<Order> orders; // by delivery day, then supplier
    QStringList notes;   // products no supplier supplies, days without a saved menu or portions
};
// The orders for the saved menus of point from from to to.
Plan Make(qint32 point, const QDate& from, const QDate& to);

// Keeps an order as the receipt expected of its supplier on its day at point's store (an order
// of that supplier and day sent before replaced).
bool Send(qint32 point, const Order& o, QString* why);
// What a delivery differs in from the order expected of its supplier on its day: a line each
// ("«Картофель»: заказано 100,000, поставлено 90,000", "«Картофель»: цена 22,00, по заказу 20,00",
// "«Лук»: заказан, не поставлен", "«Соль»: не заказана"); nothing when none was expected.
QStringList Against_Order(qint32 store, qint32 supplier, const QDate& day, const QList<SupplyLine>& lines);

// An order as a workbook (or PDF): the supplier, the delivery day, a row a product with its
// unit, packs, quantity, price and sum, the total.
bool Save_Order(const QString& file, const QString& pointName, const Order& o, QString* why);

} // namespace orders
