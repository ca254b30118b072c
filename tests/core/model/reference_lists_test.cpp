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
    const QList<lists::Point> shown = lists::Points();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[2].unnamed);
    EXPECT_TRUE(lists::Rename_Point(shown[1], "Буфет на втором этаже"));
    lists::Remove_Point(shown[0]);
    EXPECT_GT(lists::Add_Point("Кафе «Лето»"), 7);
    const QStringList now = points();
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now.mid(0, 2), (QStringList{"2 Буфет на втором этаже", "7 NULL"}));
    EXPECT_TRUE(now[2].endsWith(" Кафе «Лето»"));
    EXPECT_TRUE(boxes->take().isEmpty());
    // The unnamed one named: nothing was shown for it, nothing asked.
    EXPECT_TRUE(lists::Rename_Point(shown[2], "Кафе"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Another workstation renamed or deleted a point, or a supplier, since it was shown here: what
// is typed is compared with what was shown, and the user decides; a deleted one is said.
TEST_F(ReferenceListsTest, ANameChangedElsewhereIsNotWrittenOverUnasked)
{
    pointOfSale("Столовая №1");
    pointOfSale("Буфет");
    const QList<lists::Point> shown = lists::Points();
    execOn(costing(), {"UPDATE \"" + paths().tbReal + "\" SET l1 = 'Буфет-бар' WHERE \"ID\" = 2"});
    boxes->answer(prompts::No);
    EXPECT_FALSE(lists::Rename_Point(shown[1], "Кафе"));
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Пока запись была открыта здесь, её изменили на другом рабочем месте:",
                                                       "«l1»: было «Буфет», теперь «Буфет-бар», здесь введено «Кафе»",
                                                       "Записать введённое здесь поверх?"})});
    EXPECT_EQ(points(), (QStringList{"1 Столовая №1", "2 Буфет-бар"}));
    boxes->answer(prompts::Yes);
    EXPECT_TRUE(lists::Rename_Point(shown[1], "Кафе"));
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(points(), (QStringList{"1 Столовая №1", "2 Кафе"}));
    // Deleted elsewhere: said; removing it again does nothing.
    execOn(costing(), {"DELETE FROM \"" + paths().tbReal + "\" WHERE \"ID\" = 1"});
    EXPECT_FALSE(lists::Rename_Point(shown[0], "Столовая"));
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Точку реализации «Столовая №1» удалили на другом рабочем месте; название не записано."});
    lists::Remove_Point(shown[0]);
    EXPECT_EQ(points(), QStringList{"2 Кафе"});
    EXPECT_TRUE(boxes->take().isEmpty());

    // A supplier's note: the empty cell shown for no note is no change; one typed elsewhere is.
    const qint64 veg = lists::Add_Supplier("Овощебаза");
    EXPECT_TRUE(lists::Set_Supplier(veg, true, "по вторникам", ""));
    EXPECT_TRUE(boxes->take().isEmpty());
    execOn(costing(), {"UPDATE dt101 SET l2 = 'по средам' WHERE \"ID\" = " + QString::number(veg)});
    boxes->answer(prompts::No);
    bool kept = false;
    EXPECT_FALSE(lists::Set_Supplier(veg, true, "по пятницам", "по вторникам", &kept));
    EXPECT_TRUE(kept);
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(lists::Suppliers().value(0).note, "по средам");
}

TEST_F(ReferenceListsTest, ASupplierGoesWithItsSuppliesOrNotAtAll)
{
    const qint64 veg = lists::Add_Supplier("ООО «Овощебаза»"), milk = lists::Add_Supplier("АО «Молочный двор»");
    ASSERT_GT(veg, 0);
    ASSERT_GT(milk, veg);
    EXPECT_TRUE(lists::Set_Supplier(veg, true, "по вторникам", ""));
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
    EXPECT_TRUE(lists::Set_Supplier(veg, true, "по пятницам", "по вторникам"));

    EXPECT_TRUE(lists::Delete_Supplier(veg, &why)) << why.toStdString();
    EXPECT_EQ(lists::Supply_Rows(veg), 0);
    EXPECT_EQ(lists::Supply_Rows(milk), 1);
    // Gone from under another workstation: said by false, nothing made again.
    EXPECT_FALSE(lists::Set_Supplier(veg, false, "Новая", "ООО «Овощебаза»"));
    EXPECT_EQ(lists::Suppliers().size(), 1);
}
