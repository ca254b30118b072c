#pragma once
// The suppliers list: a grid of names and comments with its popup, typed in place (Enter
// stores, Esc cancels). A supplier is stored once it has a name.

#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

class QLineEdit;

class frmPostavshiki : public ChildWindow {
    Q_OBJECT
public:
    explicit frmPostavshiki(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    void Lists_Changed();
    Grid* sgrPostav;
    PopupMenu* cPPostav;
    void Form_SGR_Postav();
    void Load_Menu_Poastav();
    void Load_Data();
    void cPPostav_Click(int itemNumber);
    // A header click: sorted by that column, the order kept in the settings.
    void Sort_By(int col);
    QLineEdit* txtEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popup(bool atGrid);
    void requestEdit(int row, int col, bool& refuse);
    void commitEdit(int row, int col);
    void dropUnnamed();
};
