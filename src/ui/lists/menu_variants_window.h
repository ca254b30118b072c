#pragma once
// The names of the menu variants, kept in the settings.

#include "ui/lists/name_list_window.h"

class frmRenameMenu : public NameListWindow {
    Q_OBJECT
public:
    explicit frmRenameMenu(QWidget* parent = nullptr);
    void Form_Load() override;
    void Save_Params();

protected:
    void Rename(int row) override;
    void Remove(int row) override;
    void Insert() override;
};
