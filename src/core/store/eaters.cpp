/*
 * Keeps two things: the numbered list of eater group names in the settings, and the rows saying
 * who eats on a given day at a given point of sale, in the costing base. A day's rows are replaced
 * as a set rather than edited one by one. Reading and writing hold the figures to the same limits,
 * so a number that saving would refuse is also reported when it is found already stored.
 */
#include "core/store/eaters.h"
#include "core/app/limits.h"
#include "core/model/supplies.h"

#include <cmath>

#include "core/app/helpers.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

using namespace db;

namespace eaters {

namespace {
constexpr int MaxGroups = 100;
QString groupKey(int n) { return QStringLiteral("Группа") + QString::number(n); }
QString table() { return Q(QString::fromUtf8(schema::EatersTable)); }
// Rows are found by equality with this text, so 5 March 2024 has to be written and sought as
// 05.03.2024 alike; another format here would lose sight of the days already kept.
QString dayText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
} // namespace

QStringList Group_Names()
{
    QStringList names;
    for (int n = 1; n <= MaxGroups; ++n) {
        const QString v = settings::Reg_Get(settings::Calc, groupKey(n), QString()).trimmed();
        if (!v.isEmpty()) names.append(v);
    }
    // An empty list does not last: the next read puts the three defaults back, so this read may
    // also write to the settings.
    if (names.isEmpty()) {
        names = {QStringLiteral("Дети (7-11 лет)"), QStringLiteral("Дети (12-18 лет)"), QStringLiteral("Сотрудники")};
        Save_Group_Names(names);
    }
    return names;
}

void Save_Group_Names(const QStringList& names)
{
    // The old keys go first, since a shorter list would otherwise leave a tail: after five names
    // are cut to three, Группа4 and Группа5 would still be read back.
    for (int n = 1; n <= MaxGroups; ++n)
        if (!settings::Reg_Get(settings::Calc, groupKey(n), QString()).isEmpty()) settings::Reg_Del(settings::Calc, groupKey(n));
    for (int i = 0; i < names.size() && i < MaxGroups; ++i) settings::Reg_Save(settings::Calc, groupKey(i + 1), names[i]);
}

QList<DayGroup> Day_Groups(const QDate& date, qint32 point, QString* failed)
{
    QList<DayGroup> out;
    QString wrong;
    Failures failures;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"Группа\", \"Вариант\", \"Количество\", \"Персонал\", \"План\" FROM ") + table() +
                 QStringLiteral(" WHERE \"Date\" = ? AND \"ID_Real\" = ? ORDER BY \"ID\""),
             {dayText(date), point}, [&](const engine::Cells& c) {
                 // Taken as 64-bit so that the limits judge the number as stored: 4294967297 is
                 // seen as it is, while an int would have made it 1. A null counts as zero.
                 const qint64 eaters = c.isNull(2) ? 0 : c.integer(2), staff = c.isNull(3) ? 0 : c.integer(3);
                 const double planned = c.isNull(4) ? 0 : c.real(4);
                 // A count no day has (written by another program, or damaged) is said, never printed.
                 if (wrong.isEmpty() && (eaters < 0 || staff < 0 || eaters > limits::Portions() || staff > limits::Portions() || !std::isfinite(planned) ||
                                         planned < 0 || planned > Supply_Limit()))
                     wrong = QStringLiteral("у группы «") + c.text(0) + QStringLiteral("» на ") + date.toString(QStringLiteral("dd.MM.yyyy")) +
                             QStringLiteral(" довольствующихся ") + QString::number(eaters) + QStringLiteral(", персонала ") + QString::number(staff) +
                             QStringLiteral(", плановая стоимость ") + helpers::Num_Text(planned) + QStringLiteral(" — таких чисел не бывает (не меньше нуля, не больше ") +
                             QString::number(limits::Portions()) + QStringLiteral(" человек)");
                 out.append({c.text(0), c.text(1), int(qBound<qint64>(0, eaters, limits::Portions())), int(qBound<qint64>(0, staff, limits::Portions())),
                             std::isfinite(planned) ? planned : 0});
             });
    // One bad row drops the whole day, and a database failure is told in preference to a bad
    // figure. On success failed is left untouched, so the caller should pass it empty.
    if (failures.any() || !wrong.isEmpty()) {
        if (failed) *failed = failures.any() ? failureText(failures.first()) : wrong;
        return {};
    }
    return out;
}

bool Save_Day_Groups(const QDate& date, qint32 point, const QList<DayGroup>& groups, QString* why)
{
    // Names already met, trimmed and compared without case: «Дети» followed by «дети » is refused
    // as a repeat. All rows are checked before the base is touched.
    QStringList seen;
    for (int i = 0; i < groups.size(); ++i) {
        const DayGroup& g = groups[i];
        const QString row = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        if (g.group.trimmed().isEmpty()) return *why = row + QStringLiteral("не названа группа"), false;
        if (seen.contains(g.group.trimmed(), Qt::CaseInsensitive))
            return *why = row + QStringLiteral("группа «") + g.group.trimmed() + QStringLiteral("» уже есть выше"), false;
        if (g.eaters < 0 || g.staff < 0 || g.plannedDay < 0) return *why = row + QStringLiteral("число меньше нуля"), false;
        if (g.eaters > limits::Portions() || g.staff > limits::Portions())
            return *why = row + limits::Beyond(QStringLiteral("число довольствующихся"), double(limits::Portions())) +
                          QStringLiteral(" (настройка MaxPortions раздела [Calc])"),
                   false;
        // A NaN passes both the below-zero test and a plain comparison with the limit, so
        // finiteness is asked for separately.
        if (!std::isfinite(g.plannedDay) || g.plannedDay > Supply_Limit())
            return *why = row + limits::Beyond(QStringLiteral("плановая стоимость"), Supply_Limit(), QStringLiteral("руб")), false;
        if (const QString n = limits::Name_Problem(QStringLiteral("название группы"), g.group.trimmed()); !n.isEmpty()) return *why = row + n, false;
        seen.append(g.group.trimmed());
    }
    Failures failures;
    // The deletion and the insertion share one transaction: a failure between them returns before
    // the commit, so the day is not left emptied of its old rows.
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* base = Layer::global().currentDatabase();
    EngineError e;
    if (!engine::exec(*base, QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE \"Date\" = ? AND \"ID_Real\" = ?"), {dayText(date), point}, &e))
        return *why = e.description, false;
    // The binder's numbers 0 to 6 follow the order of this column list; a column added or moved
    // here has to be moved in the lambda too.
    const bool stored = engine::insertRows(
        *base, QString::fromUtf8(schema::EatersTable), {"Date", "ID_Real", "Группа", "Вариант", "Количество", "Персонал", "План"}, int(groups.size()),
        [&](int r, engine::Binder& b) {
            const DayGroup& g = groups[r];
            b.text(0, dayText(date));
            b.integer(1, point);
            b.text(2, g.group.trimmed());
            b.text(3, g.variant.trimmed());
            b.integer(4, g.eaters);
            b.integer(5, g.staff);
            b.real(6, g.plannedDay);
        },
        &e);
    if (!stored) return *why = e.description, false;
    if (!tx.commit()) return *why = failureText(tx.error()), false;
    if (failures.any()) return *why = failureText(failures.first()), false;
    return true;
}

} // namespace eaters
