#pragma once
// A list of names edited in place by keys and two buttons; points of sale and menu
// variants share it.

#include "ui/shell/child_window.h"

class QListWidget;
class QPushButton;

// A list of names edited by double-click, Delete/Backspace and Insert (and two buttons
// that act as the keys): points of sale and menu variants share it.
class NameListWindow : public ChildWindow {
    Q_OBJECT
public:
    NameListWindow(const QString& caption, QWidget* parent);
    QListWidget* list;
    QPushButton* cAdd;
    QPushButton* cDel;
    // Both checks run for every key released: removing, then adding.
    void List_KeyUp(int key);
    QWidget* Main_Control() const override;

protected:
    void Layout_Controls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void Rename(int row) = 0;
    virtual void Remove(int row) = 0;
    virtual void Insert() = 0;
};
