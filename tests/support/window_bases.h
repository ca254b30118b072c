#pragma once
// The bases of the menu and costing tests with the main window on top, for the tests of
// the working windows.

#include "support/menu_bases.h"

#include "ui/main/main_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

class WindowBases : public MenuBases {
protected:
    void TearDown() override;

    // The main window, shown and active; ended by TearDown.
    void showMain();
    QMdiArea* workspace() const;
    // The open working window of a class, or nullptr.
    template <class W> W* opened() const
    {
        for (QMdiSubWindow* s : workspace()->subWindowList())
            if (auto* w = qobject_cast<W*>(s)) return w;
        return nullptr;
    }
    // The menu window's menu where one lives, else the case's own.
    Menu& dayMenu() override;
    std::unique_ptr<mdiMain> main;
};
