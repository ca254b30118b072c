// One product's card without a window: the list walked, a product added and deleted with its
// price rows, markup rules per point of sale, a composition value written over another
// workstation's only when the user says so.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/costing/nutrition.h"
#include "core/model/product_card.h"

namespace {

class ProductCardTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
        pointOfSale("Столовая №1");
        pointOfSale("Буфет");
        unit(1, "кг", 1);
        product(1, "Картофель", 0);
        product(2, "Мясо", 0);
        price("(1, 1, NULL, 80, NULL, 1), (1, 0, 1, NULL, 15, 1), (2, 1, NULL, 100, NULL, 1)");
        product_card::Open();
    }
    int priceRows(int code)
    {
        return scalarOn(baseFile(paths().NameBase), QString("SELECT count(*) FROM \"%1\" WHERE \"KodProd\" = %2").arg(paths().tbProdCalc).arg(code)).toInt();
    }
};

} // namespace

TEST_F(ProductCardTest, AddedProductsTakeTheNextCodesAndADeletionTakesItsPricesAlong)
{
    EXPECT_EQ(product_card::Count(), 2);
    const std::optional<qint32> first = product_card::Add("Лук", "Лук репчатый");
    const std::optional<qint32> second = product_card::Add("Морк.", "Морковь");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, 3);
    EXPECT_EQ(*second, 4);
    EXPECT_EQ(product_card::Value("Имя2").toString(), "Морковь"); // the new one is current
    EXPECT_EQ(product_card::Count(), 4);

    ASSERT_TRUE(product_card::Find(1));
    EXPECT_EQ(priceRows(1), 2);
    ASSERT_TRUE(product_card::Delete_Current(true));
    EXPECT_EQ(priceRows(1), 0);
    EXPECT_EQ(priceRows(2), 1);
    EXPECT_EQ(product_card::Count(), 3);
    EXPECT_FALSE(product_card::Find(1));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(ProductCardTest, MarkupRulesAreMadeMovedAndDeletedPerPointOfSale)
{
    QStringList free;
    for (const lists::Point& p : product_card::Free_Points(1)) free.append(p.name);
    EXPECT_EQ(free, QStringList{"Буфет"});
    EXPECT_EQ(product_card::Point_Count(), 2);
    EXPECT_EQ(product_card::Point_Named("Буфет"), std::optional<qint32>(2));
    EXPECT_EQ(product_card::Point_Named("Кафе"), std::nullopt);

    // As the window makes one: the point chosen first (no rule to find yet), then the markup typed.
    product_card::Store_Markup(2, -1, QString(), 2);
    product_card::Store_Markup(2, 2, "12,5", std::nullopt);
    const QList<product_card::MarkupRow> rules = product_card::Markup_Rows(2);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].point, "Буфет");
    EXPECT_DOUBLE_EQ(rules[0].nac.toDouble(), 12.5);
    product_card::Store_Markup(2, 2, QString(), 1); // moved to the other point
    EXPECT_EQ(product_card::Markup_Rows(2)[0].point, "Столовая №1");
    product_card::Delete_Markup(2, "Столовая №1");
    EXPECT_TRUE(product_card::Markup_Rows(2).isEmpty());
}

TEST_F(ProductCardTest, ACompositionValueChangedElsewhereIsWrittenOverOnlyAfterYes)
{
    ASSERT_TRUE(nutrition::Store_Composition_Value(1, false, 0, 2.0, QString(), "Белки", "2"));
    EXPECT_TRUE(boxes->take().isEmpty());
    // Another workstation stores 3 while this one still shows 2.
    execOn(baseFile(paths().dbProd), {"UPDATE \"Состав_Продуктов\" SET \"Белки\" = 3 WHERE \"Код\" = 1"});
    boxes->answer(prompts::No);
    EXPECT_FALSE(nutrition::Store_Composition_Value(1, false, 0, 5.0, "2", "Белки", "5"));
    const QStringList asked = boxes->takeTexts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("«Белки»: было «2», теперь «3», здесь введено «5»")) << asked[0].toStdString();
    EXPECT_DOUBLE_EQ(nutrition::Product_Composition(1)->at(0), 3);
    boxes->answer(prompts::Yes);
    EXPECT_TRUE(nutrition::Store_Composition_Value(1, false, 0, 5.0, "2", "Белки", "5"));
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_DOUBLE_EQ(nutrition::Product_Composition(1)->at(0), 5);
    // The mass of one unit, emptied: nothing stored for it.
    ASSERT_TRUE(nutrition::Store_Composition_Value(1, true, 0, std::nullopt, QString(), "Масса единицы", QString()));
    EXPECT_EQ(nutrition::Unit_Mass(1), std::nullopt);
}
