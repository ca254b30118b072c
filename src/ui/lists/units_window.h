#pragma once
// The units of measure: each designation, its factor and what the factor does, with an
// example; typed in place (Enter stores, Esc takes back), a factor that looks inverted asked
// about before it is stored and named when the window opens.

#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

#include "core/costing/units.h"

class QLineEdit;
class QLabel;

class UnitsWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit UnitsWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    Grid* grid;
    PopupMenu* popup;
    QLineEdit* txtEdit;
    QLabel* lblMeaning; // what the selected unit's factor does
    void Load_Data();
    // Popup items: 1 add, 2 remove.
    void Popup_Click(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestEdit(int row, int col, bool& refuse);
    void commitEdit(int row, int col);
    void showMeaning();
    QList<units::Unit> m_shown;
};
