#include "core/costing/product_usage.h"

#include "core/app/paths.h"
#include "core/costing/recipe_coding.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"

#include <QSet>
#include <QStringList>

using namespace db;

namespace {

int countOf(const QString& sql, const QVariantList& binds)
{
    Open_Query(sql, binds);
    return Rec_Count() > 0 ? Fld(QStringLiteral("n")).toInt() : 0;
}

} // namespace

ProductUsage Product_Usage(qint32 code)
{
    ProductUsage u;
    // Recipes keep the code as coded text, possibly with spaces or zeros in front: every
    // product line is read and its code compared as a number.
    Select_DB(db::Base::DishCatalogue);
    Open_Query(QStringLiteral("SELECT \"BD_Table\" FROM ") + Q(paths().Table_Bl_Bases) + engine::orderNatural());
    QStringList tables;
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        tables.append(Fld(QStringLiteral("BD_Table")).toString());
    }
    const QString pro = recipe::Code_Str(QStringLiteral("pro"));
    for (const QString& t : tables) {
        if (t.isEmpty() || !tbExist(t)) continue;
        Select_DB(db::Base::DishCatalogue);
        Open_Query(QStringLiteral("SELECT DISTINCT l1, l14 FROM ") + Q(t) + QStringLiteral(" WHERE substr(l15, 1, ?) = ?"), {pro.size(), pro});
        QSet<QString> dishes;
        for (int i = 0, n = Rec_Count(); i < n; ++i) {
            Move_To(i + 1, 1);
            bool numeric = false;
            if (recipe::Set_Str(Fld(QStringLiteral("l14")).toString()).trimmed().toInt(&numeric) == code && numeric)
                dishes.insert(Fld(QStringLiteral("l1")).toString());
        }
        u.dishes += int(dishes.size());
    }
    Select_DB(db::Base::Costing);
    u.menus = countOf(QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT DISTINCT \"Date\", \"ID_Real\", \"NameMenu\" FROM ") + Q(paths().tbMenu) +
                          QStringLiteral(" WHERE \"KodProd\" = ?) AS m"),
                      {code});
    Select_DB(db::Base::Costing);
    u.priceRows = countOf(QStringLiteral("SELECT COUNT(*) AS n FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"KodProd\" = ?"), {code});
    return u;
}
