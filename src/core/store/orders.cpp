/*
 * Turns saved menus into supplier orders, keeps a sent order in the costing base and compares a
 * later delivery with it. Make gathers product needs by day from the requisitions, finds a
 * supplier and its terms for a product, takes off the opening stock and groups the remaining lines
 * by delivery day and supplier. Send stores such an order under store, supplier and date, the same
 * three values Against_Order looks it up by. Save_Order writes it out as a sheet. Writers report
 * failure by returning false with a text in why.
 */
#include "core/store/orders.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/pricing.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"
#include "core/documents/card_sums.h"
#include "core/menu/menu_store.h"
#include "core/model/menu_structures.h"
#include "core/documents/sheet.h"
#include "core/store/ledger.h"
#include "core/store/requisition.h"

#include <QHash>
#include <QMap>

#include <cmath>

using namespace db;

namespace orders {

namespace {

QString terms() { return Q(QString::fromUtf8(schema::OrderTermsTable)); }
QString expected() { return Q(QString::fromUtf8(schema::OrdersTable)); }
// Send writes the delivery date in this form and Against_Order searches by it, so both must keep
// using the same text.
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
// Fixed places with a decimal comma, for messages: 22.5 with two places becomes 22,50.
QString shown(double v, int places) { return QString::number(v, 'f', places).replace(QLatin1Char('.'), QLatin1Char(',')); }

} // namespace

// Rounded per line, so the printed sums add up to the printed total: 1.235 at 20.50 is 25.3175,
// kept as 25.32.
double Line::sum() const { return docs::Kopecks(qty * price); }

// Adds the sums already rounded; the last rounding clears what binary addition leaves behind.
double Order::total() const
{
    double t = 0;
    for (const Line& l : lines) t += l.sum();
    return docs::Kopecks(t);
}

// With no row for the pair the defaults stay: zero pack and zero days, which Make reads as any
// quantity in one delivery. Null columns read the same way.
Terms Terms_Of(qint32 supplier, qint32 kod)
{
    Terms t;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Упаковка\", \"Хранится_Дней\" FROM ") + terms() + QStringLiteral(" WHERE \"Поставщик\" = ? AND \"KodProd\" = ?"),
             {supplier, kod}, [&](const engine::Cells& c) {
                 t.pack = c.isNull(0) ? 0 : c.real(0);
                 t.keeps = c.isNull(1) ? 0 : int(c.integer(1));
             });
    return t;
}

// Replaces the pair's row by a delete and an insert under one commit, so it works whether or not
// terms existed before. The caller must pass a valid why, as it is written without a check.
bool Set_Terms(qint32 supplier, qint32 kod, const Terms& t, QString* why)
{
    // NaN compares false with everything, so the finite test is needed beside the sign test. The
    // comma stores the message first and then returns false.
    if (t.pack < 0 || !std::isfinite(t.pack) || t.keeps < 0) return *why = QStringLiteral("упаковка и срок хранения не могут быть меньше нуля"), false;
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    const bool ok = engine::exec(*db, QStringLiteral("DELETE FROM ") + terms() + QStringLiteral(" WHERE \"Поставщик\" = ? AND \"KodProd\" = ?"), {supplier, kod}, &e) &&
                    engine::exec(*db,
                                 QStringLiteral("INSERT INTO ") + terms() + QStringLiteral(" (\"Поставщик\", \"KodProd\", \"Упаковка\", \"Хранится_Дней\") VALUES (?, ?, ?, ?)"),
                                 {supplier, kod, t.pack, t.keeps}, &e);
    if (!ok) return *why = failureText(e), false;
    if (!tx.commit()) return *why = failureText(tx.error()), false;
    return true;
}

// Works in passes: needs by day, suppliers and terms, opening stock, then deliveries product by
// product. Problems with a day or a product go to notes and the rest is still planned.
Plan Make(qint32 point, const QDate& from, const QDate& to)
{
    Plan plan;
    // Each day's need of each product, from the day's saved menu and its portions.
    QMap<QDate, QHash<qint32, double>> needs;
    QHash<qint32, QPair<QString, QString>> named; // name and unit
    QHash<qint32, double> priceOf;
    // Both ends are included. With from after to the loop does not run and the plan holds just the
    // note about no menus.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        Menu menu;
        if (menu_store::Read_Menu(menu, d, point).isEmpty()) continue;
        const requisition::Requisition r = requisition::Make(menu, d, point, QString());
        // A failed read makes the whole requisition untrue, so none of its products may enter the
        // needs; the day is named in the notes instead.
        if (!r.failure.isEmpty()) {
            plan.notes.append(d.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": ") + r.failure);
            continue;
        }
        for (const QString& w : r.withoutPortions)
            plan.notes.append(d.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": не заданы порции — ") + w);
        for (const requisition::Product& p : r.products) {
            // Code 0 is a line that names no product and so has no supplier to look up. Quantity
            // stays 0 for a product found just in dishes without portions.
            if (p.kod <= 0 || p.quantity <= 0) continue;
            needs[d][p.kod] += p.quantity;
            named.insert(p.kod, {p.name, p.unit});
            // A later day replaces the price of an earlier one, so the order carries the price
            // from the last day that needs the product.
            priceOf.insert(p.kod, p.price);
        }
    }
    // Past this point there is at least one product code, so the IN list built below cannot be
    // empty.
    if (needs.isEmpty()) {
        plan.notes.append(QStringLiteral("С ") + from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") + to.toString(QStringLiteral("dd.MM.yyyy")) +
                          QStringLiteral(" нет сохранённых меню с порциями"));
        return plan;
    }
    QList<qint32> kods = named.keys();
    std::sort(kods.begin(), kods.end());
    // Each product's supplier: that of its latest supply row; the supplier's terms.
    QHash<qint32, qint32> supplierOf;
    QHash<qint32, QString> supplierName;
    Select_DB(Base::Costing);
    QStringList marks;
    QVariantList binds;
    for (qint32 k : kods) marks.append(QStringLiteral("?")), binds.append(k);
    // Rows come in rising ID and a later insert overwrites an earlier one, which leaves the
    // supplier of the newest row. Leaving out ID_Sel of 0 and below lets 0 mean "no supplier"
    // later on.
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"ID_Sel\" FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"ID_Sel\" > 0 AND \"KodProd\" IN (") +
                 marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY \"ID\""),
             binds, [&](const engine::Cells& c) { supplierOf.insert(qint32(c.integer(0)), qint32(c.integer(1))); });
    Each_Row(QStringLiteral("SELECT \"ID\", \"l1\" FROM ") + Q(paths().Table_Client), {},
             [&](const engine::Cells& c) { supplierName.insert(qint32(c.integer(0)), c.text(1)); });
    QHash<qint32, Terms> termsOf;
    Each_Row(QStringLiteral("SELECT \"Поставщик\", \"KodProd\", \"Упаковка\", \"Хранится_Дней\" FROM ") + terms(), {}, [&](const engine::Cells& c) {
        const qint32 k = qint32(c.integer(1));
        // Terms agreed with another supplier of the same product are passed over; those of the
        // supplier chosen above are kept.
        if (supplierOf.value(k) == qint32(c.integer(0))) termsOf.insert(k, {c.isNull(2) ? 0 : c.real(2), c.isNull(3) ? 0 : int(c.integer(3))});
    });
    // What the store holds at the start goes to the first days' needs.
    QHash<qint32, double> held;
    // The balance is taken at the day before the period. A negative one is left out, as it would
    // otherwise raise the need.
    for (const store::Balance& b : store::Balances(store::Store_Of(point), from.addDays(-1)))
        if (b.qty > 0) held.insert(b.kod, b.qty);
    // QMap keys come sorted by date, which the delivery windows below rely on.
    const QList<QDate> days = needs.keys();
    QMap<QPair<QDate, qint32>, Order> bySupplierDay;
    for (qint32 k : kods) {
        const qint32 supplier = supplierOf.value(k);
        if (!supplier) {
            plan.notes.append(QStringLiteral("«") + named.value(k).first + QStringLiteral("»: нет поставщика (нет ни одной поставки)"));
            continue;
        }
        const Terms t = termsOf.value(k);
        // Carried from one delivery of the product to the next, so stock used for early days is
        // not counted again.
        double left = held.value(k);
        // The days the product is needed, in deliveries of at most the days it keeps.
        int i = 0;
        while (i < days.size()) {
            // A window must open on a day that needs the product, otherwise the keeping days would
            // be counted from too early a date.
            if (!needs[days[i]].contains(k)) {
                ++i;
                continue;
            }
            const QDate first = days[i];
            // The first day counts as one of the keeping days. With 3 days and needs on the 1st,
            // 2nd and 5th, the first window runs to the 3rd and takes two days; the next opens on
            // the 5th. Without a limit one window reaches the end of the period.
            const QDate last = t.keeps > 0 ? first.addDays(t.keeps - 1) : to;
            double need = 0;
            QDate upTo = first;
            // Moves i past the window, which holds at least its first day, so the outer loop
            // always advances. upTo stops at the last day with a need, not at the window's end.
            for (; i < days.size() && days[i] <= last; ++i)
                if (const double q = needs[days[i]].value(k); q > 0) need += q, upTo = days[i];
            // With 5 in stock and windows needing 3 and 4, the first is covered in full and the
            // second orders 2.
            const double fromStore = std::min(left, need);
            left -= fromStore;
            need -= fromStore;
            // A remainder this small is subtraction noise, and would otherwise become a whole pack
            // or an extra thousandth.
            if (need <= 1e-9) continue;
            Line l;
            l.kod = k;
            l.name = named.value(k).first;
            l.unit = named.value(k).second;
            l.need = std::round(need * 1000) / 1000;
            l.pack = t.pack;
            if (t.pack > 0) {
                // Whole packs, never less than the need (a need of exactly n packs is n).
                l.packs = int(std::ceil(need / t.pack - 1e-9));
                l.qty = std::round(l.packs * t.pack * 1000) / 1000;
            } else {
                // Rounds up, unlike the need shown beside it: 1.2341 is ordered as 1.235. The
                // subtraction keeps an exact thousandth from being pushed up by binary noise.
                l.qty = std::ceil(need * 1000 - 1e-6) / 1000;
            }
            l.price = docs::Kopecks(priceOf.value(k));
            // The first line for a day and supplier creates the order, later ones join it. A
            // product's windows open on different days, so it has at most one line in an order.
            // The key also gives the order of plan.orders.
            Order& o = bySupplierDay[{first.addDays(-1), supplier}];
            o.supplier = supplier;
            o.supplierName = supplierName.value(supplier, QString::number(supplier));
            o.delivery = first.addDays(-1);
            if (!o.from.isValid() || first < o.from) o.from = first;
            // Lines of one order share their first day, since the key is derived from it, but
            // their last days may differ; the range grows to the latest.
            if (!o.to.isValid() || upTo > o.to) o.to = upTo;
            o.lines.append(l);
        }
    }
    for (const Order& o : bySupplierDay) plan.orders.append(o);
    return plan;
}

// The delete and the insert share one transaction, so a resent order takes the place of the old
// one in a single commit and dropped products do not linger.
bool Send(qint32 point, const Order& o, QString* why)
{
    const qint32 store = store::Store_Of(point);
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    QList<QVariantList> rows;
    // Just the quantity and price are kept with the code; packs, need and names are not stored and
    // cannot be read back from here.
    for (const Line& l : o.lines) rows.append({store, o.supplier, iso(o.delivery), l.kod, l.qty, l.price});
    const bool ok = engine::exec(*db, QStringLiteral("DELETE FROM ") + expected() + QStringLiteral(" WHERE \"Store\" = ? AND \"Поставщик\" = ? AND \"Дата\" = ?"),
                                 {store, o.supplier, iso(o.delivery)}, &e) &&
                    engine::insertRows(*db, QString::fromUtf8(schema::OrdersTable), {"Store", "Поставщик", "Дата", "KodProd", "Qty", "Price"}, rows, &e);
    if (!ok) return *why = failureText(e), false;
    if (!tx.commit()) return *why = failureText(tx.error()), false;
    return true;
}

// Brings the delivery into the products' own units, merges repeated lines, then compares product
// by product. Quantity and price are checked separately, so one product can give two messages.
QStringList Against_Order(qint32 store, qint32 supplier, const QDate& day, const QList<SupplyLine>& lines)
{
    struct Want {
        double qty = 0, price = 0;
    };
    QMap<qint32, Want> ordered;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Qty\", \"Price\" FROM ") + expected() + QStringLiteral(" WHERE \"Store\" = ? AND \"Поставщик\" = ? AND \"Дата\" = ?"),
             {store, supplier, iso(day)}, [&](const engine::Cells& c) {
                 Want& w = ordered[qint32(c.integer(0))];
                 w.qty += c.real(1);
                 w.price = c.real(2);
             });
    // No stored order means nothing to compare with, so the delivery's products are not reported
    // as unordered.
    if (ordered.isEmpty()) return {};
    QList<qint32> kods = ordered.keys();
    QMap<qint32, Want> came;
    QList<qint32> supplied;
    for (const SupplyLine& l : lines) supplied.append(l.product);
    // A note's quantity and price in the product's own unit, as the store receives them.
    const QHash<qint32, ProductUnit> units = Prod_Units(supplied, settings::Several_Suppliers());
    for (const SupplyLine& l : lines) {
        const auto own = units.constFind(l.product);
        // Quantity is multiplied by this ratio and price divided by it, which keeps their product
        // the same: at 0.5, a quantity of 10 at a marked-up 30 becomes 5 at 60. A product without
        // a known unit uses a factor of 1.
        const double toOwn = (own != units.constEnd() ? own->factor : 1.0) / EdI_Koef(l.unit);
        const double qty = l.quantity * toOwn, price = toOwn > 0 ? Marked_Up(l.price, l.markup.value_or(0)) / toOwn : 0;
        Want& w = came[l.product];
        // Average price weighted by quantity, computed before the quantity is added: 10 at 20 and
        // 30 at 24 give 23. When the quantities do not add up to more than zero, this line's price
        // is taken.
        w.price = w.qty + qty > 0 ? (w.price * w.qty + price * qty) / (w.qty + qty) : price;
        w.qty += qty;
        // Ordered products come first by code, then the unordered ones as the note lists them; the
        // messages follow this sequence.
        if (!kods.contains(l.product)) kods.append(l.product);
    }
    const QHash<qint32, QString> names = [&] {
        QHash<qint32, QString> out;
        QStringList marks;
        QVariantList binds;
        for (qint32 k : kods) marks.append(QStringLiteral("?")), binds.append(k);
        // The orders were read from the costing base, while product names are in the products
        // base, so it has to be selected before this query.
        Select_DB(Base::Products);
        // The second name is preferred unless blank. A code with no row here is shown by its
        // number.
        Each_Row(QStringLiteral("SELECT \"Код\", \"Имя\", \"Имя2\" FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE \"Код\" IN (") + marks.join(QLatin1Char(',')) +
                     QLatin1Char(')'),
                 binds, [&](const engine::Cells& c) { out.insert(qint32(c.integer(0)), c.text(2).trimmed().isEmpty() ? c.text(1) : c.text(2)); });
        return out;
    }();
    QStringList said;
    for (qint32 k : kods) {
        const QString name = QStringLiteral("«") + names.value(k, QString::number(k)) + QStringLiteral("»: ");
        const bool wanted = ordered.contains(k), got = came.contains(k);
        if (wanted && !got) said.append(name + QStringLiteral("заказан, не поставлен"));
        else if (!wanted) said.append(name + QStringLiteral("не заказан"));
        else {
            const Want& w = ordered.value(k);
            const Want& g = came.value(k);
            // Half of the last digit shown: 10.0004 against 10 passes, 10.001 does not.
            if (std::abs(w.qty - g.qty) > 0.0005)
                said.append(name + QStringLiteral("заказано ") + shown(w.qty, 3) + QStringLiteral(", поставлено ") + shown(g.qty, 3));
            // Both prices are first rounded to the kopeck, so an averaged price differing by a
            // fraction of one passes; the tolerance then absorbs binary noise.
            if (std::abs(docs::Kopecks(w.price) - docs::Kopecks(g.price)) > 0.005)
                said.append(name + QStringLiteral("цена ") + shown(g.price, 2) + QStringLiteral(", по заказу ") + shown(w.price, 2));
        }
    }
    return said;
}

bool Save_Order(const QString& file, const QString& pointName, const Order& o, QString* why)
{
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    s.name(QStringLiteral("Заказ"));
    s.put(1, 1, QStringLiteral("Заказ поставщику"));
    s.bold(1, 1);
    s.put(2, 1, QStringLiteral("Поставщик"));
    s.put(2, 2, o.supplierName);
    s.put(3, 1, QStringLiteral("Получатель"));
    s.put(3, 2, pointName);
    s.put(4, 1, QStringLiteral("Дата поставки"));
    s.put(4, 2, o.delivery.toString(QStringLiteral("dd.MM.yyyy")));
    s.put(5, 1, QStringLiteral("На меню"));
    s.put(5, 2, o.from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" – ") + o.to.toString(QStringLiteral("dd.MM.yyyy")));
    const char* const captions[] = {"№", "Продукт", "Код", "Ед.", "Упаковка", "Упаковок", "Количество", "Цена, руб.", "Сумма, руб."};
    s.captions(7, captions);
    // Lines start right under the captions in row 7; the numbering below subtracts that 7, so the
    // two must move together.
    int row = 8;
    for (const Line& l : o.lines) {
        s.number(row, 1, row - 7, QStringLiteral("0"));
        s.put(row, 2, l.name);
        s.number(row, 3, l.kod, QStringLiteral("0"));
        s.put(row, 4, l.unit);
        // Without a pack both cells stay blank instead of showing zeros.
        if (l.pack > 0) {
            s.number(row, 5, l.pack, QStringLiteral("0.###"));
            s.number(row, 6, l.packs, QStringLiteral("0"));
        }
        s.number(row, 7, l.qty, QStringLiteral("0.000"));
        s.number(row, 8, l.price, QStringLiteral("0.00"));
        s.number(row, 9, l.sum(), QStringLiteral("0.00"));
        ++row;
    }
    // The loop leaves row on the first free one, so the total sits directly under the last line.
    s.put(row, 2, QStringLiteral("Итого"));
    s.bold(row, 2);
    s.number(row, 9, o.total(), QStringLiteral("0.00"));
    return s.save(file, QStringLiteral("Заказ поставщику"));
}

} // namespace orders
