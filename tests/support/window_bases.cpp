#include "support/window_bases.h"

#include "ui/menu/menu_window.h"

#include <QApplication>

void WindowBases::TearDown()
{
    main.reset();
    MenuBases::TearDown();
}

Menu& WindowBases::dayMenu()
{
    // A case may make its menu window inside the main window or on its own.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* m = qobject_cast<frmMenu*>(w)) return m->Day_Menu();
    return menu;
}

void WindowBases::showMain()
{
    main = std::make_unique<mdiMain>();
    main->resize(1300, 900);
    main->show();
    QApplication::setActiveWindow(main.get());
}

QMdiArea* WindowBases::workspace() const { return main->workspace(); }
