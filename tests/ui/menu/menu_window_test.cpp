// The menu window, driven as a user drives it, offscreen, on small bases.
#include "support/window_bases.h"

#include "core/data/connection_layer.h"
#include "core/data/transaction.h"
#include "core/app/helpers.h"
#include "core/costing/costing.h"
#include "ui/menu/menu_window.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "ui/main/main_window.h"
#include "ui/main/app_start.h"
#include "ui/menu/eaters_window.h"
#include "ui/store/store_window.h"
#include "core/store/ledger.h"
#include <QAction>
#include "core/store/eaters.h"
#include "core/store/requisition_document.h"
#include "core/store/requisition.h"
#include <QTableWidget>
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"
#include "core/app/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QProcess>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTest>

#include <tuple>

#include <sqlite3.h>

namespace {

class MenuWindowTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallKitchen();
        showMain();
    }
    frmMenu* open()
    {
        main->menu_Click();
        for (QMdiSubWindow* w : main->workspace()->subWindowList())
            if (auto* m = qobject_cast<frmMenu*>(w)) return m;
        return nullptr;
    }
    // Selects in the dish-base tree as a click does: base, then dish.
    Node* pick(frmMenu* w, const QString& key)
    {
        // Lazy loading makes the children on the first selection of their parent.
        const QString base = key.left(3) == "blu" || key.left(3) == "pro" ? "bbl0001" + key.mid(3, 4) : QString();
        if (!base.isEmpty()) w->trvBl->Select(w->trvBl->NodeByKey(base));
        if (key.left(3) == "pro") w->trvBl->Select(w->trvBl->NodeByKey("blu" + key.mid(3, 8)));
        Node* n = w->trvBl->NodeByKey(key);
        w->trvBl->Select(n);
        return n;
    }
    void add(frmMenu* w, const QString& dishKey, const QString& menuKey, const QString& out = {})
    {
        pick(w, dishKey);
        w->trvMenu->Select(w->trvMenu->NodeByKey(menuKey));
        w->txtOut->setText(out);
        w->cmdAdd->click();
    }
    // The menu window with one dish of the first variant saved for 15.01.2024.
    frmMenu* openSaved()
    {
        frmMenu* w = open();
        w->dtpDate->setDate(QDate(2024, 1, 15));
        add(w, "blu00010001", "mmn0001");
        w->cPMenu_Click(1);
        EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Сохранено на 15.01.2024: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"})}));
        return w;
    }
    QStringList menuTexts(frmMenu* w)
    {
        QStringList out;
        for (int i = 1; i <= w->trvMenu->Count(); ++i) {
            Node* n = w->trvMenu->NodeAt(i);
            out.append(TreeView::Key(n) + " " + n->text(0));
        }
        return out;
    }
};

} // namespace

TEST_F(MenuWindowTest, OpensOnceWithVariantsPointsOfSaleAndBases)
{
    frmMenu* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Меню");
    EXPECT_EQ(w->dtpDate->date(), QDate::currentDate());
    EXPECT_EQ(w->cboReal->count(), 2);
    EXPECT_EQ(w->cboReal->currentText(), "Столовая №1");
    EXPECT_EQ(w->cboMenu->count(), 0);
    EXPECT_EQ(menuTexts(w), (QStringList{"mmn0001 Основное меню", "mmn0002 Диетическое меню", "mmn0003 Банкетное меню"}));
    EXPECT_EQ(TreeView::Key(w->trvMenu->SelectedItem()), "mmn0001");
    EXPECT_EQ(w->trvBl->Count(), 3);
    EXPECT_EQ(w->trvBl->NodeAt(1)->text(0), "Основная база ТП");
    EXPECT_EQ(TreeView::Key(w->trvBl->NodeAt(3)), "bbl00010002");
    EXPECT_EQ(w->lblOut->text(), "Пересчет на в&ыход");
    EXPECT_EQ(w->cmdAdd->toolTip(), "добавить рецептуру в меню");
    EXPECT_TRUE(w->cboReal->isEnabled());

    // The popup: fourteen items, Word ones and the price correction disabled.
    PopupMenu* m = w->cPMenu;
    ASSERT_EQ(m->Count(), 36);
    const struct {
        int n;
        const char* caption;
        int parent;
        bool enabled;
    } items[] = {{1, "&Сохранить", 0, true},  {3, "&LibreOffice Calc", 2, true},  {4, "&Word", 2, false},   {5, "&Очистить", 0, true},
                 {6, "-", 0, true},           {9, "&Word", 7, false}, {10, "Экспорт &всей калькуляции", 0, true},
                 {12, "&Word", 10, false},    {14, "Корректировка цены", 0, false},
                 // the same documents saved as a PDF and printed, in each export's submenu
                 {16, "Сохранить в &PDF", 7, true}, {17, "Сохранить в &PDF", 10, true}, {18, "Сохранить в &PDF", 2, true},
                 {20, "П&ечать", 7, true}, {21, "П&ечать", 10, true}, {22, "П&ечать", 2, true},
                 // the card's other form beside the preferred one, in both submenus
                 {23, "Форма &ОП-1 в LibreOffice Calc", 7, true}, {24, "Форма &ОП-1 в LibreOffice Calc", 10, true},
                 // the portions of the selected dish, enabled on a dish
                 {25, "Количество &порций", 0, false},
                 // the day's eaters, and its requisition in a submenu
                 {26, "&Довольствующиеся...", 0, true},
                 {27, "Меню-&требование", 0, true}, {28, "&LibreOffice Calc", 27, true}, {29, "&Вариант в LibreOffice Calc", 27, true},
                 {30, "Требование на &склад в LibreOffice Calc", 27, true}, {31, "Сохранить в &PDF", 27, true}, {32, "П&ечать", 27, true},
                 {33, "Таблица для &кладовщика (CSV)", 27, true}, {34, "П&ровести", 27, true},
                 {35, "Таблица для кладовщика (&xlsx)", 27, true},
                 // the day's menu against the school norms
                 {36, "Проверка по &нормам", 0, true}};
    for (const auto& i : items) {
        EXPECT_EQ(m->Caption(i.n), i.caption) << i.n;
        EXPECT_EQ(m->Parent(i.n), i.parent) << i.n;
        EXPECT_EQ(m->Enabled(i.n), i.enabled) << i.n;
    }
    EXPECT_EQ(m->IndexForKey("CorPrice"), 14);
    EXPECT_EQ(m->IndexForKey("PdfCalc"), 16);
    EXPECT_EQ(m->IndexForKey("PrintMenu"), 22);
    // The items that never work are not shown; the others name LibreOffice Calc.
    for (int n : {4, 9, 12}) EXPECT_FALSE(m->Action(n)->isVisible()) << n;
    for (int n : {3, 8, 11}) EXPECT_EQ(m->Caption(n), "&LibreOffice Calc") << n;

    // A second command brings the same window to the front.
    EXPECT_EQ(open(), w);
    EXPECT_EQ(main->workspace()->subWindowList().size(), 1);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(MenuWindowTest, DishesAndLinesLoadOnFirstSelection)
{
    frmMenu* w = open();
    w->trvBl->Select(w->trvBl->NodeByKey("bbl00010001"));
    Node* base = w->trvBl->NodeByKey("bbl00010001");
    ASSERT_EQ(base->childCount(), 3);
    // Ordered by the coded name, that is by the Windows-1251 order of the names.
    EXPECT_EQ(base->child(0)->text(0), "Борщ     [250/10]");
    EXPECT_EQ(base->child(1)->text(0), "Каша     [200]");
    EXPECT_EQ(TreeView::Key(base->child(2)), "blu00010003");
    w->trvBl->Select(base->child(0));
    Node* borsch = w->trvBl->NodeByKey("blu00010001");
    ASSERT_EQ(borsch->childCount(), 2);
    EXPECT_EQ(borsch->child(0)->text(0), "Картофель     [0,200]");
    EXPECT_EQ(TreeView::Key(borsch->child(1)), "pro000100010002");
    // Selecting again reads nothing more.
    w->trvBl->Select(base);
    w->trvBl->Select(borsch);
    EXPECT_EQ(base->childCount(), 3);
    EXPECT_EQ(borsch->childCount(), 2);
    w->trvBl->Select(borsch->child(0));
    EXPECT_EQ(borsch->child(0)->childCount(), 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(MenuWindowTest, AddingDishesBuildsSectionsAndLocksThePointOfSale)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001");      // Борщ at its own output
    add(w, "blu00020001", "mmn0001", "150"); // Жаркое from the other base, recalculated
    add(w, "pro000100020001", "mmn0001");  // a product line selected: its dish (Каша)
    EXPECT_EQ(menuTexts(w), (QStringList{"mmn0001 Основное меню  [итого 63,00]", "smn00010001 Сборник рецептур", "blu00010001 Борщ [40,00] [260]",
                                         "smn00010002 Фирменные блюда", "blu00010002 Жаркое [15,00] [150]",
                                         "blu00010003 Каша [8,00] [200]", "mmn0002 Диетическое меню", "mmn0003 Банкетное меню"}));
    EXPECT_EQ(TreeView::Key(w->trvMenu->SelectedItem()), "blu00010003");
    EXPECT_FALSE(w->cboReal->isEnabled());
    EXPECT_EQ(w->txtOut->text(), ""); // the last add had an empty box

    // The messages of the add command.
    w->trvMenu->clearSelection();
    w->cmdAdd->click();
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0002"));
    w->trvBl->Select(w->trvBl->NodeByKey("bbl00010001"));
    w->cmdAdd->click();
    w->trvBl->Select(w->trvBl->NodeByKey("mbl0001"));
    w->cmdAdd->click();
    w->trvBl->Select(w->trvBl->NodeByKey("blu00010002"));
    w->txtOut->setText("двести");
    w->cmdAdd->click();
    w->txtOut->setText("-150");
    w->cmdAdd->click();
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 5);
    EXPECT_EQ(b[0].text, "Необходимо выделить область вставки");
    EXPECT_EQ(b[0].title, "Меню");
    EXPECT_EQ(b[0].icon, prompts::Icon::Information);
    EXPECT_EQ(b[1].text, "Добавлять можно только отдельные рецептуры");
    EXPECT_EQ(b[1].icon, prompts::Icon::None);
    EXPECT_EQ(b[2].text, b[1].text);
    EXPECT_EQ(b[3].text, "Выход для пересчета должен быть числом: двести");
    EXPECT_EQ(b[4].text, "Выход не может быть меньше нуля: -150");
    EXPECT_EQ(dayMenu().lines.size(), 3);
}

TEST_F(MenuWindowTest, RemovingRenumbersAcrossVariants)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001"); // ID 1
    add(w, "blu00010002", "mmn0002"); // ID 2
    add(w, "blu00010003", "mmn0001"); // ID 3
    add(w, "blu00020001", "mmn0002"); // ID 4

    // The highest one: only the last element goes.
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00020004"));
    w->cmdDel->click();
    EXPECT_EQ(dayMenu().lines.size(), 3);
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00020004"), nullptr);

    // One in the middle: every later dish moves down, in whichever variant it is.
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00020002"));
    w->cmdDel->click();
    EXPECT_EQ(dayMenu().lines.size(), 2);
    EXPECT_EQ(dishes(1).Item(2)->prods().ID, "2");
    EXPECT_EQ(dishes(1).Item(2)->prods().FullName, "Щи");
    EXPECT_EQ(dayMenu().lines.at(2).Item(1)->prods().NameND, "Щи");
    ASSERT_NE(w->trvMenu->NodeByKey("blu00010002"), nullptr);
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010002")->text(0), "Щи [5,00] [250]");
    EXPECT_EQ(dishes(2).Count(), 0);

    // Not a dish, then all of them: the numbering starts again.
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    w->cmdDel->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Удалить можно только блюдо"});
    for (const char* k : {"blu00010002", "blu00010001"}) {
        w->trvMenu->Select(w->trvMenu->NodeByKey(k));
        w->cmdDel->click();
    }
    EXPECT_TRUE(dayMenu().lines.isFresh());
    EXPECT_TRUE(w->cboReal->isEnabled());
    add(w, "blu00010002", "mmn0003");
    EXPECT_EQ(dishes(3).Item(1)->prods().ID, "1");
}

TEST_F(MenuWindowTest, PriceCorrectionSetsTheExtraMarkup)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001"); // raw cost 40
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));

    boxes->type(QString("50"));
    w->CorPrice();
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].kind, Box::Input);
    EXPECT_EQ(b[0].text, "Введите стоимость готового изделия:");
    EXPECT_EQ(b[0].title, "Корректировка цены");
    EXPECT_EQ(b[0].defaultText, "40,00");
    EXPECT_DOUBLE_EQ(dishes().Item(1)->prods().SV, 25);
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010001")->text(0), "Борщ [50,00] [260]");
    EXPECT_EQ(TreeView::Key(w->trvMenu->SelectedItem()), "blu00010001");

    // By Enter in the tree, with a comma; then by double-click, with a text that is no number.
    boxes->type(QString("30,0"));
    QTest::keyClick(w->trvMenu, Qt::Key_Return);
    EXPECT_EQ(boxes->take()[0].defaultText, "50,00");
    EXPECT_DOUBLE_EQ(dishes().Item(1)->prods().SV, -25);
    boxes->type(QString("дорого"));
    w->trvMenu->onDblClick();
    b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[1].text, crLines({"Цена может быть указана только числом!", "", "", "Код: 0"}));
    EXPECT_DOUBLE_EQ(dishes().Item(1)->prods().SV, -25);
    boxes->type(std::nullopt); // Cancel changes nothing
    w->CorPrice();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите стоимость готового изделия:"}));
    EXPECT_DOUBLE_EQ(dishes().Item(1)->prods().SV, -25);

    // A dish without any price cannot be given one.
    execOn(baseFile(paths().NameBase), {"DELETE FROM dt102"});
    add(w, "blu00010002", "mmn0001");
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Блюдо «Каша»: без цены, посчитаны по нулю:", "Картофель — нет поставок"})});
    // Marked in the tree while it has a line without a price.
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010002")->text(0), "Каша [0,00] [200]  — без цены: 1");
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010001")->text(0), "Борщ [30,00] [260]");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002"));
    w->CorPrice();
    b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].title, "Корректировка цены");
    EXPECT_TRUE(b[0].text.startsWith("Стоимость сырья блюда равна нулю"));
    // Not a dish selected: nothing at all.
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0002"));
    w->CorPrice();
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(MenuWindowTest, SavedMenusComeBackAsTheyWere)
{
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001");
    add(w, "blu00010001", "mmn0001", "130"); // the same dish twice, at another output
    add(w, "blu00020001", "mmn0001");
    add(w, "blu00010002", "mmn0002");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    boxes->type(QString("44"));
    w->CorPrice();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите стоимость готового изделия:"}));
    const QStringList before = menuTexts(w);
    const double sv = dishes(1).Item(1)->prods().SV;

    w->cboMenu->clear();
    w->cPMenu_Click(1); // Сохранить: one message for all the variants
    EXPECT_EQ(boxes->takeTexts(),
              QStringList{crLines({"Сохранено на 15.01.2024: Основное меню, Диетическое меню", "Нет рецептур: Банкетное меню"})});
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Menu\"").toInt(), 2 + 2 + 1 + 1);
    EXPECT_EQ(w->cboMenu->currentText(), "15.01.2024"); // listed at once

    boxes->answer(prompts::Yes);
    w->cPMenu_Click(5); // Очистить
    EXPECT_EQ(boxes->take()[0].text, crLines({"Активное меню удалится,", "продолжить?"}));
    EXPECT_EQ(menuTexts(w).size(), 3);
    EXPECT_TRUE(w->cboReal->isEnabled());

    w->Load_Menu_Dates();
    ASSERT_EQ(w->cboMenu->count(), 1);
    EXPECT_EQ(w->cboMenu->currentText(), "15.01.2024");
    w->dtpDate->setDate(QDate(2030, 1, 1));
    w->cmdReadMenu->click();
    // Only the variants saved come back, each entry with its own lines.
    QStringList expected = before;
    expected.removeAll("mmn0003 Банкетное меню");
    EXPECT_EQ(menuTexts(w), expected);
    EXPECT_EQ(dishes(1).Count(), 3);
    EXPECT_EQ(dayMenu().lines.at(1).Count(), 2);
    EXPECT_EQ(dayMenu().lines.at(2).Count(), 2);
    EXPECT_EQ(dishes(1).Item(1)->prods().SV, sv);
    EXPECT_NEAR(sv, 10, 1e-9);
    EXPECT_EQ(w->dtpDate->date(), QDate(2024, 1, 15));
    EXPECT_EQ(dayMenu().lines.at(2).Item(1)->prods().ID_MB, 2); // the register rows stay with their lines
    EXPECT_EQ(dayMenu().lines.at(2).Item(1)->prods().Num_In_Base, 2);

    // Saved again: asked once per variant; No keeps the stored rows, Yes replaces them.
    boxes->answer(prompts::No);
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(1);
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].text, crLines({"Основное меню на 15.01.2024", " уже существует в базе.", " Удалить его?"}));
    EXPECT_EQ(b[0].title, "Удаление меню");
    EXPECT_EQ(b[0].icon, prompts::Icon::Question);
    EXPECT_EQ(b[2].text, crLines({"Сохранено на 15.01.2024: Диетическое меню", "Не сохранено: Основное меню"}));
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Menu\"").toInt(), 6);

    // Another point of sale has nothing for that date: the menu stays.
    w->cboReal->setEnabled(true);
    w->cboReal->setCurrentIndex(1);
    w->cmdReadMenu->click();
    EXPECT_EQ(menuTexts(w), expected);
}

TEST_F(MenuWindowTest, IncrementalSearchFollowsTheTyping)
{
    frmMenu* w = open();
    w->trvBl->setFocus();
    auto type = [&](const QString& s) {
        for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w->trvBl, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    };
    // On the root: among the bases.
    w->trvBl->Select(w->trvBl->NodeByKey("mbl0001"));
    type("фир");
    EXPECT_EQ(w->LblBuff->text(), "фир");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "bbl00010002");
    // On a collapsed base: among its siblings from itself; nothing found leaves it.
    QTest::keyClick(w->trvBl, Qt::Key_Escape);
    EXPECT_EQ(w->LblBuff->text(), "");
    w->trvBl->Select(w->trvBl->NodeByKey("bbl00010001"));
    w->trvBl->NodeByKey("bbl00010001")->setExpanded(true);
    type("щи");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010003"); // among the expanded base's dishes
    type("x");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010003");
    for (int i = 0; i < 4; ++i) QTest::keyClick(w->trvBl, Qt::Key_Backspace); // one more than there is
    EXPECT_EQ(w->LblBuff->text(), "");
    // Up with a search text: the nearest sibling above that holds it.
    type("ш");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010003");
    QTest::keyClick(w->trvBl, Qt::Key_Up);
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010002"); // Каша
    QTest::keyClick(w->trvBl, Qt::Key_Left);
    EXPECT_EQ(w->LblBuff->text(), "");
    // Enter goes to the output box.
    w->trvBl->setFocus();
    QTest::keyClick(w->trvBl, Qt::Key_Return);
    EXPECT_TRUE(w->txtOut->hasFocus());
}

TEST_F(MenuWindowTest, TypedSearchLooksInsideFoldersNotOpenedYet)
{
    frmMenu* w = open();
    w->trvBl->setFocus();
    auto type = [&](const QString& s) {
        for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w->trvBl, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    };
    // From the root, no folder named so: the dish of the second base, never opened before.
    w->trvBl->Select(w->trvBl->NodeByKey("mbl0001"));
    ASSERT_EQ(w->trvBl->NodeByKey("bbl00010002")->childCount(), 0);
    type("жар");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00020001");
    EXPECT_TRUE(w->trvBl->NodeByKey("bbl00010002")->isExpanded());
    // From a collapsed base: its own dishes first, then the other bases in turn.
    QTest::keyClick(w->trvBl, Qt::Key_Escape);
    w->trvBl->Select(w->trvBl->NodeByKey("bbl00010002"));
    w->trvBl->NodeByKey("bbl00010002")->setExpanded(false);
    type("к");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00020001"); // Жаркое holds a "к" too
    type("аш");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010002");
    EXPECT_TRUE(w->trvBl->NodeByKey("bbl00010001")->isExpanded());
    // Nothing anywhere: the selection stays.
    type("ф");
    EXPECT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "blu00010002");
}

TEST_F(MenuWindowTest, EachVariantShowsItsTotal)
{
    frmMenu* w = open();
    auto variantTexts = [&] {
        QStringList out;
        for (int v = 1; v <= 3; ++v) out.append(w->trvMenu->NodeByKey(recipe::Node_Key(recipe::VariantKey, v))->text(0));
        return out;
    };
    add(w, "blu00010001", "mmn0001");        // 40,00
    add(w, "blu00010002", "mmn0001", "300"); // Каша at 300: 12,00
    add(w, "blu00010003", "mmn0002");        // Щи 2,50... as the tree rounds it
    const QStringList after = variantTexts();
    EXPECT_EQ(after[0], "Основное меню  [итого 52,00]");
    EXPECT_TRUE(after[1].startsWith("Диетическое меню  [итого "));
    EXPECT_EQ(after[2], "Банкетное меню"); // nothing on it, no total
    // A price corrected and a dish removed: the totals follow.
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    boxes->type(QString("45,5"));
    w->CorPrice();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите стоимость готового изделия:"}));
    EXPECT_EQ(variantTexts()[0], "Основное меню  [итого 57,50]");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002"));
    w->cmdDel->click();
    EXPECT_EQ(variantTexts()[0], "Основное меню  [итого 45,50]");
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(MenuWindowTest, TheSelectedDishAndVariantShowWhatTheyGiveToEat)
{
    // Картофель 2/0,1/16,3 and Мясо 18,6/16/0 per 100 g; Капуста has no composition.
    execOn(baseFile(paths().dbProd), {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"C\") VALUES "
                                      "(1, 2, 0.1, 16.3, 10), (2, 18.6, 16, 0, NULL)"});
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001"); // Борщ: 200 g potato, 150 g meat, net
    add(w, "blu00010003", "mmn0001"); // Щи: 80 g cabbage
    QApplication::processEvents();
    EXPECT_EQ(w->lblNutrition->text(), "Б 0,00 · Ж 0,00 · У 0,00 г · 0,00 ккал · нет состава: Капуста свежая");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    QApplication::processEvents();
    // Proteins (4 + 27,9) less 6 %, fats (0,2 + 24) less 12 %, carbohydrates 32,6 less 9 %.
    EXPECT_EQ(w->lblNutrition->text(), "Б 29,99 · Ж 21,30 · У 29,67 г · 430,27 ккал");
    // The meat has no figure of vitamin C: not known, not 8,00 from the potatoes alone.
    EXPECT_TRUE(w->lblNutrition->toolTip().contains("Витамин C, мг: нет данных у продуктов Мясо")) << w->lblNutrition->toolTip().toStdString();
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    QApplication::processEvents();
    EXPECT_EQ(w->lblNutrition->text(), "Б 29,99 · Ж 21,30 · У 29,67 г · 430,27 ккал · нет состава: Капуста свежая");
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0002"));
    QApplication::processEvents();
    EXPECT_EQ(w->lblNutrition->text(), "");
}

TEST_F(MenuWindowTest, ASavedMenuComesBackWithTheNutritionItWasSavedWith)
{
    const QString products = baseFile(paths().dbProd), costing = baseFile(paths().NameBase);
    execOn(products, {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"C\") VALUES "
                      "(1, 2, 0.1, 16.3, 10), (2, 18.6, 16, 0, NULL)"});
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001"); // Борщ
    add(w, "blu00020001", "mmn0001"); // from the second base: the menu read back puts it last
    add(w, "blu00010003", "mmn0001"); // Щи: its cabbage has no composition
    w->cPMenu_Click(1);
    EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Сохранено на 15.01.2024: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"})}));
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Пищевая_Ценность_Меню\" WHERE \"Date\" = '15.01.2024' AND \"NameMenu\" = 'Основное меню'").toInt(), 3);
    EXPECT_EQ(scalarOn(costing, "SELECT \"Нет_Состава\" FROM \"Пищевая_Ценность_Меню\" WHERE \"Номер\" = 3").toString(), "Капуста свежая");

    // The compositions change afterwards; the menu read back shows what it was saved with.
    execOn(products, {"UPDATE \"Состав_Продуктов\" SET \"Белки\" = 50", "INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\") VALUES (3, 1)"});
    auto reload = [&] {
        w->Load_Menu_Dates();
        w->cboMenu->setCurrentIndex(w->cboMenu->findText("15.01.2024"));
        w->cmdReadMenu_Click();
        EXPECT_TRUE(boxes->take().isEmpty());
    };
    auto shown = [&](const QString& key) {
        w->trvMenu->Select(w->trvMenu->NodeByKey(key));
        QApplication::processEvents();
        return w->lblNutrition->text();
    };
    reload();
    auto keyOf = [&](const QString& dish) {
        for (int i = 1; i <= 3; ++i) {
            const QString key = QString("blu0001%1").arg(i, 4, 10, QChar('0'));
            if (Node* n = w->trvMenu->NodeByKey(key); n && n->text(0).startsWith(dish)) return key;
        }
        return QString();
    };
    const QString borsch = keyOf("Борщ"), shchi = keyOf("Щи");
    EXPECT_EQ(shown(borsch), "Б 29,99 · Ж 21,30 · У 29,67 г · 430,27 ккал");
    EXPECT_EQ(shown(shchi), "Б 0,00 · Ж 0,00 · У 0,00 г · 0,00 ккал · нет состава: Капуста свежая");

    // A menu saved before its nutrition was kept shows values computed from today's compositions.
    execOn(costing, {"DELETE FROM \"Пищевая_Ценность_Меню\""});
    reload();
    EXPECT_NE(shown(borsch), "Б 29,99 · Ж 21,30 · У 29,67 г · 430,27 ккал");
    EXPECT_FALSE(shown(shchi).contains("нет состава"));
    // Saving again replaces the kept rows rather than adding to them.
    for (int twice = 0; twice < 2; ++twice) {
        boxes->answer(prompts::Yes);
        w->cPMenu_Click(1);
        EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Основное меню на 15.01.2024", " уже существует в базе.", " Удалить его?"}), "Сохранено на 15.01.2024: Основное меню"}));
    }
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Пищевая_Ценность_Меню\"").toInt(), 3);
}

TEST_F(MenuWindowTest, TheWindowRemembersItsGeometry)
{
    frmMenu* w = open();
    // Nothing stored: a size that shows every control.
    EXPECT_GE(w->width(), 1000);
    EXPECT_GE(w->height(), 640);
    EXPECT_LE(w->cboMenu->x() + w->cboMenu->width(), w->widget()->width());
    w->showNormal();
    w->setGeometry(10, 20, 800, 520);
    EXPECT_EQ(settings::Reg_Get("Меню", "Width", ""), QString::number(Px_To_Twips(800, w)));
    EXPECT_EQ(settings::Reg_Get("Меню", "WindowState", ""), "0");
    // Both trees equally wide with the buttons between them.
    EXPECT_EQ(w->trvBl->width(), w->trvMenu->width());
    EXPECT_GT(w->cmdAdd->x(), w->trvBl->x() + w->trvBl->width());
    EXPECT_LT(w->cmdAdd->x() + w->cmdAdd->width(), w->trvMenu->x());
    w->close();
    QCoreApplication::processEvents();
    w = open();
    EXPECT_EQ(w->size(), QSize(800, 520));
    // Maximised, its normal frame is not overwritten with the whole workspace.
    w->showMaximized();
    EXPECT_EQ(settings::Reg_Get("Меню", "WindowState", ""), "2");
    EXPECT_EQ(settings::Reg_Get("Меню", "Width", ""), QString::number(Px_To_Twips(800, w)));
    w->close();
    QCoreApplication::processEvents();
    w = open();
    EXPECT_TRUE(w->isMaximized());
    w->close();
    QCoreApplication::processEvents();
    // A sliver or a place off the workspace stored by an older version: a usable window.
    for (const auto& [h, wd, top, left] : {std::tuple{420, 1800, 300, 300}, std::tuple{9000, 12000, 90000, 90000}}) {
        settings::Reg_Save("Меню", "WindowState", 0);
        settings::Reg_Save("Меню", "Height", h);
        settings::Reg_Save("Меню", "Width", wd);
        settings::Reg_Save("Меню", "Top", top);
        settings::Reg_Save("Меню", "Left", left);
        w = open();
        EXPECT_GE(w->width(), 760);
        EXPECT_GE(w->height(), 460);
        EXPECT_TRUE(QRect(QPoint(0, 0), main->workspace()->size()).contains(w->geometry().topLeft()));
        w->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(MenuWindowTest, ThePopupOffersThePriceCorrectionOnADishOnly)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001");
    auto rightClick = [&](const QString& key) {
        Node* n = w->trvMenu->NodeByKey(key);
        w->trvMenu->Select(n);
        const QPoint at = w->trvMenu->visualItemRect(n).center();
        QTest::mousePress(w->trvMenu->viewport(), Qt::RightButton, {}, at);
        const bool on = w->cPMenu->Enabled(14);
        w->cPMenu->Menu()->hide();
        QTest::mouseRelease(w->trvMenu->viewport(), Qt::RightButton, {}, at);
        w->cPMenu->Menu()->hide();
        return on;
    };
    w->trvMenu->expandAll();
    EXPECT_FALSE(rightClick("mmn0001"));
    EXPECT_TRUE(rightClick("blu00010001"));
    EXPECT_FALSE(rightClick("smn00010001"));
    // The context-menu key shows it too.
    QTest::keyClick(w->trvMenu, Qt::Key_Menu);
    EXPECT_TRUE(w->cPMenu->Menu()->isVisible());
    w->cPMenu->Menu()->hide();
}

TEST_F(MenuWindowTest, ExpansionIsRememberedAcrossRebuilds)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001");
    // A new section is shown collapsed: only what the user expanded is restored.
    EXPECT_FALSE(w->trvMenu->NodeByKey("mmn0001")->isExpanded());
    w->trvMenu->NodeByKey("mmn0001")->setExpanded(true);
    w->trvMenu->NodeByKey("smn00010001")->setExpanded(true);
    add(w, "blu00020001", "mmn0001");
    EXPECT_TRUE(w->trvMenu->NodeByKey("mmn0001")->isExpanded());
    EXPECT_TRUE(w->trvMenu->NodeByKey("smn00010001")->isExpanded());
    EXPECT_FALSE(w->trvMenu->NodeByKey("smn00010002")->isExpanded());
    EXPECT_EQ(frmMenu::GetIndexByKey("blu00010002", w->trvMenu), 5);
    EXPECT_EQ(frmMenu::GetIndexByKey("nope", w->trvMenu), -1);
    EXPECT_EQ(w->GetIDMenuGromName("диетическое МЕНЮ"), 2);
    EXPECT_EQ(w->Sum_En(7), 0);
}

namespace {
class DemoMenuTest : public WindowBases {};
} // namespace

TEST_F(DemoMenuTest, AUserComposesAMenuByKeyboard)
{
    openDemoBases();
    recipe::Load_Code_Offset();
    settings::keys::GlobalNac.save("0");
    setCostingMonth(3);
    mdiMain main;
    main.resize(1200, 900);
    main.show();
    QApplication::setActiveWindow(&main);

    QTest::keyClick(&main, Qt::Key_F5);
    frmMenu* w = nullptr;
    for (QMdiSubWindow* s : main.workspace()->subWindowList()) w = w ? w : qobject_cast<frmMenu*>(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboReal->itemText(3), ""); // the point without a name
    EXPECT_EQ(w->cboMenu->itemText(0), "15.01.2024");

    // Into the dish bases, down to the first base, open it, and look for the cutlets.
    w->trvBl->setFocus();
    QTest::keyClick(w->trvBl, Qt::Key_Down);
    ASSERT_EQ(TreeView::Key(w->trvBl->SelectedItem()), "bbl00010001");
    QTest::keyClick(w->trvBl, Qt::Key_Right);
    for (QChar c : QString("котл"))
        QTest::sendKeyEvent(QTest::Click, w->trvBl, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    ASSERT_EQ(w->trvBl->SelectedItem()->text(0), "Котлеты рубленые     [100]");
    QTest::keyClick(w->trvBl, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->txtOut);
    QTest::keyClicks(w->txtOut, "200");
    QTest::keyClick(w->txtOut, Qt::Key_Return);

    // On the menu, at twice its recipe's output: 2 × 52.0287.
    EXPECT_EQ(QApplication::focusWidget(), w->trvBl);
    ASSERT_NE(w->trvMenu->NodeByKey("blu00010001"), nullptr);
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010001")->text(0), "Котлеты рубленые [104,06] [200]");
    EXPECT_EQ(w->trvMenu->NodeByKey("smn00010001")->text(0), "Сборник рецептур блюд");
    EXPECT_NEAR(w->Sum_En(1), 2 * 52.0287, 1e-9);
    EXPECT_TRUE(boxes->take().isEmpty());

    // The saved menu of the demo bases loads with its two variants.
    w->cboMenu->setCurrentIndex(0);
    w->cmdReadMenu->click();
    EXPECT_EQ(dayMenu().variants.names, (QStringList{"Основное меню", "Диетическое меню"}));
    EXPECT_EQ(dishes(1).Count(), 5);
    EXPECT_EQ(w->trvMenu->NodeByKey("blu00010002")->text(0), "Котлеты рубленые [57,23] [100]");
    EXPECT_EQ(w->trvMenu->NodeByKey("smn00010002")->text(0), "Фирменные блюда");
}

TEST_F(MenuWindowTest, AFailedReplaceKeepsTheStoredMenu)
{
    frmMenu* w = openSaved();
    const QString costing = baseFile(paths().NameBase);
    ASSERT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(), 2);

    // The disk gives out in the middle of writing the new rows.
    refuse(costing, "Menu", "INSERT", "NEW.\"NameBl\" = 'Каша'", "database or disk is full");
    add(w, "blu00010002", "mmn0001");
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(1);
    const QStringList texts = boxes->takeTexts();
    // Asked, then told once why it was not saved, then what was and was not.
    ASSERT_EQ(texts.size(), 3) << texts.join("|").toStdString();
    EXPECT_EQ(texts[1].section(QChar(13), 0, 1), crLines({"Меню Основное меню на 15.01.2024 не сохранено; в базе осталось прежнее",
                                                          onServer() ? "database or disk is full"
                                                                     : "База не допускает это изменение (database or disk is full)."}));
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(), 2);
    EXPECT_EQ(scalarOn(costing, "SELECT count(DISTINCT \"NameBl\") FROM \"Menu\"").toInt(), 1);
}

TEST_F(MenuWindowTest, AFullDiskIsSaidOnceInRussianAndNothingIsHalfStored)
{
    if (onServer()) GTEST_SKIP() << "a file's disk";
    frmMenu* w = open();
    for (int i = 0; i < 40; ++i) add(w, "blu00010001", "mmn0001");
    ASSERT_EQ(dishes(1).Count(), 40);
    EXPECT_TRUE(boxes->take().isEmpty());
    // The disk the costing base is on holds no more pages than it has now, as a full disk does.
    db::Select_DB(db::Base::Costing);
    QSqlDatabase* base = db::Layer::global().currentDatabase();
    db::EngineError e;
    QSqlQuery pages(*base);
    ASSERT_TRUE(pages.exec("PRAGMA page_count") && pages.next());
    const qint64 now = pages.value(0).toLongLong();
    pages.finish();
    ASSERT_TRUE(db::engine::exec(*base, QString("PRAGMA max_page_count = %1").arg(now), {}, &e)) << e.description.toStdString();
    const QString full = "Нет места на диске с базами: изменение не записано. Освободите место на диске и повторите.";

    // Saving 40 dishes' rows: one message why, nothing of them stored.
    w->cPMenu_Click(1);
    const QStringList saved = boxes->takeTexts();
    ASSERT_EQ(saved.size(), 2) << saved.join("|").toStdString();
    EXPECT_EQ(saved[0].section(QChar(13), 0, 1), crLines({"Меню Основное меню на " + w->dtpDate->date().toString("dd.MM.yyyy") +
                                                              " не сохранено; в базе осталось прежнее",
                                                          full}));
    EXPECT_TRUE(saved[1].startsWith("Не сохранено: Основное меню")) << saved[1].toStdString();
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Menu\"").toInt(), 0);

    // The register filled to its last byte: the next costing says once that it was not made.
    for (int i = 0; db::engine::exec(*base, "INSERT INTO \"Реестр_Калькуляций\" (\"Имя_Карты\", \"Ключ_Имени\", \"Код_Карты\", "
                                            "\"Код_Калькуляции\") VALUES ('Борщ', 'борщ', 1, ?)",
                                     {100000 + i}, &e);
         ++i)
        ASSERT_LT(i, 100000);
    const int registered = scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt();
    add(w, "blu00010001", "mmn0001");
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Калькуляция блюда «Борщ» не записана в реестр, блюдо не добавлено в меню.", full})});
    EXPECT_EQ(dishes(1).Count(), 40);
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), registered);
    ASSERT_TRUE(db::engine::exec(*base, "PRAGMA max_page_count = 1073741823", {}, &e));
}

TEST_F(MenuWindowTest, SavedDatesAreListedInTheOrderOfTime)
{
    frmMenu* w = open();
    add(w, "blu00010001", "mmn0001");
    for (const QDate& d : {QDate(2024, 1, 15), QDate(2023, 2, 2), QDate(2024, 1, 3)}) {
        w->dtpDate->setDate(d);
        w->cPMenu_Click(1);
    }
    w->cboReal->setEnabled(true);
    w->cboReal->setCurrentIndex(1); // the same day for another point of sale is listed again
    w->dtpDate->setDate(QDate(2024, 1, 3));
    w->cPMenu_Click(1);
    EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Сохранено на 15.01.2024: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"}), crLines({"Сохранено на 02.02.2023: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"}), crLines({"Сохранено на 03.01.2024: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"}), crLines({"Сохранено на 03.01.2024: Основное меню", "Нет рецептур: Диетическое меню, Банкетное меню"})}));
    w->Load_Menu_Dates();
    QStringList dates;
    for (int i = 0; i < w->cboMenu->count(); ++i) dates.append(w->cboMenu->itemText(i));
    EXPECT_EQ(dates, (QStringList{"02.02.2023", "03.01.2024", "03.01.2024", "15.01.2024"}));
}

namespace {
class NoPointsTest : public WindowBases {};
} // namespace

TEST_F(NoPointsTest, PointsOfSaleAreNeededAndMatchedByPosition)
{
    openSmallBases();
    frmMenu w;
    w.Form_Load();
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Нет точек реализации", "Перед работой необходимо их добавить"}));
    EXPECT_EQ(b[0].title, "Точки реализации");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_EQ(w.cboReal->count(), 0);

    // Codes with a gap: list positions are matched to the table's natural order.
    for (const char* n : {"Столовая", "Буфет", "Кафе"}) pointOfSale(n);
    execOn(baseFile(paths().NameBase), {"DELETE FROM dt103 WHERE \"ID\" = 2"});
    w.ShowSel(w.cboReal, &w);
    EXPECT_EQ(w.cboReal->count(), 2);
    EXPECT_EQ(w.ShowKodReal(2), 3);
    EXPECT_EQ(w.ShowKodReal(3), -1);
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Ошибка, точка реализации отсутствует в списке"});
}

// Run by TwoCopiesSavingOneMenuStoreItOnce in processes of their own: each copy composes
// the same variant and saves it over and over, answering Yes to replacing it.
TEST_F(MenuWindowTest, SaveRaceWorker)
{
    const QString dir = qEnvironmentVariable("TRAPEZAR_SAVE_RACE_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only inside TwoCopiesSavingOneMenuStoreItOnce";
    struct AlwaysReplace : prompts::Prompts {
        prompts::Button message(const QString&, const QString&, prompts::Icon, prompts::Buttons b) override
        {
            return (b & prompts::Yes) ? prompts::Yes : prompts::Ok;
        }
        std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    } replace;
    prompts::Prompts* before = prompts::install(&replace);
    paths().Bases_Dir = dir;
    joinSharedBases();
    startup::Open_Bases();
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001");
    add(w, "blu00010003", "mmn0001");
    for (int i = 0; i < 15; ++i) w->Save_Menu();
    prompts::install(before);
}

TEST_F(MenuWindowTest, TwoCopiesSavingOneMenuStoreItOnce)
{
    db::Init_DB();
    QList<QProcess*> copies;
    for (int c = 0; c < 2; ++c) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TRAPEZAR_SAVE_RACE_DIR", basesDir());
        if (onServer()) env.insert("TRAPEZAR_TEST_DATABASE", db::engine::server().database);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MenuWindowTest.SaveRaceWorker"});
        copies.append(p);
    }
    for (QProcess* p : copies) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        delete p;
    }
    // Борщ has two lines and Каша one: the variant is there once, whoever saved it last.
    const QString costing = baseFile(paths().NameBase);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\" WHERE \"Date\" = '15.01.2024'").toInt(), 3);
    EXPECT_EQ(scalarOn(costing, "SELECT count(DISTINCT \"NameBl\") FROM \"Menu\"").toInt(), 2);
}

TEST_F(MenuWindowTest, TheTreeAfterEachAddIsTheTreeARebuildGives)
{
    frmMenu* w = open();
    // The order the tree keeps its nodes in, and each node's key, text, expansion and place.
    auto snapshot = [&] {
        QStringList out;
        for (int i = 1; i <= w->trvMenu->Count(); ++i) {
            Node* n = w->trvMenu->NodeAt(i);
            out.append(QStringLiteral("%1|%2|%3|%4|%5").arg(TreeView::Key(n), n->text(0)).arg(n->isExpanded()).arg(TreeView::Key(n->parent())).arg(
                n->parent() ? n->parent()->indexOfChild(n) : w->trvMenu->indexOfTopLevelItem(n)));
        }
        return out;
    };
    const struct {
        const char* dish;
        const char* into;
    } adds[] = {{"blu00010001", "mmn0001"}, {"blu00020001", "mmn0001"}, {"blu00010002", "mmn0002"}, {"blu00010003", "mmn0001"},
                {"blu00020001", "mmn0003"}, {"blu00010001", "mmn0002"}, {"blu00010001", "mmn0001"}};
    int step = 0;
    for (const auto& a : adds) {
        SCOPED_TRACE(++step);
        add(w, a.dish, a.into);
        if (step == 3) w->trvMenu->NodeByKey("smn00010001")->setExpanded(false); // the user folds a section
        const QStringList incremental = snapshot();
        const QString selected = TreeView::Key(w->trvMenu->SelectedItem());
        w->Generate_Tree_Menu();
        EXPECT_EQ(incremental, snapshot());
        EXPECT_EQ(selected, w->Last_Dish_Node);
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(MenuWindowTest, SavedMenusKeptInADateColumnBehaveAsTextOnes)
{
    // Text dates as this program writes them, and a Jet date column as the importer carries it.
    for (const bool dateColumn : {false, true}) {
        SCOPED_TRACE(dateColumn ? "date column" : "text column");
        const QString costing = baseFile(paths().NameBase);
        db::Init_DB();
        const QString kind = dateColumn ? "DATETIME" : "TEXT";
        const auto day = [&](int y, int m, int d) {
            const QDate date(y, m, d);
            return dateColumn ? date.toString("yyyy-MM-dd") + " 00:00:00" : date.toString("dd.MM.yyyy");
        };
        schema::Columns columns = schema::savedMenu();
        for (schema::Column& c : columns)
            if (c.qname() == "Date") c.type = dateColumn ? schema::Type::Date : schema::Type::Text;
        execOn(costing, {"DROP TABLE \"Menu\"", schema::createTableSql("Menu", columns),
                         "INSERT INTO \"Menu\" (\"KodProd\", \"Out\", \"NameBl\", \"Kol\", \"Price\", \"Brutto\", \"Netto\", \"SN\", \"FN\", \"BaseName\", \"Date\", \"ID_Real\", \"NameMenu\", \"Code_Dish\") VALUES "
                         "(1, 250, 'Щи', 0, 2, 0.1, 0.08, 'Капуста', 'Капуста свежая', 'Сборник рецептур', '" + day(2024, 1, 15) +
                             "', 1, 'Основное меню', ''), "
                         "(1, 250, 'Щи', 0, 2, 0.1, 0.08, 'Капуста', 'Капуста свежая', 'Сборник рецептур', '" + day(2023, 12, 31) +
                             "', 1, 'Основное меню', ''), "
                         "(1, 250, 'Щи', 0, 2, 0.1, 0.08, 'Капуста', 'Капуста свежая', 'Сборник рецептур', '" + day(2024, 2, 3) +
                             "', 1, 'Основное меню', '')"});
        openAll();
        frmMenu* w = open();
        // Listed as dd.mm.yyyy in the order of time.
        w->Load_Menu_Dates();
        QStringList dates;
        for (int i = 0; i < w->cboMenu->count(); ++i) dates.append(w->cboMenu->itemText(i));
        EXPECT_EQ(dates, (QStringList{"31.12.2023", "15.01.2024", "03.02.2024"}));
        // Loaded.
        w->cboMenu->setCurrentIndex(1);
        w->cmdReadMenu->click();
        ASSERT_EQ(dishes(1).Count(), 1);
        EXPECT_EQ(dishes(1).Item(1)->prods().FullName, "Щи");
        // Saved again: asked about, replaced, in the column's own kind.
        add(w, "blu00010003", "mmn0001");
        boxes->answer(prompts::Yes);
        w->Save_Menu();
        const QStringList texts = boxes->takeTexts();
        EXPECT_EQ(texts.value(0), crLines({"Основное меню на 15.01.2024", " уже существует в базе.", " Удалить его?"}));
        EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\" WHERE \"Date\" = '" + day(2024, 1, 15) + "'").toInt(), 2);
        EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(), 4);
        // A dish without a recipe code is saved with the empty code, never NULL.
        EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\" WHERE \"Code_Dish\" IS NULL").toInt(), 0);
        w->close();
        delete w;
        QApplication::processEvents();
    }
}

TEST_F(MenuWindowTest, TakingTheProposedPriceKeepsTheMarkup)
{
    frmMenu* w = open();
    // Щи: 50 × 0.1 = 5,00 exactly; Борщ at an output that makes its cost a long fraction.
    add(w, "blu00010001", "mmn0001", "333");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    const double cost = rawCost(1);
    ASSERT_NE(helpers::Fixed_Text(cost, 2).toDouble(), cost);
    boxes->type(helpers::Fixed_Text(cost, 2)); // OK on the proposal as shown
    w->CorPrice();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите стоимость готового изделия:"}));
    EXPECT_EQ(dishes().Item(1)->prods().SV, 0);
    // A markup set before stays as it was too.
    boxes->type(QString("60"));
    w->CorPrice();
    const double sv = dishes().Item(1)->prods().SV;
    boxes->type(QString("60,00"));
    w->CorPrice();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Введите стоимость готового изделия:", "Введите стоимость готового изделия:"}));
    EXPECT_EQ(dishes().Item(1)->prods().SV, sv);
}

TEST_F(MenuWindowTest, AReplaceThatCannotBeginOrDeleteKeepsTheStoredMenuAndSaysSo)
{
    frmMenu* w = openSaved();
    const QString costing = baseFile(paths().NameBase);
    add(w, "blu00010002", "mmn0001");

    // Another program holds the write lock throughout.
    holdWriteLock(costing);
    db::Transaction::setWriteWait(200);
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(1);
    db::Transaction::setWriteWait(30000);
    releaseWriteLock();
    QStringList texts = boxes->takeTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(QLatin1Char(0x7c)).toStdString(); // and what became of each variant
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Не сохранено: Основное меню"))) << texts[2].toStdString();
    EXPECT_TRUE(texts[1].startsWith(crLines({"Меню Основное меню на 15.01.2024 не сохранено; в базе осталось прежнее",
                                             "База занята другой программой или рабочим местом, запись не выполнена."})))
        << texts[1].toStdString();
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(), 2);

    // The old rows cannot be deleted.
    refuse(costing, "Menu", "DELETE", {}, "deleting is refused");
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(1);
    texts = boxes->takeTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(QLatin1Char(0x7c)).toStdString(); // and what became of each variant
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Не сохранено: Основное меню"))) << texts[2].toStdString();
    EXPECT_TRUE(texts[1].startsWith(crLines({"Меню Основное меню на 15.01.2024 не сохранено; в базе осталось прежнее",
                                             onServer() ? "deleting is refused" : "База не допускает это изменение (deleting is refused)."})))
        << texts[1].toStdString();
    EXPECT_EQ(scalarOn(costing, "SELECT count(DISTINCT \"NameBl\") FROM \"Menu\"").toInt(), 1);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(), 2);
}

TEST_F(MenuWindowTest, AnUnsavedMenuIsAskedAboutOnClosing)
{
    const QString costing = baseFile(paths().NameBase);
    const auto saved = [&] { return scalarOn(costing, "SELECT count(*) FROM \"Menu\"").toInt(); };
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    // Nothing composed: closed without a word.
    w->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes->take().isEmpty());

    w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001");
    EXPECT_TRUE(boxes->take().isEmpty());
    // Cancel keeps the window; the main window then stays too.
    boxes->answer(prompts::Cancel);
    EXPECT_FALSE(w->close());
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "Сохранить меню?");
    EXPECT_EQ(b[0].title, "Меню");
    EXPECT_EQ(b[0].buttons, prompts::Yes | prompts::No | prompts::Cancel);
    boxes->answer(prompts::Cancel);
    EXPECT_FALSE(main->close());
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Сохранить меню?"}));
    EXPECT_EQ(main->workspace()->subWindowList().size(), 1);

    // Ctrl+S saves it; unchanged since, closing asks nothing.
    QTest::keyClick(w->trvMenu, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(boxes->takeTexts().value(0).startsWith("Сохранено на 15.01.2024: Основное меню"));
    EXPECT_EQ(saved(), 2);
    EXPECT_TRUE(w->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes->take().isEmpty());

    // Loaded and changed: Yes saves (replacing, asked) and closes.
    w = open();
    w->cboMenu->setCurrentText("15.01.2024");
    w->cmdReadMenu->click();
    add(w, "blu00010002", "mmn0001");
    EXPECT_TRUE(boxes->take().isEmpty());
    boxes->answer(prompts::Yes);
    boxes->answer(prompts::Yes);
    EXPECT_TRUE(w->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes->take().size(), 3); // the question, the replacement, what was saved
    EXPECT_EQ(saved(), 2 + 1);

    // No closes and stores nothing.
    w = open();
    add(w, "blu00010003", "mmn0002");
    EXPECT_TRUE(boxes->take().isEmpty());
    boxes->answer(prompts::No);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Сохранить меню?"});
    EXPECT_EQ(saved(), 3);
}

// Two workstations on the server: points of sale and saved days changed there show here within
// a second; the point chosen stays the one chosen even when rows before it come and go.
TEST_F(MenuWindowTest, PointsAndSavedDaysChangedElsewhereShowWithinASecond)
{
    if (!onServer()) GTEST_SKIP() << "notifications are the server's";
    openAll(); // the workstation's start-up puts the triggers on the tables that lack them
    frmMenu* w = openSaved();
    startup::Show_Changes_Elsewhere(main.get());
    w->Clear_Menu(false);
    w->Button();
    ASSERT_EQ(w->cboMenu->count(), 1);
    w->cboReal->setCurrentIndex(1);
    ASSERT_EQ(w->cboReal->currentText(), "Буфет");
    db::EngineError e;
    QSqlDatabase other = db::engine::open(paths().NameBase, "other-workstation", &e);
    const auto there = [&](const QString& sql) { ASSERT_TRUE(db::engine::exec(other, sql, {}, &e)) << e.description.toStdString(); };

    // Another point is added, then the first one is removed: Буфет stays chosen, by its ID.
    there("INSERT INTO dt103 (\"ID\", l1) VALUES (5, 'Кафе')");
    QTRY_COMPARE_WITH_TIMEOUT(w->cboReal->count(), 3, 1000);
    there("DELETE FROM dt103 WHERE \"ID\" = 1");
    QTRY_COMPARE_WITH_TIMEOUT(w->cboReal->count(), 2, 1000);
    EXPECT_EQ(w->cboReal->currentText(), "Буфет");
    EXPECT_EQ(w->ShowKodReal(w->cboReal->currentIndex() + 1), 2);

    // The day saved there is listed here, and the day chosen stays chosen.
    there("UPDATE " + db::Q(paths().tbMenu) + " SET \"ID_Real\" = 2");
    there("INSERT INTO " + db::Q(paths().tbMenu) + " (\"Date\", \"ID_Real\", \"NameMenu\", \"NameBl\") "
          "SELECT '16.01.2024', \"ID_Real\", \"NameMenu\", \"NameBl\" FROM " + db::Q(paths().tbMenu));
    QTRY_COMPARE_WITH_TIMEOUT(w->cboMenu->count(), 2, 1000);
    EXPECT_EQ(w->cboMenu->currentText(), "15.01.2024");
    EXPECT_EQ(w->cboMenu->itemText(1), "16.01.2024");

    // Composing for Буфет, which is then removed there: not saved for another point, and said.
    add(w, "blu00010001", "mmn0001");
    ASSERT_FALSE(w->cboReal->isEnabled());
    there("DELETE FROM dt103 WHERE \"ID\" = 2");
    QTRY_VERIFY_WITH_TIMEOUT(!w->cboReal->currentData().isValid(), 3000); // seen: the point marked gone
    EXPECT_EQ(w->cboReal->currentText(), "Буфет");
    EXPECT_TRUE(boxes->take().isEmpty());
    w->cPMenu_Click(1);
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Ошибка, точка реализации отсутствует в списке"});
    EXPECT_EQ(scalarOn(paths().NameBase, "SELECT count(*) FROM " + db::Q(paths().tbMenu) + " WHERE \"ID_Real\" <> 2").toInt(), 0);
    other.close();
    other = QSqlDatabase();
    db::engine::close("other-workstation");
}

// Portions typed on a dish (digits, then Enter in the box that opens with them) are shown
// beside it, summed per variant, saved with the menu and read back; none given stays none.
TEST_F(MenuWindowTest, PortionsTypedOnADishAreShownSummedAndSavedWithTheMenu)
{
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001");
    add(w, "blu00010002", "mmn0001");
    add(w, "blu00010003", "mmn0001");
    add(w, "blu00010001", "mmn0002");
    const QString borsch = "blu00010001", kasha = "blu00010002";
    const auto typeOn = [&](const QString& key, Qt::Key digit, std::optional<QString> answer) {
        w->trvMenu->Select(w->trvMenu->NodeByKey(key));
        boxes->type(answer);
        QTest::keyClick(w->trvMenu, digit);
        return boxes->take();
    };
    ASSERT_NE(w->trvMenu->NodeByKey(borsch), nullptr) << menuTexts(w).join(" | ").toStdString();
    const QList<Box> asked = typeOn(borsch, Qt::Key_2, QString("250"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, Box::Input);
    EXPECT_EQ(asked[0].title, "Количество порций");
    EXPECT_EQ(asked[0].text, "Количество порций блюда «Борщ» (пусто — не задано):");
    EXPECT_EQ(asked[0].defaultText, "2"); // the box starts with the digit typed
    typeOn(kasha, Qt::Key_1, QString("0"));
    EXPECT_EQ(dishes(1).Item(1)->prods().Portions, 250);
    EXPECT_EQ(dishes(1).Item(2)->prods().Portions, 0);
    EXPECT_EQ(dishes(1).Item(3)->prods().Portions, -1);
    EXPECT_TRUE(w->trvMenu->NodeByKey(borsch)->text(0).endsWith("  — порций: 250")) << w->trvMenu->NodeByKey(borsch)->text(0).toStdString();
    EXPECT_TRUE(w->trvMenu->NodeByKey("mmn0001")->text(0).endsWith("  [без порций блюд: 1]"))
        << w->trvMenu->NodeByKey("mmn0001")->text(0).toStdString();
    // The variant says how many it feeds: the day's groups given it, staff too.
    QString why;
    ASSERT_TRUE(eaters::Save_Day_Groups(QDate(2024, 1, 15), 1, {{"Дети", "Основное меню", 120, 5, 90}, {"Взрослые", "Диетическое меню", 7, 0, 0}}, &why))
        << why.toStdString();
    w->Generate_Tree_Menu();
    EXPECT_TRUE(w->trvMenu->NodeByKey("mmn0001")->text(0).endsWith("  [без порций блюд: 1]  [довольствующихся 125]"))
        << w->trvMenu->NodeByKey("mmn0001")->text(0).toStdString();
    ASSERT_TRUE(eaters::Save_Day_Groups(QDate(2024, 1, 15), 1, {}, &why));
    w->Generate_Tree_Menu();

    // Not a whole number, or cancelled: told, or nothing changes.
    const struct {
        std::optional<QString> typed;
        QStringList told;
    } refused[] = {{QString("2,5"), {"Количество порций — целое число от 0 до 1000000: 2,5"}},
                   {QString("-3"), {"Количество порций — целое число от 0 до 1000000: -3"}},
                   {QString("сто"), {"Количество порций — целое число от 0 до 1000000: сто"}},
                   {std::nullopt, {}}};
    for (const auto& r : refused) {
        QStringList texts;
        for (const Box& b : typeOn(borsch, Qt::Key_5, r.typed)) texts.append(b.text);
        texts.removeFirst();
        EXPECT_EQ(texts, r.told);
        EXPECT_EQ(dishes(1).Item(1)->prods().Portions, 250);
    }
    // From the popup, with what is stored as its proposal; emptied, the dish has none again.
    w->trvMenu->Select(w->trvMenu->NodeByKey(kasha));
    boxes->type(QString(""));
    w->cPMenu_Click(w->cPMenu->IndexForKey("Portions"));
    EXPECT_EQ(boxes->take().value(0).defaultText, "0");
    EXPECT_EQ(dishes(1).Item(2)->prods().Portions, -1);
    typeOn(kasha, Qt::Key_4, QString("40"));

    w->cPMenu_Click(1);
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Сохранено на 15.01.2024: Основное меню, Диетическое меню", "Нет рецептур: Банкетное меню"})});
    EXPECT_EQ(columnOn(baseFile(paths().NameBase), "SELECT CASE WHEN \"Порции\" IS NULL THEN -1 ELSE \"Порции\" END FROM \"Menu\" ORDER BY \"ID\"")
                  .join(" "),
              "250 250 40 -1 -1 -1");
    w->Clear_Menu(false);
    w->cmdReadMenu->click();
    EXPECT_EQ(dishes(1).Item(1)->prods().Portions, 250);
    EXPECT_EQ(dishes(1).Item(2)->prods().Portions, 40);
    EXPECT_EQ(dishes(1).Item(3)->prods().Portions, -1);
    EXPECT_EQ(dishes(2).Item(1)->prods().Portions, -1);
    EXPECT_TRUE(w->trvMenu->NodeByKey("mmn0001")->text(0).endsWith("  [без порций блюд: 1]"));
    EXPECT_FALSE(w->trvMenu->NodeByKey("mmn0002")->text(0).contains("порций"));
}

// The day's eaters: the window opened from the menu proposes a row per group of the list, takes
// the counts typed (a point or a comma in the cost), refuses what is no number, stores them
// for the day and point, shows them again, and the requisition's table of groups uses them.
TEST_F(MenuWindowTest, TheDaysEatersAreTypedStoredAndGoIntoTheRequisition)
{
    frmMenu* w = open();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    add(w, "blu00010001", "mmn0001");
    add(w, "blu00010003", "mmn0002");
    dishes(1).Item(1)->prods().Portions = 20;
    dishes(2).Item(1)->prods().Portions = 5;
    w->cPMenu_Click(w->cPMenu->IndexForKey("Eaters"));
    auto* e = opened<EatersWindow>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lblDay->text(), "На 15.01.2024, Столовая №1");
    ASSERT_EQ(e->grid->rowCount(), 3);
    QStringList groups;
    for (int r = 0; r < 3; ++r) groups.append(e->grid->item(r, 0)->text());
    EXPECT_EQ(groups, (QStringList{"Дети (7-11 лет)", "Дети (12-18 лет)", "Сотрудники"}));
    const auto type = [&](int r, int c, const QString& t) { e->grid->item(r, c)->setText(t); };
    type(0, 1, "Основное меню");
    type(0, 2, "20");
    type(0, 4, "150.5");
    type(1, 2, "сорок");
    type(2, 1, "Диетическое меню");
    type(2, 2, "5");
    type(2, 3, "2");
    type(2, 4, "120,25");
    EXPECT_FALSE(e->Save());
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Довольствующиеся не записаны:", "строка 2: «сорок» — не целое число от нуля"})});
    EXPECT_TRUE(eaters::Day_Groups(QDate(2024, 1, 15), 1).isEmpty());
    e->grid->removeRow(1);
    ASSERT_TRUE(e->Save());
    EXPECT_TRUE(boxes->take().isEmpty());
    const QList<eaters::DayGroup> kept = eaters::Day_Groups(QDate(2024, 1, 15), 1);
    EXPECT_EQ(kept, (QList<eaters::DayGroup>{{"Дети (7-11 лет)", "Основное меню", 20, 0, 150.5}, {"Сотрудники", "Диетическое меню", 5, 2, 120.25}}));
    EXPECT_TRUE(eaters::Day_Groups(QDate(2024, 1, 15), 2).isEmpty()); // another point's day has none

    // Shown again as stored.
    e->Show_Day(QDate(2024, 1, 15), 1, "Столовая №1", dayMenu().variants.names);
    ASSERT_EQ(e->grid->rowCount(), 2);
    EXPECT_EQ(e->grid->item(1, 4)->text(), "120,25");

    // The requisition's groups: each costs its variant, one eater the cost over the count.
    const requisition::Requisition r = requisition::Make(dayMenu(), QDate(2024, 1, 15), 1, "Столовая №1");
    const docs::RequisitionHeader h = docs::Requisition_Header(r);
    ASSERT_EQ(h.eaters.size(), 2);
    // Борщ 40 × 20 = 800 for the children, Щи 5 × 5 = 25 for the staff.
    EXPECT_EQ(h.eaters[0].actual, 800);
    EXPECT_EQ(h.eaters[1].actual, 25);
    EXPECT_EQ(h.eaters[1].staff, 2);
    EXPECT_EQ(r.total(), 825);
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The day's requisition posted from the menu window: the store issues its products, says what
// is left, asks before posting the day again, and the store window shows the balances; a
// write-off and a count there; what would go below zero is refused.
TEST_F(MenuWindowTest, TheRequisitionIsPostedAndTheStoreShowsWhatIsLeft)
{
    const QDate day(2024, 1, 15);
    ASSERT_TRUE(store::Post({"Приход 1", "Приход", "1", QDate(2024, 1, 10), 1, {{1, 100, 8000.0, {}}, {2, 100, 10000.0, {}}}}).done);
    frmMenu* w = open();
    w->dtpDate->setDate(day);
    add(w, "blu00010001", "mmn0001"); // Борщ: 0,25 kg of potatoes and 0,2 kg of meat a portion
    dishes(1).Item(1)->prods().Portions = 10;
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Требование на 15.01.2024 проведено: продуктов списано со склада — 2.",
                                                       "«Картофель»: остаток 97,500 кг", "«Мясо»: остаток 98,000 кг"})});

    // The day again with more portions: asked, the earlier posting undone, the new one made.
    dishes(1).Item(1)->prods().Portions = 20;
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    QStringList told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0], "Требование на 15.01.2024 уже проведено. Отменить его проведение и провести заново по меню, как оно есть?");
    EXPECT_EQ(told[1], crLines({"Прежнее проведение отменено.", "Требование на 15.01.2024 проведено: продуктов списано со склада — 2.",
                                "«Картофель»: остаток 95,000 кг", "«Мясо»: остаток 96,000 кг"}));
    // More than the store holds: every product short named, with what can be done; Cancel
    // keeps the earlier posting as it was.
    dishes(1).Item(1)->prods().Portions = 1000;
    boxes->answer(prompts::Yes);
    boxes->answer(prompts::Cancel);
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1], crLines({"Прежнее проведение оставлено как было.",
                                "Требование не проведено: не хватает продуктов: 2",
                                "«Картофель»: остаток на 15.01.2024 стал бы меньше нуля (-150,000 кг) по документу «Расход № 1 от 15.01.2024»",
                                "«Мясо»: остаток на 15.01.2024 стал бы меньше нуля (-100,000 кг) по документу «Расход № 1 от 15.01.2024»",
                                "Да — провести то, что есть на складе (продуктов: 2; недостающее выдаётся потом «Дозаказом»); Нет — сначала принять "
                                "поставку: откроется окно «Поставка» с недостающими продуктами; Отмена — ничего не проводить."}));
    EXPECT_EQ(store::Balances(1, day).value(0).qty, 95);
    // Yes: what there is goes, 100 kg of each, and the store is left at zero.
    boxes->answer(prompts::Yes);
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[2], crLines({"Прежнее проведение отменено.", "Требование на 15.01.2024 проведено частично: продуктов списано со склада — 2.",
                                "«Картофель»: остаток 0,000 кг", "«Мясо»: остаток 0,000 кг"}));
    dishes(1).Item(1)->prods().Portions = 20;
    boxes->answer(prompts::Yes);
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Требование на 15.01.2024 уже проведено. Отменить его проведение и провести заново по меню, как оно есть?",
                                             crLines({"Прежнее проведение отменено.", "Требование на 15.01.2024 проведено: продуктов списано со склада — 2.",
                                                      "«Картофель»: остаток 95,000 кг", "«Мясо»: остаток 96,000 кг"})}));

    // The store window at the day: the balances, the movement of the product selected.
    main->findChild<QAction*>("store")->trigger();
    auto* s = opened<StoreWindow>();
    ASSERT_NE(s, nullptr);
    s->dtpDate->setDate(day);
    ASSERT_EQ(s->grdBalances->rowCount(), 2);
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColName)->text(), "Картофель");
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColQty)->text(), "95,000");
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColValue)->text(), "7600,00"); // 95 kg at 80, FIFO
    // Figures stand right, under one another; every header is read whole.
    for (int c : {int(StoreWindow::ColQty), int(StoreWindow::ColValue)}) {
        EXPECT_EQ(s->grdBalances->item(0, c)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << c;
        const QString caption = s->grdBalances->horizontalHeaderItem(c)->text();
        EXPECT_GE(s->grdBalances->columnWidth(c), s->grdBalances->horizontalHeader()->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
    }
    s->grdBalances->setCurrentCell(0, StoreWindow::ColName);
    ASSERT_EQ(s->grdMovement->rowCount(), 3);
    EXPECT_EQ(s->grdMovement->item(2, 1)->text(), "Расход № 1 от 15.01.2024");
    EXPECT_EQ(s->grdMovement->item(2, 2)->text(), "-5,000");
    // From a later start: the balance brought forward, then the day's issue.
    s->dtpFrom->setDate(QDate(2024, 1, 12));
    ASSERT_EQ(s->grdMovement->rowCount(), 2);
    EXPECT_EQ(s->grdMovement->item(0, 1)->text(), "Остаток на 12.01.2024");
    EXPECT_EQ(s->grdMovement->item(0, 4)->text(), "100,000");

    // The store's own materially responsible person, named on its requisitions.
    s->txtPerson->setText("Петрова И. И.");
    emit s->txtPerson->editingFinished();
    EXPECT_EQ(docs::Requisition_Header(requisition::Make(dayMenu(), day, 1, "Столовая №1")).person, "Петрова И. И.");
    EXPECT_EQ(store::Person_Of(2), settings::keys::StorePerson.get());

    // A write-off with its reason; then a count that finds 90 kg of potatoes.
    boxes->type(QString("1,5"));
    boxes->type(QString("испорчен"));
    s->cmdWriteOff->click();
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 3);
    EXPECT_TRUE(told[2].startsWith("Списание от 15.01.2024 — проведено.")) << told[2].toStdString();
    EXPECT_TRUE(told[2].endsWith("«Картофель»: остаток 93,500 кг"));
    // The day's «Дозаказ» of half a kilogram, an issue of the day as its requisition is.
    boxes->type(QString("0.5"));
    s->cmdExtra->click();
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].startsWith("Расход № дозаказ от 15.01.2024 — проведено.")) << told[1].toStdString();
    EXPECT_TRUE(told[1].endsWith("«Картофель»: остаток 93,000 кг"));
    s->grdBalances->item(0, StoreWindow::ColCounted)->setText("90");
    s->cmdCount->click();
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].endsWith("«Картофель»: остаток 90,000 кг")) << told[0].toStdString();
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColQty)->text(), "90,000");
    EXPECT_EQ(s->grdBalances->item(1, StoreWindow::ColQty)->text(), "96,000");

    // The next day's requisition: the month's statement is the sum of the two posted, each on
    // its day, valued as the store values its issues (FIFO: 80 and 100 a kg, as received).
    w->dtpDate->setDate(day.addDays(1));
    dishes(1).Item(1)->prods().Portions = 10;
    w->cPMenu_Click(w->cPMenu->IndexForKey("ReqPost"));
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Требование на 16.01.2024 проведено: продуктов списано со склада — 2.",
                                                         "«Картофель»: остаток 87,500 кг", "«Мясо»: остаток 94,000 кг"})});
    const store::MonthIssues month = store::Month_Issues(1, 2024, 1, store::Method::Fifo);
    ASSERT_EQ(month.days.size(), 2);
    EXPECT_EQ(month.days[0].date, day);
    EXPECT_EQ(month.days[1].date, day.addDays(1));
    ASSERT_EQ(month.products.size(), 2);
    EXPECT_EQ(month.products[0].name, "Картофель");
    EXPECT_EQ(month.products[0].byDay.value(0), 5.5); // the requisition and its «Дозаказ»
    EXPECT_EQ(month.products[0].byDay.value(1), 2.5);
    EXPECT_EQ(month.products[0].qty, 8);
    EXPECT_EQ(month.products[0].value, 640);
    EXPECT_EQ(month.products[1].qty, 6);
    EXPECT_EQ(month.products[1].value, 600);
    EXPECT_EQ(month.total(), 1240);
    EXPECT_TRUE(store::Month_Issues(1, 2024, 2).products.isEmpty());
}

// The store window moves the selected product to another point's store (asked which and how
// much) at its valuation, undoes the transfer in both stores, and closes the month of its date
// and opens it again, each asked first.
TEST_F(MenuWindowTest, TheStoreWindowMovesAProductToAnotherStoreAndClosesItsMonth)
{
    settings::Reg_Save(settings::Calc, "OneStore", "False");
    ASSERT_TRUE(store::Post({"Приход 1", "Приход", "1", QDate(2024, 1, 10), 1, {{1, 100, 8000.0, {}}}}).done);
    ASSERT_TRUE(store::Post({"Приход 2", "Приход", "2", QDate(2024, 1, 11), 1, {{1, 100, 9000.0, {}}}}).done);
    open();
    main->findChild<QAction*>("store")->trigger();
    auto* s = opened<StoreWindow>();
    ASSERT_NE(s, nullptr);
    s->dtpDate->setDate(QDate(2024, 1, 15));
    ASSERT_EQ(s->grdBalances->rowCount(), 1);
    s->grdBalances->setCurrentCell(0, StoreWindow::ColName);
    boxes->type(QString("Буфет"));
    boxes->type(QString("120"));
    s->cmdTransfer->click();
    QStringList told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], "На склад какой точки переместить «Картофель»: Буфет");
    EXPECT_EQ(told[1], "Переместить «Картофель» на склад «Буфет», количество:");
    EXPECT_TRUE(told[2].startsWith("Перемещение на склад «Буфет» проведено.")) << told[2].toStdString();
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColQty)->text(), "80,000");
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColValue)->text(), "7200,00"); // FIFO: 100 at 80, 20 at 90 went
    EXPECT_EQ(store::Balances(2, QDate(2024, 1, 15)).value(0).value, 9800);
    // Undone from the list of posted documents: out of both stores.
    const QString transfer = store::Posted_Documents(1).first().second;
    boxes->type(transfer);
    s->cmdUnpost->click();
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].startsWith("Проведение документа «" + transfer + "» отменено.")) << told[1].toStdString();
    EXPECT_TRUE(store::Balances(2, QDate(2024, 1, 15)).isEmpty());
    EXPECT_EQ(s->grdBalances->item(0, StoreWindow::ColQty)->text(), "200,000");

    // The month closed, asked first; then opened again.
    boxes->answer(prompts::Yes);
    s->cmdClose->click();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Закрыть месяц 01.2024? Документы с датой в нём не будут проводиться и отменяться, пока месяц не откроют снова.",
                                             "Месяц 01.2024 закрыт."}));
    EXPECT_TRUE(store::Month_Closed(1, QDate(2024, 1, 3)));
    boxes->type(QString("1,5"));
    boxes->type(QString("испорчен"));
    s->cmdWriteOff->click();
    told = boxes->takeTexts();
    ASSERT_EQ(told.size(), 3);
    EXPECT_TRUE(told[2].startsWith("Не проведено: месяц 01.2024 закрыт")) << told[2].toStdString();
    boxes->answer(prompts::Yes);
    s->cmdClose->click();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Месяц 01.2024 закрыт. Открыть его снова?", "Месяц 01.2024 открыт."}));
    EXPECT_FALSE(store::Month_Closed(1, QDate(2024, 1, 3)));

    // A batch near its date is named under the balances; past it, said so.
    store::Document dated{"Приход 3", "Приход", "3", QDate(2024, 1, 12), 1, {{2, 10, 1000.0, {}}}};
    dated.lines[0].batch = "М-1";
    dated.lines[0].expires = QDate(2024, 1, 17);
    ASSERT_TRUE(store::Post(dated).done);
    s->Show_Balances();
    EXPECT_EQ(s->lblExpiry->text(), "Сроки годности: Мясо (М-1) — годна до 17.01.2024");
    s->dtpDate->setDate(QDate(2024, 1, 18));
    EXPECT_EQ(s->lblExpiry->text(), "Сроки годности: Мясо (М-1) — срок истёк 17.01.2024");
    s->dtpDate->setDate(QDate(2024, 1, 12));
    EXPECT_EQ(s->lblExpiry->text(), "");
}
