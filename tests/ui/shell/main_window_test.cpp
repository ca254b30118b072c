/*
 * Drives a real main window through its menus and its MDI workspace, and checks captions,
 * shortcuts, dialogs, window reuse and stored geometry. Each test gets a fresh window from the
 * fixture and opens child windows through Show_Child, with a small ChildWindow subclass in place
 * of the working windows. Geometry travels from a child's move or resize into the settings store,
 * in twips, and back at the next opening. Qt delivers much of this through events, so the tests
 * process pending events before they look at the result.
 */
#include "support/test_env.h"

#include "ui/shell/child_window.h"
#include "ui/main/main_window.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "ui/shell/qt_prompts.h"
#include "core/app/settings_store.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QMenu>
#include <QDir>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
// A working window as the real ones are: a caption, the geometry rule and a layout.
class TestWindow : public ChildWindow {
public:
    TestWindow(const QString& caption, bool keepState) : ChildWindow(caption, keepState) {}
    // Counts the calls of Layout_Controls, so that a test can tell that opening a window laid it
    // out.
    int layouts = 0;

protected:
    void Layout_Controls() override { ++layouts; }
};
} // namespace

class MainWindowTest : public TestEnv {
protected:
    void SetUp() override
    {
        // The environment is set up before the main window is built, and TearDown goes the other
        // way: the window is gone before the environment is taken down.
        TestEnv::SetUp();
        w = std::make_unique<mdiMain>();
        w->resize(1200, 900);
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        TestEnv::TearDown();
    }
    // Goes through Show_Child, which gets a factory and not a finished window: a window already
    // open under the caption comes back as it is. The static_cast holds only while every child of
    // this main window is opened here, as a TestWindow.
    TestWindow* open(const QString& caption, bool keepState)
    {
        auto* c = static_cast<TestWindow*>(w->Show_Child(caption, [&] { return new TestWindow(caption, keepState); }));
        QApplication::processEvents();
        return c;
    }
    // Pointers returned by open() must not be used after this; the tests take a new one from the
    // next open().
    void closeAll()
    {
        w->workspace()->closeAllSubWindows();
        QApplication::processEvents();
    }
    std::unique_ptr<mdiMain> w;
};

TEST_F(MainWindowTest, FrameAndMenuBar)
{
    EXPECT_EQ(w->windowTitle(), "Ведорис");
    // Twips are 1440 to the inch, so at 96 dpi one pixel is 15 twips and 255 twips make 17 pixels.
    EXPECT_EQ(w->Picture1()->height(), Twips_To_Px(255, w.get()));
    // The strip's lower edge meets the lower edge of the central widget.
    EXPECT_EQ(w->Picture1()->y() + w->Picture1()->height(), w->centralWidget()->height());
    const auto menus = w->menuBar()->actions();
    // Asserted, not expected: the indexes below would run past the list if a menu were missing.
    // The same holds for the other size checks here.
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus[0]->text(), "&Базы");
    const auto bases = menus[0]->menu()->actions();
    ASSERT_EQ(bases.size(), 9);
    EXPECT_EQ(bases[0]->text(), "&Продукты");
    EXPECT_EQ(bases[0]->shortcut(), QKeySequence(Qt::Key_F2));
    // The two hidden commands keep their places in the list, so the indexes after them count them
    // too.
    for (int i : {1, 2}) {
        EXPECT_FALSE(bases[i]->isVisible()) << i;
        EXPECT_FALSE(bases[i]->isEnabled()) << i;
    }
    EXPECT_EQ(bases[1]->text(), "&Клиенты");
    EXPECT_EQ(bases[2]->text(), "&Накладные");
    EXPECT_EQ(bases[3]->text(), "Постав&щики");
    EXPECT_EQ(bases[3]->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(bases[4]->text(), "&Рецептуры");
    EXPECT_EQ(bases[4]->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(bases[5]->text(), "&Единицы измерения");
    EXPECT_EQ(bases[6]->text(), "&Состав продуктов из файла...");
    EXPECT_TRUE(bases[7]->isSeparator());
    EXPECT_EQ(bases[8]->text(), "В&ыход");
    EXPECT_EQ(bases[8]->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(menus[1]->text(), "&Действия");
    const auto actions = menus[1]->menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "&Поставка");
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(actions[1]->text(), "&Меню");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(actions[2]->text(), "&Склад");
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(actions[3]->text(), "&Цикличное меню школы");
    // The day's documents of the menu window; Ctrl+P prints the cards of what is selected.
    EXPECT_EQ(menus[2]->text(), "Д&окументы");
    const auto documents = menus[2]->menu()->actions();
    ASSERT_EQ(documents.size(), 6);
    EXPECT_EQ(documents[5]->text(), "&Печать карточек выделенного");
    EXPECT_EQ(documents[5]->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(menus[3]->text(), "&Настройки");
    const auto feat = menus[3]->menu()->actions();
    ASSERT_EQ(feat.size(), 5);
    EXPECT_EQ(feat[0]->text(), "&Настройки");
    EXPECT_EQ(feat[0]->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(feat[1]->text(), "Варианты меню");
    EXPECT_EQ(feat[2]->text(), "Группы довольствующихся");
    EXPECT_EQ(feat[3]->text(), "Точки реализации");
    EXPECT_EQ(feat[4]->text(), "Нормы питания");
    EXPECT_EQ(menus[4]->text(), "&Окно");
    EXPECT_EQ(menus[5]->text(), "С&правка");
    const auto items = menus[5]->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&Руководство");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(items[1]->text(), "&О программе");

    QString shownName, shownVersion, guide;
    // Triggering the command does not return until the modal dialog closes, so the timer is set
    // first and fires inside the dialog's own event loop. It reads the labels and closes the
    // dialog, which lets the test go on. If no dialog is up, the strings stay empty and the checks
    // below fail.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        if (auto* name = dlg->findChild<QLabel*>("lblName")) shownName = name->text();
        if (auto* version = dlg->findChild<QLabel*>("lblVersion")) shownVersion = version->text();
        dlg->accept();
    });
    items[1]->trigger();
    EXPECT_TRUE(shownName.contains("Ведорис"));
    EXPECT_TRUE(shownVersion.endsWith("Версия " TRAPEZAR_VERSION)) << shownVersion.toStdString();
    // With an empty version the endsWith check above would pass on the bare word, so this is
    // checked as well.
    EXPECT_FALSE(QString(TRAPEZAR_VERSION).isEmpty());
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        if (auto* text = dlg->findChild<QTextBrowser*>("txtGuide")) guide = text->toPlainText();
        dlg->reject();
    });
    items[0]->trigger();
    for (const char* part : {"Продукты", "Поставщики", "Меню", "Настройки", "Ctrl+S", "Ctrl+Q", "F5"})
        EXPECT_TRUE(guide.contains(QString::fromUtf8(part))) << part;
}

TEST_F(MainWindowTest, TheWindowMenuStatusBarAndLeastSize)
{
    EXPECT_GE(w->minimumSize().width(), 640);
    EXPECT_GE(w->minimumSize().height(), 480);
    auto* where = w->statusBar()->findChild<QLabel*>("lblBases");
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->text(), "Базы: " + QDir::toNativeSeparators(paths().Bases_Dir));
    QMenu* windows = w->menuBar()->actions()[4]->menu();
    // Emits aboutToShow by hand, so the menu brings its list up to date without being popped up. A
    // separator reads as "-" and a disabled command gets " (off)", so one list comparison covers
    // order, text and state.
    auto texts = [&] {
        emit windows->aboutToShow();
        QStringList out;
        for (QAction* a : windows->actions()) out.append(a->isSeparator() ? "-" : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{"&Каскадом (off)", "&Мозаикой (off)", "Закрыть &окно (off)", "&Закрыть все (off)"}));
    open("Продукты", false);
    open("Меню", false);
    EXPECT_EQ(texts(), (QStringList{"&Каскадом", "&Мозаикой", "Закрыть &окно", "&Закрыть все", "-", "&1 Продукты", "&2 Меню"}));
    // Choosing one brings it to the front.
    windows->actions()[5]->trigger();
    // Entries 0 to 3 are the commands and 4 is the separator, so entry 5 is the first window. The
    // other one was opened last and was in front until now.
    EXPECT_EQ(w->workspace()->activeSubWindow()->windowTitle(), "Продукты");
    // What the program does shows in the status bar.
    prompts::QtPrompts qt;
    qt.status("Меню сохранено");
    EXPECT_EQ(w->statusBar()->currentMessage(), "Меню сохранено");
}

TEST_F(MainWindowTest, EachWorkingWindowExistsOnce)
{
    TestWindow* a = open("Продукты", false);
    TestWindow* b = open("Меню", true);
    // The same pointer means the factory was not run; the window already open is brought to the
    // front instead.
    EXPECT_EQ(open("Продукты", false), a);
    EXPECT_EQ(w->workspace()->subWindowList().size(), 2);
    EXPECT_EQ(w->workspace()->activeSubWindow(), a);
    a->close();
    QApplication::processEvents();
    TestWindow* again = open("Продукты", false);
    // Two again: the closed window has left the list and a new one took its place.
    EXPECT_EQ(w->workspace()->subWindowList().size(), 2);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(open("Меню", true), b);
}

TEST_F(MainWindowTest, FirstOpeningUsesTheDefaultGeometry)
{
    TestWindow* c = open("Продукты", false);
    // At 15 twips to a pixel this is 317 pixels high and 377 wide.
    EXPECT_EQ(c->height(), Twips_To_Px(4755, c));
    EXPECT_EQ(c->width(), Twips_To_Px(5655, c));
    EXPECT_EQ(c->pos(), QPoint(0, 0));
    EXPECT_GT(c->layouts, 0);
    // The loading flag must be down again after opening, or later moves and resizes would not be
    // stored.
    EXPECT_FALSE(Window_Loading());
}

TEST_F(MainWindowTest, SizeAndPositionAreKeptBetweenOpenings)
{
    TestWindow* c = open("Продукты", false);
    c->move(30, 45);
    c->resize(300, 200);
    QApplication::processEvents();
    // Stored in twips, not pixels: at 15 twips to a pixel, 300 becomes 4500, 200 becomes 3000 and
    // 30 becomes 450.
    EXPECT_EQ(settings::Reg_Get("Продукты", "Width", ""), QString::number(Px_To_Twips(300, c)));
    EXPECT_EQ(settings::Reg_Get("Продукты", "Height", ""), QString::number(Px_To_Twips(200, c)));
    EXPECT_EQ(settings::Reg_Get("Продукты", "Left", ""), QString::number(Px_To_Twips(30, c)));
    // A window opened without keepState writes no state; the default "none" coming back shows that
    // the key is absent.
    EXPECT_EQ(settings::Reg_Get("Продукты", "WindowState", "none"), "none");
    closeAll();
    c = open("Продукты", false);
    // Pixels turned into twips and back must give the same pixels, or a window would creep at each
    // opening.
    EXPECT_EQ(c->size(), QSize(300, 200));
    EXPECT_EQ(c->pos(), QPoint(30, 45));
}

TEST_F(MainWindowTest, MenuWindowKeepsItsState)
{
    TestWindow* c = open("Меню", true);
    c->resize(320, 240);
    QApplication::processEvents();
    // "0" stands for a normal window and "2" for a maximized one.
    EXPECT_EQ(settings::Reg_Get("Меню", "WindowState", ""), "0");
    c->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(settings::Reg_Get("Меню", "WindowState", ""), "2");
    closeAll();
    c = open("Меню", true);
    EXPECT_TRUE(c->isMaximized());

    c->showNormal();
    // Differs from the first size, so the check at the end can only pass on the size stored last.
    c->resize(330, 250);
    QApplication::processEvents();
    EXPECT_EQ(settings::Reg_Get("Меню", "WindowState", ""), "0");
    closeAll();
    c = open("Меню", true);
    EXPECT_FALSE(c->isMaximized());
    EXPECT_EQ(c->size(), QSize(330, 250));
}

TEST_F(MainWindowTest, RestoringStoresNothingOfItsOwn)
{
    // Geometry restored at load is not written back while Window_Loading holds.
    settings::Reg_Save("Продукты", "Width", 6000);
    // Window_Loading() gives a reference to a shared flag. The test raises it by hand, as the
    // window below is built directly and not through Show_Child.
    Window_Loading() = true;
    TestWindow c("Продукты", false);
    c.resize(100, 100);
    c.show();
    // Delivers the resize and show events while the flag is still up; left pending, they would
    // arrive after it drops and be stored.
    QApplication::processEvents();
    Window_Loading() = false;
    // The seeded width survives although the window is now 100 pixels wide, and no height was
    // written at all.
    EXPECT_EQ(settings::Reg_Get("Продукты", "Width", ""), "6000");
    EXPECT_EQ(settings::Reg_Get("Продукты", "Height", "none"), "none");
    // Once loading is over, the next resize is stored.
    c.resize(120, 110);
    QApplication::processEvents();
    EXPECT_EQ(settings::Reg_Get("Продукты", "Height", "none"), QString::number(Px_To_Twips(110, &c)));
}
