// transfer: products moved from one point's store to another's, or a transfer undone.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/store/ledger.h"
#include "core/store/stocktaking.h"

namespace cli {

// Undoes a transfer or posts a new one, with its paper if asked. Undoing is tested first and reads
// none of the other options.
int Transfer(const Args& a)
{
    if (a.has(QStringLiteral("undo"))) {
        const store::Result r = store::Unpost_Transfer(a.value(QStringLiteral("undo")).trimmed());
        if (!r.done) {
            err(QStringLiteral("Перемещение не отменено: ") + r.why);
            return NoDocument;
        }
        for (const QString& s : r.said) out(s);
        return Done;
    }
    // Both points are required; pointOf gets the option's name here because one command names two
    // of them.
    const lists::Point from = *pointOf(a, QStringLiteral("from"), true), to = *pointOf(a, QStringLiteral("to"), true);
    const QDate day = dateOf(a, QStringLiteral("date"));
    // Lines as КОД=КОЛИЧЕСТВО, the quantity in the product's unit, a comma or a point.
    QList<QPair<qint32, double>> lines;
    for (const QString& item : a.value(QStringLiteral("lines")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        bool codeOk = false, qtyOk = false;
        const qint32 kod = parts.value(0).trimmed().toInt(&codeOk);
        // The quantity is parsed only when there are exactly two parts; otherwise qtyOk stays
        // false and the item is refused. "35=2,5" gives product 35 and 2.5, "35=0" is refused.
        const double qty = parts.size() == 2 ? helpers::Typed_Num(parts.value(1).trimmed(), &qtyOk) : 0;
        if (!codeOk || !qtyOk || qty <= 0) throw Refused{QStringLiteral("--lines: «") + item.trimmed() + QStringLiteral("» не КОД=КОЛИЧЕСТВО")};
        lines.append({kod, qty});
    }
    // The whole list is parsed before anything is posted, so one mistyped item moves no product.
    if (lines.isEmpty()) throw Refused{QStringLiteral("нужен параметр --lines (КОД=КОЛИЧЕСТВО;КОД=КОЛИЧЕСТВО…)")};
    const store::Result r =
        store::Transfer(store::Store_Of(from.id), store::Store_Of(to.id), day, a.value(QStringLiteral("number")).trimmed(), lines);
    if (!r.done) {
        err(QStringLiteral("Перемещение не проведено: ") + r.why);
        return NoDocument;
    }
    // The key is the first line printed, ahead of the ledger's remarks.
    out(r.key);
    for (const QString& s : r.said) out(s);
    if (!a.has(QStringLiteral("paper"))) return Done;
    // The unified form ТОРГ-13 of what was moved.
    if (!startOffice()) return NoDocument;
    // The transfer is posted by now and stays so if the paper fails. NoDocument then speaks of the
    // paper alone, as the message says.
    QString why;
    const QString file = a.value(QStringLiteral("paper"));
    // The paper is made from the key of the posted transfer, not from the lines typed.
    if (!stocktaking::Save_Transfer(file, store::Store_Of(from.id), from.name, store::Store_Of(to.id), to.name, r.key, &why)) {
        err(QStringLiteral("Накладная не сохранена (перемещение проведено): ") + why);
        return NoDocument;
    }
    out(file);
    return Done;
}

} // namespace cli
