#pragma once
// A school's cycle menu composed and checked: the cycle chosen (or a new one), its age group,
// season and length, a row per dish (day, meal, section, dish base, dish, output) and, below,
// what the check against the norms in force finds, in colour: over its band red, under it
// blue, the rest (a dish not found, a forbidden product, a repeat) dark red. The check runs
// again at every change, reading only the dish changed.

#include "core/school/cycle.h"
#include "ui/shell/child_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

class CycleWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit CycleWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    // The cycle as the window shows it.
    cycle::Cycle Shown() const;
    // Checks what is shown against the norms in force today, and shows what it finds.
    void Check();
    // Stores the cycle shown; false (said) when it is not stored.
    bool Save();

    QComboBox* cboCycle;
    QLineEdit* txtName;
    QComboBox *cboGroup, *cboSeason;
    QSpinBox* spnDays;
    QTableWidget* grid;
    QLabel* lblNorms;
    QListWidget* lstFindings;
    QPushButton *cmdAdd, *cmdDel, *cmdSave;

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {900, 560}; }
    QSize Least_Size() const override { return {760, 420}; }

private:
    void Fill_Cycles(qint64 select = 0);
    void Show_Cycle(const cycle::Cycle& c);
    void Add_Row(const cycle::Dish& d, int day);
    bool m_filling = false;
    cycle::Cycle m_cycle;
    cycle::Lookup m_facts; // kept while the cycle is composed: a change reads only its dish
};
