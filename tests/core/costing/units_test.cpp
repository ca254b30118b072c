// The units of measure: what a designation means and the factor it takes, a factor on the
// wrong side of 1 named, and the units table changed on the files and on the server.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/costing/units.h"
#include "core/costing/pricing.h"
#include "core/app/settings_store.h"

namespace {

class UnitsTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
    }
};

} // namespace

TEST(UnitMeaning, EachDesignationItsFactorAndAFactorTurnedRound)
{
    const struct {
        const char* unit;
        std::optional<double> proper;
        std::optional<double> stored;
        bool wrong;
    } cases[] = {
        {"кг", 1, 1, false},      {"г", 1000, 1000, false}, {"Г.", 1000, 0.001, true}, {"гр", 1000, 1000, false},
        {"мл", 1000, 1000, false}, {"мл", 1000, 0.001, true}, {"л", 1, 1, false},       {"т", 0.001, 1000, true},
        {"дес.", 0.1, 0.1, false}, {"ДЕС", 0.1, 10, true},    {"шт", 1, 1, false},      {"уп", std::nullopt, 12, false},
        {"ящик", std::nullopt, 0.5, false}, {"кусок", std::nullopt, 3, false}, {"г", 1000, -1, true}, {"кг", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.stored.value_or(0)));
        EXPECT_EQ(units::Proper_Factor(c.unit), c.proper);
        EXPECT_EQ(!units::Factor_Problem(c.unit, c.stored).isEmpty(), c.wrong) << units::Factor_Problem(c.unit, c.stored).toStdString();
    }
    EXPECT_EQ(units::Factor_Problem("г", 0.001),
              "множитель 0,001 для «г», похоже, перевёрнут: с ним 1 г обходится дороже, чем 1 кг; для «г» нужен 1000 (в 1 кг 1000 г)");
    EXPECT_EQ(units::Factor_Explained("г", 1000), "цена за 1 г × 1000 = цена за 1 кг (0,90 ₽ за г — 900,00 ₽ за кг); в рецептурах — кг; г — грамм");
    EXPECT_EQ(units::Factor_Explained("дес.", 0.1),
              "цена за 1 дес. × 0,1 = цена за 1 шт (99,00 ₽ за дес. — 9,90 ₽ за шт); в рецептурах — шт; дес. — десяток (10 шт)");
    // Weights as the recipe window shows them: grams of a kilogram line, millilitres of a litre.
    EXPECT_EQ(units::Typed_Scale(""), 1000);
    EXPECT_EQ(units::Typed_Unit(""), "г");
    EXPECT_EQ(units::Typed_Unit("л"), "мл");
    EXPECT_EQ(units::Typed_Scale("шт"), 1);
    EXPECT_EQ(units::Typed_Unit("дес."), "дес.");
}

TEST_F(UnitsTest, UnitsAreAddedChangedAndRemovedAndAUnitInUseStays)
{
    unit(1, "кг", 1);
    unit(2, "г", 0.001);
    const std::optional<qint32> dozen = [] {
        QString why;
        return units::Add("дес.", 0.1, &why);
    }();
    ASSERT_TRUE(dozen);
    EXPECT_EQ(*dozen, 3);
    QString why;
    EXPECT_FALSE(units::Add(" Г ", 1000, &why));
    EXPECT_EQ(why, "единица «г» уже есть");
    EXPECT_FALSE(units::Add("уп", 0, &why));
    EXPECT_EQ(why, "множитель должен быть положительным числом");
    // The gram's factor turned the right way round, over what the user was shown.
    QList<units::Unit> all = units::All();
    ASSERT_EQ(all.size(), 3);
    units::Unit gram = all[1];
    gram.factor = 1000;
    ASSERT_TRUE(units::Change(all[1], gram, &why)) << why.toStdString();
    EXPECT_EQ(units::Named("Г.")->factor, 1000);
    // Changed elsewhere since it was shown: not written over.
    units::Unit stale = all[1];
    stale.factor = 5;
    EXPECT_FALSE(units::Change(all[1], stale, &why));
    EXPECT_EQ(why, "единицу изменили на другом рабочем месте; показано, какая она теперь");
    // The line's factor by its designation; a unit the table lacks counts as the base.
    EXPECT_EQ(units::Line_Factor("г"), 1000);
    EXPECT_EQ(units::Line_Factor(""), 1);
    EXPECT_EQ(units::Line_Factor("ложка"), 1);
    // A unit supplies are in stays.
    price("(1, 1, NULL, 5, NULL, 3)");
    EXPECT_FALSE(units::Remove(3, &why));
    EXPECT_EQ(why, "в этой единице есть поставки (строк: 1)");
    EXPECT_TRUE(units::Remove(2, &why)) << why.toStdString();
    EXPECT_EQ(units::All().size(), 2);
    // The unit a recipe counts a product in: the base of the one it is bought in.
    product(1, "Яйцо", 0);
    EXPECT_EQ(units::Recipe_Unit_Of(1), "шт");
    EXPECT_EQ(units::Recipe_Unit_Of(99), "кг");
}

// A product two suppliers deliver by the litre is counted in litres though its price is not
// chosen among them: never a kilogram it was never in.
TEST_F(UnitsTest, AProductOfTwoSuppliersKeepsTheUnitTheyShare)
{
    unit(1, "кг", 1);
    unit(3, "л", 1);
    product(14, "Молоко", 0);
    price("(14, 1, NULL, 80, NULL, 3), (14, 2, NULL, 82, NULL, 3)");
    const QHash<qint32, ProductUnit> own = Prod_Units({14}, settings::SeveralSuppliers::None);
    ASSERT_TRUE(own.contains(14));
    EXPECT_EQ(own.value(14).name, "л");
    // Two suppliers in two units: the latest supply's.
    unit(4, "шт", 1);
    product(13, "Яйцо", 0);
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Price\", \"EdI\", \"Date\") VALUES "
                                        "(13, 1, 9, 4, '2024-01-01 00:00:00'), (13, 2, 95, 1, '2024-02-01 00:00:00')"});
    EXPECT_EQ(Prod_Units({13}, settings::SeveralSuppliers::None).value(13).name, "кг");
}
