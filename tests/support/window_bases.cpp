#include "support/window_bases.h"

#include <QApplication>

void WindowBases::TearDown()
{
    main.reset();
    MenuBases::TearDown();
}

void WindowBases::showMain()
{
    main = std::make_unique<mdiMain>();
    main->resize(1300, 900);
    main->show();
    QApplication::setActiveWindow(main.get());
}

QMdiArea* WindowBases::workspace() const { return main->workspace(); }
