#pragma once
// The eaters of the day shown in the menu window, at its point of sale: a row per group with
// the variant given to it, its eaters, the staff served and its planned cost of one day. The
// day's requisition takes them for form 0504202's table of groups.

#include "ui/shell/child_window.h"

#include <QDate>

class QLabel;
class QPushButton;
class QTableWidget;

class EatersWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit EatersWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    // The day and the point whose eaters are shown (read from the base, or a row per group
    // of the list when none are kept); variants: the menu's.
    void Show_Day(const QDate& date, qint32 point, const QString& pointName, const QStringList& variants);
    // The rows as typed, stored all or nothing; false (said) when a row is wrong.
    bool Save();

    QLabel* lblDay;
    QTableWidget* grid;
    QPushButton *cmdAdd, *cmdDel, *cmdSave;

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {780, 360}; }
    QSize Least_Size() const override { return {760, 300}; }

private:
    void Add_Row(const QString& group = {}, const QString& variant = {}, int eaters = 0, int staff = 0, double planned = 0);
    QDate m_date;
    qint32 m_point = 0;
    QStringList m_variants;
};
