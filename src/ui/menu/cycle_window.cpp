#include "ui/menu/cycle_window.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/costing/recipes.h"
#include "core/documents/school_menu.h"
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
enum Column { Day, Meal, Section, Base, Dish, Out };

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
    spnDays->setRange(1, 366);
    spnDays->setValue(10);
    grid = new QTableWidget(0, 6, body);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Блюда цикла"));
    grid->setHorizontalHeaderLabels({QStringLiteral("День"), QStringLiteral("Прием пищи"), QStringLiteral("Раздел"), QStringLiteral("База"),
                                     QStringLiteral("Блюдо"), QStringLiteral("Выход, г")});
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
        const int day = grid->rowCount() > 0 ? grid->item(grid->rowCount() - 1, Day)->text().toInt() : 1;
        cycle::Dish d;
        d.meal = cycle::Meals().first();
        const QList<recipes::DishBase> bases = recipes::Dish_Bases();
        if (!bases.isEmpty()) d.base = bases.first().title;
        d.out = QStringLiteral("200");
        Add_Row(d, qMax(1, day));
        grid->setCurrentCell(grid->rowCount() - 1, Dish);
        grid->setFocus();
    });
    connect(cmdDel, &QPushButton::clicked, this, [this] {
        if (grid->currentRow() < 0) return;
        grid->removeRow(grid->currentRow());
        Check();
    });
    connect(cmdSave, &QPushButton::clicked, this, &CycleWindow::Save);
    Set_Body(body);
}

void CycleWindow::Form_Load()
{
    Restore_Geometry();
    m_facts = cycle::From_Bases();
    Fill_Cycles();
}

QWidget* CycleWindow::Main_Control() const { return grid; }

void CycleWindow::Layout_Controls()
{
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
    spnDays->setGeometry(x, m, qMax(60, w - x - m), rh);
    const int top = m + rh + m, bh = cmdSave->sizeHint().height();
    const int free = h - top - bh - 3 * m;
    const int gridH = qMax(80, free * 3 / 5);
    grid->setGeometry(m, top, w - 2 * m, gridH);
    lblNorms->setGeometry(m, top + gridH + m / 2, w - 2 * m, lblNorms->sizeHint().height());
    const int listTop = lblNorms->y() + lblNorms->height() + m / 2;
    lstFindings->setGeometry(m, listTop, w - 2 * m, qMax(60, h - listTop - bh - 2 * m));
    x = m;
    for (QPushButton* b : {cmdAdd, cmdDel, cmdSave}) {
        b->setGeometry(x, h - bh - m, b->sizeHint().width(), bh);
        x += b->width() + m;
    }
}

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
    cboCycle->setCurrentIndex(-1);
    cboCycle->setCurrentIndex(at);
}

void CycleWindow::Add_Row(const cycle::Dish& d, int day)
{
    const bool was = m_filling;
    m_filling = true;
    const int r = grid->rowCount();
    grid->insertRow(r);
    const auto cell = [&](int c, const QString& text) {
        auto* item = new QTableWidgetItem(text);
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

void CycleWindow::Show_Cycle(const cycle::Cycle& c)
{
    m_filling = true;
    m_cycle = c;
    txtName->setText(c.name);
    if (const int g = cboGroup->findText(c.group); g >= 0) cboGroup->setCurrentIndex(g);
    if (const int s = cboSeason->findText(c.season); s >= 0) cboSeason->setCurrentIndex(s);
    spnDays->setValue(c.length);
    grid->setRowCount(0);
    for (const cycle::Day& d : c.days)
        for (const cycle::Dish& x : d.dishes) Add_Row(x, d.number);
    m_filling = false;
    Check();
}

cycle::Cycle CycleWindow::Shown() const
{
    cycle::Cycle c = m_cycle;
    c.name = txtName->text().trimmed();
    c.group = cboGroup->currentText();
    c.season = cboSeason->currentText();
    c.length = spnDays->value();
    c.days.clear();
    for (int n = 1; n <= c.length; ++n) c.days.append(cycle::Day{n, {}});
    const auto text = [&](int r, int col) { return grid->item(r, col) ? grid->item(r, col)->text().trimmed() : QString(); };
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int n = text(r, Day).toInt();
        cycle::Dish d{text(r, Meal), text(r, Section), text(r, Base), QString(), text(r, Dish), text(r, Out)};
        if (cycle::Day* day = c.day(n)) day->dishes.append(d);
        else c.days.append(cycle::Day{n, {d}}); // said by the check and refused when stored
    }
    return c;
}

void CycleWindow::Check()
{
    QString note;
    const std::optional<norms::Table> t = norms::In_Force(QDate::currentDate(), &note);
    lstFindings->clear();
    if (!t) {
        lblNorms->setText(note);
        return;
    }
    const cycle::Cycle c = Shown();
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

bool CycleWindow::Save()
{
    cycle::Cycle c = Shown();
    c.point = 0;
    const QList<lists::Point> points = lists::Points();
    if (!points.isEmpty()) c.point = m_cycle.point ? m_cycle.point : points.first().id;
    QString why;
    if (!cycle::Save(c, &why)) {
        prompts::message(QStringLiteral("Цикл не записан:") + QChar(13) + why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    m_cycle = c;
    Fill_Cycles(c.id);
    return true;
}
