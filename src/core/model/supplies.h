#pragma once
// A supply as a kitchen enters it from a supplier's delivery note: a date, a supplier and
// lines of product, quantity, unit, price and the supplier's markup. Each line becomes the
// supply row of that product and supplier that costing prices it by; a row already there
// is replaced, and what it said before is kept in the price history.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlDatabase;

struct SupplyLine {
    qint32 product = 0;
    double quantity = 0;
    qint32 unit = 0;
    double price = 0;
    std::optional<double> markup; // the supplier's, in percent
};

struct SupplyOutcome {
    bool stored = false;
    int added = 0;    // new supply rows
    int replaced = 0; // rows whose earlier values went to the history
    QString error;    // why nothing was stored
};

// The largest quantity, price or markup a supply may hold ("Calc"/"MaxAmount", 10^9 unless
// set): anything beyond is a slip of the keyboard or a damaged file, never a delivery.
double Supply_Limit();

// What is wrong with a line by itself, as the user is told it ("" for a good line).
QString Supply_Line_Problem(const SupplyLine& line);
// A fault of a note: the line it is on (from 0; -1 for the note itself) and why.
struct SupplyFault {
    int line = -1;
    QString why;
};
// Everything wrong with a note's lines: each line's own faults, and a supplier, product or
// unit that the bases do not hold.
QList<SupplyFault> Supply_Problems(qint32 supplier, const QList<SupplyLine>& lines);

// What else a supply writes in its transaction (the store's receipt); false with why undoes all.
using AlsoStored = std::function<bool(QSqlDatabase& base, QString* why)>;

// Stores the lines in one transaction, with the delivery note (number may be empty) in the
// invoices table, and what also says: all of it, or none with why (every faulty line, one per
// line of text).
SupplyOutcome Record_Supply(const QDate& date, qint32 supplier, const QString& number, const QList<SupplyLine>& lines,
                            const AlsoStored& also = {});

// The lists a supply is typed from: a name and its code, in the order they were stored.
struct NamedCode {
    QString name;
    qint32 code = 0;
};
QList<NamedCode> Supplier_List();
QList<NamedCode> Unit_List();

struct PriceHistoryRow {
    QDate date;       // of the supply these values came with
    QVariant price, markup, quantity;
    QString unit;     // its name
    QDateTime replaced;
};

// The earlier values of a product's supply row of a supplier, the newest first.
QList<PriceHistoryRow> Price_History(qint32 product, qint32 supplier);

// A product whose price now depends on a choice the costing is not told how to make: its
// supply rows are of several suppliers and the setting "Calc"/"SeveralSuppliers" says none,
// so every dish with it costs it at 0.
struct UnchosenPrice {
    qint32 product = 0;
    QString name;
    QList<NamedCode> suppliers; // each supplier with a supply row of it, in the rows' order
};
QList<UnchosenPrice> Unchosen_Prices(const QList<qint32>& products);
// The product priced by one supplier only: the other suppliers' rows of it go into the price
// history (nothing of them is lost), in one transaction; false with why.
bool Keep_Only_Supplier(qint32 product, qint32 supplier, QString* why);
