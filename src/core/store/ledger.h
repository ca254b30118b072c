#pragma once
// The store: every receipt, issue, return, write-off and stock count as rows of one ledger in
// the costing base, per store (a point of sale's, or one for all as the preferences say), in
// the unit each product is supplied in. A document is posted whole or not at all, and never
// where any later balance of any of its products would go below zero; a posted document is
// changed only by unposting it first, which says what the balances become. Who posted and
// unposted what, and when, is kept in a journal.
//
// Values: a receipt carries its own value; everything else is valued when balances are asked
// for, by the accounting policy in the preferences:
// - FIFO: receipts are layers in the order of their date (then of entry); an issue takes from
//   the oldest layer first, at its cost;
// - average: after each receipt the unit cost is the balance's value over its quantity; an
//   issue takes that cost.
// A return, or a surplus a count finds, comes in at the cost in force then (FIFO: the oldest
// layer's, else the last one taken).

#include "core/model/supplies.h"
#include "core/store/requisition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

enum class Method { Fifo, Average };
// "Calc"/"StoreValuation": "0" FIFO, "1" average.
Method Valuation();
// "Calc"/"OneStore": "True" when all points of sale share one store (store 0).
bool One_Store();
// The month closes made from the ledger where a base has none yet (a base of an earlier
// version); said once when they cannot be.
void Keep_Closes();
// The store a point of sale issues from.
qint32 Store_Of(qint32 point);
// The materially responsible person of a store: its own ("Calc"/"MOL<store>"), else the one of
// the preferences ("User"/"MOL").
QString Person_Of(qint32 store);
QString Own_Person(qint32 store); // the store's own only; empty when it has none
void Set_Person(qint32 store, const QString& person);
// Who the journal names: the role on the server, the user named in the preferences on files
// (else the system's login).
QString Who();

struct Line {
    qint32 kod = 0;
    double qty = 0;               // in the product's unit: more in the store, or less
    std::optional<double> value;  // a receipt's value, rub
    QString note;
    // A receipt's batch: its mark, the day it is good until, its veterinary certificate (ВСД).
    QString batch;
    QDate expires;
    QString vsd;
};

struct Document {
    QString key;    // the same document is posted once: "Расход 2024-01-15 1"
    QString kind;   // "Приход", "Расход", "Возврат", "Списание", "Инвентаризация"
    QString number; // as printed; may be empty
    QDate date;
    qint32 store = 0;
    QList<Line> lines;
    QString name() const; // "Расход № 7 от 15.01.2024"
};

// A product a document would take below zero: what the document asks of it and what the store
// can give without any balance, then or later, going below zero.
struct Shortage {
    qint32 kod = 0;
    QString name, unit;
    double need = 0, available = 0;
    QString said; // the product, the date and the document the balance would fall at
};

struct Result {
    bool done = false;
    QString why;     // why not, the product, date and document named
    QStringList said; // what the balances of its products are now
    QList<Shortage> shortages; // every product short, when that is why
    bool alreadyPosted = false; // the document was posted already (by another workstation, say)
    QString key;                // a transfer's, as made
};

// What keeps a document's lines from being posted, each with its line: no product, a product
// the base lacks, a quantity of 0, beyond the supplies' limit ("Calc"/"MaxAmount") or no
// number, a value below 0 or beyond any supply's. names: the products found, by code.
QStringList Line_Problems(const Document& d, const QHash<qint32, QString>& names);
Result Post(const Document& d);
// A document posted again over its earlier posting (the same key), in one transaction: refused,
// the earlier posting stays as it was.
Result Repost(const Document& d);
// The document with each short product's issue cut to what the store can give (a product
// with nothing left dropped): what a partial issue posts.
Document Partial(const Document& d, const QList<Shortage>& shortages);
// Takes a posted document's rows out; refused where a later balance would go below zero.
Result Unpost(qint32 store, const QString& key);
bool Posted(qint32 store, const QString& key);

// A transfer between two stores (a firm's central store to its kitchens, one kitchen to another):
// each line's quantity out of from and into to on date, in one transaction, the receiving store
// taking each product at the value the sender's valuation (FIFO or average) gives it then.
// Both sides share one key ("Перемещение …") and kind; refused whole where from would go
// below zero, a month of either store is closed, or the stores are one.
Result Transfer(qint32 from, qint32 to, const QDate& date, const QString& number, const QList<QPair<qint32, double>>& lines);
// A transfer taken out of both stores in one transaction; refused where what came in has
// gone out since. (Unpost refuses one side alone.)
Result Unpost_Transfer(const QString& key);

// A month of a store closed once its accumulating statement (0504038) is handed over: a
// posting, a replacement or an unposting dated in it is refused, the date and the month named,
// until the month is reopened. Reopening is for the base's administrator on a server (a role
// that may create in the costing schema); on files for whoever works in them (a file has no
// roles: its folder's rights are the bound). Both go into the store's journal. False with why.
bool Close_Month(qint32 store, int year, int month, QString* why);
bool Reopen_Month(qint32 store, int year, int month, QString* why);
bool Month_Closed(qint32 store, const QDate& day);
// The store's closed months, "yyyy-MM", in order.
QStringList Closed_Months(qint32 store);

// The day's requisition as the store's issue: every product it counts, less in the store; with
// no number given, its own (Requisition_Number).
Document Requisition_Issue(const requisition::Requisition& r, qint32 store, const QString& number);
// A key for a document of its own (a write-off, a receipt): head, the moment and a random
// part, so that no two documents ever share one.
QString Unique_Key(const QString& head);
// A stock count on date: each product's counted quantity against its balance then; a line
// per difference (its note: counted and booked).
Document Count(qint32 store, const QDate& date, const QString& number, const QList<QPair<qint32, double>>& counted);

// The store supplies are received into: store 0 with one store for all, else the point of
// sale the preferences name ("Calc"/"SupplyStore"), else the first point.
qint32 Receiving_Store();
// A delivery note's lines as the store's receipt, written in the supply's own transaction: each
// line's quantity in the product's unit, its value the price with the supplier's markup.
// marks: each line's batch, by the line's place (none: received without).
struct BatchMark {
    QString batch;
    QDate expires;
    QString vsd;
};
AlsoStored Supply_Receipt(qint32 store, const QDate& date, qint32 supplier, const QString& number, const QList<SupplyLine>& lines,
                          const QList<BatchMark>& marks = {});

// Whether a supplier's note (its number on date) has been received into store already.
bool Received(qint32 store, qint32 supplier, const QDate& date, const QString& number);

// A store may start from the supplies entered before it existed: every supply row and every
// earlier value of one kept in the price history dated before the store's first movement (all
// of them for a store that has none), each a receipt of its quantity on its date at its price
// with the supplier's markup. The first movement's day (none for an empty store), how many
// such supplies there are, and the receipt made of them.
QDate First_Movement(qint32 store);
int Earlier_Supplies(qint32 store);
Result Receive_Earlier_Supplies(qint32 store);

struct Balance {
    qint32 kod = 0;
    QString name, unit;
    double qty = 0, value = 0;
};
// Every product with a movement up to and on date, by name.
QList<Balance> Balances(qint32 store, const QDate& at, std::optional<Method> method = std::nullopt);

// What is left of each batch of the products received in batches, up to and on date: its mark,
// the day it is good until, its quantity and value; by name, then by that day.
struct BatchBalance {
    qint32 kod = 0;
    QString name, unit, batch;
    QDate expires;
    double qty = 0, value = 0;
};
QList<BatchBalance> Batches(qint32 store, const QDate& at);
// Batches expiring within so many days of a date are warned of ("Calc"/"StoreExpiryDays", 3).
int Expiry_Warning_Days();

struct Entry {
    QDate date;
    QString document, note;
    double qty = 0, value = 0;         // the movement and its value
    double balance = 0, balanceValue = 0; // after it
};
// One product's movements from from to to, each with the balance after it; the first entry
// is the balance brought forward (its document "Остаток на …").
QList<Entry> Movement(qint32 store, qint32 kod, const QDate& from, const QDate& to, std::optional<Method> method = std::nullopt);

// What a posted document took out of the store, by product: its quantity and its value as the
// valuation gives it (FIFO or average), to the kopeck; none when it is not posted.
struct Issued {
    double qty = 0, value = 0;
};
QHash<qint32, Issued> Issue_Values(qint32 store, const QString& key, std::optional<Method> method = std::nullopt);
// A requisition's number: the one it was posted with, else the next after the highest of the
// store's year.
QString Requisition_Number(qint32 store, const QDate& date, const QString& key);

// The documents posted in a store, the newest first: key and name.
QList<QPair<QString, QString>> Posted_Documents(qint32 store);

// What a store issued in a month, for the accumulating statement of form 0504038: the days
// with the requisitions posted on them, each product's quantity a day (issues less returns),
// and each product's total and value (as the valuation gives the issues).
struct MonthIssues {
    struct Day {
        QDate date;
        QStringList numbers; // the requisitions' numbers ("" for one without)
    };
    struct Product {
        qint32 kod = 0;
        QString name, unit;
        QHash<int, double> byDay; // by the day's place in days
        double qty = 0, value = 0;
        // As printed: the price a unit to the kopeck and the sum its quantity times that price,
        // so that a reader with a calculator finds them adding up.
        double printedPrice() const;
        double printedSum() const;
    };
    qint32 store = 0;
    QList<Day> days;
    QList<Product> products; // by name
    double total() const;    // the products' values added up, to the kopeck
    double printedTotal() const; // the printed sums added up
};
MonthIssues Month_Issues(qint32 store, int year, int month, std::optional<Method> method = std::nullopt);

// What the requisitions of a point of sale took out of its store from from to to, by day and
// product: the quantities issued less what was returned that day (returns counted only where
// the point has a store of its own: a shared store's return names no point), each valued as
// the valuation gives it.
QHash<QDate, QHash<qint32, Issued>> Point_Issues(qint32 point, const QDate& from, const QDate& to, std::optional<Method> method = std::nullopt);

struct Logged {
    QString at, who, document, action, note;
};
QList<Logged> Journal(qint32 store);

} // namespace store
