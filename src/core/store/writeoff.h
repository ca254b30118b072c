#pragma once
// A write-off as an act: the products a commission writes off a store on a date, each with its
// reason (spoilage, expiry, a sample kept for the laboratory, breakage, any other), the
// commission's decision, posted as the store's write-off and valued at the store's valuation.
// The paper follows the budget institutions' act on writing off material stocks (0504230) or
// the unified act on writing off goods (ТОРГ-16) for commercial kitchens: a row a product with
// its code, unit, quantity, price and sum and the reason, the total, the commission's
// conclusion and signatures.

#include "core/store/stocktaking.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace writeoff {

// The reasons the act offers; any other text is a reason too.
QStringList Reasons();

struct Line {
    qint32 kod = 0;
    double qty = 0; // above zero
    QString reason;
};
struct Act {
    qint32 store = 0;
    QString storeName;
    QDate date;
    QString number;
    QStringList commission; // the chairman first
    QString person;         // the materially responsible person
    QString decision;       // the commission's conclusion
    QList<Line> lines;
};
struct Valued {
    qint32 kod = 0;
    QString name, unit, reason;
    double qty = 0, value = 0;
};
struct Result {
    bool done = false;
    QString why, key;
    QList<Valued> lines; // in the act's order
    double total() const;
};
// Posts the act as one write-off (refused whole where any balance would go below zero, a line
// has no reason, or the month is closed) and values each line as the ledger took it; two lines
// of one product share its value by their quantities.
Result Post(const Act& act);
bool Save_Act(const QString& file, const Act& act, const Result& r, stocktaking::Form form, QString* why);

} // namespace writeoff
