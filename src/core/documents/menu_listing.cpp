#include "core/documents/menu_listing.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/documents/spreadsheet.h"

#include <QFileInfo>

#include <algorithm>

namespace docs {

void writeMenuListing(Spreadsheet* app, const QString& file, const startup::MenuTemplate& t, const QList<ListingVariant>& variants)
{
    if (!app) return;
    const QString colFirst = QString::number(t.firstCol), colName = QString::number(t.nameCol),
                  colOut = QString::number(t.outCol), colPrice = QString::number(t.priceCol);
    Failure f; // failures of the listing pass in silence, one step at a time
    for (const ListingVariant& v : variants) {
        if (v.dishes.isEmpty()) continue;
        if (!app->Open(file, &f)) continue;
        int r = t.firstRow;
        QList<QPair<QString, int>> groups;
        for (const ListingDish& d : v.dishes) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == d.group; });
            if (it != groups.end()) ++it->second;
            else groups.append({d.group, 1});
        }
        for (const auto& g : groups) {
            app->Cells_Value(r, colName, g.first, &f);
            app->Cells_Bold(r, colName, t.boldGroups, &f);
            ++r;
            for (int k = 1; k <= v.dishes.size(); ++k) {
                const ListingDish& d = v.dishes[k - 1];
                if (d.group != g.first) continue;
                app->Cells_Value(r, colFirst, QStringLiteral("=\"%1/%2\"").arg(g.second).arg(k), &f);
                app->Cells_Value(r, colName, d.name, &f);
                app->Cells_Value(r, colOut, d.out, &f);
                app->Cells_Value(r, colPrice, helpers::Fixed_Text(d.price, 2), &f);
                ++r;
            }
        }
    }
    app->Visible();
}

void Preview_Menu(const QList<ListingVariant>& variants)
{
    const QString file = paths().templateFile(QStringLiteral("menucalc.xlt"));
    // Without its template the listing would write nothing: say so rather than show an empty office.
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона меню ") + file, QStringLiteral("frmMenu"), QStringLiteral("Preview_Menu"), 0);
        return;
    }
    if (!Start_Office()) return;
    writeMenuListing(Application(), file, startup::menuTemplate(), variants);
}

} // namespace docs
