#pragma once
// The eater groups' names (children by age, staff, a diet), kept in the settings.

#include "ui/lists/name_list_window.h"

class EaterGroupsWindow : public NameListWindow {
    Q_OBJECT
public:
    explicit EaterGroupsWindow(QWidget* parent = nullptr);
    void Form_Load() override;

protected:
    void Rename(int row) override;
    void Remove(int row) override;
    void Insert() override;

private:
    void Save_Params();
};
