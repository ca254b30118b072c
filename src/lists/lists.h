#pragma once
// The reference lists of the main window: suppliers, points of sale, menu variants, and
// the preferences window. Every change is stored at once.

#include "shell/child_window.h"
#include "shell/components.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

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

protected:
    void Layout_Controls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void Rename(int row) = 0;
    virtual void Remove(int row) = 0;
    virtual void Insert() = 0;
};

class fReal : public NameListWindow {
    Q_OBJECT
public:
    explicit fReal(QWidget* parent = nullptr);
    void Form_Load() override;
    void Activate_Base();

protected:
    void Rename(int row) override;
    void Remove(int row) override;
    void Insert() override;
};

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

class frmFeat : public ChildWindow {
    Q_OBJECT
public:
    explicit frmFeat(QWidget* parent = nullptr);
    void Form_Load() override;
    void Form_Activate();

    QCheckBox* chkBrutto;
    QPlainTextEdit *summ100bl, *sale1bl, *out, *ZavTit, *EconTit, *DirTit;
    QLineEdit* GlobalNac;
    QSpinBox* UpDown1;
    QCheckBox* chkReCalc;
    QComboBox* cEDI;
    QLineEdit* tOrgName;
    QLineEdit* txtName_Pop;
    bool loading = false;

    void Show_EDI(QComboBox* cTarget, bool bTestDef);
    void SaveParam();
    void chkReCalc_Click();
    void cEDI_Click();
    void GlobalNac_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
};
