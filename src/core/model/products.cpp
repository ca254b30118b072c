#include "core/model/products.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"

#include <QSet>

using namespace db;

std::optional<double> ProductLosses::retention(int variant, int month) const
{
    if (!found) return std::nullopt;
    if (seasonal) {
        // A month the base keeps no value for takes the product's standard one: a net of 0
        // proposed for a July the old program left empty is no proposal.
        const double v = months.value(month - 1, 0);
        if (v > 0) return v;
        return standard > 0 ? std::optional<double>(standard) : std::nullopt;
    }
    if (variant >= 1 && variant <= variants.size()) {
        const double v = variants[variant - 1];
        return v > 0 ? std::optional<double>(v) : std::nullopt;
    }
    return standard > 0 ? std::optional<double>(standard) : std::nullopt;
}

ProductLosses Product_Losses(qint32 code)
{
    ProductLosses l;
    Select_DB(db::Base::Products);
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ?") +
                   engine::orderNatural(),
               {code});
    if (Rec_Count() < 1) return l;
    Move_First();
    l.found = true;
    const QVariant sez = Fld(QStringLiteral("l72"));
    l.seasonal = !sez.isNull() && sez.toInt() == 1;
    const QVariant out = Fld(QStringLiteral("Out"));
    l.standard = out.isNull() ? 100 : out.toDouble();
    for (int n = 1; n <= 12; ++n) {
        const QVariant value = Fld(QStringLiteral("Потери") + QString::number(n));
        const double v = value.isNull() ? 0 : value.toDouble();
        l.months.append(v);
        const QString name = Fld(QStringLiteral("Список") + QString::number(n)).toString();
        if (name.isEmpty()) continue;
        l.variantNames.append(name);
        l.variants.append(v);
    }
    return l;
}

QList<ProductName> Product_Names()
{
    QList<ProductName> out;
    Select_DB(db::Base::Products);
    Open_Query(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(" AS k, ") + Q(QStringLiteral("Имя")) + QStringLiteral(" AS n, ") +
               Q(QStringLiteral("Имя2")) + QStringLiteral(" AS n2 FROM ") + Q(paths().tbProd) + engine::orderNatural());
    const int k = Fld_Index(QStringLiteral("k")), n = Fld_Index(QStringLiteral("n")), n2 = Fld_Index(QStringLiteral("n2"));
    out.reserve(Rec_Count());
    for (int i = 0, rows = Rec_Count(); i < rows; ++i) {
        Move_To(i + 1, 1);
        out.append({Fld(k).toInt(), Fld(n).toString(), Fld(n2).toString()});
    }
    return out;
}

QHash<qint32, QString> Shown_Names(const QList<qint32>& codes)
{
    QHash<qint32, QString> names;
    if (codes.isEmpty()) return names;
    QVariantList binds;
    QStringList marks;
    for (qint32 k : codes) {
        binds.append(k);
        marks.append(QStringLiteral("?"));
    }
    Select_DB(db::Base::Products);
    Each_Row(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(", ") + Q(QStringLiteral("Имя")) + QStringLiteral(", ") +
                 Q(QStringLiteral("Имя2")) + QStringLiteral(" FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) +
                 QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")") + engine::orderNatural(),
             binds, [&](const engine::Cells& c) {
                 const qint32 k = qint32(c.integer(0));
                 if (!names.contains(k)) names.insert(k, ProductName{k, c.text(1).trimmed(), c.text(2).trimmed()}.shown());
             });
    return names;
}

QList<ProductName> Same_Name_Products(const QStringList& names, qint32 except)
{
    QSet<QString> wanted;
    for (const QString& n : names)
        if (!n.trimmed().isEmpty()) wanted.insert(helpers::Folded_Name(n));
    QList<ProductName> same;
    if (wanted.isEmpty()) return same;
    for (const ProductName& p : Product_Names()) {
        if (p.code == except) continue;
        if (wanted.contains(helpers::Folded_Name(p.fullName)) || wanted.contains(helpers::Folded_Name(p.shortName))) same.append(p);
    }
    return same;
}
