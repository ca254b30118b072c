#pragma once
// A stocktaking as the paper it is: the inventory list of a store on a date (every product with
// a balance, its book quantity and value at the store's valuation, a column for the quantity
// counted, the commission and the materially responsible person), filled in by hand and read
// back, the comparison of counted and booked (surplus and shortage by product, quantity and
// value), and the difference posted as the store's count.
//
// The list follows the inventory list of the unified forms (ИНВ-3: «Инвентаризационная опись
// товарно-материальных ценностей») for commercial kitchens, or the budget institutions'
// inventory list of non-financial assets (0504087) for a kitchen whose requisition form is
// 0504202; the comparison follows ИНВ-19 («Сличительная ведомость результатов инвентаризации
// товарно-материальных ценностей») or 0504092 («Ведомость расхождений по результатам
// инвентаризации»). A row of the list: № по порядку, наименование, код, единица измерения
// (наименование), цена, фактическое наличие (количество, сумма), по данным учёта (количество,
// сумма).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace docs {
class Sheet;
}

namespace stocktaking {

// The signatures under a paper of the store: the commission's chairman and members, then the
// materially responsible person, from row on.
void Sign(docs::Sheet& s, int row, const QStringList& commission, const QString& person);

enum class Form { Commercial, Budget };
// The budget institutions' forms where the requisition is the menu-requisition 0504202.
Form Form_In_Use();

struct Row {
    qint32 kod = 0;
    QString name, unit;
    double bookQty = 0, bookValue = 0;
    std::optional<double> counted; // nothing: not counted yet
    double price() const;          // the book value of a unit, to the kopeck
};
struct Sheet {
    qint32 store = 0;
    QString storeName;
    QDate date;
    QString number;
    QStringList commission; // the chairman first
    QString person;         // the materially responsible person
    QList<Row> rows;        // by name
};
// Every product with a movement up to date, as the store books it.
Sheet Make(qint32 store, const QString& storeName, const QDate& date);

// The list as a workbook (or PDF) in the form, the counted column empty where nothing is counted.
bool Save_List(const QString& file, const Sheet& s, Form form, QString* why);
// The counted quantities read back from the list as filled in (the code column finds the row):
// each fault named with its row (a quantity that is no number or below zero, a code the list
// lacks, one product twice); nothing taken when any.
bool Read_Counted(const QString& file, Sheet& s, QStringList* faults);

struct Difference {
    qint32 kod = 0;
    QString name, unit;
    double qty = 0;   // counted less booked: above zero a surplus, below a shortage
    double value = 0; // at the store's valuation: what the shortage took, what the surplus brought
};
struct Result {
    bool done = false;
    QString why, key; // the count posted, its key
    QList<Difference> differences;
    double surplus() const, shortage() const; // values, to the kopeck
};
// Posts the counted rows' differences as the store's count (refused whole as any posting is)
// and answers them valued as the store's valuation gave them.
Result Post(const Sheet& s);
// The comparison statement (ИНВ-19 or 0504092) of a count posted.
bool Save_Statement(const QString& file, const Sheet& s, const Result& r, Form form, QString* why);

// The paper of a transfer between stores: the unified form ТОРГ-13 («Накладная на внутреннее
// перемещение, передачу товаров, тары»): the sender and the receiver, a row a product with its
// code, unit, quantity, price and sum at the sender's valuation, the total, who sent and who
// received. key: the transfer's.
bool Save_Transfer(const QString& file, qint32 from, const QString& fromName, qint32 to, const QString& toName, const QString& key, QString* why);

} // namespace stocktaking
