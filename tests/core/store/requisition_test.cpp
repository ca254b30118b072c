// The day's requisition worked out from a menu written here by hand, as a kitchen would
// have composed it: nothing costed, saved or read back on the way.
#include "support/menu_bases.h"

#include "core/store/requisition.h"

#include <gtest/gtest.h>

namespace {

class RequisitionTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallKitchen();
    }
    // A dish entry on variant v with its costed lines {code, name, gross, net, cost}.
    void entry(Menu& m, int v, const QString& name, qint32 portions, const QList<std::tuple<QString, QString, double, double, double>>& lines)
    {
        const int id = m.lines.isFresh() ? 1 : m.lines.grow();
        clsProds& d = m.rations.ration(v).bludo().Add()->prods();
        d.FullName = d.ShortName = name;
        d.ID = QString::number(id);
        d.ID_Prod = "Сборник рецептур";
        d.out = "250";
        d.Portions = portions;
        for (const auto& [code, product, gross, net, cost] : lines) {
            clsProds& l = m.lines.at(id).Add()->prods();
            l.Kod = code;
            l.FullName = product;
            l.Brutto = gross;
            l.Netto = net;
            l.En = cost;
            l.Unit = "кг";
        }
    }
};

} // namespace

// Борщ for 10 and Каша for 4 on the lunch, Щи on the dinner (not asked for): potatoes
// 0,25 × 10 + 0,1 × 4 = 2,9 kg at 80 = 232,00; meat 0,2 × 10 = 2 kg at 100 = 200,00.
TEST_F(RequisitionTest, AMenuWrittenByHandGivesTheProductsOfItsPortions)
{
    Menu m;
    m.reset({"Обед", "Ужин"});
    entry(m, 1, "Борщ", 10, {{"1", "Картофель", 0.25, 0.2, 20}, {"2", "Мясо говяжье", 0.2, 0.15, 20}});
    entry(m, 1, "Каша", 4, {{"1", "Картофель", 0.1, 0.1, 8}});
    entry(m, 2, "Щи", 30, {{"3", "Капуста свежая", 0.1, 0.08, 5}});
    const requisition::Requisition r = requisition::Make(m, QDate(2024, 1, 15), 1, "Столовая №1", {1});
    EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    EXPECT_EQ(r.variants, QStringList{"Обед"});
    ASSERT_EQ(r.dishes.size(), 2);
    EXPECT_DOUBLE_EQ(r.dishes[0].cost, 40);
    EXPECT_DOUBLE_EQ(r.dishes[1].cost, 8);
    ASSERT_EQ(r.products.size(), 2);
    QHash<QString, const requisition::Product*> by;
    for (const requisition::Product& p : r.products) by.insert(p.name, &p);
    ASSERT_TRUE(by.contains("Картофель") && by.contains("Мясо")) << by.keys().join(", ").toStdString();
    EXPECT_DOUBLE_EQ(by["Картофель"]->printedQuantity(), 2.9);
    EXPECT_DOUBLE_EQ(by["Картофель"]->printedPrice(), 80);
    EXPECT_DOUBLE_EQ(by["Картофель"]->sum(), 232);
    EXPECT_DOUBLE_EQ(by["Мясо"]->printedQuantity(), 2);
    EXPECT_DOUBLE_EQ(by["Мясо"]->sum(), 200);
    EXPECT_DOUBLE_EQ(r.total(), 432);
    EXPECT_TRUE(r.withoutPortions.isEmpty());
    // The same menu, every variant with dishes: the dinner's cabbage joins, 0,1 × 30 = 3 kg at 50.
    const requisition::Requisition all = requisition::Make(m, QDate(2024, 1, 15), 1, "Столовая №1");
    EXPECT_EQ(all.variants, (QStringList{"Обед", "Ужин"}));
    EXPECT_DOUBLE_EQ(all.total(), 582);
    // A case's own menu is untouched by another's: the fixture's stays empty.
    EXPECT_EQ(dayMenu().rations.ration(1).bludo().Count(), 0);
}
