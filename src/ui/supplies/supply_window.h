#pragma once
// The supply window: a delivery note typed in as it came, a date, the supplier and lines
// of product, quantity, unit, price and the supplier's markup. Storing it makes each line
// the supply row the product window shows and costing prices by.

#include "ui/shell/child_window.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class SupplyWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit SupplyWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;

    QDateEdit* dtpDate;
    QComboBox* cboSel;
    QComboBox* cboStore; // the store the note is received into
    QLineEdit* txtNom;
    QTableWidget* tblLines;
    QPushButton *cmdAddLine, *cmdDelLine, *cmdSave, *cmdInvoice;

    // After the price: the line's batch, the day it is good until, its veterinary certificate.
    enum Column { ColProduct, ColQuantity, ColUnit, ColPrice, ColMarkup, ColBatch, ColExpires, ColVsd, Columns };

    // A new line, with the product already chosen when code is not 0.
    void Add_Line(qint32 product = 0);
    void Del_Line();
    // The note filled from a supplier's electronic invoice (УПД): its supplier and each line's
    // product found, or asked once and kept; the user then checks and writes it.
    void From_Invoice();
    // Checks every line, stores them all in one step and says what became of them.
    bool Save_Supply();
    // Products and units as the lists offer them: text shown, code.
    QList<QPair<QString, qint32>> productChoices, unitChoices;

protected:
    QSize Opening_Size() const override { return {760, 440}; }
    QSize Least_Size() const override { return {600, 320}; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Load_Lists();
    bool lineBlank(int row) const;
    QWidget* m_body;
};
