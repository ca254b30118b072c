/*
 * Shows the units of measure in a grid and lets the designation and factor be typed in place, with
 * one line edit laid over the cell being changed. The grid and m_shown run in step: row r shows
 * m_shown[r - 1], and a row past the end of m_shown is one just added and not yet stored. The grid
 * asks through requestEdit and hands the typed text to commitEdit, which writes through units and
 * then reloads everything with Load_Data, so what is seen is what is stored. Other windows hear of
 * it through WindowEvents.
 */
#include "ui/lists/units_window.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "ui/shell/window_events.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString Title = QStringLiteral("Единицы измерения");
// Grid columns count from 1. The third is computed by Load_Data and is not editable.
enum { ColName = 1, ColFactor = 2, ColMeaning = 3 };

// No factor gives an empty cell, and commitEdit reads an empty cell back as no factor, so the two
// directions agree.
QString factorText(const std::optional<double>& f) { return f ? helpers::Num_Text(*f) : QString(); }
} // namespace

UnitsWindow::UnitsWindow(QWidget* parent) : ChildWindow(Title, false, parent, true)
{
    setObjectName(QStringLiteral("frmUnits"));
    auto* body = new QWidget(this);
    Set_Body(body);
    auto* box = new QVBoxLayout(body);
    const int m = Twips_To_Px(100, this);
    box->setContentsMargins(m, m, m, m);
    auto* head = new QLabel(QStringLiteral("Множитель переводит цену за единицу поставки в цену за ту единицу, в которой продукт считают в "
                                           "рецептурах: 1000 для грамма (цена за 1 г × 1000 = цена за 1 кг), 0,1 для десятка, если "
                                           "в рецептурах считают штуки."),
                            body);
    head->setWordWrap(true);
    box->addWidget(head);
    grid = new Grid(body);
    grid->setObjectName(QStringLiteral("grdUnits"));
    box->addWidget(grid, 1);
    lblMeaning = new QLabel(body);
    lblMeaning->setObjectName(QStringLiteral("lblMeaning"));
    lblMeaning->setWordWrap(true);
    box->addWidget(lblMeaning);
    popup = new PopupMenu(grid);
    popup->onClick = [this](int i) { Popup_Click(i); };
    grid->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b != Qt::RightButton) return;
        // Item 2 (remove) needs a selected row; row numbers start at 1, so anything lower means
        // none. The state is set anew before each showing, here and for the menu key.
        popup->SetEnabled(2, grid->SelectedRow() >= 1);
        popup->ShowAtCursor();
    };
    grid->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Menu) {
            popup->SetEnabled(2, grid->SelectedRow() >= 1);
            popup->ShowAt(grid);
            key = 0;
        } else if (key == 13 && grid->SelectedRow() >= 1) {
            // The column is held to the two editable ones: with the third column selected, Enter
            // opens the factor (column 2).
            grid->RequestEdit(grid->SelectedRow(), qBound(1, grid->SelectedCol(), 2));
            key = 0;
        } else if (key == Qt::Key_Insert) {
            Popup_Click(1);
            key = 0;
        } else if (key == Qt::Key_Delete) {
            // The same test that greys the popup item is made here, because the key does not pass
            // through the popup.
            if (grid->SelectedRow() >= 1) Popup_Click(2);
            key = 0;
        }
    };
    grid->onSelectionChange = [this] { showMeaning(); };
    grid->onRequestEdit = [this](int r, int c, bool& refuse) { requestEdit(r, c, refuse); };
    grid->onCommitEdit = [this](int r, int c) { commitEdit(r, c); };
    // Runs when an edit is given up. Rows are removed from the bottom so that a removal does not
    // shift the rows still to be looked at: with 5 stored units and 6 rows, only row 6 goes. The
    // lambda reads txtEdit when it runs, by which time the constructor has made it.
    grid->onCancelEdit = [this] {
        txtEdit->hide();
        for (int r = grid->Rows(); r >= 1; --r)
            if (r > m_shown.size()) grid->RemoveRow(r); // a row added and never named is not kept
        grid->setFocus();
    };
    txtEdit = new QLineEdit(body);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->hide();
    // Enter and Esc typed in the field reach eventFilter first.
    txtEdit->installEventFilter(this);
}

QWidget* UnitsWindow::Main_Control() const { return grid; }

void UnitsWindow::Form_Load()
{
    Restore_Geometry();
    // The default size is for a first opening only; a stored width means Restore_Geometry had
    // something to restore.
    if (!settings::Reg_Exists(section(), QStringLiteral("Width"))) resize(QSize(Twips_To_Px(9000, this), Twips_To_Px(5400, this)));
    grid->AddColumn(QStringLiteral("colName"), QStringLiteral("Обозначение"), 0, Twips_To_Px(1400, this));
    grid->AddColumn(QStringLiteral("colKoef"), QStringLiteral("Множитель"), 2, Twips_To_Px(1200, this));
    grid->AddColumn(QStringLiteral("colMeaning"), QStringLiteral("Что он делает"), 0, Twips_To_Px(5000, this));
    grid->horizontalHeader()->setStretchLastSection(true);
    // The order of these items is their number: 1 and 2 are what Popup_Click and SetEnabled(2)
    // rely on, so a new item belongs at the end.
    popup->Clear();
    popup->AddItem(QStringLiteral("&Добавить"));
    popup->AddItem(QStringLiteral("&Удалить"));
    // Must come before the check below, which reads m_shown as filled here.
    Load_Data();
    // A factor no kitchen means is said at once: every price in it is off a thousandfold.
    QStringList wrong;
    for (const units::Unit& u : m_shown)
        if (const QString p = units::Factor_Problem(u.designation, u.factor); !p.isEmpty()) wrong.append(p);
    if (!wrong.isEmpty())
        prompts::message(QStringLiteral("Проверьте единицы измерения:") + QChar(13) + wrong.join(QChar(13)) + QChar(13) +
                             QStringLiteral("Цены поставок в этих единицах переводятся в калькуляцию с этим множителем."),
                         Title, prompts::Icon::Warning, prompts::Ok);
}

// Refills m_shown and the grid together; filling one without the other would break the match of
// row r with m_shown[r - 1]. A new row that was not stored disappears here.
void UnitsWindow::Load_Data()
{
    m_shown = units::All();
    grid->ClearRows();
    for (const units::Unit& u : m_shown) {
        const int r = grid->AddRow();
        grid->SetCellText(r, ColName, u.designation);
        grid->SetCellText(r, ColFactor, factorText(u.factor));
        const QString problem = units::Factor_Problem(u.designation, u.factor);
        // A doubtful factor shows its problem in place of the explanation, and showMeaning repeats
        // the same text under the grid.
        grid->SetCellText(r, ColMeaning, problem.isEmpty() ? units::Factor_Explained(u.designation, u.factor) : QStringLiteral("внимание: ") + problem);
    }
    showMeaning();
}

void UnitsWindow::showMeaning()
{
    // A freshly added row lies past m_shown and has no meaning yet, so the label is emptied for it
    // as for no selection.
    const int r = grid->SelectedRow();
    lblMeaning->setText(r >= 1 && r <= m_shown.size() ? grid->CellText(r, ColMeaning) : QString());
}

bool UnitsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key, Enter the one on the keypad. Hiding the field keeps its text,
        // which commitEdit still needs; returning true keeps the key from going further.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            txtEdit->hide();
            grid->EndEdit();
            grid->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            grid->CancelEdit();
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void UnitsWindow::requestEdit(int row, int col, bool& refuse)
{
    // Any column but the designation and the factor is refused before the field is moved or shown.
    refuse = col != ColName && col != ColFactor;
    if (refuse) return;
    grid->SetSelected(row, col);
    const QRect cell = grid->CellRect(row, col);
    // The cell's place is known within the grid's viewport, while the field is a child of the
    // window body, so the point is carried over to the body's coordinates.
    const QPoint at = grid->viewport()->mapTo(txtEdit->parentWidget(), cell.topLeft());
    txtEdit->setGeometry(at.x(), at.y(), cell.width() + 1, cell.height() + 1);
    txtEdit->setText(grid->CellText(row, col));
    txtEdit->selectAll();
    txtEdit->raise();
    txtEdit->show();
    txtEdit->setFocus();
}

// Builds the changed unit from the stored one, or from an empty one for a new row, replaces the
// one typed value and stores the result. Every early return goes through Load_Data, which puts the
// stored values back in the grid.
void UnitsWindow::commitEdit(int row, int col)
{
    const QString text = txtEdit->text().trimmed();
    const bool fresh = row > m_shown.size();
    units::Unit now = fresh ? units::Unit{} : m_shown[row - 1];
    if (col == ColName) now.designation = text;
    else if (text.isEmpty()) now.factor.reset();
    else {
        bool ok = false;
        const double v = helpers::Typed_Num(text, &ok);
        if (!ok) {
            prompts::message(QStringLiteral("Множитель — число: «") + text + QStringLiteral("»"), Title, prompts::Icon::Warning, prompts::Ok);
            // The text that is not a number is dropped, and a new row with it.
            return Load_Data();
        }
        now.factor = v;
    }
    // The question is asked only when a factor was typed and found doubtful; a changed designation
    // passes without it. Any answer but Yes restores the stored list.
    if (const QString p = units::Factor_Problem(now.designation, now.factor); !p.isEmpty() && col == ColFactor &&
        prompts::message(QStringLiteral("Похоже, ошибка: ") + p + QStringLiteral(".") + QChar(13) + QStringLiteral("Сохранить так?"), Title,
                         prompts::Icon::Warning, prompts::Yes | prompts::No) != prompts::Yes)
        return Load_Data();
    QString why;
    bool done = false;
    if (fresh) {
        // A new unit takes the factor its designation means, where it has one.
        if (!now.factor) now.factor = units::Proper_Factor(now.designation).value_or(1);
        // The factor is never empty here: a new unit whose designation implies none got 1 above.
        done = units::Add(now.designation, now.factor, &why).has_value();
    } else {
        // The unit as it was shown goes along with the new one.
        done = units::Change(m_shown[row - 1], now, &why);
    }
    if (!done) prompts::message(QStringLiteral("Единица не сохранена: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
    // Reloaded after a failure too, so that a refused value does not stay in the grid.
    Load_Data();
    emit WindowEvents::instance().listsChanged();
    // The reload may leave fewer rows than before: a new row 6 that was refused leaves 5, and row
    // 5 is selected.
    grid->SetSelected(qMin(row, grid->Rows()), col);
}

void UnitsWindow::Popup_Click(int item)
{
    // An open edit is given up first; its cancel handler also removes a row never stored, so a
    // second "add" does not leave two of them.
    if (grid->Editing()) grid->CancelEdit();
    if (item == 1) {
        // The row exists only in the grid until commitEdit, which knows it as new because its
        // number exceeds the size of m_shown.
        const int r = grid->AddRow();
        grid->SetSelected(r, ColName);
        grid->RequestEdit(r, ColName);
        return;
    }
    const int r = grid->SelectedRow();
    if (item != 2 || r < 1 || r > m_shown.size()) return;
    // A copy, since Load_Data replaces the contents of m_shown.
    const units::Unit u = m_shown[r - 1];
    if (!prompts::asked(QStringLiteral("Удалить единицу «") + u.designation + QStringLiteral("»?"), Title)) return;
    QString why;
    if (!units::Remove(u.id, &why))
        prompts::message(QStringLiteral("Единица «") + u.designation + QStringLiteral("» не удалена: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
    Load_Data();
    emit WindowEvents::instance().listsChanged();
}
