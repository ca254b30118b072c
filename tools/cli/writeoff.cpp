// writeoff: an act of products written off a store, each with its reason, posted and printed.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/store/ledger.h"
#include "core/store/writeoff.h"

#include <QFileInfo>

namespace cli {

// Fills the act from the options, posts it, prints the valued lines and saves the paper if asked.
// The options are checked before Post, since after it a mistake in them would find the products
// already written off.
int WriteOff(const Args& a)
{
    const lists::Point point = *pointOf(a, true);
    writeoff::Act act;
    act.store = store::Store_Of(point.id);
    act.storeName = point.name;
    act.date = dateOf(a, QStringLiteral("date"));
    act.number = a.value(QStringLiteral("number")).trimmed();
    act.decision = a.value(QStringLiteral("decision")).trimmed();
    // The person comes from the store's own record, not from an option.
    act.person = store::Person_Of(act.store);
    for (const QString& who : a.value(QStringLiteral("commission")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) act.commission.append(who.trimmed());
    // КОД=КОЛИЧЕСТВО:ПРИЧИНА;…
    for (const QString& item : a.value(QStringLiteral("lines")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // In "35=1,5:бой" eq is 2 and colon is 6, so the quantity is the three characters between
        // them. The first colon ends the quantity, so the reason may hold more colons.
        const int eq = int(item.indexOf(QLatin1Char('='))), colon = int(item.indexOf(QLatin1Char(':')));
        bool kodOk = false, qtyOk = false;
        const qint32 kod = item.left(eq).trimmed().toInt(&kodOk);
        // Without "=" eq is -1 and left() above returns the whole item; the quantity is then not
        // parsed, qtyOk stays false and the item is refused.
        const double qty = eq > 0 && colon > eq ? helpers::Typed_Num(item.mid(eq + 1, colon - eq - 1).trimmed(), &qtyOk) : 0;
        if (!kodOk || !qtyOk || qty <= 0 || colon < 0 || item.mid(colon + 1).trimmed().isEmpty())
            throw Refused{QStringLiteral("--lines: «") + item.trimmed() + QStringLiteral("» не КОД=КОЛИЧЕСТВО:ПРИЧИНА")};
        act.lines.append({kod, qty, item.mid(colon + 1).trimmed()});
    }
    if (act.lines.isEmpty()) throw Refused{QStringLiteral("нужен параметр --lines (КОД=КОЛИЧЕСТВО:ПРИЧИНА;…)")};
    // The form in use holds unless --form names another.
    stocktaking::Form form = stocktaking::Form_In_Use();
    if (a.has(QStringLiteral("form"))) {
        // Lower case lets "ТОРГ-16" and "торг-16" both match.
        const QString f = a.value(QStringLiteral("form")).trimmed().toLower();
        if (f == QLatin1String("0504230")) form = stocktaking::Form::Budget;
        else if (f == QStringLiteral("торг-16") || f == QStringLiteral("торг")) form = stocktaking::Form::Commercial;
        else throw Refused{QStringLiteral("--form: 0504230 или ТОРГ-16, а не ") + f};
    }
    const QString file = a.value(QStringLiteral("act")).trimmed();
    // The folder is tested, not the file, which need not exist yet.
    if (!file.isEmpty() && !QFileInfo(QFileInfo(file).absolutePath()).isDir()) throw Refused{QStringLiteral("--act: нет папки ") + QFileInfo(file).absolutePath()};
    // From here on the write-off stands, whatever happens to the paper.
    const writeoff::Result r = writeoff::Post(act);
    if (!r.done) {
        err(QStringLiteral("Списание не проведено: ") + r.why);
        return NoDocument;
    }
    // Names, units and values come from the result, since the act holds only codes, quantities and
    // reasons.
    for (const writeoff::Valued& l : r.lines)
        out(QStringList{l.name, QString::number(l.kod), helpers::Fixed_Text(l.qty, 3) + QLatin1Char(' ') + l.unit, helpers::Fixed_Text(l.value, 2), l.reason}.join(
            QLatin1Char('\t')));
    out(QStringLiteral("Итого ") + helpers::Fixed_Text(r.total(), 2));
    if (file.isEmpty()) return Done;
    if (!startOffice()) return NoDocument;
    QString why;
    // Both are passed: the act has the commission and the decision, the result has the values.
    if (!writeoff::Save_Act(file, act, r, form, &why)) {
        err(QStringLiteral("Акт не сохранён (списание проведено): ") + why);
        return NoDocument;
    }
    out(file);
    return Done;
}

} // namespace cli
