/*
 * Edits the groups of eaters for one date and point: how many eat, how many staff, which menu
 * variant and the planned cost of the day. Show_Day must come first, as it sets the date, the
 * point and the variants that Save later uses, and fills the grid from the stored groups. The user
 * then edits the cells freely, and Save reads the grid again, tests each row and stores them
 * together or not at all, listing what is wrong.
 */
#include "ui/menu/eaters_window.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/store/eaters.h"
#include "ui/shell/choice_delegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
const QString Title = QStringLiteral("Довольствующиеся");
// Column indexes of the grid, in the order of its header labels; Add_Row and Save both reach the
// cells through them.
enum Column { Group, Variant, Eaters, Staff, Planned };
} // namespace

EatersWindow::EatersWindow(QWidget* parent) : ChildWindow(Title, false, parent)
{
    setObjectName(QStringLiteral("frmEaters"));
    auto* body = new QWidget(this);
    lblDay = new QLabel(body);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    grid = new QTableWidget(0, 5, body);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Вариант меню"), QStringLiteral("Довольствующихся"),
                                     QStringLiteral("Персонал"), QStringLiteral("Плановая стоимость дня, руб")});
    // The group's name whole; the variant takes what is left.
    for (int c : {Group, Eaters, Staff, Planned}) grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(Variant, QHeaderView::Stretch);
    grid->setItemDelegateForColumn(Group, new ChoiceDelegate(
                                              [](const QModelIndex&) {
                                                  QList<QPair<QString, QVariant>> out;
                                                  for (const QString& g : eaters::Group_Names()) out.append({g, g});
                                                  return out;
                                              },
                                              Qt::UserRole, grid));
    // Reads m_variants when the choices are asked for, so each Show_Day changes the list with no
    // new delegate. The empty first choice lets a group go without a variant.
    grid->setItemDelegateForColumn(Variant, new ChoiceDelegate(
                                                [this](const QModelIndex&) {
                                                    QList<QPair<QString, QVariant>> out{{QString(), QString()}};
                                                    for (const QString& v : m_variants) out.append({v, v});
                                                    return out;
                                                },
                                                Qt::UserRole, grid));
    cmdAdd = new QPushButton(QStringLiteral("&Добавить группу"), body);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdDel = new QPushButton(QStringLiteral("&Удалить строку"), body);
    cmdDel->setObjectName(QStringLiteral("cmdDel"));
    cmdSave = new QPushButton(QStringLiteral("&Записать"), body);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        Add_Row();
        grid->setCurrentCell(grid->rowCount() - 1, Group);
    });
    connect(cmdDel, &QPushButton::clicked, this, [this] {
        if (grid->currentRow() >= 0) grid->removeRow(grid->currentRow());
    });
    connect(cmdSave, &QPushButton::clicked, this, &EatersWindow::Save);
    Set_Body(body);
}

void EatersWindow::Form_Load() { Restore_Geometry(); }

void EatersWindow::Layout_Controls()
{
    // The frame's title bar is not the content's.
    const int w = Layout_Width(), h = Layout_Height() - (widget() ? height() - widget()->height() : 0), m = 8, bh = cmdSave->sizeHint().height();
    lblDay->setGeometry(m, m, w - 2 * m, lblDay->sizeHint().height());
    const int top = lblDay->y() + lblDay->height() + m;
    grid->setGeometry(m, top, w - 2 * m, qMax(60, h - top - bh - 2 * m));
    int x = m;
    for (QPushButton* b : {cmdAdd, cmdDel, cmdSave}) {
        b->setGeometry(x, h - bh - m, b->sizeHint().width(), bh);
        x += b->width() + m;
    }
}

// Appends a row with all five cells filled; the planned cost is written with two decimals, the
// counts as whole numbers.
void EatersWindow::Add_Row(const QString& group, const QString& variant, int eaters, int staff, double planned)
{
    const int r = grid->rowCount();
    grid->insertRow(r);
    const auto cell = [&](int c, const QString& text) { grid->setItem(r, c, new QTableWidgetItem(text)); };
    cell(Group, group);
    cell(Variant, variant);
    cell(Eaters, QString::number(eaters));
    cell(Staff, QString::number(staff));
    cell(Planned, helpers::Fixed_Text(planned, 2));
}

// Remembers whose day it is before reading, then replaces all rows. If reading fails, the user is
// told and the grid stays empty.
void EatersWindow::Show_Day(const QDate& date, qint32 point, const QString& pointName, const QStringList& variants)
{
    m_date = date;
    m_point = point;
    m_variants = variants;
    lblDay->setText(QStringLiteral("На ") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") + pointName);
    grid->setRowCount(0);
    QString failed;
    const QList<eaters::DayGroup> kept = eaters::Day_Groups(date, point, &failed);
    if (!failed.isEmpty()) {
        prompts::message(QStringLiteral("Довольствующиеся не прочитаны: ") + failed, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    // A day with nothing stored starts with one row for each known group, so only the numbers have
    // to be typed; otherwise just the stored groups are shown.
    if (kept.isEmpty())
        for (const QString& g : eaters::Group_Names()) Add_Row(g);
    for (const eaters::DayGroup& g : kept) Add_Row(g.group, g.variant, g.eaters, g.staff, g.plannedDay);
    // The label's height is taken from its text, which has just changed, so the controls are
    // placed again.
    Layout_Controls();
}

// Goes through the whole grid before storing, so one message names each faulty row. Rows are
// numbered from 1 as the user sees them, skipped ones included.
bool EatersWindow::Save()
{
    QList<eaters::DayGroup> rows;
    QStringList wrong;
    const QStringList groups = eaters::Group_Names();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto text = [&](int c) { return grid->item(r, c) ? grid->item(r, c)->text().trimmed() : QString(); };
        const QString row = QStringLiteral("строка ") + QString::number(r + 1) + QStringLiteral(": ");
        eaters::DayGroup g{text(Group), text(Variant), 0, 0, 0};
        if (g.group.isEmpty() && text(Eaters).toInt() == 0 && text(Staff).toInt() == 0) continue; // an empty row
        bool ok = true;
        // Reads a count: an empty cell is 0 and 12 is 12, while -1, 1.5 or a word adds a line to
        // wrong and marks the row as bad.
        const auto whole = [&](int c, int* into) {
            bool good = false;
            *into = text(c).isEmpty() ? 0 : text(c).toInt(&good);
            if (!text(c).isEmpty() && (!good || *into < 0)) {
                wrong.append(row + QStringLiteral("«") + text(c) + QStringLiteral("» — не целое число от нуля"));
                ok = false;
            }
        };
        whole(Eaters, &g.eaters);
        whole(Staff, &g.staff);
        bool number = true;
        // An empty cost counts as 0 and does not go through Typed_Num; number stays true then, so
        // only typed text can be refused.
        g.plannedDay = text(Planned).isEmpty() ? 0 : helpers::Typed_Num(text(Planned), &number);
        if (!number || g.plannedDay < 0) {
            wrong.append(row + QStringLiteral("«") + text(Planned) + QStringLiteral("» — не сумма в рублях"));
            ok = false;
        }
        if (!g.group.isEmpty() && !groups.contains(g.group)) {
            wrong.append(row + QStringLiteral("группы «") + g.group + QStringLiteral("» нет в списке групп довольствующихся"));
            ok = false;
        }
        // Tested against the variants Show_Day was given, so a stored variant that is no longer
        // among them has to be changed or emptied before the day can be stored.
        if (!g.variant.isEmpty() && !m_variants.contains(g.variant)) {
            wrong.append(row + QStringLiteral("варианта «") + g.variant + QStringLiteral("» нет в меню"));
            ok = false;
        }
        if (ok) rows.append(g);
    }
    QString why;
    // One wrong row stops the call altogether, so a day is not stored with some of its rows left
    // out. With no rows in the grid, an empty list is passed on.
    if (wrong.isEmpty() && eaters::Save_Day_Groups(m_date, m_point, rows, &why)) {
        prompts::status(QStringLiteral("Довольствующиеся на ") + m_date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" записаны"));
        return true;
    }
    // why is filled only if storing itself was tried and refused; it then joins the same message
    // as the row faults.
    if (!why.isEmpty()) wrong.append(why);
    prompts::message(QStringLiteral("Довольствующиеся не записаны:") + QChar(13) + wrong.join(QChar(13)), Title, prompts::Icon::Warning, prompts::Ok);
    return false;
}

QWidget* EatersWindow::Main_Control() const { return grid; }
