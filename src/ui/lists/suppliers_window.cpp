/*
 * Shows the suppliers in an editable grid and writes each change straight to the stored list
 * through the lists functions. Column 1 holds the name, column 2 the comment and hidden column 3
 * the ID; an empty ID marks a row not stored yet, and much of the code branches on that. Editing
 * goes through one shared text box: requestEdit lays it over a cell, the event filter ends or
 * cancels the edit by key, and commitEdit stores the text. Form_Load must build the columns before
 * Load_Data fills them, and the last sort column travels in the grid's tag and in the settings.
 */
#include "ui/lists/suppliers_window.h"
#include "ui/shell/window_events.h"

#include <QTimer>
#include "core/model/reference_lists.h"

#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

QWidget* frmPostavshiki::Main_Control() const { return sgrPostav; }

using namespace settings;

// Builds the grid, its popup menu and the one text box that serves as cell editor, then wires the
// grid's callbacks to the methods below. Columns and rows come later, in Form_Load.
frmPostavshiki::frmPostavshiki(QWidget* parent) : ChildWindow(QStringLiteral("Поставщики"), false, parent, false)
{
    setObjectName(QStringLiteral("frmPostavshiki"));
    auto* body = new QWidget(this);
    Set_Body(body);
    sgrPostav = new Grid(body);
    sgrPostav->setObjectName(QStringLiteral("sgrPostav"));
    // The grid fills the window, a small margin around it.
    auto* box = new QVBoxLayout(body);
    const int m = Twips_To_Px(100, this);
    box->setContentsMargins(m, m, m, m);
    box->addWidget(sgrPostav);
    cPPostav = new PopupMenu(sgrPostav);
    cPPostav->onClick = [this](int i) { cPPostav_Click(i); };
    sgrPostav->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) popup(false);
    };
    // Keyboard equivalents of the mouse: the Menu key opens the popup at the grid, Insert and
    // Delete run its commands without opening it.
    sgrPostav->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Menu) {
            if (sgrPostav->SelectedRow() >= 1 && sgrPostav->SelectionCount() > 0) popup(true);
            key = 0;
        } else if (key == 13 && sgrPostav->SelectedRow() >= 1) { // Enter, as the grid reports it
            // The column is clamped to the two editable ones: a selection in column 0 edits the
            // name, one in column 3 the comment.
            sgrPostav->RequestEdit(sgrPostav->SelectedRow(), qBound(1, sgrPostav->SelectedCol(), 2));
            key = 0;
        } else if (key == Qt::Key_Insert) { // the popup's commands by their keys too
            cPPostav_Click(1);
            key = 0;
        } else if (key == Qt::Key_Delete) {
            if (sgrPostav->SelectedRow() >= 1) cPPostav_Click(2);
            key = 0;
        }
    };
    // Typing a name finds it (case and ё aside), as a list lets one look.
    sgrPostav->searchColumn = 1;
    sgrPostav->onRequestEdit = [this](int r, int c, bool& refuse) { requestEdit(r, c, refuse); };
    sgrPostav->onCommitEdit = [this](int r, int c) { commitEdit(r, c); };
    sgrPostav->onColumnClick = [this](int c) { Sort_By(c); };
    // Cancelling also removes a row that never got a name, so Esc after adding a supplier leaves
    // the grid as it was.
    sgrPostav->onCancelEdit = [this] {
        txtEdit->hide();
        dropUnnamed();
        sgrPostav->setFocus();
    };
    txtEdit = new QLineEdit(body);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->hide();
    // The form sees the editor's keys before the editor does; eventFilter depends on this.
    txtEdit->installEventFilter(this);
}

bool frmPostavshiki::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Hiding the box does not clear it: commitEdit still reads the typed text from it
            // afterwards.
            txtEdit->hide();
            sgrPostav->EndEdit();
            sgrPostav->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            sgrPostav->CancelEdit();
            return true;
        }
        // Tab stores the cell and goes on to the comment, as a form's fields do: what is typed
        // next never lands in another row.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The position is read before EndEdit, because storing the cell can reload the grid or
            // remove the row.
            const int row = sgrPostav->SelectedRow(), col = sgrPostav->SelectedCol();
            txtEdit->hide();
            sgrPostav->EndEdit();
            sgrPostav->setFocus();
            // Tab in column 1 gives 2 and opens the comment; Tab in column 2 gives 3, and Backtab
            // in column 1 gives 0, so both just store the cell. The check below also stops when
            // the row has gone or still has no ID, as after an empty name.
            const int next = key == Qt::Key_Tab ? col + 1 : col - 1;
            if (row >= 1 && row <= sgrPostav->Rows() && next >= 1 && next <= 2 && !sgrPostav->CellText(row, 3).isEmpty())
                sgrPostav->RequestEdit(row, next);
            return true;
        }
    }
    // Accepting the override makes Qt deliver Tab as an ordinary key press, which the branch above
    // then handles, instead of trying it as a shortcut.
    if (watched == txtEdit && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

// Decides whether a cell may be edited and, if so, places the editor over it, filled with the
// cell's text and fully selected.
void frmPostavshiki::requestEdit(int row, int col, bool& refuse)
{
    // Refused until proven editable, so each early return below leaves the request refused.
    refuse = true;
    if (col != 1 && col != 2) return;
    // A comment needs a stored supplier to belong to. The nested request opens the name cell while
    // this one stays refused.
    if (col == 2 && sgrPostav->CellText(row, 3).isEmpty()) return sgrPostav->RequestEdit(row, 1); // the name comes first
    refuse = false;
    sgrPostav->SetSelected(row, col);
    const QRect cell = sgrPostav->CellRect(row, col);
    // The cell's rectangle is in viewport coordinates, while the text box is a child of the
    // window's body, hence the mapping.
    const QPoint at = sgrPostav->viewport()->mapTo(txtEdit->parentWidget(), cell.topLeft());
    txtEdit->setGeometry(at.x(), at.y(), cell.width() + 1, cell.height() + 1);
    txtEdit->setText(sgrPostav->CellText(row, col));
    txtEdit->selectAll();
    txtEdit->raise();
    txtEdit->show();
    txtEdit->setFocus();
}

// Stores the edited cell, in three cases: an empty name is turned down, a row without an ID
// becomes a new supplier, and a row with one is updated. The grid's text changes only once the
// list has taken the new value.
void frmPostavshiki::commitEdit(int row, int col)
{
    const QString text = txtEdit->text();
    const QString id = sgrPostav->CellText(row, 3);
    if (col == 1 && text.trimmed().isEmpty()) {
        // A new row left without a name vanishes; a stored supplier keeps its old name and the
        // user is told.
        if (id.isEmpty()) return dropUnnamed();
        prompts::message(QStringLiteral("У поставщика должно быть название; прежнее оставлено."), QStringLiteral("Поставщики"),
                         prompts::Icon::Warning);
        return;
    }
    // Only a name can arrive here, since requestEdit sends the comment of an unstored row back to
    // column 1. Writing the returned ID into column 3 is what turns the row into a stored one; a
    // negative ID means nothing was added, and the row is dropped.
    if (id.isEmpty()) {
        const qint64 made = lists::Add_Supplier(text.trimmed());
        if (made < 0) return dropUnnamed();
        sgrPostav->SetCellText(row, 3, QString::number(made));
        sgrPostav->SetCellText(row, 1, text.trimmed());
        return;
    }
    // A stored name changes only when the user says so: the box names both.
    const QString before = sgrPostav->CellText(row, col);
    // The trimmed text is compared, so blanks typed around an unchanged name raise no question.
    if (col == 1 && text.trimmed() != before &&
        prompts::message(QStringLiteral("Переименовать поставщика «") + before + QStringLiteral("» в «") + text.trimmed() + QStringLiteral("»?"),
                         QStringLiteral("Поставщики"), prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes)
        return;
    // The cell's present text goes along as the value the user started from. On failure, kept
    // tells the two causes apart: set, the supplier exists with a different value and the list is
    // reloaded; not set, the supplier is gone and its row goes too. Names are stored trimmed,
    // comments exactly as typed.
    bool kept = false;
    if (!lists::Set_Supplier(id.toLongLong(), col != 1, col == 1 ? text.trimmed() : text, sgrPostav->CellText(row, col), &kept)) {
        // Changed elsewhere and not written over: shown as it is now.
        if (kept) return Load_Data();
        prompts::message(QStringLiteral("Поставщика уже нет в базе: его удалили с другого рабочего места."),
                         QStringLiteral("Поставщики"), prompts::Icon::Warning);
        sgrPostav->RemoveRow(row);
        return;
    }
    sgrPostav->SetCellText(row, col, col == 1 ? text.trimmed() : text);
}

// A row added and never named is not kept.
void frmPostavshiki::dropUnnamed()
{
    // Runs from the bottom up because removing a row shifts those below it: going down, with rows
    // 4 and 5 both unnamed, removing 4 would move 5 into its place and skip it.
    for (int r = sgrPostav->Rows(); r >= 1; --r)
        if (sgrPostav->CellText(r, 3).isEmpty()) sgrPostav->RemoveRow(r);
}

void frmPostavshiki::Form_Load()
{
    // Suppliers changed on another workstation show here, unless one is being typed.
    connect(&WindowEvents::instance(), &WindowEvents::listsChanged, this, &frmPostavshiki::Lists_Changed, Qt::UniqueConnection);
    // Wide enough for a name and its comment side by side; never wider than the workspace.
    resize(QSize(Twips_To_Px(8400, this), Twips_To_Px(5400, this)));
    // The order matters: this adds the columns and restores the sort column and orders that
    // Load_Data then uses.
    Form_SGR_Postav();
    Load_Menu_Poastav();
    Load_Data();
    // A name column never widened by the user is as wide as its names.
    if (!Reg_Exists(section(), QStringLiteral("col1"))) sgrPostav->resizeColumnToContents(0);
}

void frmPostavshiki::Form_SGR_Postav()
{
    sgrPostav->SetRedraw(false);
    // Widths are saved in units of 15 twips: the default of 200 becomes 3000 twips before
    // conversion to pixels.
    auto width = [this](const char* key) { return Twips_To_Px(Reg_Get_Int(section(), QString::fromUtf8(key), 200) * 15, this); };
    sgrPostav->AddColumn(QStringLiteral("colName"), QStringLiteral("Название"), 0, width("col1"));
    sgrPostav->AddColumn(QStringLiteral("colComm"), QStringLiteral("Комментарий"), 0, width("col2"));
    sgrPostav->AddColumn(QStringLiteral("colID"), QStringLiteral("ID"), 2, Twips_To_Px(50 * 15, this), false);
    // The comment takes what the name leaves, however wide the window is.
    sgrPostav->horizontalHeader()->setStretchLastSection(true);
    // The tag holds the current sort column. It falls back to 1 when nothing was saved, so
    // Load_Data and Sort_By also check that the setting exists before taking it as the user's
    // choice.
    sgrPostav->tag = Reg_Get(section(), QStringLiteral("sgrSortCol"), 1);
    sgrPostav->SetSortOrder(1, Reg_Get_Int(section(), QStringLiteral("Col1Order"), 1));
    sgrPostav->SetSortOrder(2, Reg_Get_Int(section(), QStringLiteral("Col2Order"), 1));
    sgrPostav->SetRedraw(true);
}

void frmPostavshiki::Load_Menu_Poastav()
{
    // The order of adding fixes the item numbers: 1 adds and 2 deletes, as cPPostav_Click, popup
    // and the grid's key handler assume.
    cPPostav->Clear();
    cPPostav->AddItem(QStringLiteral("&Добавить"));
    cPPostav->AddItem(QStringLiteral("&Удалить"));
    const QString ui = QString::fromUtf8(named::UserInterface);
    cPPostav->officeXP = Reg_Get(ui, QStringLiteral("OfficeXpStyle"), QStringLiteral("True")) == QLatin1String("True");
    cPPostav->gradientHighlight = Reg_Get(ui, QStringLiteral("GradientHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->buttonHighlight = Reg_Get(ui, QStringLiteral("ButtonHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->headerStyle = Reg_Get_Int(ui, QStringLiteral("HeaderStyle"), 1);
}

void frmPostavshiki::Load_Data()
{
    const QList<lists::Supplier> suppliers = lists::Suppliers();
    if (suppliers.isEmpty()) return;
    sgrPostav->ClearRows();
    for (const lists::Supplier& s : suppliers) {
        const int r = sgrPostav->AddRow();
        sgrPostav->SetCellText(r, 1, s.name);
        sgrPostav->SetCellText(r, 2, s.note);
        sgrPostav->SetCellText(r, 3, QString::number(s.id));
    }
    // Sorted as the user last sorted it; never sorted, in the order they were entered.
    if (Reg_Exists(section(), QStringLiteral("sgrSortCol"))) {
        // The tag may come from the settings or from Sort_By as a number; going through text reads
        // both alike.
        const int col = sgrPostav->tag.toString().toInt();
        sgrPostav->Sort_Rows(col, sgrPostav->SortOrder(col));
    }
}

void frmPostavshiki::Sort_By(int col)
{
    if (col != 1 && col != 2) return;
    // Sorting moves rows, while the editor sits over one fixed place, so an open edit is given up
    // first.
    if (sgrPostav->Editing()) sgrPostav->CancelEdit();
    // A second click on the same header turns the order round.
    const bool again = sgrPostav->tag.toString().toInt() == col && Reg_Exists(section(), QStringLiteral("sgrSortCol"));
    // Each column keeps its own order. With 1 saved for the name, the first click ever sorts by 1,
    // the next by 2, the one after by 1 again; coming back from the other column reuses the last
    // order without turning it. qMax lifts a saved 0 to 1.
    const int order = again ? (sgrPostav->SortOrder(col) == 2 ? 1 : 2) : qMax(sgrPostav->SortOrder(col), 1);
    sgrPostav->tag = col;
    sgrPostav->SetSortOrder(col, order);
    Reg_Save(section(), QStringLiteral("sgrSortCol"), col);
    Reg_Save(section(), QStringLiteral("Col") + QString::number(col) + QStringLiteral("Order"), order); // the keys read on opening
    sgrPostav->Sort_Rows(col, order);
}

void frmPostavshiki::popup(bool atGrid)
{
    // Deleting needs a selected row; adding is always offered.
    cPPostav->SetEnabled(2, sgrPostav->Rows() > 0 && sgrPostav->SelectedRow() >= 1);
    if (atGrid) cPPostav->ShowAt(sgrPostav);
    else cPPostav->ShowAtCursor();
}

void frmPostavshiki::cPPostav_Click(int itemNumber)
{
    if (itemNumber == 1) {
        // The row is stored when its name is typed (Enter); Esc or an empty name drops it.
        if (sgrPostav->Editing()) sgrPostav->CancelEdit();
        const int r = sgrPostav->AddRow();
        sgrPostav->SetSelected(r, 1);
        sgrPostav->RequestEdit(r, 1);
    } else if (itemNumber == 2) {
        const int r = sgrPostav->SelectedRow();
        if (r < 1 || sgrPostav->Rows() < 1) return;
        // Closes the editor before the question appears, dropping what was typed but not stored.
        if (sgrPostav->Editing()) sgrPostav->CancelEdit();
        const QString id = sgrPostav->CellText(r, 3);
        if (id.isEmpty()) return sgrPostav->RemoveRow(r);
        // Counted only to warn the user how many supply rows would go as well.
        const int supplies = lists::Supply_Rows(id.toLongLong());
        QString question = QStringLiteral("Удалить поставщика '") + sgrPostav->CellText(r, 1) + QStringLiteral("'?");
        if (supplies > 0)
            question += QStringLiteral("\nЕго поставки (строк: %1) будут удалены вместе с ним; продукт, у которого других "
                                       "поставок нет, останется без цены.")
                            .arg(supplies);
        if (!prompts::asked(question, QStringLiteral("Поставщики"))) return;
        // The supplier and its supply rows go together or not at all.
        QString why;
        if (!lists::Delete_Supplier(id.toLongLong(), &why)) {
            prompts::message(QStringLiteral("Поставщик не удалён: ") + why, QStringLiteral("Поставщики"), prompts::Icon::Critical);
            return;
        }
        // Reached only after the stored supplier is deleted; on failure the row stays and the
        // reason is shown.
        sgrPostav->RemoveRow(r);
    }
}

void frmPostavshiki::Lists_Changed()
{
    // Reloading would rebuild the rows under the open editor, so the call puts itself off by 300
    // ms, again and again, until the box is hidden.
    if (txtEdit->isVisible()) return QTimer::singleShot(300, this, &frmPostavshiki::Lists_Changed);
    Load_Data();
}
