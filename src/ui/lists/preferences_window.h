#pragma once
// The preferences window: markups, units, captions of the card, the organisation.

#include "ui/shell/child_window.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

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
    QComboBox* cSeveral; // the price of a product several suppliers deliver
    QLineEdit* tOrgName;
    QLineEdit* txtName_Pop;
    QLineEdit *txtDepartment, *txtOKPO, *txtOKDP; // for the unified form ОП-1
    QComboBox* cCardForm;                         // the card's form: by the settings, or ОП-1
    QComboBox* cReqForm;                          // the requisition's: form 0504202, or the store's
    QLineEdit* txtStorePerson;                    // the materially responsible person
    QComboBox* cValuation;                        // the store's valuation: FIFO or average cost
    QCheckBox* chkOneStore;                       // one store for all points of sale
    QComboBox* cSupplyStore;                      // else the point whose store supplies go to
    QGroupBox* fraMeals;       // the school file's meal of each menu variant
    QList<QComboBox*> cMeals;
    QLineEdit *txtPublish, *txtNetrc; // where the school's file is published, the site's login
    QList<QLineEdit*> txtLoss; // cooking losses: proteins, fats, carbohydrates, vitamin C
    bool loading = false;

    void Show_EDI(QComboBox* cTarget, bool bTestDef);
    void Show_Meals();
    void SaveParam();
    void chkReCalc_Click();
    void cEDI_Click();
    void GlobalNac_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
};
