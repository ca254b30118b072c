/*
 * Takes in a supplier's delivery note, typed by hand or read from an electronic invoice, and
 * stores it as supplies together with a store's receipt. Both ways of filling the table go through
 * Add_Line, which gives each cell its item and keeps the code chosen beside the text, under
 * CodeRole. Save_Supply reads the rows back, stores nothing while a row has a fault, asks about
 * doubtful units and products, and clears the table once the note is stored. Load_Lists has to run
 * before the first Add_Line, because a new row takes its unit and product from the lists it fills.
 * lineBlank decides what counts as typed for adding, saving and closing alike.
 */
#include "ui/supplies/supply_window.h"
#include "core/school/cycle.h"
#include "core/store/orders.h"
#include "core/store/invoice_xml.h"
#include "ui/shell/date_box.h"
#include "core/store/ledger.h"
#include "core/model/reference_lists.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/model/products.h"
#include "core/model/supplies.h"
#include "core/costing/units.h"
#include "core/app/settings_store.h"
#include "ui/shell/components.h"
#include "ui/shell/window_events.h"
#include "ui/shell/choice_delegate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QAbstractItemView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


namespace {

const QString Title = QStringLiteral("Поставка");
// The role under which a product or unit cell holds its code; the text is for the reader only.
// Add_Line and From_Invoice write it, the choice delegates are given it, and Save_Supply reads the
// code from it, so text set without it leaves the old code in force.
constexpr int CodeRole = Qt::UserRole + 1;

// True when the text is a number. The target is overwritten even when it is not, so a caller may
// use the value only after true.
bool number(const QString& text, double* v)
{
    bool ok = false;
    *v = helpers::Typed_Num(text, &ok);
    return ok;
}

// A list of (text, code) as the choice cells take it.
QList<QPair<QString, QVariant>> asChoices(const QList<QPair<QString, qint32>>& list)
{
    QList<QPair<QString, QVariant>> out;
    for (const auto& c : list) out.append({c.first, c.second});
    return out;
}

} // namespace

// Builds the controls and their connections but fills no list; that waits for Form_Load. The
// fields belong to m_body, so they go when the window goes.
SupplyWindow::SupplyWindow(QWidget* parent) : ChildWindow(Title, false, parent)
{
    setObjectName(QStringLiteral("frmPostavka"));
    m_body = new QWidget(this);
    Set_Body(m_body);
    auto* box = new QVBoxLayout(m_body);
    auto* head = new QHBoxLayout;
    // The buddy lets the letter marked with & in the label move the focus to its field. The order
    // of the calls is the order of the fields in the row.
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, m_body);
        l->setBuddy(buddy);
        head->addWidget(l);
        head->addWidget(buddy);
    };
    dtpDate = new QDateEdit(QDate::currentDate(), m_body);
    Date_Box_Typing(dtpDate);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    label(QStringLiteral("&Дата"), dtpDate);
    cboSel = new QComboBox(m_body);
    cboSel->setObjectName(QStringLiteral("cboSel"));
    cboSel->setMinimumWidth(220);
    label(QStringLiteral("&Поставщик"), cboSel);
    txtNom = new QLineEdit(m_body);
    txtNom->setObjectName(QStringLiteral("txtNom"));
    txtNom->setMaxLength(20);
    // Wide enough for a number as suppliers write them ("ХЗ-0412/24").
    txtNom->setMinimumWidth(txtNom->fontMetrics().horizontalAdvance(QStringLiteral("ХЗ-000000/00")) + 16);
    label(QStringLiteral("Накладная &№"), txtNom);
    cboStore = new QComboBox(m_body);
    cboStore->setObjectName(QStringLiteral("cboStore"));
    cboStore->setMinimumContentsLength(12);
    label(QStringLiteral("&Склад"), cboStore);
    head->addStretch();
    box->addLayout(head);

    tblLines = new QTableWidget(0, Columns, m_body);
    tblLines->setObjectName(QStringLiteral("tblLines"));
    // The headings stand in the order of the enum Column, eight for its eight columns; a column
    // added there needs its heading at the same place here.
    tblLines->setHorizontalHeaderLabels(
        {QStringLiteral("Продукт"), QStringLiteral("Количество"), QStringLiteral("Ед."), QStringLiteral("Цена"), QStringLiteral("Наценка, %"),
         QStringLiteral("Партия"), QStringLiteral("Годен до"), QStringLiteral("ВСД")});
    tblLines->horizontalHeader()->setSectionResizeMode(ColProduct, QHeaderView::Stretch);
    tblLines->verticalHeader()->hide();
    tblLines->setSelectionMode(QAbstractItemView::SingleSelection);
    tblLines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The delegate is given a function rather than the list, because productChoices is still empty
    // here and is filled later by Load_Lists. The table does not own the delegates set on it, so
    // each has the table as its parent to be deleted with it.
    tblLines->setItemDelegateForColumn(ColProduct, new ChoiceDelegate([this](const QModelIndex&) { return asChoices(productChoices); }, CodeRole, tblLines));
    tblLines->setItemDelegateForColumn(ColUnit, new ChoiceDelegate([this](const QModelIndex&) { return asChoices(unitChoices); }, CodeRole, tblLines));
    for (int c : {ColQuantity, ColPrice, ColMarkup}) tblLines->setItemDelegateForColumn(c, new NumberDelegate(tblLines));
    // The filter sits on the table itself, so that eventFilter gets the keys pressed while no cell
    // is being edited.
    tblLines->installEventFilter(this);
    box->addWidget(tblLines, 1);

    // Line_Buttons makes the three buttons and sets the pointers, so the connections must come
    // after it.
    box->addLayout(Line_Buttons(m_body, QStringLiteral("&Записать поставку"), &cmdAddLine, &cmdDelLine, &cmdSave));
    // The clicked signal carries a bool, which a direct connection would pass to Add_Line as a
    // product code; the lambda drops it.
    connect(cmdAddLine, &QPushButton::clicked, this, [this] { Add_Line(); });
    connect(cmdDelLine, &QPushButton::clicked, this, &SupplyWindow::Del_Line);
    connect(cmdSave, &QPushButton::clicked, this, &SupplyWindow::Save_Supply);
    cmdInvoice = new QPushButton(QStringLiteral("Из &УПД..."), m_body);
    cmdInvoice->setObjectName(QStringLiteral("cmdInvoice"));
    cmdInvoice->setToolTip(QStringLiteral("Заполнить накладную из электронного УПД поставщика (XML)"));
    // Added after the stretch, so the button stands at the right end of the row, apart from the
    // note's fields.
    head->addWidget(cmdInvoice);
    connect(cmdInvoice, &QPushButton::clicked, this, &SupplyWindow::From_Invoice);
}

// Works in two stages. First the supplier and each line's product are settled, with questions
// where the invoice alone is not enough, and the window is left as it was if any step is given up.
// Only then are the fields and the table filled. The note itself is not stored here; that is left
// to Save_Supply.
void SupplyWindow::From_Invoice()
{
    const std::optional<QString> file = prompts::openFile(QStringLiteral("Электронный УПД поставщика"), QString(), QStringLiteral("УПД (*.xml)"));
    if (!file) return;
    QStringList faults;
    const std::optional<upd::Invoice> inv = upd::Read_File(*file, &faults);
    if (!inv) return void(prompts::message(QStringLiteral("УПД не прочитан:") + QChar(13) + faults.join(QChar(13)), Title, prompts::Icon::Warning, prompts::Ok));
    upd::Matched m = upd::Match(*inv);
    QString why;
    // A supplier of the base without its ИНН: chosen once, the invoice's numbers written to it.
    if (!m.supplier) {
        // names and ids grow in step, so the position of the name chosen gives the supplier's
        // code.
        QStringList names;
        QList<qint32> ids;
        for (const NamedCode& n : Supplier_List()) names.append(n.name), ids.append(n.code);
        const std::optional<QString> chosen = prompts::choose(Title, QStringLiteral("Поставщик с ИНН ") + inv->inn + QStringLiteral(" («") + inv->seller +
                                                                          QStringLiteral("») не найден. Кто это?"),
                                                              names, names.value(0));
        // An answer that is not among the names ends it too: indexOf would give -1, which is no
        // index into ids.
        if (!chosen || !names.contains(*chosen)) return;
        if (!upd::Set_Supplier_Tax_Numbers(ids[names.indexOf(*chosen)], inv->inn, inv->kpp, &why))
            return void(prompts::message(QStringLiteral("ИНН не записан: ") + why, Title, prompts::Icon::Warning, prompts::Ok));
        // Matched anew, because the supplier is now found by the numbers just written, and the
        // products may depend on who the supplier is.
        m = upd::Match(*inv);
    }
    // Each line no product is found for: matched by hand once, kept for the supplier's next.
    QStringList products;
    for (const auto& c : productChoices) products.append(c.first);
    for (int i = 0; i < inv->lines.size(); ++i) {
        // m.products runs parallel to the invoice's lines, with 0 where no product was found;
        // value(i) also gives 0 past the end of the list.
        if (m.products.value(i)) continue;
        const upd::Line& l = inv->lines[i];
        const std::optional<QString> chosen = prompts::choose(
            Title, QStringLiteral("Строка ") + QString::number(l.number) + QStringLiteral(": «") + l.name + QStringLiteral("»") +
                       (l.code.isEmpty() ? QString() : QStringLiteral(" (код ") + l.code + QLatin1Char(')')) + QStringLiteral(" — какой это продукт?"),
            products, products.value(0));
        // Giving up here leaves the window unchanged, but the matches kept for earlier lines stay
        // kept and need not be answered again.
        if (!chosen || !products.contains(*chosen)) return;
        if (!upd::Keep_Match(m.supplier, l, productChoices[products.indexOf(*chosen)].second, &why))
            return void(prompts::message(QStringLiteral("Сопоставление не сохранено: ") + why, Title, prompts::Icon::Warning, prompts::Ok));
    }
    // The answers went to Keep_Match and not into m, so a last match picks them up. Any fault
    // still left stops the filling before a field is touched.
    m = upd::Match(*inv);
    if (!m.faults.isEmpty()) return void(prompts::message(m.faults.join(QChar(13)), Title, prompts::Icon::Warning, prompts::Ok));
    // The note as the invoice has it, to be checked and written.
    dtpDate->setDate(inv->date);
    txtNom->setText(inv->number.left(20));
    if (const int at = cboSel->findData(m.supplier); at >= 0) cboSel->setCurrentIndex(at);
    // The rows in the table give way to those of the invoice. With none left at the start, the row
    // Add_Line has just filled is the last one, which is how it is found below.
    tblLines->setRowCount(0);
    const QList<SupplyLine> lines = upd::Supply_Lines(*inv, m);
    for (const SupplyLine& l : lines) {
        Add_Line(l.product);
        const int r = tblLines->rowCount() - 1;
        tblLines->item(r, ColQuantity)->setText(helpers::Num_Text(l.quantity));
        tblLines->item(r, ColPrice)->setText(helpers::Num_Text(l.price));
        // Text and code are set together, in place of the first unit of the list that Add_Line put
        // there.
        for (const auto& u : unitChoices)
            if (u.second == l.unit) {
                tblLines->item(r, ColUnit)->setText(u.first);
                tblLines->item(r, ColUnit)->setData(CodeRole, u.second);
            }
    }
    prompts::status(QStringLiteral("УПД № ") + inv->number + QStringLiteral(" от ") + inv->date.toString(QStringLiteral("dd.MM.yyyy")) +
                    QStringLiteral(": строк ") + QString::number(lines.size()) + QStringLiteral(", итого с НДС ") + helpers::Num_Text(inv->total));
}

// The lists come before the first line, which takes its unit from them.
void SupplyWindow::Form_Load()
{
    Restore_Geometry();
    Load_Lists();
    // Ready for the first line: the product is typed at once.
    Add_Line();
}

// The unit is left out on purpose: Add_Line fills it in, so with it no fresh row would ever count
// as blank. Spaces alone and a cell without an item count as empty.
bool SupplyWindow::lineBlank(int r) const
{
    for (int c : {ColProduct, ColQuantity, ColPrice, ColMarkup, ColBatch, ColExpires, ColVsd})
        if (tblLines->item(r, c) && !tblLines->item(r, c)->text().trimmed().isEmpty()) return false;
    return true;
}

// Each list is cleared before it is filled, so a second call does not double the entries.
void SupplyWindow::Load_Lists()
{
    cboSel->clear();
    for (const NamedCode& s : Supplier_List()) cboSel->addItem(s.name, s.code);
    // The stores a note may go to; the preferences' one first chosen.
    cboStore->clear();
    // A single common store is offered under the code 0, otherwise each point under its own id;
    // Save_Supply passes that code on as the store.
    if (store::One_Store()) cboStore->addItem(QStringLiteral("Общий склад"), 0);
    else
        for (const lists::Point& p : lists::Points()) cboStore->addItem(p.name, p.id);
    // findData gives -1 when the preferred store is not in the list, and the first entry is taken
    // then.
    cboStore->setCurrentIndex(qMax(0, cboStore->findData(store::Receiving_Store())));
    unitChoices.clear();
    for (const NamedCode& u : Unit_List()) unitChoices.append({u.name, u.code});
    // Each product under the name lists show, its code beside it.
    productChoices.clear();
    // With the code in the text, two products of one name still read differently. From_Invoice
    // needs that, as it turns the text chosen back into a code by its position in the list.
    for (const ProductName& p : Product_Names())
        productChoices.append({p.shown() + QStringLiteral(" (") + QString::number(p.code) + QLatin1Char(')'), p.code});
}

void SupplyWindow::Add_Line(qint32 product)
{
    // A product asked for fills the blank line at the end rather than adding one below it.
    int r = tblLines->rowCount();
    // With rows 0 to 2 and row 2 blank, a product asked for goes into row 2; if row 2 has
    // something typed, a row 3 is added. Without a product a new row is added in either case.
    if (product != 0 && r > 0 && lineBlank(r - 1)) --r;
    else tblLines->insertRow(r);
    // Each cell gets an item at once, because From_Invoice and Save_Supply use items of the row
    // without checking that they exist. In a blank row used again these replace the old items,
    // which the table deletes.
    for (int c = 0; c < Columns; ++c) tblLines->setItem(r, c, new QTableWidgetItem);
    for (int c : {ColQuantity, ColPrice, ColMarkup}) tblLines->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!unitChoices.isEmpty()) {
        tblLines->item(r, ColUnit)->setText(unitChoices.first().first);
        tblLines->item(r, ColUnit)->setData(CodeRole, unitChoices.first().second);
    }
    // A code not found in the list leaves the product cell empty.
    for (const auto& c : productChoices) {
        if (product == 0 || c.second != product) continue;
        tblLines->item(r, ColProduct)->setText(c.first);
        tblLines->item(r, ColProduct)->setData(CodeRole, c.second);
    }
    // The cursor goes to what is to be typed next: the quantity when the product is given,
    // otherwise the product.
    tblLines->setCurrentCell(r, product ? int(ColQuantity) : int(ColProduct));
    tblLines->setFocus();
}

// Without a current cell the row is -1 and nothing is removed. The table may be left with no rows
// at all.
void SupplyWindow::Del_Line()
{
    const int r = tblLines->currentRow();
    if (r >= 0) tblLines->removeRow(r);
}

// Returns true only when the note is stored; a fault, a question answered with no, or a failure to
// store gives false with the rows left as typed. closeEvent relies on this to keep the window
// open. The checks run from those that need the rows alone to those that ask the user, and storing
// comes last.
bool SupplyWindow::Save_Supply()
{
    // Every line read and checked first; every fault is said, each with its line, and nothing is stored.
    QList<SupplyLine> lines;
    QList<store::BatchMark> marks; // each line's batch
    // Needed because lines skips the blank and faulty rows, so its indexes are not those of the
    // table.
    QList<int> rowOf; // the table's row of each line
    QList<QPair<int, QString>> faults; // by the row they are on; -1 for the note
    const qint32 supplier = cboSel->currentIndex() >= 0 ? cboSel->currentData().toInt() : 0;
    auto fault = [&](int r, const QString& why) { faults.append({r, why}); };
    for (int r = 0; r < tblLines->rowCount(); ++r) {
        auto text = [&](int c) { return tblLines->item(r, c) ? tblLines->item(r, c)->text().trimmed() : QString(); };
        if (lineBlank(r)) continue; // an empty line is no line
        SupplyLine l;
        l.product = tblLines->item(r, ColProduct)->data(CodeRole).toInt();
        l.unit = tblLines->item(r, ColUnit)->data(CodeRole).toInt();
        QString why;
        // The markup is read into v first, so that l.markup is set only by a proper number. It is
        // the one number that may be left empty.
        double v = 0;
        // In the order of the columns: the product first.
        if (l.product <= 0) why = QStringLiteral("не выбран продукт");
        else if (!number(text(ColQuantity), &l.quantity)) why = QStringLiteral("количество должно быть числом");
        else if (!number(text(ColPrice), &l.price)) why = QStringLiteral("цена должна быть числом");
        else if (!text(ColMarkup).isEmpty()) {
            if (number(text(ColMarkup), &v)) l.markup = v;
            else why = QStringLiteral("наценка должна быть числом");
        }
        // The batch's day as typed: ДД.ММ.ГГГГ (or ДД.ММ.ГГ).
        store::BatchMark mark{text(ColBatch), {}, text(ColVsd)};
        if (why.isEmpty() && !text(ColExpires).isEmpty()) {
            // The first form that fits wins: 5.3.2025 fails the first and is read by the second,
            // 05.03.25 only by the third.
            for (const QString& form : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("dd.MM.yy")})
                if (!mark.expires.isValid()) mark.expires = QDate::fromString(text(ColExpires), form);
            // Qt reads a year of two digits as 19xx, so 05.03.25 comes out as 1925 and becomes
            // 2025 here.
            if (mark.expires.isValid() && mark.expires.year() < 2000) mark.expires = mark.expires.addYears(100);
            if (!mark.expires.isValid()) why = QStringLiteral("срок годности «") + text(ColExpires) + QStringLiteral("» не дата ДД.ММ.ГГГГ");
            else if (mark.expires < dtpDate->date()) why = QStringLiteral("срок годности истёк до поставки: ") + mark.expires.toString(QStringLiteral("dd.MM.yyyy"));
        }
        if (!why.isEmpty()) {
            // The chain of checks stops at the first thing wrong, so a row gives one fault here.
            // It stays out of lines, and Supply_Problems does not see it.
            fault(r, why);
            continue;
        }
        lines.append(l);
        marks.append(mark);
        rowOf.append(r);
    }
    for (const SupplyFault& f : Supply_Problems(supplier, lines)) fault(f.line < 0 ? -1 : rowOf[f.line], f.why);
    if (!faults.isEmpty()) {
        // Two passes found the faults, so they are put in the order of the table, with those of
        // the whole note (-1) first. The sort is stable, so faults of one row keep the order they
        // were found in.
        std::stable_sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList said;
        for (const auto& [r, why] : faults)
            said.append(r < 0 ? why.left(1).toUpper() + why.mid(1) : QStringLiteral("Строка ") + QString::number(r + 1) + QStringLiteral(": ") + why);
        prompts::message(said.join(QChar(13)) + QChar(13) + QStringLiteral("Поставка не записана."), Title, prompts::Icon::Warning, prompts::Ok);
        // The cursor goes to the first row at fault. When only the note itself is at fault there
        // is no such row, and it stays where it was.
        for (const auto& f : faults)
            if (f.first >= 0) return tblLines->setCurrentCell(f.first, 0), false;
        return false;
    }
    // A unit whose factor looks turned round would put every price in it a millionfold off.
    QStringList turned;
    for (const units::Unit& u : units::All())
        for (const SupplyLine& l : lines)
            if (l.unit == u.id) {
                // A unit is examined once however many lines use it, thanks to the break below,
                // and the same text is not listed twice.
                if (const QString p = units::Factor_Problem(u.designation, u.factor); !p.isEmpty() && !turned.contains(p)) turned.append(p);
                break;
            }
    if (!turned.isEmpty() &&
        prompts::message(QStringLiteral("Проверьте единицы измерения (меню Базы → Единицы измерения):") + QChar(13) + turned.join(QChar(13)) + QChar(13) +
                             QStringLiteral("Записать поставку так?"),
                         Title, prompts::Icon::Warning, prompts::Yes | prompts::No) != prompts::Yes)
        return false;
    // The note is the store's receipt too, in the same transaction.
    const qint32 into = cboStore->currentIndex() >= 0 ? cboStore->currentData().toInt() : store::Receiving_Store();
    // A school's store takes what children must not eat only after a question naming the rule.
    QList<qint32> kods;
    for (const SupplyLine& l : lines) kods.append(l.product);
    if (const QStringList forbidden = cycle::Forbidden_For_School(into, kods);
        !forbidden.isEmpty() && prompts::message(QStringLiteral("Запрещены в детском питании:") + QChar(13) + forbidden.join(QChar(13)) + QChar(13) +
                                                     QStringLiteral("Принять их на склад школы?"),
                                                 Title, prompts::Icon::Warning, prompts::Yes | prompts::No) != prompts::Yes)
        return false;
    // The receipt is built from the same date, supplier, number and lines as the supply itself, so
    // the two agree. marks has one entry for each of lines, in the same order, and must be kept
    // so.
    const SupplyOutcome out =
        Record_Supply(dtpDate->date(), supplier, txtNom->text(), lines, store::Supply_Receipt(into, dtpDate->date(), supplier, txtNom->text(), lines, marks));
    if (!out.stored) {
        prompts::message(QStringLiteral("Поставка не записана: ") + out.error, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    const QString told = QStringLiteral("Поставка от ") + dtpDate->date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
                         cboSel->currentText() + QStringLiteral(" записана: новых цен — ") + QString::number(out.added) +
                         QStringLiteral(", обновлено — ") + QString::number(out.replaced) + QStringLiteral("; принята на склад.");
    // Checked against the order sent for that day, its differences named.
    const QStringList apart = orders::Against_Order(into, supplier, dtpDate->date(), lines);
    prompts::message(apart.isEmpty() ? told : told + QChar(13) + QStringLiteral("Отличия от заказа:") + QChar(13) + apart.join(QChar(13)), Title,
                     apart.isEmpty() ? prompts::Icon::Information : prompts::Icon::Warning, prompts::Ok);
    prompts::status(told);
    // A product now supplied by several suppliers costs 0 in every dish until it is said whose
    // price it takes: asked at once, while the note is in front of the user.
    QList<qint32> products;
    for (const SupplyLine& l : lines) products.append(l.product);
    for (const UnchosenPrice& u : Unchosen_Prices(products)) {
        // Read again for each product, because the answers for the latest or the average price
        // hold for all products: once one is saved, the remaining products need no question.
        if (settings::Several_Suppliers() != settings::SeveralSuppliers::None) break;
        QStringList names;
        for (const NamedCode& n : u.suppliers) names.append(QStringLiteral("«") + n.name + QStringLiteral("»"));
        const QString own = QStringLiteral("Только цена поставщика «") + cboSel->currentText() + QStringLiteral("» (прежние цены других — в истории цен)");
        const QString latest = QStringLiteral("По последней поставке — для всех продуктов нескольких поставщиков");
        const QString average = QStringLiteral("Средняя цена поставщиков — для всех таких продуктов");
        const QString keep = QStringLiteral("Оставить как есть: блюда с продуктом будут без цены");
        const std::optional<QString> c = prompts::choose(
            QStringLiteral("Цена продукта нескольких поставщиков"),
            QStringLiteral("У продукта «") + u.name + QStringLiteral("» теперь поставщиков: ") + QString::number(u.suppliers.size()) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral("), и калькуляции не сказано, чью цену брать: блюда с ним будут стоить 0,00. Какую цену брать?"),
            {own, latest, average, keep}, own);
        QString why;
        // Keeping things as they are, or closing the question, matches none of the branches, so
        // nothing changes. A failure to drop the other suppliers' prices is told, but the stored
        // note stands and the next product is asked about.
        if (c == own) {
            if (!Keep_Only_Supplier(u.product, supplier, &why))
                prompts::message(QStringLiteral("Цены других поставщиков не убраны: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        } else if (c == latest) {
            settings::keys::SeveralSuppliers.save(1);
        } else if (c == average) {
            settings::keys::SeveralSuppliers.save(2);
        }
    }
    // Ready for the next note. The date, supplier and store stay as they were, while the rows go,
    // so the same lines are not stored twice.
    tblLines->setRowCount(0);
    txtNom->clear();
    Add_Line();
    // Windows that show prices show the new ones at once.
    emit WindowEvents::instance().pricesChanged();
    return true;
}

// Returning true keeps the key from the table's own handling; whatever is not dealt with here goes
// on to the base class.
bool SupplyWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tblLines && event->type() == QEvent::KeyPress) { // while a cell is edited its editor has the keys
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) return Add_Line(), true;
        if (key == Qt::Key_Delete) return Del_Line(), true;
        // Enter on a cell opens it, the unit's list too, as typing does the others.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tblLines->currentItem()) {
            tblLines->editItem(tblLines->currentItem());
            // The unit's few choices shown at once, to pick with the arrows.
            if (tblLines->currentColumn() == ColUnit)
                QTimer::singleShot(0, this, [this] {
                    for (QComboBox* box : tblLines->viewport()->findChildren<QComboBox*>())
                        if (box->isVisible()) box->showPopup();
                });
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void SupplyWindow::closeEvent(QCloseEvent* e)
{
    // Typed lines not stored are asked about, as a menu or a product is.
    bool typed = false;
    // A row with nothing but the unit that Add_Line put in is blank, so an untouched window closes
    // without a question.
    for (int r = 0; r < tblLines->rowCount(); ++r) typed = typed || !lineBlank(r);
    if (typed) {
        const auto answer = prompts::message(QStringLiteral("Записать поставку?"), Title, prompts::Icon::Question,
                                             prompts::Yes | prompts::No | prompts::Cancel);
        // The window stays open on Cancel, and also on Yes when Save_Supply returns false, so the
        // rows can be corrected. On No they are dropped.
        if (answer == prompts::Cancel || (answer == prompts::Yes && !Save_Supply())) return e->ignore();
    }
    ChildWindow::closeEvent(e);
}

QWidget* SupplyWindow::Main_Control() const { return tblLines; }
