// Suppliers, points of sale, menu variants and the preferences, offscreen on small bases.
#include "support/window_bases.h"

#include "core/data/connection_layer.h"
#include "ui/lists/points_window.h"
#include "ui/lists/preferences_window.h"
#include "ui/lists/suppliers_window.h"
#include "ui/lists/menu_variants_window.h"
#include "core/costing/costing.h"
#include "ui/menu/menu_window.h"
#include "core/model/menu_structures.h"
#include "core/costing/pricing.h"
#include "ui/main/main_window.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QHeaderView>
#include "core/costing/nutrition.h"
#include <QTest>

using namespace settings;

namespace {

class ListsTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallBases();
        showMain();
    }
    QAction* action(const char* name) { return main->findChild<QAction*>(QString::fromUtf8(name)); }
    QString costing() const { return baseFile(paths().NameBase); }
    QStringList lines(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i) out.append(l->item(i)->text());
        return out;
    }
};

} // namespace

TEST_F(ListsTest, EveryCommandOpensItsWindowOnce)
{
    const struct {
        const char* action;
        const char* window;
    } cases[] = {{"base_prod", "frmProdNew"}, {"Поставщики", "frmPostavshiki"}, {"menu", "frmMenu"},
                 {"Feat_Sys", "frmFeat"},     {"Rename_Menu", "frmRenameMenu"}, {"real", "fReal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        action(c.action)->trigger();
        action(c.action)->trigger();
        int found = 0;
        for (QMdiSubWindow* s : main->workspace()->subWindowList()) found += s->objectName() == c.window;
        EXPECT_EQ(found, 1);
        EXPECT_EQ(main->workspace()->activeSubWindow()->objectName(), c.window);
    }
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Продукт не обнаружен", crLines({"Нет точек реализации", "Перед работой необходимо их добавить"})}));
    // The shortcuts reach the same commands.
    for (QMdiSubWindow* s : main->workspace()->subWindowList()) s->close();
    QCoreApplication::processEvents();
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6}) QTest::keyClick(main.get(), k);
    EXPECT_EQ(main->workspace()->subWindowList().size(), 4);
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Продукт не обнаружен", crLines({"Нет точек реализации", "Перед работой необходимо их добавить"})}));
}

TEST_F(ListsTest, Suppliers)
{
    execOn(costing(), {"INSERT INTO dt101 (l1, l2) VALUES ('Овощебаза', 'овощи'), ('Петров', NULL)",
                       "INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Price\", \"EdI\") VALUES (1, 2, 100, 1), (2, 2, 50, 1), (1, 1, 90, 1)"});
    action("Поставщики")->trigger();
    auto* w = opened<frmPostavshiki>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->sgrPostav->Rows(), 2);
    EXPECT_EQ(w->sgrPostav->CellText(1, 2), "овощи");
    EXPECT_TRUE(w->sgrPostav->isColumnHidden(2));
    const auto stored = [this] { return scalarOn(costing(), "SELECT count(*) FROM dt101").toInt(); };
    const auto type = [w](const QString& text, Qt::Key end) {
        EXPECT_TRUE(w->txtEdit->isVisible()) << text.toStdString();
        w->txtEdit->selectAll();
        w->txtEdit->insert(text); // typed; the test library cannot synthesise Cyrillic keys
        QTest::keyClick(w->txtEdit, end);
    };

    // Added: a row to name, nothing stored until the name is typed; Esc or no name drops it.
    for (Qt::Key end : {Qt::Key_Escape, Qt::Key_Return}) {
        w->cPPostav_Click(1);
        ASSERT_EQ(w->sgrPostav->Rows(), 3);
        type(QString("  "), end);
        EXPECT_EQ(w->sgrPostav->Rows(), 2);
        EXPECT_EQ(stored(), 2);
    }
    w->cPPostav_Click(1);
    type(QString("Молокозавод «Ёлочка» №2"), Qt::Key_Return);
    ASSERT_EQ(w->sgrPostav->Rows(), 3);
    EXPECT_FALSE(w->txtEdit->isVisible());
    EXPECT_EQ(scalarOn(costing(), "SELECT l1 FROM dt101 WHERE \"ID\" = 3").toString(), "Молокозавод «Ёлочка» №2");
    EXPECT_EQ(w->sgrPostav->CellText(3, 3), "3");

    // The comment in place by Enter on its cell; Esc keeps what was there; an empty name is refused.
    w->sgrPostav->SetSelected(2, 2);
    QTest::keyClick(w->sgrPostav, Qt::Key_Return);
    type(QString("по вторникам"), Qt::Key_Return);
    EXPECT_EQ(scalarOn(costing(), "SELECT l2 FROM dt101 WHERE \"ID\" = 2").toString(), "по вторникам");
    w->sgrPostav->SetSelected(1, 1);
    QTest::keyClick(w->sgrPostav, Qt::Key_Return);
    type(QString("Другая"), Qt::Key_Escape);
    EXPECT_EQ(w->sgrPostav->CellText(1, 1), "Овощебаза");
    QTest::keyClick(w->sgrPostav, Qt::Key_Return);
    type(QString(""), Qt::Key_Return);
    EXPECT_EQ(boxes->take().value(0).text, "У поставщика должно быть название; прежнее оставлено.");
    EXPECT_EQ(scalarOn(costing(), "SELECT l1 FROM dt101 WHERE \"ID\" = 1").toString(), "Овощебаза");

    // Deleting a supplier that supplies: told how many rows go with it; No keeps everything.
    w->sgrPostav->SetSelected(2, 1);
    boxes->answer(prompts::No);
    w->cPPostav_Click(2);
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "Удалить поставщика 'Петров'?\nЕго поставки (строк: 2) будут удалены вместе с ним; продукт, у "
                         "которого других поставок нет, останется без цены.");
    EXPECT_EQ(b[0].title, "Поставщики");
    EXPECT_EQ(stored(), 3);
    boxes->answer(prompts::Yes);
    w->cPPostav_Click(2);
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Удалить поставщика 'Петров'?\nЕго поставки (строк: 2) будут удалены вместе с ним; продукт, у которого других поставок нет, останется без цены."}));
    EXPECT_EQ(w->sgrPostav->Rows(), 2);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt101 WHERE l1 = 'Петров'").toInt(), 0);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"ID_Sel\" = 2").toInt(), 0);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"ID_Sel\" = 1").toInt(), 1);
    // One that supplies nothing is asked about plainly.
    w->sgrPostav->SetSelected(2, 1);
    boxes->answer(prompts::Yes);
    w->cPPostav_Click(2);
    EXPECT_EQ(boxes->take().value(0).text, "Удалить поставщика 'Молокозавод «Ёлочка» №2'?");
    EXPECT_EQ(stored(), 1);
}

TEST_F(ListsTest, SuppliersSortByAHeaderClickAndStaySorted)
{
    execOn(costing(), {"INSERT INTO dt101 (l1, l2) VALUES ('ёлка', '10'), ('Яблоня', '9'), ('Арбуз', NULL), ('ель', '100')"});
    action("Поставщики")->trigger();
    auto* w = opened<frmPostavshiki>();
    ASSERT_NE(w, nullptr);
    auto column = [w](int c) {
        QStringList out;
        for (int r = 1; r <= w->sgrPostav->Rows(); ++r) out.append(w->sgrPostav->CellText(r, c));
        return out;
    };
    // Never sorted: in the order entered.
    EXPECT_EQ(column(1), (QStringList{"ёлка", "Яблоня", "Арбуз", "ель"}));
    QHeaderView* header = w->sgrPostav->horizontalHeader();
    auto click = [&](int c) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c - 1) + 5, 5)); };
    // By name as a Russian reader sorts (ё beside е, case aside), then turned round; the
    // IDs move with their rows.
    click(1);
    EXPECT_EQ(column(1), (QStringList{"Арбуз", "ёлка", "ель", "Яблоня"}));
    EXPECT_EQ(column(3), (QStringList{"3", "1", "4", "2"}));
    click(1);
    EXPECT_EQ(column(1), (QStringList{"Яблоня", "ель", "ёлка", "Арбуз"}));
    // A column of numbers as numbers, the empty one first.
    click(2);
    EXPECT_EQ(column(2), (QStringList{"", "9", "10", "100"}));
    EXPECT_EQ(settings::Reg_Get("Поставщики", "sgrSortCol", ""), "2");
    EXPECT_EQ(settings::Reg_Get("Поставщики", "Col1Order", ""), "2");
    EXPECT_EQ(settings::Reg_Get("Поставщики", "Col2Order", ""), "1");
    // Opened again: sorted as it was left.
    w->close();
    QApplication::processEvents();
    action("Поставщики")->trigger();
    w = opened<frmPostavshiki>();
    EXPECT_EQ(column(1), (QStringList{"Арбуз", "Яблоня", "ёлка", "ель"}));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(ListsTest, PointsOfSale)
{
    action("real")->trigger();
    auto* w = opened<fReal>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->list->count(), 0);
    // Delete with nothing selected: nothing. Insert: the first point, selected.
    w->List_KeyUp(Qt::Key_Delete);
    boxes->type(QString("Столовая"));
    w->cAdd->click();
    EXPECT_EQ(boxes->take()[0].defaultText, "точка реализации");
    EXPECT_EQ(lines(w->list), QStringList{"Столовая"});
    EXPECT_EQ(w->list->currentRow(), 0);
    execOn(costing(), {"INSERT INTO dt103 (l1) VALUES (NULL), ('Кафе')"});
    w->close();
    QCoreApplication::processEvents();
    action("real")->trigger();
    w = opened<fReal>();
    EXPECT_EQ(lines(w->list), (QStringList{"Столовая", "(без имени)", "Кафе"}));

    // Renaming the nameless one; an empty answer changes nothing.
    w->list->setCurrentRow(1);
    boxes->type(QString("Буфет"));
    emit w->list->itemDoubleClicked(w->list->item(1));
    boxes->type(QString(""));
    emit w->list->itemDoubleClicked(w->list->item(1));
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите новое название:", "Введите новое название:"}));
    EXPECT_EQ(columnOn(costing(), "SELECT l1 FROM dt103" + db::engine::orderNatural()).join(','), "Столовая,Буфет,Кафе");
    // No to the removal, then Yes.
    w->list->setCurrentRow(0);
    boxes->answer(prompts::No);
    QTest::keyClick(w->list, Qt::Key_Delete);
    boxes->answer(prompts::Yes);
    w->cDel->click();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Удалить - 'Столовая' ?", "Удалить - 'Столовая' ?"}));
    EXPECT_EQ(lines(w->list), (QStringList{"Буфет", "Кафе"}));
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt103").toInt(), 2);
}

TEST_F(ListsTest, MenuVariants)
{
    // No "Menu1": the defaults are stored and listed.
    action("Rename_Menu")->trigger();
    auto* w = opened<frmRenameMenu>();
    EXPECT_EQ(lines(w->list), (QStringList{"Основное меню", "Диетическое меню", "Банкетное меню"}));
    w->close();
    QCoreApplication::processEvents();

    // "Menu1" and "Menu3" only: two lines, rewritten as Menu1 and Menu2 at the first change.
    Reg_Del(Calc, "Menu2");
    action("Rename_Menu")->trigger();
    w = opened<frmRenameMenu>();
    EXPECT_EQ(lines(w->list), (QStringList{"Основное меню", "Банкетное меню"}));
    w->list->setCurrentRow(1);
    boxes->type(QString("Банкет"));
    emit w->list->itemDoubleClicked(w->list->item(1));
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите новое название:"}));
    EXPECT_EQ(Reg_Get(Calc, "Menu2", ""), "Банкет");
    EXPECT_FALSE(Reg_Exists(Calc, "Menu3"));
    EXPECT_EQ(Menu_Names(), (QStringList{"Основное меню", "Банкет"}));

    // Adding, and removing every line: the defaults come back in the store, the list stays empty.
    boxes->type(QString("Детское меню"));
    w->cAdd->click();
    EXPECT_EQ(boxes->take()[0].defaultText, "(наименование меню)");
    EXPECT_EQ(Reg_Get(Calc, "Menu3", ""), "Детское меню");
    while (w->list->count() > 0) {
        w->list->setCurrentRow(0);
        boxes->answer(prompts::Yes);
        w->cDel->click();
    }
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Удалить - 'Основное меню' ?", "Удалить - 'Банкет' ?", "Удалить - 'Детское меню' ?"}));
    EXPECT_EQ(Reg_Get(Calc, "Menu1", ""), "Основное меню");
    EXPECT_EQ(Menu_Names().size(), 3);

    // A variant renamed here shows in the open menu window at once.
    pointOfSale("Столовая");
    w->close();
    QCoreApplication::processEvents();
    action("menu")->trigger();
    auto* menu = opened<frmMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->trvMenu->NodeByKey("mmn0002")->text(0), "Диетическое меню");
    action("Rename_Menu")->trigger();
    w = opened<frmRenameMenu>();
    ASSERT_NE(w, nullptr);
    w->list->setCurrentRow(1);
    boxes->type(QString("Лечебное меню"));
    emit w->list->itemDoubleClicked(w->list->item(1));
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Введите новое название:"});
    EXPECT_EQ(menu->trvMenu->NodeByKey("mmn0002")->text(0), "Лечебное меню");
}

TEST_F(ListsTest, Preferences)
{
    unit(1, "кг", 1);
    unit(2, "г", 0.001);
    unit(3, "л", 1);
    keys::bReCalcPrice.save("1");
    keys::lCodeReCalc.save("3");
    keys::boolProcUseInBase.save("нет");
    action("Feat_Sys")->trigger();
    auto* w = opened<frmFeat>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->chkBrutto->isChecked());
    EXPECT_EQ(keys::boolProcUseInBase.get(), "False"); // opening stored it again through the check box
    EXPECT_EQ(w->summ100bl->toPlainText(), "Общая стоимость сырьевого набора на 100 блюд");
    EXPECT_EQ(w->GlobalNac->text(), "0,00");
    EXPECT_TRUE(w->cEDI->isEnabled());
    EXPECT_EQ(w->cEDI->currentText(), "л"); // the third unit, and filling stored nothing
    EXPECT_EQ(keys::lCodeReCalc.get(), "3");

    // Typing 12,5 stores each text in turn; a letter and a full stop are dropped; leaving gives 12,50.
    w->GlobalNac->setFocus();
    QStringList stored;
    for (const char* k : {"1", "2", ",", "5", "x", "."}) {
        QTest::keyClicks(w->GlobalNac, k);
        stored.append(keys::GlobalNac.get());
    }
    EXPECT_EQ(stored, (QStringList{"1", "12", "12,", "12,5", "12,5", "12,5"}));
    w->tOrgName->setFocus();
    EXPECT_EQ(w->GlobalNac->text(), "12,50");
    EXPECT_EQ(keys::GlobalNac.get(), "12,50");
    EXPECT_EQ(Global_Nac(), 12.5);

    // The costing takes the new markup at once.
    execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Price\", \"Nac\", \"EdI\") VALUES (1, 1, 100, NULL, 1)"});
    EXPECT_NEAR(Prod_Price(0, 1, true, 0, true), 112.5, 1e-9);

    // The price of a product of several suppliers: none chosen until the user picks one.
    EXPECT_EQ(w->cSeveral->currentIndex(), 0);
    EXPECT_EQ(w->cSeveral->currentText(), "не выбирается (по нулю)");
    w->cSeveral->setCurrentIndex(2);
    EXPECT_EQ(keys::SeveralSuppliers.get(), "2");
    EXPECT_EQ(Several_Suppliers(), SeveralSuppliers::Average);
    w->cSeveral->setCurrentIndex(1);
    EXPECT_EQ(Several_Suppliers(), SeveralSuppliers::Latest);

    // Cooking losses: the defaults shown, a typed value stored, one outside 0 to 100 refused.
    ASSERT_EQ(w->txtLoss.size(), 4);
    QStringList shown;
    for (QLineEdit* t : w->txtLoss) shown.append(t->text());
    EXPECT_EQ(shown, (QStringList{"6", "12", "9", "60"}));
    w->txtLoss[0]->setText("7,5");
    emit w->txtLoss[0]->editingFinished();
    EXPECT_EQ(nutrition::Cooking_Losses()[nutrition::Proteins], 7.5);
    w->txtLoss[3]->setText("150");
    emit w->txtLoss[3]->editingFinished();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Потери — число от 0 до 100"});
    EXPECT_EQ(w->txtLoss[3]->text(), "60");
    EXPECT_EQ(nutrition::Cooking_Losses()[nutrition::C], 60);

    // The organisation names and a card text, stored as typed.
    for (QChar c : QString("ООО")) QTest::sendKeyEvent(QTest::Click, w->tOrgName, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
    EXPECT_EQ(keys::Name_Org.get(), "ООО");
    w->ZavTit->setFocus();
    w->ZavTit->setPlainText("Шеф-повар");
    EXPECT_EQ(keys::ZavTit.get(), "Шеф-повар");

    // A unit added meanwhile: the counts, the list refilled, nothing stored.
    unit(4, "шт", 1);
    w->cEDI->setCurrentIndex(0);
    w->cEDI_Click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"База ед. измерений была модифицирована!", "Повторите действие", "4-3", "", "", "Код: 0"})});
    EXPECT_EQ(w->cEDI->count(), 4);
    EXPECT_EQ(keys::lCodeReCalc.get(), "3");
    w->cEDI->setCurrentIndex(1);
    w->cEDI_Click();
    EXPECT_EQ(keys::lCodeReCalc.get(), "2");

    // Unticking: "0" stored, the list off, the unit kept.
    w->chkReCalc->click();
    EXPECT_EQ(keys::bReCalcPrice.get(), "0");
    EXPECT_FALSE(w->cEDI->isEnabled());
    EXPECT_EQ(keys::lCodeReCalc.get(), "2");
    w->chkBrutto->click();
    EXPECT_EQ(keys::boolProcUseInBase.get(), "True");
}
