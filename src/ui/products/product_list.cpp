/*
 * Fills a popup list with the Имя2 value of the products in the owner's recordset and moves that
 * recordset to the row the user picks. List row i stands for record i + 1, so filling and choosing
 * rely on the same table order. Typed characters gather in Search_Text, and the first name
 * containing them becomes the current row. A pick or a loss of focus ends in Choose(), which lets
 * the owner settle an unstored new product, moves the recordset, redraws the card and closes the
 * popup. m_closing keeps the focus events of that closing from choosing again.
 */
#include "ui/products/product_list.h"

#include "core/model/product_card.h"
#include "ui/products/product_card_window.h"
#include "ui/shell/child_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>


ProductList::ProductList(frmProdNew* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_owner(owner)
{
    setObjectName(QStringLiteral("frmSpisProd"));
    resize(Twips_To_Px(3090, this), Twips_To_Px(1545, this));
    cboProd = new QListWidget(this);
    cboProd->setObjectName(QStringLiteral("cboProd"));
    cboProd->setToolTip(QStringLiteral("Список продуктов, имеющихся в системе"));
    cboProd->setGeometry(0, 0, Twips_To_Px(3085, this), Twips_To_Px(1230, this));
    lblBuff = new QLabel(this);
    lblBuff->setObjectName(QStringLiteral("lblBuff"));
    lblBuff->setGeometry(0, Twips_To_Px(1320, this), Twips_To_Px(3015, this), Twips_To_Px(255, this));
    cboProd->installEventFilter(this);
    connect(cboProd, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
        if (i) Choose(cboProd->row(i));
    });
}

void ProductList::Open_At(const QPoint& global)
{
    // Choose() leaves the flag set, and a popup shown again with it set would ignore the loss of
    // focus.
    m_closing = false;
    Form_Load();
    move(global);
    show();
    activateWindow();
    cboProd->setFocus();
}

void ProductList::Form_Load()
{
    m_owner->Products();
    cboProd->clear();
    const int n = product_card::Count();
    if (n > 0) product_card::First();
    for (int i = 0; i < n; ++i, product_card::Next()) {
        const QVariant name = product_card::Value(QStringLiteral("Имя2"));
        cboProd->addItem(name.isNull() ? QStringLiteral("[без имени]") : name.toString());
    }
    Search_Text.clear();
    lblBuff->clear();
    // The walk above moved the shared recordset, so it is put back on its first record.
    if (n > 0) product_card::First();
}

void ProductList::Choose(int index)
{
    if (!m_owner->Leave_New_Product()) {
        m_closing = true;
        close();
        return;
    }
    m_owner->Products();
    // Go() counts from 1, so list row 0 becomes Go(1). An index of -1, from Escape or a list
    // without a current row, takes the first product.
    if (index >= 0) product_card::Go(index + 1);
    else if (product_card::Count() > 0) product_card::First();
    m_closing = true;
    m_owner->Show_Act_Prod();
    m_owner->Button();
    close();
}

// One loss of focus can arrive both as the list's FocusOut and as the window's WindowDeactivate;
// the second finds m_closing set.
void ProductList::leave()
{
    if (m_closing || !isVisible()) return;
    Choose(cboProd->currentRow());
}

// Row from is tested too, and without a match the selection stays. Empty search text is contained
// in any name, so it matches row from itself.
void ProductList::matchFrom(int from, int step)
{
    const QString wanted = Search_Text.toLower();
    for (int i = from; i >= 0 && i < cboProd->count(); i += step) {
        if (cboProd->item(i)->text().toLower().contains(wanted)) {
            cboProd->setCurrentRow(i);
            return;
        }
    }
}

void ProductList::Search_Key(int key, const QString& text)
{
    if (key == Qt::Key_Backspace) Search_Text.chop(1);
    else if (key == Qt::Key_Delete) Search_Text.clear();
    else Search_Text += Search_Text.isEmpty() ? text.toUpper() : text;
    matchFrom(0, 1);
    lblBuff->setText(Search_Text);
}

bool ProductList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != cboProd) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        Search_Text.clear();
        lblBuff->clear();
    } else if (event->type() == QEvent::FocusOut) {
        leave();
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (cboProd->currentRow() >= 0) Choose(cboProd->currentRow());
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (Search_Text.isEmpty()) {
                Choose(-1); // the first product
            } else {
                Search_Text.clear();
                matchFrom(0, 1);
                lblBuff->clear();
            }
            return true;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            if (Search_Text.isEmpty()) return false; // the list's own
            Search_Key(key, QString());
            return true;
        }
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            Search_Key(key, t);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The list moved its row on the key press, so the release continues from there to the next
        // match.
        if (key == Qt::Key_Down) matchFrom(qMax(cboProd->currentRow(), 0), 1);
        else if (key == Qt::Key_Up) matchFrom(qMax(cboProd->currentRow(), 0), -1);
    }
    return QWidget::eventFilter(watched, event);
}

bool ProductList::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate) leave();
    return QWidget::event(e);
}
