#include "core/store/ledger.h"
#include "core/model/supplies.h"

#include <QUuid>

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/pricing.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"
#include "core/documents/card_sums.h"
#include "core/model/products.h"
#include "core/model/reference_lists.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>

#include <cmath>
#include <deque>

using namespace db;

namespace store {

namespace {

constexpr double Tiny = 1e-9; // below this a quantity is none: sums of thousandths

QString ledger() { return Q(QString::fromUtf8(schema::StoreTable)); }
QString journal() { return Q(QString::fromUtf8(schema::StoreJournalTable)); }
QString closes() { return Q(QString::fromUtf8(schema::StoreClosesTable)); }
QString monthOf(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM")); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
QString shown(double v) { return QString::number(std::round(v * 1000) / 1000, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); }

// One row of the ledger as the valuation walks it.
struct Move {
    QDate date;
    qint64 id = 0;
    double qty = 0;
    std::optional<double> value;
    QString document;
    QString note;
    QString key; // the posted document's
    QString kind;
    QDate expires; // a receipt's batch: good until (invalid: no such date)
    QString batch;
    QString ledgerKind; // the row's own kind where kind says less (the month's statement's moves)
};

// The valuation of one product's moves, in the order of date then entry: after each move,
// the quantity and value in the store; and the value each move took or brought.
class Valuer {
public:
    explicit Valuer(Method m, bool fefo = false) : m_method(m), m_fefo(fefo) {}
    double apply(const Move& mv)
    {
        double moved = 0;
        m_expiredTaken = 0;
        m_expiredBatch.clear();
        m_expiredDate = {};
        if (mv.qty > 0) {
            moved = mv.value ? *mv.value : mv.qty * unitCost();
            // Layers are kept whatever the method: they say which batch is left.
            m_layers.push_back({mv.qty, mv.qty > 0 ? moved / mv.qty : 0, mv.expires, mv.batch, m_seq++});
            m_dated = m_dated || mv.expires.isValid();
            m_qty += mv.qty;
            m_value += moved;
        } else if (mv.qty < 0) {
            double need = -mv.qty;
            double fifo = 0;
            // A batch past its date goes only by a write-off or a count; an issue takes the others,
            // the one expiring first under FEFO, else in the order received.
            const QString& kind = mv.ledgerKind.isEmpty() ? mv.kind : mv.ledgerKind;
            const bool writeOff = kind == QStringLiteral("Списание"), count = kind == QStringLiteral("Инвентаризация");
            const bool anyDate = writeOff || count;
            const auto expired = [&](const Layer& l) { return l.expires.isValid() && l.expires < mv.date; };
            while (need > Tiny && !m_layers.empty()) {
                qsizetype pick = -1;
                for (qsizetype i = 0; i < m_layers.size(); ++i) {
                    const Layer& l = m_layers[i];
                    if (!anyDate && expired(l)) continue;
                    if (pick < 0) {
                        pick = i;
                        // In the order received: the first that may go.
                        if (count || (!writeOff && !m_fefo)) break;
                        continue;
                    }
                    const Layer& p = m_layers[pick];
                    // A write-off takes what is past its date first; FEFO the one expiring first.
                    // (of those past their date, the longest past first).
                    const bool sooner = l.expires.isValid() && (!p.expires.isValid() || l.expires < p.expires);
                    const bool better = writeOff ? expired(l) && (!expired(p) || sooner) : sooner;
                    if (better) pick = i;
                }
                if (pick < 0) {
                    // Only batches past their date are left: taken so that the quantities stay
                    // true, and said (a posting refuses it).
                    pick = 0;
                    if (m_fefo)
                        for (qsizetype i = 1; i < m_layers.size(); ++i)
                            if (m_layers[i].expires.isValid() && (!m_layers[pick].expires.isValid() || m_layers[i].expires < m_layers[pick].expires)) pick = i;
                    m_expiredTaken += std::min(need, m_layers[pick].qty);
                    if (m_expiredBatch.isEmpty()) m_expiredBatch = m_layers[pick].batch, m_expiredDate = m_layers[pick].expires;
                }
                Layer& l = m_layers[pick];
                const double take = std::min(need, l.qty);
                fifo -= take * l.cost;
                if (m_method == Method::Fifo) m_last = l.cost;
                l.qty -= take;
                need -= take;
                if (l.qty <= Tiny) m_layers.remove(pick);
            }
            fifo -= need * m_last; // beyond the layers: never, posting refuses it
            moved = m_method == Method::Fifo ? fifo : mv.qty * unitCost();
            m_qty += mv.qty;
            m_value += moved;
            if (std::abs(m_qty) <= Tiny) {
                m_qty = 0;
                m_value = 0;
            }
        }
        return moved;
    }
    double qty() const { return m_qty; }
    double value() const { return m_value; }
    // Whether a batch with a date is held: only then do a move's date and kind matter.
    bool dated() const { return m_dated; }
    // What the last move took of batches past their date, and the first such batch.
    double expiredTaken() const { return m_expiredTaken; }
    QString expiredBatch() const { return m_expiredBatch; }
    QDate expiredDate() const { return m_expiredDate; }
    struct Layer {
        double qty, cost;
        QDate expires;
        QString batch;
        qint64 seq;
    };
    const QList<Layer>& layers() const { return m_layers; }

private:
    double unitCost() const
    {
        if (m_method == Method::Fifo) return m_layers.empty() ? m_last : m_layers.front().cost;
        return m_qty > Tiny ? m_value / m_qty : m_last;
    }
    Method m_method;
    bool m_fefo = false;
    bool m_dated = false; // a batch with a date was received
    QList<Layer> m_layers;
    qint64 m_seq = 0;
    double m_qty = 0, m_value = 0, m_last = 0;
    double m_expiredTaken = 0;
    QString m_expiredBatch;
    QDate m_expiredDate;
};

// A move's batch and its date, and then its day and kind, read from the cells at (Date, Kind,
// Годен_До, Партия) only where batches are dated: years of a ledger without them read no more.
void datedMove(const engine::Cells& c, int at, const Valuer& v, Move& mv)
{
    const QString good = c.isNull(at + 2) ? QString() : c.text(at + 2);
    if (!good.isEmpty()) {
        mv.expires = QDate::fromString(good, Qt::ISODate);
        mv.batch = c.text(at + 3);
    }
    if (!good.isEmpty() || v.dated()) {
        mv.date = QDate::fromString(c.text(at), Qt::ISODate);
        mv.ledgerKind = c.text(at + 1);
    }
}

// Whether issues take the batch that expires first ("Calc"/"StoreFEFO"), else the order received.
bool Fefo() { return settings::Reg_Get(settings::Calc, QStringLiteral("StoreFEFO"), QStringLiteral("False")) == QLatin1String("True"); }

// A product's balance at the end of the last month it moved in before month (all when empty).
double closeBefore(qint32 store, qint32 kod, const QString& month)
{
    double q = 0;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Qty\" FROM ") + closes() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\" = ?") +
                 (month.isEmpty() ? QString() : QStringLiteral(" AND \"Month\" < ?")) + QStringLiteral(" ORDER BY \"Month\" DESC LIMIT 1"),
             month.isEmpty() ? QVariantList{store, kod} : QVariantList{store, kod, month}, [&](const engine::Cells& c) { q = c.real(0); });
    return q;
}

// A product's quantity in a store before a date (on it too when inclusive; all when invalid):
// the close of the month before and the moves of the date's month, however old the ledger.
double quantityBefore(qint32 store, qint32 kod, const QDate& day, bool inclusive)
{
    if (!day.isValid()) return closeBefore(store, kod, QString());
    double q = closeBefore(store, kod, monthOf(day));
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT coalesce(sum(\"Qty\"), 0) FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\" = ? AND \"Date\" >= ? AND \"Date\" ") +
                 (inclusive ? QStringLiteral("<= ?") : QStringLiteral("< ?")),
             {store, kod, iso(QDate(day.year(), day.month(), 1)), iso(day)}, [&](const engine::Cells& c) { q += c.real(0); });
    return q;
}

Move moveOf(const engine::Cells& c, qint32 store);

// Kods a couple of thousand at a time: an engine takes so many values in a statement.
template <class F>
void inChunks(const QList<qint32>& kods, F f)
{
    for (qsizetype from = 0; from < kods.size(); from += 2000) {
        const QList<qint32> part = kods.mid(from, 2000);
        QVariantList binds;
        QStringList marks;
        for (qint32 k : part) {
            binds.append(k);
            marks.append(QStringLiteral("?"));
        }
        f(binds, QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
}

// Kods a couple of thousand at a time as a table k of one column (k.column1) for a statement to
// join: f gets head's values with the kods after them, and the table's text "(VALUES …) AS k".
template <class F>
void asValues(const QList<qint32>& kods, const QVariantList& head, F f)
{
    for (qsizetype from = 0; from < kods.size(); from += 2000) {
        QVariantList binds = head;
        QStringList rows;
        for (qint32 k : kods.mid(from, 2000)) {
            binds.append(k);
            rows.append(rows.isEmpty() ? QStringLiteral("(CAST(? AS INTEGER))") : QStringLiteral("(?)"));
        }
        f(binds, QStringLiteral("(VALUES ") + rows.join(QLatin1Char(',')) + QStringLiteral(") AS k"));
    }
}

// closeBefore of many products in one read a couple of thousand: each product's latest close
// found through the index, whatever the ledger's age.
QHash<qint32, double> closesBefore(qint32 store, const QList<qint32>& kods, const QString& month)
{
    QHash<qint32, double> out;
    asValues(kods, month.isEmpty() ? QVariantList{store} : QVariantList{store, month}, [&](const QVariantList& binds, const QString& values) {
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT k.column1, (SELECT c.\"Qty\" FROM ") + closes() +
                     QStringLiteral(" c WHERE c.\"Store\" = ? AND c.\"KodProd\" = k.column1") + (month.isEmpty() ? QString() : QStringLiteral(" AND c.\"Month\" < ?")) +
                     QStringLiteral(" ORDER BY c.\"Month\" DESC LIMIT 1) FROM ") + values,
                 binds, [&](const engine::Cells& c) {
                     if (!c.isNull(1)) out.insert(qint32(c.integer(0)), c.real(1));
                 });
    });
    return out;
}

// What a store held of each product before a day: the close of the month before, with the
// day's month up to the day; and which products moved in that month before the day.
struct Openings {
    QHash<qint32, double> qty;
    QSet<qint32> monthMoved;
};
Openings openingsOf(qint32 store, const QList<qint32>& kods, const QDate& day)
{
    Openings o;
    const QVariantList head{store, monthOf(day), store, iso(QDate(day.year(), day.month(), 1)), iso(day)};
    asValues(kods, head, [&](const QVariantList& binds, const QString& values) {
        // Each product's latest close and its month's moves before the day, both by the index.
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT k.column1, (SELECT c.\"Qty\" FROM ") + closes() +
                     QStringLiteral(" c WHERE c.\"Store\" = ? AND c.\"KodProd\" = k.column1 AND c.\"Month\" < ? ORDER BY c.\"Month\" DESC LIMIT 1), "
                                    "(SELECT sum(l.\"Qty\") FROM ") +
                     ledger() + QStringLiteral(" l WHERE l.\"Store\" = ? AND l.\"KodProd\" = k.column1 AND l.\"Date\" >= ? AND l.\"Date\" < ?) FROM ") + values,
                 binds, [&](const engine::Cells& c) {
                     const qint32 k = qint32(c.integer(0));
                     double q = c.isNull(1) ? 0 : c.real(1);
                     if (!c.isNull(2)) {
                         q += c.real(2);
                         o.monthMoved.insert(k);
                     }
                     if (!c.isNull(1) || !c.isNull(2)) o.qty.insert(k, q);
                 });
    });
    return o;
}

// quantityBefore of many products, in two reads a couple of thousand.
QHash<qint32, double> quantitiesBefore(qint32 store, const QList<qint32>& kods, const QDate& day, bool inclusive)
{
    QHash<qint32, double> q = closesBefore(store, kods, day.isValid() ? monthOf(day) : QString());
    if (!day.isValid()) return q;
    inChunks(kods, [&](const QVariantList& codes, const QString& in) {
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"KodProd\", sum(\"Qty\") FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\"") + in +
                     QStringLiteral(" AND \"Date\" >= ? AND \"Date\" ") + (inclusive ? QStringLiteral("<= ?") : QStringLiteral("< ?")) +
                     QStringLiteral(" GROUP BY \"KodProd\""),
                 QVariantList{store} + codes + QVariantList{iso(QDate(day.year(), day.month(), 1)), iso(day)},
                 [&](const engine::Cells& c) { q[qint32(c.integer(0))] += c.real(1); });
    });
    return q;
}

// movesOf from first on of many products, in one read a couple of thousand: each one's in order.
QHash<qint32, QList<Move>> movesFrom(qint32 store, const QList<qint32>& kods, const QDate& first)
{
    QHash<qint32, QList<Move>> out;
    inChunks(kods, [&](const QVariantList& codes, const QString& in) {
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"Date\", \"ID\", \"Qty\", \"Value\", \"Kind\", \"Number\", \"Note\", \"Doc\", \"Годен_До\", \"Партия\", \"KodProd\" FROM ") + ledger() +
                     QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\"") + in + QStringLiteral(" AND \"Date\" >= ? ORDER BY \"KodProd\", \"Date\", \"ID\""),
                 QVariantList{store} + codes + QVariantList{iso(first)},
                 [&](const engine::Cells& c) { out[qint32(c.integer(10))].append(moveOf(c, store)); });
    });
    return out;
}

// The closes of kods in store from month on replaced by rows, in the caller's transaction.
bool replaceCloses(QSqlDatabase& db, qint32 store, const QList<qint32>& kods, const QString& month, const QList<QVariantList>& rows, EngineError* e)
{
    bool ok = true;
    inChunks(kods, [&](const QVariantList& codes, const QString& in) {
        ok = ok && engine::exec(db, QStringLiteral("DELETE FROM ") + closes() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\"") + in +
                                        QStringLiteral(" AND \"Month\" >= ?"),
                                QVariantList{store} + codes + QVariantList{month}, e);
    });
    return ok && engine::insertRows(db, QString::fromUtf8(schema::StoreClosesTable), {"Store", "KodProd", "Month", "Qty"}, rows, e);
}

// The closes of kods in store from from's month on made anew from the ledger, in the caller's
// transaction: a posting of today reads today's month. A statement of each kind a couple of
// thousand products.
bool refreshCloses(QSqlDatabase& db, qint32 store, const QList<qint32>& kods, const QDate& from, EngineError* e)
{
    const QString month = monthOf(from);
    QHash<qint32, double> balance = closesBefore(store, kods, month);
    bool ok = true;
    QList<QVariantList> rows;
    inChunks(kods, [&](const QVariantList& codes, const QString& in) {
        if (!ok) return;
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"KodProd\", substr(\"Date\", 1, 7) AS m, sum(\"Qty\") FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\"") +
                     in + QStringLiteral(" AND \"Date\" >= ? GROUP BY \"KodProd\", m ORDER BY \"KodProd\", m"),
                 QVariantList{store} + codes + QVariantList{month + QStringLiteral("-01")}, [&](const engine::Cells& c) {
                     const qint32 k = qint32(c.integer(0));
                     double& b = balance[k];
                     b += c.real(2);
                     rows.append({store, k, c.text(1), b});
                 });
    });
    return replaceCloses(db, store, kods, month, rows, e);
}

// The closes refreshCloses would make from the ledger, made from what a posting has read: the
// openings of day and each product's moves from the day on, in date order (the document's own
// among them). after gets each product's balance once all its moves are in.
QList<QVariantList> closesFrom(qint32 store, const QList<qint32>& kods, const QDate& day, const Openings& o, const QHash<qint32, QList<Move>>& moves,
                               QHash<qint32, double>* after)
{
    QList<QVariantList> rows;
    const QString first = monthOf(day);
    for (qint32 k : kods) {
        double balance = o.qty.value(k);
        QString month = first;
        bool moved = o.monthMoved.contains(k);
        for (const Move& m : moves.value(k)) {
            if (const QString its = monthOf(m.date); its != month) {
                if (moved) rows.append({store, k, month, balance});
                month = its;
            }
            balance += m.qty;
            moved = true;
        }
        if (moved) rows.append({store, k, month, balance});
        after->insert(k, balance);
    }
    return rows;
}

// A move from a row of Date, ID, Qty, Value, Kind, Number, Note, Doc.
Move moveOf(const engine::Cells& c, qint32 store)
{
    Move m;
    m.date = QDate::fromString(c.text(0), Qt::ISODate);
    m.id = c.integer(1);
    m.qty = c.real(2);
    if (!c.isNull(3)) m.value = c.real(3);
    m.kind = c.text(4);
    m.document = Document{{}, m.kind, c.text(5), m.date, store, {}}.name();
    m.note = c.text(6);
    m.key = c.text(7);
    m.expires = QDate::fromString(c.text(8), Qt::ISODate);
    m.batch = c.text(9);
    return m;
}

// A product's moves in a store from first (all when invalid) up to and on last (all when
// invalid), in order.
QList<Move> movesOf(qint32 store, qint32 kod, const QDate& last = {}, const QDate& first = {})
{
    QList<Move> out;
    Select_DB(db::Base::Costing);
    QString sql = QStringLiteral("SELECT \"Date\", \"ID\", \"Qty\", \"Value\", \"Kind\", \"Number\", \"Note\", \"Doc\", \"Годен_До\", \"Партия\" FROM ") + ledger() +
                  QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\" = ?");
    QVariantList binds{store, kod};
    if (last.isValid()) {
        sql += QStringLiteral(" AND \"Date\" <= ?");
        binds.append(iso(last));
    }
    if (first.isValid()) {
        sql += QStringLiteral(" AND \"Date\" >= ?");
        binds.append(iso(first));
    }
    Each_Row(sql + QStringLiteral(" ORDER BY \"Date\", \"ID\""), binds, [&](const engine::Cells& c) { out.append(moveOf(c, store)); });
    return out;
}

// The moves up to and on last of each product a store issued from first to last, in one
// read: each product's in order, with the day of the month of those on or after first (0
// for the earlier ones) and their kind where it is an issue or a return.
struct MonthMove {
    Move move;
    int day = 0;
};
QHash<qint32, QList<MonthMove>> movesOfIssued(qint32 store, const QDate& first, const QDate& last)
{
    static const QString issue = QStringLiteral("Расход"), back = QStringLiteral("Возврат");
    QHash<qint32, QList<MonthMove>> out;
    qint32 kod = 0;
    bool dated = false;
    QList<MonthMove>* list = nullptr;
    Select_DB(db::Base::Costing);
    // A year of a store's moves is many rows: what the statement needs is worked out by the
    // engine, no text is read.
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Qty\", \"Value\", CASE WHEN \"Date\" >= ? THEN CAST(substr(\"Date\", 9, 2) AS INTEGER) ELSE 0 END, "
                            "CASE \"Kind\" WHEN 'Расход' THEN 1 WHEN 'Возврат' THEN 2 ELSE 0 END, \"Годен_До\", \"Date\", \"Kind\", \"Партия\" FROM ") +
                 ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Date\" <= ? AND \"KodProd\" IN (SELECT \"KodProd\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ?) ORDER BY \"KodProd\", \"Date\", \"ID\""),
             {iso(first), store, iso(last), store, iso(first), iso(last)}, [&](const engine::Cells& c) {
                 MonthMove m;
                 m.move.qty = c.real(1);
                 if (!c.isNull(2)) m.move.value = c.real(2);
                 m.day = int(c.integer(3));
                 const qint64 kind = c.integer(4);
                 if (kind == 1) m.move.kind = issue;
                 else if (kind == 2) m.move.kind = back;
                 const qint32 k0 = qint32(c.integer(0));
                 if (k0 != kod) dated = false;
                 // A batch's date, and then the move's day and kind, only once the product's batches are dated.
                 if (const QString good = c.isNull(5) ? QString() : c.text(5); !good.isEmpty()) {
                     m.move.expires = QDate::fromString(good, Qt::ISODate);
                     m.move.batch = c.text(8);
                     dated = true;
                 }
                 if (dated) {
                     m.move.date = QDate::fromString(c.text(6), Qt::ISODate);
                     m.move.ledgerKind = c.text(7);
                 }
                 const qint32 k = qint32(c.integer(0));
                 if (k != kod || !list) {
                     kod = k;
                     list = &out[k];
                 }
                 list->append(std::move(m));
             });
    return out;
}

// The first move after which the balance (from opening on) is below zero, or nothing.
std::optional<QPair<Move, double>> firstShort(const QList<Move>& moves, double opening = 0)
{
    // Checks after every move, not just at the end, since a later receipt must not hide an earlier
    // shortage. From an opening of 2, the moves +3, -4, -2, +5 give 5, 1, -1: the third move is
    // returned with -1, although the last balance would be 4. The margin of Tiny keeps rounding
    // noise around zero from counting as a shortage.
    double balance = opening;
    for (const Move& m : moves) {
        balance += m.qty;
        if (balance < -Tiny) return QPair<Move, double>{m, balance};
    }
    return std::nullopt;
}

QHash<qint32, QString> namesOf(const QList<qint32>& kods) { return Shown_Names(kods); }

QString unitName(qint32 kod, const QHash<qint32, ProductUnit>& units)
{
    const auto u = units.constFind(kod);
    // A product with no entry among the units is shown in kilograms.
    return u != units.constEnd() ? u->name : QStringLiteral("кг");
}

// The balances of kods after a change, as the result says them.
QStringList balancesSaid(const QList<qint32>& kods, const QHash<qint32, QString>& names, const QHash<qint32, ProductUnit>& units,
                         const QHash<qint32, double>& now)
{
    QStringList said;
    for (qint32 k : kods) {
        const double q = now.value(k);
        said.append(QStringLiteral("«") + names.value(k, QString::number(k)) + QStringLiteral("»: остаток ") + shown(q) + QLatin1Char(' ') +
                    unitName(k, units));
    }
    return said;
}

QStringList balancesSaid(qint32 store, const QList<qint32>& kods)
{
    QHash<qint32, ProductUnit> units;
    {
        const Transaction read(db::Base::Costing, Transaction::Read);
        units = Prod_Units(kods, settings::Several_Suppliers());
    }
    return balancesSaid(kods, namesOf(kods), units, quantitiesBefore(store, kods, {}, true));
}

// The journal's row of a posting, in the posting's transaction: no posting without it.
bool log(QSqlDatabase& db, qint32 store, const QString& document, const QString& action, const QString& note, EngineError* e)
{
    return engine::insertRows(db, QString::fromUtf8(schema::StoreJournalTable), {"At", "Who", "Store", "Doc", "Action", "Note"},
                              {{QDateTime::currentDateTime().toString(Qt::ISODate), Who(), store, document, action, note}}, e);
}

// A document's lines as the ledger's rows, who and when with them, in the caller's transaction.
bool writeRows(QSqlDatabase& db, const Document& d, EngineError* e)
{
    const QString at = QDateTime::currentDateTime().toString(Qt::ISODate), who = Who();
    return engine::insertRows(
        db, QString::fromUtf8(schema::StoreTable),
        {"Date", "Store", "Doc", "Kind", "Number", "KodProd", "Qty", "Value", "Note", "Who", "At", "Партия", "Годен_До", "ВСД"},
        int(d.lines.size()),
        [&](int i, engine::Binder& b) {
            const Line& l = d.lines[i];
            b.text(0, iso(d.date));
            b.integer(1, d.store);
            b.text(2, d.key);
            b.text(3, d.kind);
            b.text(4, d.number);
            b.integer(5, l.kod);
            b.real(6, l.qty);
            if (l.value) b.real(7, *l.value);
            else b.value(7, QVariant(QMetaType(QMetaType::Double)));
            b.text(8, l.note);
            b.text(9, who);
            b.text(10, at);
            b.text(11, l.batch.trimmed());
            b.text(12, l.expires.isValid() ? iso(l.expires) : QString());
            b.text(13, l.vsd.trimmed());
        },
        e);
}

// Said of any product, whatever its name's gender: it is the balance that would fall.
QString shortOf(const QString& product, const Move& at, double balance, const QString& unit, const QString& because)
{
    return QStringLiteral("«") + product + QStringLiteral("»: остаток на ") + at.date.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" стал бы меньше нуля (") + shown(balance) + QLatin1Char(' ') + unit + QStringLiteral(") по документу «") + at.document +
           QStringLiteral("»") + because;
}

// The least balance of moves from opening on.
double lowest(const QList<Move>& moves, double opening)
{
    double balance = opening, least = opening;
    for (const Move& m : moves) {
        balance += m.qty;
        least = std::min(least, balance);
    }
    return least;
}

} // namespace

void Keep_Closes()
{
    Select_DB(db::Base::Costing);
    if (!tbExist(QString::fromUtf8(schema::StoreClosesTable)) || !tbExist(QString::fromUtf8(schema::StoreTable))) return;
    bool any = false, kept = false;
    Each_Row(QStringLiteral("SELECT 1 FROM ") + ledger() + QStringLiteral(" LIMIT 1"), {}, [&](const engine::Cells&) { any = true; });
    Each_Row(QStringLiteral("SELECT 1 FROM ") + closes() + QStringLiteral(" LIMIT 1"), {}, [&](const engine::Cells&) { kept = true; });
    if (!any || kept) return;
    Transaction tx(db::Base::Costing, Transaction::Write);
    EngineError e;
    bool made = tx.active();
    for (const QString& sql : schema::Store_Closes_From_Ledger()) made = made && engine::exec(*Layer::global().currentDatabase(), sql, {}, &e);
    if (!made || !tx.commit())
        prompts::report(QStringLiteral("Не сделаны остатки склада по месяцам: ") + (e.isError() ? e.description : failureText(tx.error())),
                        QString::fromUtf8(texts::MainTitle), prompts::Icon::Warning);
}

Method Valuation() { return settings::keys::StoreValuation.get().trimmed() == QLatin1String("1") ? Method::Average : Method::Fifo; }

bool One_Store() { return settings::keys::OneStore.get().trimmed() == QLatin1String("True"); }

// With one shared store every point maps to store 0, so rows posted under a point's own number are
// not seen while the setting is on.
qint32 Store_Of(qint32 point) { return One_Store() ? 0 : point; }

namespace {
QString personKey(qint32 store) { return QString::fromUtf8(settings::keys::StorePersonOf) + QString::number(store); }
} // namespace

QString Own_Person(qint32 store) { return settings::Reg_Get(settings::Calc, personKey(store), QString()).trimmed(); }

QString Person_Of(qint32 store)
{
    const QString own = Own_Person(store);
    return own.isEmpty() ? settings::keys::StorePerson.get().trimmed() : own;
}

void Set_Person(qint32 store, const QString& person)
{
    const QString key = personKey(store);
    if (person.trimmed().isEmpty()) settings::Reg_Del(settings::Calc, key);
    else settings::Reg_Save(settings::Calc, key, person.trimmed());
}

QString Who()
{
    if (engine::onServer()) return engine::server().user.isEmpty() ? qEnvironmentVariable("USER") : engine::server().user;
    const QString named = settings::keys::UserName.get().trimmed();
    return named.isEmpty() ? qEnvironmentVariable("USER") : named;
}

QString Document::name() const
{
    // The number is left out with its sign when blank: "Возврат от 15.01.2024".
    return kind + (number.trimmed().isEmpty() ? QString() : QStringLiteral(" № ") + number.trimmed()) + QStringLiteral(" от ") +
           date.toString(QStringLiteral("dd.MM.yyyy"));
}

namespace {
QString closedTable() { return Q(QString::fromUtf8(schema::ClosedMonthsTable)); }
QString monthShown(const QString& month) { return month.mid(5, 2) + QLatin1Char('.') + month.left(4); }

// Why a posting dated day cannot go in, in the caller's transaction; empty when it can.
QString closedSaid(qint32 store, const QDate& day, const QString& what)
{
    bool closed = false;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT 1 FROM ") + closedTable() + QStringLiteral(" WHERE \"Store\" = ? AND \"Month\" = ? LIMIT 1"), {store, monthOf(day)},
             [&](const engine::Cells&) { closed = true; });
    if (!closed) return {};
    return QStringLiteral("месяц ") + monthShown(monthOf(day)) + QStringLiteral(" закрыт: ") + what + QStringLiteral(" на ") +
           day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" не проводится, пока месяц не открыт снова");
}

// On a server, whether the session's role administers the costing base.
bool administers()
{
    if (!engine::onServer()) return true;
    bool may = false;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')"), {}, [&](const engine::Cells& c) { may = c.integer(0) != 0; });
    return may;
}

bool markMonth(qint32 store, int year, int month, bool close, QString* why)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) return *why = QStringLiteral("нет такого месяца: ") + QString::number(month) + QLatin1Char('.') + QString::number(year), false;
    const QString m = monthOf(first);
    if (!close && !administers())
        return *why = QStringLiteral("открыть закрытый месяц может только администратор базы (роль, которой разрешено создавать в её схеме)"), false;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    const bool was = !closedSaid(store, first, QString()).isEmpty();
    if (was == close)
        return *why = QStringLiteral("месяц ") + monthShown(m) + (close ? QStringLiteral(" уже закрыт") : QStringLiteral(" не закрыт")), false;
    const bool ok =
        (close ? engine::insertRows(*db, QString::fromUtf8(schema::ClosedMonthsTable), {"Store", "Month", "At", "Who"},
                                    {{store, m, QDateTime::currentDateTime().toString(Qt::ISODate), Who()}}, &e)
               : engine::exec(*db, QStringLiteral("DELETE FROM ") + closedTable() + QStringLiteral(" WHERE \"Store\" = ? AND \"Month\" = ?"), {store, m}, &e)) &&
        log(*db, store, QStringLiteral("Месяц ") + m, close ? QStringLiteral("месяц закрыт") : QStringLiteral("месяц открыт"), monthShown(m), &e);
    if (!ok || !tx.commit()) return *why = failureText(ok ? tx.error() : e), false;
    return true;
}
} // namespace

bool Close_Month(qint32 store, int year, int month, QString* why) { return markMonth(store, year, month, true, why); }
bool Reopen_Month(qint32 store, int year, int month, QString* why) { return markMonth(store, year, month, false, why); }
bool Month_Closed(qint32 store, const QDate& day) { return !closedSaid(store, day, QString()).isEmpty(); }

QStringList Closed_Months(qint32 store)
{
    QStringList out;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Month\" FROM ") + closedTable() + QStringLiteral(" WHERE \"Store\" = ? ORDER BY \"Month\""), {store},
             [&](const engine::Cells& c) { out.append(c.text(0)); });
    return out;
}

bool Posted(qint32 store, const QString& key)
{
    Select_DB(db::Base::Costing);
    bool found = false;
    Each_Row(QStringLiteral("SELECT 1 FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ? LIMIT 1"), {store, key},
             [&](const engine::Cells&) { found = true; });
    return found;
}

QStringList Line_Problems(const Document& d, const QHash<qint32, QString>& names)
{
    const double limit = Supply_Limit();
    QStringList faults;
    for (int i = 0; i < d.lines.size(); ++i) {
        const Line& l = d.lines[i];
        const QString at = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        if (l.kod <= 0) faults.append(at + QStringLiteral("не выбран продукт"));
        else if (!names.contains(l.kod)) faults.append(at + QStringLiteral("продукта с кодом ") + QString::number(l.kod) + QStringLiteral(" нет в базе продуктов"));
        if (!std::isfinite(l.qty)) faults.append(at + QStringLiteral("количество не число"));
        else if (std::abs(l.qty) < 1e-6) faults.append(at + QStringLiteral("количество равно нулю"));
        else if (std::abs(l.qty) > limit) faults.append(at + QStringLiteral("количество больше ") + QString::number(qint64(limit)) + QStringLiteral(" — такого на складе не бывает"));
        if (l.value && (!std::isfinite(*l.value) || *l.value < 0)) faults.append(at + QStringLiteral("стоимость не может быть меньше нуля"));
        else if (l.value && *l.value > limit * limit) faults.append(at + QStringLiteral("стоимость больше, чем бывает у поставки"));
    }
    return faults;
}

namespace {
Result postIn(const Document& d, bool replacing, QList<qint32>* sayAfter);

// The first issue, with the document's lines in their place, that would take a batch past its
// date ("" when none): only the products with dated batches in the store, or in the document.
QString expiredIssue(const Document& d, const QList<qint32>& kods, const QHash<qint32, QString>& names)
{
    QSet<qint32> dated;
    for (const Line& l : d.lines)
        if (l.expires.isValid()) dated.insert(l.kod);
    inChunks(kods, [&](const QVariantList& codes, const QString& in) {
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT DISTINCT \"KodProd\" FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"KodProd\"") + in +
                     QStringLiteral(" AND \"Годен_До\" <> ''"),
                 QVariantList{d.store} + codes, [&](const engine::Cells& c) { dated.insert(qint32(c.integer(0))); });
    });
    if (dated.isEmpty()) return {};
    const bool fefo = Fefo();
    const QString named = d.name();
    for (qint32 k : kods) {
        if (!dated.contains(k)) continue;
        QList<Move> moves = movesOf(d.store, k);
        for (const Line& l : d.lines)
            if (l.kod == k) {
                Move m{d.date, std::numeric_limits<qint64>::max(), l.qty, l.value, named, l.note, d.key, d.kind, l.expires, l.batch.trimmed(), {}};
                moves.append(m);
            }
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.date < b.date; });
        Valuer v(Valuation(), fefo);
        for (const Move& m : moves) {
            v.apply(m);
            if (m.qty < 0 && v.expiredTaken() > Tiny)
                return QStringLiteral("«") + names.value(k, QString::number(k)) + QStringLiteral("»: на ") + m.date.toString(QStringLiteral("dd.MM.yyyy")) +
                       QStringLiteral(" по документу «") + m.document + QStringLiteral("» пришлось бы выдать ") + shown(v.expiredTaken()) +
                       QStringLiteral(" из партии") + (v.expiredBatch().isEmpty() ? QString() : QStringLiteral(" «") + v.expiredBatch() + QStringLiteral("»")) +
                       QStringLiteral(", годной до ") + v.expiredDate().toString(QStringLiteral("dd.MM.yyyy")) +
                       QStringLiteral(": просроченное не выдаётся, только списывается");
        }
    }
    return {};
}

Result post(const Document& d, bool replacing)
{
    Result r;
    if (!d.date.isValid()) return r.why = QStringLiteral("у документа нет даты"), r;
    if (d.lines.isEmpty()) return r.why = QStringLiteral("в документе нет строк"), r;
    // Under the base's write lock: two workstations posting at once are taken one after the other,
    // each checking the balances the other left.
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return r.why = failureText(tx.error()), r;
    QList<qint32> sayAfter;
    r = postIn(d, replacing, &sayAfter);
    if (!r.done) return r;
    if (!tx.commit()) {
        Result failed;
        failed.why = failureText(tx.error());
        return failed;
    }
    if (!sayAfter.isEmpty()) r.said = balancesSaid(d.store, sayAfter);
    return r;
}

// A posting inside the caller's write transaction: nothing committed here. The balances of the
// products in sayAfter are for the caller to say once committed (they are read anew).
Result postIn(const Document& d, bool replacing, QList<qint32>* sayAfter)
{
    Result r;
    if (!d.date.isValid()) return r.why = QStringLiteral("у документа нет даты"), r;
    QList<qint32> kods;
    QHash<qint32, QList<qsizetype>> linesOf; // each product's lines, in the document's order
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const qint32 k = d.lines[i].kod;
        if (k <= 0) continue;
        QList<qsizetype>& its = linesOf[k];
        if (its.isEmpty()) kods.append(k);
        its.append(i);
    }
    if (d.lines.isEmpty()) return r.why = QStringLiteral("в документе нет строк"), r;
    const QHash<qint32, QString> names = namesOf(kods);
    // The rules a supply's lines keep, whoever made the document: every fault named.
    if (const QStringList faults = Line_Problems(d, names); !faults.isEmpty()) return r.why = faults.join(QChar(13)), r;
    Failures failed;
    Select_DB(db::Base::Costing);
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    // Under the write lock: a month closed meanwhile on another workstation is seen.
    if (const QString closed = closedSaid(d.store, d.date, QStringLiteral("документ «") + d.name() + QStringLiteral("»")); !closed.isEmpty())
        return r.why = closed, r;
    QDate since = d.date; // the first month whose closes change
    if (replacing) {
        // The posting it replaces goes in the same transaction: should the new one be refused,
        // the old one stays as it was. Its products are checked too (a receipt taken out).
        QString before;
        QSet<QDate> replacedDays;
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"KodProd\", \"Kind\", \"Number\", \"Date\" FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ?"),
                 {d.store, d.key}, [&](const engine::Cells& c) {
                     replacedDays.insert(QDate::fromString(c.text(3), Qt::ISODate));
                     if (!linesOf.contains(qint32(c.integer(0)))) {
                         kods.append(qint32(c.integer(0)));
                         linesOf.insert(qint32(c.integer(0)), {});
                     }
                     const QDate was = QDate::fromString(c.text(3), Qt::ISODate);
                     before = Document{d.key, c.text(1), c.text(2), was, d.store, {}}.name();
                     if (was.isValid() && was < since) since = was;
                 });
        for (const QDate& was : replacedDays)
            if (was.isValid() && monthOf(was) != monthOf(d.date))
                if (const QString closed = closedSaid(d.store, was, QStringLiteral("документ «") + before + QStringLiteral("»")); !closed.isEmpty())
                    return r.why = closed, r;
        if (!before.isEmpty() &&
            (!engine::exec(*db, QStringLiteral("DELETE FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ?"), {d.store, d.key}, &e) ||
             !log(*db, d.store, d.key, QStringLiteral("проведение отменено"), before, &e)))
            return r.why = failureText(e), r;
    } else if (Posted(d.store, d.key)) {
        r.alreadyPosted = true;
        return r.why = QStringLiteral("документ «") + d.name() + QStringLiteral("» уже проведён; чтобы изменить его, сначала отмените проведение"), r;
    }
    QHash<qint32, ProductUnit> units = Prod_Units(kods, settings::Several_Suppliers());
    const QHash<qint32, QString> allNames = replacing ? namesOf(kods) : names;
    QStringList shortSaid;
    // What the store held before the day, then every move from it on: years of a ledger
    // are one sum, not a walk; all the products in a few reads.
    const QString named = d.name();
    const Openings openings = openingsOf(d.store, kods, d.date);
    QHash<qint32, QList<Move>> later = movesFrom(d.store, kods, d.date);
    for (qint32 k : kods) {
        const double opening = openings.qty.value(k);
        QList<Move>& moves = later[k];
        double mine = 0;
        for (const qsizetype i : linesOf.value(k)) {
            const Line& l = d.lines[i];
            moves.append({d.date, std::numeric_limits<qint64>::max(), l.qty, l.value, named, l.note});
            mine += l.qty;
        }
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.date < b.date; });
        // Every product short is named, with what the store could give of it.
        if (const auto s = firstShort(moves, opening)) {
            Shortage x;
            x.kod = k;
            x.name = allNames.value(k, QString::number(k));
            x.unit = unitName(k, units);
            x.need = -mine;
            x.available = mine < 0 ? std::max(0.0, -mine + lowest(moves, opening)) : 0;
            x.said = shortOf(x.name, s->first, s->second, x.unit, QString());
            r.shortages.append(x);
            shortSaid.append(x.said);
        }
    }
    if (!r.shortages.isEmpty())
        return r.why = (r.shortages.size() == 1 ? shortSaid.first()
                                                : QStringLiteral("не хватает продуктов: ") + QString::number(r.shortages.size()) + QChar(13) +
                                                      shortSaid.join(QChar(13))),
               r;
    if (failed.any()) return r.why = failureText(failed.first()), r;
    // A batch past its date is never issued: the products received in dated batches are walked
    // whole, the document in its place, and an issue that would take such a batch refuses it.
    if (const QString expired = expiredIssue(d, kods, allNames); !expired.isEmpty()) return r.why = expired, r;
    // A new posting's closes follow from what was read; one replacing another dated earlier
    // is made anew from the ledger.
    QHash<qint32, double> after;
    const bool stored = writeRows(*db, d, &e) &&
                        (since == d.date ? replaceCloses(*db, d.store, kods, monthOf(since), closesFrom(d.store, kods, d.date, openings, later, &after), &e)
                                         : refreshCloses(*db, d.store, kods, since, &e)) &&
                        log(*db, d.store, d.key, QStringLiteral("проведён"), d.name(), &e);
    if (!stored) return r.why = failureText(e), r;
    if (failed.any()) return r.why = failureText(failed.first()), r;
    r.done = true;
    if (since == d.date) r.said = balancesSaid(kods, allNames, units, after);
    else *sayAfter = kods;
    return r;
}
} // namespace

Result Post(const Document& d) { return post(d, false); }
Result Repost(const Document& d) { return post(d, true); }

namespace {
// An unposting inside the caller's write transaction: nothing committed here.
Result unpostIn(qint32 store, const QString& key);
} // namespace

Result Unpost(qint32 store, const QString& key)
{
    Result r;
    // A transfer's two sides go together: Unpost_Transfer.
    if (key.startsWith(QStringLiteral("Перемещение ")))
        return r.why = QStringLiteral("документ — перемещение между складами: отменяется целиком, на обоих складах"), r;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return r.why = failureText(tx.error()), r;
    r = unpostIn(store, key);
    if (!r.done) return r;
    if (!tx.commit()) {
        Result failed;
        failed.why = failureText(tx.error());
        return failed;
    }
    return r;
}

namespace {
Result unpostIn(qint32 store, const QString& key)
{
    Result r;
    Failures failed;
    QList<qint32> kods;
    QSet<qint32> seen;
    QString name;
    QDate since;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Kind\", \"Number\", \"Date\" FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ?"),
             {store, key}, [&](const engine::Cells& c) {
                 const qint32 k = qint32(c.integer(0));
                 if (!seen.contains(k)) {
                     seen.insert(k);
                     kods.append(k);
                 }
                 const QDate d = QDate::fromString(c.text(3), Qt::ISODate);
                 if (!since.isValid() || d < since) {
                     since = d;
                     name = Document{key, c.text(1), c.text(2), d, store, {}}.name();
                 }
             });
    if (failed.any()) return r.why = failureText(failed.first()), r;
    if (kods.isEmpty()) return r.why = QStringLiteral("документ не проведён"), r;
    if (const QString closed = closedSaid(store, since, QStringLiteral("отмена документа «") + name + QStringLiteral("»")); !closed.isEmpty())
        return r.why = closed, r;
    const QHash<qint32, QString> names = namesOf(kods);
    const QHash<qint32, ProductUnit> units = Prod_Units(kods, settings::Several_Suppliers());
    // The document's rows go first, in the transaction: what is left of each product is then
    // read as it is. A refusal below rolls the removal back.
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    if (!engine::exec(*db, QStringLiteral("DELETE FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ?"), {store, key}, &e))
        return r.why = failureText(e), r;
    const Openings openings = openingsOf(store, kods, since);
    const QHash<qint32, QList<Move>> left = movesFrom(store, kods, since);
    for (qint32 k : kods) {
        if (const auto s = firstShort(left.value(k), openings.qty.value(k)))
            return r.why = shortOf(names.value(k, QString::number(k)), s->first, s->second, unitName(k, units),
                                   QStringLiteral(" без документа «") + name + QStringLiteral("»")),
                   r;
    }
    // Without it, a later issue may be left only batches past their date: refused as a posting is.
    if (const QString expired = expiredIssue(Document{key, QString(), QString(), since, store, {}}, kods, names); !expired.isEmpty())
        return r.why = expired + QStringLiteral(" (без документа «") + name + QStringLiteral("»)"), r;
    QHash<qint32, double> after;
    if (!replaceCloses(*db, store, kods, monthOf(since), closesFrom(store, kods, since, openings, left, &after), &e) ||
        !log(*db, store, key, QStringLiteral("проведение отменено"), name, &e))
        return r.why = failureText(e), r;
    if (failed.any()) return r.why = failureText(failed.first()), r;
    r.done = true;
    r.said = balancesSaid(kods, names, units, after);
    return r;
}
} // namespace

Result Transfer(qint32 from, qint32 to, const QDate& date, const QString& number, const QList<QPair<qint32, double>>& lines)
{
    Result r;
    if (One_Store()) return r.why = QStringLiteral("у всех точек один склад: перемещать некуда"), r;
    if (from == to) return r.why = QStringLiteral("склад отправителя и склад получателя — один и тот же"), r;
    if (!date.isValid()) return r.why = QStringLiteral("у документа нет даты"), r;
    if (lines.isEmpty()) return r.why = QStringLiteral("в документе нет строк"), r;
    const QString key = Unique_Key(QStringLiteral("Перемещение"));
    Document out{key, QStringLiteral("Перемещение"), number, date, from, {}};
    for (const auto& [kod, qty] : lines) {
        if (qty <= 0) return r.why = QStringLiteral("строка с кодом ") + QString::number(kod) + QStringLiteral(": количество должно быть больше нуля"), r;
        out.lines.append({kod, -qty, std::nullopt, QStringLiteral("на склад ") + QString::number(to)});
    }
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return r.why = failureText(tx.error()), r;
    QList<qint32> later;
    Result sent = postIn(out, false, &later);
    if (!sent.done) return sent;
    // The receiving store takes each product at the value the sender's valuation gave it.
    const QHash<qint32, Issued> taken = Issue_Values(from, key);
    Document in{key, QStringLiteral("Перемещение"), number, date, to, {}};
    for (const auto& [kod, qty] : lines) {
        const Issued i = taken.value(kod);
        // Two lines of one product share its value by their quantities.
        const double value = i.qty > 0 ? docs::Kopecks(i.value * qty / i.qty) : 0;
        in.lines.append({kod, qty, value, QStringLiteral("со склада ") + QString::number(from)});
    }
    Result got = postIn(in, false, &later);
    if (!got.done) return got;
    if (!tx.commit()) return r.why = failureText(tx.error()), r;
    r.done = true;
    r.key = key;
    r.said = sent.said + got.said;
    return r;
}

Result Unpost_Transfer(const QString& key)
{
    Result r;
    QList<qint32> stores;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT DISTINCT \"Store\", CASE WHEN \"Qty\" > 0 THEN 1 ELSE 0 END FROM ") + ledger() + QStringLiteral(" WHERE \"Doc\" = ? ORDER BY 2"),
             {key}, [&](const engine::Cells& c) {
                 if (!stores.contains(qint32(c.integer(0)))) stores.append(qint32(c.integer(0)));
             });
    if (stores.isEmpty()) return r.why = QStringLiteral("документ не проведён"), r;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return r.why = failureText(tx.error()), r;
    // The receiving side first: what it brought in must not have gone out since.
    std::reverse(stores.begin(), stores.end());
    for (qint32 s : stores) {
        Result one = unpostIn(s, key);
        if (!one.done) return one;
        r.said += one.said;
    }
    if (!tx.commit()) return r.why = failureText(tx.error()), r;
    r.done = true;
    return r;
}

qint32 Receiving_Store()
{
    if (One_Store()) return 0;
    bool ok = false;
    const qint32 named = settings::keys::SupplyStore.get().toInt(&ok);
    const QList<lists::Point> points = lists::Points();
    for (const lists::Point& p : points)
        if (ok && p.id == named) return named;
    return points.isEmpty() ? 0 : points.first().id;
}

bool Received(qint32 store, qint32 supplier, const QDate& date, const QString& number)
{
    bool found = false;
    const QString head = QStringLiteral("Приход ") + iso(date) + QLatin1Char(' ') + QString::number(supplier) + QLatin1Char(' ');
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT DISTINCT \"Doc\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Приход' AND \"Date\" = ? AND \"Number\" = ?"),
             {store, iso(date), number.trimmed()}, [&](const engine::Cells& c) { found = found || c.text(0).startsWith(head); });
    return found;
}

AlsoStored Supply_Receipt(qint32 store, const QDate& date, qint32 supplier, const QString& number, const QList<SupplyLine>& lines,
                          const QList<BatchMark>& marks)
{
    return [=](QSqlDatabase& db, QString* why) {
        QList<qint32> kods;
        for (const SupplyLine& l : lines)
            if (!kods.contains(l.product)) kods.append(l.product);
        // The units as they stand with this supply written: its own unit where it is the one priced.
        const QHash<qint32, ProductUnit> units = Prod_Units(kods, settings::Several_Suppliers());
        const QString key = Unique_Key(QStringLiteral("Приход ") + iso(date) + QLatin1Char(' ') + QString::number(supplier));
        // From the note's unit to the product's: through the recipes' unit both are counted against.
        Document d{key, QStringLiteral("Приход"), number.trimmed(), date, store, {}};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const SupplyLine& l = lines[i];
            const auto own = units.constFind(l.product);
            Line line{l.product, l.quantity / EdI_Koef(l.unit) * (own != units.constEnd() ? own->factor : 1.0),
                      docs::Kopecks(Marked_Up(l.quantity * l.price, l.markup.value_or(0))), QString()};
            if (i < marks.size()) line.batch = marks[i].batch, line.expires = marks[i].expires, line.vsd = marks[i].vsd;
            d.lines.append(line);
        }
        // A supply dated in a closed month goes in with its note or not at all.
        if (const QString closed = closedSaid(store, date, QStringLiteral("приход по накладной «") + number.trimmed() + QStringLiteral("»")); !closed.isEmpty())
            return *why = closed, false;
        EngineError e;
        const bool stored = writeRows(db, d, &e) && refreshCloses(db, store, kods, date, &e);
        if (!stored) return *why = e.description, false;
        if (!log(db, store, key, QStringLiteral("проведён"), d.name(), &e)) return *why = failureText(e), false;
        return true;
    };
}

namespace {
// The supplies entered so far: the rows in force and the values they replaced.
QList<Line> earlierLines(QList<QDate>* dates)
{
    QList<Line> lines;
    QList<qint32> kods;
    struct Raw {
        qint32 kod;
        double qty, price, nac;
        std::optional<qint32> edi;
        QDate date;
    };
    QList<Raw> raw;
    const auto take = [&](const engine::Cells& c) {
        if (c.isNull(1) || c.real(1) <= 0) return;
        Raw r{qint32(c.integer(0)), c.real(1), c.isNull(2) ? 0 : c.real(2), c.isNull(3) ? 0 : c.real(3), std::nullopt, {}};
        if (!c.isNull(4)) r.edi = qint32(c.integer(4));
        const QVariant d = c.value(5);
        r.date = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.typeId() == QMetaType::QDate ? d.toDate()
                                                                                                            : QDate::fromString(d.toString().left(10), Qt::ISODate);
        if (!r.date.isValid()) return;
        raw.append(r);
        if (!kods.contains(r.kod)) kods.append(r.kod);
    };
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Kol\", \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + Q(paths().tbProdCalc) +
                 QStringLiteral(" WHERE \"ID_Sel\" > 0"),
             {}, take);
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Kol\", \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + Q(QString::fromUtf8(schema::PriceHistoryTable)),
             {}, take);
    const QHash<qint32, ProductUnit> units = Prod_Units(kods, settings::Several_Suppliers());
    for (const Raw& r : raw) {
        const auto own = units.constFind(r.kod);
        const double qty = r.qty / (r.edi ? EdI_Koef(*r.edi) : 1.0) * (own != units.constEnd() ? own->factor : 1.0);
        lines.append({r.kod, std::round(qty * 1000) / 1000, docs::Kopecks(Marked_Up(r.qty * r.price, r.nac)), QString()});
        dates->append(r.date);
    }
    return lines;
}
} // namespace

QDate First_Movement(qint32 store)
{
    QDate first;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT min(\"Date\") FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ?"), {store}, [&](const engine::Cells& c) {
        if (!c.isNull(0)) first = QDate::fromString(c.text(0), Qt::ISODate);
    });
    return first;
}

namespace {
// The supplies dated before the store's first movement (every one for a store that has none):
// what it has not received.
QList<Line> earlierThan(const QDate& first, QList<QDate>* dates)
{
    QList<QDate> all;
    const QList<Line> lines = earlierLines(&all);
    QList<Line> out;
    for (int i = 0; i < lines.size(); ++i)
        if (!first.isValid() || all[i] < first) {
            out.append(lines[i]);
            dates->append(all[i]);
        }
    return out;
}
} // namespace

int Earlier_Supplies(qint32 store)
{
    QList<QDate> dates;
    return int(earlierThan(First_Movement(store), &dates).size());
}

Result Receive_Earlier_Supplies(qint32 store)
{
    Result r;
    const QDate first = First_Movement(store);
    QList<QDate> dates;
    const QList<Line> lines = earlierThan(first, &dates);
    if (lines.isEmpty())
        return r.why = first.isValid() ? QStringLiteral("поставок, записанных раньше первого движения склада (") + first.toString(QStringLiteral("dd.MM.yyyy")) +
                                             QStringLiteral("), нет")
                                       : QStringLiteral("прежних поставок нет"),
               r;
    // One receipt a day, in the order of time: the valuation's layers are the supplies' own.
    QMap<QDate, QList<Line>> byDay;
    for (int i = 0; i < lines.size(); ++i) byDay[dates[i]].append(lines[i]);
    QStringList said;
    QList<qint32> kods;
    for (auto d = byDay.cbegin(); d != byDay.cend(); ++d) {
        const Document doc{QStringLiteral("Приход прежний ") + iso(d.key()), QStringLiteral("Приход"), QStringLiteral("прежние поставки"), d.key(), store, d.value()};
        const Result one = Post(doc);
        if (!one.done) return r.why = one.why, r;
        for (const Line& l : d.value())
            if (!kods.contains(l.kod)) kods.append(l.kod);
    }
    r.done = true;
    r.said = balancesSaid(store, kods);
    return r;
}

Document Requisition_Issue(const requisition::Requisition& req, qint32 store, const QString& number)
{
    Document d{QStringLiteral("Расход ") + iso(req.date) + QLatin1Char(' ') + QString::number(req.point), QStringLiteral("Расход"), number, req.date, store, {}};
    // Every requisition has its number, the one printed on it.
    if (number.trimmed().isEmpty()) d.number = Requisition_Number(store, req.date, d.key);
    for (const requisition::Product& p : req.products)
        if (p.kod > 0 && p.printedQuantity() > 0) d.lines.append({p.kod, -p.printedQuantity(), std::nullopt, QString()});
    return d;
}

Document Partial(const Document& d, const QList<Shortage>& shortages)
{
    Document out = d;
    out.lines.clear();
    QHash<qint32, double> room;
    for (const Shortage& s : shortages) room.insert(s.kod, std::round(s.available * 1000) / 1000);
    for (const Line& l : d.lines) {
        if (!room.contains(l.kod) || l.qty >= 0) {
            out.lines.append(l);
            continue;
        }
        // What there is of a product short, spread over its lines in their order.
        const double take = std::min(-l.qty, room.value(l.kod));
        room[l.kod] -= take;
        if (take > 1e-6) out.lines.append({l.kod, -take, l.value, l.note});
    }
    return out;
}

QString Unique_Key(const QString& head)
{
    // The moment says when; the random part keeps apart two documents made at one moment on
    // two workstations (or one), which a moment alone would make one.
    return head + QLatin1Char(' ') + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
           QUuid::createUuid().toString(QUuid::Id128);
}

Document Count(qint32 store, const QDate& date, const QString& number, const QList<QPair<qint32, double>>& counted)
{
    Document d{Unique_Key(QStringLiteral("Инвентаризация ") + iso(date)), QStringLiteral("Инвентаризация"), number, date, store, {}};
    for (const auto& [kod, qty] : counted) {
        const double booked = quantityBefore(store, kod, date, true);
        const double diff = std::round((qty - booked) * 1000) / 1000;
        if (std::abs(diff) > Tiny)
            d.lines.append({kod, diff, std::nullopt, QStringLiteral("учтено ") + shown(qty) + QStringLiteral(", по книге ") + shown(booked)});
    }
    return d;
}

QList<Balance> Balances(qint32 store, const QDate& at, std::optional<Method> method)
{
    const Method m = method.value_or(Valuation());
    QHash<qint32, Valuer> valuers;
    QList<qint32> kods;
    Select_DB(db::Base::Costing);
    // In the order of time, each row to its product's valuation: the rows up to the date are
    // all that is read (the index on store and date), however long the ledger goes on after it.
    const bool fefo = Fefo();
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Qty\", \"Value\", \"Date\", \"Kind\", \"Годен_До\", \"Партия\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Date\" <= ? ORDER BY \"Date\", \"ID\""),
             {store, iso(at)}, [&](const engine::Cells& c) {
                 const qint32 k = qint32(c.integer(0));
                 auto v = valuers.find(k);
                 if (v == valuers.end()) {
                     v = valuers.insert(k, Valuer(m, fefo));
                     kods.append(k);
                 }
                 Move mv;
                 mv.qty = c.real(1);
                 if (!c.isNull(2)) mv.value = c.real(2);
                 datedMove(c, 3, *v, mv);
                 v->apply(mv);
             });
    const QHash<qint32, QString> names = namesOf(kods);
    QHash<qint32, ProductUnit> units;
    {
        const Transaction read(db::Base::Costing, Transaction::Read);
        units = Prod_Units(kods, settings::Several_Suppliers());
    }
    QList<Balance> out;
    for (qint32 k : kods) {
        const Valuer& v = valuers.find(k).value();
        out.append({k, names.value(k, QString::number(k)), unitName(k, units), std::round(v.qty() * 1000) / 1000, docs::Kopecks(v.value())});
    }
    QCollator byName(QLocale(QLocale::Russian, QLocale::Russia));
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const Balance& a, const Balance& b) { return byName.compare(a.name, b.name) < 0; });
    return out;
}

QList<BatchBalance> Batches(qint32 store, const QDate& at)
{
    QList<qint32> kods;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT DISTINCT \"KodProd\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Date\" <= ? AND (\"Годен_До\" <> '' OR \"Партия\" <> '')"),
             {store, iso(at)}, [&](const engine::Cells& c) { kods.append(qint32(c.integer(0))); });
    QList<BatchBalance> out;
    if (kods.isEmpty()) return out;
    const QHash<qint32, QString> names = namesOf(kods);
    QHash<qint32, ProductUnit> units;
    {
        const Transaction read(db::Base::Costing, Transaction::Read);
        units = Prod_Units(kods, settings::Several_Suppliers());
    }
    const Method m = Valuation();
    const bool fefo = Fefo();
    for (qint32 k : kods) {
        Valuer v(m, fefo);
        for (const Move& mv : movesOf(store, k, at)) v.apply(mv);
        const double unitCost = v.qty() > Tiny ? v.value() / v.qty() : 0;
        for (const Valuer::Layer& l : v.layers())
            if (l.qty > Tiny)
                out.append({k, names.value(k, QString::number(k)), unitName(k, units), l.batch, l.expires, std::round(l.qty * 1000) / 1000,
                            docs::Kopecks(l.qty * (m == Method::Fifo ? l.cost : unitCost))});
    }
    QCollator byName(QLocale(QLocale::Russian, QLocale::Russia));
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const BatchBalance& a, const BatchBalance& b) {
        const int c = byName.compare(a.name, b.name);
        if (c != 0) return c < 0;
        return a.expires.isValid() && (!b.expires.isValid() || a.expires < b.expires);
    });
    return out;
}

int Expiry_Warning_Days()
{
    bool ok = false;
    const int days = settings::Reg_Get(settings::Calc, QStringLiteral("StoreExpiryDays"), QStringLiteral("3")).trimmed().toInt(&ok);
    return ok && days >= 0 ? days : 3;
}

QList<Entry> Movement(qint32 store, qint32 kod, const QDate& from, const QDate& to, std::optional<Method> method)
{
    Valuer v(method.value_or(Valuation()), Fefo());
    QList<Entry> out;
    bool opened = false;
    for (const Move& m : movesOf(store, kod, to)) {
        if (m.date >= from && !opened) {
            out.append({from, QStringLiteral("Остаток на ") + from.toString(QStringLiteral("dd.MM.yyyy")), {}, 0, 0, v.qty(), docs::Kopecks(v.value())});
            opened = true;
        }
        const double moved = v.apply(m);
        if (m.date >= from) out.append({m.date, m.document, m.note, m.qty, docs::Kopecks(moved), std::round(v.qty() * 1000) / 1000, docs::Kopecks(v.value())});
    }
    if (!opened) out.append({from, QStringLiteral("Остаток на ") + from.toString(QStringLiteral("dd.MM.yyyy")), {}, 0, 0, v.qty(), docs::Kopecks(v.value())});
    return out;
}

QList<QPair<QString, QString>> Posted_Documents(qint32 store)
{
    QList<QPair<QString, QString>> out;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Doc\", \"Kind\", \"Number\", \"Date\", max(\"ID\") AS last FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? GROUP BY \"Doc\", \"Kind\", \"Number\", \"Date\" ORDER BY last DESC"),
             {store}, [&](const engine::Cells& c) {
                 out.append({c.text(0), Document{c.text(0), c.text(1), c.text(2), QDate::fromString(c.text(3), Qt::ISODate), store, {}}.name()});
             });
    return out;
}

QHash<qint32, Issued> Issue_Values(qint32 store, const QString& key, std::optional<Method> method)
{
    QHash<qint32, Issued> out;
    QList<qint32> kods;
    QDate last;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Date\" FROM ") + ledger() + QStringLiteral(" WHERE \"Store\" = ? AND \"Doc\" = ?"), {store, key},
             [&](const engine::Cells& c) {
                 if (!kods.contains(qint32(c.integer(0)))) kods.append(qint32(c.integer(0)));
                 const QDate d = QDate::fromString(c.text(1), Qt::ISODate);
                 if (!last.isValid() || d > last) last = d;
             });
    const bool fefo = Fefo();
    for (qint32 k : kods) {
        Valuer v(method.value_or(Valuation()), fefo);
        Issued i;
        for (const Move& m : movesOf(store, k, last)) {
            const double moved = v.apply(m);
            if (m.key != key) continue;
            i.qty -= m.qty;
            i.value -= moved;
        }
        i.qty = std::round(i.qty * 1000) / 1000;
        i.value = docs::Kopecks(i.value);
        out.insert(k, i);
    }
    return out;
}

QString Requisition_Number(qint32 store, const QDate& date, const QString& key)
{
    QString kept;
    int highest = 0;
    Select_DB(db::Base::Costing);
    // The numbers run through the year, per store.
    Each_Row(QStringLiteral("SELECT DISTINCT \"Doc\", \"Number\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ?"),
             {store, iso(QDate(date.year(), 1, 1)), iso(QDate(date.year(), 12, 31))}, [&](const engine::Cells& c) {
                 if (c.text(0) == key) kept = c.text(1).trimmed();
                 bool ok = false;
                 const int n = c.text(1).trimmed().toInt(&ok);
                 if (ok) highest = qMax(highest, n);
             });
    return kept.isEmpty() ? QString::number(highest + 1) : kept;
}

double MonthIssues::total() const
{
    double t = 0;
    for (const Product& p : products) t += p.value;
    // Rounded again because adding amounts already rounded to kopecks can still leave
    // floating-point noise.
    return docs::Kopecks(t);
}

double MonthIssues::Product::printedPrice() const { return qty > 0 ? docs::Kopecks(value / qty) : 0; }
double MonthIssues::Product::printedSum() const { return docs::Kopecks(std::round(qty * 1000) / 1000 * printedPrice()); }

double MonthIssues::printedTotal() const
{
    double t = 0;
    for (const Product& p : products) t += p.printedSum();
    return docs::Kopecks(t);
}

MonthIssues Month_Issues(qint32 store, int year, int month, std::optional<Method> method)
{
    MonthIssues out;
    out.store = store;
    const QDate first(year, month, 1), last = first.addMonths(1).addDays(-1);
    // The products issued that month, then each one's whole history for its values, all as
    // of one moment.
    const Transaction read(db::Base::Costing, Transaction::Read);
    QList<qint32> kods;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT DISTINCT \"KodProd\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ?"),
             {store, iso(first), iso(last)}, [&](const engine::Cells& c) { kods.append(qint32(c.integer(0))); });
    QHash<QDate, int> dayAt;
    Each_Row(QStringLiteral("SELECT DISTINCT \"Date\", \"Number\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ? ORDER BY \"Date\", \"Number\""),
             {store, iso(first), iso(last)}, [&](const engine::Cells& c) {
                 const QDate d = QDate::fromString(c.text(0), Qt::ISODate);
                 if (!dayAt.contains(d)) {
                     dayAt.insert(d, int(out.days.size()));
                     out.days.append({d, {}});
                 }
                 out.days[dayAt.value(d)].numbers.append(c.text(1));
             });
    const QHash<qint32, QString> names = namesOf(kods);
    QHash<qint32, ProductUnit> units;
    units = Prod_Units(kods, settings::Several_Suppliers());
    const QHash<qint32, QList<MonthMove>> moves = movesOfIssued(store, first, last);
    QHash<int, int> placeOfDay; // a day of the month → its place in days
    for (auto d = dayAt.cbegin(); d != dayAt.cend(); ++d) placeOfDay.insert(d.key().day(), d.value());
    // Issues and returns count, receipts and counts do not.
    const bool fefo = Fefo();
    for (qint32 k : kods) {
        MonthIssues::Product p{k, names.value(k, QString::number(k)), unitName(k, units), {}, 0, 0};
        Valuer v(method.value_or(Valuation()), fefo);
        for (const MonthMove& mm : moves.value(k)) {
            const Move& m = mm.move;
            const double moved = v.apply(m);
            if (mm.day == 0 || m.kind.isEmpty()) continue; // before the month; neither an issue nor a return
            // A return on a day with no requisition of the month belongs to none of its rows.
            const auto at = placeOfDay.constFind(mm.day);
            if (at == placeOfDay.cend()) continue;
            p.byDay[*at] -= m.qty;
            p.qty -= m.qty;
            p.value -= moved;
        }
        p.qty = std::round(p.qty * 1000) / 1000;
        p.value = docs::Kopecks(p.value);
        out.products.append(p);
    }
    QCollator byName(QLocale(QLocale::Russian, QLocale::Russia));
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.products.begin(), out.products.end(), [&](const MonthIssues::Product& a, const MonthIssues::Product& b) {
        return byName.compare(a.name, b.name) < 0;
    });
    return out;
}

QHash<QDate, QHash<qint32, Issued>> Point_Issues(qint32 point, const QDate& from, const QDate& to, std::optional<Method> method)
{
    QHash<QDate, QHash<qint32, Issued>> out;
    if (!from.isValid() || !to.isValid() || to < from) return out;
    const qint32 store = Store_Of(point);
    const bool own = !One_Store();
    const QString mine = QStringLiteral(" ") + QString::number(point); // a requisition's key: "Расход <date> <point>"
    const Transaction read(db::Base::Costing, Transaction::Read);
    Select_DB(db::Base::Costing);
    qint32 kod = 0;
    std::optional<Valuer> v;
    // Each product the point's requisitions took, its whole history walked for the values.
    const bool fefo = Fefo();
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Qty\", \"Value\", \"Date\", \"Kind\", \"Doc\", \"Годен_До\", \"Партия\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Date\" <= ? AND \"KodProd\" IN (SELECT \"KodProd\" FROM ") + ledger() +
                 QStringLiteral(" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ?) ORDER BY \"KodProd\", \"Date\", \"ID\""),
             {store, iso(to), store, iso(from), iso(to)}, [&](const engine::Cells& c) {
                 const qint32 k = qint32(c.integer(0));
                 if (k != kod || !v) {
                     kod = k;
                     v.emplace(method.value_or(Valuation()), fefo);
                 }
                 Move m;
                 m.qty = c.real(1);
                 if (!c.isNull(2)) m.value = c.real(2);
                 const QString kind = c.text(4);
                 m.kind = kind;
                 m.date = QDate::fromString(c.text(3), Qt::ISODate);
                 m.expires = QDate::fromString(c.text(6), Qt::ISODate);
                 m.batch = c.text(7);
                 const double moved = v->apply(m);
                 const QString day = c.text(3);
                 if (day < iso(from)) return;
                 const bool issue = kind == QStringLiteral("Расход") && c.text(5) == QStringLiteral("Расход ") + day + mine;
                 const bool back = own && kind == QStringLiteral("Возврат");
                 if (!issue && !back) return;
                 Issued& i = out[QDate::fromString(day, Qt::ISODate)][k];
                 i.qty -= m.qty;
                 i.value -= moved;
             });
    // A return on a day the point took nothing on belongs to no requisition.
    for (auto d = out.begin(); d != out.end();) {
        bool any = false;
        for (auto p = d->begin(); p != d->end(); ++p) {
            p->qty = std::round(p->qty * 1000) / 1000;
            p->value = docs::Kopecks(p->value);
            any = any || p->qty > 0;
        }
        d = any ? std::next(d) : out.erase(d);
    }
    return out;
}

QList<Logged> Journal(qint32 store)
{
    QList<Logged> out;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"At\", \"Who\", \"Doc\", \"Action\", \"Note\" FROM ") + journal() + QStringLiteral(" WHERE \"Store\" = ? ORDER BY \"ID\""),
             {store}, [&](const engine::Cells& c) { out.append({c.text(0), c.text(1), c.text(2), c.text(3), c.text(4)}); });
    return out;
}

} // namespace store
