/*
 * Lets the user view, edit, import and delete versions of the food norms. Fill reads the versions
 * into m_versions and the combo box, index for index, and Show_Version puts one of them into the
 * fields and the grid. Shown goes the other way and turns the typed text back into a table through
 * the parser. Save, Import and Remove change the store and then call Fill, so the window shows
 * what is really stored.
 */
#include "ui/lists/norms_window.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace {
const QString Title = QStringLiteral("Нормы питания");
QString shownDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }
// An unknown band gives empty text and equal ends give one figure; otherwise both ends are joined,
// so 20 and 25 give "20-25". Shown hands this text back to norms::Parse, so the format must stay
// one that it reads.
QString bandText(const norms::Band& b)
{
    if (!b.known()) return {};
    return *b.low == *b.high ? helpers::Num_Text(*b.low) : helpers::Num_Text(*b.low) + QLatin1Char('-') + helpers::Num_Text(*b.high);
}
} // namespace

NormsWindow::NormsWindow(QWidget* parent) : ChildWindow(Title, false, parent)
{
    setObjectName(QStringLiteral("frmNorms"));
    auto* body = new QWidget(this);
    cboVersion = new QComboBox(body);
    cboVersion->setObjectName(QStringLiteral("cboVersion"));
    cboVersion->setAccessibleName(QStringLiteral("Нормы"));
    txtTitle = new QLineEdit(body);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setAccessibleName(QStringLiteral("Название норм"));
    txtFrom = new QLineEdit(body);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtFrom->setAccessibleName(QStringLiteral("Действуют с"));
    txtUntil = new QLineEdit(body);
    txtUntil->setObjectName(QStringLiteral("txtUntil"));
    txtUntil->setAccessibleName(QStringLiteral("Действуют до"));
    grid = new QTableWidget(0, 3, body);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Цифры норм"));
    lblMissing = new QLabel(body);
    lblMissing->setObjectName(QStringLiteral("lblMissing"));
    lblMissing->setWordWrap(true);
    cmdImport = new QPushButton(QStringLiteral("&Загрузить из файла..."), body);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdRemove = new QPushButton(QStringLiteral("&Удалить эти нормы"), body);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdSave = new QPushButton(QStringLiteral("&Записать"), body);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    // Clearing and refilling the combo box changes its index as well; m_filling keeps those
    // changes from showing a version halfway through Fill. An index of -1 means no entry.
    connect(cboVersion, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_filling && i >= 0 && i < m_versions.size()) Show_Version(m_versions[i]);
    });
    connect(cmdImport, &QPushButton::clicked, this, &NormsWindow::Import);
    connect(cmdRemove, &QPushButton::clicked, this, &NormsWindow::Remove);
    connect(cmdSave, &QPushButton::clicked, this, &NormsWindow::Save);
    // Layout_Controls uses the controls without null checks, so it must not run before they have
    // all been created.
    Set_Body(body);
}

void NormsWindow::Form_Load()
{
    Restore_Geometry();
    Fill();
}

QWidget* NormsWindow::Main_Control() const { return grid; }

void NormsWindow::Layout_Controls()
{
    // The height the window has beyond its body is taken off, as the controls are placed in the
    // body's own coordinates.
    const int w = Layout_Width(), h = Layout_Height() - (widget() ? height() - widget()->height() : 0), m = 8, rh = cboVersion->sizeHint().height();
    cboVersion->setGeometry(m, m, 280, rh);
    // The title takes what the two date fields of 110 leave: at a width of 900 it gets 900 - 288 -
    // 220 - 24 = 368 and ends at 664, just before the first date at 668.
    txtTitle->setGeometry(m + 288, m, qMax(120, w - 288 - 2 * 110 - 3 * m), rh);
    txtFrom->setGeometry(w - 2 * 110 - m - m / 2, m, 110, rh);
    txtUntil->setGeometry(w - 110 - m, m, 110, rh);
    const int bh = cmdSave->sizeHint().height(), lh = lblMissing->sizeHint().height();
    const int top = m + rh + m;
    // The grid gets the height left between the top row and the label and buttons below it, but
    // never less than 80.
    grid->setGeometry(m, top, w - 2 * m, qMax(80, h - top - bh - lh - 3 * m));
    lblMissing->setGeometry(m, grid->y() + grid->height() + m / 2, w - 2 * m, lh);
    int x = m;
    for (QPushButton* b : {cmdImport, cmdRemove, cmdSave}) {
        b->setGeometry(x, h - bh - m, b->sizeHint().width(), bh);
        x += b->width() + m;
    }
}

// Reads the versions again and shows the one whose first day is select. With no match, as with the
// default invalid date, the last version is shown; with no versions at is -1 and the fields are
// left alone.
void NormsWindow::Fill(const QDate& select)
{
    QString note;
    norms::In_Force(QDate::currentDate(), &note); // the shipped ones kept when the base has none
    m_versions = norms::Versions();
    m_filling = true;
    cboVersion->clear();
    int at = int(m_versions.size()) - 1;
    for (int i = 0; i < m_versions.size(); ++i) {
        const norms::Table& t = m_versions[i];
        cboVersion->addItem(QStringLiteral("с ") + shownDate(t.from) + QStringLiteral(" — ") + t.title);
        if (t.from == select) at = i;
    }
    m_filling = false;
    if (at >= 0) {
        cboVersion->setCurrentIndex(at);
        // This direct call is needed when at is 0: adding the first item has already made 0 the
        // current index, so setCurrentIndex signals nothing.
        Show_Version(m_versions[at]);
    }
}

void NormsWindow::Show_Version(const norms::Table& t)
{
    txtTitle->setText(t.title);
    txtFrom->setText(shownDate(t.from));
    txtUntil->setText(shownDate(t.until));
    // clear drops the headers along with the cells, so both are set anew. Two age groups, for
    // instance, make 3 + 2 = 5 columns.
    grid->clear();
    grid->setColumnCount(3 + int(t.groups.size()));
    grid->setHorizontalHeaderLabels(QStringList{QStringLiteral("Раздел"), QStringLiteral("Показатель"), QStringLiteral("Единица")} + t.groups);
    grid->setRowCount(int(t.rows.size()));
    for (int r = 0; r < t.rows.size(); ++r) {
        const norms::Row& row = t.rows[r];
        // A need's figures are kept in the compositions' units; shown so.
        const auto n = norms::Nutrient_Of(row.indicator);
        const bool need = row.section == QString::fromUtf8(norms::Need);
        // Both conditions count: n is empty when the indicator matches no nutrient, and it is
        // dereferenced only after that test. Other rows show their own unit.
        const QStringList cells{row.section, row.indicator, need && n ? norms::Program_Unit(*n) : row.unit};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The section, indicator and unit name the row, so they are locked; the group columns
            // after them stay editable.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grid->setItem(r, c, item);
        }
        for (int g = 0; g < t.groups.size(); ++g) grid->setItem(r, 3 + g, new QTableWidgetItem(bandText(row.byGroup.value(g))));
    }
    grid->resizeColumnsToContents();
    // The label gives the full count but names three at most: five missing figures show as 5,
    // three names and an ellipsis.
    const QStringList missing = t.missing();
    lblMissing->setText(missing.isEmpty() ? QString()
                                          : QStringLiteral("Нет цифры (её можно вписать): ") + QString::number(missing.size()) + QStringLiteral(" — ") +
                                                missing.mid(0, 3).join(QStringLiteral("; ")) + (missing.size() > 3 ? QStringLiteral("; …") : QString()));
}

// Builds the rows a norms file would have, three of heading, one of column names and then the
// grid, and has norms::Parse check them. On a fault it shows the messages and returns nothing, so
// callers need not report it again.
std::optional<norms::Table> NormsWindow::Shown()
{
    // Read back as a file of the same layout is: every cell checked the same way.
    QList<QStringList> rows{{QStringLiteral("Нормы"), txtTitle->text()},
                            {QStringLiteral("Действуют с"), txtFrom->text()},
                            {QStringLiteral("Действуют до"), txtUntil->text()}};
    QStringList header{QStringLiteral("Раздел"), QStringLiteral("Показатель"), QStringLiteral("Единица")};
    for (int c = 3; c < grid->columnCount(); ++c) header.append(grid->horizontalHeaderItem(c)->text());
    rows.append(header);
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        // A cell without an item is passed on as empty text, which keeps the later columns in
        // their places.
        for (int c = 0; c < grid->columnCount(); ++c) row.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows.append(row);
    }
    QStringList faults;
    std::optional<norms::Table> t = norms::Parse(rows, &faults);
    if (!t) {
        // The rows of the grid are the file's rows after its four of heading.
        for (QString& f : faults) {
            static const QRegularExpression line(QStringLiteral("^строка (\\d+): "));
            const QRegularExpressionMatch m = line.match(f);
            // The parser counts from the first heading row, so its row 7 is the user's grid row 3.
            // Messages without this prefix stay as they are.
            if (m.hasMatch()) f.replace(0, m.capturedLength(), QStringLiteral("строка ") + QString::number(m.captured(1).toInt() - 4) + QStringLiteral(": "));
        }
        prompts::message(QStringLiteral("Нормы не записаны:") + QChar(13) + faults.join(QChar(13)), Title, prompts::Icon::Warning, prompts::Ok);
    }
    return t;
}

// Stores the version as typed and returns true only once the store has accepted it. Faults in the
// cells stop it before anything in the store is touched.
bool NormsWindow::Save()
{
    const std::optional<norms::Table> t = Shown();
    if (!t) return false;
    // The index is also the version's place in m_versions. With no version chosen it is -1,
    // nothing is removed, and the typed table is stored as a new one.
    const int at = cboVersion->currentIndex();
    QString why;
    // A version whose first day was typed over moves: the old one goes.
    if (at >= 0 && at < m_versions.size() && m_versions[at].from != t->from && !norms::Remove(m_versions[at].from, &why)) {
        prompts::message(QStringLiteral("Нормы не записаны: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    if (!norms::Store(*t, &why)) {
        prompts::message(QStringLiteral("Нормы не записаны: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    // Passing the first day keeps the saved version on show; a plain Fill would jump to the last
    // one.
    Fill(t->from);
    return true;
}

void NormsWindow::Import()
{
    const std::optional<QString> file =
        prompts::openFile(QStringLiteral("Нормы питания из файла"), QString(), QStringLiteral("Таблицы (*.csv *.xlsx *.xls *.ods);;Все файлы (*)"));
    // A closed dialog and an empty path both end the import without a message.
    if (!file || file->isEmpty()) return;
    QStringList faults;
    const std::optional<norms::Table> t = norms::Read_File(*file, &faults);
    if (!t) {
        prompts::message(QStringLiteral("Нормы не загружены:") + QChar(13) + faults.join(QChar(13)), Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    QString why;
    // The file is stored directly, not by way of the grid, so whatever was typed there and not
    // saved is lost when Fill redraws it.
    if (!norms::Store(*t, &why)) {
        prompts::message(QStringLiteral("Нормы не загружены: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    Fill(t->from);
}

void NormsWindow::Remove()
{
    const int at = cboVersion->currentIndex();
    if (at < 0 || at >= m_versions.size()) return;
    // t refers into m_versions, which Fill replaces, so it must not be used after that call.
    const norms::Table& t = m_versions[at];
    if (prompts::message(QStringLiteral("Удалить нормы «") + t.title + QStringLiteral("», действующие с ") + shownDate(t.from) + QStringLiteral("?"), Title,
                         prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes)
        return;
    QString why;
    // The namespace has to be written out: a bare Remove here would mean this window's own method.
    if (!norms::Remove(t.from, &why)) {
        prompts::message(QStringLiteral("Нормы не удалены: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    Fill();
}
