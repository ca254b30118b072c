/*
 * Shows and edits one product of the base: its names, supplier prices, markup rules for points of
 * sale, processing losses and composition. Data is read and written through product_card, which
 * works on a current record, so methods call Products() before using it. Show_Act_Prod fills the
 * card from that record and Button then sets the buttons, in that order. Cell edits run from a
 * grid's request through a floating editor and eventFilter to a commit method, which stores the
 * value and mostly rereads the table. m_filling marks changes made by the program, m_writing a
 * write in progress.
 */
#include "ui/products/product_card_window.h"

#include "core/data/schema.h"
#include "core/school/norms.h"

#include <QTimer>

#include "ui/shell/number_keys.h"
#include "core/app/texts.h"

#include "core/model/product_card.h"
#include "core/costing/product_usage.h"
#include "core/model/products.h"
#include "core/model/supplies.h"
#include "core/costing/nutrition.h"
#include "ui/shell/window_events.h"
#include "ui/products/product_list.h"
#include "core/costing/pricing.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <memory>


namespace {

// Joins the lines of a message text.
const QChar CR(13);
const QString Title = QString::fromUtf8(texts::MainTitle);
// This text is more than a caption: standardOnly() compares the cell with it to tell that a
// product has no named processing variants.
const QString Standard = QStringLiteral("(стандартн.)");
// Indexed by month number minus one, so Show_Meh reads Months[0] for loss column 1.
const char* const Months[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                              "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};


// A number typed into an editor, with the locale's decimal comma.
bool typed(const QString& text, double* v)
{
    // The result must be tested before *v is used, since text that is not a number also passes
    // through here.
    bool ok = false;
    *v = helpers::Typed_Num(text, &ok);
    return ok;
}

// A text column of the card's current record; a null value becomes an empty string.
QString field(const char* name) { return product_card::Value(QString::fromUtf8(name)).toString(); }

void noAction() { prompts::message(QStringLiteral("Для данной функции нет ассоциаций"), Title, prompts::Icon::None, prompts::Ok); }

// Decides how losses are shown and typed. When it is on, the stored percentage itself is used;
// when off, the gross mass that gives 100 g net. Storage is the same in both modes; shown() and
// mehCommit do the conversion.
bool retentionMode() { return settings::keys::boolProcUseInBase.get() == QLatin1String("True"); }

} // namespace

// Builds the controls and wires them but reads no product data; that waits for Form_Load.
// Positions are written in twips and turned into pixels by px, and Layout_Controls later moves and
// sizes most of them to fit the window.
frmProdNew::frmProdNew(QWidget* parent) : ChildWindow(QStringLiteral("Продукты"), false, parent)
{
    setObjectName(QStringLiteral("frmProdNew"));
    m_body = new QWidget(this);
    Set_Body(m_body);
    auto px = [this](int t) { return Twips_To_Px(t, this); };
    auto button = [&](const char* name, const char* caption, const char* tip, int left) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_body);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(QString::fromUtf8(tip));
        b->setGeometry(px(left), px(120), px(375), px(375));
        return b;
    };
    cmdSpis = button("cmdSpis", "...", "Поиск продуктов", 120);
    cmdFirst = button("cmdFirst", "<<", "к первому продукту базы", 480);
    cmdBack = button("cmdBack", "<", "к предыдущему продукту базы", 840);
    cmdForw = button("cmdForw", ">", "к следующему продукту базы", 1200);
    cmdEnd = button("cmdEnd", ">>", "к последнему продукту базы", 1560);
    cmdAdd = button("cmdAdd", "+", "добавить новый продукт", 2040);
    cmdDel = button("cmdDel", "-", "удалить выделенный продукт из базы", 2400);
    cmdUpdate = button("cmdUpdate", "#", "запомнить введенные изменения", 2880);

    auto label = [&](const char* name, const char* caption, int left, int top) {
        auto* l = new QLabel(QString::fromUtf8(caption), m_body);
        l->setObjectName(QString::fromUtf8(name));
        l->move(px(left), px(top));
        l->adjustSize();
        return l;
    };
    lblFN = label("lblFN", "Продукт (&полное наименование)", 120, 600);
    txtFN = new QLineEdit(m_body);
    txtFN->setObjectName(QStringLiteral("txtFN"));
    txtFN->move(px(120), px(840));
    // The buddy makes the caption's Alt shortcut (the letter after &) move the focus to the field.
    lblFN->setBuddy(txtFN);
    lblSN = label("lblSN", "Продукт (&сокращенное наименование)", 2640, 600);
    txtSN = new QLineEdit(m_body);
    txtSN->setObjectName(QStringLiteral("txtSN"));
    txtSN->move(px(2640), px(840));
    lblSN->setBuddy(txtSN);
    chkSez = new QCheckBox(QStringLiteral("Се&зонный продукт"), m_body);
    chkSez->setObjectName(QStringLiteral("chkSez"));
    chkSez->move(px(3600), px(1200));
    lblPrice = label("lblPrice", "&Цены", 120, 1200);
    sgrPrice = new Grid(m_body);
    sgrPrice->setObjectName(QStringLiteral("sgrPrice"));
    sgrPrice->move(px(120), px(1440));
    lblPrice->setBuddy(sgrPrice);
    lblMeh = label("lblMeh", "&Мех. обработка", 3600, 1560);
    sgrMeh = new Grid(m_body);
    sgrMeh->setObjectName(QStringLiteral("sgrMeh"));
    sgrMeh->setToolTip(QStringLiteral("список вариантов потерь при механической обработке продукта"));
    sgrMeh->move(px(3600), px(1800));
    lblMeh->setBuddy(sgrMeh);
    lblNac = label("lblNac", "Правила &наценки", 120, 3600);
    sgrNac = new Grid(m_body);
    sgrNac->setObjectName(QStringLiteral("sgrNac"));
    sgrNac->setToolTip(QStringLiteral("список правил наценки для разных мест реализации"));
    lblNac->setBuddy(sgrNac);
    // After the three grids of old, so their order among the window's tables stays.
    lblSostav = label("lblSostav", "С&остав на 100 г", 3600, 3600);
    sgrSostav = new Grid(m_body);
    sgrSostav->setObjectName(QStringLiteral("sgrSostav"));
    sgrSostav->setToolTip(QStringLiteral("пищевая ценность 100 г съедобной части продукта"));
    lblSostav->setBuddy(sgrSostav);
    lblCodeActProd = new QLabel(QStringLiteral("Код текущего продукта"), m_body);
    lblCodeActProd->setObjectName(QStringLiteral("lblCodeActProd"));
    lblCodeActProd->hide();

    // The editors are hidden children of the window body, shown over a cell when it is edited. The
    // event filter set here is what gives them Enter, Escape and the character limits. The casts
    // below hold because the very widget passed in is returned.
    auto editor = [&](QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        w->hide();
        w->installEventFilter(this);
        return w;
    };
    txtEditPrice = static_cast<QLineEdit*>(editor(new QLineEdit(m_body), "txtEditPrice"));
    txtEdit = static_cast<QLineEdit*>(editor(new QLineEdit(m_body), "txtEdit"));
    txtEdit2 = static_cast<QLineEdit*>(editor(new QLineEdit(m_body), "txtEdit2"));
    txtEdit3 = static_cast<QLineEdit*>(editor(new QLineEdit(m_body), "txtEdit3"));
    cboEDI = static_cast<QComboBox*>(editor(new QComboBox(m_body), "cboEDI"));
    cboEdit = static_cast<QComboBox*>(editor(new QComboBox(m_body), "cboEdit"));
    // The name fields use the filter for selecting their text on focus. They belong to no grid, so
    // their keys pass through it unchanged.
    for (QWidget* w : {static_cast<QWidget*>(txtFN), static_cast<QWidget*>(txtSN)}) w->installEventFilter(this);

    cPMe = new PopupMenu(this);
    cPNac = new PopupMenu(sgrNac);
    cPMeh = new PopupMenu(sgrMeh);
    cPPrice = new PopupMenu(sgrPrice);
    cPPrice->AddItem(QStringLiteral("&Поставка..."), QStringLiteral("Ввести поставку этого продукта"));
    cPPrice->AddItem(QStringLiteral("&История цен"), QStringLiteral("Прежние цены поставщика"));

    connect(cmdFirst, &QPushButton::clicked, this, &frmProdNew::cmdFirst_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmProdNew::cmdBack_Click);
    connect(cmdForw, &QPushButton::clicked, this, &frmProdNew::cmdForw_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &frmProdNew::cmdEnd_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmProdNew::cmdAdd_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmProdNew::cmdDel_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmProdNew::cmdUpdate_Click);
    connect(cmdSpis, &QPushButton::clicked, this, &frmProdNew::cmdSpis_Click);
    connect(chkSez, &QCheckBox::clicked, this, &frmProdNew::chkSez_Click);
    // textChanged also fires when the program sets the text. Filling the names in Show_Act_Prod
    // therefore enables saving, and Button() has to follow to turn it off again.
    for (QLineEdit* t : {txtFN, txtSN})
        connect(t, &QLineEdit::textChanged, this, [this] {
            cmdUpdate->setEnabled(true);
            cPMe->SetEnabled(10, true);
        });

    // The three grids: editors over cells, widths remembered, row 1 on focus.
    struct G {
        Grid* g;
        const char* prefix;
    };
    // The prefix tells the grids' saved widths apart: column 3 of the prices is kept under "col3",
    // column 2 of the markups under "ncl2".
    for (const G& g : {G{sgrPrice, "col"}, G{sgrNac, "ncl"}, G{sgrMeh, "pcl"}, G{sgrSostav, "scl"}}) {
        Grid* grid = g.g;
        const char* prefix = g.prefix;
        grid->onColumnWidthChanged = [this, prefix](int col, int w) {
            // Only a width the user sets is kept. One saved while the program fills or fits the
            // columns would pass for the user's choice and stop Fit_Columns from adjusting that
            // column.
            if (!m_filling) saveWidth(prefix, col, w);
        };
        grid->onGotFocus = [grid] {
            // A grid reached by keyboard gets a selected cell, so that keys have a row to act on.
            // An existing selection is kept.
            if (grid->Rows() > 0 && grid->SelectionCount() == 0) grid->SetSelected(1, 1);
        };
        grid->onCancelEdit = [this, grid] { hideEditors(grid); };
    }
    sgrPrice->onSelectionChange = [this] {
        // The sale prices in the markup table are worked out from the selected supplier's price,
        // so another price row means other sale prices.
        if (!m_filling) Show_Nac(shownCode());
    };
    sgrPrice->onRequestEdit = [this](int r, int c, bool& refuse) { priceEdit(r, c, refuse); };
    sgrPrice->onCommitEdit = [this](int r, int c) { priceCommit(r, c); };
    sgrNac->onRequestEdit = [this](int r, int c, bool& refuse) { nacEdit(r, c, refuse); };
    sgrNac->onCommitEdit = [this](int r, int c) { nacCommit(r, c); };
    sgrNac->onColumnClick = [this](int c) { Nac_Sort(c); };
    // The key comes by reference, and setting it to 0 marks it as used. Delete removes the rule at
    // once; the question is asked only on the menu's way, in cPNac_Click.
    sgrNac->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            Nac_Del();
            key = 0;
        } else if (key == Qt::Key_Menu) {
            nacPopup(true);
            key = 0;
        }
    };
    sgrNac->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) nacPopup(false);
    };
    sgrSostav->onRequestEdit = [this](int r, int c, bool& refuse) {
        // The names in column 1 are fixed, and a product not yet stored has no code to keep values
        // under.
        if (c != 2 || New_Product_Mode()) {
            refuse = true;
            return;
        }
        showEditor(sgrSostav, txtEdit3, r, c, sgrSostav->CellText(r, c));
    };
    sgrSostav->onCommitEdit = [this](int r, int) { Sostav_Commit(r); };
    sgrSostav->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == 13 && sgrSostav->SelectedRow() >= 1) { // Enter, as the grid reports it
            // Enter opens the value column whichever cell of the row is selected.
            sgrSostav->RequestEdit(sgrSostav->SelectedRow(), 2);
            key = 0;
        }
    };
    sgrMeh->onRequestEdit = [this](int r, int c, bool& refuse) { mehEdit(r, c, refuse); };
    sgrMeh->onCommitEdit = [this](int r, int c) { mehCommit(r, c); };
    sgrMeh->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // For a seasonal product the rows are the twelve months, which cannot be deleted, so the
        // key is left alone.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !chkSez->isChecked()) {
            Del_Meh_Obr();
            key = 0;
        } else if (key == Qt::Key_Menu) {
            mehPopup(true);
            key = 0;
        }
    };
    sgrMeh->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) mehPopup(false);
    };
    cPMe->onClick = [this](int i) { cPMe_Click(i); };
    cPNac->onClick = [this](int i) { cPNac_Click(i); };
    cPMeh->onClick = [this](int i) { cPMeh_Click(i); };
    cPPrice->onClick = [this](int i) { cPPrice_Click(i); };
    sgrPrice->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) pricePopup(false);
    };
    sgrPrice->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Menu) {
            pricePopup(true);
            key = 0;
        }
    };
}

void frmProdNew::pricePopup(bool atGrid)
{
    if (New_Product_Mode()) return; // nothing to supply before the product is stored
    // The history belongs to one supplier, so it needs a selected price row. Entering a supply
    // does not.
    cPPrice->SetEnabled(2, sgrPrice->Rows() > 0 && sgrPrice->SelectedRow() >= 1);
    if (atGrid) cPPrice->ShowAt(sgrPrice);
    else cPPrice->ShowAtCursor();
}

void frmProdNew::cPPrice_Click(int itemNumber)
{
    // The code is that of the product on the card. Item 1 passes it on by signal; item 2 reads the
    // history of the selected row's supplier.
    const qint32 code = shownCode();
    if (itemNumber == 1) {
        emit WindowEvents::instance().supplyWanted(code);
        return;
    }
    if (itemNumber != 2) return;
    const int r = sgrPrice->SelectedRow();
    if (r < 1) return;
    // Column 6 is hidden and holds the supplier's code, as filled by Show_Price.
    const QList<PriceHistoryRow> rows = Price_History(code, sgrPrice->CellText(r, 6).toInt());
    QStringList text{QStringLiteral("Поставщик: ") + sgrPrice->CellText(r, 1),
                     QStringLiteral("Сейчас: ") + sgrPrice->CellText(r, 3) + QStringLiteral(" за ") + sgrPrice->CellText(r, 8) +
                         (sgrPrice->CellText(r, 5).isEmpty() ? QString() : QStringLiteral(" от ") + sgrPrice->CellText(r, 5))};
    if (rows.isEmpty()) text.append(QStringLiteral("Прежних цен нет."));
    // Missing values are told, not guessed: no date reads "без даты", no price is a dash, and a
    // missing quantity or markup is left out of the line.
    for (const PriceHistoryRow& h : rows)
        text.append((h.date.isValid() ? h.date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("без даты")) + QStringLiteral(": ") +
                    (h.price.isNull() ? QStringLiteral("—") : helpers::Fixed_Text(h.price.toDouble(), 2)) + QStringLiteral(" за ") + h.unit +
                    (h.quantity.isNull() ? QString() : QStringLiteral(", количество ") + helpers::Num_Text(h.quantity.toDouble())) +
                    (h.markup.isNull() ? QString() : QStringLiteral(", наценка ") + helpers::Fixed_Text(h.markup.toDouble(), 2) + QStringLiteral(" %")));
    prompts::message(text.join(CR), QStringLiteral("История цен"), prompts::Icon::Information, prompts::Ok);
}

// ------------------------------------------------------------------ opening and layout

void frmProdNew::Form_Load()
{
    Restore_Geometry();
    // A supply recorded elsewhere shows its prices here at once.
    connect(&WindowEvents::instance(), &WindowEvents::pricesChanged, this, &frmProdNew::Prices_Changed, Qt::UniqueConnection);
    // With UniqueConnection a repeated load does not connect the same slot twice, which would
    // redraw the card twice for one change.
    connect(&WindowEvents::instance(), &WindowEvents::productsChanged, this, &frmProdNew::Products_Changed, Qt::UniqueConnection);
    connect(&WindowEvents::instance(), &WindowEvents::listsChanged, this, &frmProdNew::Prices_Changed, Qt::UniqueConnection);
    // The order matters: the card is opened before it is read, and the menus and columns exist
    // before Show_Act_Prod writes cells and Button enables items by number. Fitting comes last,
    // when the cells have their texts.
    product_card::Open();
    Load_Menu_Meh();
    Load_Menu_Nac();
    Load_Menu_Form();
    Form_SGR();
    Show_Act_Prod();
    Button();
    Layout_Controls();
    Fit_Columns();
}

void frmProdNew::Fit_Columns()
{
    // A column the user never widened is as wide as its caption and what it shows now.
    const bool filling = m_filling;
    // Resizing here must not be recorded as the user's width, so the flag is raised. The former
    // value is put back at the end, not plain false, so that a caller already filling a grid stays
    // protected.
    m_filling = true;
    const struct {
        Grid* grid;
        const char* prefix;
    } grids[] = {{sgrPrice, "col"}, {sgrNac, "ncl"}, {sgrMeh, "pcl"}, {sgrSostav, "scl"}};
    for (const auto& g : grids)
        for (int c = 1; c <= g.grid->Columns(); ++c)
            if (!g.grid->isColumnHidden(c - 1) && !settings::Reg_Exists(section(), QString::fromUtf8(g.prefix) + QString::number(c)))
                g.grid->resizeColumnToContents(c - 1);
    m_filling = filling;
}

// The product_card functions take no window and mostly no code; they act on a current record. This
// passes them the code this window shows and so comes before reading or changing that record.
void frmProdNew::Products() { product_card::Take(m_shownCode); }

void frmProdNew::Layout_Controls()
{
    // A call that comes before the constructor has made the fields has nothing to lay out.
    if (!txtFN) return;
    auto px = [this](int t) { return Twips_To_Px(t, this); };
    const int W = Px_To_Twips(Layout_Width(), this), H = Px_To_Twips(Layout_Height(), this);
    // Two equal name fields with margins. For W = 9480 twips each gets 4500: 120 on the left,
    // 4500, a gap of 120 and 4500 again end at 9240 and leave 240 on the right.
    const int nameWidth = (W - 480) / 2;
    if (nameWidth <= 0) return; // too small: the rest is skipped
    txtFN->resize(px(nameWidth), txtFN->height());
    txtSN->resize(px(nameWidth), txtSN->height());
    txtSN->move(txtFN->x() + txtFN->width() + px(120), txtSN->y());
    lblSN->move(txtSN->x(), lblSN->y());
    // Each caption under the names and each grid under its caption, whatever heights the
    // font gives them.
    lblPrice->move(lblPrice->x(), txtFN->y() + txtFN->height() + px(60));
    sgrPrice->move(sgrPrice->x(), lblPrice->y() + lblPrice->height() + px(30));
    chkSez->move(chkSez->x(), lblPrice->y());
    lblMeh->move(lblMeh->x(), chkSez->y() + chkSez->height() + px(30));
    sgrMeh->move(sgrMeh->x(), lblMeh->y() + lblMeh->height() + px(30));
    const int priceTop = Px_To_Twips(sgrPrice->y(), this);
    // Prices and markups share the left two thirds, one above the other with equal heights. W =
    // 9360 gives (9360 - 360) / 3 * 2 = 6000; H = 6790 with the grid starting at 2000 gives (6790
    // - 2000 - 790) / 2 = 2000.
    const int priceWidth = (W - 360) / 3 * 2, priceHeight = (H - priceTop - 790) / 2;
    // In a window too small for positive sizes the rest keeps its place and size.
    if (priceWidth <= 0 || priceHeight <= 0) return;
    sgrPrice->resize(px(priceWidth), px(priceHeight));
    // The right column: the processing above, the composition below it.
    const int rightHeight = H - priceTop - 900, mehWidth = (W - 580) / 3;
    if (rightHeight <= 0 || mehWidth <= 0) return;
    // The processing table takes 45 percent of the right column: of a height of 3890 it gets 1750,
    // the fraction being dropped. The composition's caption starts 60 twips below it.
    const int mehHeight = rightHeight * 45 / 100, sostavTop = Px_To_Twips(sgrMeh->y(), this) + mehHeight + 60;
    sgrMeh->move(sgrPrice->x() + sgrPrice->width() + px(120), sgrMeh->y());
    sgrMeh->resize(px(mehWidth), px(mehHeight));
    lblMeh->move(sgrMeh->x(), lblMeh->y());
    lblSostav->move(sgrMeh->x(), px(sostavTop));
    sgrSostav->move(sgrMeh->x(), lblSostav->y() + lblSostav->height());
    // The composition fills what is left down to a fixed bottom line, 180 twips below the right
    // column's height. Its top is read back after the move because the caption's height depends on
    // the font.
    const int sostavHeight = Px_To_Twips(sgrPrice->y(), this) + rightHeight - Px_To_Twips(sgrSostav->y(), this) + 180;
    if (sostavHeight > 0) sgrSostav->resize(px(mehWidth), px(sostavHeight));
    chkSez->move(sgrMeh->x(), chkSez->y());
    // Last, because the markup table takes its place and size from the finished price table.
    lblNac->move(sgrPrice->x(), sgrPrice->y() + sgrPrice->height());
    sgrNac->move(lblNac->x(), lblNac->y() + lblNac->height());
    sgrNac->resize(sgrPrice->width(), sgrPrice->height());
}

// Stored in units of 15 twips, so a width survives a change of screen scale. Where a pixel is 10
// twips, 300 pixels are 3000 twips and are saved as 200. savedWidth reverses this.
void frmProdNew::saveWidth(const char* prefix, int col, int width)
{
    settings::Reg_Save(section(), QString::fromUtf8(prefix) + QString::number(col), Px_To_Twips(width, this) / 15);
}

// Gives the stored width, or def in the same units when none is stored, in pixels of the present
// screen: 200 becomes 3000 twips, which is 300 pixels at 10 twips each.
int frmProdNew::savedWidth(const char* prefix, int col, int def) const
{
    // Widths are kept in the grid's own units (screen pixels of the old program).
    const int w = settings::Reg_Get_Int(section(), QString::fromUtf8(prefix) + QString::number(col), def);
    return Twips_To_Px(w * 15, this);
}

void frmProdNew::Form_SGR()
{
    // Adding columns sets widths, and those must not be saved as the user's.
    m_filling = true;
    // Texts to the left, numbers and dates to the right.
    struct C {
        const char* key;
        const char* header;
        int width;
        bool shown;
        int alignment;
    };
    // Other methods address cells by number, so this order is fixed: 1 supplier, 2 quantity, 3
    // price, 4 markup, 5 date, 6 the supplier's code, 7 the row's id, 8 unit. Columns 6 and 7 are
    // hidden and serve the program. A new column belongs at the end.
    const C price[] = {{"pro01", "Поставщик", 200, true, 0},      {"kol01", "Количество", 50, true, 2},
                       {"prc01", "Цена за 1 ед.", 50, true, 2},   {"nac01", "Наценка, %", 50, true, 2},
                       {"dat01", "Дата поступления", 50, true, 2}, {"kod01", "Код продукта", 50, false, 2},
                       {"idd01", "Код строки", 50, false, 2},      {"edi01", "Ед.изм.", 50, true, 0}};
    // Runs in step with the table, hidden columns included, so each width is read under the number
    // it was saved with.
    int i = 1;
    for (const C& c : price)
        sgrPrice->AddColumn(c.key, QString::fromUtf8(c.header), c.alignment, savedWidth("col", i++, c.width), c.shown);
    const C nac[] = {{"nam01", "Место реализации", 150, true, 0}, {"nac01", "Наценка, %", 50, true, 2}, {"prc01", "Цена", 50, true, 2}};
    i = 1;
    for (const C& c : nac) sgrNac->AddColumn(c.key, QString::fromUtf8(c.header), c.alignment, savedWidth("ncl", i++, c.width), c.shown);
    // The order last used for each column comes back with the window; 0 means none was stored.
    // Show_Nac applies it to the rows.
    for (int c = 1; c <= sgrNac->Columns(); ++c)
        sgrNac->SetSortOrder(c, settings::Reg_Get_Int(section(), QStringLiteral("sgrNacCol") + QString::number(c) + QStringLiteral("Order"), 0));
    sgrMeh->AddColumn("nam01", QStringLiteral("Обработка"), 0, savedWidth("pcl", 1, 150));
    // The heading follows the mode in which shown() writes the values of this column.
    sgrMeh->AddColumn("pot01", retentionMode() ? QStringLiteral("Сохранность") : QStringLiteral("Выход, г"), 2, savedWidth("pcl", 2, 50));
    sgrSostav->AddColumn("nut01", QStringLiteral("Вещество"), 0, savedWidth("scl", 1, 150));
    sgrSostav->AddColumn("val01", QStringLiteral("На 100 г"), 2, savedWidth("scl", 2, 60));
    m_filling = false;
}

void frmProdNew::Load_Menu_Form()
{
    // Items count from 1 and the separators count too: they stand at 6 and 9, which makes Add 7,
    // Delete 8 and Save 10. cPMe_Click and the SetEnabled calls rely on these numbers.
    PopupMenu& m = *cPMe;
    m.Clear();
    for (const char* c : {"&Список", "В &начало", "&Предыдущий", "С&ледующий", "В &конец", "-", "&Добавить...", "&Удалить", "-",
                          "&Запомнить"})
        m.AddItem(QString::fromUtf8(c));
    m.officeXP = settings::Reg_Get(section(), QStringLiteral("Popup_Meh_XP"), QStringLiteral("False")) == QLatin1String("True");
    m.gradientHighlight =
        settings::Reg_Get(section(), QStringLiteral("Popup_Meh_GradientHighlight"), QStringLiteral("False")) == QLatin1String("True");
}

void frmProdNew::Load_Menu_Nac()
{
    cPNac->Clear();
    cPNac->AddItem(QStringLiteral("&Добавить"));
    cPNac->AddItem(QStringLiteral("&Удалить"));
}

void frmProdNew::Load_Menu_Meh()
{
    // Cleared first, so a repeated load does not double the items. Their places 1, 2 and 3 are the
    // numbers used in mehPopup and cPMeh_Click.
    cPMeh->Clear();
    cPMeh->AddItem(QStringLiteral("&Добавить"), QStringLiteral("Добавление механической обработки"));
    cPMeh->AddItem(QStringLiteral("&Удалить"), QStringLiteral("Удаление механической обработки"));
    cPMeh->AddItem(QStringLiteral("&По-умолчанию"), QStringLiteral("Установка механической обработки по-умолчанию"));
}

void frmProdNew::contextMenuEvent(QContextMenuEvent* e)
{
    // Reached for a right click that no child control has taken. Accepting the event keeps it from
    // going on to the parent.
    cPMe->ShowAtCursor();
    e->accept();
}

// ------------------------------------------------------------------ the product record

bool frmProdNew::New_Product_Mode() const { return !cmdDel->isEnabled(); }

// Zero stands for no product and leaves the label empty. m_shownCode is separate: it is the code
// given to the product card in Products().
void frmProdNew::showCode(qint32 code)
{
    m_codeShown = code;
    lblCodeActProd->setText(code ? QString::number(code) : QString());
}

// Sets the card to the shown product and returns its code, or 0 when there is no record. Callers
// that write by code get it from here.
qint32 frmProdNew::currentCode()
{
    Products();
    return product_card::Place() < 1 ? 0 : product_card::Value(QStringLiteral("Код")).toInt();
}

void frmProdNew::sgr_Enabed(bool enabled)
{
    // These controls write to a stored product, so they are off while a new one is being typed.
    for (QWidget* w : {static_cast<QWidget*>(sgrMeh), static_cast<QWidget*>(sgrPrice), static_cast<QWidget*>(sgrNac),
                       static_cast<QWidget*>(sgrSostav), static_cast<QWidget*>(chkSez)})
        w->setEnabled(enabled);
}

void frmProdNew::Show_Act_Prod()
{
    // Clearing the price grid changes its selection, which would recalculate the markups for a
    // product that is about to be replaced.
    m_filling = true;
    for (Grid* g : {sgrPrice, sgrNac, sgrMeh}) g->ClearRows();
    m_filling = false;
    Products();
    // No record: the names and the code are emptied and the method stops before the reads below,
    // which need one.
    if (product_card::Place() < 1) {
        m_shownCode = QVariant();
        prompts::message(QStringLiteral("Продукт не обнаружен"), Title, prompts::Icon::None, prompts::Ok);
        txtFN->clear();
        txtSN->clear();
        showCode(0);
        return;
    }
    // Another workstation may have changed the product since the list was read: shown as it is now.
    product_card::Refresh();
    cmdUpdate->setEnabled(false);
    // Setting the names fires textChanged and enables saving again, although it was turned off
    // just above. That is why callers run Button() right after this method.
    txtFN->setText(field("Имя2"));
    txtSN->setText(field("Имя"));
    // Only the value 1 means seasonal; null and any other number do not.
    const QVariant sez = product_card::Value(QStringLiteral("l72"));
    chkSez->setChecked(!sez.isNull() && sez.toInt() == 1);
    // Set before the tables are filled, because Show_Meh calls Products(), which works with this
    // code.
    m_shownCode = product_card::Value(QStringLiteral("Код"));
    Show_Meh();
    showCode(m_shownCode.toInt());
    Show_Price(m_shownCode.toInt());
    Show_Sostav(m_shownCode.toInt());
    Products();
    Fit_Columns();
}

void frmProdNew::Show_Sostav(qint32 code)
{
    // The row order is a contract with Sostav_Commit and eventFilter: the nutrients, then the unit
    // mass, the food group and the ban for children. With 4 nutrients they would be rows 1 to 4,
    // then 5, 6 and 7. Code 0 gives the same rows without values.
    const std::optional<nutrition::Values> c = code > 0 ? nutrition::Product_Composition(code) : std::nullopt;
    m_filling = true;
    sgrSostav->ClearRows();
    for (int n = 0; n < nutrition::Count; ++n) {
        const int r = sgrSostav->AddRow();
        sgrSostav->SetCellText(r, 1, nutrition::caption(nutrition::Nutrient(n)));
        // A product without a stored composition shows blanks, not zeros, so unknown differs from
        // none.
        sgrSostav->SetCellText(r, 2, c ? helpers::Num_Text((*c)[n]) : QString());
    }
    // Last, what one unit weighs, for recipes that count the product in pieces or litres.
    const int r = sgrSostav->AddRow();
    sgrSostav->SetCellText(r, 1, nutrition::Unit_Mass_Caption());
    const std::optional<double> mass = code > 0 ? nutrition::Unit_Mass(code) : std::nullopt;
    sgrSostav->SetCellText(r, 2, mass ? helpers::Num_Text(*mass) : QString());
    // And the properties the school's checks read, kept in the product's row.
    const int g = sgrSostav->AddRow();
    sgrSostav->SetCellText(g, 1, QStringLiteral("Группа продуктов (набор норм)"));
    sgrSostav->SetCellText(g, 2, code > 0 ? product_card::Property(code, schema::ProductGroup) : QString());
    const int f = sgrSostav->AddRow();
    sgrSostav->SetCellText(f, 1, QStringLiteral("Запрещён в детском питании"));
    sgrSostav->SetCellText(f, 2, code > 0 ? product_card::Property(code, schema::ForbiddenForChildren) : QString());
    m_filling = false;
}

void frmProdNew::Sostav_Commit(int row)
{
    const qint32 code = shownCode();
    const QString text = txtEdit3->text().trimmed();
    // Rows beyond the unit mass hold text and skip the number checks below.
    if (row > nutrition::Count + 1) {
        // The group of the food set, then the rule: texts of the product's own row.
        const char* column = row == nutrition::Count + 2 ? schema::ProductGroup : schema::ForbiddenForChildren;
        QString why;
        // Only the food group is given a list of groups, those of the norms for today's date. The
        // other property goes with an empty list.
        const QStringList groups = column == schema::ProductGroup ? norms::Food_Set_Groups(QDate::currentDate()) : QStringList{};
        if (!product_card::Set_Property(code, column, text, groups, &why))
            prompts::message(why, QStringLiteral("Состав"), prompts::Icon::Warning, prompts::Ok);
        Products();
        // The table is read again after success and refusal alike, so it shows what is stored and
        // not what was typed.
        return Show_Sostav(code);
    }
    // Row numbers start at 1 and nutrients at 0, hence row - 1 in the write below: row 1 stores
    // nutrient 0.
    const bool massRow = row > nutrition::Count; // the mass of one unit, below the nutrients
    double v = 0;
    // An empty cell is allowed and clears the value. A nutrient may be zero, but the mass of one
    // unit may not.
    if (!text.isEmpty() && (!typed(text, &v) || v < 0 || (massRow && v == 0))) {
        prompts::message((massRow ? QStringLiteral("Масса единицы должна быть числом больше нуля: «") : QStringLiteral("Значение должно быть числом не меньше нуля: «")) +
                             text + QStringLiteral("»"),
                         QStringLiteral("Состав"), prompts::Icon::Warning, prompts::Ok);
        return Show_Sostav(code);
    }
    // The product's row is made with its first value; an emptied cell holds nothing.
    nutrition::Store_Composition_Value(code, massRow, row - 1, text.isEmpty() ? std::nullopt : std::optional<double>(v), sgrSostav->CellText(row, 2),
                                       sgrSostav->CellText(row, 1), text);
    Products();
    Show_Sostav(code);
}

void frmProdNew::Button()
{
    // Sets the buttons and the matching menu items from the record's place, and also ends the new
    // product mode by enabling Delete. It must run after Show_Act_Prod, whose filling of the names
    // switches saving on.
    Products();
    sgr_Enabed(true);
    const int p = product_card::Place(), n = product_card::Count();
    // At place 1 of 5 only the moves forward are open, at 5 of 5 only those back. Place 0, no
    // record, closes all four.
    const bool notFirst = p != 1 && p > 0, notLast = p != n && p > 0;
    cmdFirst->setEnabled(notFirst);
    cmdBack->setEnabled(notFirst);
    cPMe->SetEnabled(2, notFirst);
    cPMe->SetEnabled(3, notFirst);
    cmdEnd->setEnabled(notLast);
    cmdForw->setEnabled(notLast);
    cPMe->SetEnabled(4, notLast);
    cPMe->SetEnabled(5, notLast);
    cmdUpdate->setEnabled(false);
    cPMe->SetEnabled(10, false);
    cmdDel->setEnabled(true);
    cPMe->SetEnabled(8, true);
}

void frmProdNew::cmdFirst_Click()
{
    // An unsaved new product is settled before the card moves. Cancel leaves the card and the
    // typed names as they are, here and in the other three moves.
    if (!Leave_New_Product()) return;
    Products();
    if (product_card::Count() < 1) return;
    product_card::First();
    Show_Act_Prod();
    Button();
}

void frmProdNew::cmdBack_Click()
{
    if (!Leave_New_Product()) return;
    Products();
    // Covers both the first record and no record at all, whose place is below 1.
    if (product_card::Place() <= 1) return;
    product_card::Previous();
    Show_Act_Prod();
    Button();
}

void frmProdNew::cmdForw_Click()
{
    if (!Leave_New_Product()) return;
    Products();
    // Without a record or on the last one there is nowhere to go.
    if (product_card::Place() < 1 || product_card::Place() >= product_card::Count()) return;
    product_card::Next();
    Show_Act_Prod();
    Button();
}

void frmProdNew::cmdEnd_Click()
{
    if (!Leave_New_Product()) return;
    Products();
    if (product_card::Count() < 1) return;
    product_card::Last();
    Show_Act_Prod();
    Button();
}

// Answers whether the caller may leave the card. It is true at once outside the new product mode
// or when both names are blank; otherwise the user decides. "No" also returns true, and the typed
// names are then given up.
bool frmProdNew::Leave_New_Product()
{
    // Nothing typed is nothing to lose.
    if (!New_Product_Mode() || (txtFN->text().trimmed().isEmpty() && txtSN->text().trimmed().isEmpty())) return true;
    const prompts::Button answer = prompts::message(QStringLiteral("Сохранить новый продукт?"), Title, prompts::Icon::Question,
                                                    prompts::Yes | prompts::No | prompts::Cancel);
    if (answer == prompts::Cancel) return false;
    if (answer == prompts::Yes) {
        // A successful save ends the new product mode, and the return below tests that. A refused
        // name or a failed write leaves the mode on and so stops the caller.
        cmdUpdate_Click();
        // Not stored (the base refused, and said why): the typing stays for another try.
        return !New_Product_Mode();
    }
    return true;
}

void frmProdNew::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open.
    if (!Leave_New_Product()) return e->ignore();
    ChildWindow::closeEvent(e);
}

void frmProdNew::cmdAdd_Click()
{
    if (!Leave_New_Product()) return;
    // The disabled Delete button is itself the sign of the new product mode, which
    // New_Product_Mode() reads. Whoever enables or disables it elsewhere changes the mode.
    // m_shownCode stays as it was, so the product shown before is still known if the new one is
    // given up.
    cmdDel->setEnabled(false);
    cPMe->SetEnabled(8, false);
    cmdUpdate->setEnabled(true);
    cPMe->SetEnabled(10, true);
    Products();
    // Nothing of the product shown before stays on the card of the new one.
    txtFN->clear();
    txtSN->clear();
    showCode(0);
    // Keeps the cleared price grid from asking for markups.
    m_filling = true;
    chkSez->setChecked(false);
    for (Grid* g : {sgrPrice, sgrNac, sgrMeh}) g->ClearRows();
    m_filling = false;
    // Code 0 keeps the composition's row names and empties their values.
    Show_Sostav(0);
    sgr_Enabed(false);
    txtFN->setFocus();
}

bool frmProdNew::Name_Allowed(qint32 except)
{
    // except is the code left out of the search: 0 for a new product, the product's own code for a
    // rename, which would otherwise find itself. Without a namesake the answer is true and nothing
    // is asked.
    const QList<ProductName> same = Same_Name_Products({txtFN->text(), txtSN->text()}, except);
    if (same.isEmpty()) return true;
    QStringList named;
    for (const ProductName& p : same) named.append(QStringLiteral("«") + p.shown() + QStringLiteral("» (код ") + QString::number(p.code) + QLatin1Char(')'));
    // Two products of one name are told apart in the lists by their codes only: a supply
    // booked on the wrong one leaves a dish unpriced.
    return prompts::message((same.size() == 1 ? QStringLiteral("В базе уже есть продукт ") : QStringLiteral("В базе уже есть продукты ")) +
                                named.join(QStringLiteral(", ")) + QLatin1Char('.') + CR +
                                QStringLiteral("Сохранить ещё один продукт с тем же наименованием?"),
                            Title, prompts::Icon::Question, prompts::Yes | prompts::No) == prompts::Yes;
}

void frmProdNew::cmdUpdate_Click()
{
    Products();
    // Two ways to save: a new product is added and gets its code, a shown one has its two names
    // changed. In both the user may refuse a repeated name, and the typing then stays.
    if (New_Product_Mode()) {
        if (!Name_Allowed(0)) return;
        // Not stored: the window stays with what was typed (why has been said).
        const std::optional<qint32> code = product_card::Add(txtSN->text(), txtFN->text());
        if (!code) return;
        // The new record becomes the current one.
        m_shownCode = *code;
        showCode(*code);
        Show_Meh();
    } else {
        if (product_card::Place() < 1) return;
        if (!Name_Allowed(product_card::Value(QStringLiteral("Код")).toInt())) return;
        // The question about the name runs its own event loop, in which other windows may have
        // used the card, so the record is taken again before the write.
        Products();
        product_card::Change({{QStringLiteral("Имя"), txtSN->text()}, {QStringLiteral("Имя2"), txtFN->text()}});
    }
    cmdUpdate->setEnabled(false);
    cPMe->SetEnabled(10, false);
    sgr_Enabed(true);
    cmdDel->setEnabled(true);
    cPMe->SetEnabled(8, true);
    // Delete was enabled just above, so the new product mode is over. Button() now sets the moves
    // for the place the record has.
    Button();
}

void frmProdNew::cmdDel_Click()
{
    Products();
    if (product_card::Place() < 1) return;
    const qint32 code = product_card::Value(QStringLiteral("Код")).toInt();
    const QString name = field("Имя2");
    // The use of the product is counted first, so that the question can tell how many dishes,
    // menus and price rows are touched.
    const ProductUsage use = Product_Usage(code);
    // What the deletion touches is said before it is asked.
    QStringList text;
    if (use.dishes > 0 || use.menus > 0)
        text << QStringLiteral("Продукт входит в блюда рецептур: ") + QString::number(use.dishes) +
                    QStringLiteral(", в сохранённые меню: ") + QString::number(use.menus) + QLatin1Char('.')
             << QStringLiteral("Рецептуры и меню останутся как есть; новые калькуляции посчитают его строки без цены.");
    // Passed on to the deletion, so price rows are deleted with the product only if some were
    // counted and the user has read of them.
    const bool withPrices = use.priceRows > 0;
    if (withPrices)
        text << QStringLiteral("Его строки цен (поставки и правила реализации): ") + QString::number(use.priceRows) +
                    QStringLiteral(" — удаляются вместе с ним.");
    text << QStringLiteral("Удалить продукт - '") + name + QStringLiteral("' ?");
    Products();
    if (prompts::message(text.join(CR), Title, prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes) return;

    // The product and its price rows go together.
    const int p = product_card::Place(), n = product_card::Count();
    // If the deletion fails the card is shown afresh from whatever record is current now.
    if (!product_card::Delete_Current(withPrices)) {
        m_shownCode = product_card::Place() > 0 ? product_card::Value(QStringLiteral("Код")) : QVariant();
        Show_Act_Prod();
        Button();
        return;
    }
    // Chooses the neighbour by the place before the deletion. From place 5 of 9 it goes to 4; from
    // 1 of 9 it stays at 1, where the former second now stands; from 1 of 1 it gives 0, no product
    // left.
    const int after = p > 1 ? p - 1 : (n > 1 ? 1 : 0);
    if (after > 0) product_card::Go(after);
    m_shownCode = after > 0 ? product_card::Value(QStringLiteral("Код")) : QVariant();
    cmdUpdate->setEnabled(false);
    cPMe->SetEnabled(10, false);
    Show_Act_Prod();
    Button();
}

void frmProdNew::chkSez_Click()
{
    Products();
    if (product_card::Place() < 1) return;
    // The months and the named variants use the same twelve loss columns, so the switch changes
    // how the numbers are read and converts none of them. Show_Meh then rebuilds the rows.
    product_card::Change({{QStringLiteral("l72"), chkSez->isChecked() ? 1 : 0}});
    Show_Meh();
}

void frmProdNew::cmdSpis_Click()
{
    // Made on first use and kept for the next ones. The window is its parent and deletes it.
    if (!m_spis) m_spis = new ProductList(this);
    const int left = Px_To_Twips(cmdSpis->x(), this) + Px_To_Twips(x(), this) + 50;
    const int top = 2 * Px_To_Twips(cmdSpis->height(), this) + Px_To_Twips(y(), this) + Px_To_Twips(cmdSpis->y(), this) + 50;
    // The window's global origin minus its own position is the global origin of its parent. left
    // and top already include the window's position, so the sum is a screen point just below the
    // button.
    m_spis->Open_At(mapToGlobal(QPoint(0, 0)) - pos() + QPoint(Twips_To_Px(left, this), Twips_To_Px(top, this)));
}

void frmProdNew::cPMe_Click(int itemNumber)
{
    // Numbers 6 and 9 are the separators of Load_Menu_Form and have no case here.
    switch (itemNumber) {
    case 1: cmdSpis_Click(); break;
    case 2: cmdFirst_Click(); break;
    case 3: cmdBack_Click(); break;
    case 4: cmdForw_Click(); break;
    case 5: cmdEnd_Click(); break;
    case 7: cmdAdd_Click(); break;
    case 8: cmdDel_Click(); break;
    case 10: cmdUpdate_Click(); break;
    default: noAction();
    }
}

// ------------------------------------------------------------------ editors over cells

void frmProdNew::showEditor(Grid* grid, QWidget* editor, int row, int col, const QString& text)
{
    // The cell's place is known in the grid's viewport, but the editor is a child of the window
    // body, so the point is converted before use.
    const QRect cell = grid->CellRect(row, col);
    const QPoint at = grid->viewport()->mapTo(m_body, cell.topLeft());
    const int onePx = 1;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        editor->setGeometry(at.x() + 1, at.y() + 1 + onePx, cell.width() + 1, cell.height() + 1);
        line->setText(text);
        line->selectAll();
    } else {
        // A combo box keeps its natural height, as squeezing it into a low row would cut its text;
        // only its width follows the cell.
        editor->move(at.x() + 1, at.y() + 1 + onePx);
        editor->resize(cell.width() + 1, editor->sizeHint().height());
    }
    // Raised because the editor and the grid are siblings and the grid could cover it. The focus
    // that follows makes eventFilter select the text.
    editor->raise();
    editor->show();
    editor->setFocus();
}

void frmProdNew::hideEditors(Grid* grid)
{
    // A grid may have two kinds of editor, and both are hidden without asking which was open. The
    // last branch is the processing table.
    if (grid == sgrPrice) {
        txtEditPrice->hide();
        cboEDI->hide();
    } else if (grid == sgrNac) {
        txtEdit->hide();
        cboEdit->hide();
    } else if (grid == sgrSostav) {
        txtEdit3->hide();
    } else {
        txtEdit2->hide();
    }
}

bool frmProdNew::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* line = qobject_cast<QLineEdit*>(watched)) line->selectAll(); // select_All_Str
    }
    if (event->type() != QEvent::KeyPress) return ChildWindow::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Finds the grid an editor works for. The name fields have none and leave the filter here.
    Grid* grid = nullptr;
    if (watched == txtEditPrice || watched == cboEDI) grid = sgrPrice;
    else if (watched == txtEdit || watched == cboEdit) grid = sgrNac;
    else if (watched == txtEdit2) grid = sgrMeh;
    else if (watched == txtEdit3) grid = sgrSostav;
    if (!grid) return ChildWindow::eventFilter(watched, event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter without a chosen point of sale is swallowed, and the list stays open.
        if (watched == cboEdit && cboEdit->currentIndex() < 0) return true;
        // Hidden before the edit ends. The commit methods still read the text from the hidden
        // editor, and any message they show does not have it lying over the cell.
        hideEditors(grid);
        grid->EndEdit();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        grid->CancelEdit();
        return true;
    }
    // Character filters of the number editors.
    QString allowed;
    // Prices, losses and composition values take digits and a comma; markups also take a minus,
    // for sales below cost. The names of processing and the text rows of the composition have no
    // limit.
    if (watched == txtEditPrice) allowed = QStringLiteral("0123456789,");
    else if (watched == txtEdit) allowed = QStringLiteral("-0123456789,");
    else if (watched == txtEdit2 && grid->EditCol() == 2) allowed = QStringLiteral("0123456789,");
    else if (watched == txtEdit3 && grid->EditRow() <= nutrition::Count + 1) allowed = QStringLiteral("0123456789,"); // below: texts
    const QString t = k->text();
    if (!allowed.isEmpty() && helpers::Decimal_Key(static_cast<QLineEdit*>(watched), t)) return true;
    // Characters with codes up to 26 pass, so Backspace (8) and Ctrl+V (22) work, while a letter
    // such as "a" (97) is dropped. Pasted text is not filtered, so the commit methods must check
    // the number again.
    if (!allowed.isEmpty() && !t.isEmpty() && t.at(0).unicode() > 26 && !allowed.contains(t.at(0))) return true;
    return ChildWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ prices

void frmProdNew::Products_Changed()
{
    // A name typed and not yet stored, or a cell being edited, is left alone: asked again later.
    if (m_writing || cmdUpdate->isEnabled() || sgrPrice->Editing() || sgrNac->Editing() || sgrMeh->Editing()) {
        // Tries again after 300 ms for as long as the user is busy. The timer is bound to the
        // window and does not fire once that is destroyed.
        ++m_deferred;
        return QTimer::singleShot(300, this, &frmProdNew::Products_Changed);
    }
    // While a new product is being typed there is no stored record to reload.
    if (New_Product_Mode()) return;
    product_card::Take(m_shownCode, true);
    Show_Act_Prod();
    Button();
}

void frmProdNew::Prices_Changed()
{
    // Typed names do not hold this back, because only the price and markup tables are redrawn.
    if (m_writing || sgrPrice->Editing() || sgrNac->Editing()) {
        ++m_deferred;
        return QTimer::singleShot(300, this, &frmProdNew::Prices_Changed);
    }
    if (!New_Product_Mode() && m_shownCode.isValid()) Show_Price(m_shownCode.toInt());
}

void frmProdNew::Show_Price(qint32 lngKod)
{
    const QList<product_card::PriceRow> rows = product_card::Price_Rows(lngKod);
    // Kept in step with the grid: row r is m_shownPrices[r - 1]. Rec_Postav uses it as the state
    // the user saw.
    m_shownPrices = rows;
    // Without the flag the filling itself could trigger Show_Nac through the selection. It is
    // called once below instead, after the first row is selected.
    m_filling = true;
    sgrPrice->ClearRows();
    for (const product_card::PriceRow& row : rows) {
        const int r = sgrPrice->AddRow();
        sgrPrice->SetCellText(r, 1, row.supplier);
        // A null stays blank here and in the next columns, so a missing value is not taken for
        // zero.
        sgrPrice->SetCellText(r, 2, row.kol.isNull() ? QString() : helpers::Num_Text(row.kol.toDouble()));
        sgrPrice->SetCellText(r, 3, row.price.isNull() ? QString() : helpers::Fixed_Text(row.price.toDouble(), 2));
        sgrPrice->SetCellText(r, 4, row.nac.isNull() ? QString() : helpers::Fixed_Text(row.nac.toDouble(), 2));
        sgrPrice->SetCellText(r, 5, row.date.isNull() ? QString() : row.date.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy")));
        sgrPrice->SetCellText(r, 6, row.supplierId);
        sgrPrice->SetCellText(r, 7, row.id);
        sgrPrice->SetCellText(r, 8, row.unit);
    }
    m_filling = false;
    if (sgrPrice->Rows() > 0) {
        sgrPrice->SetSelected(1, 1);
        Show_Nac(shownCode());
    }
}

void frmProdNew::priceEdit(int row, int col, bool& refuse)
{
    // Price, markup and unit can be edited here. Quantity, supplier and date are refused.
    if (col == 3 || col == 4) return showEditor(sgrPrice, txtEditPrice, row, col, sgrPrice->CellText(row, col));
    if (col == 8) {
        cboEDI->clear();
        for (const NamedCode& u : Unit_List()) cboEDI->addItem(u.name);
        // A unit that is not in the list leaves the box without a choice.
        cboEDI->setCurrentIndex(cboEDI->findText(sgrPrice->CellText(row, col)));
        return showEditor(sgrPrice, cboEDI, row, col, QString());
    }
    refuse = true;
}

void frmProdNew::priceCommit(int row, int col)
{
    if (col == 3 || col == 4) {
        double v = 0;
        const QString text = txtEditPrice->text();
        // The filter lets a lone comma through: a number or an empty cell only.
        if (!text.trimmed().isEmpty() && !typed(text, &v)) {
            prompts::message(QStringLiteral("Значение должно быть числом: ") + text, Title, prompts::Icon::Warning, prompts::Ok);
            // The cell has not been written yet, so it keeps its former text.
            return;
        }
        sgrPrice->SetCellText(row, col, text);
    } else if (col == 8) {
        sgrPrice->SetCellText(row, col, cboEDI->currentText());
    }
    Rec_Postav(col);
}

void frmProdNew::Rec_Postav(int col)
{
    const int r = sgrPrice->SelectedRow();
    // The row must have its counterpart in m_shownPrices, which is indexed just below.
    if (r < 1 || r > m_shownPrices.size()) return;
    product_card::PriceEdit edit;
    const QString text = sgrPrice->CellText(r, col);
    double v = 0;
    typed(text, &v);
    // Only the edited column is set in edit, so the write knows which value the user changed.
    if (col == 2) edit.kol = v;
    else if (col == 3) edit.price = v;
    else if (col == 4) edit.nac = v;
    else if (col == 8) edit.unit = text;
    else return;
    // A question the write may ask runs its own loop: what others changed is shown after it.
    m_writing = true;
    // The row as last read goes along with the edit, so that a change made elsewhere in the
    // meantime can be noticed. The three answers below are stored, kept as it was, and gone.
    const product_card::Stored stored = product_card::Store_Price_Row(m_shownPrices[r - 1], edit);
    m_writing = false;
    switch (stored) {
    case product_card::Stored::Yes:
        // What is stored now is what is shown: the next edit compares with it.
        m_shownPrices = product_card::Price_Rows(m_shownCode.toInt());
        // A new purchase price changes the sale prices in the markup table.
        Show_Nac(shownCode());
        break;
    case product_card::Stored::Kept: {
        // The row as it is now replaces what was typed.
        const int c = sgrPrice->SelectedCol();
        Show_Price(m_shownCode.toInt());
        if (r <= sgrPrice->Rows()) sgrPrice->SetSelected(r, c);
        break;
    }
    case product_card::Stored::Gone:
        // Deleted elsewhere (the row, or the product with it): the list as it is now.
        product_card::Take(m_shownCode, true);
        Show_Act_Prod();
        Button();
        break;
    }
}

// ------------------------------------------------------------------ markup rules

double frmProdNew::basePrice()
{
    // The price of the selected supplier, or supplier 0 when no row is selected. Show_Nac and
    // nacCommit both take it from here, so shown and typed sale prices rest on the same base.
    const int r = sgrPrice->SelectedRow();
    const qint32 supplier = r >= 1 ? sgrPrice->CellText(r, 6).toInt() : 0;
    return Prod_Price(supplier, shownCode(), true, 0, false);
}

void frmProdNew::Show_Nac(qint32 lngKod)
{
    const double b = basePrice();
    // Read before the rows are cleared, as clearing loses the selection.
    Saved_Nac_Row = sgrNac->SelectedRow();
    Saved_Nac_Col = sgrNac->SelectedCol();
    const QList<product_card::MarkupRow> rules = product_card::Markup_Rows(lngKod);
    // Keyed by the point's name, not by row, so sorting the grid does not break the link.
    // Nac_Name_Rec uses it to give the write the markup the user saw.
    m_shownNac.clear();
    for (const product_card::MarkupRow& rule : rules) m_shownNac.insert(rule.point, rule.nac);
    m_filling = true;
    sgrNac->ClearRows();
    for (const product_card::MarkupRow& rule : rules) {
        const int row = sgrNac->AddRow();
        const QVariant nac = rule.nac;
        sgrNac->SetCellText(row, 1, rule.point);
        sgrNac->SetCellText(row, 2, nac.isNull() ? QString() : helpers::Fixed_Text(nac.toDouble(), 2));
        // With a base of 50 and a markup of 20 the sale price is 50 * 120 / 100 = 60.00. A rule
        // without a markup sells at the base, 50.00.
        sgrNac->SetCellText(row, 3, helpers::Fixed_Text(nac.isNull() ? b : b * (nac.toDouble() + 100) / 100, 2));
    }
    m_filling = false;
    // In the order the user last sorted it by a header (the rules are found by their point's name).
    if (settings::Reg_Exists(section(), QStringLiteral("sgrNacSortCol"))) {
        const int col = settings::Reg_Get_Int(section(), QStringLiteral("sgrNacSortCol"), 1);
        sgrNac->Sort_Rows(col, sgrNac->SortOrder(col) == 2 ? 2 : 1);
    }
    // The selection returns by position, not by rule, and only if that many rows are left.
    if (sgrNac->Rows() >= Saved_Nac_Row && Saved_Nac_Row > 0 && Saved_Nac_Col > 0) sgrNac->SetSelected(Saved_Nac_Row, Saved_Nac_Col);
    Fit_Columns();
}

void frmProdNew::Nac_Sort(int col)
{
    if (col < 1 || col > sgrNac->Columns()) return;
    // Sorting moves the rows, so an open editor would end up over another rule.
    if (sgrNac->Editing()) sgrNac->CancelEdit();
    const bool again = settings::Reg_Exists(section(), QStringLiteral("sgrNacSortCol")) &&
                       settings::Reg_Get_Int(section(), QStringLiteral("sgrNacSortCol"), 0) == col;
    // The first click on a header gives order 1, a second click on the same one gives 2, a third 1
    // again. Another column starts at 1.
    const int order = again && sgrNac->SortOrder(col) != 2 ? 2 : 1;
    sgrNac->SetSortOrder(col, order);
    SGrid_Sort(sgrNac, section()); // every column's order, under the keys of old
    // Remembered so that Show_Nac, which rebuilds the rows, can sort them the same way again.
    settings::Reg_Save(section(), QStringLiteral("sgrNacSortCol"), col);
    sgrNac->Sort_Rows(col, order);
}

void frmProdNew::Nac_Add()
{
    // Adds an empty row and stores nothing; the rule is written when a point of sale is chosen in
    // it.
    if (currentCode() == 0) return; // no product shown
    // A point has one rule at most, so there can be no more rows than points.
    if (sgrNac->Rows() >= product_card::Point_Count()) {
        prompts::message(QStringLiteral("Все точки реализации уже использованы"), Title, prompts::Icon::None, prompts::Ok);
        return;
    }
    const int r = sgrNac->AddRow();
    sgrNac->SetSelected(r, 1);
}

void frmProdNew::nacEdit(int row, int col, bool& refuse)
{
    if (col == 1) {
        const qint32 k = currentCode();
        // The list offers the points without a rule, plus the row's own point added below.
        // Free_Point_Codes is filled in the same order, so the place in the list finds the code.
        const QList<lists::Point> free = product_card::Free_Points(k);
        if (free.isEmpty()) {
            refuse = true;
            return;
        }
        cboEdit->clear();
        Free_Point_Codes.clear();
        for (const lists::Point& p : free) {
            cboEdit->addItem(p.name);
            Free_Point_Codes.append(p.id);
        }
        const QString present = sgrNac->CellText(row, 1);
        // The row's present point is not free, so it is added last and selected. Cur_Point_Code
        // then names the point the rule belongs to before the edit, or -1 for a row that has none
        // yet.
        if (const std::optional<qint32> now = product_card::Point_Named(present)) {
            cboEdit->addItem(present);
            Free_Point_Codes.append(*now);
            cboEdit->setCurrentIndex(cboEdit->count() - 1);
            Cur_Point_Code = *now;
        } else {
            if (!present.isEmpty())
                prompts::message(QStringLiteral("Не обнаружена текущая точка реализации"), Title, prompts::Icon::None, prompts::Ok);
            Cur_Point_Code = -1;
            cboEdit->setCurrentIndex(-1);
        }
        return showEditor(sgrNac, cboEdit, row, col, QString());
    }
    // The markup and the sale price share one editor; nacCommit tells them apart by the column.
    if (col == 2 || col == 3) return showEditor(sgrNac, txtEdit, row, col, sgrNac->CellText(row, col));
    refuse = true;
}

void frmProdNew::nacCommit(int row, int col)
{
    if (col == 1) {
        sgrNac->SetCellText(row, 1, cboEdit->currentText());
        return Nac_Name_Rec(QString(), QString());
    }
    QString text = txtEdit->text();
    double v = 0;
    // Only numbers become markups: a lone comma or minus, or nothing at all, store nothing.
    if (!typed(text, &v)) {
        prompts::message(QStringLiteral("Наценка и цена указываются числом: «") + text + QStringLiteral("» не число"), Title,
                         prompts::Icon::Warning, prompts::Ok);
        // Reading the rules again puts the stored values back in place of the refused text, here
        // and at the other refusals that call Show_Nac.
        return Show_Nac(shownCode());
    }
    if (col == 3) {
        const double g = basePrice();
        // A percentage of a zero price does not exist, so a typed sale price cannot be turned into
        // a markup.
        if (g == 0) {
            prompts::message(QStringLiteral("Нет закупочной цены: наценку по цене продажи определить нельзя"), Title,
                             prompts::Icon::Warning, prompts::Ok);
            return Show_Nac(shownCode());
        }
        // Only the markup is stored, so a typed price becomes the percentage that gives it. On a
        // base of 50 a price of 60 is a markup of 20, 40 is -20 and asks for consent, and -5 is
        // -110 and is refused below.
        v = Markup_Of(v, g);
        text = helpers::Num_Text(v);
        if (v < 0 && v >= -100 && !prompts::asked(QStringLiteral("Цена продажи ниже закупочной цены. Сохранить её?"), Title))
            return Show_Nac(shownCode());
    }
    // A markup of -100 gives a price of zero; anything lower would give a negative one. The
    // message names the column the user typed in.
    if (v < -100) {
        prompts::message(col == 3 ? QStringLiteral("Цена продажи не может быть меньше нуля: «") + txtEdit->text() + QStringLiteral("»")
                                  : QStringLiteral("Наценка не может быть меньше −100 %: «") + txtEdit->text() + QStringLiteral("»"),
                         Title, prompts::Icon::Warning, prompts::Ok);
        return Show_Nac(shownCode());
    }
    sgrNac->SetCellText(row, col, text);
    // The point's code is found by the name in the row, so a row without a chosen point cannot
    // take a markup.
    const std::optional<qint32> point = product_card::Point_Named(sgrNac->CellText(row, 1));
    if (!point) {
        prompts::message(QStringLiteral("Ошибка определения точки реализации"), Title, prompts::Icon::None, prompts::Ok);
        return;
    }
    Cur_Point_Code = *point;
    Nac_Name_Rec(helpers::Num_Text(v), QString());
}

void frmProdNew::Nac_Name_Rec(const QString& dblNac, const QString&)
{
    const qint32 k = currentCode();
    const int i = cboEdit->currentIndex();
    const std::optional<qint32> to = i >= 0 && i < Free_Point_Codes.size() ? std::optional<qint32>(Free_Point_Codes[i]) : std::nullopt;
    const int r = sgrNac->SelectedRow();
    const QString point = r >= 1 ? sgrNac->CellText(r, 1) : QString();
    // A question asked during the write lets other windows' signals in. The flag makes
    // Prices_Changed and Products_Changed wait, so the table is not rebuilt in the middle.
    m_writing = true;
    product_card::Store_Markup(k, Cur_Point_Code, dblNac, to, m_shownNac.contains(point) ? std::optional<QVariant>(m_shownNac.value(point)) : std::nullopt);
    m_writing = false;
    Show_Nac(k);
}

void frmProdNew::Nac_Del()
{
    const int r = sgrNac->SelectedRow();
    if (sgrNac->Rows() < 1 || r < 1) return;
    const qint32 k = currentCode();
    product_card::Delete_Markup(k, sgrNac->CellText(r, 1));
    Show_Nac(k);
}

void frmProdNew::nacPopup(bool atGrid)
{
    // Deleting needs a selected rule; adding is open even when the table is empty.
    cPNac->SetEnabled(2, sgrNac->Rows() > 0 && sgrNac->SelectedRow() >= 1);
    if (atGrid) cPNac->ShowAt(sgrNac);
    else cPNac->ShowAtCursor();
}

void frmProdNew::cPNac_Click(int itemNumber)
{
    if (itemNumber == 1) return Nac_Add();
    if (itemNumber == 2) {
        const int r = sgrNac->SelectedRow();
        // The question is asked here and not in Nac_Del, which the Delete key calls directly.
        if (prompts::message(QStringLiteral("Удалить правило реализации для '") + sgrNac->CellText(r, 1) + QStringLiteral("' ?"), Title,
                             prompts::Icon::Question, prompts::Yes | prompts::No) == prompts::Yes)
            Nac_Del();
        return;
    }
    noAction();
}

// ------------------------------------------------------------------ losses

namespace {
// Turns a stored percentage into the text of the second column. In mass mode 80 becomes 10000 / 80
// = 125.00, the gross grams for 100 g net. A null, or a zero that would divide by zero, is left
// blank.
QString shown(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    const double x = v.toDouble();
    if (retentionMode()) return helpers::Fixed_Text(x, 2);
    return x == 0 ? QString() : helpers::Fixed_Text(10000 / x, 2);
}
QString listCol(int n) { return QStringLiteral("Список") + QString::number(n); }
// Together with listCol this gives the twelve numbered column pairs of a product: the variant's
// name and its loss, n from 1 to 12.
QString lossCol(int n) { return QStringLiteral("Потери") + QString::number(n); }
} // namespace

// Judged by what the grid shows, not by the record, so it is right only after Show_Meh has filled
// the rows.
bool frmProdNew::standardOnly() const { return sgrMeh->Rows() == 1 && sgrMeh->CellText(1, 1) == Standard; }

void frmProdNew::Show_Meh()
{
    Products();
    m_filling = true;
    sgrMeh->ClearRows();
    m_filling = false;
    if (product_card::Place() < 1) return;
    const QVariant sez = product_card::Value(QStringLiteral("l72"));
    // The table has three layouts: twelve months for a seasonal product, the named variants, or,
    // when no name is set, a single standard row whose value comes from "Out".
    if (!sez.isNull() && sez.toInt() == 1) {
        for (int n = 1; n <= 12; ++n) {
            const int r = sgrMeh->AddRow();
            sgrMeh->SetCellText(r, 1, QString::fromUtf8(Months[n - 1]));
            sgrMeh->SetCellText(r, 2, shown(product_card::Value(lossCol(n))));
        }
        return;
    }
    for (int n = 1; n <= 12; ++n) {
        const QString name = product_card::Value(listCol(n)).toString();
        // An empty name means an unused place. Other methods take the row number for the place
        // number, so the variants must stand without gaps; Del_Meh_Obr closes the gap it makes.
        if (name.isEmpty()) continue;
        const int r = sgrMeh->AddRow();
        sgrMeh->SetCellText(r, 1, name);
        sgrMeh->SetCellText(r, 2, shown(product_card::Value(lossCol(n))));
    }
    if (sgrMeh->Rows() == 0) {
        const int r = sgrMeh->AddRow();
        sgrMeh->SetCellText(r, 1, Standard);
        sgrMeh->SetCellText(r, 2, shown(product_card::Value(QStringLiteral("Out"))));
    }
}

void frmProdNew::Meh_Obr_Add()
{
    // The record has twelve places for variants.
    if (sgrMeh->Rows() >= 12) {
        prompts::message(QStringLiteral("Максимально может быть 12 вариантов.") + CR + QStringLiteral("Удалите предыдующие варианты"),
                         QStringLiteral("Механическая обработка"), prompts::Icon::Information, prompts::Ok);
        return;
    }
    Products();
    if (product_card::Place() < 1) return;
    // The standard processing keeps its name as the first of the variants: a user adding a
    // second one never finds his standard renamed.
    if (standardOnly()) product_card::Change({{listCol(1), QStringLiteral("стандартная")}, {lossCol(1), product_card::Value(QStringLiteral("Out"))}});
    Show_Meh();
    const int n = sgrMeh->AddRow();
    sgrMeh->SetCellText(n, 1, QStringLiteral("очистка"));
    // The starting value reads the same in both modes: 100 percent kept, or 10000 / 100 = 100 g
    // gross.
    sgrMeh->SetCellText(n, 2, QStringLiteral("100"));
    Products();
    product_card::Change({{listCol(n), QStringLiteral("очистка")}, {lossCol(n), 100}});
    sgrMeh->setFocus();
}

void frmProdNew::Del_Meh_Obr()
{
    // A lone standard row is not a variant and cannot be removed.
    if (standardOnly()) {
        prompts::message(QStringLiteral("Удалить единственную обработку невозможно") + CR, QStringLiteral("Механическая обработка"),
                         prompts::Icon::Information, prompts::Ok);
        return;
    }
    Products();
    if (product_card::Place() < 1 || sgrMeh->Rows() < 1) return;
    const int n = sgrMeh->Rows();
    // Without a selection the first variant is taken.
    const int s = qMax(sgrMeh->SelectedRow(), 1);
    QList<QPair<QString, QVariant>> changed;
    // With two variants the remaining one becomes the standard: its loss goes to "Out" and both
    // names are emptied. Deleting row 1 copies the loss of row 2, and the other way round.
    if (n == 2) {
        const int other = s == 1 ? 2 : 1;
        sgrMeh->SetSelected(other, 1);
        changed = {{QStringLiteral("Out"), product_card::Value(lossCol(other))}, {listCol(1), QStringLiteral("")}, {listCol(2), QStringLiteral("")}};
    } else {
        // Each later variant moves up one place.
        for (int i = s; i <= n - 1; ++i) {
            // With four variants and the second deleted, place 3 is copied to 2 and 4 to 3, and
            // then the name in 4 is emptied. The values are all read before the single Change, so
            // no place is copied after being overwritten.
            changed.append({listCol(i), product_card::Value(listCol(i + 1))});
            changed.append({lossCol(i), product_card::Value(lossCol(i + 1))});
        }
        changed.append({listCol(n), QStringLiteral("")});
    }
    product_card::Change(changed);
    Show_Meh();
    sgrMeh->setFocus();
}

void frmProdNew::Def_Meh_Obr()
{
    Products();
    const int s = sgrMeh->SelectedRow();
    if (product_card::Place() < 1 || s < 1) return;
    // Makes the selected variant's loss the product's default by copying it to "Out". The variants
    // keep their order and values.
    product_card::Change({{QStringLiteral("Out"), product_card::Value(lossCol(s))}});
    sgrMeh->setFocus();
}

void frmProdNew::mehEdit(int row, int col, bool& refuse)
{
    // The month names and the standard row's name are fixed; their values can still be edited.
    if (col == 1 && (chkSez->isChecked() || standardOnly())) {
        refuse = true;
        return;
    }
    showEditor(sgrMeh, txtEdit2, row, col, sgrMeh->CellText(row, col));
}

void frmProdNew::mehCommit(int row, int col)
{
    const QString text = txtEdit2->text();
    QVariant value;
    if (col == 2) {
        double x = 0;
        // Nothing, a non-number, or a zero mass (no reciprocal) is not stored.
        if (!typed(text, &x) || (!retentionMode() && x == 0)) {
            prompts::message(QStringLiteral("Значение должно быть числом") + (retentionMode() ? QString() : QStringLiteral(" больше нуля")) +
                                 QStringLiteral(": «") + text + QStringLiteral("»"),
                             QStringLiteral("Механическая обработка"), prompts::Icon::Warning, prompts::Ok);
            return Show_Meh();
        }
        // What is stored is a percentage in both modes: 125 g gross per 100 g net is kept as 10000
        // / 125 = 80. Typing 80 g would give 125 percent and is refused by the check below, as is
        // a negative number.
        value = retentionMode() ? x : 10000 / x;
        // No processing yields more than it was given, nor less than nothing.
        if (value.toDouble() < 0 || value.toDouble() > 100) {
            prompts::message(retentionMode() ? QStringLiteral("Выход после обработки указывается от 0 до 100 %: «") + text + QStringLiteral("»")
                                             : QStringLiteral("Масса брутто на 100 г нетто не может быть меньше 100: «") + text +
                                                   QStringLiteral("»"),
                             QStringLiteral("Механическая обработка"), prompts::Icon::Warning, prompts::Ok);
            return Show_Meh();
        }
    }
    sgrMeh->SetCellText(row, col, text);
    Products();
    if (product_card::Place() < 1) return;
    // Tells which column of the record takes the value: "Out" for the lone standard row, otherwise
    // the name or loss column whose number is the row, be it a month or a variant.
    const bool standard = standardOnly();
    if (col == 2 && standard) product_card::Change({{QStringLiteral("Out"), value}});
    else if (col == 1) product_card::Change({{listCol(row), text}});
    else product_card::Change({{lossCol(row), value}});
}

void frmProdNew::mehPopup(bool atGrid)
{
    // The months of a seasonal product can be neither added, deleted nor made the default, so
    // there is no menu.
    if (chkSez->isChecked()) return;
    cPMeh->SetEnabled(2, !standardOnly());
    // The standard row already is the default, and its value stands in "Out" rather than in a loss
    // column that Def_Meh_Obr could copy from.
    cPMeh->SetEnabled(3, !standardOnly());
    if (atGrid) cPMeh->ShowAt(sgrMeh);
    else cPMeh->ShowAtCursor();
}

void frmProdNew::cPMeh_Click(int itemNumber)
{
    switch (itemNumber) {
    case 1: Meh_Obr_Add(); break;
    case 2: Del_Meh_Obr(); break;
    case 3: Def_Meh_Obr(); break;
    default:
        noAction();
        sgrMeh->setFocus();
    }
}
