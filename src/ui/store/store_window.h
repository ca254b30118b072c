#pragma once
// The store: the balances of a store at a date with their value by the accounting policy,
// the movement of the product selected over the month up to that date, and the store's own
// documents: a write-off with its reason, a return, a stock count typed into the balances,
// and unposting a document (saying what the balances become).

#include "ui/shell/child_window.h"

#include <QDate>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class StoreWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit StoreWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;
    // The balances read again for the store and date chosen.
    void Show_Balances();
    // The selected product's movement from the date chosen beside it (the first of the month
    // at first) to the balances' date.
    void Show_Movement();
    void Write_Off();
    void Return_Products();
    // An issue after the day's requisition (its «Дозаказ»), of the product selected.
    void Extra_Issue();
    // The quantities typed in the column «Фактически» as a stock count.
    void Post_Count();
    void Unpost();
    // A store that has held nothing yet takes the supplies entered before, after a question.
    void Receive_Earlier();
    // The selected product moved to another point's store, at this store's valuation.
    void Transfer_Out();
    // The month of the date closed once its statement is handed over, or reopened.
    void Close_Month();
    // The report chosen (form 0504038 of the date's month, the balances at the date, the
    // selected product's movement): in LibreOffice Calc, as a PDF, or printed.
    enum class MonthHow { Calc, Pdf, Print };
    void Month_Statement(MonthHow how);
    QComboBox* cboReport;

    QComboBox* cboStore;
    QDateEdit* dtpDate;
    QDateEdit* dtpFrom; // where the movement shown starts
    QLabel* lblFrom;
    QLabel* lblMethod;
    QLabel* lblExpiry; // batches past their date or near it, at the window's date
    QLineEdit* txtPerson; // the store's materially responsible person
    QTableWidget* grdBalances;
    QTableWidget* grdMovement;
    QPushButton *cmdWriteOff, *cmdExtra, *cmdReturn, *cmdCount, *cmdUnpost, *cmdMonth, *cmdMonthPdf, *cmdMonthPrint, *cmdEarlier, *cmdTransfer, *cmdClose;

    enum BalanceColumn { ColName, ColCode, ColUnit, ColQty, ColValue, ColCounted };

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {960, 600}; }
    QSize Least_Size() const override { return {880, 420}; }

private:
    qint32 store() const;
    // A document of one line of the product selected: its quantity asked (and the reason of a
    // write-off), sign: more in the store (1) or less (-1).
    void One_Line(const QString& kind, const QString& prompt, int sign, const QString& number, bool withReason);
    qint32 selectedProduct() const;
    QString said(const QString& head, const QStringList& lines) const;
};
