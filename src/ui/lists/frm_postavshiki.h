#pragma once
// The suppliers list: a grid of names and comments with its popup. Every change is stored at once.

#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

class frmPostavshiki : public ChildWindow {
    Q_OBJECT
public:
    explicit frmPostavshiki(QWidget* parent = nullptr);
    void Form_Load() override;
    Grid* sgrPostav;
    PopupMenu* cPPostav;
    void Form_SGR_Postav();
    void Load_Menu_Poastav();
    void Load_Data();
    void cPPostav_Click(int itemNumber);

protected:
    void Layout_Controls() override;

private:
    void popup(bool atGrid);
};
