/*
 * Checks, stores and reads back supplies. Record_Supply first runs a note's lines through
 * Supply_Problems, then in one write transaction moves the values of rows already there into the
 * price history, writes the new ones, adds the invoice and lets the caller's own step join in.
 * Price_History reads what was moved there. Unchosen_Prices finds products with rows of several
 * suppliers, and Keep_Only_Supplier settles such a product by moving the other suppliers' rows to
 * the same history.
 */
#include "core/model/supplies.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"
#include "core/model/products.h"

#include <QHash>
#include <QSet>

#include <cmath>

using namespace db;

namespace {

const QString History = QString::fromUtf8(schema::PriceHistoryTable);

// A markup that was not given is stored as null, which stays distinct from a markup of 0 %.
QVariant orNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

// A limit set to zero, below zero or to something not finite is ignored for 1e9, so a bad setting
// cannot make every line fail.
double Supply_Limit()
{
    const double limit = settings::keys::MaxAmount.number();
    return limit > 0 && std::isfinite(limit) ? limit : 1e9;
}

namespace {
// No kitchen counts, pays or marks up in millionths: such a value is a slip or damage.
constexpr double Least = 1e-6;

// A whole limit below 1e15 is printed as an integer, so 1e9 reads 1000000000; 2.5 goes through
// Num_Text. The size test comes first and keeps the cast to qint64 within range.
QString beyond(const char* what, double limit)
{
    const QString shown = limit < 1e15 && limit == std::floor(limit) ? QString::number(qint64(limit)) : helpers::Num_Text(limit);
    return QString::fromUtf8(what) + QStringLiteral(" больше ") + shown + QStringLiteral(" — такого в поставке не бывает");
}
} // namespace

// Gives the first problem found, not all of them. The finiteness tests stand before the
// comparisons with the limit because NaN compares false with everything and would slip past
// "greater than".
QString Supply_Line_Problem(const SupplyLine& l)
{
    const double limit = Supply_Limit();
    if (l.product <= 0) return QStringLiteral("не выбран продукт");
    if (!std::isfinite(l.quantity) || l.quantity <= 0) return QStringLiteral("количество должно быть больше нуля");
    if (l.quantity > limit) return beyond("количество", limit);
    if (l.quantity < Least) return QStringLiteral("количество меньше миллионной доли единицы");
    if (l.unit <= 0) return QStringLiteral("не выбрана единица измерения");
    if (!std::isfinite(l.price) || l.price < 0) return QStringLiteral("цена не может быть меньше нуля");
    if (l.price > limit) return beyond("цена", limit);
    // A price of exactly 0 is accepted; only a positive one under 1e-6 is refused. Quantity has no
    // such exception, since it must be above 0.
    if (l.price > 0 && l.price < Least) return QStringLiteral("цена меньше миллионной доли рубля");
    // A markup that is absent skips all three markup tests. -100 itself passes, -100.5 does not.
    if (l.markup && (!std::isfinite(*l.markup) || *l.markup < -100)) return QStringLiteral("наценка не может быть меньше -100 %");
    if (l.markup && *l.markup > limit) return beyond("наценка", limit);
    if (l.markup && *l.markup != 0 && std::fabs(*l.markup) < Least) return QStringLiteral("наценка меньше миллионной доли процента");
    return {};
}

namespace {
// Opens its own query, so it leaves the recordset and the selected base changed; a caller that
// goes on reading must select and open again.
bool exists(db::Base base, const QString& table, const QString& key, qint32 value)
{
    Select_DB(base);
    Open_Query(QStringLiteral("SELECT 1 AS x FROM ") + Q(table) + QStringLiteral(" WHERE ") + Q(key) + QStringLiteral(" = ?"), {value});
    return Rec_Count() > 0;
}
} // namespace

// Collects faults rather than stopping at the first, so the user can mend the whole note at once.
// A supplier of 0 or less is not looked up here: Record_Supply refuses it before calling.
QList<SupplyFault> Supply_Problems(qint32 supplier, const QList<SupplyLine>& lines)
{
    const Paths& p = paths();
    QList<SupplyFault> faults;
    // What a line names must be in the bases, whoever made the line: a window's list, a file
    // or another program.
    if (supplier > 0 && !exists(db::Base::Costing, p.Table_Client, QStringLiteral("ID"), supplier))
        faults.append({-1, QStringLiteral("поставщика с кодом ") + QString::number(supplier) + QStringLiteral(" нет в списке поставщиков")});
    QHash<qint32, bool> products, units;
    for (int i = 0; i < lines.size(); ++i) {
        const SupplyLine& l = lines[i];
        const QString why = Supply_Line_Problem(l);
        if (!why.isEmpty()) {
            faults.append({i, why});
            // A line with a fault of its own is not looked up: its product or unit may be 0, and a
            // second message would only repeat the first.
            continue;
        }
        // Each code is looked up once per note: fifty lines in one unit ask the base for that unit
        // a single time.
        if (!products.contains(l.product)) products.insert(l.product, exists(db::Base::Products, p.tbProd, QStringLiteral("Код"), l.product));
        if (!units.contains(l.unit)) units.insert(l.unit, exists(db::Base::Costing, p.tbEDI, QStringLiteral("ID"), l.unit));
        // Product and unit are judged separately, so one line can yield two faults.
        if (!products.value(l.product)) faults.append({i, QStringLiteral("продукта с кодом ") + QString::number(l.product) + QStringLiteral(" нет в базе продуктов")});
        if (!units.value(l.unit)) faults.append({i, QStringLiteral("единицы измерения с кодом ") + QString::number(l.unit) + QStringLiteral(" нет в списке единиц")});
    }
    return faults;
}

// The outcome is complete only when stored is true. Each path that fails after the transaction
// opens returns before commit, so the note is stored whole or not at all.
SupplyOutcome Record_Supply(const QDate& date, qint32 supplier, const QString& number, const QList<SupplyLine>& lines, const AlsoStored& also)
{
    SupplyOutcome out;
    if (!date.isValid()) return out.error = QStringLiteral("не указана дата поставки"), out;
    if (supplier <= 0) return out.error = QStringLiteral("не выбран поставщик"), out;
    if (lines.isEmpty()) return out.error = QStringLiteral("в поставке нет строк"), out;
    // Whatever stops it, nothing of the note is stored, and the outcome counts nothing.
    Failures unread;
    // Wipes the counts as well as setting the reason: if the third line fails after two were
    // added, the caller gets added 0, not 2.
    const auto notStored = [&](const QString& why) {
        out = {};
        out.error = why;
        return out;
    };
    const QList<SupplyFault> faults = Supply_Problems(supplier, lines);
    // Asked before the faults are told: a lookup that could not be read looks just like a code
    // that is not in the base, and the user would be told the wrong thing.
    if (unread.any()) return notStored(failureText(unread.first()));
    if (!faults.isEmpty()) {
        QStringList said;
        for (const SupplyFault& f : faults) said.append(f.line < 0 ? f.why : QStringLiteral("строка ") + QString::number(f.line + 1) + QStringLiteral(": ") + f.why);
        return out.error = said.join(QChar(13)), out;
    }

    const Paths& p = paths();
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return notStored(failureText(tx.error()));
    QSqlDatabase& base = *Layer::global().currentDatabase();
    EngineError e;
    const QDateTime day = date.startOfDay();
    // Taken once, so the rows replaced by one note carry the same moment in the history.
    const QDateTime now = QDateTime::currentDateTime();
    double total = 0;
    for (const SupplyLine& l : lines) {
        // The supplier's markup is not part of the sum: 2 at 50 and 3 at 10 give 130 whatever the
        // markups are.
        total += l.quantity * l.price;
        Select_DB(db::Base::Costing);
        // Asked anew for each line, so a product listed twice in one note meets the row its first
        // line wrote: the first values go to the history, the second stay, and the outcome counts
        // one added and one replaced.
        Open_Query(QStringLiteral("SELECT \"ID\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\" FROM ") + Q(p.tbProdCalc) +
                       QStringLiteral(" WHERE \"ID_Sel\" = ? AND \"KodProd\" = ?") + engine::orderNatural(),
                   {supplier, l.product});
        // Must precede the row count: a failed read would pass for "no such row" and the branch
        // below would insert a second row for the pair.
        if (unread.any()) return notStored(failureText(unread.first()));
        if (Rec_Count() > 0) {
            // A base may hold the pair twice from older days: the first row is the one
            // shown and priced; it takes the new values.
            Move_First();
            // The row is updated by this ID, not by product and supplier, so a second row of the
            // same pair is left as it was.
            const QVariant id = Fld(QStringLiteral("ID"));
            // The old values are copied out before the update, in the order of the columns named
            // in the INSERT below.
            const QVariantList before{l.product, supplier, Fld(QStringLiteral("Kol")), Fld(QStringLiteral("Price")), Fld(QStringLiteral("Nac")),
                                      Fld(QStringLiteral("Date")), Fld(QStringLiteral("EdI")), now};
            if (!engine::exec(base,
                              QStringLiteral("INSERT INTO ") + Q(History) +
                                  QStringLiteral(" (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\", \"Replaced\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              before, &e) ||
                !engine::exec(base,
                              QStringLiteral("UPDATE ") + Q(p.tbProdCalc) + QStringLiteral(" SET \"Kol\" = ?, \"Price\" = ?, \"Nac\" = ?, \"Date\" = ?, \"EdI\" = ? WHERE \"ID\" = ?"),
                              {l.quantity, l.price, orNull(l.markup), day, l.unit, id}, &e))
                return notStored(failureText(e));
            ++out.replaced;
        } else {
            if (!engine::exec(base,
                              QStringLiteral("INSERT INTO ") + Q(p.tbProdCalc) +
                                  QStringLiteral(" (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {l.product, supplier, l.quantity, l.price, orNull(l.markup), day, l.unit}, &e))
                return notStored(failureText(e));
            ++out.added;
        }
    }
    // A blank number is stored as null; a longer one is trimmed and cut to 20 characters. The
    // remark records how many lines the note had.
    if (!engine::exec(base, QStringLiteral("INSERT INTO ") + Q(p.tbNakl) + QStringLiteral(" (\"Nom\", \"Date\", \"ID_Sel\", \"Summa\", \"Prim\") VALUES (?, ?, ?, ?, ?)"),
                      {number.trimmed().isEmpty() ? QVariant() : QVariant(number.trimmed().left(20)), day, supplier, total,
                       QStringLiteral("строк: ") + QString::number(lines.size())},
                      &e))
        return notStored(failureText(e));
    if (also) {
        QString why;
        // Runs last, inside the still open transaction, so a refusal here also undoes the supply
        // rows and the invoice. A read that failed meanwhile counts as a refusal too, and its text
        // is told before the step's own.
        if (!also(base, &why) || unread.any()) return notStored(unread.any() ? failureText(unread.first()) : why);
    }
    if (!tx.commit()) return notStored(failureText(tx.error()));
    // Set only after the commit, so a caller may take it as proof that the note is in the base.
    out.stored = true;
    return out;
}

namespace {
// Shared by both lists; the name argument is the column the text comes from. Rows are addressed
// from 1, hence i + 1.
QList<NamedCode> namedCodes(const QString& table, const QString& name)
{
    QList<NamedCode> out;
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"ID\", ") + Q(name) + QStringLiteral(" FROM ") + Q(table) + engine::orderNatural());
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        out.append({Fld(name).toString(), Fld(QStringLiteral("ID")).toInt()});
    }
    return out;
}
} // namespace

QList<NamedCode> Supplier_List() { return namedCodes(paths().Table_Client, QStringLiteral("l1")); }

QList<NamedCode> Unit_List() { return namedCodes(paths().tbEDI, QStringLiteral("Pref")); }

QList<PriceHistoryRow> Price_History(qint32 product, qint32 supplier)
{
    QList<PriceHistoryRow> rows;
    Select_DB(db::Base::Costing);
    // A base without the history table gives an empty list rather than a failed query.
    if (!tbExist(History)) return rows;
    // The left join keeps a row whose unit is no longer in the list of units; its unit name then
    // comes out empty.
    Open_Query(QStringLiteral("SELECT h.\"Price\", h.\"Nac\", h.\"Kol\", h.\"Date\", h.\"Replaced\", u.\"Pref\" FROM ") + Q(History) + QStringLiteral(" h LEFT JOIN ") +
                   Q(paths().tbEDI) + QStringLiteral(" u ON u.\"ID\" = h.\"EdI\" WHERE h.\"KodProd\" = ? AND h.\"ID_Sel\" = ? ORDER BY h.\"ID\" DESC"),
               {product, supplier});
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        PriceHistoryRow r;
        r.date = Fld(QStringLiteral("Date")).toDateTime().date();
        // Price, markup and quantity stay QVariant so that a null, such as a markup never given,
        // can be told from 0.
        r.price = Fld(QStringLiteral("Price"));
        r.markup = Fld(QStringLiteral("Nac"));
        r.quantity = Fld(QStringLiteral("Kol"));
        r.unit = Fld(QStringLiteral("Pref")).toString();
        r.replaced = Fld(QStringLiteral("Replaced")).toDateTime();
        rows.append(r);
    }
    return rows;
}

// Answers only while the setting is None; with another choice the costing knows which row to take
// and there is nothing to ask.
QList<UnchosenPrice> Unchosen_Prices(const QList<qint32>& products)
{
    QList<UnchosenPrice> out;
    if (settings::Several_Suppliers() != settings::SeveralSuppliers::None) return out;
    QHash<qint32, QString> names;
    for (const NamedCode& s : Supplier_List()) names.insert(s.code, s.name);
    QSet<qint32> seen;
    for (qint32 product : products) {
        // A product used by several dishes is examined and reported once.
        if (seen.contains(product)) continue;
        seen.insert(product);
        UnchosenPrice u;
        u.product = product;
        QSet<qint32> ids;
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"ID_Sel\" FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0") +
                     engine::orderNatural(),
                 {product}, [&](const engine::Cells& r) {
                     const qint32 id = qint32(r.integer(0));
                     // Two rows of one supplier are no choice to make: rows of suppliers 3, 3 and
                     // 5 give two names, rows 3 and 3 give one and the product is skipped below.
                     if (ids.contains(id)) return;
                     ids.insert(id);
                     // A supplier missing from the list is shown by its code, so the row is still
                     // visible as a choice.
                     u.suppliers.append({names.value(id, QString::number(id)), id});
                 });
        if (u.suppliers.size() < 2) continue;
        // Looked up only for products that are reported, not for each one asked about.
        u.name = Shown_Names({product}).value(product, QString::number(product));
        out.append(u);
    }
    return out;
}

// Works on rows with a supplier above 0 other than the chosen one. With rows of suppliers 0, 3, 5
// and 7 and supplier 5 chosen, 3 and 7 go to the history while 0 and 5 stay.
bool Keep_Only_Supplier(qint32 product, qint32 supplier, QString* why)
{
    const Paths& p = paths();
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase& base = *Layer::global().currentDatabase();
    EngineError e;
    const QDateTime now = QDateTime::currentDateTime();
    // Copy before delete: both use the same condition, so in the other order nothing would be left
    // to copy. The two conditions must change together, or rows are lost or kept twice. The first
    // bind fills the selected "Replaced" value.
    const bool done =
        engine::exec(base,
                     QStringLiteral("INSERT INTO ") + Q(History) +
                         QStringLiteral(" (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\", \"Replaced\") SELECT \"KodProd\", \"ID_Sel\", "
                                        "\"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\", ? FROM ") +
                         Q(p.tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0 AND \"ID_Sel\" <> ?"),
                     {now, product, supplier}, &e) &&
        engine::exec(base, QStringLiteral("DELETE FROM ") + Q(p.tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0 AND \"ID_Sel\" <> ?"),
                     {product, supplier}, &e) &&
        tx.commit();
    // When neither statement left an error, the commit is what failed, so the transaction is asked
    // for the reason.
    if (!done) *why = e.isError() ? failureText(e) : failureText(tx.error());
    return done;
}
