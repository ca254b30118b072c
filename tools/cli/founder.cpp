// founder: the month's report to the founder: the natural norms kept and the cost of an
// eater-day, from the requisitions posted in a period.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/school/founder.h"

#include <QFileInfo>

namespace cli {

// Does two jobs that may share a run: it stores budgets per group, then reports on a period. The
// report takes the food sets and the costs of the same point and dates, prints them as
// tab-separated lines and, with --out, saves both into a file. Notes and refusals go through err,
// apart from the figures. A period without posted requisitions ends as nothing to do, before any
// file is made.
int Founder(const Args& a)
{
    // The budgeted amount of an eater-day of groups: ГРУППА=СУММА;… (an empty sum forgets it).
    if (a.has(QStringLiteral("budget"))) {
        for (const QString& item : a.value(QStringLiteral("budget")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The last equals sign divides the item, so a group name may hold one itself: "A=B=95"
            // sets 95 for the group "A=B". Without a sign, or with nothing before it, the item is
            // refused below.
            const int eq = int(item.lastIndexOf(QLatin1Char('=')));
            const QString group = item.left(eq).trimmed(), amount = item.mid(eq + 1).trimmed();
            bool ok = amount.isEmpty();
            const double v = amount.isEmpty() ? 0 : helpers::Typed_Num(amount, &ok);
            if (eq <= 0 || group.isEmpty() || !ok || v < 0) throw Refused{QStringLiteral("--budget: «") + item.trimmed() + QStringLiteral("» не ГРУППА=СУММА")};
            // An empty amount passes no value and so differs from 0, which is stored as a budget
            // of zero.
            founder::Set_Budget(group, amount.isEmpty() ? std::nullopt : std::optional<double>(v));
            out(group + QStringLiteral("\tбюджет на едока в день ") + (amount.isEmpty() ? QStringLiteral("не задан") : cycle::Shown(v)));
        }
        // Setting budgets needs neither a point nor dates, so the run may end here.
        if (!a.has(QStringLiteral("from"))) return Done;
    }
    const lists::Point point = *pointOf(a, true);
    const QDate from = dateOf(a, QStringLiteral("from")), to = dateOf(a, QStringLiteral("to"));
    if (to < from) throw Refused{QStringLiteral("--to раньше --from")};
    if (from.daysTo(to) > 400) throw Refused{QStringLiteral("отчёт не длиннее года: от --from до --to больше 400 дней")};
    QString file;
    if (a.has(QStringLiteral("out"))) {
        file = a.value(QStringLiteral("out"));
        // Checked before the figures are gathered, so a wrong folder is refused before any line is
        // printed.
        if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) throw Refused{QStringLiteral("--out: нет папки ") + QFileInfo(file).absolutePath()};
    }
    const founder::FoodSets sets = founder::Food_Sets(point.id, from, to);
    const founder::Costs costs = founder::Eater_Day_Costs(point.id, from, to);
    if (!sets.note.isEmpty()) err(sets.note);
    if (sets.days == 0) {
        err(QStringLiteral("С ") + from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") + to.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" на точке «") + point.name +
            QStringLiteral("» не проведено ни одного требования"));
        return NothingToDo;
    }
    for (const founder::AgeSet& s : sets.ages)
        for (const founder::SetLine& l : s.lines) {
            QString side = QStringLiteral("норма не задана");
            if (l.norm.known()) {
                // The ends of the norm are read only once it is known. Equal ends are shown as one
                // number, different ones as a range: 75 and 75 give one figure, 75 and 85 both.
                const QString norm = *l.norm.low == *l.norm.high ? cycle::Shown(*l.norm.low) : cycle::Shown(*l.norm.low) + QStringLiteral("–") + cycle::Shown(*l.norm.high);
                side = norm + QStringLiteral("\t") + cycle::Shown(l.deviation) + QStringLiteral(" %");
            }
            out(s.age + QLatin1Char('\t') + l.indicator + QLatin1Char('\t') + cycle::Shown(l.value) + QLatin1Char(' ') + l.unit + QLatin1Char('\t') + side);
        }
    for (const founder::GroupCost& g : costs.groups) {
        QString line = g.group + QStringLiteral("\tдетодней ") + QString::number(g.eaterDays) + QStringLiteral("\tна едока ") + cycle::Shown(g.perEater()) +
                       QStringLiteral("\tпо меню ") + cycle::Shown(g.plannedPerEater());
        if (g.budget) line += QStringLiteral("\tбюджет ") + cycle::Shown(*g.budget);
        out(line);
    }
    for (const QString& n : sets.notes) err(n);
    // Both calculations may give the same note; one already printed from the sets is not repeated.
    for (const QString& n : costs.notes)
        if (!sets.notes.contains(n)) err(n);
    // The lines above need no office; it is started only for a file.
    if (file.isEmpty()) return Done;
    if (!startOffice()) return NoDocument;
    QString why;
    if (!founder::Save_Report(file, point.name, sets, costs, &why)) {
        err(QStringLiteral("Отчёт не сохранён: ") + why);
        return NoDocument;
    }
    out(file);
    return Done;
}

} // namespace cli
