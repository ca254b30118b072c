/*
 * Turns a spreadsheet of food norms into a Table, keeps dated versions of it in the costing base
 * and picks the one that applies on a day. Figures go from Read_File through Parse, which converts
 * nutrient units and rejects the whole table on any fault, to Store, which flattens it to one
 * record per row and age group; Versions rebuilds the tables from those records. In_Force ties
 * these together and stores the shipped file first when the base is empty, so merely asking for
 * norms can write to the base. Groups and bands are matched by position: byGroup[g] belongs to
 * groups[g].
 */
#include "core/school/norms.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace db;

namespace norms {

namespace {

QString table() { return Q(QString::fromUtf8(schema::NormsTable)); }
// An invalid date becomes a null string, so an open-ended version is stored without a last day and
// Versions reads it back as an invalid QDate.
QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }
QString shown(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
// The form in which sections, indicators and units are compared; simplified() also trims and
// collapses inner spaces. Literals compared with the result are written in lower case with single
// spaces.
QString folded(const QString& s) { return helpers::Folded_Name(s).simplified(); }

// A cell's figure: "0,8", "20-25" (a band), "" (not known); false when it is neither.
bool bandOf(const QString& cell, Band* b)
{
    const QString t = cell.trimmed();
    *b = {};
    if (t.isEmpty()) return true;
    bool ok = false;
    // A band's dash may be any of the dashes a table has; a minus never begins a figure here.
    static const QRegularExpression dash(QStringLiteral("\\s*[-–—]\\s*"));
    // "20-25" splits into two ends and "0,8" into one. "1-2-3" gives three and is refused, and
    // "-5" gives an empty first end rather than a negative number.
    const QStringList ends = t.split(dash);
    if (ends.size() == 1) {
        const double v = helpers::Typed_Num(t, &ok);
        if (!ok || v < 0) return false;
        *b = {v, v};
        return true;
    }
    if (ends.size() != 2) return false;
    bool okHigh = false;
    const double low = helpers::Typed_Num(ends[0], &ok), high = helpers::Typed_Num(ends[1], &okHigh);
    // The ends must rise: "25-20" is refused, while "20-20" passes and equals the single figure
    // 20.
    if (!ok || !okHigh || low < 0 || high < low) return false;
    *b = {low, high};
    return true;
}

QDate dateOf(const QString& cell)
{
    const QString t = cell.trimmed();
    // The formats are tried in turn: "1.9.2021" fails the first, which wants two digits for day
    // and month, and is taken by the last.
    for (const QString& f : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d.M.yyyy")}) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid()) return d;
    }
    return {};
}

} // namespace

// Section and indicator are matched in folded form, but the group must be spelled exactly as in
// groups. The first matching row wins, and an unknown group, a missing row and an empty cell all
// give the same unknown band.
Band Table::band(const QString& section, const QString& indicator, const QString& group) const
{
    const int g = int(groups.indexOf(group));
    if (g < 0) return {};
    const QString s = folded(section), i = folded(indicator);
    for (const Row& r : rows)
        if (folded(r.section) == s && folded(r.indicator) == i) return r.byGroup.value(g);
    return {};
}

QStringList Table::missing() const
{
    QStringList out;
    for (const Row& r : rows)
        for (int g = 0; g < groups.size(); ++g)
            if (!r.byGroup.value(g).known()) out.append(r.section + QStringLiteral(": ") + r.indicator + QStringLiteral(" (") + groups[g] + QLatin1Char(')'));
    return out;
}

std::optional<nutrition::Nutrient> Nutrient_Of(const QString& indicator)
{
    using namespace nutrition;
    // Keys are written as folded() gives them, with the vitamins' letters in Latin, because the
    // lookup key is brought to that form first. Several names may lead to one nutrient, as the
    // three for Energy do.
    static const QHash<QString, Nutrient> named{
        {QStringLiteral("белки"), Proteins},       {QStringLiteral("жиры"), Fats},
        {QStringLiteral("углеводы"), Carbs},       {QStringLiteral("энергетическая ценность"), Energy},
        {QStringLiteral("энергия"), Energy},       {QStringLiteral("калорийность"), Energy},
        {QStringLiteral("витамин a"), A},          {QStringLiteral("витамин b1"), B1},
        {QStringLiteral("витамин b2"), B2},        {QStringLiteral("витамин pp"), PP},
        {QStringLiteral("витамин c"), C},          {QStringLiteral("кальций"), Ca},
        {QStringLiteral("магний"), Mg},            {QStringLiteral("фосфор"), P},
        {QStringLiteral("железо"), Fe},            {QStringLiteral("витамин d"), D},
        {QStringLiteral("калий"), K},              {QStringLiteral("йод"), I},
        {QStringLiteral("селен"), Se},             {QStringLiteral("фтор"), F}};
    // Latin letters of a vitamin typed as Cyrillic ones ("Витамин С") are the same vitamin.
    QString key = folded(indicator);
    const QString vitamin = QStringLiteral("витамин ");
    // Only the part after the word is changed. Replacing letters throughout would spoil "витамин "
    // itself and Cyrillic names such as "кальций", and the lookup would miss them.
    if (key.startsWith(vitamin)) {
        QString letter = key.mid(vitamin.size());
        letter.replace(QChar(0x0441), QLatin1Char('c')).replace(QChar(0x0430), QLatin1Char('a')).replace(QChar(0x0432), QLatin1Char('b'));
        letter.replace(QChar(0x0440), QLatin1Char('p')).replace(QChar(0x0434), QLatin1Char('d'));
        key = vitamin + letter;
    }
    const auto it = named.constFind(key);
    if (it == named.constEnd()) return std::nullopt;
    return *it;
}

// The default covers the remaining vitamins and minerals, so a nutrient without a case of its own
// counts in mg. Each mass unit returned here must also be a key of Unit_Factor's table, or no
// conversion to it is found.
QString Program_Unit(nutrition::Nutrient n)
{
    using namespace nutrition;
    switch (n) {
    case Proteins:
    case Fats:
    case Carbs: return QStringLiteral("г");
    case Energy: return QStringLiteral("ккал");
    case D:
    case I:
    case Se:
    case F: return QStringLiteral("мкг");
    default: return QStringLiteral("мг");
    }
}

// Divides the size of the given unit by that of the program's unit, both in micrograms. Calcium in
// "г" gives 1e6 / 1e3 = 1000; vitamin A in "мкг рэ" gives 1 / 1e3 = 0.001, so 700 becomes 0.7 mg.
std::optional<double> Unit_Factor(const QString& unit, nutrition::Nutrient n)
{
    // Micrograms as the common measure of mass; energy only in kilocalories.
    static const QHash<QString, double> micrograms{{QStringLiteral("г"), 1e6},
                                                   {QStringLiteral("мг"), 1e3},
                                                   {QStringLiteral("мкг"), 1},
                                                   {QStringLiteral("мкг рэ"), 1},
                                                   {QStringLiteral("мкг рет.экв."), 1},
                                                   {QStringLiteral("мкг ре"), 1}};
    // Dropping commas lets "мкг, рэ" find the key "мкг рэ".
    const QString u = folded(unit).remove(QLatin1Char(','));
    if (n == nutrition::Energy) return u == QStringLiteral("ккал") ? std::optional<double>(1) : std::nullopt;
    const auto from = micrograms.constFind(u), to = micrograms.constFind(Program_Unit(n));
    if (from == micrograms.constEnd() || to == micrograms.constEnd()) return std::nullopt;
    return *from / *to;
}

// Reads the title and dates down to the "Раздел" row, then one Row per filled line below it.
// Faults are gathered rather than stopping at the first, so the user sees them together; only a
// missing header ends the reading early, since without it the columns have no meaning.
std::optional<Table> Parse(const QList<QStringList>& rows, QStringList* faults)
{
    QStringList own;
    // The outcome depends on whether the list is empty, so a local list stands in when the caller
    // passes none.
    if (!faults) faults = &own;
    faults->clear();
    Table t;
    int header = -1;
    for (int i = 0; i < rows.size() && header < 0; ++i) {
        const QStringList& r = rows[i];
        const QString key = folded(r.value(0));
        const QString line = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        if (key == QStringLiteral("нормы")) t.title = r.value(1).trimmed();
        else if (key == QStringLiteral("действуют с")) {
            t.from = dateOf(r.value(1));
            if (!t.from.isValid()) faults->append(line + QStringLiteral("«") + r.value(1) + QStringLiteral("» не дата"));
        } else if (key == QStringLiteral("действуют до")) {
            t.until = dateOf(r.value(1));
            // A blank cell is allowed here and means the version has no known last day; only text
            // that is not a date is a fault.
            if (!r.value(1).trimmed().isEmpty() && !t.until.isValid()) faults->append(line + QStringLiteral("«") + r.value(1) + QStringLiteral("» не дата"));
        } else if (key == QStringLiteral("раздел")) header = i;
    }
    if (t.title.isEmpty()) faults->append(QStringLiteral("нет строки «Нормы» с названием норм"));
    // Said only when nothing else is wrong yet, so a date already reported as unreadable is not
    // also reported as absent.
    if (!t.from.isValid() && faults->isEmpty()) faults->append(QStringLiteral("нет строки «Действуют с» с датой"));
    // The last day is exclusive, so equal dates would leave the version no day in force.
    if (t.until.isValid() && t.from.isValid() && t.until <= t.from) faults->append(QStringLiteral("«Действуют до» не позже «Действуют с»"));
    if (header < 0) {
        faults->append(QStringLiteral("нет строки заголовка «Раздел;Показатель;Единица;…»"));
        return std::nullopt;
    }
    const QStringList& h = rows[header];
    if (folded(h.value(1)) != QStringLiteral("показатель") || folded(h.value(2)) != QStringLiteral("единица"))
        faults->append(QStringLiteral("строка ") + QString::number(header + 1) + QStringLiteral(": после «Раздел» должны быть «Показатель» и «Единица»"));
    for (int c = 3; c < h.size(); ++c)
        if (!h[c].trimmed().isEmpty()) t.groups.append(h[c].trimmed());
    if (t.groups.isEmpty()) faults->append(QStringLiteral("в заголовке нет ни одной возрастной группы"));
    QSet<QString> seen;
    for (int i = header + 1; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        if (nutrition::Blank_Row(r)) continue;
        const QString line = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        Row row{r.value(0).trimmed(), r.value(1).trimmed(), r.value(2).trimmed(), {}};
        if (row.section.isEmpty() || row.indicator.isEmpty()) {
            faults->append(line + QStringLiteral("нет раздела или показателя"));
            continue;
        }
        // The 0x1f separator keeps the two parts apart: "ab" with "c" and "a" with "bc" give
        // different keys.
        const QString key = folded(row.section) + QChar(0x1f) + folded(row.indicator);
        if (seen.contains(key)) faults->append(line + QStringLiteral("«") + row.indicator + QStringLiteral("» в разделе «") + row.section + QStringLiteral("» второй раз"));
        seen.insert(key);
        const bool need = folded(row.section) == folded(QString::fromUtf8(Need));
        std::optional<double> factor = 1;
        if (need) {
            const auto n = Nutrient_Of(row.indicator);
            // An indicator that names no known nutrient keeps its figures as typed, with factor 1.
            // A known nutrient in an unsuitable unit leaves factor empty, which is a fault.
            factor = n ? Unit_Factor(row.unit, *n) : std::optional<double>(1);
            if (n && !factor)
                faults->append(line + QStringLiteral("единица «") + row.unit + QStringLiteral("» не подходит для «") + row.indicator + QStringLiteral("»"));
        }
        if (folded(row.section) == folded(QString::fromUtf8(FoodSet))) {
            static const QStringList units{QStringLiteral("г"), QStringLiteral("мл"), QStringLiteral("шт")};
            if (!units.contains(folded(row.unit).remove(QLatin1Char('.'))))
                faults->append(line + QStringLiteral("единица «") + row.unit + QStringLiteral("» набора: г, мл или шт"));
        }
        for (int g = 0; g < t.groups.size(); ++g) {
            Band b;
            if (!bandOf(r.value(3 + g), &b)) {
                faults->append(line + QStringLiteral("«") + r.value(3 + g) + QStringLiteral("» (") + t.groups[g] + QStringLiteral(") не число и не диапазон"));
                // Skipping the append leaves byGroup short and out of step with groups, which is
                // harmless only because the fault just added keeps the table from being returned.
                continue;
            }
            // Both ends are scaled alike, while the row's unit keeps the file's wording. For rows
            // outside the daily need factor is 1 and the figures stay as read.
            if (b.known() && factor) b = {*b.low * *factor, *b.high * *factor};
            row.byGroup.append(b);
        }
        t.rows.append(row);
    }
    if (!faults->isEmpty()) return std::nullopt;
    return t;
}

std::optional<Table> Read_File(const QString& file, QStringList* faults)
{
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    QString why;
    if (!nutrition::Read_Table_File(file, &rows, &errors, &why)) {
        if (faults) *faults = QStringList{why};
        return std::nullopt;
    }
    // Cells with formula errors stop the reading before Parse, which sees only text and could not
    // tell why a figure is bad.
    if (!errors.isEmpty()) {
        if (faults) *faults = nutrition::Formula_Faults(errors);
        return std::nullopt;
    }
    return Parse(rows, faults);
}

QString Shipped_File()
{
    // Beside the program as installed, else beside the running binary (a build tree).
    const QString name = QStringLiteral("/sanpin-2.3-2.4.3590-20.csv");
    if (!paths().Shipped_Norms.isEmpty() && QFileInfo::exists(paths().Shipped_Norms + name)) return paths().Shipped_Norms + name;
    // This path is returned without checking that the file exists; Read_File reports it if it
    // cannot be read.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/trapezar/norms")) + name;
}

// Gathers the flat records, one per figure and group, back into tables. Keys are ISO dates, whose
// text order is also date order, so the result runs from the earliest version to the latest;
// In_Force relies on that.
QList<Table> Versions()
{
    QMap<QString, Table> byFrom; // in the order of their first day
    QHash<QString, QHash<QString, int>> rowAt;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Нормы\", \"С\", \"До\", \"Раздел\", \"Показатель\", \"Единица\", \"Группа\", \"Нижняя\", \"Верхняя\" FROM ") + table() +
                 QStringLiteral(" ORDER BY \"С\", \"Порядок\", \"ID\""),
             {}, [&](const engine::Cells& c) {
                 const QString from = c.text(1);
                 Table& t = byFrom[from];
                 // An empty title marks a table just created by byFrom[from], so title and dates
                 // come from the version's first record.
                 if (t.title.isEmpty()) {
                     t.title = c.text(0);
                     t.from = QDate::fromString(from, Qt::ISODate);
                     t.until = QDate::fromString(c.text(2), Qt::ISODate);
                 }
                 const QString group = c.text(6);
                 int g = int(t.groups.indexOf(group));
                 if (g < 0) {
                     t.groups.append(group);
                     g = int(t.groups.size()) - 1;
                     // A group met late needs an unknown band in the rows already built, or their
                     // bands would no longer line up with groups.
                     for (Row& r : t.rows) r.byGroup.append(Band{});
                 }
                 const QString key = c.text(3) + QChar(0x1f) + c.text(4);
                 auto at = rowAt[from].constFind(key);
                 if (at == rowAt[from].constEnd()) {
                     // The size before the append is the index the new row is about to get.
                     at = rowAt[from].insert(key, int(t.rows.size()));
                     Row r{c.text(3), c.text(4), c.text(5), {}};
                     for (int i = 0; i < t.groups.size(); ++i) r.byGroup.append(Band{});
                     t.rows.append(r);
                 }
                 Row& r = t.rows[*at];
                 while (r.byGroup.size() < t.groups.size()) r.byGroup.append(Band{});
                 // A null lower end leaves the band unknown; a null upper end alone makes it a
                 // single figure.
                 if (!c.isNull(7)) r.byGroup[g] = {c.real(7), c.isNull(8) ? c.real(7) : c.real(8)};
             });
    return byFrom.values();
}

// Replaces the version by deleting the records with its first day and inserting the new ones
// within one transaction. A version exists only as its figure records, so title and dates are
// repeated in each. The caller must pass a non-null why, which is written on failure.
bool Store(const Table& t, QString* why)
{
    if (!t.from.isValid()) return *why = QStringLiteral("у норм нет даты, с которой они действуют"), false;
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    QList<QVariantList> rows;
    int order = 0;
    for (const Row& r : t.rows) {
        // The groups of one row share its number, and Versions sorts by it to restore the file's
        // row order.
        ++order;
        for (int g = 0; g < t.groups.size(); ++g) {
            const Band b = r.byGroup.value(g);
            // An unknown figure is stored as a null of type double, not as 0, which would read
            // back as a known norm of zero.
            const QVariant none(QMetaType(QMetaType::Double));
            rows.append({t.title, iso(t.from), iso(t.until), r.section, r.indicator, r.unit, t.groups[g], b.low ? QVariant(*b.low) : none,
                         b.high ? QVariant(*b.high) : none, order});
        }
    }
    const bool ok = engine::exec(*db, QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE \"С\" = ?"), {iso(t.from)}, &e) &&
                    engine::insertRows(*db, QString::fromUtf8(schema::NormsTable),
                                       {"Нормы", "С", "До", "Раздел", "Показатель", "Единица", "Группа", "Нижняя", "Верхняя", "Порядок"}, rows, &e);
    if (!ok || !tx.commit()) return *why = failureText(ok ? tx.error() : e), false;
    return true;
}

bool Remove(const QDate& from, QString* why)
{
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    EngineError e;
    // Deleting a first day that no version has is not an error in SQL. The message comes from the
    // delete if that failed, otherwise from the commit.
    if (!engine::exec(*Layer::global().currentDatabase(), QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE \"С\" = ?"), {iso(from)}, &e) ||
        !tx.commit())
        return *why = failureText(e.isError() ? e : tx.error()), false;
    return true;
}

std::optional<Table> In_Force(const QDate& day, QString* note)
{
    QString unsaid;
    if (!note) note = &unsaid;
    note->clear();
    QList<Table> kept = Versions();
    if (kept.isEmpty()) {
        // The base has none yet: the shipped figures, kept for the user to see and replace.
        QStringList faults;
        const std::optional<Table> shipped = Read_File(Shipped_File(), &faults);
        if (!shipped) {
            *note = QStringLiteral("Нормы питания не загружены: ") + faults.join(QStringLiteral("; "));
            return std::nullopt;
        }
        QString why;
        if (!Store(*shipped, &why)) {
            *note = QStringLiteral("Нормы питания не сохранены в базе: ") + why;
            // The shipped figures are still returned when they cannot be saved, with the reason in
            // note; while the base stays empty, a later call tries again.
            return shipped;
        }
        kept = {*shipped};
    }
    std::optional<Table> found;
    for (const Table& t : kept)
        if (t.from <= day) found = t;
    if (!found) {
        *note = QStringLiteral("На ") + shown(day) + QStringLiteral(" нет действующих норм питания: самые ранние действуют с ") + shown(kept.first().from);
        return std::nullopt;
    }
    // An expired version is still returned, with only the note to tell; the day equal to until
    // already counts as past it.
    if (found->until.isValid() && day >= found->until)
        *note = QStringLiteral("Нормы «") + found->title + QStringLiteral("» действовали до ") + shown(found->until) +
                QStringLiteral("; загрузите действующие на ") + shown(day) + QStringLiteral(" (меню проверено по прежним)");
    return found;
}

// Goes through In_Force without asking for its note, so an expired version is used silently, and a
// first call may store the shipped file.
QStringList Food_Set_Groups(const QDate& day)
{
    QStringList groups;
    if (const std::optional<Table> t = In_Force(day))
        for (const Row& r : t->rows)
            if (folded(r.section) == folded(QString::fromUtf8(FoodSet)))
                for (const QString& part : r.indicator.split(QStringLiteral(" + ")))
                    if (!groups.contains(part.trimmed())) groups.append(part.trimmed());
    return groups;
}

} // namespace norms
