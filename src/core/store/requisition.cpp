#include "core/store/requisition.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/costing.h"
#include "core/costing/pricing.h"
#include "core/costing/recipes.h"
#include "core/data/connection_layer.h"
#include "core/data/transaction.h"
#include "core/documents/card_sums.h"
#include "core/model/menu_structures.h"
#include "core/model/products.h"
#include "core/costing/units.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace db;

namespace requisition {

double Product::printedQuantity() const { return std::round(quantity * 1000) / 1000; }
double Product::printedPrice() const { return docs::Kopecks(price); }
double Product::sum() const { return docs::Kopecks(printedQuantity() * printedPrice()); }

double Requisition::total() const
{
    double t = 0;
    for (const Product& p : products) t += p.sum();
    return docs::Kopecks(t);
}

double Requisition::forDish(const Product& p, int dish) const
{
    const qint32 n = dishes.value(dish).portions;
    return n > 0 ? p.perPortion.value(dish) * n : 0;
}

namespace {

// One product of one portion of a dish: its gross weight in the recipes' unit and its cost.
struct Leaf {
    qint32 kod = 0;
    QString name, unit;
    double gross = 0, net = 0, cost = 0;
    bool costed = false; // a line of the menu, costed when it was put on it
};

struct Expansion {
    QList<Leaf> leaves;
    QStringList notes;
};

// A semi-finished dish's products for netKg of it, its own semi-finished lines in turn, as
// its costing scales them; false (and said) when its recipe is not found or comes back to itself.
bool expand(const QString& table, const QString& name, double netKg, QStringList chain, Expansion* into)
{
    const QString key = table + QChar(0x1f) + name;
    if (chain.contains(key) || chain.size() > 32) {
        into->notes.append(QStringLiteral("полуфабрикат «") + name + QStringLiteral("» содержит сам себя; взят как есть"));
        return false;
    }
    chain.append(key);
    const std::optional<recipes::Dish> d = recipes::Read_Dish(table, name);
    const double out = d ? helpers::Sum_Out(d->output) : 0;
    if (!d || out <= 0) return false;
    const double factor = netKg * 1000 / out;
    QList<Leaf> mine;
    Expansion inner;
    for (const recipes::Line& l : d->lines) {
        if (l.semiFinished()) {
            if (!expand(l.subTable, l.fullName, l.net * factor, chain, &inner)) {
                into->notes.append(QStringLiteral("состав полуфабриката «") + l.fullName + QStringLiteral("» не найден; он не вошёл в требование"));
            }
            continue;
        }
        bool numeric = false;
        const int kod = l.code.trimmed().toInt(&numeric);
        if (!numeric) continue;
        mine.append({kod, l.fullName, l.unit, l.gross * factor, l.net * factor, 0, false});
    }
    into->leaves += mine + inner.leaves;
    into->notes += inner.notes;
    return true;
}

// The recipe table holding a dish named name, for a line read back with a saved menu (which
// keeps no more of a semi-finished line than its name); empty when no base has it.
QString tableOfDish(const QString& name, QHash<QString, QString>* known)
{
    const auto found = known->constFind(name);
    if (found != known->constEnd()) return *found;
    QString table;
    for (const recipes::DishBase& b : recipes::Dish_Bases())
        if (recipes::Read_Dish(b.table, name)) {
            table = b.table;
            break;
        }
    known->insert(name, table);
    return table;
}

QString unitOf(const QString& recipeUnit)
{
    const QString u = recipeUnit.trimmed();
    return u.isEmpty() ? QStringLiteral("кг") : u;
}

} // namespace

Requisition Make(Menu& menu, const QDate& date, qint32 point, const QString& pointName, const QList<int>& variants)
{
    Requisition r;
    // A read that fails stops nothing here but makes the whole untrue: said once, by the caller.
    Failures failed;
    r.date = date;
    r.point = point;
    r.pointName = pointName;
    const MenuVariants& names = menu.variants;
    QList<int> chosen = variants;
    if (chosen.isEmpty())
        for (int v = 1; v <= names.count(); ++v)
            if (menu.rations.ration(v).bludo().Count() > 0) chosen.append(v);

    // Every dish's products of one portion, the semi-finished ones expanded.
    QList<QList<Leaf>> perDish;
    QHash<QString, QString> dishTables;
    // The units a dish's recipe counts its products in, for a menu read back (whose rows keep
    // no unit): by dish base and name, then by product code.
    QHash<QString, QHash<qint32, QString>> recipeUnits;
    auto unitsOfDish = [&](const QString& baseTitle, const QString& dish) -> const QHash<qint32, QString>& {
        const QString key = baseTitle + QChar(0x1f) + dish;
        auto found = recipeUnits.find(key);
        if (found != recipeUnits.end()) return *found;
        QHash<qint32, QString> byCode;
        const recipes::DishBase b = recipes::Base_Titled(baseTitle);
        if (b.ordinal > 0)
            if (const std::optional<recipes::Dish> r = recipes::Read_Dish(b.table, dish))
                for (const recipes::Line& l : r->lines) {
                    bool numeric = false;
                    const int kod = l.code.trimmed().toInt(&numeric);
                    if (numeric && !byCode.contains(kod)) byCode.insert(kod, l.unit);
                }
        return *recipeUnits.insert(key, byCode);
    };
    for (int v : chosen) {
        r.variants.append(names.names.value(v - 1));
        for (const BludoRef& b : menu.rations.ration(v).bludo()) {
            const clsProds& d = b->prods();
            Dish dish{v, names.names.value(v - 1), d.FullName, d.ID_Price, d.out, d.Portions, 0};
            QList<Leaf> leaves;
            for (const BludoRef& lb : menu.lines.at(d.ID.toInt())) {
                const clsProds& line = lb->prods();
                dish.cost += line.En;
                bool numeric = false;
                const int kod = helpers::Code_Number(line.Kod, &numeric);
                QString semi = line.Oform;
                if (semi.isEmpty() && (!numeric || kod == 0)) semi = tableOfDish(line.FullName, &dishTables);
                if (!semi.isEmpty()) {
                    Expansion e;
                    if (expand(semi, line.FullName, line.Netto, {}, &e)) {
                        leaves += e.leaves;
                        r.notes += e.notes;
                        continue;
                    }
                    r.notes += e.notes;
                }
                if (!semi.isEmpty() || !numeric || kod == 0)
                    r.notes.append(QStringLiteral("«") + line.FullName + QStringLiteral("» (") + d.FullName +
                                   QStringLiteral(") не найден среди продуктов и блюд баз; взят как есть"));
                QString unit = line.Unit;
                if (unit.trimmed().isEmpty() && numeric && semi.isEmpty()) unit = unitsOfDish(d.ID_Prod, d.FullName).value(kod);
                leaves.append({numeric && semi.isEmpty() ? kod : 0, line.FullName, unit, line.Brutto, line.Netto, line.En, true});
            }
            if (dish.portions < 0) r.withoutPortions.append(d.FullName);
            r.dishes.append(dish);
            perDish.append(leaves);
        }
    }

    // The expanded products priced as a costing prices them, for the point and the month.
    QList<qint32> kods, uncosted;
    QSet<qint32> inKods, inUncosted;
    for (const QList<Leaf>& leaves : perDish)
        for (const Leaf& l : leaves) {
            if (l.kod == 0) continue;
            if (!inKods.contains(l.kod)) {
                inKods.insert(l.kod);
                kods.append(l.kod);
            }
            if (!l.costed && !inUncosted.contains(l.kod)) {
                inUncosted.insert(l.kod);
                uncosted.append(l.kod);
            }
        }
    const settings::SeveralSuppliers several = settings::Several_Suppliers();
    QHash<qint32, double> perKg;
    QHash<int, QPair<QVariant, QVariant>> season;
    QHash<qint32, ProductUnit> units;
    QHash<qint32, QString> productNames;
    {
        const Transaction prices(db::Base::Costing, Transaction::Read);
        if (!uncosted.isEmpty()) perKg = Prod_Prices(uncosted, true, point, true, settings::Global_Nac(), several);
        units = Prod_Units(kods, several);
    }
    if (!uncosted.isEmpty()) {
        QVariantList u;
        for (qint32 k : uncosted) u.append(k);
        season = Season_Values(u, Costing_Month());
    }
    productNames = Shown_Names(kods);

    // Added up per product: the quantities in its unit, the cost of all the portions.
    // A line's weight is in its own unit: to the product's unit by the ratio of their factors
    // (a line in the product's own unit, a dozen in dozens, is taken as it is).
    QHash<QString, double> lineFactors;
    auto lineFactor = [&](const QString& unit) {
        const QString u = unit.trimmed();
        auto f = lineFactors.constFind(u);
        if (f == lineFactors.constEnd()) f = lineFactors.insert(u, units::Line_Factor(u));
        return *f;
    };
    QHash<qint32, int> atKod;   // the products by code
    QHash<QString, int> atName; // the lines that name no product, by name
    QHash<int, double> costAll, costOne, quantityOne;
    for (int di = 0; di < perDish.size(); ++di) {
        const qint32 portions = r.dishes[di].portions;
        for (Leaf l : perDish[di]) {
            if (!l.costed) {
                // Without the month's value the recipe's gross is asked for: costing has said so.
                const QPair<QVariant, QVariant> s = season.value(l.kod);
                Seasonal_Gross(s.first, s.second, l.net, &l.gross);
                l.cost = perKg.value(l.kod) * l.gross;
            }
            int found = l.kod != 0 ? atKod.value(l.kod, -1) : atName.value(l.name, -1);
            if (found < 0) {
                Product p;
                p.kod = l.kod;
                p.name = productNames.value(l.kod, l.name);
                if (p.name.isEmpty()) p.name = l.name;
                const auto unit = units.constFind(l.kod);
                if (unit != units.constEnd()) {
                    p.unit = unit->name;
                    p.factor = unit->factor;
                } else {
                    // Never supplied: counted as its recipe counts it.
                    p.unit = unitOf(l.unit);
                    p.factor = lineFactor(l.unit);
                }
                found = int(r.products.size());
                if (l.kod != 0) atKod.insert(l.kod, found);
                else atName.insert(l.name, found);
                r.products.append(p);
            }
            Product& p = r.products[found];
            const double q = l.gross * p.factor / lineFactor(l.unit);
            p.perPortion[di] += q;
            costOne[found] += l.cost;
            quantityOne[found] += q;
            if (portions > 0) {
                p.quantity += q * portions;
                costAll[found] += l.cost * portions;
            }
        }
    }
    for (int i = 0; i < r.products.size(); ++i) {
        Product& p = r.products[i];
        if (p.quantity > 0) p.price = costAll.value(i) / p.quantity;
        else if (quantityOne.value(i) > 0) p.price = costOne.value(i) / quantityOne.value(i);
    }
    QCollator byName(QLocale(QLocale::Russian, QLocale::Russia));
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    QList<int> order(r.products.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return byName.compare(r.products[a].name, r.products[b].name) < 0; });
    QList<Product> sorted;
    for (int i : order) sorted.append(r.products[i]);
    r.products = sorted;
    r.notes.removeDuplicates();
    if (failed.any()) r.failure = failureText(failed.first());
    return r;
}

} // namespace requisition
