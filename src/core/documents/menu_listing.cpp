#include "core/documents/menu_listing.h"
#include "core/documents/card_sums.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/app/spreadsheet.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace docs {

MenuTemplate& menuTemplate()
{
    static MenuTemplate t;
    return t;
}

void Load_Menu_Template()
{
    auto whole = [](const settings::Key& k) { return qRound(k.number()); };
    MenuTemplate& t = menuTemplate();
    t.firstRow = whole(settings::keys::FirstRow);
    t.firstCol = whole(settings::keys::FirstCol);
    t.nameCol = whole(settings::keys::NameCol);
    t.outCol = whole(settings::keys::OutCol);
    t.priceCol = whole(settings::keys::PriceCol);
    t.boldGroups = settings::keys::BoldGroups.get() == QLatin1String("True");
    t.dateCell = settings::keys::DateCell.get().trimmed();
    t.pointCell = settings::keys::PointCell.get().trimmed();
    t.variantCell = settings::keys::VariantCell.get().trimmed();
    t.energyCol = whole(settings::keys::EnergyCol);
    t.proteinsCol = whole(settings::keys::ProteinsCol);
    t.fatsCol = whole(settings::keys::FatsCol);
    t.carbsCol = whole(settings::keys::CarbsCol);
}


void writeMenuListing(Spreadsheet* app, const QString& file, const MenuTemplate& t, const QList<ListingVariant>& variants,
                      bool oneBook, bool show)
{
    if (!app) return;
    const QString colFirst = QString::number(t.firstCol), colName = QString::number(t.nameCol),
                  colOut = QString::number(t.outCol), colPrice = QString::number(t.priceCol);
    Failure f; // failures of the listing pass in silence, one step at a time
    bool opened = false;
    for (const ListingVariant& v : variants) {
        if (v.dishes.isEmpty()) continue;
        const QString sheet = v.name.left(31);
        if (oneBook && opened) {
            if (!app->Add_Sheet(file, sheet, &f)) continue;
        } else {
            if (!app->Open(file, &f)) continue;
            if (oneBook) app->Name_Sheet(sheet, &f);
        }
        opened = true;
        if (!t.dateCell.isEmpty() && v.date.isValid())
            app->Range_Value(t.dateCell,
                             QStringLiteral("на ") + v.date.toString(QStringLiteral("d")) + QLatin1Char(' ') +
                                 helpers::Date_Str(v.date.month(), false, true) + QLatin1Char(' ') + v.date.toString(QStringLiteral("yyyy")) +
                                 QStringLiteral(" г."),
                             &f);
        if (!t.pointCell.isEmpty() && !v.point.isEmpty()) app->Range_Value(t.pointCell, QStringLiteral("Точка реализации: ") + v.point, &f);
        if (!t.variantCell.isEmpty()) app->Range_Value(t.variantCell, QStringLiteral("Вариант меню: ") + v.name, &f);
        // The nutrient columns beside the price, headed in the row above the first line.
        const QList<QPair<int, nutrition::Nutrient>> nutrients = [&] {
            QList<QPair<int, nutrition::Nutrient>> n;
            for (const auto& [col, what] : {std::pair{t.energyCol, nutrition::Energy}, std::pair{t.proteinsCol, nutrition::Proteins},
                                            std::pair{t.fatsCol, nutrition::Fats}, std::pair{t.carbsCol, nutrition::Carbs}})
                if (col > 0) n.append({col, what});
            return n;
        }();
        static const char* const heads[] = {"Белки, г", "Жиры, г", "Углеводы, г", "Ккал"};
        for (const auto& [col, what] : nutrients) {
            const char* head = what == nutrition::Energy ? heads[3] : heads[int(what)];
            app->Cells_Value(t.firstRow - 1, QString::number(col), QString::fromUtf8(head), &f);
            app->Cells_Bold(t.firstRow - 1, QString::number(col), true, &f);
        }
        int r = t.firstRow;
        int firstDish = 0, lastDish = 0;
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
                // A price missing some of its products says so beside the dish.
                const QString incomplete = Incomplete_Price(d.unpriced);
                app->Cells_Value(r, colName, incomplete.isEmpty() ? d.name : d.name + QStringLiteral(" (") + incomplete + QLatin1Char(')'), &f);
                app->Cells_Value(r, colOut, d.out, &f);
                // A number, rounded as shown, that the sheet shows as before and can add up.
                app->Cells_Value(r, colPrice, Kopecks(d.price), &f);
                app->Cells_Format(r, colPrice, QStringLiteral("0.00"), &f);
                for (const auto& [col, what] : nutrients) {
                    // A sum missing some of its products would pass for the whole: said instead.
                    if (d.incomplete) {
                        if (col == nutrients.first().first) app->Cells_Value(r, QString::number(col), QStringLiteral("нет состава"), &f);
                        continue;
                    }
                    app->Cells_Value(r, QString::number(col), std::round(d.values[what] * 100) / 100, &f);
                    app->Cells_Format(r, QString::number(col), QStringLiteral("0.00"), &f);
                }
                if (!firstDish) firstDish = r;
                lastDish = r;
                ++r;
            }
        }
        if (firstDish) {
            app->Cells_Value(r, colName, QStringLiteral("Итого"), &f);
            app->Cells_Bold(r, colName, true, &f);
            // The sum of a column's dish lines, a formula Calc keeps up to date.
            auto total = [&](const QString& c) {
                QString from = app->Cells_Address(firstDish, c, &f), to = app->Cells_Address(lastDish, c, &f);
                if (from.isEmpty() || to.isEmpty()) return;
                app->Cells_Value(r, c, QStringLiteral("=SUM(") + from.remove(QLatin1Char('$')) + QLatin1Char(':') + to.remove(QLatin1Char('$')) + QLatin1Char(')'), &f);
                app->Cells_Format(r, c, QStringLiteral("0.00"), &f);
                app->Cells_Bold(r, c, true, &f);
            };
            total(colPrice);
            // Nothing known of any dish is no total of 0: said instead.
            bool known = false;
            for (const ListingDish& d : v.dishes) known = known || !d.incomplete;
            for (const auto& [col, what] : nutrients) {
                if (known) total(QString::number(col));
                else if (col == nutrients.first().first) app->Cells_Value(r, QString::number(col), QStringLiteral("нет состава"), &f);
            }
            // A total over some dishes only would pass for the meal's: said, the dishes named.
            QStringList left;
            for (const ListingDish& d : v.dishes)
                if (d.incomplete && !left.contains(d.name)) left.append(d.name);
            if (known && !left.isEmpty() && !nutrients.isEmpty()) {
                app->Cells_Value(r + 1, colName, QStringLiteral("Итого пищевой ценности неполное: не учтены блюда без состава — ") + left.join(QStringLiteral(", ")), &f);
                app->Cells_Italic(r + 1, colName, true, &f);
            }
        }
    }
    if (show) app->Visible();
}

bool Listing_To_Pdf(const QList<ListingVariant>& variants, const QString& pdf, QString* why)
{
    const QString file = paths().templateFile(QStringLiteral("menucalc.xlt"));
    if (!QFileInfo(file).isFile()) return *why = QStringLiteral("нет шаблона меню ") + file, false;
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    bool any = false;
    for (const ListingVariant& v : variants) any = any || !v.dishes.isEmpty();
    if (!any) return *why = QStringLiteral("в меню нет блюд"), false;
    writeMenuListing(app, file, menuTemplate(), variants, true, false);
    Failure f;
    app->Set_Title(QStringLiteral("Меню"), &f);
    const bool ok = app->Save_As(pdf, &f);
    if (!ok) *why = f.description;
    app->Discard();
    return ok;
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
    writeMenuListing(Application(), file, menuTemplate(), variants);
}

} // namespace docs
