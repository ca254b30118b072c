#include "core/model/products.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"

#include <QSet>

using namespace db;

QList<ProductName> Product_Names()
{
    QList<ProductName> out;
    Select_DB(QStringLiteral("2"));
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
