/*
 * Keeps school cycle menus, lays their days over the calendar, makes a date's menu from a cycle
 * day and checks a cycle against the nutrition norms. Save and Load carry a cycle with its dishes;
 * Lay works out which cycle day falls on which date, Keep_Laid stores that, and Served_On finds it
 * again for a date. Check takes a dish's facts from a Lookup function, so the same check serves
 * stored recipes (From_Bases) and the actual lines of a menu (Check_Day). Changes are made in
 * write transactions, and a reason for failure goes to why, which the callers must supply.
 */
#include "core/school/cycle.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/costing.h"
#include "core/costing/recipes.h"
#include "core/documents/school_menu.h"
#include "core/menu/menu_store.h"
#include "core/model/menu_structures.h"
#include "core/store/eaters.h"
#include "core/store/ledger.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QMap>

#include <algorithm>
#include <cmath>

using namespace db;

namespace cycle {

namespace {

QString Qt_(const char* t) { return Q(QString::fromUtf8(t)); }
// An invalid date becomes an empty text, and cycleOf turns that back into an invalid date. ISO
// text sorts as the dates do, which the range conditions in the queries below rely on.
QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }
// The form in which names are compared here: folded, with the spaces at the ends dropped and runs
// inside reduced to one.
QString folded(const QString& s) { return helpers::Folded_Name(s).simplified(); }
const QString School = QStringLiteral("School");

} // namespace

// Both the accepted names and their order matter: Save refuses a meal not listed here, and
// Make_Day numbers the menu's variants in this order.
QStringList Meals()
{
    return {QStringLiteral("Завтрак"), QStringLiteral("Завтрак 2"), QStringLiteral("Обед"),
            QStringLiteral("Полдник"), QStringLiteral("Ужин"),      QStringLiteral("Ужин 2")};
}

// The setting is split at semicolons and blank parts are dropped, so "A; ;B" gives two groups. A
// setting of nothing but separators falls back to the built-in list.
QStringList Groups()
{
    const QString kept = settings::Reg_Get(School, QStringLiteral("Группы"), QString()).trimmed();
    if (!kept.isEmpty()) {
        QStringList out;
        for (const QString& g : kept.split(QLatin1Char(';')))
            if (!g.trimmed().isEmpty()) out.append(g.trimmed());
        if (!out.isEmpty()) return out;
    }
    return {QStringLiteral("1-3 лет"), QStringLiteral("3-7 лет"), QStringLiteral("7-11 лет"), QStringLiteral("12-18 лет")};
}

QStringList Seasons() { return {QStringLiteral("осенне-зимний"), QStringLiteral("весенне-летний"), QStringLiteral("круглогодичный")}; }

// The pointer leads into days, so it is good only until that list is changed. A number with no day
// gives nullptr, which callers test.
Day* Cycle::day(int number)
{
    for (Day& d : days)
        if (d.number == number) return &d;
    return nullptr;
}
const Day* Cycle::day(int number) const
{
    for (const Day& d : days)
        if (d.number == number) return &d;
    return nullptr;
}

// ---- stored

namespace {
// Reads by position, so the indexes must follow the order of CycleColumns; a column added in the
// middle shifts the ones after it.
Cycle cycleOf(const engine::Cells& c)
{
    Cycle y;
    y.id = c.integer(0);
    y.point = qint32(c.integer(1));
    y.name = c.text(2);
    y.group = c.text(3);
    y.season = c.text(4);
    y.length = int(c.integer(5));
    y.suffix = c.text(6);
    y.school = c.text(7);
    y.approver = c.text(8);
    y.position = c.text(9);
    y.approved = QDate::fromString(c.text(10), Qt::ISODate);
    return y;
}
const QString CycleColumns = QStringLiteral("\"ID\", \"ID_Real\", \"Название\", \"Группа\", \"Сезон\", \"Дней\", \"Суффикс\", \"Школа\", \"Утвердил\", "
                                            "\"Должность\", \"Утверждено\"");

// Makes the days 1 to length first, so a day without dishes still exists, then hangs the stored
// dishes on them. A row for a day beyond the length finds no day and is dropped: day 12 of a
// ten-day cycle.
void readDishes(Cycle& y)
{
    y.days.clear();
    for (int n = 1; n <= y.length; ++n) y.days.append(Day{n, {}});
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"День\", \"Прием\", \"Раздел\", \"База\", \"Номер\", \"Блюдо\", \"Выход\" FROM ") + Qt_(schema::CycleDishesTable) +
                 QStringLiteral(" WHERE \"Цикл\" = ? ORDER BY \"День\", \"Порядок\", \"ID\""),
             {y.id}, [&](const engine::Cells& c) {
                 const int n = int(c.integer(0));
                 if (Day* d = y.day(n)) d->dishes.append({c.text(1), c.text(2), c.text(3), c.text(4), c.text(5), c.text(6)});
             });
}
} // namespace

// Point 0 means the cycles of every point: the condition and its bind are then both left out.
QList<Cycle> Cycles(qint32 point)
{
    QList<Cycle> out;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT ") + CycleColumns + QStringLiteral(" FROM ") + Qt_(schema::CyclesTable) +
                 (point ? QStringLiteral(" WHERE \"ID_Real\" = ?") : QString()) + QStringLiteral(" ORDER BY \"Название\", \"ID\""),
             point ? QVariantList{point} : QVariantList{}, [&](const engine::Cells& c) { out.append(cycleOf(c)); });
    // Done after the list has been read to its end, so the dish queries do not run inside the
    // first one.
    for (Cycle& y : out) readDishes(y);
    return out;
}

std::optional<Cycle> Load(qint64 id)
{
    std::optional<Cycle> out;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT ") + CycleColumns + QStringLiteral(" FROM ") + Qt_(schema::CyclesTable) + QStringLiteral(" WHERE \"ID\" = ?"), {id},
             [&](const engine::Cells& c) { out = cycleOf(c); });
    if (out) readDishes(*out);
    return out;
}

// Writes the cycle and replaces its dishes as a whole, so dishes absent from c are gone
// afterwards. For a new cycle c.id is filled in, but only if the commit succeeded.
bool Save(Cycle& c, QString* why)
{
    if (c.name.trimmed().isEmpty()) return *why = QStringLiteral("у цикла нет названия"), false;
    if (c.length < 1 || c.length > 366) return *why = QStringLiteral("в цикле должно быть от 1 до 366 дней, а не ") + QString::number(c.length), false;
    // Faults of the days and dishes are gathered and told together; only a missing name or a wrong
    // length stops at once, the length because the day numbers are judged by it.
    QStringList faults;
    for (const Day& d : c.days) {
        if (d.number < 1 || d.number > c.length)
            faults.append(QStringLiteral("день ") + QString::number(d.number) + QStringLiteral(" вне цикла из ") + QString::number(c.length) + QStringLiteral(" дней"));
        for (const Dish& x : d.dishes) {
            if (!Meals().contains(x.meal))
                faults.append(QStringLiteral("день ") + QString::number(d.number) + QStringLiteral(": «") + x.meal + QStringLiteral("» не приём пищи"));
            bool ok = false;
            helpers::Sum_Out(x.out, &ok);
            // A dish without a name is reported for that alone, since the message about its output
            // would have no name to quote.
            if (x.name.trimmed().isEmpty()) faults.append(QStringLiteral("день ") + QString::number(d.number) + QStringLiteral(": блюдо без названия"));
            else if (!ok)
                faults.append(QStringLiteral("день ") + QString::number(d.number) + QStringLiteral(": выход «") + x.out + QStringLiteral("» блюда «") + x.name +
                              QStringLiteral("» не число"));
        }
    }
    if (!faults.isEmpty()) return *why = faults.join(QChar(13)), false;
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    const qint64 was = c.id; // a new cycle's number is its own only once committed
    // One list serves both branches, so its order must match the SET columns of the update and the
    // column list of the insert.
    const QVariantList head{c.point, c.name, c.group, c.season, c.length, c.suffix, c.school, c.approver, c.position, iso(c.approved)};
    bool ok = true;
    if (c.id) {
        // An existing cycle keeps its row and number, so the calendar rows that refer to it stay
        // valid; its dishes are deleted here and written again below.
        ok = engine::exec(*db,
                          QStringLiteral("UPDATE ") + Qt_(schema::CyclesTable) +
                              QStringLiteral(" SET \"ID_Real\" = ?, \"Название\" = ?, \"Группа\" = ?, \"Сезон\" = ?, \"Дней\" = ?, \"Суффикс\" = ?, "
                                             "\"Школа\" = ?, \"Утвердил\" = ?, \"Должность\" = ?, \"Утверждено\" = ? WHERE \"ID\" = ?"),
                          head + QVariantList{c.id}, &e) &&
             engine::exec(*db, QStringLiteral("DELETE FROM ") + Qt_(schema::CycleDishesTable) + QStringLiteral(" WHERE \"Цикл\" = ?"), {c.id}, &e);
    } else {
        ok = engine::insertRows(*db, QString::fromUtf8(schema::CyclesTable),
                                {"ID_Real", "Название", "Группа", "Сезон", "Дней", "Суффикс", "Школа", "Утвердил", "Должность", "Утверждено"}, {head}, &e);
        if (ok) {
            // Its number: the newest of the point's cycles of that name, in this transaction.
            Select_DB(Base::Costing);
            Each_Row(QStringLiteral("SELECT max(\"ID\") FROM ") + Qt_(schema::CyclesTable) + QStringLiteral(" WHERE \"ID_Real\" = ? AND \"Название\" = ?"),
                     {c.point, c.name}, [&](const engine::Cells& r) { c.id = r.integer(0); });
            ok = c.id > 0;
            if (!ok) e = {1, QStringLiteral("цикл не получил номера")};
        }
    }
    // Built only now because every row carries the cycle's number, which a new cycle has only
    // since the step above.
    QList<QVariantList> rows;
    for (const Day& d : c.days) {
        // Restarts with each day and counts from 1; readDishes sorts by it, so the dishes come
        // back in the order they were given.
        int order = 0;
        for (const Dish& x : d.dishes) rows.append({c.point, c.id, d.number, x.meal, x.section, x.base, x.code, x.name, x.out, ++order});
    }
    ok = ok && engine::insertRows(*db, QString::fromUtf8(schema::CycleDishesTable),
                                  {"ID_Real", "Цикл", "День", "Прием", "Раздел", "База", "Номер", "Блюдо", "Выход", "Порядок"}, rows, &e);
    // If ok still holds here, the commit failed and the transaction knows why; otherwise e does.
    // The number goes back to what it was, so a new cycle is tried again as new rather than as an
    // update of a row that was never kept.
    if (!ok || !tx.commit()) {
        *why = failureText(ok ? tx.error() : e);
        c.id = was;
        return false;
    }
    return true;
}

// Removes the cycle's dishes and its laid dates along with it, the rows that refer to it before
// the cycle itself.
bool Remove(qint64 id, QString* why)
{
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    bool ok = true;
    // Once ok is false the remaining deletes are skipped, so e keeps the first error.
    for (const char* t : {schema::CycleDishesTable, schema::CycleDaysTable})
        ok = ok && engine::exec(*db, QStringLiteral("DELETE FROM ") + Qt_(t) + QStringLiteral(" WHERE \"Цикл\" = ?"), {id}, &e);
    ok = ok && engine::exec(*db, QStringLiteral("DELETE FROM ") + Qt_(schema::CyclesTable) + QStringLiteral(" WHERE \"ID\" = ?"), {id}, &e);
    if (!ok || !tx.commit()) return *why = failureText(ok ? tx.error() : e), false;
    return true;
}

// ---- the calendar

QList<int> School_Weekdays()
{
    // "5" or "6" days a week, or the days themselves ("1,2,3,4,5").
    const QString kept = settings::Reg_Get(School, QStringLiteral("Дни_Недели"), QStringLiteral("5")).trimmed();
    // Only "6" has a branch of its own. "5" is read below as a list holding one day, Friday, and
    // the test for fewer than two days turns that into Monday to Friday.
    if (kept == QLatin1String("6")) return {1, 2, 3, 4, 5, 6};
    QList<int> days;
    for (const QString& p : kept.split(QLatin1Char(','))) {
        bool ok = false;
        const int d = p.trimmed().toInt(&ok);
        // Days follow Qt's numbering, 1 for Monday to 7 for Sunday. Unreadable, out-of-range and
        // repeated parts are dropped: "3,1,9,3" gives 1 and 3 after sorting.
        if (ok && d >= 1 && d <= 7 && !days.contains(d)) days.append(d);
    }
    if (days.size() < 2) return {1, 2, 3, 4, 5};
    std::sort(days.begin(), days.end());
    return days;
}

QList<QDate> Holidays()
{
    QList<QDate> out;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Дата\" FROM ") + Qt_(schema::HolidaysTable) + QStringLiteral(" ORDER BY \"Дата\""), {},
             [&](const engine::Cells& c) {
                 const QDate d = QDate::fromString(c.text(0), Qt::ISODate);
                 // A stored text that is not an ISO date is left out rather than returned as an
                 // invalid date.
                 if (d.isValid()) out.append(d);
             });
    return out;
}

// Replaces the whole list, so the caller passes every holiday to be kept, not just the new ones;
// an empty list clears the table.
bool Set_Holidays(const QList<QDate>& days, QString* why)
{
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    QList<QVariantList> rows;
    QSet<QDate> seen;
    for (const QDate& d : days)
        if (d.isValid() && !seen.contains(d)) {
            // Repeated dates are written once and invalid ones not at all.
            seen.insert(d);
            rows.append({iso(d), QString()});
        }
    const bool ok = engine::exec(*db, QStringLiteral("DELETE FROM ") + Qt_(schema::HolidaysTable), {}, &e) &&
                    engine::insertRows(*db, QString::fromUtf8(schema::HolidaysTable), {"Дата", "Примечание"}, rows, &e);
    if (!ok || !tx.commit()) return *why = failureText(ok ? tx.error() : e), false;
    return true;
}

// Only computes; Keep_Laid stores the result. A weekday off or a holiday does not use up a cycle
// day: with ten days, starting at 9 on a Thursday and a Monday to Friday week, Thursday gets 9,
// Friday 10 and the next Monday 1.
QList<QPair<QDate, int>> Lay(const Cycle& c, const QDate& from, const QDate& to, const QList<int>& weekdays, const QList<QDate>& holidays, int first)
{
    QList<QPair<QDate, int>> out;
    if (!from.isValid() || !to.isValid() || to < from || c.length < 1) return out;
    const QSet<QDate> off(holidays.cbegin(), holidays.cend());
    // A start outside the cycle is moved to the nearest end: 0 becomes 1, and 15 in a ten-day
    // cycle becomes 10. The length was tested above because clamp needs its lower bound not to
    // exceed the upper.
    int next = std::clamp(first, 1, c.length);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (!weekdays.contains(d.dayOfWeek()) || off.contains(d)) continue;
        out.append({d, next});
        // Wraps while counting from 1: in a ten-day cycle 9 is followed by 10, and 10 by 10 % 10 +
        // 1 = 1.
        next = next % c.length + 1;
    }
    return out;
}

// Replaces what this cycle has laid between the two dates, both included; other cycles and other
// dates are not touched. A date in the range that days does not name ends up with no row.
bool Keep_Laid(const Cycle& c, const QDate& from, const QDate& to, const QList<QPair<QDate, int>>& days, QString* why)
{
    // The rows are tied to the cycle by its number, so it must have been saved first.
    if (!c.id) return *why = QStringLiteral("цикл не сохранён"), false;
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    QList<QVariantList> rows;
    // Dates outside the range are ignored: their old rows are not deleted below, so inserting them
    // could give a date two rows.
    for (const auto& [d, n] : days)
        if (d >= from && d <= to) rows.append({c.point, c.id, iso(d), n});
    const bool ok = engine::exec(*db,
                                 QStringLiteral("DELETE FROM ") + Qt_(schema::CycleDaysTable) +
                                     QStringLiteral(" WHERE \"Цикл\" = ? AND \"Дата\" >= ? AND \"Дата\" <= ?"),
                                 {c.id, iso(from), iso(to)}, &e) &&
                    engine::insertRows(*db, QString::fromUtf8(schema::CycleDaysTable), {"ID_Real", "Цикл", "Дата", "День"}, rows, &e);
    if (!ok || !tx.commit()) return *why = failureText(ok ? tx.error() : e), false;
    return true;
}

bool Set_Laid_Day(const Cycle& c, const QDate& date, int day, QString* why)
{
    // Day 0 is allowed and is stored like the others; Served_On passes over it, so such a date has
    // no menu from this cycle.
    if (day < 0 || day > c.length)
        return *why = QStringLiteral("в цикле «") + c.name + QStringLiteral("» нет дня ") + QString::number(day), false;
    // A range of one date, so only that date's row is replaced.
    return Keep_Laid(c, date, date, {{date, day}}, why);
}

// Returns the stored rows as they are, including those with day 0.
QList<QPair<QDate, int>> Laid(const Cycle& c, const QDate& from, const QDate& to)
{
    QList<QPair<QDate, int>> out;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Дата\", \"День\" FROM ") + Qt_(schema::CycleDaysTable) +
                 QStringLiteral(" WHERE \"Цикл\" = ? AND \"Дата\" >= ? AND \"Дата\" <= ? ORDER BY \"Дата\""),
             {c.id, iso(from), iso(to)}, [&](const engine::Cells& r) { out.append({QDate::fromString(r.text(0), Qt::ISODate), int(r.integer(1))}); });
    return out;
}

// Finds what a point serves on a date. Nothing is returned when no day above 0 is laid or the
// cycle cannot be loaded. The day number comes from the calendar row, so callers still have to
// check that the cycle has such a day.
std::optional<QPair<Cycle, int>> Served_On(qint32 point, const QDate& date)
{
    std::optional<QPair<qint64, int>> found;
    Select_DB(Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Цикл\", \"День\" FROM ") + Qt_(schema::CycleDaysTable) +
                 QStringLiteral(" WHERE \"ID_Real\" = ? AND \"Дата\" = ? AND \"День\" > 0 ORDER BY \"ID\" DESC"),
             {point, iso(date)}, [&](const engine::Cells& r) {
                 // Rows come newest first and only the first is kept, so where several cycles of
                 // the point cover one date, the one laid last wins.
                 if (!found) found = QPair<qint64, int>{r.integer(0), int(r.integer(1))};
             });
    if (!found) return std::nullopt;
    const std::optional<Cycle> c = Load(found->first);
    if (!c) return std::nullopt;
    return QPair<Cycle, int>{*c, found->second};
}

// ---- the day's menu

Made Make_Day(const Cycle& c, int number, const QDate& date, qint32 point, Menu& menu, bool save)
{
    // Turns a cycle day into a menu, one variant for each meal that has dishes. Trouble with a
    // single dish is noted in said and the rest goes on; done tells whether the menu as a whole
    // was made and, when asked for, saved.
    Made m;
    const Day* day = c.day(number);
    if (!day || day->dishes.isEmpty()) {
        m.said.append(QStringLiteral("В дне ") + QString::number(number) + QStringLiteral(" цикла «") + c.name + QStringLiteral("» нет блюд"));
        return m;
    }
    // Only meals with dishes become variants, in the order of Meals(): a day with breakfast and
    // lunch gives variants 1 and 2, so a variant's number is not the meal's place in Meals().
    QStringList meals;
    for (const QString& meal : Meals())
        for (const Dish& x : day->dishes)
            if (x.meal == meal && !meals.contains(meal)) meals.append(meal);
    // The variants are named after the meals, and Cycle_Sections later finds a meal by that name.
    // The menu passed in is reset, and not before the empty-day test above.
    menu.reset(meals);
    QHash<QString, QString> tables;
    for (const recipes::DishBase& b : recipes::Dish_Bases())
        if (!tables.contains(b.title)) tables.insert(b.title, b.table);
    const QList<eaters::DayGroup> groups = eaters::Day_Groups(date, point);
    for (int v = 1; v <= meals.size(); ++v) {
        qint64 fed = 0;
        // Adds eaters and staff of the groups whose variant bears the meal's name, letter case
        // aside: 20 + 2 and 15 + 1 give 38 portions.
        for (const eaters::DayGroup& g : groups)
            if (g.variant.compare(meals[v - 1], Qt::CaseInsensitive) == 0) fed += g.eaters + g.staff;
        for (const Dish& x : day->dishes) {
            if (x.meal != meals[v - 1]) continue;
            const QString table = tables.value(x.base);
            if (table.isEmpty()) {
                m.said.append(QStringLiteral("Нет базы блюд «") + x.base + QStringLiteral("» (блюдо «") + x.name + QStringLiteral("»)"));
                continue;
            }
            colBludo& entries = menu.rations.ration(v).bludo();
            // Whether the dish was added is told by the count growing, so it has to be taken just
            // before the call.
            const int before = entries.Count();
            double out = helpers::Sum_Out(x.out);
            Add_Bludo_To_Menu(menu, x.name, table, out, v, point, QString());
            if (entries.Count() == before) {
                m.said.append(QStringLiteral("Блюдо «") + x.name + QStringLiteral("» не добавлено в меню (") + meals[v - 1] + QLatin1Char(')'));
                continue;
            }
            clsProds& d = entries.Item(entries.Count())->prods();
            // The entry just added is the last one, and entries count from 1. The sum is 64-bit,
            // so it is capped at 10^9 to fit an int; -1 stands for portions not set, which is also
            // said.
            d.Portions = fed > 0 ? int(std::min<qint64>(fed, 1000000000)) : -1;
            if (fed <= 0) m.said.append(QStringLiteral("Не заданы порции: ") + x.name);
        }
    }
    // A menu made without saving counts as done even if said holds remarks about some dishes.
    if (!save) {
        m.done = true;
        return m;
    }
    m.done = true;
    for (int v = 1; v <= meals.size(); ++v) {
        if (menu.rations.ration(v).bludo().Count() == 0) continue;
        // Variants are saved one by one. A failure clears done, but the later variants are still
        // tried and those saved before stay saved.
        if (!menu_store::Save_Variant(menu, date, point, v)) {
            m.done = false;
            m.said.append(QStringLiteral("Меню «") + meals[v - 1] + QStringLiteral("» на ") + date.toString(QStringLiteral("dd.MM.yyyy")) +
                          QStringLiteral(" не сохранено"));
        }
    }
    return m;
}

// ---- the check

Lookup From_Bases()
{
    // Recipes and the forbidden products read once for the whole check.
    struct Kept {
        // Keyed by recipe table and name, without the output, so one dish served in two sizes has
        // its recipe read once. An empty value records that the dish was not found.
        QHash<QString, std::optional<recipes::Dish>> dishes;
        QHash<QString, std::optional<Facts>> facts; // by base, name and output: a check as one types reads only what changed
        QHash<QString, QString> tables; // base title → recipe table
        QHash<QString, QString> forbidden; // product code → the rule
        bool forbiddenRead = false;
        nutrition::Values losses = nutrition::Cooking_Losses();
        nutrition::Cache compositions; // each product's read once for the whole cycle
    };
    // Held through a shared pointer so that copies of the returned function use the same caches,
    // which live as long as the last copy. What is cached is not read again: for changed recipes a
    // new Lookup is needed.
    auto kept = std::make_shared<Kept>();
    return [kept](const Dish& x) -> std::optional<Facts> {
        if (kept->tables.isEmpty())
            for (const recipes::DishBase& b : recipes::Dish_Bases()) kept->tables.insert(b.title, b.table);
        if (!kept->forbiddenRead) {
            // Set before reading, so a base with no such column, or with no marked products, is
            // not asked again for each dish.
            kept->forbiddenRead = true;
            Select_DB(Base::Products);
            bool has = false;
            // The column is looked for first because a products base may lack it, and a query
            // naming it would then fail.
            for (const engine::ColumnInfo& col : Layer::global().Table_Columns(paths().tbProd))
                has = has || col.name == QString::fromUtf8(schema::ForbiddenForChildren);
            if (has)
                Each_Row(QStringLiteral("SELECT \"Код\", ") + Qt_(schema::ForbiddenForChildren) + QStringLiteral(" FROM ") + Q(paths().tbProd) +
                             QStringLiteral(" WHERE ") + Qt_(schema::ForbiddenForChildren) + QStringLiteral(" <> ''"),
                         {}, [&](const engine::Cells& c) { kept->forbidden.insert(QString::number(c.integer(0)), c.text(1)); });
        }
        const QString table = kept->tables.value(x.base);
        if (table.isEmpty()) return std::nullopt;
        // The separator keeps the parts apart: without it table "ab" with dish "c" and table "a"
        // with dish "bc" would share a key.
        const QString key = table + QChar(0x1f) + x.name;
        const QString factsKey = key + QChar(0x1f) + x.out;
        // A dish known to be missing is answered from here as well, so it does not cost a new read
        // each time.
        if (const auto known = kept->facts.constFind(factsKey); known != kept->facts.constEnd()) return *known;
        auto it = kept->dishes.constFind(key);
        if (it == kept->dishes.constEnd()) it = kept->dishes.insert(key, recipes::Read_Dish(table, x.name));
        if (!*it) {
            kept->facts.insert(factsKey, std::nullopt);
            return std::nullopt;
        }
        const recipes::Dish& r = **it;
        Facts f;
        bool ok = false, ownOk = false;
        const double grams = helpers::Sum_Out(x.out, &ok), own = helpers::Sum_Out(r.output, &ownOk);
        // The output written in the cycle is used if it is a number, else the recipe's own. When
        // neither can be read, gramsKnown is false and Check leaves the portion unjudged.
        f.grams = ok ? grams : own;
        f.gramsKnown = ok || ownOk;
        f.values = nutrition::Recipe_Nutrition(r, kept->losses, &kept->compositions);
        // Nutrition is worked out for the recipe's own output and then scaled to the portion: 200
        // g of a 250 g recipe gives 0.8. If either output is unreadable, or the recipe's is 0, the
        // values stay as they are.
        const double scale = ok && ownOk && own > 0 ? grams / own : 1;
        for (double& v : f.values.values) v *= scale;
        for (const recipes::Line& l : r.lines) {
            // Product codes were stored as plain decimal text, so the line's code is trimmed to
            // match: " 15 " finds product 15.
            const QString rule = kept->forbidden.value(l.code.trimmed());
            if (!rule.isEmpty() && !l.code.trimmed().isEmpty()) f.forbidden.append(l.fullName + QStringLiteral(" (") + rule + QLatin1Char(')'));
        }
        kept->facts.insert(factsKey, f);
        return f;
    };
}

Pricing Prices_For(qint32 point)
{
    struct Kept {
        QHash<QString, QString> tables;
        QHash<QString, std::optional<double>> prices;
    };
    auto kept = std::make_shared<Kept>();
    // The point is captured by value, so the function stays bound to it. Prices are remembered for
    // the life of the function and its copies; a price changed meanwhile is seen only by a newly
    // made one.
    return [kept, point](const Dish& x) -> std::optional<double> {
        if (kept->tables.isEmpty())
            for (const recipes::DishBase& b : recipes::Dish_Bases()) kept->tables.insert(b.title, b.table);
        const QString key = x.base + QChar(0x1f) + x.name + QChar(0x1f) + x.out;
        if (const auto known = kept->prices.constFind(key); known != kept->prices.constEnd()) return *known;
        const QString table = kept->tables.value(x.base);
        bool ok = false;
        const double grams = helpers::Sum_Out(x.out, &ok);
        std::optional<double> price;
        // Without a recipe table or a positive numeric output there is nothing to cost, and the
        // dish gets no price instead of 0.
        if (!table.isEmpty() && ok && grams > 0) {
            QString reason;
            // The amount is passed in thousandths of the output, so 150 becomes 0.15.
            const double cost = Semi_Finished_Cost(table, x.name, grams / 1000, point, &reason);
            // A line without a price, or a dish not found, gives no price rather than too small a one.
            if (reason.isEmpty()) price = std::round(cost * 100) / 100;
        }
        // An absent price is kept too, so a dish that cannot be priced is not costed again at each
        // request.
        kept->prices.insert(key, price);
        return price;
    };
}

Options Check_Options()
{
    Options o;
    // Two days when nothing is set, and never below 1: with 0 allowed, every dish of a cycle would
    // be reported as repeated.
    o.maxRepeats = std::max(1, settings::Reg_Get_Int(School, QStringLiteral("Повторов_Блюда"), 2));
    return o;
}

QString Side_Text(Side s, const QString& unknown)
{
    switch (s) {
    case Side::Under: return QStringLiteral("ниже");
    case Side::Over: return QStringLiteral("выше");
    case Side::Within: return QStringLiteral("в норме");
    // Leaves the switch for the caller's own wording, so each place can say "unknown" in its way.
    case Side::Unknown: break;
    }
    return unknown;
}

// Always two decimals with a comma: 12.5 is shown as 12,50.
QString Shown(double v) { return QString::number(std::round(v * 100) / 100, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

namespace {

QString bandText(const norms::Band& b)
{
    if (!b.known()) return QStringLiteral("не задана");
    // A band whose ends are equal is shown as one number, not as a range.
    return *b.low == *b.high ? Shown(*b.low) : Shown(*b.low) + QStringLiteral("–") + Shown(*b.high);
}

Side sideOf(double v, const norms::Band& b)
{
    if (!b.known()) return Side::Unknown;
    // Shown to hundredths: what is within at that precision is within.
    const double r = std::round(v * 100) / 100;
    if (r < std::round(*b.low * 100) / 100) return Side::Under;
    if (r > std::round(*b.high * 100) / 100) return Side::Over;
    return Side::Within;
}

// The daily needs of a group as the check reads them, worked out once for a cycle.
struct NeedRow {
    QString indicator, unit;
    // Empty when the indicator is not one the program counts. The row still appears in the
    // figures, with its norm but no value.
    std::optional<nutrition::Nutrient> nutrient;
    norms::Band band;
};
QList<NeedRow> needsOf(const norms::Table& t, const QString& group)
{
    QList<NeedRow> out;
    const int g = int(t.groups.indexOf(group));
    for (const norms::Row& r : t.rows) {
        if (folded(r.section) != folded(QString::fromUtf8(norms::Need))) continue;
        // A group the table lacks gives an empty band, so its rows are still listed but are not
        // judged.
        NeedRow n{r.indicator, r.unit, norms::Nutrient_Of(r.indicator), g >= 0 ? r.byGroup.value(g) : norms::Band{}};
        // The computed values are in the program's units, so its unit replaces the one written in
        // the table.
        if (n.nutrient) n.unit = norms::Program_Unit(*n.nutrient);
        out.append(n);
    }
    return out;
}
// A section's bands by their folded names, for a group.
QHash<QString, norms::Band> bandsOf(const norms::Table& t, const char* section, const QString& group)
{
    // Stays empty when the table lacks the group. If two rows fold to the same name, the later one
    // is kept.
    QHash<QString, norms::Band> out;
    const int g = int(t.groups.indexOf(group));
    for (const norms::Row& r : t.rows)
        if (folded(r.section) == folded(QString::fromUtf8(section)) && g >= 0) out.insert(folded(r.indicator), r.byGroup.value(g));
    return out;
}

// The figures of values against the need scaled by the share band (in %) of the meals served.
QList<Figure> figuresOf(const QList<NeedRow>& needs, const nutrition::Values& values, const QSet<int>& unknown, double low, double high)
{
    QList<Figure> out;
    out.reserve(needs.size());
    for (const NeedRow& r : needs) {
        Figure f;
        f.indicator = r.indicator;
        f.unit = r.unit;
        // The low end is scaled by the low share and the high end by the high one: a need of 1800
        // to 2000 with shares of 20 to 25 % gives 360 to 500.
        if (r.band.known()) f.norm = {*r.band.low * low / 100, *r.band.high * high / 100};
        // A nutrient with an incomplete sum gets no value at all, since a partial sum would look
        // like a shortage.
        if (r.nutrient && !unknown.contains(int(*r.nutrient))) {
            f.value = values[*r.nutrient];
            f.side = sideOf(*f.value, f.norm);
            // Measured from the middle of the norm, in percent: for 360 to 500 the middle is 430,
            // and 473 is +10 %. A middle of 0 is left out to avoid dividing by it.
            if (f.norm.known() && f.norm.middle() > 0) f.deviation = (*f.value - f.norm.middle()) / f.norm.middle() * 100;
        }
        out.append(f);
    }
    return out;
}

QString sideWord(Side s) { return s == Side::Under ? QStringLiteral("ниже") : QStringLiteral("выше"); }

} // namespace

Report Check(const Cycle& c, const norms::Table& t, const Lookup& facts, const Options& o)
{
    // Goes from dishes to meals, meals to days and days to the average, carrying three things
    // upward together: nutrient sums, the share of the daily need the served meals stand for, and
    // the nutrients that cannot be told. Something unknown in one dish is unknown in its meal, its
    // day and the average.
    Report rep;
    rep.norms = t.title;
    const QString group = c.group;
    // The check goes on after this: the group's bands are then empty and nothing is judged by
    // them, but missing dishes, forbidden products and repeats are still found.
    if (!t.groups.contains(group))
        rep.findings.append(QStringLiteral("В нормах «") + t.title + QStringLiteral("» нет возрастной группы «") + group + QStringLiteral("»"));
    const QList<NeedRow> needs = needsOf(t, group);
    const QHash<QString, norms::Band> shares = bandsOf(t, norms::Share, group), portions = bandsOf(t, norms::Portion, group);
    norms::Band energyNeed;
    for (const NeedRow& r : needs)
        if (r.nutrient == nutrition::Energy) energyNeed = r.band;
    nutrition::Values sum{};
    double sumLow = 0, sumHigh = 0;
    QSet<int> unknownAnywhere;
    int servedDays = 0;
    QHash<QString, QList<int>> daysOf; // a dish (by its folded name) → the cycle days it is on
    QHash<QString, QString> nameOf;
    for (int n = 1; n <= c.length; ++n) {
        const Day* day = c.day(n);
        DayCheck dc;
        dc.day = n;
        nutrition::Values dayValues{};
        QSet<int> unknown;
        double low = 0, high = 0;
        // Walks the known meals rather than the dishes, so the report follows the order of Meals()
        // and a dish under another meal name is not counted.
        for (const QString& meal : Meals()) {
            QList<const Dish*> dishes;
            if (day)
                for (const Dish& x : day->dishes)
                    if (x.meal == meal) dishes.append(&x);
            if (dishes.isEmpty()) continue;
            MealCheck mc;
            mc.meal = meal;
            QSet<int> mealUnknown;
            for (const Dish* x : dishes) {
                const QString key = folded(x->name);
                // A dish served twice on one day counts as one day. Since n only grows, each list
                // stays in ascending order, which the search for consecutive days needs.
                if (!daysOf[key].contains(n)) daysOf[key].append(n);
                nameOf.insert(key, x->name);
                const std::optional<Facts> f = facts(*x);
                const QString where = QStringLiteral("День ") + QString::number(n) + QStringLiteral(", ") + meal + QStringLiteral(": ");
                if (!f) {
                    rep.findings.append(where + QStringLiteral("блюда «") + x->name + QStringLiteral("» нет в базе «") + x->base + QStringLiteral("»"));
                    // The dish adds nothing to the sums, so every nutrient of the meal is marked
                    // unknown; otherwise the meal would look poorer than it is.
                    for (int k = 0; k < nutrition::Count; ++k) mealUnknown.insert(k);
                    continue;
                }
                for (int k = 0; k < nutrition::Count; ++k) mc.values[k] += f->values.values[k];
                for (const QString& m : f->values.missing)
                    if (!mc.missing.contains(m)) mc.missing.append(m);
                // A recipe with something missing makes all its nutrients uncertain, while the
                // loop below marks just those the facts do not give.
                if (!f->values.missing.isEmpty())
                    for (int k = 0; k < nutrition::Count; ++k) mealUnknown.insert(k);
                for (int k = 0; k < nutrition::Count; ++k)
                    if (!f->values.known(nutrition::Nutrient(k))) mealUnknown.insert(k);
                for (const QString& p : f->forbidden)
                    rep.findings.append(where + QStringLiteral("в блюде «") + x->name + QStringLiteral("» продукт, запрещённый в детском питании: ") + p);
                // The portion against its course's band.
                const norms::Band portion = portions.value(folded(x->section));
                if (portion.known() && f->gramsKnown) {
                    const Side s = sideOf(f->grams, portion);
                    if (s == Side::Under || s == Side::Over)
                        rep.findings.append(where + QStringLiteral("порция «") + x->name + QStringLiteral("» ") + Shown(f->grams) + QStringLiteral(" г ") +
                                            (s == Side::Under ? QStringLiteral("меньше") : QStringLiteral("больше")) + QStringLiteral(" нормы ") +
                                            bandText(portion) + QStringLiteral(" г (") + x->section + QLatin1Char(')'));
                }
            }
            mc.shareBand = shares.value(folded(meal));
            // The day is measured by the meals it really has: breakfast at 20 to 25 % and lunch at
            // 30 to 35 % make the day's norm 50 to 60 % of the daily need, so a school without
            // supper is not faulted for it.
            if (mc.shareBand.known()) {
                low += *mc.shareBand.low;
                high += *mc.shareBand.high;
            }
            if (energyNeed.known() && energyNeed.middle() > 0 && !mealUnknown.contains(nutrition::Energy)) {
                // The share is taken of the middle of the energy need: 450 against a middle of
                // 1800 is 25 %.
                mc.energyShare = mc.values[nutrition::Energy] / energyNeed.middle() * 100;
                mc.shareSide = sideOf(mc.energyShare, mc.shareBand);
                if (mc.shareSide == Side::Under || mc.shareSide == Side::Over)
                    rep.findings.append(QStringLiteral("День ") + QString::number(n) + QStringLiteral(", ") + meal + QStringLiteral(": доля энергии ") +
                                        Shown(mc.energyShare) + QStringLiteral(" % ") + sideWord(mc.shareSide) + QStringLiteral(" нормы ") +
                                        bandText(mc.shareBand) + QStringLiteral(" %"));
            }
            // Without a share band there is no telling what part of the daily need the meal should
            // cover, so it gets no figures; its values still go into the day.
            mc.figures = mc.shareBand.known() ? figuresOf(needs, mc.values, mealUnknown, *mc.shareBand.low, *mc.shareBand.high) : QList<Figure>{};
            for (int k = 0; k < nutrition::Count; ++k) dayValues[k] += mc.values[k];
            unknown.unite(mealUnknown);
            dc.meals.append(mc);
        }
        if (dc.meals.isEmpty()) {
            rep.findings.append(QStringLiteral("День ") + QString::number(n) + QStringLiteral(": нет ни одного блюда"));
            rep.days.append(dc);
            // An empty day is reported and listed but does not reach the sums, so it does not pull
            // the average down.
            continue;
        }
        dc.figures = figuresOf(needs, dayValues, unknown, low, high);
        for (const Figure& f : dc.figures)
            if (f.side == Side::Under || f.side == Side::Over)
                rep.findings.append(QStringLiteral("День ") + QString::number(n) + QStringLiteral(": ") + f.indicator + QLatin1Char(' ') + Shown(*f.value) +
                                    QLatin1Char(' ') + f.unit + QLatin1Char(' ') + sideWord(f.side) + QStringLiteral(" нормы ") + bandText(f.norm) +
                                    QLatin1Char(' ') + f.unit + QStringLiteral(" (") + (f.deviation > 0 ? QStringLiteral("+") : QString()) +
                                    Shown(f.deviation) + QStringLiteral(" %)"));
        for (int k = 0; k < nutrition::Count; ++k) sum[k] += dayValues[k];
        sumLow += low;
        sumHigh += high;
        unknownAnywhere.unite(unknown);
        ++servedDays;
        rep.days.append(dc);
    }
    if (servedDays > 0) {
        nutrition::Values avg{};
        // Divided by the days that had dishes, not by the cycle's length. The share limits are
        // averaged the same way: days of 60 and 80 % are judged by 70 %.
        for (int k = 0; k < nutrition::Count; ++k) avg[k] = sum[k] / servedDays;
        rep.average = figuresOf(needs, avg, unknownAnywhere, sumLow / servedDays, sumHigh / servedDays);
        for (const Figure& f : rep.average)
            if (f.side == Side::Under || f.side == Side::Over)
                rep.findings.append(QStringLiteral("Средний день цикла: ") + f.indicator + QLatin1Char(' ') + Shown(*f.value) + QLatin1Char(' ') + f.unit +
                                    QLatin1Char(' ') + sideWord(f.side) + QStringLiteral(" нормы ") + bandText(f.norm) + QLatin1Char(' ') + f.unit);
    }
    // Repeats: on consecutive days, and more days of the cycle than allowed.
    QStringList keys = daysOf.keys();
    // A hash gives its keys in no fixed order, so they are sorted by first day and then by name to
    // make the report the same each time. first() is valid because a key is made together with its
    // first day.
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return daysOf[a].first() < daysOf[b].first() || (daysOf[a].first() == daysOf[b].first() && a < b); });
    for (const QString& k : keys) {
        const QList<int>& on = daysOf[k];
        // Looks at neighbours in the list, so a dish on days 3, 4 and 5 gives two findings, 3 with
        // 4 and 4 with 5.
        for (int i = 1; i < on.size(); ++i)
            if (on[i] == on[i - 1] + 1)
                rep.findings.append(QStringLiteral("«") + nameOf[k] + QStringLiteral("» в дни ") + QString::number(on[i - 1]) + QStringLiteral(" и ") +
                                    QString::number(on[i]) + QStringLiteral(" подряд"));
        if (on.size() > o.maxRepeats)
            rep.findings.append(QStringLiteral("«") + nameOf[k] + QStringLiteral("» в цикле ") + QString::number(on.size()) +
                                QStringLiteral(" дн., допускается не более ") + QString::number(o.maxRepeats));
    }
    return rep;
}

// Fills in the sections of a menu's dishes from the cycle day served on that date. With no cycle
// or no such day the meals are left as they were.
void Cycle_Sections(qint32 point, const QDate& date, QList<docs::SchoolMeal>& meals)
{
    const std::optional<QPair<Cycle, int>> served = Served_On(point, date);
    if (!served) return;
    const Day* day = served->first.day(served->second);
    if (!day) return;
    for (docs::SchoolMeal& m : meals) {
        // The variant made from the cycle is named as its meal.
        const QString meal = m.meal.isEmpty() ? docs::namedMeal(m.name) : m.meal;
        for (docs::SchoolDish& d : m.dishes) {
            // A section already given is kept; the cycle only fills blanks.
            if (!d.section.isEmpty()) continue;
            for (const Dish& x : day->dishes)
                if (x.meal == meal && folded(x.name) == folded(d.name) && !x.section.isEmpty()) {
                    d.section = x.section;
                    break;
                }
        }
    }
}

// Returns a text for each of the given products that is marked as forbidden, but only for a store
// belonging to a point with a cycle menu; for other stores the list is empty.
QStringList Forbidden_For_School(qint32 store, const QList<qint32>& kods)
{
    QStringList out;
    if (kods.isEmpty()) return out;
    // A school's: a point whose store this is has a cycle menu.
    bool school = false;
    for (const Cycle& c : Cycles())
        school = school || store::Store_Of(c.point) == store;
    if (!school) return out;
    Select_DB(Base::Products);
    bool has = false;
    for (const engine::ColumnInfo& col : Layer::global().Table_Columns(paths().tbProd)) has = has || col.name == QString::fromUtf8(schema::ForbiddenForChildren);
    if (!has) return out;
    QStringList marks;
    QVariantList binds;
    // One placeholder and one bind per code; the early return for no codes keeps the IN list from
    // being empty.
    for (qint32 k : kods) marks.append(QStringLiteral("?")), binds.append(k);
    Each_Row(QStringLiteral("SELECT \"Имя2\", \"Имя\", ") + Qt_(schema::ForbiddenForChildren) + QStringLiteral(" FROM ") + Q(paths().tbProd) +
                 QStringLiteral(" WHERE \"Код\" IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(") AND ") + Qt_(schema::ForbiddenForChildren) +
                 QStringLiteral(" <> '' ORDER BY \"Код\""),
             binds, [&](const engine::Cells& c) {
                 // The second name is preferred and the first one used when it is blank.
                 out.append(QStringLiteral("«") + (c.text(0).trimmed().isEmpty() ? c.text(1) : c.text(0)) + QStringLiteral("»: ") + c.text(2));
             });
    return out;
}

QString Served_Group(qint32 point, const QDate& date)
{
    const std::optional<QPair<Cycle, int>> served = Served_On(point, date);
    return served ? served->first.group : QString();
}

// Checks a real menu by dressing it as a cycle of one day and giving Check a Lookup built from the
// menu itself, so the figures follow what the menu holds and not what the recipes say.
Report Check_Day(Menu& menu, const QList<docs::SchoolMeal>& meals, const QString& group, const QDate& date)
{
    Report r;
    const std::optional<norms::Table> t = norms::In_Force(date, &r.note);
    // With no norms for the date the note explains it and becomes the sole finding.
    if (!t) {
        r.findings.append(r.note);
        return r;
    }
    Cycle c;
    c.name = QStringLiteral("Меню на ") + date.toString(QStringLiteral("dd.MM.yyyy"));
    c.group = group;
    c.length = 1;
    Day day{1, {}};
    const Lookup bases = From_Bases(); // for the products kept out of children's food
    const nutrition::Values losses = nutrition::Cooking_Losses();
    nutrition::Cache cache;
    QHash<QString, Facts> facts;
    // The meal is part of the key, because the same dish in two meals can have different lines in
    // the menu.
    const auto keyOf = [](const Dish& x) { return x.meal + QChar(0x1f) + x.base + QChar(0x1f) + x.name + QChar(0x1f) + x.out; };
    for (const docs::SchoolMeal& m : meals) {
        if (m.meal.isEmpty() || m.variant < 1 || m.variant > menu.variants.count()) continue;
        const colBludo& entries = menu.rations.ration(m.variant).bludo();
        // Dishes and menu entries are paired by position, from 0 in one and from 1 in the other,
        // so meals must list the dishes in the menu's own order. The shorter of the two ends the
        // loop.
        for (int i = 0; i < m.dishes.size() && i < entries.Count(); ++i) {
            const docs::SchoolDish& x = m.dishes[i];
            Dish d{m.meal, x.section, x.base, x.recipe, x.name, x.out};
            const clsProds& p = entries.Item(i + 1)->prods();
            Facts f;
            f.values = nutrition::Shown_Nutrition(menu.lines.at(p.ID.toInt()), losses, &cache);
            bool ok = false;
            f.grams = helpers::Sum_Out(x.out, &ok);
            f.gramsKnown = ok;
            // From the stored recipe only the forbidden products are taken; nutrition and output
            // come from the menu. A dish not found in the bases simply has none listed.
            if (const std::optional<Facts> known = bases(d)) f.forbidden = known->forbidden;
            facts.insert(keyOf(d), f);
            day.dishes.append(d);
        }
    }
    c.days.append(day);
    const Lookup own = [facts, keyOf](const Dish& x) -> std::optional<Facts> {
        const auto it = facts.constFind(keyOf(x));
        if (it == facts.constEnd()) return std::nullopt;
        return *it;
    };
    // Check returns a new report that would overwrite the note about the norms, so it is held and
    // put back.
    const QString note = r.note;
    r = Check(c, *t, own);
    r.note = note;
    // One day: its findings by its date; a cycle's average is that day again.
    QStringList findings;
    const QString first = QStringLiteral("День 1");
    for (const QString& f : std::as_const(r.findings)) {
        if (f.startsWith(QStringLiteral("Средний день цикла"))) continue;
        // Swaps the opening "День 1" for the date and keeps the rest, so "День 1, Обед: …" begins
        // with the date instead. The test of the next character keeps a longer number such as
        // "День 10" from matching.
        findings.append(f.startsWith(first) && (f.size() == first.size() || !f.at(first.size()).isDigit())
                            ? date.toString(QStringLiteral("dd.MM.yyyy")) + f.mid(first.size())
                            : f);
    }
    r.findings = findings;
    return r;
}

// Checks a stored cycle by the norms in force on the given day. Its Lookup is made anew for each
// call, so recipes changed since the last check are read again.
Report Check(const Cycle& c, const QDate& day)
{
    QString note;
    const std::optional<norms::Table> t = norms::In_Force(day, &note);
    if (!t) {
        Report r;
        r.note = note;
        r.findings.append(note);
        return r;
    }
    Report r = Check(c, *t, From_Bases());
    r.note = note;
    return r;
}

} // namespace cycle
