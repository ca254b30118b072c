#pragma once
// The food norms kept in the base, a version at a time: its title and the days it applies
// from and until, a row per figure with a column per age group ("0,8", a band "20-25", or
// empty where it is not known). Typed over and written back, read in from a file (a
// successor's figures), or a version removed.

#include "core/school/norms.h"
#include "ui/shell/child_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class NormsWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit NormsWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    // The version as typed; nothing (said) when a cell is wrong.
    std::optional<norms::Table> Shown();
    bool Save();
    void Import();
    void Remove();

    QComboBox* cboVersion;
    QLineEdit *txtTitle, *txtFrom, *txtUntil;
    QTableWidget* grid;
    QLabel* lblMissing;
    QPushButton *cmdImport, *cmdRemove, *cmdSave;

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {900, 560}; }
    QSize Least_Size() const override { return {700, 400}; }

private:
    void Fill(const QDate& select = {});
    void Show_Version(const norms::Table& t);
    QList<norms::Table> m_versions;
    bool m_filling = false;
};
