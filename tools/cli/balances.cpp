// balances: the store's balances at a date: product, code, unit, quantity and value, a line each.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/store/ledger.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

// Expiry messages go out through err before the listing is chosen, so the rows written through out
// stay free of them.
int Balances(const Args& a)
{
    const QDate day = a.has(QStringLiteral("date")) ? dateOf(a, QStringLiteral("date")) : QDate::currentDate();
    const lists::Point point = *pointOf(a, true);
    const qint32 store = store::Store_Of(point.id);
    // Batches past their date, or expiring within the days set, are said whatever is listed.
    const QList<store::BatchBalance> batches = store::Batches(store, day);
    const int warn = store::Expiry_Warning_Days();
    for (const store::BatchBalance& b : batches) {
        // A batch without a date can't expire. An invalid QDate sorts before valid ones, so
        // without this skip it would be reported as expired.
        if (!b.expires.isValid()) continue;
        const QString which = QStringLiteral("«") + b.name + QStringLiteral("», партия ") + (b.batch.isEmpty() ? QStringLiteral("без номера") : b.batch) +
                              QStringLiteral(" (") + helpers::Fixed_Text(b.qty, 3) + QLatin1Char(' ') + b.unit + QStringLiteral("): ");
        // A batch is still good on its last day: with the date 12.03 on both sides it is "годна
        // до". With 3 warning days, on 10.03 a batch dated 13.03 is named and one dated 14.03 is
        // not.
        if (b.expires < day) err(which + QStringLiteral("срок годности истёк ") + b.expires.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" — только списать"));
        else if (day.daysTo(b.expires) <= warn) err(which + QStringLiteral("годна до ") + b.expires.toString(QStringLiteral("dd.MM.yyyy")));
    }
    // Tested before --json, so with both given the tab-separated batches are listed.
    if (a.has(QStringLiteral("batches"))) {
        if (batches.isEmpty()) {
            err(QStringLiteral("На складе на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" нет продуктов, принятых партиями"));
            return NothingToDo;
        }
        // An undated batch keeps an empty date field, so the columns after it don't shift.
        for (const store::BatchBalance& b : batches)
            out(QStringList{b.name, QString::number(b.kod), b.batch, b.expires.isValid() ? b.expires.toString(QStringLiteral("dd.MM.yyyy")) : QString(), b.unit,
                            helpers::Fixed_Text(b.qty, 3), helpers::Fixed_Text(b.value, 2)}
                    .join(QLatin1Char('\t')));
        return Done;
    }
    const QList<store::Balance> all = store::Balances(store, day);
    // Comes before the JSON branch: an empty store prints no empty array, only the message and the
    // exit code.
    if (all.isEmpty()) {
        err(QStringLiteral("На складе на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ничего нет"));
        return NothingToDo;
    }
    if (a.has(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const store::Balance& b : all)
            rows.append(QJsonObject{{"code", b.kod}, {"product", b.name}, {"unit", b.unit}, {"quantity", b.qty}, {"value", b.value}});
        // Quantity and value go out as unrounded numbers here, while the text rows are formatted
        // to 3 and 2 decimals.
        out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
        return Done;
    }
    for (const store::Balance& b : all)
        out(QStringList{b.name, QString::number(b.kod), b.unit, helpers::Fixed_Text(b.qty, 3), helpers::Fixed_Text(b.value, 2)}.join(QLatin1Char('\t')));
    return Done;
}

} // namespace cli
