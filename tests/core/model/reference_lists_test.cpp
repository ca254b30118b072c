// The reference lists without a window, on the files and on the server.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/model/reference_lists.h"

namespace {

class ReferenceListsTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
    }
    QStringList points()
    {
        QStringList out;
        for (const lists::Point& p : lists::Points()) out.append(QString::number(p.id) + " " + (p.unnamed ? "NULL" : p.name));
        return out;
    }
    QString costing() { return baseFile(paths().NameBase); }
};

} // namespace

TEST_F(ReferenceListsTest, PointsOfSaleAreChangedByTheirPlaceInTheListsOrder)
{
    pointOfSale("Столовая №1");
    pointOfSale("Буфет");
    execOn(costing(), {"INSERT INTO \"" + paths().tbReal + "\" (\"ID\", l1) VALUES (7, NULL)"});
    EXPECT_EQ(points(), (QStringList{"1 Столовая №1", "2 Буфет", "7 NULL"}));
    lists::Rename_Point(2, "Буфет на втором этаже");
    lists::Remove_Point(1);
    lists::Add_Point("Кафе «Лето»");
    const QStringList now = points();
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now.mid(0, 2), (QStringList{"2 Буфет на втором этаже", "7 NULL"}));
    EXPECT_TRUE(now[2].endsWith(" Кафе «Лето»"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(ReferenceListsTest, ASupplierGoesWithItsSuppliesOrNotAtAll)
{
    const qint64 veg = lists::Add_Supplier("ООО «Овощебаза»"), milk = lists::Add_Supplier("АО «Молочный двор»");
    ASSERT_GT(veg, 0);
    ASSERT_GT(milk, veg);
    EXPECT_TRUE(lists::Set_Supplier(veg, true, "по вторникам"));
    price(QString("(1, %1, NULL, 80, NULL, 1), (2, %1, NULL, 90, NULL, 1), (3, %2, NULL, 50, NULL, 1)").arg(veg).arg(milk));
    const QList<lists::Supplier> listed = lists::Suppliers();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].name, "ООО «Овощебаза»");
    EXPECT_EQ(listed[0].note, "по вторникам");
    EXPECT_EQ(lists::Supply_Rows(veg), 2);

    // The base refuses the supplier's own row: its supplies stay too.
    refuse(costing(), paths().Table_Client, "DELETE", "OLD.l2 = 'по вторникам'", "запрещено");
    QString why;
    EXPECT_FALSE(lists::Delete_Supplier(veg, &why));
    EXPECT_TRUE(why.contains("запрещено")) << why.toStdString();
    EXPECT_EQ(lists::Supply_Rows(veg), 2);
    EXPECT_TRUE(lists::Set_Supplier(veg, true, "по пятницам"));

    EXPECT_TRUE(lists::Delete_Supplier(veg, &why)) << why.toStdString();
    EXPECT_EQ(lists::Supply_Rows(veg), 0);
    EXPECT_EQ(lists::Supply_Rows(milk), 1);
    // Gone from under another workstation: said by false, nothing made again.
    EXPECT_FALSE(lists::Set_Supplier(veg, false, "Новая"));
    EXPECT_EQ(lists::Suppliers().size(), 1);
}
