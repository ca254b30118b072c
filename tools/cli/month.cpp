// month: a store's months closed once their accumulating statement is handed over, and reopened.
#include "commands.h"
#include "common.h"

#include "core/store/ledger.h"

namespace cli {

namespace {
// "ММ.ГГГГ" (or "ГГГГ-ММ") as a month's first day.
QDate monthOf(const QString& option, const QString& text)
{
    // "03.2025" is read as "01.03.2025"; if that fails, "2025-03" is read as "2025-03-01". Text
    // that fits neither is refused under the option's own name.
    QDate d = QDate::fromString(QStringLiteral("01.") + text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(text.trimmed() + QStringLiteral("-01"), Qt::ISODate);
    if (!d.isValid()) throw Refused{QStringLiteral("--") + option + QStringLiteral(": «") + text + QStringLiteral("» не месяц (ММ.ГГГГ)")};
    return d;
}
} // namespace

int Month(const Args& a)
{
    const lists::Point point = *pointOf(a, true);
    const qint32 store = store::Store_Of(point.id);
    if (a.has(QStringLiteral("close")) && a.has(QStringLiteral("reopen"))) throw Refused{QStringLiteral("--close и --reopen вместе не бывают")};
    QString why;
    // Both options take a month and differ in the call alone. The pair was refused above, so one
    // pass at most changes anything.
    for (const QString& option : {QStringLiteral("close"), QStringLiteral("reopen")}) {
        if (!a.has(option)) continue;
        const QDate m = monthOf(option, a.value(option));
        const bool done = option == QLatin1String("close") ? store::Close_Month(store, m.year(), m.month(), &why)
                                                           : store::Reopen_Month(store, m.year(), m.month(), &why);
        if (!done) {
            err(QStringLiteral("Месяц ") + m.toString(QStringLiteral("MM.yyyy")) + QStringLiteral(": ") + why);
            return NoDocument;
        }
    }
    // Printed after a change as well, so the list shows the state it left; without either option
    // this is the whole job. A month kept as "2025-03" comes out as "03.2025".
    for (const QString& m : store::Closed_Months(store)) out(m.mid(5, 2) + QLatin1Char('.') + m.left(4) + QStringLiteral("\tзакрыт"));
    return Done;
}

} // namespace cli
