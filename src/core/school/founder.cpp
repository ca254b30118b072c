/*
 * Works out how the stock issued at a point over a period falls on its eater groups, and reports
 * it against food norms and money budgets. eachDay walks the issue dates in order, and shareDay
 * splits each day's products among the groups by the menu, or by heads where the menu does not
 * help. Food_Sets turns those shares into quantities per eater-day by age column and compares them
 * with the norms; Eater_Day_Costs turns the same shares into money. Save_Report only lays out the
 * two results, so both must be computed before it is called. Budgets are kept in the settings, one
 * for each group name.
 */
#include "core/school/founder.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/nutrition.h"
#include "core/costing/pricing.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/documents/card_sums.h"
#include "core/menu/menu_store.h"
#include "core/documents/sheet.h"
#include "core/model/menu_structures.h"
#include "core/store/eaters.h"
#include "core/store/ledger.h"
#include "core/store/requisition.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <cmath>

using namespace db;

namespace founder {

namespace {

// The settings section under which the groups' daily budgets are stored.
const QString School = QStringLiteral("School");

// Used on both sides of a comparison, so that differences in spacing do not matter.
QString folded(const QString& s) { return helpers::Folded_Name(s).simplified(); }
QString Qt_(const char* t) { return Q(QString::fromUtf8(t)); }

// "Дети (7-11 лет)" against the column "7-11 лет": the ages with any dash, spaces aside.
QString ages(const QString& s)
{
    // Takes the spaces around a dash along with it, so "7 – 11" and "7-11" both become "7-11".
    static const QRegularExpression dash(QStringLiteral("\\s*[-–—]\\s*"));
    static const QRegularExpression years(QStringLiteral("\\s*(лет|года|год)\\b"));
    return folded(s).replace(dash, QStringLiteral("-")).replace(years, QString()).remove(QLatin1Char(' '));
}
// Gives the index of the column whose ages occur in the group's name, or -1. If several fit, the
// longest text wins as the most specific, and of equal lengths the first.
int ageColumn(const QString& group, const QStringList& columns)
{
    const QString g = ages(group);
    int best = -1, bestLength = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const QString c = ages(columns[i]);
        if (c.isEmpty()) continue;
        // A whole number range, not a part of another ("1-3" is not in "11-3x").
        const QRegularExpression whole(QStringLiteral("(^|[^0-9])") + QRegularExpression::escape(c) + QStringLiteral("($|[^0-9])"));
        if (whole.match(g).hasMatch() && c.size() > bestLength) best = i, bestLength = int(c.size());
    }
    return best;
}

// Value and ends are rounded to hundredths before comparing, so the verdict agrees with the
// figures as printed: 49.996 against a low end of 50 is within. The ends themselves belong to the
// band.
cycle::Side sideOf(double v, const norms::Band& b)
{
    if (!b.known()) return cycle::Side::Unknown;
    const double r = std::round(v * 100) / 100;
    if (r < std::round(*b.low * 100) / 100) return cycle::Side::Under;
    if (r > std::round(*b.high * 100) / 100) return cycle::Side::Over;
    return cycle::Side::Within;
}

// A store quantity in the food set's measure: grams and millilitres as one (the sets are
// given "нетто г, мл"), pieces as pieces; a piece in grams by its mass of one unit.
std::optional<double> inSetUnit(double qty, const QString& unit, const QString& setUnit, std::optional<double> unitMass)
{
    // Dots are dropped so that "шт." and "шт" are the same unit.
    const QString u = folded(unit).remove(QLatin1Char('.')), s = folded(setUnit).remove(QLatin1Char('.'));
    const bool pieces = u == QStringLiteral("шт") || u == QStringLiteral("штук");
    // A set counted in pieces accepts only pieces; a weight is never turned into a count.
    if (s == QStringLiteral("шт")) return pieces ? std::optional<double>(qty) : std::nullopt;
    // From here the set is taken to be in grams or millilitres: 1.5 кг gives 1500.
    if (u == QStringLiteral("кг") || u == QStringLiteral("л")) return qty * 1000;
    if (u == QStringLiteral("г") || u == QStringLiteral("мл")) return qty;
    // Ten pieces of 50 g each give 500. Without a known mass the result is empty, and Food_Sets
    // names the product in its notes.
    if (pieces && unitMass) return qty * *unitMass;
    return std::nullopt;
}

QString dayText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// One day of a point as the report shares it: its eater groups, and each issued product's part
// for each group (of its heads).
struct DayShare {
    QList<eaters::DayGroup> groups;
    QList<double> plannedCost;                // by group: the menu's cost of one eater's dishes
    // A product that could not be shared has no entry; callers read it with value(), which then
    // yields a part of 0.
    QHash<qint32, QList<double>> partOf;      // product → by group, parts adding up to 1
};

// A group's weight for a product is the quantity per portion times its heads, added over the
// dishes it is given; dividing by the sum turns weights into parts. With 0.1 per portion and
// groups of 20 and 10 heads the weights are 2 and 1, the parts 2/3 and 1/3. What was really issued
// is then split in these parts, even if it differs from the plan.
DayShare shareDay(const QDate& date, qint32 point, const QHash<qint32, store::Issued>& issued)
{
    DayShare s;
    s.groups = eaters::Day_Groups(date, point);
    const int n = int(s.groups.size());
    s.plannedCost = QList<double>(n, 0.0);
    if (n == 0) return s;
    QList<double> heads(n, 0.0);
    double allHeads = 0;
    // One statement fills the group's heads and adds them to the total. Staff count as heads here
    // because they eat from the same issue.
    for (int g = 0; g < n; ++g) allHeads += heads[g] = s.groups[g].eaters + s.groups[g].staff;
    Menu menu;
    QHash<qint32, QList<double>> planned;
    // When nothing is read for the day, planned stays empty: planned costs remain 0 and every
    // issued product is shared by heads.
    if (!menu_store::Read_Menu(menu, date, point).isEmpty()) {
        const requisition::Requisition r = requisition::Make(menu, date, point, QString());
        // The groups each dish is given to: those of its variant, and those given no variant in particular.
        QList<QList<int>> givenTo(r.dishes.size());
        for (int i = 0; i < r.dishes.size(); ++i)
            for (int g = 0; g < n; ++g) {
                const QString& v = s.groups[g].variant;
                // A group with a blank variant receives all dishes; a named variant only its own,
                // ignoring case.
                if (v.trimmed().isEmpty() || v.compare(r.dishes[i].variantName, Qt::CaseInsensitive) == 0) {
                    givenTo[i].append(g);
                    // Added once for each dish, not for each head; Eater_Day_Costs multiplies by
                    // the heads later.
                    s.plannedCost[g] += r.dishes[i].cost;
                }
            }
        for (const requisition::Product& p : r.products) {
            if (p.kod <= 0) continue;
            QList<double>& part = planned[p.kod];
            if (part.isEmpty()) part = QList<double>(n, 0.0);
            // The key of perPortion is the dish's index in r.dishes, the same index givenTo is
            // built on. A product used in several dishes gathers weight from each of them.
            for (auto it = p.perPortion.cbegin(); it != p.perPortion.cend(); ++it)
                for (int g : givenTo.value(it.key())) part[g] += it.value() * heads[g];
        }
    }
    // Runs over the issued products, so one that was planned but not issued gets no entry.
    for (auto it = issued.cbegin(); it != issued.cend(); ++it) {
        QList<double> part = planned.value(it.key());
        double sum = 0;
        for (double x : part) sum += x;
        if (sum <= 0) part = heads, sum = allHeads; // not on the menu: by heads
        // Also the guard against dividing by zero: on a day whose groups have no heads, nothing is
        // shared.
        if (sum <= 0) continue;
        for (double& x : part) x /= sum;
        s.partOf.insert(it.key(), part);
    }
    return s;
}

// Each day of the issues in order with its share among the groups; a day with no groups is
// named in notes and left out.
template <class F>
void eachDay(qint32 point, const QHash<QDate, QHash<qint32, store::Issued>>& issues, QStringList& notes, F f)
{
    // Hash keys come in no fixed order. Sorting makes the notes and each group's days
    // chronological, and fixes the order in which groups are first met.
    QList<QDate> dates = issues.keys();
    std::sort(dates.begin(), dates.end());
    for (const QDate& d : dates) {
        const QHash<qint32, store::Issued>& day = issues.value(d);
        const DayShare s = shareDay(d, point, day);
        if (s.groups.isEmpty()) {
            notes.append(dayText(d) + QStringLiteral(": не заданы едоки — выдача дня не отнесена ни к одной группе"));
            continue;
        }
        f(d, day, s);
    }
}

} // namespace

// Quantities and eater-days are gathered over all days first, and only then divided, so a day with
// many eaters weighs more than one with few. Whatever cannot be counted is named in notes instead
// of being dropped silently.
FoodSets Food_Sets(qint32 point, const QDate& from, const QDate& to)
{
    FoodSets out;
    out.point = point;
    out.from = from;
    out.to = to;
    // The norms in force on the first day serve the whole period, even if others take effect
    // within it. With none, the result carries only the note and the period.
    const std::optional<norms::Table> t = norms::In_Force(from, &out.note);
    if (!t) return out;
    out.norms = t->title;
    // The set's rows and the groups each counts.
    struct SetRow {
        QString indicator, unit;
        QList<norms::Band> byAge;
        QStringList groups; // folded
    };
    QList<SetRow> rows;
    for (const norms::Row& r : t->rows) {
        if (folded(r.section) != folded(QString::fromUtf8(norms::FoodSet))) continue;
        SetRow s{r.indicator, r.unit, r.byGroup, {}};
        // An indicator can cover several product groups joined by " + ", spaces included; a
        // product of any of them counts towards the row.
        for (const QString& part : r.indicator.split(QStringLiteral(" + "))) s.groups.append(folded(part));
        rows.append(s);
    }
    if (rows.isEmpty()) {
        out.notes.append(QStringLiteral("В нормах «") + t->title + QStringLiteral("» нет раздела «") + QString::fromUtf8(norms::FoodSet) + QStringLiteral("»"));
        return out;
    }
    const QHash<QDate, QHash<qint32, store::Issued>> issues = store::Point_Issues(point, from, to);
    // Counts every date with an issue, including those eachDay leaves out for having no groups.
    out.days = int(issues.size());
    // The products' groups, units and masses of a unit, read once.
    QList<qint32> kods;
    for (const auto& day : issues)
        for (auto it = day.cbegin(); it != day.cend(); ++it)
            if (!kods.contains(it.key())) kods.append(it.key());
    QHash<qint32, QString> groupOf, nameOf;
    if (!kods.isEmpty()) {
        Select_DB(Base::Products);
        // The product table may lack the group column. The query then leaves it out, groupOf stays
        // empty, and the products end up in the note on those without a group.
        bool has = false;
        for (const engine::ColumnInfo& col : Layer::global().Table_Columns(paths().tbProd)) has = has || col.name == QString::fromUtf8(schema::ProductGroup);
        QStringList marks;
        QVariantList binds;
        // Placeholders and bound values grow together, one pair for each product, so their counts
        // always agree.
        for (qint32 k : kods) marks.append(QStringLiteral("?")), binds.append(k);
        Each_Row(QStringLiteral("SELECT \"Код\", \"Имя2\", \"Имя\"") + (has ? QStringLiteral(", ") + Qt_(schema::ProductGroup) : QString()) + QStringLiteral(" FROM ") +
                     Q(paths().tbProd) + QStringLiteral(" WHERE \"Код\" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                 binds, [&](const engine::Cells& c) {
                     const qint32 k = qint32(c.integer(0));
                     // "Имя2" is preferred, and "Имя" stands in when it is blank.
                     nameOf.insert(k, c.text(1).trimmed().isEmpty() ? c.text(2) : c.text(1));
                     if (has) groupOf.insert(k, c.text(3).trimmed());
                 });
    }
    const QHash<qint32, ProductUnit> units = Prod_Units(kods, settings::Several_Suppliers());
    // Filled on first need. An empty result is stored too, so a product without a mass is not
    // looked up again.
    QHash<qint32, std::optional<double>> masses;
    // Per age column: eater-days, their meals' share, and each row's quantity.
    const QStringList columns = t->groups;
    // byAge, shareDays and the outer list of qty all share the index of columns, which is also
    // what ageColumn returns.
    QList<AgeSet> byAge(columns.size());
    for (int a = 0; a < columns.size(); ++a) byAge[a].age = columns[a];
    QList<double> shareDays(columns.size(), 0.0);
    QList<QList<double>> qty(columns.size(), QList<double>(rows.size(), 0.0));
    QStringList noGroup, noUnit, noAge;
    const QStringList meals = cycle::Meals();
    eachDay(point, issues, out.notes, [&](const QDate&, const QHash<qint32, store::Issued>& day, const DayShare& s) {
        QList<int> ageOf;
        for (const eaters::DayGroup& g : s.groups) {
            const int a = ageColumn(g.group, columns);
            // Appended before the test below, so that ageOf keeps the same index as s.groups, with
            // -1 for a group of no age column.
            ageOf.append(a);
            if (a < 0) {
                if (!noAge.contains(g.group)) noAge.append(g.group);
                continue;
            }
            if (!byAge[a].eaterGroups.contains(g.group)) byAge[a].eaterGroups.append(g.group);
            // The meals' share of the day's set: a variant named as a meal is that meal, any other the whole day.
            double share = 100;
            if (meals.contains(g.variant, Qt::CaseInsensitive)) {
                const norms::Band b = t->band(QString::fromUtf8(norms::Share), g.variant, columns[a]);
                if (b.known()) share = b.middle();
                else
                    out.notes.append(QStringLiteral("Нет доли энергии «") + g.variant + QStringLiteral("» для ") + columns[a] +
                                     QStringLiteral(": набор взят за весь день"));
            }
            // Only the eaters are counted, not the staff, because the norms are compared per
            // child.
            byAge[a].eaterDays += g.eaters;
            // Weighted by eaters, to be divided by eaterDays at the end.
            shareDays[a] += g.eaters * share;
        }
        for (auto it = day.cbegin(); it != day.cend(); ++it) {
            const qint32 k = it.key();
            const QString group = folded(groupOf.value(k));
            const QString name = nameOf.value(k, QString::number(k));
            if (group.isEmpty()) {
                if (!noGroup.contains(name)) noGroup.append(name);
                continue;
            }
            const QList<double> part = s.partOf.value(k);
            // No break after a match: a product whose group stands in several rows counts in each
            // of them.
            for (int r = 0; r < rows.size(); ++r) {
                if (!rows[r].groups.contains(group)) continue;
                if (!masses.contains(k)) masses.insert(k, nutrition::Unit_Mass(k));
                const auto u = units.constFind(k);
                // A product with no unit on record is taken to be in kilograms.
                const QString unit = u != units.cend() ? u->name : QStringLiteral("кг");
                const std::optional<double> q = inSetUnit(it->qty, unit, rows[r].unit, masses.value(k));
                if (!q) {
                    const QString said = name + QStringLiteral(" (") + unit + QStringLiteral(" → ") + rows[r].unit + QLatin1Char(')');
                    if (!noUnit.contains(said)) noUnit.append(said);
                    continue;
                }
                for (int g = 0; g < s.groups.size(); ++g) {
                    const int a = ageOf.value(g, -1);
                    const int heads = s.groups[g].eaters + s.groups[g].staff;
                    // The part of a group without an age column is left out, not spread over the
                    // others. The heads test guards the division below.
                    if (a < 0 || heads <= 0) continue;
                    // The children's part of the group's: the staff ate from it too.
                    qty[a][r] += *q * part.value(g) * s.groups[g].eaters / heads;
                }
            }
        }
    });
    for (const QString& g : noAge)
        out.notes.append(QStringLiteral("Группа едоков «") + g + QStringLiteral("» не относится ни к одной возрастной группе норм: не учтена"));
    if (!noGroup.isEmpty())
        out.notes.append(QStringLiteral("Без группы продуктов (не учтены в наборе): ") + noGroup.join(QStringLiteral(", ")));
    if (!noUnit.isEmpty()) out.notes.append(QStringLiteral("Не переводится в единицу набора: ") + noUnit.join(QStringLiteral(", ")));
    for (int a = 0; a < columns.size(); ++a) {
        AgeSet& set = byAge[a];
        // An age column nobody ate under gets no block, and the divisions below never meet a zero.
        if (set.eaterDays <= 0) continue;
        // 20 eater-days at 25 % and 20 at 100 % give 2500 / 40 = 62.5 %.
        set.share = shareDays[a] / set.eaterDays;
        for (int r = 0; r < rows.size(); ++r) {
            SetLine l{rows[r].indicator, rows[r].unit, rows[r].byAge.value(a), qty[a][r] / set.eaterDays, 0, cycle::Side::Unknown};
            // The norm is cut to the meals actually given before deviation and side are taken from
            // it: 200–240 at a share of 25 % becomes 50–60.
            if (l.norm.known()) l.norm = {*l.norm.low * set.share / 100, *l.norm.high * set.share / 100};
            l.value = std::round(l.value * 100) / 100;
            // Measured from the middle of the band: 44 against a middle of 55 is -20 %. The value
            // can thus have a deviation and still be within its band.
            if (l.norm.known() && l.norm.middle() > 0) l.deviation = (l.value - l.norm.middle()) / l.norm.middle() * 100;
            l.side = sideOf(l.value, l.norm);
            set.lines.append(l);
        }
        out.ages.append(set);
    }
    return out;
}

// Unlike Food_Sets, heads include the staff, in the daily figures and in eaterDays alike. Groups
// are matched by name, so two entries of one name on the same day, say with different variants,
// give two GroupDay rows in one GroupCost.
Costs Eater_Day_Costs(qint32 point, const QDate& from, const QDate& to)
{
    Costs out;
    out.point = point;
    out.from = from;
    out.to = to;
    const QHash<QDate, QHash<qint32, store::Issued>> issues = store::Point_Issues(point, from, to);
    // A QMap iterates by key, so the numbers handed out in orderOf keep the groups in that order
    // in the result.
    QMap<int, GroupCost> byOrder; // in the order the groups are first met
    QHash<QString, int> orderOf;
    eachDay(point, issues, out.notes, [&](const QDate& d, const QHash<qint32, store::Issued>& day, const DayShare& s) {
        for (int g = 0; g < s.groups.size(); ++g) {
            const eaters::DayGroup& e = s.groups[g];
            const int heads = e.eaters + e.staff;
            if (heads <= 0) continue;
            double value = 0;
            // Each product's issued value times the group's part. A product without an entry in
            // partOf adds 0.
            for (auto it = day.cbegin(); it != day.cend(); ++it) value += it->value * s.partOf.value(it.key()).value(g);
            if (!orderOf.contains(e.group)) {
                orderOf.insert(e.group, int(orderOf.size()));
                GroupCost c;
                c.group = e.group;
                c.budget = Budget(e.group);
                byOrder.insert(orderOf.value(e.group), c);
            }
            GroupCost& c = byOrder[orderOf.value(e.group)];
            // The menu's cost is held for one eater, so it is multiplied by the heads to stand
            // beside the issued total.
            GroupDay gd{d, heads, docs::Kopecks(value), docs::Kopecks(s.plannedCost.value(g) * heads)};
            c.days.append(gd);
            c.eaterDays += heads;
            c.issued += gd.issued;
            c.planned += gd.planned;
        }
    });
    for (GroupCost& c : byOrder) {
        // The days are already rounded, but adding doubles can leave a tiny remainder, so the
        // totals are passed through Kopecks again.
        c.issued = docs::Kopecks(c.issued);
        c.planned = docs::Kopecks(c.planned);
        out.groups.append(c);
    }
    return out;
}

// Empty when nothing is stored, when the text is not a number, or when it is negative. A stored 0
// is a real budget and is returned as such.
std::optional<double> Budget(const QString& group)
{
    const QString key = QStringLiteral("Бюджет_Дня ") + group.trimmed();
    if (!settings::Reg_Exists(School, key)) return std::nullopt;
    bool ok = false;
    const double v = helpers::Typed_Num(settings::Reg_Get(School, key, QString()), &ok);
    return ok && v >= 0 ? std::optional<double>(v) : std::nullopt;
}

// An empty amount removes the budget. A blank group name or a negative amount is refused with
// false and changes nothing. The key must be built exactly as in Budget, trimming included, or the
// saved value would not be found.
bool Set_Budget(const QString& group, std::optional<double> amount)
{
    const QString key = QStringLiteral("Бюджет_Дня ") + group.trimmed();
    if (group.trimmed().isEmpty() || (amount && *amount < 0)) return false;
    // Written with two decimals and a point whatever the locale: 95.5 is stored as "95.50".
    if (amount) settings::Reg_Save(School, key, QString::number(*amount, 'f', 2));
    else settings::Reg_Del(School, key);
    return true;
}

namespace {
double rounded(double v) { return std::round(v * 100) / 100; }
QString sideText(cycle::Side s) { return cycle::Side_Text(s, QStringLiteral("норма не задана")); }
} // namespace

// Fills two sheets in turn: the food sets by age, then the costs by group and day. The period
// printed on both is taken from sets, so costs should be computed for the same dates and point.
bool Save_Report(const QString& file, const QString& pointName, const FoodSets& sets, const Costs& costs, QString* why)
{
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    const QString period = dayText(sets.from) + QStringLiteral(" – ") + dayText(sets.to);
    s.name(QStringLiteral("Натуральные нормы"));
    s.put(1, 1, QStringLiteral("Выполнение натуральных норм питания"));
    s.bold(1, 1);
    s.put(2, 1, QStringLiteral("Точка"));
    s.put(2, 2, pointName);
    s.put(3, 1, QStringLiteral("Период"));
    s.put(3, 2, period);
    s.put(4, 1, QStringLiteral("Нормы"));
    s.put(4, 2, sets.norms);
    s.put(5, 1, QStringLiteral("Дней с выдачей"));
    s.number(5, 2, sets.days, QStringLiteral("0"));
    int row = 6;
    if (!sets.note.isEmpty()) s.put(row++, 1, sets.note);
    for (const AgeSet& a : sets.ages) {
        // Leaves a blank row before each age block.
        ++row;
        s.put(row, 1, a.age);
        s.bold(row, 1);
        s.put(row, 2, QStringLiteral("группы: ") + a.eaterGroups.join(QStringLiteral(", ")));
        ++row;
        s.put(row, 1, QStringLiteral("Детодней"));
        s.number(row, 2, a.eaterDays, QStringLiteral("0"));
        s.put(row, 3, QStringLiteral("Доля суточного набора, %"));
        s.number(row, 4, rounded(a.share), QStringLiteral("0.00"));
        ++row;
        const char* const captions[] = {"Группа продуктов", "Ед.", "Норма на едока в день", "Фактически на едока в день", "Отклонение, %", "Оценка"};
        s.captions(row, captions);
        ++row;
        for (const SetLine& l : a.lines) {
            s.put(row, 1, l.indicator);
            s.put(row, 2, l.unit);
            if (l.norm.known())
                s.put(row, 3, *l.norm.low == *l.norm.high ? cycle::Shown(*l.norm.low) : cycle::Shown(*l.norm.low) + QStringLiteral("–") + cycle::Shown(*l.norm.high));
            s.number(row, 4, rounded(l.value), QStringLiteral("0.00"));
            // The same condition under which Food_Sets computes the deviation. Otherwise the field
            // holds its initial 0, which would read as exactly on the norm.
            if (l.norm.known() && l.norm.middle() > 0) s.number(row, 5, rounded(l.deviation), QStringLiteral("0.00"));
            s.put(row, 6, sideText(l.side));
            ++row;
        }
    }
    if (!sets.notes.isEmpty()) {
        ++row;
        s.put(row, 1, QStringLiteral("Замечания"));
        s.bold(row++, 1);
        for (const QString& n : sets.notes) s.put(row++, 1, n);
    }
    // When the second sheet cannot be added, the first is saved alone and the costs are left out.
    if (!s.addSheet(QStringLiteral("check.xlt"), QStringLiteral("Стоимость дня"))) return s.save(file, QStringLiteral("Отчёт учредителю"));
    s.put(1, 1, QStringLiteral("Стоимость питания одного едока в день"));
    s.bold(1, 1);
    s.put(2, 1, QStringLiteral("Точка"));
    s.put(2, 2, pointName);
    s.put(3, 1, QStringLiteral("Период"));
    s.put(3, 2, period);
    // The counter starts over, since rows are now those of the new sheet.
    row = 5;
    const char* const captions[] = {"Дата", "Группа", "Едоков", "Выдано со склада, руб.", "На едока, руб.", "По меню на едока, руб.", "Бюджет на едока, руб.",
                                    "Отклонение от бюджета, %"};
    s.captions(row, captions);
    ++row;
    // No budget leaves both cells empty; a budget of 0 is shown, but without a deviation, as it
    // would divide by zero. Spending 90 against 100 gives -10 %.
    auto budgetCells = [&](double perEater, const std::optional<double>& budget) {
        if (!budget) return;
        s.number(row, 7, *budget, QStringLiteral("0.00"));
        if (*budget > 0) s.number(row, 8, rounded((perEater - *budget) / *budget * 100), QStringLiteral("0.00"));
    };
    for (const GroupCost& g : costs.groups) {
        for (const GroupDay& d : g.days) {
            s.put(row, 1, dayText(d.date));
            s.put(row, 2, g.group);
            s.number(row, 3, d.heads, QStringLiteral("0"));
            s.number(row, 4, d.issued, QStringLiteral("0.00"));
            // Rounded before it goes to budgetCells, so the deviation follows from the figure
            // printed in the row.
            const double per = d.heads > 0 ? docs::Kopecks(d.issued / d.heads) : 0;
            s.number(row, 5, per, QStringLiteral("0.00"));
            s.number(row, 6, d.heads > 0 ? docs::Kopecks(d.planned / d.heads) : 0, QStringLiteral("0.00"));
            budgetCells(per, g.budget);
            ++row;
        }
        s.put(row, 1, QStringLiteral("За период"));
        s.bold(row, 1);
        s.put(row, 2, g.group);
        s.number(row, 3, double(g.eaterDays), QStringLiteral("0"));
        s.number(row, 4, g.issued, QStringLiteral("0.00"));
        const double per = docs::Kopecks(g.perEater());
        s.number(row, 5, per, QStringLiteral("0.00"));
        s.number(row, 6, docs::Kopecks(g.plannedPerEater()), QStringLiteral("0.00"));
        budgetCells(per, g.budget);
        // Skips one blank row between groups.
        row += 2;
    }
    // eachDay adds its notes to both results, so a day without eater groups can be named on each
    // of the two sheets.
    if (!costs.notes.isEmpty()) {
        s.put(row, 1, QStringLiteral("Замечания"));
        s.bold(row++, 1);
        for (const QString& n : costs.notes) s.put(row++, 1, n);
    }
    return s.save(file, QStringLiteral("Отчёт учредителю"));
}

} // namespace founder
