/*
 * Shows what one store holds on a chosen date and posts documents against it. Show_Balances fills
 * the upper grid from the ledger, and that grid's current row picks the product for the movement
 * below and for write-offs, returns, extra issues and transfers. The posting handlers ask for what
 * they need through prompts, hand the work to the store functions, tell the refusal or the result,
 * and then redraw. The controls themselves hold the state: store, date and product are read from
 * them at each action. Form_Load fills the store list; until then store() answers 0.
 */
#include "ui/store/store_window.h"
#include "ui/shell/date_box.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/model/reference_lists.h"
#include "core/store/ledger.h"
#include "core/store/requisition_document.h"
#include "core/app/spreadsheet.h"
#include "core/documents/printing.h"
#include "ui/shell/window_events.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
const QString Title = QStringLiteral("Склад");
QString quantity(double v) { return helpers::Fixed_Text(v, 3); }
QString money(double v) { return helpers::Fixed_Text(v, 2); }
// Takes the editable flag off the cell, which leaves the counted column as the one place in the
// balances grid that accepts typing. The grid owns the item once it is set.
QTableWidgetItem* fixedItem(const QString& text, bool number = false)
{
    auto* i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (number) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); // figures under one another
    return i;
}
// A header wide enough for its words and the widest figure beneath.
void fitColumns(QTableWidget* grid, QList<int> columns)
{
    // Contents are measured first, then the caption sets a floor: a caption 60 pixels wide gives a
    // column of at least 84. Each column passed must already have a header item, as its text is
    // read without a check.
    for (int c : columns) {
        grid->resizeColumnToContents(c);
        const int caption = grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->horizontalHeaderItem(c)->text()) + 24;
        if (grid->columnWidth(c) < caption) grid->setColumnWidth(c, caption);
    }
}
} // namespace

// Builds the controls, gives them their first values and only then connects the signals, so
// setting up the dates asks nothing of the ledger. The balances are first read in Form_Load, and
// positions are given in Layout_Controls.
StoreWindow::StoreWindow(QWidget* parent) : ChildWindow(Title, true, parent)
{
    setObjectName(QStringLiteral("frmStore"));
    auto* body = new QWidget(this);
    cboStore = new QComboBox(body);
    cboStore->setObjectName(QStringLiteral("cboStore"));
    dtpDate = new QDateEdit(QDate::currentDate(), body);
    Date_Box_Typing(dtpDate);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lblFrom = new QLabel(QStringLiteral("Движение &с"), body);
    // The movement starts at the first of the current month, the same rule the dateChanged handler
    // below applies when the month changes.
    dtpFrom = new QDateEdit(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1), body);
    Date_Box_Typing(dtpFrom);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setCalendarPopup(true);
    dtpFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lblFrom->setBuddy(dtpFrom);
    txtPerson = new QLineEdit(body);
    txtPerson->setObjectName(QStringLiteral("txtPerson"));
    txtPerson->setPlaceholderText(QStringLiteral("материально ответственное лицо"));
    txtPerson->setToolTip(QStringLiteral("Материально ответственное лицо этого склада (пусто — из настроек)"));
    // Fires on Enter or when the box loses focus, and saves the name under the store selected at
    // that moment.
    connect(txtPerson, &QLineEdit::editingFinished, this, [this] { store::Set_Person(store(), txtPerson->text()); });
    lblMethod = new QLabel(body);
    lblMethod->setObjectName(QStringLiteral("lblMethod"));
    grdBalances = new QTableWidget(0, 6, body);
    grdBalances->setObjectName(QStringLiteral("grdBalances"));
    grdBalances->setHorizontalHeaderLabels({QStringLiteral("Продукт"), QStringLiteral("Код"), QStringLiteral("Ед."), QStringLiteral("Остаток"),
                                            QStringLiteral("Стоимость, руб"), QStringLiteral("Фактически")});
    // The name column takes the width left over, so fitColumns is given the other five and not
    // this one.
    grdBalances->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grdBalances->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMovement = new QTableWidget(0, 6, body);
    grdMovement->setObjectName(QStringLiteral("grdMovement"));
    grdMovement->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Документ"), QStringLiteral("Количество"), QStringLiteral("Сумма, руб"),
                                            QStringLiteral("Остаток"), QStringLiteral("Примечание")});
    grdMovement->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Editing is switched off for the whole grid here, so Show_Movement can use plain items where
    // Show_Balances needs fixedItem.
    grdMovement->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblExpiry = new QLabel(body);
    lblExpiry->setObjectName(QStringLiteral("lblExpiry"));
    lblExpiry->setStyleSheet(QStringLiteral("color: #a00000"));
    cmdWriteOff = new QPushButton(QStringLiteral("&Списание..."), body);
    cmdWriteOff->setObjectName(QStringLiteral("cmdWriteOff"));
    cmdExtra = new QPushButton(QStringLiteral("&Дозаказ..."), body);
    cmdExtra->setObjectName(QStringLiteral("cmdExtra"));
    cmdReturn = new QPushButton(QStringLiteral("&Возврат..."), body);
    cmdReturn->setObjectName(QStringLiteral("cmdReturn"));
    cmdCount = new QPushButton(QStringLiteral("Провести &инвентаризацию"), body);
    cmdCount->setObjectName(QStringLiteral("cmdCount"));
    cmdUnpost = new QPushButton(QStringLiteral("&Отменить проведение..."), body);
    cmdUnpost->setObjectName(QStringLiteral("cmdUnpost"));
    cmdTransfer = new QPushButton(QStringLiteral("Пере&мещение..."), body);
    cmdTransfer->setObjectName(QStringLiteral("cmdTransfer"));
    cmdTransfer->setToolTip(QStringLiteral("Переместить выбранный продукт на склад другой точки"));
    connect(cmdTransfer, &QPushButton::clicked, this, &StoreWindow::Transfer_Out);
    cmdClose = new QPushButton(QStringLiteral("Закрыть месяц..."), body);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setToolTip(QStringLiteral("Закрыть месяц даты после сдачи ведомости 0504038 (или открыть снова)"));
    connect(cmdClose, &QPushButton::clicked, this, &StoreWindow::Close_Month);
    cmdEarlier = new QPushButton(QStringLiteral("Прежние поставки..."), body);
    cmdEarlier->setObjectName(QStringLiteral("cmdEarlier"));
    cmdEarlier->setToolTip(QStringLiteral("Принять на пустой склад поставки, записанные до него"));
    connect(cmdEarlier, &QPushButton::clicked, this, &StoreWindow::Receive_Earlier);
    cboReport = new QComboBox(body);
    cboReport->setObjectName(QStringLiteral("cboReport"));
    // Month_Statement goes by the position in this list: 0 is the month's statement, 1 the
    // balances, and whatever is left the product's movement. A new entry or another order has to
    // be matched there.
    cboReport->addItems({QStringLiteral("Ведомость 0504038 за месяц"), QStringLiteral("Остатки на дату"), QStringLiteral("Движение продукта")});
    cmdMonth = new QPushButton(QStringLiteral("в LibreOffice &Calc"), body);
    cmdMonth->setObjectName(QStringLiteral("cmdMonth"));
    cmdMonthPdf = new QPushButton(QStringLiteral("в &PDF"), body);
    cmdMonthPdf->setObjectName(QStringLiteral("cmdMonthPdf"));
    cmdMonthPrint = new QPushButton(QStringLiteral("П&ечать"), body);
    cmdMonthPrint->setObjectName(QStringLiteral("cmdMonthPrint"));
    connect(cmdMonth, &QPushButton::clicked, this, [this] { Month_Statement(MonthHow::Calc); });
    connect(cmdMonthPdf, &QPushButton::clicked, this, [this] { Month_Statement(MonthHow::Pdf); });
    connect(cmdMonthPrint, &QPushButton::clicked, this, [this] { Month_Statement(MonthHow::Print); });
    // activated comes only from the user's own choice, so filling the list in Form_Load does not
    // set off a redraw for the items added.
    connect(cboStore, qOverload<int>(&QComboBox::activated), this, &StoreWindow::Show_Balances);
    // With the date moved to 15.04, a start of 01.03 becomes 01.04, while a start of 10.04 stays;
    // moved on to 05.04, that start lies after the date and goes back to 01.04. Changing the start
    // fires its own handler, so the movement is drawn there once and again at the end of
    // Show_Balances.
    connect(dtpDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // The movement follows a new month; a start chosen within the month stays.
        if (dtpFrom->date() > d || dtpFrom->date().month() != d.month() || dtpFrom->date().year() != d.year())
            dtpFrom->setDate(QDate(d.year(), d.month(), 1));
        Show_Balances();
    });
    connect(dtpFrom, &QDateEdit::dateChanged, this, [this] { Show_Movement(); });
    // Also fires when code sets the current cell, as Show_Balances does in the middle of its
    // rebuild. Show_Movement must therefore cope with a half-filled grid and with no product
    // selected.
    connect(grdBalances, &QTableWidget::currentCellChanged, this, [this] { Show_Movement(); });
    connect(cmdWriteOff, &QPushButton::clicked, this, &StoreWindow::Write_Off);
    connect(cmdReturn, &QPushButton::clicked, this, &StoreWindow::Return_Products);
    connect(cmdExtra, &QPushButton::clicked, this, &StoreWindow::Extra_Issue);
    connect(cmdCount, &QPushButton::clicked, this, &StoreWindow::Post_Count);
    connect(cmdUnpost, &QPushButton::clicked, this, &StoreWindow::Unpost);
    // A supply or a requisition posted elsewhere in the program: the balances follow.
    connect(&WindowEvents::instance(), &WindowEvents::pricesChanged, this, &StoreWindow::Show_Balances);
    connect(&WindowEvents::instance(), &WindowEvents::storeChanged, this, &StoreWindow::Show_Balances);
    Set_Body(body);
}

void StoreWindow::Form_Load()
{
    Restore_Geometry();
    // Emptied first, so that loading again does not list the stores twice.
    cboStore->clear();
    // The shared store goes under id 0; otherwise each point's own id is kept as the item's data,
    // where store() finds it. The list has to be filled before Show_Balances, which asks for that
    // id.
    if (store::One_Store()) cboStore->addItem(QStringLiteral("Общий склад"), 0);
    else
        for (const lists::Point& p : lists::Points()) cboStore->addItem(p.name, p.id);
    // The valuation method is read here and not in Show_Balances, so the label keeps its text
    // until the form is loaded again.
    lblMethod->setText(store::Valuation() == store::Method::Fifo ? QStringLiteral("ФИФО") : QStringLiteral("по средней"));
    lblMethod->setToolTip(store::Valuation() == store::Method::Fifo ? QStringLiteral("Оценка запасов: ФИФО")
                                                                     : QStringLiteral("Оценка запасов: по средней себестоимости"));
    Show_Balances();
}

// Places the controls by hand, each one measured from its left or upper neighbour, so a control
// must be placed before those that follow from it. The two button rows are counted up from the
// bottom edge, and the grids share what remains.
void StoreWindow::Layout_Controls()
{
    // The frame's title bar is not the content's.
    const int w = Layout_Width(), h = Layout_Height() - (widget() ? height() - widget()->height() : 0), m = 8, line = cboStore->sizeHint().height();
    cboStore->setGeometry(m, m, 200, line);
    dtpDate->setGeometry(cboStore->x() + cboStore->width() + m, m, 120, line);
    lblFrom->setGeometry(dtpDate->x() + dtpDate->width() + 2 * m, m, lblFrom->sizeHint().width(), line);
    dtpFrom->setGeometry(lblFrom->x() + lblFrom->width() + m, m, 120, line);
    txtPerson->setGeometry(dtpFrom->x() + dtpFrom->width() + 2 * m, m, 190, line);
    lblMethod->setGeometry(txtPerson->x() + txtPerson->width() + 2 * m, m, qMax(0, w - txtPerson->x() - txtPerson->width() - 3 * m), line);
    // One button's height serves for both rows and for the report list, which keeps them level.
    const int bh = cmdWriteOff->sizeHint().height();
    // Two rows of buttons: the store's documents, then the month's statement.
    const int top = m + line + m, room = h - top - 2 * bh - 4 * m;
    grdBalances->setGeometry(m, top, w - 2 * m, room * 3 / 5 - line);
    lblExpiry->setGeometry(m, grdBalances->y() + grdBalances->height(), w - 2 * m, line);
    grdMovement->setGeometry(m, lblExpiry->y() + line + m / 2, w - 2 * m, room - grdBalances->height() - line - m);
    // Sets buttons side by side from the left margin, each as wide as its own caption needs.
    const auto row = [&](std::initializer_list<QPushButton*> buttons, int y) {
        int x = m;
        for (QPushButton* b : buttons) {
            b->setGeometry(x, y, b->sizeHint().width(), bh);
            x += b->width() + m;
        }
    };
    row({cmdWriteOff, cmdExtra, cmdReturn, cmdCount, cmdUnpost, cmdTransfer, cmdClose}, h - 2 * bh - 2 * m);
    cboReport->setGeometry(m, h - bh - m, 260, bh);
    const int reportEnd = cboReport->x() + cboReport->width();
    // The second row starts after the report list and not at the margin, so it is laid out by its
    // own loop instead of row().
    int x2 = reportEnd + m;
    for (QPushButton* b : {cmdMonth, cmdMonthPdf, cmdMonthPrint, cmdEarlier}) {
        b->setGeometry(x2, h - bh - m, b->sizeHint().width(), bh);
        x2 += b->width() + m;
    }
}

// An empty list has no valid data and gives 0, which is also the id of the shared store.
qint32 StoreWindow::store() const { return cboStore->currentData().isValid() ? cboStore->currentData().toInt() : 0; }

// Reads the product's code back from the text of the code column, so that cell must stay a plain
// number with no grouping or unit. Answers 0 when no row is current or its code cell is not set
// yet; callers take 0 as nothing selected.
qint32 StoreWindow::selectedProduct() const
{
    const int r = grdBalances->currentRow();
    return r >= 0 && grdBalances->item(r, ColCode) ? grdBalances->item(r, ColCode)->text().toInt() : 0;
}

// Puts the heading and the ledger's remarks on lines of their own, parted by carriage returns;
// without remarks the heading stands alone.
QString StoreWindow::said(const QString& head, const QStringList& lines) const { return (QStringList{head} + lines).join(QChar(13)); }

// Rebuilds the balances for the store and date shown, then the expiry warnings, then the movement.
// The rows are made anew each time, so the counted cells start empty after every call.
void StoreWindow::Show_Balances()
{
    // setText does not emit editingFinished, so showing the person does not write the name back to
    // the store.
    txtPerson->setText(store::Own_Person(store()));
    // Must be read before the rows are cleared, since the selection is known only from the grid.
    const qint32 kept = selectedProduct();
    const QList<store::Balance> all = store::Balances(store(), dtpDate->date());
    grdBalances->setRowCount(0);
    for (const store::Balance& b : all) {
        const int r = grdBalances->rowCount();
        grdBalances->insertRow(r);
        grdBalances->setItem(r, ColName, fixedItem(b.name));
        grdBalances->setItem(r, ColCode, fixedItem(QString::number(b.kod), true));
        grdBalances->setItem(r, ColUnit, fixedItem(b.unit));
        grdBalances->setItem(r, ColQty, fixedItem(quantity(b.qty), true));
        grdBalances->setItem(r, ColValue, fixedItem(money(b.value), true));
        // A plain item on purpose: it keeps the editable flag, and Post_Count reads what is typed
        // here.
        auto* counted = new QTableWidgetItem(QString());
        counted->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdBalances->setItem(r, ColCounted, counted);
        // Comes after the row's cells are set, because making it current fires Show_Movement,
        // which reads the code from this row.
        if (b.kod == kept) grdBalances->setCurrentCell(r, ColName);
    }
    // The product selected before may not be among the new balances; the first row then takes its
    // place. With no rows at all nothing is current, and the movement stays empty.
    if (grdBalances->currentRow() < 0 && grdBalances->rowCount() > 0) grdBalances->setCurrentCell(0, ColName);
    fitColumns(grdBalances, {ColCode, ColUnit, ColQty, ColValue, ColCounted});
    // The batches to see to: past their date (only to be written off) or within the days set.
    QStringList warned;
    const QDate day = dtpDate->date();
    for (const store::BatchBalance& b : store::Batches(store(), day)) {
        // Batches without a date are passed over. With the day at 10.05 and 5 warning days, a
        // batch good until 15.05 is listed (5 is not more than 5) and one until 16.05 is not. One
        // of 09.05 gives -1, so it is listed too, as expired; one of 10.05 still counts as good.
        if (!b.expires.isValid() || day.daysTo(b.expires) > store::Expiry_Warning_Days()) continue;
        warned.append(b.name + (b.batch.isEmpty() ? QString() : QStringLiteral(" (") + b.batch + QLatin1Char(')')) +
                      (b.expires < day ? QStringLiteral(" — срок истёк ") : QStringLiteral(" — годна до ")) + b.expires.toString(QStringLiteral("dd.MM.yyyy")));
    }
    // The label has a single line for all the batches; the tooltip repeats them one under another.
    lblExpiry->setText(warned.isEmpty() ? QString() : QStringLiteral("Сроки годности: ") + warned.join(QStringLiteral("; ")));
    lblExpiry->setToolTip(warned.join(QChar(10)));
    // Called outright, so the movement follows a new store or date even where the current cell did
    // not change.
    Show_Movement();
}

// Clears the grid before looking for a product, so that without a selection no lines of an earlier
// product remain.
void StoreWindow::Show_Movement()
{
    grdMovement->setRowCount(0);
    const qint32 kod = selectedProduct();
    if (kod <= 0) return;
    const QDate to = dtpDate->date();
    // A start set later than the end is drawn back to it: from 20.05 with the date at 10.05 asks
    // for the single day 10.05.
    for (const store::Entry& e : store::Movement(store(), kod, qMin(dtpFrom->date(), to), to)) {
        const int r = grdMovement->rowCount();
        grdMovement->insertRow(r);
        // The order must match the headers given in the constructor. A zero quantity or sum leaves
        // its cell blank, while the running balance is written even when it is zero.
        const QStringList cells{e.date.toString(QStringLiteral("dd.MM.yyyy")), e.document, e.qty == 0 ? QString() : quantity(e.qty),
                                e.value == 0 ? QString() : money(e.value), quantity(e.balance), e.note};
        for (int c = 0; c < cells.size(); ++c) {
            auto* i = new QTableWidgetItem(cells[c]);
            // Columns 2 to 4 hold the figures: quantity, sum and balance.
            if (c >= 2 && c <= 4) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdMovement->setItem(r, c, i);
        }
    }
    fitColumns(grdMovement, {0, 2, 3, 4});
}

namespace {
// A quantity typed (a comma or a point), more than nothing; nothing when cancelled or wrong (said).
std::optional<double> askQuantity(const QString& prompt)
{
    const std::optional<QString> typed = prompts::input(prompt, Title, QString());
    // Cancelling and leaving the box empty end alike, without a message; only text that was typed
    // and is wrong gets one.
    if (!typed || typed->trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = helpers::Typed_Num(typed->trimmed(), &ok);
    // Written as !(v > 0) so that a value that is not a number is refused too, which v <= 0 would
    // let through.
    if (!ok || !(v > 0)) {
        prompts::message(QStringLiteral("Количество — число больше нуля: ") + typed->trimmed(), Title, prompts::Icon::Warning, prompts::Ok);
        return std::nullopt;
    }
    return v;
}
} // namespace

// The user types a plain positive quantity and the -1 makes it an outgoing one. The empty number
// leaves the kind to serve for the document's key, and the last argument makes One_Line insist on
// a reason.
void StoreWindow::Write_Off()
{
    One_Line(QStringLiteral("Списание"), QStringLiteral("Списать «%1», количество:"), -1, QString(), true);
}

// The +1 brings the quantity back in; with neither number nor reason, the line's note stays empty.
void StoreWindow::Return_Products() { One_Line(QStringLiteral("Возврат"), QStringLiteral("Вернуть на склад «%1», количество:"), 1, QString(), false); }

// Goes out like a write-off but asks no reason: the number given here serves as the line's note
// and as the base of the document's key.
void StoreWindow::Extra_Issue()
{
    // An issue of the day as its requisition is: the month's statement counts it on that day.
    One_Line(QStringLiteral("Расход"), QStringLiteral("Дозаказ «%1», количество:"), -1, QStringLiteral("дозаказ"), false);
}

// The common course of the three one-product documents: take the selected product, ask the
// quantity, ask the reason if one is due, post, redraw. The sign is applied to the typed quantity,
// so 2.5 with -1 is posted as -2.5. The prompt must hold a %1 for the product's name. Nothing
// reaches the ledger until every question is answered.
void StoreWindow::One_Line(const QString& kind, const QString& prompt, int sign, const QString& number, bool withReason)
{
    const qint32 kod = selectedProduct();
    // The cast drops the button answered, so that telling the user and leaving fit in one
    // statement; the other handlers do the same.
    if (kod <= 0) return void(prompts::message(QStringLiteral("Выберите продукт"), Title, prompts::Icon::Information, prompts::Ok));
    // A code above 0 was read from the current row, so that row is there.
    const QString name = grdBalances->item(grdBalances->currentRow(), ColName)->text();
    const std::optional<double> qty = askQuantity(prompt.arg(name));
    if (!qty) return;
    QString note = number;
    if (withReason) {
        const std::optional<QString> reason = prompts::input(QStringLiteral("Причина списания:"), Title, QString());
        // Cancelling the reason drops the whole document without a word, while a blank reason is
        // refused with a message.
        if (!reason) return;
        if (reason->trimmed().isEmpty())
            return void(prompts::message(QStringLiteral("Списание без причины не проводится."), Title, prompts::Icon::Warning, prompts::Ok));
        note = reason->trimmed();
    }
    // Each such document is one of its own.
    const store::Document d{store::Unique_Key(number.isEmpty() ? kind : number), kind, number, dtpDate->date(), store(),
                            {{kod, sign * *qty, std::nullopt, note}}};
    // On a refusal the ledger's own reason is shown and the grids stay as they are; they are
    // redrawn only after a posting.
    const store::Result r = store::Post(d);
    if (!r.done) return void(prompts::message(QStringLiteral("Не проведено: ") + r.why, Title, prompts::Icon::Warning, prompts::Ok));
    prompts::message(said(d.name() + QStringLiteral(" — проведено."), r.said), Title, prompts::Icon::Information, prompts::Ok);
    Show_Balances();
}

// Gathers the counted column first and posts only if every filled cell can be read, so a count
// never goes in by halves. A blank cell means the product was not counted and is left out.
void StoreWindow::Post_Count()
{
    QList<QPair<qint32, double>> counted;
    QStringList wrong;
    for (int r = 0; r < grdBalances->rowCount(); ++r) {
        const QString typed = grdBalances->item(r, ColCounted) ? grdBalances->item(r, ColCounted)->text().trimmed() : QString();
        if (typed.isEmpty()) continue;
        bool ok = false;
        const double v = helpers::Typed_Num(typed, &ok);
        // Zero is accepted here, unlike in askQuantity: a product may be counted and found to be
        // gone. All wrong cells are collected, so the user sees them in one message.
        if (!ok || v < 0) wrong.append(grdBalances->item(r, ColName)->text() + QStringLiteral(": «") + typed + QStringLiteral("» — не количество"));
        else counted.append({grdBalances->item(r, ColCode)->text().toInt(), v});
    }
    if (!wrong.isEmpty())
        return void(prompts::message(said(QStringLiteral("Инвентаризация не проведена:"), wrong), Title, prompts::Icon::Warning, prompts::Ok));
    if (counted.isEmpty())
        return void(prompts::message(QStringLiteral("Впишите в столбец «Фактически» пересчитанное количество."), Title, prompts::Icon::Information,
                                     prompts::Ok));
    // The time goes in as digits, 14:30:05 as 143005, which gives two counts on the same date
    // different marks if they are a second or more apart.
    const store::Document d = store::Count(store(), dtpDate->date(), QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")), counted);
    // Only differences from the book become lines, so a document without lines means the count
    // agrees and there is nothing to post.
    if (d.lines.isEmpty())
        return void(prompts::message(QStringLiteral("Расхождений нет: всё сходится с книгой."), Title, prompts::Icon::Information, prompts::Ok));
    const store::Result r = store::Post(d);
    if (!r.done) return void(prompts::message(QStringLiteral("Инвентаризация не проведена: ") + r.why, Title, prompts::Icon::Warning, prompts::Ok));
    prompts::message(said(d.name() + QStringLiteral(" проведена."), r.said), Title, prompts::Icon::Information, prompts::Ok);
    Show_Balances();
}

void StoreWindow::Unpost()
{
    // Each pair holds the key the ledger knows the document by, then the name shown to the user.
    const QList<QPair<QString, QString>> docs = store::Posted_Documents(store());
    if (docs.isEmpty()) return void(prompts::message(QStringLiteral("На этом складе нет проведённых документов."), Title, prompts::Icon::Information, prompts::Ok));
    QStringList names;
    for (const auto& d : docs) names.append(d.second);
    const std::optional<QString> chosen = prompts::choose(Title, QStringLiteral("Отменить проведение документа"), names, names.first());
    if (!chosen) return;
    // The choice comes back as text and is traced to its key by position, which works because
    // names was filled in the order of docs. Text that is not in the list ends the matter quietly.
    const int at = int(names.indexOf(*chosen));
    if (at < 0) return;
    // A transfer goes out of both stores at once.
    const bool transfer = docs[at].first.startsWith(QStringLiteral("Перемещение "));
    // A transfer is undone by its key alone, with no store named, while other documents are undone
    // in the store shown. The prefix tested must stay the one that transfers' keys begin with.
    const store::Result r = transfer ? store::Unpost_Transfer(docs[at].first) : store::Unpost(store(), docs[at].first);
    if (!r.done) return void(prompts::message(QStringLiteral("Проведение не отменено: ") + r.why, Title, prompts::Icon::Warning, prompts::Ok));
    prompts::message(said(QStringLiteral("Проведение документа «") + *chosen + QStringLiteral("» отменено."), r.said), Title, prompts::Icon::Information,
                     prompts::Ok);
    Show_Balances();
}

// Moves the selected product to another point's store. The checks run before any question is
// asked: with a shared store, no product or no other point, there is nothing to ask about.
void StoreWindow::Transfer_Out()
{
    if (store::One_Store())
        return void(prompts::message(QStringLiteral("У всех точек один склад: перемещать некуда."), Title, prompts::Icon::Information, prompts::Ok));
    const qint32 kod = selectedProduct();
    if (kod <= 0) return void(prompts::message(QStringLiteral("Выберите продукт"), Title, prompts::Icon::Information, prompts::Ok));
    QStringList names;
    QList<qint32> ids;
    // names and ids grow together, so a position in one is good for the other; the store shown is
    // left out as a destination.
    for (const lists::Point& p : lists::Points())
        if (p.id != store()) names.append(p.name), ids.append(p.id);
    if (names.isEmpty()) return void(prompts::message(QStringLiteral("Другого склада нет."), Title, prompts::Icon::Information, prompts::Ok));
    const QString name = grdBalances->item(grdBalances->currentRow(), ColName)->text();
    const std::optional<QString> to = prompts::choose(Title, QStringLiteral("На склад какой точки переместить «") + name + QStringLiteral("»"), names, names.first());
    // Ensures that the position looked up for ids below exists; indexOf would give -1 for an
    // unlisted name.
    if (!to || !names.contains(*to)) return;
    // Both texts go in with one arg call. Chained calls would also fill in a %2 that happened to
    // stand in the product's name.
    const std::optional<double> qty = askQuantity(QStringLiteral("Переместить «%1» на склад «%2», количество:").arg(name, *to));
    if (!qty) return;
    // The quantity is passed as typed, above zero, with no sign applied here as One_Line does.
    const store::Result r = store::Transfer(store(), ids[names.indexOf(*to)], dtpDate->date(), QString(), {{kod, *qty}});
    if (!r.done) return void(prompts::message(QStringLiteral("Не проведено: ") + r.why, Title, prompts::Icon::Warning, prompts::Ok));
    prompts::message(said(QStringLiteral("Перемещение на склад «") + *to + QStringLiteral("» проведено."), r.said), Title, prompts::Icon::Information, prompts::Ok);
    Show_Balances();
}

// One button for both directions: the month of the chosen date is closed if open and opened if
// closed, so 17.03.2025 stands for the whole of 03.2025. Either way the user is asked first, and
// anything but Yes leaves the month as it was.
void StoreWindow::Close_Month()
{
    const QDate d = dtpDate->date();
    const QString month = d.toString(QStringLiteral("MM.yyyy"));
    QString why;
    if (store::Month_Closed(store(), d)) {
        if (prompts::message(QStringLiteral("Месяц ") + month + QStringLiteral(" закрыт. Открыть его снова?"), Title, prompts::Icon::Question,
                             prompts::Yes | prompts::No) != prompts::Yes)
            return;
        // On failure the reason comes back through why, which is read only then.
        if (!store::Reopen_Month(store(), d.year(), d.month(), &why))
            return void(prompts::message(QStringLiteral("Месяц не открыт: ") + why, Title, prompts::Icon::Warning, prompts::Ok));
        return void(prompts::message(QStringLiteral("Месяц ") + month + QStringLiteral(" открыт."), Title, prompts::Icon::Information, prompts::Ok));
    }
    if (prompts::message(QStringLiteral("Закрыть месяц ") + month + QStringLiteral("? Документы с датой в нём не будут проводиться и отменяться, пока месяц не откроют снова."),
                         Title, prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes)
        return;
    if (!store::Close_Month(store(), d.year(), d.month(), &why))
        return void(prompts::message(QStringLiteral("Месяц не закрыт: ") + why, Title, prompts::Icon::Warning, prompts::Ok));
    prompts::message(QStringLiteral("Месяц ") + month + QStringLiteral(" закрыт."), Title, prompts::Icon::Information, prompts::Ok);
}

// Combines the report chosen in the list with the way out asked for. Calc opens its preview and
// returns early; for PDF and printing the branches only prepare a writer and the parts of a name,
// and the end of the method uses them.
void StoreWindow::Month_Statement(MonthHow how)
{
    const QDate d = dtpDate->date();
    const QString point = cboStore->currentText();
    const int report = cboReport->currentIndex();
    docs::Writer write;
    QStringList name;
    if (report == 0) {
        const store::MonthIssues m = store::Month_Issues(store(), d.year(), d.month());
        if (m.products.isEmpty())
            return void(prompts::message(QStringLiteral("За этот месяц со склада ничего не выдано по меню-требованиям."), Title, prompts::Icon::Information,
                                         prompts::Ok));
        if (how == MonthHow::Calc) return docs::Preview_Month_Statement(m, d.year(), d.month(), point);
        // Captures copies, so the writer depends neither on this method's locals nor on what the
        // window shows when it is called.
        write = [m, d, point](const QString& file, QString* why) { return docs::Month_Statement_To_File(m, d.year(), d.month(), point, file, why); };
        name = {d.toString(QStringLiteral("yyyy-MM")), point, QStringLiteral("ведомость 0504038")};
    } else {
        docs::StoreTable t;
        if (report == 1) {
            t = docs::Balances_Table(store::Balances(store(), d), point, d);
            // The year comes first, so names sorted as text fall in order of date.
            name = {d.toString(QStringLiteral("yyyy-MM-dd")), point, QStringLiteral("остатки")};
        } else {
            const qint32 kod = selectedProduct();
            if (kod <= 0) return void(prompts::message(QStringLiteral("Выберите продукт"), Title, prompts::Icon::Information, prompts::Ok));
            const int r = grdBalances->currentRow();
            // The same limits as in Show_Movement, so the table covers the period seen in the
            // grid.
            t = docs::Movement_Table(store::Movement(store(), kod, qMin(dtpFrom->date(), d), d), point, grdBalances->item(r, ColName)->text(),
                                     grdBalances->item(r, ColUnit)->text());
            name = {d.toString(QStringLiteral("yyyy-MM-dd")), point, grdBalances->item(r, ColName)->text(), QStringLiteral("движение")};
        }
        if (t.rows.isEmpty()) return void(prompts::message(QStringLiteral("Нечего показать."), Title, prompts::Icon::Information, prompts::Ok));
        if (how == MonthHow::Calc) return docs::Preview_Store_Table(t);
        write = [t](const QString& file, QString* why) { return docs::Store_Table_To_File(t, file, why); };
    }
    // Reached only for PDF and printing. If it answers false, the method ends without a message of
    // its own.
    if (!docs::Start_Office()) return;
    // Printing takes the name as one text joined by spaces, saving takes its parts; both call for
    // the file through the same writer.
    if (how == MonthHow::Print) docs::Print_Document(name.join(QLatin1Char(' ')), Title, write);
    else docs::Save_Pdf_Document(name, Title, write);
}

void StoreWindow::Receive_Earlier()
{
    // What will be taken is said before the question: a store with movements takes only the
    // supplies dated before its first one.
    const QDate first = store::First_Movement(store());
    // Empty when the store has no movements yet; the texts below use it only when the date is
    // valid.
    const QString since = first.toString(QStringLiteral("dd.MM.yyyy"));
    const int n = store::Earlier_Supplies(store());
    // Nothing to take ends here, before the question, and the message tells a store with movements
    // from one without.
    if (n == 0)
        return void(prompts::message(first.isValid() ? QStringLiteral("Поставок, записанных раньше первого движения склада (") + since + QStringLiteral("), нет.")
                                                     : QStringLiteral("Прежних поставок нет."),
                                     Title, prompts::Icon::Information, prompts::Ok));
    const QString which = first.isValid() ? QStringLiteral("записанные датой раньше первого движения склада (") + since + QStringLiteral(")")
                                          : QStringLiteral("все записанные прежде");
    if (!prompts::asked(QStringLiteral("На склад «") + cboStore->currentText() + QStringLiteral("» будут приняты поставки, ") + which + QStringLiteral(": строк — ") +
                            QString::number(n) + QStringLiteral(", каждая в свой день и по своей цене. Остатки потом сверьте инвентаризацией. Принять?"),
                        Title))
        return;
    const store::Result r = store::Receive_Earlier_Supplies(store());
    // Sent before the result is looked at, so listeners read the store anew even after a refusal.
    // This window listens as well, so its balances are redrawn before the message appears.
    emit WindowEvents::instance().storeChanged();
    if (!r.done) return void(prompts::message(QStringLiteral("Поставки не приняты: ") + r.why, Title, prompts::Icon::Warning, prompts::Ok));
    // Keeps the message to a readable length: of 27 lines, the first 20 are shown, followed by one
    // saying that 7 more products remain.
    QStringList shown = r.said.mid(0, 20);
    if (r.said.size() > 20) shown.append(QStringLiteral("… и ещё продуктов: ") + QString::number(r.said.size() - 20));
    prompts::message(said(QStringLiteral("Прежние поставки приняты на склад."), shown), Title, prompts::Icon::Information, prompts::Ok);
    Show_Balances();
}

QWidget* StoreWindow::Main_Control() const { return grdBalances; }
