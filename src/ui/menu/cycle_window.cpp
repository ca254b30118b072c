/*
 * Lets the user compose a school's cycle menu, checks it against the norms and turns the stored
 * cycle into a calendar, a day's menu and files. Choosing in cboCycle loads a cycle into the
 * widgets through Show_Cycle; Shown reads the widgets back into a cycle, which Check tests and
 * Save stores. Lay, Serve_Day, Make_Day, Site_Files and Check_Report begin with Stored, so they
 * work on the cycle as saved, while Founder_Report needs only its point. While m_filling is up the
 * widgets' change handlers do nothing, so filling them from code starts no check.
 */
#include "ui/menu/cycle_window.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/costing/recipes.h"
#include "core/documents/calc_card.h"
#include "core/documents/school_menu.h"
#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"
#include "core/school/cycle_files.h"
#include "core/school/founder.h"
#include "core/model/reference_lists.h"
#include "core/school/norms.h"
#include "ui/shell/choice_delegate.h"

#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
const QString Title = QStringLiteral("Цикличное меню школы");
// The values are the grid's column indexes: they must keep the order of the header labels and
// agree with the 6 columns given to the table, since Add_Row and Shown reach the cells through
// them.
enum Column { Day, Meal, Section, Base, Dish, Out };

// Pairs each text with itself: these choices have no separate id, and the text is what the cycle
// keeps.
QList<QPair<QString, QVariant>> choicesOf(const QStringList& items)
{
    QList<QPair<QString, QVariant>> out;
    for (const QString& i : items) out.append({i, i});
    return out;
}
} // namespace

CycleWindow::CycleWindow(QWidget* parent) : ChildWindow(Title, false, parent)
{
    setObjectName(QStringLiteral("frmCycle"));
    auto* body = new QWidget(this);
    cboCycle = new QComboBox(body);
    cboCycle->setObjectName(QStringLiteral("cboCycle"));
    cboCycle->setAccessibleName(QStringLiteral("Цикл"));
    txtName = new QLineEdit(body);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setAccessibleName(QStringLiteral("Название"));
    cboGroup = new QComboBox(body);
    cboGroup->setObjectName(QStringLiteral("cboGroup"));
    cboGroup->setAccessibleName(QStringLiteral("Возрастная группа"));
    cboGroup->addItems(cycle::Groups());
    cboSeason = new QComboBox(body);
    cboSeason->setObjectName(QStringLiteral("cboSeason"));
    cboSeason->setAccessibleName(QStringLiteral("Сезон"));
    cboSeason->addItems(cycle::Seasons());
    spnDays = new QSpinBox(body);
    spnDays->setObjectName(QStringLiteral("spnDays"));
    spnDays->setAccessibleName(QStringLiteral("Дней в цикле"));
    // QSpinBox clamps to this range, so a stored length of 0 would show as 1, and Shown has at
    // least day 1 to put dishes in.
    spnDays->setRange(1, 366);
    spnDays->setValue(10);
    grid = new QTableWidget(0, 6, body);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Блюда цикла"));
    grid->setHorizontalHeaderLabels({QStringLiteral("День"), QStringLiteral("Прием пищи"), QStringLiteral("Раздел"), QStringLiteral("База"),
                                     QStringLiteral("Блюдо"), QStringLiteral("Выход, г")});
    // Base is named neither here nor in the stretch below, so it keeps the header's default mode
    // and can be dragged to a width.
    for (int c : {Day, Meal, Section, Out}) grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(Dish, QHeaderView::Stretch);
    grid->setItemDelegateForColumn(Meal, new ChoiceDelegate([](const QModelIndex&) { return choicesOf(cycle::Meals()); }, Qt::UserRole, grid));
    grid->setItemDelegateForColumn(Section, new ChoiceDelegate([](const QModelIndex&) { return choicesOf(docs::schoolSections()); }, Qt::UserRole, grid));
    grid->setItemDelegateForColumn(Base, new ChoiceDelegate(
                                             [](const QModelIndex&) {
                                                 QStringList titles;
                                                 for (const recipes::DishBase& b : recipes::Dish_Bases()) titles.append(b.title);
                                                 return choicesOf(titles);
                                             },
                                             Qt::UserRole, grid));
    // A dish chosen from its row's base as the dish-base tree lists it, matches shown as one types.
    grid->setItemDelegateForColumn(Dish, new ChoiceDelegate(
                                             [this](const QModelIndex& cell) {
                                                 // The base is read from the cell's own row each time
                                                 // choices are asked for, so changing Base changes
                                                 // the dishes offered. A base without a table gives
                                                 // an empty list.
                                                 const QTableWidgetItem* base = grid->item(cell.row(), Base);
                                                 const recipes::DishBase b = recipes::Base_Titled(base ? base->text() : QString());
                                                 QList<QPair<QString, QVariant>> out;
                                                 if (!b.table.isEmpty())
                                                     for (const recipes::Listed& l : recipes::Dish_List(b.table)) out.append({l.name, l.name});
                                                 return out;
                                             },
                                             Qt::UserRole, grid));
    grid->setItemDelegateForColumn(Out, new NumberDelegate(grid));
    lblNorms = new QLabel(body);
    lblNorms->setObjectName(QStringLiteral("lblNorms"));
    lblNorms->setWordWrap(true);
    lstFindings = new QListWidget(body);
    lstFindings->setObjectName(QStringLiteral("lstFindings"));
    lstFindings->setAccessibleName(QStringLiteral("Проверка по нормам"));
    cmdAdd = new QPushButton(QStringLiteral("&Добавить блюдо"), body);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdDel = new QPushButton(QStringLiteral("&Удалить строку"), body);
    cmdDel->setObjectName(QStringLiteral("cmdDel"));
    cmdSave = new QPushButton(QStringLiteral("&Записать"), body);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdLay = new QPushButton(QStringLiteral("&Разложить…"), body);
    cmdLay->setObjectName(QStringLiteral("cmdLay"));
    cmdServe = new QPushButton(QStringLiteral("День &на дату…"), body);
    cmdServe->setObjectName(QStringLiteral("cmdServe"));
    cmdDay = new QPushButton(QStringLiteral("&Меню дня…"), body);
    cmdDay->setObjectName(QStringLiteral("cmdDay"));
    cmdFiles = new QPushButton(QStringLiteral("&Файлы для сайта…"), body);
    cmdFiles->setObjectName(QStringLiteral("cmdFiles"));
    cmdReport = new QPushButton(QStringLiteral("&Отчёт проверки…"), body);
    cmdReport->setObjectName(QStringLiteral("cmdReport"));
    cmdFounder = new QPushButton(QStringLiteral("Отчёт у&чредителю…"), body);
    cmdFounder->setObjectName(QStringLiteral("cmdFounder"));

    // Index -1 comes from Fill_Cycles dropping the selection and is passed over. Id 0 belongs to
    // the new-cycle item, which shows a default Cycle; any other id is loaded from the store
    // again, so unsaved edits in the widgets are replaced.
    connect(cboCycle, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_filling || i < 0) return;
        const qint64 id = cboCycle->itemData(i).toLongLong();
        if (!id) return Show_Cycle(cycle::Cycle{});
        if (const std::optional<cycle::Cycle> c = cycle::Load(id)) Show_Cycle(*c);
    });
    connect(grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling) Check();
    });
    for (QComboBox* c : {cboGroup, cboSeason})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling) Check();
        });
    connect(spnDays, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling) Check();
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        // The new row continues the last row's day, so the dishes of one day can be added in a
        // run: after a row of day 3 comes another of day 3, and an empty grid starts at 1. Add_Row
        // fills all six cells, so the Day item exists here.
        const int day = grid->rowCount() > 0 ? grid->item(grid->rowCount() - 1, Day)->text().toInt() : 1;
        cycle::Dish d;
        d.meal = cycle::Meals().first();
        const QList<recipes::DishBase> bases = recipes::Dish_Bases();
        if (!bases.isEmpty()) d.base = bases.first().title;
        d.out = QStringLiteral("200");
        // toInt gives 0 for a day that is not a whole number; qMax brings that, and a negative
        // day, up to 1.
        Add_Row(d, qMax(1, day));
        grid->setCurrentCell(grid->rowCount() - 1, Dish);
        grid->setFocus();
    });
    connect(cmdDel, &QPushButton::clicked, this, [this] {
        if (grid->currentRow() < 0) return;
        grid->removeRow(grid->currentRow());
        // Removing a row raises no itemChanged, so the check has to be called by hand.
        Check();
    });
    connect(cmdSave, &QPushButton::clicked, this, &CycleWindow::Save);
    connect(cmdLay, &QPushButton::clicked, this, &CycleWindow::Lay);
    connect(cmdServe, &QPushButton::clicked, this, &CycleWindow::Serve_Day);
    connect(cmdDay, &QPushButton::clicked, this, &CycleWindow::Make_Day);
    connect(cmdFiles, &QPushButton::clicked, this, &CycleWindow::Site_Files);
    connect(cmdReport, &QPushButton::clicked, this, &CycleWindow::Check_Report);
    connect(cmdFounder, &QPushButton::clicked, this, &CycleWindow::Founder_Report);
    Set_Body(body);
}

void CycleWindow::Form_Load()
{
    Restore_Geometry();
    // Must come before Fill_Cycles, which selects a cycle and so runs Show_Cycle and Check, and
    // Check already reads m_facts.
    m_facts = cycle::From_Bases();
    Fill_Cycles();
}

QWidget* CycleWindow::Main_Control() const { return grid; }

void CycleWindow::Layout_Controls()
{
    // The height of the frame around the content, such as its title bar, is taken off, so that the
    // bottom row of buttons is not placed below the visible part.
    const int w = Layout_Width(), h = Layout_Height() - (widget() ? height() - widget()->height() : 0), m = 8, rh = cboCycle->sizeHint().height();
    int x = m;
    cboCycle->setGeometry(x, m, 220, rh);
    x += 220 + m;
    txtName->setGeometry(x, m, 200, rh);
    x += 200 + m;
    cboGroup->setGeometry(x, m, 110, rh);
    x += 110 + m;
    cboSeason->setGeometry(x, m, 150, rh);
    x += 150 + m;
    // The days box takes what is left of the row: the fixed widths and gaps bring x to 720, so at
    // w = 900 it gets 900 - 720 - 8 = 172, and never less than 60.
    spnDays->setGeometry(x, m, qMax(60, w - x - m), rh);
    const int top = m + rh + m, bh = cmdSave->sizeHint().height();
    const int free = h - top - 2 * bh - 4 * m;
    // The grid gets three fifths of the height between the top row and the two button rows. With h
    // = 560, top = 40 and bh = 26, free is 560 - 40 - 52 - 32 = 436 and the grid 261; the findings
    // list takes the rest after the label.
    const int gridH = qMax(80, free * 3 / 5);
    grid->setGeometry(m, top, w - 2 * m, gridH);
    lblNorms->setGeometry(m, top + gridH + m / 2, w - 2 * m, lblNorms->sizeHint().height());
    const int listTop = lblNorms->y() + lblNorms->height() + m / 2;
    // Two rows of buttons: the cycle's own, then what is done with it.
    lstFindings->setGeometry(m, listTop, w - 2 * m, qMax(60, h - listTop - 2 * bh - 3 * m));
    x = m;
    for (QPushButton* b : {cmdAdd, cmdDel, cmdSave}) {
        b->setGeometry(x, h - 2 * bh - 2 * m, b->sizeHint().width(), bh);
        x += b->width() + m;
    }
    x = m;
    for (QPushButton* b : {cmdLay, cmdServe, cmdDay, cmdFiles, cmdReport, cmdFounder}) {
        b->setGeometry(x, h - bh - m, b->sizeHint().width(), bh);
        x += b->width() + m;
    }
}

// Rebuilds the list and shows one cycle. With select 0 the first stored cycle is chosen, because
// at stays 0 only until the first match; with an id, the cycle having it. If nothing matches, at
// remains 0, the new-cycle item.
void CycleWindow::Fill_Cycles(qint64 select)
{
    m_filling = true;
    cboCycle->clear();
    cboCycle->addItem(QStringLiteral("(новый цикл)"), qint64(0));
    int at = 0;
    for (const cycle::Cycle& c : cycle::Cycles()) {
        cboCycle->addItem(c.name + QStringLiteral(" (") + c.group + QLatin1Char(')'), c.id);
        if (c.id == select || (!select && at == 0)) at = cboCycle->count() - 1;
    }
    m_filling = false;
    // The combo already selects an item by itself while being filled, and setting the same index
    // again emits nothing. Going through -1 makes the next line a real change, so the handler
    // loads and shows the cycle even when the index is the one it had.
    cboCycle->setCurrentIndex(-1);
    cboCycle->setCurrentIndex(at);
}

// Appends one dish as a row with an item in each column. It does not run the check; callers that
// need it call Check afterwards.
void CycleWindow::Add_Row(const cycle::Dish& d, int day)
{
    // The flag is put back as it was found and not simply lowered, since Show_Cycle calls this
    // with it already up and lowers it itself when the whole cycle is in.
    const bool was = m_filling;
    m_filling = true;
    const int r = grid->rowCount();
    grid->insertRow(r);
    const auto cell = [&](int c, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        // The choice delegates are set up with Qt::UserRole, so the text is kept under that role
        // as well as displayed.
        item->setData(Qt::UserRole, text);
        grid->setItem(r, c, item);
    };
    cell(Day, QString::number(day));
    cell(Meal, d.meal);
    cell(Section, d.section);
    cell(Base, d.base);
    cell(Dish, d.name);
    cell(Out, d.out);
    m_filling = was;
}

// Puts a cycle into the widgets and makes it the one being edited. The flag holds back a check per
// widget and cell; one check runs at the end, over the full cycle.
void CycleWindow::Show_Cycle(const cycle::Cycle& c)
{
    m_filling = true;
    m_cycle = c;
    txtName->setText(c.name);
    // A group or season missing from its list leaves the combo on the choice it had.
    if (const int g = cboGroup->findText(c.group); g >= 0) cboGroup->setCurrentIndex(g);
    if (const int s = cboSeason->findText(c.season); s >= 0) cboSeason->setCurrentIndex(s);
    spnDays->setValue(c.length);
    grid->setRowCount(0);
    for (const cycle::Day& d : c.days)
        for (const cycle::Dish& x : d.dishes) Add_Row(x, d.number);
    m_filling = false;
    // Taken by reading the widgets back, so it must follow the filling. Whatever the widgets could
    // not show exactly, such as a clamped length, is then the same on both sides in Stored and
    // does not count as an edit.
    m_asShown = Shown();
    Check();
}

// Starts from m_cycle, so fields with no widget, such as the id and point, come through; name,
// group, season, length and days are then replaced by what the widgets hold.
cycle::Cycle CycleWindow::Shown() const
{
    cycle::Cycle c = m_cycle;
    c.name = txtName->text().trimmed();
    c.group = cboGroup->currentText();
    c.season = cboSeason->currentText();
    c.length = spnDays->value();
    c.days.clear();
    // Each day from 1 to the length is made even without dishes, so a day with no rows is still
    // part of the cycle that is checked and stored.
    for (int n = 1; n <= c.length; ++n) c.days.append(cycle::Day{n, {}});
    const auto text = [&](int r, int col) { return grid->item(r, col) ? grid->item(r, col)->text().trimmed() : QString(); };
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int n = text(r, Day).toInt();
        // The values go in by position, in the order of the struct's fields. The fourth has no
        // column in the grid and is left empty.
        cycle::Dish d{text(r, Meal), text(r, Section), text(r, Base), QString(), text(r, Dish), text(r, Out)};
        // Rows go to their day by number, whatever their place in the grid. With a length of 10, a
        // row of day 12 finds no day and is added after the tenth; text that is no number reads as
        // 0 and takes the same way.
        if (cycle::Day* day = c.day(n)) day->dishes.append(d);
        else c.days.append(cycle::Day{n, {d}}); // said by the check and refused when stored
    }
    return c;
}

void CycleWindow::Check()
{
    QString note;
    // The note is filled by the lookup and used both ways: alone when there is no table in force,
    // or after the count of findings when there is one.
    const std::optional<norms::Table> t = norms::In_Force(QDate::currentDate(), &note);
    lstFindings->clear();
    if (!t) {
        lblNorms->setText(note);
        return;
    }
    const cycle::Cycle c = Shown();
    // Reuses the facts taken in Form_Load, so composing does not gather them from the bases again
    // at each edit.
    const cycle::Report r = cycle::Check(c, *t, m_facts);
    lblNorms->setText(QStringLiteral("Проверка по нормам «") + t->title + QStringLiteral("»: замечаний ") + QString::number(r.findings.size()) +
                      (note.isEmpty() ? QString() : QStringLiteral(". ") + note));
    for (const QString& f : r.findings) {
        auto* item = new QListWidgetItem(f, lstFindings);
        // Over its band red, under it blue, anything else (a fault of the cycle itself) dark red.
        const bool over = f.contains(QStringLiteral(" выше нормы")) || f.contains(QStringLiteral(" больше нормы"));
        const bool under = f.contains(QStringLiteral(" ниже нормы")) || f.contains(QStringLiteral(" меньше нормы"));
        item->setForeground(over ? QColor(190, 0, 0) : under ? QColor(0, 60, 190) : QColor(120, 0, 0));
    }
    if (r.findings.isEmpty()) new QListWidgetItem(QStringLiteral("Цикл соответствует нормам"), lstFindings);
}

// Stores what the widgets show. On failure m_cycle and m_asShown stay as they were, so Stored
// still sees the edits as unsaved.
bool CycleWindow::Save()
{
    cycle::Cycle c = Shown();
    c.point = 0;
    const QList<lists::Point> points = lists::Points();
    // The cycle keeps its own point and otherwise takes the first in the list: with points 3 and
    // 5, a cycle of point 5 keeps 5 and one with 0 gets 3. With no points at all it is stored with
    // 0.
    if (!points.isEmpty()) c.point = m_cycle.point ? m_cycle.point : points.first().id;
    QString why;
    if (!cycle::Save(c, &why)) {
        prompts::message(QStringLiteral("Цикл не записан:") + QChar(13) + why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    m_cycle = c;
    // Selecting the cycle by its id loads and shows it again, which also renews m_asShown, so the
    // next Stored finds nothing changed.
    Fill_Cycles(c.id);
    return true;
}

// Follows the rule Save uses for a cycle without a point, but changes nothing; 0 means there are
// no points to choose from.
qint32 CycleWindow::Point() const
{
    if (m_cycle.point) return m_cycle.point;
    const QList<lists::Point> points = lists::Points();
    return points.isEmpty() ? 0 : points.first().id;
}

std::optional<cycle::Cycle> CycleWindow::Stored()
{
    const cycle::Cycle shown = Shown();
    // Against what the window showed of the stored cycle (a season it lacks shows as the first).
    const cycle::Cycle& kept = m_asShown;
    // An id of 0 means the cycle was never stored, so it counts as changed whatever it holds. The
    // numbers of days are compared here because the loop below indexes both lists with one i.
    bool same = m_cycle.id > 0 && shown.name == kept.name && shown.group == kept.group && shown.season == kept.season && shown.length == kept.length &&
                shown.days.size() == kept.days.size();
    for (int i = 0; same && i < shown.days.size(); ++i) {
        const QList<cycle::Dish>& a = shown.days[i].dishes;
        const QList<cycle::Dish>& b = kept.days[i].dishes;
        // Sizes first, for the same reason, then the dishes in order: two dishes swapped within a
        // day count as a change.
        same = a.size() == b.size();
        for (int k = 0; same && k < a.size(); ++k)
            same = a[k].meal == b[k].meal && a[k].section == b[k].section && a[k].base == b[k].base && a[k].name == b[k].name && a[k].out == b[k].out;
    }
    // m_cycle is returned and not shown, because Shown leaves one field of each dish empty.
    if (same) return m_cycle;
    // What is laid or published is the cycle as stored: a change is stored first, or nothing is done.
    if (prompts::message(QStringLiteral("Цикл изменён и не записан. Записать его?"), Title, prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes)
        return std::nullopt;
    if (!Save()) return std::nullopt;
    return m_cycle;
}

// Asks until the text is a date or the user cancels, which gives nothing. The suggested date only
// fills the box beforehand.
std::optional<QDate> CycleWindow::Ask_Date(const QString& prompt, const QDate& suggested)
{
    QString typed = suggested.toString(QStringLiteral("dd.MM.yyyy"));
    for (;;) {
        const std::optional<QString> answer = prompts::input(prompt, Title, typed);
        if (!answer) return std::nullopt;
        // The forms are tried in turn: 05.03.2025 fits the first, 5.3.2025 the second and
        // 2025-03-05 the third.
        for (const QString& form : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")})
            if (const QDate d = QDate::fromString(answer->trimmed(), form); d.isValid()) return d;
        prompts::message(QStringLiteral("«") + *answer + QStringLiteral("» не дата: ДД.ММ.ГГГГ"), Title, prompts::Icon::Warning, prompts::Ok);
        // The refused text is offered again, so the user corrects it instead of typing it anew.
        typed = *answer;
    }
}

void CycleWindow::Lay()
{
    const std::optional<cycle::Cycle> c = Stored();
    if (!c) return;
    const QDate today = QDate::currentDate();
    const std::optional<QDate> from = Ask_Date(QStringLiteral("С какого дня разложить цикл? (ДД.ММ.ГГГГ)"), today);
    if (!from) return;
    // Suggests a month counted from the first day: from 01.09.2025 it is 30.09.2025. addMonths
    // stops at a shorter month's end, so 31.01.2025 gives 28.02 less a day, 27.02.2025.
    const std::optional<QDate> to = Ask_Date(QStringLiteral("По какой день? (ДД.ММ.ГГГГ)"), from->addMonths(1).addDays(-1));
    if (!to) return;
    // A single day is allowed, as daysTo is then 0.
    if (*to < *from || from->daysTo(*to) > 400) {
        prompts::message(QStringLiteral("Раскладка — от первого дня до последнего, не длиннее 400 дней"), Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    // Each pair is a date and the number of the cycle day served on it. The list may be empty: it
    // is still handed to Keep_Laid, and the message then gives 0 days without the first and last.
    const QList<QPair<QDate, int>> days = cycle::Lay(*c, *from, *to, cycle::School_Weekdays(), cycle::Holidays());
    QString why;
    if (!cycle::Keep_Laid(*c, *from, *to, days, &why)) {
        prompts::message(QStringLiteral("Раскладка не записана: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    QString said = QStringLiteral("Цикл «") + c->name + QStringLiteral("» разложен с ") + from->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") +
                   to->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": учебных дней ") + QString::number(days.size());
    if (!days.isEmpty())
        said += QChar(13) + days.first().first.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" — день ") + QString::number(days.first().second) +
                QStringLiteral(", ") + days.last().first.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" — день ") + QString::number(days.last().second);
    prompts::message(said, Title, prompts::Icon::Information, prompts::Ok);
    // The status line gets only the text before the first line break, without the first and last
    // dates.
    prompts::status(said.section(QChar(13), 0, 0));
}

void CycleWindow::Serve_Day()
{
    const std::optional<cycle::Cycle> c = Stored();
    if (!c) return;
    const std::optional<QDate> date = Ask_Date(QStringLiteral("Какой дате подать другой день цикла? (ДД.ММ.ГГГГ)"), QDate::currentDate());
    if (!date) return;
    // The range is one date long, so only the first entry matters. No entry, or a number under 1,
    // means the cycle is not served that day.
    const QList<QPair<QDate, int>> laid = cycle::Laid(*c, *date, *date);
    const QString now = laid.isEmpty() || laid.first().second < 1 ? QStringLiteral("сейчас не подаётся") : QStringLiteral("сейчас день ") + QString::number(laid.first().second);
    const std::optional<QString> answer = prompts::input(date->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(": ") + now +
                                                             QStringLiteral(". Какой день цикла подать (1–") + QString::number(c->length) +
                                                             QStringLiteral("; 0 — никакой)?"),
                                                         Title, laid.isEmpty() ? QStringLiteral("1") : QString::number(laid.first().second));
    if (!answer) return;
    bool ok = false;
    const int day = answer->trimmed().toInt(&ok);
    QString why;
    // A filled why also serves as the stop: the next condition then skips the call, and the same
    // message reports a mistyped number or a refused change. 0 passes, as it stands for no day
    // served.
    if (!ok || day < 0) why = QStringLiteral("«") + *answer + QStringLiteral("» не номер дня");
    if (why.isEmpty() && cycle::Set_Laid_Day(*c, *date, day, &why)) {
        prompts::status(date->toString(QStringLiteral("dd.MM.yyyy")) + (day ? QStringLiteral(": день ") + QString::number(day) : QStringLiteral(": не подаётся")));
        return;
    }
    prompts::message(QStringLiteral("День не изменён: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
}

void CycleWindow::Make_Day()
{
    const std::optional<cycle::Cycle> c = Stored();
    if (!c) return;
    const std::optional<QDate> date = Ask_Date(QStringLiteral("Меню на какой день? (ДД.ММ.ГГГГ)"), QDate::currentDate());
    if (!date) return;
    // Stays 0 when the date has no entry and is also 0 when the date was set to serve nothing;
    // both lead to the question below.
    int number = 0;
    const QList<QPair<QDate, int>> laid = cycle::Laid(*c, *date, *date);
    if (!laid.isEmpty()) number = laid.first().second;
    if (number < 1) {
        // Not laid on that day: the user says which day of the cycle it serves.
        const std::optional<QString> answer = prompts::input(QStringLiteral("На ") + date->toString(QStringLiteral("dd.MM.yyyy")) +
                                                                 QStringLiteral(" цикл не разложен. Какой день цикла подать? (1–") +
                                                                 QString::number(c->length) + QLatin1Char(')'),
                                                             Title, QStringLiteral("1"));
        if (!answer) return;
        bool ok = false;
        number = answer->trimmed().toInt(&ok);
        // With a length of 10, the answers 1 to 10 pass, while 0, 11 and text that is no number
        // are refused.
        if (!ok || number < 1 || number > c->length) {
            prompts::message(QStringLiteral("В цикле «") + c->name + QStringLiteral("» нет дня «") + *answer + QStringLiteral("»"), Title, prompts::Icon::Warning,
                             prompts::Ok);
            return;
        }
    }
    Menu menu;
    const cycle::Made made = cycle::Make_Day(*c, number, *date, Point(), menu, true);
    QStringList said{made.done ? QStringLiteral("Меню на ") + date->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" составлено из дня ") +
                                     QString::number(number) + QStringLiteral(" цикла «") + c->name + QStringLiteral("» и сохранено")
                               : QStringLiteral("Меню на ") + date->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" не составлено")};
    said += made.said;
    // A menu that was made but came with remarks is shown as a warning too, so that the remarks
    // under the first line are noticed.
    prompts::message(said.join(QChar(13)), Title, made.done && made.said.isEmpty() ? prompts::Icon::Information : prompts::Icon::Warning, prompts::Ok);
    prompts::status(said.first());
}

void CycleWindow::Site_Files()
{
    const std::optional<cycle::Cycle> c = Stored();
    if (!c) return;
    const std::optional<QString> year = prompts::input(QStringLiteral("За какой год файлы сайта?"), Title, QString::number(QDate::currentDate().year()));
    if (!year) return;
    bool ok = false;
    const int y = year->trimmed().toInt(&ok);
    if (!ok || y < 2000 || y > 2100) {
        prompts::message(QStringLiteral("«") + *year + QStringLiteral("» не год"), Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    const std::optional<QString> folder = docs::Document_Folder(QStringLiteral("SchoolFolder"), QStringLiteral("Папка меню для сайта школы (food)"));
    if (!folder) return;
    // Asked for only after the year and folder, so a cancelled question does not start it.
    if (!docs::Start_Office()) return;
    QString school = c->school, building;
    // The cycle's own school name comes first; the general one is read only when that is empty.
    if (school.isEmpty()) docs::School_Names(&school, &building);
    const QString tm = *folder + QLatin1Char('/') + docs::Typical_Menu_File_Name(y, c->suffix);
    const QString kp = *folder + QLatin1Char('/') + docs::Meal_Calendar_File_Name(y, c->suffix);
    QString why;
    // The calendar is saved only if the menu was, and both write to the same why, so the message
    // gives the reason of the one that failed. A failure of the second comes after the first file
    // has been saved.
    const bool done = docs::Save_Typical_Menu(tm, *c, m_facts, int(cycle::School_Weekdays().size()), &why, cycle::Prices_For(Point())) &&
                      docs::Save_Meal_Calendar(kp, school, y, cycle::Laid(*c, QDate(y, 1, 1), QDate(y, 12, 31)), &why);
    if (!done) {
        prompts::message(QStringLiteral("Файлы для сайта не сохранены: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    prompts::message(QStringLiteral("Сохранено: ") + tm + QChar(13) + QStringLiteral("Сохранено: ") + kp, Title, prompts::Icon::Information, prompts::Ok);
    prompts::status(QStringLiteral("Сохранено: ") + tm);
}

void CycleWindow::Check_Report()
{
    const std::optional<cycle::Cycle> c = Stored();
    if (!c) return;
    const std::optional<QString> file = prompts::saveFile(QStringLiteral("Отчёт проверки цикла"), c->name + QStringLiteral(" — проверка.xlsx"),
                                                          QStringLiteral("Таблица или PDF (*.xlsx *.ods *.pdf)"));
    if (!file) return;
    if (!docs::Start_Office()) return;
    QString why;
    // Checks the stored cycle by date, without the m_facts that the window's own check reuses.
    const cycle::Report r = cycle::Check(*c, QDate::currentDate());
    if (!docs::Save_Cycle_Check(*file, *c, r, &why)) {
        prompts::message(QStringLiteral("Отчёт не сохранён: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    prompts::message(QStringLiteral("Сохранено: ") + *file, Title, prompts::Icon::Information, prompts::Ok);
}

// Reports on the point's dates and not on the cycle's dishes, so unsaved edits do not matter and
// Stored is not asked.
void CycleWindow::Founder_Report()
{
    const QDate today = QDate::currentDate();
    // Suggests the first day of last month: on 15.03.2025 it is 01.02.2025, and in January it goes
    // back to December of the year before. The end suggested below is then that month's last day.
    const std::optional<QDate> from = Ask_Date(QStringLiteral("Отчёт учредителю с какого дня? (ДД.ММ.ГГГГ)"), QDate(today.year(), today.month(), 1).addMonths(-1));
    if (!from) return;
    const std::optional<QDate> to = Ask_Date(QStringLiteral("По какой день? (ДД.ММ.ГГГГ)"), from->addMonths(1).addDays(-1));
    if (!to) return;
    if (*to < *from || from->daysTo(*to) > 400) {
        prompts::message(QStringLiteral("Отчёт — от первого дня до последнего, не длиннее 400 дней"), Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    const qint32 point = Point();
    QString pointName;
    for (const lists::Point& p : lists::Points())
        if (p.id == point) pointName = p.name;
    const founder::FoodSets sets = founder::Food_Sets(point, *from, *to);
    // With no days to report, the user is told so before being asked for a file.
    if (sets.days == 0) {
        prompts::message(QStringLiteral("С ") + from->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") + to->toString(QStringLiteral("dd.MM.yyyy")) +
                             QStringLiteral(" на точке «") + pointName + QStringLiteral("» не проведено ни одного требования"),
                         Title, prompts::Icon::Information, prompts::Ok);
        return;
    }
    const std::optional<QString> file =
        prompts::saveFile(QStringLiteral("Отчёт учредителю"), QStringLiteral("Отчёт учредителю ") + from->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx"),
                          QStringLiteral("Таблица или PDF (*.xlsx *.ods *.pdf)"));
    if (!file) return;
    if (!docs::Start_Office()) return;
    QString why;
    // The costs are read only here, once a file has been chosen, for the same point and dates as
    // the sets.
    if (!founder::Save_Report(*file, pointName, sets, founder::Eater_Day_Costs(point, *from, *to), &why)) {
        prompts::message(QStringLiteral("Отчёт не сохранён: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    QStringList said{QStringLiteral("Сохранено: ") + *file};
    said += sets.notes;
    prompts::message(said.join(QChar(13)), Title, sets.notes.isEmpty() ? prompts::Icon::Information : prompts::Icon::Warning, prompts::Ok);
}
