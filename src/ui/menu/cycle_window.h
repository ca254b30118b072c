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
    // The cycle stored laid on the school days of dates asked for (holidays skipped).
    void Lay();
    // A date served another day of the cycle (a day moved or replaced), or nothing.
    void Serve_Day();
    // A day's menu made from the cycle day the calendar serves on the date asked for, saved.
    void Make_Day();
    // The typical menu and the calendar of meals for the site's food folder, a year asked for.
    void Site_Files();
    // The check as the school hands it to its supervisor: a workbook or PDF asked for.
    void Check_Report();
    // The report to the founder over dates asked for, a workbook or PDF.
    void Founder_Report();

    QComboBox* cboCycle;
    QLineEdit* txtName;
    QComboBox *cboGroup, *cboSeason;
    QSpinBox* spnDays;
    QTableWidget* grid;
    QLabel* lblNorms;
    QListWidget* lstFindings;
    QPushButton *cmdAdd, *cmdDel, *cmdSave, *cmdLay, *cmdServe, *cmdDay, *cmdFiles, *cmdReport, *cmdFounder;

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {900, 560}; }
    QSize Least_Size() const override { return {760, 420}; }

private:
    void Fill_Cycles(qint64 select = 0);
    void Show_Cycle(const cycle::Cycle& c);
    void Add_Row(const cycle::Dish& d, int day);
    // The stored cycle shown (stored first when changed, the user asked); nothing when refused.
    std::optional<cycle::Cycle> Stored();
    qint32 Point() const;
    std::optional<QDate> Ask_Date(const QString& prompt, const QDate& suggested);
    bool m_filling = false;
    cycle::Cycle m_cycle;
    cycle::Cycle m_asShown; // the stored cycle as the window first showed it
    cycle::Lookup m_facts; // kept while the cycle is composed: a change reads only its dish
};
