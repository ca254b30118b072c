#include "core/costing/pricing.h"

#include "core/data/connection_layer.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/engine.h"

#include <QDateTime>
#include <QSet>
#include <QVector>

#include <functional>

#include <optional>

using namespace db;

double EdI_Koef(qint32 id)
{
    Select_DB(db::Base::Costing);
    int n = 0;
    QVariant k;
    Each_Row(QStringLiteral("SELECT \"Koef\" FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE \"ID\" = ?"), {id}, [&](const engine::Cells& row) {
        if (++n == 1) k = row.value(0);
    });
    if (n != 1) return 1;
    // A unit without a factor changes nothing.
    if (k.isNull() || !k.isValid()) return 1;
    return k.toDouble();
}

std::optional<double> Unit_Factor(qint32 id)
{
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"Koef\" FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE \"ID\" = ?"), {id});
    if (Rec_Count() != 1) return std::nullopt;
    return Fld(QStringLiteral("Koef")).toDouble();
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor)
{
    // The global markup is read from the settings on every call here; a loop over many lines
    // should read it once and use the overload that takes it.
    return Prod_Price(idSel, kod, withSupplierMarkup, idReal, withUnitFactor, settings::Global_Nac());
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac)
{
    // With None, a product that has more than one supply row is priced 0.
    return Prod_Price(idSel, kod, withSupplierMarkup, idReal, withUnitFactor, globalNac, settings::SeveralSuppliers::None);
}

namespace {

struct Supply {
    double price = 0; // with the supplier's markup as asked
    // Stays 1 for a supply without a unit; priceFrom overwrites it for the others before any price
    // is multiplied.
    double factor = 1;
    // Empty when the row names no unit, which is different from a unit whose factor is missing.
    std::optional<qint32> edi;
    QVariant stored; // the supply's date as kept: read only where the latest is chosen
    QDateTime date() const;
};

// A supply's date as the base keeps it: a date-time, or its text with "T" or a space, or
// dd.mm.yyyy as a user may have typed it into an old base.
QDateTime supplyDate(const QVariant& v)
{
    // Gives a null date-time for whatever can't be read as a date, and latestOf relies on that to
    // pass over undated supplies.
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    // Nineteen characters hold a date and time down to the second, so fractions and anything after
    // them are cut: "2024-03-05 14:30:00.250" becomes "2024-03-05T14:30:00".
    QString t = v.toString().trimmed().left(19);
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime d = QDateTime::fromString(t, Qt::ISODate);
    // When the whole text is no ISO date-time, its first ten characters are tried as a date alone,
    // taken at the start of the day; "05.03.2024 10:00" thus loses its time.
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy")).startOfDay();
    return d.isValid() ? d : QDateTime();
}

// Price, Nac, EdI, Date from column at on, as the queries ask them.
Supply supplyRow(const engine::Cells& row, bool withSupplierMarkup, int at = 0)
{
    Supply s;
    s.price = row.isNull(at) ? 0 : row.real(at);
    if (withSupplierMarkup && !row.isNull(at + 1)) s.price = Marked_Up(s.price, row.real(at + 1));
    s.stored = row.value(at + 3);
    if (!row.isNull(at + 2)) s.edi = qint32(row.integer(at + 2));
    return s;
}

QDateTime Supply::date() const { return supplyDate(stored); }

// The point of sale's rules of a product: how many, and the first one's markup.
struct Rules {
    int count = 0;
    QVariant nac;
};

// The price from a product's supply rows in the base's order (all suppliers', or one's when
// oneSupplier), its unit factors, its rules at the point (when one was asked) and the global
// markup: the one rule every price is made by.
// The newest dated supply of rows; of equal dates the one entered last.
int latestOf(const QVector<Supply>& rows)
{
    // Needs at least one row. The first row is the starting choice even when undated, so if no row
    // has a readable date, index 0 is returned.
    int at = 0;
    QDateTime latest = rows[0].date();
    for (int i = 1; i < int(rows.size()); ++i) {
        const QDateTime d = rows[i].date();
        // A dated row beats an undated one, and ">=" lets a later row win a tie, which is why the
        // rows must arrive in the base's own order.
        if (!d.isNull() && (latest.isNull() || d >= latest)) {
            at = i;
            latest = d;
        }
    }
    return at;
}

double priceFrom(QVector<Supply>& rows, bool oneSupplier, settings::SeveralSuppliers several, bool withUnitFactor,
                 const std::function<double(qint32)>& factorOf, const Rules* point, double globalNac)
{
    const int n = int(rows.size());
    if (n < 1 || (n > 1 && (oneSupplier || several == settings::SeveralSuppliers::None))) return 0;
    for (Supply& s : rows)
        if (s.edi) s.factor = factorOf(*s.edi);

    double price = 0, factor = 1;
    if (n == 1) {
        price = rows[0].price;
        factor = rows[0].factor;
    } else if (several == settings::SeveralSuppliers::Latest) {
        const int at = latestOf(rows);
        price = rows[at].price;
        factor = rows[at].factor;
    } else {
        // Units may differ between suppliers: the average is taken of prices per base unit.
        double sum = 0;
        for (const Supply& s : rows) sum += withUnitFactor ? s.factor * s.price : s.price;
        price = sum / n;
        factor = 1;
    }
    if (point && point->count == 1 && !point->nac.isNull()) price = Marked_Up(price, point->nac.toDouble());
    return Marked_Up(withUnitFactor ? factor * price : price, globalNac);
}

QString marks(qsizetype n)
{
    // Placeholders for an IN list, "?,?,?" for 3. Zero would leave the list empty, so callers
    // return before this when they have no codes or units.
    QStringList m;
    m.reserve(n);
    for (qsizetype i = 0; i < n; ++i) m.append(QStringLiteral("?"));
    return m.join(QLatin1Char(','));
}

} // namespace

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac,
                  settings::SeveralSuppliers several)
{
    if (kod == 0) kod = 1;
    const QString table = Q(paths().tbProdCalc);
    // The rows are all read before any unit is looked up: that is another query.
    QVector<Supply> rows;
    auto take = [&](const engine::Cells& row) { rows.append(supplyRow(row, withSupplierMarkup)); };
    Select_DB(db::Base::Costing);
    if (idSel != 0)
        Each_Row(QStringLiteral("SELECT \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + table + QStringLiteral(" WHERE \"ID_Sel\" = ? AND \"KodProd\" = ?"),
                 {idSel, kod}, take);
    else
        Each_Row(QStringLiteral("SELECT \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + table + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0") +
                     engine::orderNatural(),
                 {kod}, take);
    const int n = int(rows.size());
    if (n < 1 || (n > 1 && (idSel != 0 || several == settings::SeveralSuppliers::None))) return 0;
    Rules rules;
    if (idReal != 0) {
        Select_DB(db::Base::Costing);
        Each_Row(QStringLiteral("SELECT \"Nac\" FROM ") + table + QStringLiteral(" WHERE \"ID_Real\" = ? AND \"KodProd\" = ?"), {idReal, kod},
                 [&](const engine::Cells& row) {
                     if (++rules.count == 1) rules.nac = row.value(0);
                 });
    }
    return priceFrom(rows, idSel != 0, several, withUnitFactor, EdI_Koef, idReal != 0 ? &rules : nullptr, globalNac);
}

QHash<qint32, double> Prod_Prices(const QList<qint32>& kods, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac,
                                  settings::SeveralSuppliers several)
{
    QHash<qint32, double> prices;
    QVariantList codes;
    QSet<qint32> seen;
    for (qint32 k : kods) {
        const qint32 kod = k == 0 ? 1 : k;
        if (!seen.contains(kod)) {
            seen.insert(kod);
            codes.append(kod);
        }
    }
    if (codes.isEmpty()) return prices;
    const QString table = Q(paths().tbProdCalc);
    // Every product's supply rows in the base's order, each with its unit's factor and the
    // product's rule at the point beside it (where there is exactly one, as a price takes
    // them): one statement, one snapshot, one round trip on the server, no sort on files.
    const QString one = QStringLiteral("(SELECT CASE WHEN count(*) = 1 THEN max(");
    QString sql = QStringLiteral("SELECT d.\"KodProd\", d.\"Price\", d.\"Nac\", d.\"EdI\", d.\"Date\", ") + one + QStringLiteral("u.\"Koef\") END FROM ") +
                  Q(paths().tbEDI) + QStringLiteral(" u WHERE u.\"ID\" = d.\"EdI\")");
    QVariantList binds;
    if (idReal != 0) {
        sql += QStringLiteral(", ") + one + QStringLiteral("r.\"Nac\") END FROM ") + table +
               QStringLiteral(" r WHERE r.\"ID_Real\" = ? AND r.\"KodProd\" = d.\"KodProd\")");
        binds.append(idReal);
    }
    sql += QStringLiteral(" FROM ") + table + QStringLiteral(" d WHERE d.\"KodProd\" IN (") + marks(codes.size()) +
           QStringLiteral(") AND d.\"ID_Sel\" > 0 ORDER BY d.\"KodProd\", d.") + engine::naturalKey();
    binds += codes;
    QHash<qint32, QVector<Supply>> rows;
    QHash<qint32, Rules> rules;
    Select_DB(db::Base::Costing);
    Each_Row(sql, binds, [&](const engine::Cells& row) {
        const qint32 k = qint32(row.integer(0));
        Supply s = supplyRow(row, withSupplierMarkup, 1);
        if (!row.isNull(5)) s.factor = row.real(5);
        s.edi.reset(); // its factor is here already
        rows[k].append(s);
        if (idReal != 0 && !row.isNull(6)) rules[k] = {1, row.real(6)};
    });
    const auto factorOf = [](qint32) { return 1.0; };
    for (const QVariant& c : codes) {
        const qint32 kod = c.toInt();
        QVector<Supply> own = rows.value(kod);
        const Rules r = rules.value(kod);
        prices.insert(kod, priceFrom(own, false, several, withUnitFactor, factorOf, idReal != 0 ? &r : nullptr, globalNac));
    }
    return prices;
}

QHash<qint32, ProductUnit> Prod_Units(const QList<qint32>& kods, settings::SeveralSuppliers several)
{
    QHash<qint32, ProductUnit> out;
    QVariantList codes;
    QSet<qint32> seen; // thousands of products: a list's own search would be their square
    for (qint32 k : kods)
        if (!seen.contains(k == 0 ? 1 : k)) {
            seen.insert(k == 0 ? 1 : k);
            codes.append(k == 0 ? 1 : k);
        }
    if (codes.isEmpty()) return out;
    const QString in = QStringLiteral(" IN (") + marks(codes.size()) + QLatin1Char(')');
    Select_DB(db::Base::Costing);
    QHash<qint32, QVector<Supply>> rows;
    Each_Row(QStringLiteral("SELECT \"KodProd\", \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\"") +
                 in + QStringLiteral(" AND \"ID_Sel\" > 0") + engine::orderNatural(QStringLiteral("\"KodProd\"")),
             codes, [&](const engine::Cells& row) { rows[qint32(row.integer(0))].append(supplyRow(row, false, 1)); });
    // The supply whose price the costing takes gives the unit; prices averaged over units
    // that differ are per base unit.
    QHash<qint32, qint32> chosen;
    QSet<qint32> units;
    for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
        const QVector<Supply>& own = r.value();
        std::optional<qint32> edi;
        if (own.size() == 1) edi = own[0].edi;
        else if (several == settings::SeveralSuppliers::Latest) edi = own[latestOf(own)].edi;
        else if (several == settings::SeveralSuppliers::Average) {
            edi = own[0].edi;
            for (const Supply& x : own)
                if (x.edi != edi) edi.reset();
        }
        // A product whose price the costing cannot choose is still counted in a unit: the one
        // all its supplies share, else its latest supply's (never a kilogram it was never in).
        if (!edi && !own.isEmpty()) {
            edi = own[0].edi;
            for (const Supply& x : own)
                if (x.edi != edi) edi.reset();
            if (!edi) edi = own[latestOf(own)].edi;
        }
        if (edi) {
            chosen.insert(r.key(), *edi);
            units.insert(*edi);
        }
    }
    if (units.isEmpty()) return out;
    QVariantList ids;
    for (qint32 u : units) ids.append(u);
    QHash<qint32, QPair<int, ProductUnit>> found;
    Each_Row(QStringLiteral("SELECT \"ID\", \"Pref\", \"Koef\" FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE \"ID\" IN (") + marks(ids.size()) +
                 QLatin1Char(')'),
             ids, [&](const engine::Cells& row) {
                 QPair<int, ProductUnit>& f = found[qint32(row.integer(0))];
                 if (++f.first > 1) return;
                 f.second.name = row.text(1).trimmed();
                 f.second.factor = row.isNull(2) || row.real(2) == 0 ? 1.0 : row.real(2);
             });
    for (auto c = chosen.cbegin(); c != chosen.cend(); ++c) {
        const QPair<int, ProductUnit> f = found.value(c.value());
        if (f.first == 1 && !f.second.name.isEmpty()) out.insert(c.key(), f.second);
    }
    return out;
}

QString Price_Gap(const QString& kodText, settings::SeveralSuppliers several)
{
    bool numeric = false;
    const int kod = kodText.trimmed().toInt(&numeric);
    if (!numeric) return QStringLiteral("нет в базе продуктов");
    Select_DB(db::Base::Products);
    Open_Query(QStringLiteral("SELECT 1 FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) +
                   QStringLiteral(" = ? LIMIT 1"),
               {kod});
    if (Rec_Count() < 1) return QStringLiteral("нет в базе продуктов");
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT \"ID_Sel\") AS s FROM ") + Q(paths().tbProdCalc) +
                   QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0"),
               {kod == 0 ? 1 : kod});
    const int n = Rec_Count() > 0 ? Fld(QStringLiteral("n")).toInt() : 0;
    const int suppliers = Rec_Count() > 0 ? Fld(QStringLiteral("s")).toInt() : 0;
    if (n == 0) return QStringLiteral("нет поставок");
    // Suppliers are counted, not their rows: two supplies of one supplier are said so.
    if (n > 1 && several == settings::SeveralSuppliers::None)
        return suppliers > 1 ? QStringLiteral("поставщиков: ") + QString::number(suppliers) + QStringLiteral(", цена не выбрана")
                             : QStringLiteral("поставок одного поставщика: ") + QString::number(n) + QStringLiteral(", цена не выбрана");
    if (Prod_Price(0, kod, true, 0, true, 0, several) == 0) return QStringLiteral("цена поставки равна нулю");
    return QString();
}

QString Line_Price_Gap(const QString& kod, double brutto, settings::SeveralSuppliers several)
{
    // Checked before the price, since a line without gross weight costs 0 whatever its product's
    // price, and no query is needed to say so.
    if (brutto == 0) return QStringLiteral("масса брутто равна нулю");
    const QString why = Price_Gap(kod, several);
    // No gap now means the product does have a price today, so the zero dates from when the line
    // was costed.
    return why.isEmpty() ? QStringLiteral("цены не было при калькуляции") : why;
}
