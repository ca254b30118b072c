/*
 * Writes three workbooks with the Sheet class: a cycle's typical menu, the check of a cycle
 * against its norms, and the calendar of cycle days laid on a year. Each saver opens its template
 * first, fills cells by row and column counted from 1, and returns what save returns; if the
 * template does not open, it stops with false. In the menu, figures climb from dish to meal to day
 * through Sums, which carries beside each figure a flag saying whether it is known. The check
 * reuses one block writer for the average day, each meal and each day, passing the next free row
 * along.
 */
#include "core/school/cycle_files.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/documents/sheet.h"

#include <QFileInfo>

#include <cmath>
#include <optional>

namespace docs {

namespace {

double rounded(double v) { return std::round(v * 100) / 100; }

// Sums of a meal or a day; a figure unknown in any dish is unknown in the sum.
struct Sums {
    // The defaults are a neutral start for add: zero amounts with every flag true, so a fresh Sums
    // changes nothing it is added to.
    double grams = 0;
    bool gramsKnown = true;
    double price = 0;
    bool priceKnown = true;
    nutrition::Values values{};
    std::array<bool, nutrition::Count> known;
    // A std::array of bool has no set start value here, and add only ever turns a flag off, so all
    // must begin true.
    Sums() { known.fill(true); }
    // Amounts keep adding up even when a flag is off. The number is then only a part of the total,
    // so read it together with its flag: 120 g known plus an unknown dish gives grams 120 with
    // gramsKnown false, and the cell stays empty.
    void add(const Sums& o)
    {
        grams += o.grams;
        gramsKnown = gramsKnown && o.gramsKnown;
        price += o.price;
        priceKnown = priceKnown && o.priceKnown;
        for (int k = 0; k < nutrition::Count; ++k) {
            values[k] += o.values[k];
            known[k] = known[k] && o.known[k];
        }
    }
};

// The order is the column order: sumsRow writes entry i to column 7 + i, so it must match the
// captions of row 5.
const nutrition::Nutrient Shown[] = {nutrition::Proteins, nutrition::Fats, nutrition::Carbs, nutrition::Energy}; // G to J

} // namespace

// An empty suffix becomes "sm" and is always written out: 2025 with no suffix gives
// tm2025-sm.xlsx.
QString Typical_Menu_File_Name(int year, const QString& suffix)
{
    return QStringLiteral("tm") + QString::number(year) + QLatin1Char('-') + (suffix.isEmpty() ? QStringLiteral("sm") : suffix) + QStringLiteral(".xlsx");
}

QString Meal_Calendar_File_Name(int year, const QString& suffix)
{
    // The comparison is exact, so "SM" counts as another kind and stays in the name.
    const bool usual = suffix.isEmpty() || suffix == QLatin1String("sm");
    return QStringLiteral("kp") + QString::number(year) + (usual ? QString() : QLatin1Char('-') + suffix) + QStringLiteral(".xlsx");
}

// why must point to a string, since it is written through when the cycle has no dishes. Rows are
// laid top to bottom with one running counter, so every branch that writes a row must also advance
// it.
bool Save_Typical_Menu(const QString& file, const cycle::Cycle& c, const cycle::Lookup& facts, int daysPerWeek, QString* why, const cycle::Pricing& price)
{
    bool any = false;
    for (const cycle::Day& d : c.days) any = any || !d.dishes.isEmpty();
    // Checked before the template is opened. The comma sets the message and then yields false as
    // the returned value.
    if (!any) return *why = QStringLiteral("в цикле «") + c.name + QStringLiteral("» нет блюд"), false;
    Sheet s(QStringLiteral("tm.xlt"), why);
    if (!s.open()) return false;
    // Any count other than 6 is taken as a five-day week, which also keeps the divisor below from
    // being zero.
    const int perWeek = daysPerWeek == 6 ? 6 : 5;
    s.put(1, 1, QStringLiteral("Школа"));
    if (!c.school.isEmpty()) s.put(1, 3, c.school);
    s.put(1, 6, QStringLiteral("Утвердил:"));
    s.put(1, 7, QStringLiteral("должность"));
    if (!c.position.isEmpty()) s.put(1, 8, c.position);
    s.put(2, 1, QStringLiteral("Типовое примерное меню приготавливаемых блюд"));
    s.put(2, 7, QStringLiteral("фамилия"));
    if (!c.approver.isEmpty()) s.put(2, 8, c.approver);
    s.put(3, 1, QStringLiteral("Возрастная категория"));
    s.put(3, 5, c.group);
    s.put(3, 7, QStringLiteral("дата"));
    // Without a valid approval date the three number cells are not written, while their captions
    // below still are.
    if (c.approved.isValid()) {
        s.number(3, 8, c.approved.day(), QStringLiteral("0"));
        s.number(3, 9, c.approved.month(), QStringLiteral("0"));
        s.number(3, 10, c.approved.year(), QStringLiteral("0"));
    }
    s.put(4, 8, QStringLiteral("день"));
    s.put(4, 9, QStringLiteral("месяц"));
    s.put(4, 10, QStringLiteral("год"));
    const char* const captions[] = {"Неделя", "День недели", "Прием пищи", "Раздел меню", "Блюда",      "Вес блюда, г",
                                    "Белки",  "Жиры",        "Углеводы",   "Калорийность", "№ рецептуры", "Цена"};
    for (int col = 1; col <= 12; ++col) {
        s.put(5, col, QString::fromUtf8(captions[col - 1]));
        s.bold(5, col);
    }
    // Shared by dish, meal and day rows, so all three follow the same rule for unknown figures.
    // The test of price matters on its own: with no pricing given, priceKnown stays true and the
    // sum 0, and a false 0.00 would appear in L.
    auto sumsRow = [&](int row, const Sums& sum) {
        if (sum.gramsKnown) s.number(row, 6, rounded(sum.grams), QStringLiteral("0.00"));
        for (int i = 0; i < 4; ++i)
            if (sum.known[Shown[i]]) s.number(row, 7 + i, rounded(sum.values[Shown[i]]), QStringLiteral("0.00"));
        if (price && sum.priceKnown) s.number(row, 12, rounded(sum.price), QStringLiteral("0.00"));
    };
    int row = 6;
    for (const cycle::Day& d : c.days) {
        // A day without dishes takes no row, but the others keep their own numbers, so the week
        // and weekday below still fit the cycle.
        if (d.dishes.isEmpty()) continue;
        // Day numbers count from 1. With five days a week, day 8 gives 7 / 5 + 1 = week 2 and 7 %
        // 5 + 1 = weekday 3; with six it is week 2, weekday 2.
        s.number(row, 1, (d.number - 1) / perWeek + 1, QStringLiteral("0"));
        s.number(row, 2, (d.number - 1) % perWeek + 1, QStringLiteral("0"));
        Sums day;
        for (const QString& meal : cycle::Meals()) {
            // Still true after the dish loop when the meal has no dishes; then neither a name nor
            // a total is written.
            bool first = true;
            Sums sums;
            // The whole list is scanned for each meal, which groups the rows by meal and keeps the
            // dishes' own order within it.
            for (const cycle::Dish& x : d.dishes) {
                if (x.meal != meal) continue;
                if (first) s.put(row, 3, meal);
                first = false;
                s.put(row, 4, x.section);
                s.put(row, 5, x.name);
                const std::optional<cycle::Facts> f = facts(x);
                Sums one;
                // No facts for the dish makes its weight unknown, not zero.
                one.gramsKnown = f && f->gramsKnown;
                if (one.gramsKnown) one.grams = f->grams;
                for (int k = 0; k < nutrition::Count; ++k) {
                    // One product without a composition makes every nutrient of the dish unknown,
                    // while its weight may still be known.
                    one.known[k] = f && f->values.missing.isEmpty() && f->values.known(nutrition::Nutrient(k));
                    if (f) one.values[k] = f->values.values[k];
                }
                if (price) {
                    const std::optional<double> p = price(x);
                    one.priceKnown = p.has_value();
                    one.price = p.value_or(0);
                }
                sumsRow(row, one);
                if (!x.code.isEmpty()) s.put(row, 11, x.code);
                sums.add(one);
                ++row;
            }
            if (first) continue;
            s.put(row, 4, QStringLiteral("итого"));
            sumsRow(row, sums);
            // The day adds up meal totals, flags included, so one unknown dish figure empties that
            // cell in the meal's row and in the day's.
            day.add(sums);
            ++row;
        }
        s.put(row, 3, QStringLiteral("Итого за день:"));
        sumsRow(row, day);
        ++row;
    }
    return s.save(file, QStringLiteral("Типовое меню"));
}

namespace {
QString sideText(cycle::Side s) { return cycle::Side_Text(s, QStringLiteral("не известно")); }
QString bandOf(const norms::Band& b)
{
    // Must come first: low and high are dereferenced below. Equal ends are shown as one figure,
    // others as a range.
    if (!b.known()) return QStringLiteral("не задана");
    return *b.low == *b.high ? cycle::Shown(*b.low) : cycle::Shown(*b.low) + QStringLiteral("–") + cycle::Shown(*b.high);
}
// A block of figures from row on: the captions, then a row a figure; the row after it.
int figureRows(Sheet& s, int row, const QList<cycle::Figure>& figures)
{
    const char* const captions[] = {"Показатель", "Норма", "Значение", "Отклонение, %", "Оценка"};
    for (int c = 0; c < 5; ++c) {
        s.put(row, c + 1, QString::fromUtf8(captions[c]));
        s.bold(row, c + 1);
    }
    ++row;
    for (const cycle::Figure& f : figures) {
        s.put(row, 1, f.indicator + QStringLiteral(", ") + f.unit);
        s.put(row, 2, bandOf(f.norm));
        // With no value both the value and its deviation stay empty; a deviation also needs a norm
        // to be measured from.
        if (f.value) {
            s.number(row, 3, rounded(*f.value), QStringLiteral("0.00"));
            if (f.norm.known()) s.number(row, 4, rounded(f.deviation), QStringLiteral("0.00"));
        }
        s.put(row, 5, sideText(f.side));
        if (f.side == cycle::Side::Under || f.side == cycle::Side::Over) s.bold(row, 5);
        ++row;
    }
    return row;
}
} // namespace

// Sheet writes to one current sheet, and addSheet moves on to the next, so a sheet has to be
// finished before the following day begins.
bool Save_Cycle_Check(const QString& file, const cycle::Cycle& c, const cycle::Report& r, QString* why)
{
    Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    s.name(QStringLiteral("Итог"));
    s.put(1, 1, QStringLiteral("Проверка цикличного меню «") + c.name + QStringLiteral("»"));
    s.bold(1, 1);
    s.put(2, 1, QStringLiteral("Возрастная группа"));
    s.put(2, 2, c.group);
    s.put(3, 1, QStringLiteral("Сезон"));
    s.put(3, 2, c.season);
    s.put(4, 1, QStringLiteral("Дней в цикле"));
    s.number(4, 2, c.length, QStringLiteral("0"));
    s.put(5, 1, QStringLiteral("Нормы"));
    s.put(5, 2, r.norms);
    int row = 6;
    // The note takes row 6 only when there is one: the heading of the average day then falls on
    // row 8, otherwise on row 7.
    if (!r.note.isEmpty()) s.put(row++, 1, r.note);
    ++row;
    s.put(row, 1, QStringLiteral("Средний день цикла"));
    s.bold(row++, 1);
    // figureRows returns the first free row; adding 1 leaves a blank line before the next block.
    row = figureRows(s, row, r.average) + 1;
    s.put(row, 1, QStringLiteral("Замечания"));
    s.bold(row++, 1);
    if (r.findings.isEmpty()) s.put(row++, 1, QStringLiteral("нет: цикл соответствует нормам"));
    for (const QString& f : r.findings) s.put(row++, 1, f);
    for (const cycle::DayCheck& d : r.days) {
        // If a sheet cannot be added, the remaining days are dropped and the workbook is still
        // saved with what it has.
        if (!s.addSheet(QStringLiteral("check.xlt"), QStringLiteral("День ") + QString::number(d.day))) break;
        s.put(1, 1, QStringLiteral("День ") + QString::number(d.day) + QStringLiteral(" цикла «") + c.name + QStringLiteral("»"));
        s.bold(1, 1);
        int at = 3;
        for (const cycle::MealCheck& m : d.meals) {
            s.put(at, 1, m.meal);
            s.bold(at, 1);
            s.put(at, 2, QStringLiteral("доля энергии, %"));
            s.number(at, 3, rounded(m.energyShare), QStringLiteral("0.00"));
            s.put(at, 4, bandOf(m.shareBand));
            s.put(at, 5, sideText(m.shareSide));
            if (!m.missing.isEmpty()) s.put(at + 1, 1, QStringLiteral("нет состава: ") + m.missing.join(QStringLiteral(", ")));
            // The list of missing products takes a row of its own. For a meal at row 3 the
            // captions go to row 4 without it and to row 5 with it.
            at = figureRows(s, at + (m.missing.isEmpty() ? 1 : 2), m.figures) + 1;
        }
        s.put(at, 1, QStringLiteral("За день"));
        s.bold(at, 1);
        figureRows(s, at + 1, d.figures);
    }
    return s.save(file, QStringLiteral("Проверка цикличного меню"));
}

// laid pairs a date with the number of the cycle day served on it.
bool Save_Meal_Calendar(const QString& file, const QString& school, int year, const QList<QPair<QDate, int>>& laid, QString* why)
{
    Sheet s(QStringLiteral("kp.xlt"), why);
    if (!s.open()) return false;
    s.put(1, 1, QStringLiteral("Школа"));
    if (!school.isEmpty()) s.put(1, 2, school);
    s.put(1, 12, QStringLiteral("Календарь питания"));
    s.put(1, 29, QStringLiteral("Год"));
    s.number(1, 30, year, QStringLiteral("0"));
    s.put(3, 1, QStringLiteral("Месяц"));
    for (int d = 1; d <= 31; ++d) s.number(3, 1 + d, d, QStringLiteral("0"));
    // Runs parallel to names: index i gives the month's number, its name and its row 4 + i. July
    // and August are absent, so September, index 6, stands in row 10.
    const int months[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12};
    const char* const names[] = {"январь", "февраль", "март", "апрель", "май", "июнь", "сентябрь", "октябрь", "ноябрь", "декабрь"};
    QHash<int, int> rowOf;
    for (int i = 0; i < 10; ++i) {
        s.put(4 + i, 1, QString::fromUtf8(names[i]));
        rowOf.insert(months[i], 4 + i);
    }
    for (const auto& [date, day] : laid) {
        // Passes over dates of another year, entries with no cycle day, and July and August. The
        // contains test must precede rowOf[...], which would otherwise insert row 0 for an absent
        // month.
        if (date.year() != year || day < 1 || !rowOf.contains(date.month())) continue;
        // 15 September goes to row 10, column 16, under the heading for 15.
        s.number(rowOf[date.month()], 1 + date.day(), day, QStringLiteral("0"));
    }
    return s.save(file, QStringLiteral("Календарь питания"));
}

} // namespace docs
