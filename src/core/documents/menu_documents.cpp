#include "core/documents/menu_documents.h"

#include "core/costing/nutrition.h"
#include "core/documents/card_sums.h"
#include "core/model/menu_structures.h"

namespace docs {

namespace {

QString baseOf(const colBludo& lines) { return lines.Count() > 0 ? lines.Item(1)->prods().ID : QString(); }

CardInput cardOf(Menu& menu, const clsProds& d, const QDate& day) { return {&menu.lines.at(d.ID.toInt()), day, d.SV, d.ID_Price}; }

} // namespace

QList<CardInput> Menu_Cards(Menu& menu, const QDate& day)
{
    QList<CardInput> cards;
    for (int v = 1; v <= menu.variants.count(); ++v) {
        QStringList bases;
        QList<QList<CardInput>> byBase;
        for (const BludoRef& b : menu.rations.ration(v).bludo()) {
            const QString base = baseOf(menu.lines.at(b->prods().ID.toInt()));
            qsizetype at = bases.indexOf(base);
            if (at < 0) {
                at = bases.size();
                bases.append(base);
                byBase.append(QList<CardInput>());
            }
            byBase[at].append(cardOf(menu, b->prods(), day));
        }
        for (const QList<CardInput>& group : byBase) cards += group;
    }
    return cards;
}

QList<CardInput> Variant_Cards(Menu& menu, const QDate& day, int variant)
{
    QList<CardInput> cards;
    if (variant < 1 || variant > menu.variants.count()) return cards;
    for (const BludoRef& b : menu.rations.ration(variant).bludo()) cards.append(cardOf(menu, b->prods(), day));
    return cards;
}

QList<ListingVariant> Menu_Listing(Menu& menu, const QDate& day, const QString& point)
{
    QList<ListingVariant> variants;
    nutrition::Cache cache;
    const nutrition::Values losses = nutrition::Cooking_Losses();
    for (int v = 1; v <= menu.variants.count(); ++v) {
        ListingVariant lv;
        lv.name = menu.variants.names.value(v - 1);
        lv.date = day;
        lv.point = point;
        for (const BludoRef& b : menu.rations.ration(v).bludo()) {
            const clsProds& d = b->prods();
            const colBludo& lines = menu.lines.at(d.ID.toInt());
            const nutrition::Dish eats = nutrition::Shown_Nutrition(lines, losses, &cache);
            const PrintedCard printed = Printed_Card(lines, d.SV);
            lv.dishes.append({baseOf(lines), d.FullName, d.out, printed.sale, eats.values, !eats.missing.isEmpty(), printed.unpriced});
        }
        variants.append(lv);
    }
    return variants;
}

QList<SchoolMeal> Menu_School_Meals(Menu& menu)
{
    QList<SchoolMeal> meals;
    nutrition::Cache cache;
    const nutrition::Values losses = nutrition::Cooking_Losses();
    for (int v = 1; v <= menu.variants.count(); ++v) {
        SchoolMeal meal;
        meal.name = menu.variants.names.value(v - 1);
        meal.variant = v;
        for (const BludoRef& b : menu.rations.ration(v).bludo()) {
            const clsProds& d = b->prods();
            const colBludo& lines = menu.lines.at(d.ID.toInt());
            const nutrition::Dish eats = nutrition::Shown_Nutrition(lines, losses, &cache);
            SchoolDish dish;
            dish.base = baseOf(lines);
            dish.recipe = d.ID_Price;
            dish.name = d.FullName;
            dish.out = d.out;
            dish.price = Sale_Price(lines, d.SV);
            dish.values = eats.values;
            dish.incomplete = !eats.missing.isEmpty();
            meal.dishes.append(dish);
        }
        meals.append(meal);
    }
    return meals;
}

} // namespace docs
