// The guide names every command a user can choose: of the main menu and of each window's popups.
#include "support/window_bases.h"

#include "ui/main/guide.h"
#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

class GuideTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallBases();
        showMain();
    }
};

// The commands of a menu and its submenus as a user reads them (no accelerator marks).
void collect(const QMenu* menu, QStringList* out)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        // The list of open windows is the windows' own captions.
        if (QRegularExpression(QStringLiteral("^&?\\d+ ")).match(a->text()).hasMatch()) continue;
        QString caption = a->text();
        caption.remove(QLatin1Char('&'));
        out->append(caption);
        if (a->menu()) collect(a->menu(), out);
    }
}

} // namespace

TEST_F(GuideTest, EveryCommandOfTheMenusIsNamedInTheGuide)
{
    // Every working window open, so that its popups exist.
    for (QAction* top : main->menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && a->objectName() != QLatin1String("quit") &&
                a->objectName() != QLatin1String("about") && a->objectName() != QLatin1String("guide") &&
                a->objectName() != QLatin1String("nutrition_import") && top->menu()->objectName() != QLatin1String("window") &&
                top->menu()->objectName() != QLatin1String("documents")) // documents want the office: their own tests
                a->trigger();
    QApplication::processEvents();
    // On bases with no product and no point of sale the windows say so on opening; nothing else is said.
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Продукт не обнаружен", crLines({"Нет точек реализации", "Перед работой необходимо их добавить"})}));
    QStringList commands;
    for (QAction* top : main->menuBar()->actions()) collect(top->menu(), &commands);
    for (const QMenu* popup : main->findChildren<QMenu*>()) {
        if (popup->parent() && qobject_cast<QMenu*>(popup->parent())) continue; // a submenu, collected with its menu
        // The window frame's own menu (move, size, close) is Qt's, in its own words.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(popup->parent()); frame && frame->systemMenu() == popup) continue;
        bool ofMenuBar = false;
        for (QAction* top : main->menuBar()->actions()) ofMenuBar = ofMenuBar || top->menu() == popup;
        if (!ofMenuBar) collect(popup, &commands);
    }
    commands.removeDuplicates();
    ASSERT_GE(commands.size(), 40) << commands.join(" | ").toStdString();
    QTextDocument doc;
    doc.setHtml(userGuideHtml());
    const QString guide = doc.toPlainText().simplified();
    QStringList missing;
    for (const QString& c : commands)
        if (!guide.contains(c.simplified())) missing.append(c);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
}
