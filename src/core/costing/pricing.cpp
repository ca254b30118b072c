#include "core/costing/pricing.h"

#include "core/data/connection_layer.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/engine.h"

#include <QDateTime>
#include <QVector>

#include <optional>

using namespace db;

double EdI_Koef(qint32 id)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT \"Koef\" FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE \"ID\" = ?"), {id});
    if (Rec_Count() != 1) return 1;
    const QVariant k = Fld(QStringLiteral("Koef"));
    // A unit without a factor changes nothing.
    if (k.isNull() || !k.isValid()) return 1;
    return k.toDouble();
}

std::optional<double> Unit_Factor(qint32 id)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT \"Koef\" FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE \"ID\" = ?"), {id});
    if (Rec_Count() != 1) return std::nullopt;
    return Fld(QStringLiteral("Koef")).toDouble();
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor)
{
    return Prod_Price(idSel, kod, withSupplierMarkup, idReal, withUnitFactor, settings::Global_Nac());
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac)
{
    return Prod_Price(idSel, kod, withSupplierMarkup, idReal, withUnitFactor, globalNac, settings::SeveralSuppliers::None);
}

namespace {

struct Supply {
    double price = 0; // with the supplier's markup as asked
    double factor = 1;
    std::optional<qint32> edi;
    QVariant stored; // the supply's date as kept: read only where the latest is chosen
    QDateTime date() const;
};

// A supply's date as the base keeps it: a date-time, or its text with "T" or a space, or
// dd.mm.yyyy as a user may have typed it into an old base.
QDateTime supplyDate(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    QString t = v.toString().trimmed().left(19);
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy")).startOfDay();
    return d.isValid() ? d : QDateTime();
}

Supply supplyRow(bool withSupplierMarkup)
{
    const QVariant priceV = Fld(QStringLiteral("Price"));
    const QVariant nac = Fld(QStringLiteral("Nac"));
    const QVariant edi = Fld(QStringLiteral("EdI"));
    Supply s;
    s.price = priceV.isNull() ? 0 : priceV.toDouble();
    if (withSupplierMarkup && !nac.isNull()) s.price = (100 + nac.toDouble()) * s.price / 100;
    s.stored = Fld(QStringLiteral("Date"));
    if (!edi.isNull()) s.edi = edi.toInt();
    return s;
}

QDateTime Supply::date() const { return supplyDate(stored); }

} // namespace

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac,
                  settings::SeveralSuppliers several)
{
    if (kod == 0) kod = 1;
    const QString table = Q(paths().tbProdCalc);
    Select_DB(QStringLiteral("1"));
    if (idSel != 0)
        Open_Query(QStringLiteral("SELECT \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + table + QStringLiteral(" WHERE \"ID_Sel\" = ? AND \"KodProd\" = ?"),
                   {idSel, kod});
    else
        Open_Query(QStringLiteral("SELECT \"Price\", \"Nac\", \"EdI\", \"Date\" FROM ") + table + QStringLiteral(" WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0") +
                       engine::orderNatural(),
                   {kod});
    const int n = Rec_Count();
    if (n < 1 || (n > 1 && (idSel != 0 || several == settings::SeveralSuppliers::None))) return 0;

    // The rows are read before any unit is looked up: that reads another query.
    QVector<Supply> rows;
    rows.reserve(n);
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) rows.append(supplyRow(withSupplierMarkup));
    for (Supply& s : rows)
        if (s.edi) s.factor = EdI_Koef(*s.edi);

    double price = 0, factor = 1;
    if (n == 1) {
        price = rows[0].price;
        factor = rows[0].factor;
    } else if (several == settings::SeveralSuppliers::Latest) {
        // The newest dated supply; of equal dates the one entered last.
        int at = 0;
        QDateTime latest = rows[0].date();
        for (int i = 1; i < n; ++i) {
            const QDateTime d = rows[i].date();
            if (!d.isNull() && (latest.isNull() || d >= latest)) {
                at = i;
                latest = d;
            }
        }
        price = rows[at].price;
        factor = rows[at].factor;
    } else {
        // Units may differ between suppliers: the average is taken of prices per base unit.
        double sum = 0;
        for (const Supply& s : rows) sum += withUnitFactor ? s.factor * s.price : s.price;
        price = sum / n;
        factor = 1;
    }

    if (idReal != 0) {
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT \"Nac\" FROM ") + table + QStringLiteral(" WHERE \"ID_Real\" = ? AND \"KodProd\" = ?"), {idReal, kod});
        if (Rec_Count() == 1) {
            const QVariant pointNac = Fld(QStringLiteral("Nac"));
            if (!pointNac.isNull()) price = (100 + pointNac.toDouble()) * price / 100;
        }
    }
    return (globalNac + 100) * (withUnitFactor ? factor * price : price) / 100;
}

QString Price_Gap(const QString& kodText, settings::SeveralSuppliers several)
{
    bool numeric = false;
    const int kod = kodText.trimmed().toInt(&numeric);
    if (!numeric) return QStringLiteral("нет в базе продуктов");
    Select_DB(QStringLiteral("2"));
    Open_Query(QStringLiteral("SELECT 1 FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) +
                   QStringLiteral(" = ? LIMIT 1"),
               {kod});
    if (Rec_Count() < 1) return QStringLiteral("нет в базе продуктов");
    Select_DB(QStringLiteral("1"));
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
    if (brutto == 0) return QStringLiteral("масса брутто равна нулю");
    const QString why = Price_Gap(kod, several);
    return why.isEmpty() ? QStringLiteral("цены не было при калькуляции") : why;
}
