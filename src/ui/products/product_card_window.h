#pragma once
// The product window: one product of the products table at a time with its purchase
// prices, its markup rules per point of sale and its processing losses. Every edit is
// stored at once. Handlers keep the names of the algorithms they carry out.

#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

#include "core/model/product_card.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ProductList;

class frmProdNew : public ChildWindow {
    Q_OBJECT
public:
    explicit frmProdNew(QWidget* parent = nullptr);
    void Form_Load() override;

    QPushButton *cmdSpis, *cmdFirst, *cmdBack, *cmdForw, *cmdEnd, *cmdAdd, *cmdDel, *cmdUpdate;
    QLabel *lblFN, *lblSN, *lblPrice, *lblMeh, *lblNac, *lblCodeActProd;
    QLineEdit *txtFN, *txtSN;
    QCheckBox* chkSez;
    Grid *sgrPrice, *sgrMeh, *sgrNac;
    // The composition per 100 g: a row per nutrient, its value edited in place.
    QLabel* lblSostav;
    Grid* sgrSostav;
    void Show_Sostav(qint32 code);
    void Sostav_Commit(int row);
    QLineEdit *txtEditPrice, *txtEdit, *txtEdit2, *txtEdit3;
    QComboBox *cboEDI, *cboEdit;
    PopupMenu *cPMe, *cPNac, *cPMeh;
    // The price grid's own: a supply of this product, the history of the selected row.
    PopupMenu* cPPrice;
    void cPPrice_Click(int itemNumber);
    void pricePopup(bool atGrid);

    // Frame.
    void Show_Act_Prod();
    void Button();
    void sgr_Enabed(bool enabled);
    void cmdFirst_Click();
    void cmdBack_Click();
    void cmdForw_Click();
    void cmdEnd_Click();
    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdUpdate_Click();
    void chkSez_Click();
    void cmdSpis_Click();
    void cPMe_Click(int itemNumber);
    bool New_Product_Mode() const;
    // A new product with a name typed and not stored is asked about before the window
    // leaves it: stored (Yes), dropped (No), or kept on screen (Cancel, false).
    bool Leave_New_Product();
    // The names typed are another product's (except the one of that code): asked whether to
    // store a second product of the same name; true to go on.
    bool Name_Allowed(qint32 except);
    // Prices.
    void Show_Price(qint32 lngKod);
    // Prices stored elsewhere (a supply): the product shown shows them.
    void Prices_Changed();
    // How many changes made elsewhere waited for the typing here to end (the tests wait for it).
    int Deferred_Changes() const { return m_deferred; }
    // The products changed elsewhere: the one shown read anew, unless the user is typing.
    void Products_Changed();
    // The cell typed over a supply row stored (col: the grid's column), compared with the row
    // as it was shown.
    void Rec_Postav(int col);
    // Markup rules.
    void Show_Nac(qint32 lngKod);
    void Nac_Add();
    void Nac_Del();
    void Nac_Name_Rec(const QString& dblNac, const QString& dblPrice);
    void cPNac_Click(int itemNumber);
    // A header click: the rules sorted by that column, the order kept in the settings.
    void Nac_Sort(int col);
    QList<qint32> Free_Point_Codes;
    qint32 Cur_Point_Code = -1;
    int Saved_Nac_Row = 0, Saved_Nac_Col = 0;
    // Losses.
    void Show_Meh();
    void Meh_Obr_Add();
    void Del_Meh_Obr();
    void Def_Meh_Obr();
    void cPMeh_Click(int itemNumber);

    ProductList* spisProd() const { return m_spis; }
    // The products recordset of connection 2, current and at the product shown.
    void Products();

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {1040, 660}; }
    QSize Least_Size() const override { return {820, 520}; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_SGR();
    void Fit_Columns();
    void Load_Menu_Form();
    void Load_Menu_Nac();
    void Load_Menu_Meh();
    void showEditor(Grid* grid, QWidget* editor, int row, int col, const QString& text);
    void hideEditors(Grid* grid);
    void saveWidth(const char* prefix, int col, int width);
    int savedWidth(const char* prefix, int col, int def) const;
    void priceEdit(int row, int col, bool& refuse);
    void priceCommit(int row, int col);
    void nacEdit(int row, int col, bool& refuse);
    void nacCommit(int row, int col);
    void mehEdit(int row, int col, bool& refuse);
    void mehCommit(int row, int col);
    void nacPopup(bool atGrid);
    void mehPopup(bool atGrid);
    double basePrice();
    qint32 currentCode();
    bool standardOnly() const;

    QWidget* m_body;
    QVariant m_shownCode; // the product shown, to find it again when another window moved connection 2
    // The code of the product on the card (0: none, or a new one not stored yet), as the
    // model gave it when it was shown; the label only displays it.
    qint32 m_codeShown = 0;
    qint32 shownCode() const { return m_codeShown; }
    void showCode(qint32 code);
    QList<product_card::PriceRow> m_shownPrices; // the supply rows as the price grid shows them
    QHash<QString, QVariant> m_shownNac;         // the markup rules as shown, by their point's name
    bool m_writing = false;                      // a row is being stored (and may ask)
    int m_deferred = 0;
    bool m_filling = false;
    ProductList* m_spis = nullptr;
};
