#include "core/costing/pricing.h"

#include "core/data/connection_layer.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"

using namespace db;

double EdI_Koef(qint32 id)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT Koef FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE ID = ?"), {id});
    if (Rec_Count() != 1) return 1;
    const QVariant k = Fld(QStringLiteral("Koef"));
    // A unit without a factor changes nothing.
    if (k.isNull() || !k.isValid()) return 1;
    return k.toDouble();
}

std::optional<double> Unit_Factor(qint32 id)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT Koef FROM ") + Q(paths().tbEDI) + QStringLiteral(" WHERE ID = ?"), {id});
    if (Rec_Count() != 1) return std::nullopt;
    return Fld(QStringLiteral("Koef")).toDouble();
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor)
{
    return Prod_Price(idSel, kod, withSupplierMarkup, idReal, withUnitFactor, settings::Global_Nac());
}

double Prod_Price(qint32 idSel, qint32 kod, bool withSupplierMarkup, qint32 idReal, bool withUnitFactor, double globalNac)
{
    if (kod == 0) kod = 1;
    const QString table = Q(paths().tbProdCalc);
    Select_DB(QStringLiteral("1"));
    if (idSel != 0)
        Open_Query(QStringLiteral("SELECT Price, Nac, EdI FROM ") + table + QStringLiteral(" WHERE ID_Sel = ? AND KodProd = ?"),
                   {idSel, kod});
    else
        Open_Query(QStringLiteral("SELECT Price, Nac, EdI FROM ") + table + QStringLiteral(" WHERE KodProd = ? AND ID_Sel > 0"),
                   {kod});
    if (Rec_Count() != 1) return 0;

    const QVariant priceV = Fld(QStringLiteral("Price"));
    const QVariant nac = Fld(QStringLiteral("Nac"));
    const QVariant edi = Fld(QStringLiteral("EdI"));
    double price = priceV.isNull() ? 0 : priceV.toDouble();
    if (withSupplierMarkup && !nac.isNull()) price = (100 + nac.toDouble()) * price / 100;
    double factor = 1;
    if (!edi.isNull()) factor = EdI_Koef(edi.toInt());

    if (idReal != 0) {
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT Nac FROM ") + table + QStringLiteral(" WHERE ID_Real = ? AND KodProd = ?"), {idReal, kod});
        if (Rec_Count() == 1) {
            const QVariant pointNac = Fld(QStringLiteral("Nac"));
            if (!pointNac.isNull()) price = (100 + pointNac.toDouble()) * price / 100;
        }
    }
    return (globalNac + 100) * (withUnitFactor ? factor * price : price) / 100;
}
