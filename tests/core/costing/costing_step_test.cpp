// The middle of a costing without bases: recipe rows scaled, priced and corrected for the
// season from facts given, every box it asks for in the order met.
#include "core/costing/costing.h"
#include "core/costing/line_weights.h"
#include "core/costing/pricing.h"
#include "core/model/products.h"

#include <gtest/gtest.h>

#include <cmath>

using costing::LineFacts;
using costing::Notice;
using costing::RecipeRow;

namespace {

// Flattens notices to one string each: E or M for error or message, with carriage returns shown as
// bars, so that a whole run compares as one list.
QStringList texts(const QList<Notice>& notices)
{
    QStringList out;
    for (const Notice& n : notices) out.append((n.error ? "E " : "M ") + QString(n.text).replace(QChar(13), '|'));
    return out;
}

} // namespace

TEST(CostingStep, LinesAreScaledAndBadWeightsSaidInTheOrderMet)
{
    const QList<RecipeRow> rows{
        {"1", "Картофель", "0,25", "0.2", "Картоф.", "", " кг "},
        {"2", "Соль", "щепоть", "0,005", "Соль", "", ""},
        {"", "Бульон", "0", "0,1", "Бульон", "bl_002", ""},
        {"3", "Вода", "", "", "Вода", "", ""},
    };
    QList<Notice> said;
    // 500 wanted from a recipe for 250 doubles the weights: 0,25 gross becomes 0.5 and 0.2 net
    // becomes 0.4; comma and point both read.
    const QList<clsProds> lines = costing::Scale_Lines(rows, 500, 250, "Суп", "bl_001", &said);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_DOUBLE_EQ(lines[0].Brutto, 0.5);
    EXPECT_DOUBLE_EQ(lines[0].Netto, 0.4);
    EXPECT_EQ(lines[0].Unit, "кг");
    EXPECT_EQ(lines[0].out, "500");
    EXPECT_EQ(lines[0].NameND, "Суп");
    EXPECT_EQ(lines[0].ID, "bl_001");
    // No gross: the net is taken (0.005 × 2).
    EXPECT_DOUBLE_EQ(lines[1].Brutto, 0.01);
    EXPECT_EQ(lines[2].Oform, "bl_002");
    // A gross of 0 is a number, so only the zero is reported before the net, 0,1 × 2, replaces it.
    EXPECT_DOUBLE_EQ(lines[2].Brutto, 0.2);
    // With both weights blank there is nothing to fall back on: each blank is reported, the gross
    // stays 0 and no replacement is announced.
    EXPECT_DOUBLE_EQ(lines[3].Brutto, 0);
    EXPECT_EQ(texts(said), (QStringList{"M Для компонента: Соль|масса «щепоть» не является числом и принята равной нулю",
                                        "E Для компонента:Соль|закладка по брутто равна нулю, калькуляция невозможна!",
                                        "M Масса брутто приравнена к массе нетто!",
                                        "E Для компонента:Бульон|закладка по брутто равна нулю, калькуляция невозможна!",
                                        "M Масса брутто приравнена к массе нетто!",
                                        "M Для компонента: Вода|масса «» не является числом и принята равной нулю",
                                        "M Для компонента: Вода|масса «» не является числом и принята равной нулю",
                                        "E Для компонента:Вода|закладка по брутто равна нулю, калькуляция невозможна!"}));
}

TEST(CostingStep, PricesSeasonAndGapsComeFromTheFactsGiven)
{
    QList<Notice> said;
    QList<clsProds> lines = costing::Scale_Lines({{"1", "Картофель", "0,1", "0,075", "", "", ""},
                                                  {"2", "Свёкла", "0,1", "0,08", "", "", ""},
                                                  {"3", "Капуста", "0,1", "0,08", "", "", ""},
                                                  {"4", "Укроп", "0,01", "0,01", "", "", ""},
                                                  {"", "Бульон", "0,2", "0,2", "", "bl_002", ""}},
                                                 100, 100, "Борщ", "bl_001", &said);
    // The list is used again below; being empty here, what it holds at the end comes from
    // Cost_Lines alone.
    ASSERT_TRUE(said.isEmpty());
    // Facts match the lines by position, one for each line in the same order.
    QList<LineFacts> facts(5);
    facts[0] = {80, 0, {}, {}, true, 1, 60};                       // seasonal: 60 % this month
    facts[1] = {50, 0, {}, {}, true, 1, 0};                        // seasonal, no value for the month
    facts[2] = {40, 0, {}, {}, true, 0, 90};                       // not seasonal
    facts[3] = {0, 0, {}, "нет поставок", true, QVariant(), QVariant()};
    facts[4] = {0, 7.5, "в полуфабрикате «Бульон» без цены: Лук", {}, false, QVariant(), QVariant()};
    const costing::Costed c = costing::Cost_Lines(lines, facts, &said);
    // 0.075 net at 60 % is 0.125 gross, and the cost follows the gross.
    EXPECT_DOUBLE_EQ(lines[0].Brutto, 0.125);
    EXPECT_NEAR(lines[0].En, 80 * 0.125, 1e-12);
    // A yield of 0 cannot divide the net, so the recipe's gross stays and the cost is 50 × 0.1 =
    // 5.
    EXPECT_DOUBLE_EQ(lines[1].Brutto, 0.1);
    EXPECT_DOUBLE_EQ(lines[1].En, 5);
    // The flag 0 switches the season off: the 90 given is ignored, where 0.08 / 0.9 would give
    // about 0.089.
    EXPECT_DOUBLE_EQ(lines[2].Brutto, 0.1);
    EXPECT_DOUBLE_EQ(lines[2].En, 4);
    EXPECT_DOUBLE_EQ(lines[3].En, 0);
    // The second fact is the cost of the whole line, not a price: 7.5 stays 7.5 and is not
    // multiplied by the 0.2 gross.
    EXPECT_DOUBLE_EQ(lines[4].En, 7.5);
    // A line can have a cost and still be listed: Бульон costs 7.5 but lacks the price of Лук
    // inside it.
    EXPECT_EQ(c.unpriced, (QStringList{"Укроп — нет поставок", "Бульон — в полуфабрикате «Бульон» без цены: Лук"}));
    EXPECT_EQ(texts(said), QStringList{"E Для продукта: Свёкла|Имеется нулевое значение выхода"});
}

// The retention a recipe line proposes its net by, for each kind of product record and month:
// a month the base keeps nothing for takes the standard value, never a net of 0.
TEST(CostingStep, TheRetentionProposedForALineInEachMonth)
{
    ProductLosses seasonal;
    seasonal.found = true;
    seasonal.seasonal = true;
    seasonal.standard = 80;
    seasonal.months = {75, 75, 75, 75, 80, 80, 0, 80, 80, 80, 80, 80}; // July left empty, as the demo has it
    ProductLosses variants;
    variants.found = true;
    variants.standard = 90;
    variants.variantNames = {"очистка", "потери"};
    variants.variants = {85, 0};
    ProductLosses emptySeasonal = seasonal;
    emptySeasonal.standard = 0;
    const struct {
        const char* what;
        const ProductLosses& p;
        int variant, month;
        std::optional<double> want;
    } cases[] = {
        {"seasonal, January", seasonal, 0, 1, 75},
        {"seasonal, May", seasonal, 0, 5, 80},
        {"seasonal, empty July: the standard", seasonal, 0, 7, 80},
        {"seasonal, 29 February's month", seasonal, 0, 2, 75},
        {"seasonal, no July and no standard", emptySeasonal, 0, 7, std::nullopt},
        {"a variant", variants, 1, 7, 85},
        {"a variant of 0", variants, 2, 7, std::nullopt},
        {"the standard", variants, 0, 7, 90},
        {"not in the base", ProductLosses{}, 0, 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.p.retention(c.variant, c.month), c.want) << c.what;
}

// The seasonal rule, by hand: 0,4 kg net at 80 % left is 0,5 kg gross; at 50 %, 0,8 kg.
TEST(CostingRules, TheSeasonalGrossOfAMonth)
{
    const struct {
        QVariant seasonal, retention;
        Season rule;
        double gross;
    } cases[] = {
        {1, 80.0, Season::ByMonth, 0.5},        // a winter month's value
        {1, 50.0, Season::ByMonth, 0.8},        // a summer month's
        {1, QVariant(), Season::NoValue, 0.45}, // no value kept for the month: the recipe's gross stays
        {1, 0.0, Season::NoValue, 0.45},
        {0, 80.0, Season::AsRecipe, 0.45},      // not seasonal: its month's column means nothing
        {QVariant(), 80.0, Season::AsRecipe, 0.45},
    };
    for (const auto& c : cases) {
        double gross = 0.45;
        EXPECT_EQ(Seasonal_Gross(c.seasonal, c.retention, 0.4, &gross), c.rule) << c.retention.toString().toStdString();
        EXPECT_DOUBLE_EQ(gross, c.gross) << c.retention.toString().toStdString();
    }
}

TEST(CostingRules, AMarkupAndThePriceItGives)
{
    const struct {
        double base, markup, sale;
    } cases[] = {{80, 25, 100}, {40, 0, 40}, {62.5, -20, 50}, {120, 12.5, 135}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Marked_Up(c.base, c.markup), c.sale) << c.base;
        EXPECT_DOUBLE_EQ(Markup_Of(c.sale, c.base), c.markup) << c.base;
    }
}

// A recipe line's weights as typed, at 80 % left: the typed one stands, the other follows
// while it is a proposal or empty, and stays once typed.
TEST(CostingRules, TheWeightTypedStandsAndTheOtherIsProposed)
{
    using recipes::Line;
    using recipes::Proposed;
    Line l;
    Proposed p;
    recipes::Type_Weight(l, p, true, 0.5, true, 80.0);
    EXPECT_DOUBLE_EQ(l.net, 0.4);
    EXPECT_TRUE(p.net);
    recipes::Type_Weight(l, p, true, 0.25, true, 80.0); // the proposal follows the new gross
    EXPECT_DOUBLE_EQ(l.net, 0.2);
    recipes::Type_Weight(l, p, false, 0.15, true, 80.0); // the net typed: the gross, typed too, stays
    EXPECT_DOUBLE_EQ(l.gross, 0.25);
    EXPECT_DOUBLE_EQ(l.net, 0.15);
    EXPECT_FALSE(p.net);
    EXPECT_FALSE(p.gross);
    recipes::Propose_Weight(l, p, 50.0); // another processing: nothing proposed to move
    EXPECT_DOUBLE_EQ(l.gross, 0.25);
    EXPECT_DOUBLE_EQ(l.net, 0.15);

    Line fresh;
    Proposed q;
    recipes::Type_Weight(fresh, q, false, 0.3, true, 60.0); // the net first: gross 0,5
    EXPECT_DOUBLE_EQ(fresh.gross, 0.5);
    EXPECT_TRUE(q.gross);
    recipes::Propose_Weight(fresh, q, 75.0); // the product changed: 0,3 ÷ 0,75
    EXPECT_DOUBLE_EQ(fresh.gross, 0.4);
    recipes::Type_Weight(fresh, q, true, std::nan(""), false, 75.0); // no number: nothing proposed
    EXPECT_TRUE(std::isnan(fresh.gross));
    EXPECT_DOUBLE_EQ(fresh.net, 0.3);
    Line none;
    Proposed r;
    recipes::Type_Weight(none, r, true, 0.5, true, std::nullopt); // no retention known
    EXPECT_DOUBLE_EQ(none.net, 0);
    EXPECT_FALSE(r.net);
}
