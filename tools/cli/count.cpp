// count: a stocktaking on paper: the inventory list of a store written to be filled in, then
// read back, its differences posted and the comparison statement written.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/store/ledger.h"
#include "core/store/stocktaking.h"

#include <QFileInfo>

namespace cli {

// One call does one half of the stocktaking: --list writes the sheet and stops, --counted reads it
// back, posts the differences and may write a statement. Both halves build the sheet afresh from
// the store for the given day, so the second run needs the same point and date as the first.
int Count(const Args& a)
{
    const lists::Point point = *pointOf(a, true);
    const QDate day = dateOf(a, QStringLiteral("date"));
    const bool list = a.has(QStringLiteral("list")), counted = a.has(QStringLiteral("counted"));
    if (list == counted) throw Refused{QStringLiteral("нужен один из параметров --list ФАЙЛ (опись для заполнения) или --counted ФАЙЛ (заполненная опись)")};
    stocktaking::Form form = stocktaking::Form_In_Use();
    if (a.has(QStringLiteral("form"))) {
        // Lowercased first, so ИНВ-3 matches in any case; the short инв is accepted too.
        const QString f = a.value(QStringLiteral("form")).trimmed().toLower();
        if (f == QLatin1String("0504087")) form = stocktaking::Form::Budget;
        else if (f == QStringLiteral("инв-3") || f == QStringLiteral("инв")) form = stocktaking::Form::Commercial;
        else throw Refused{QStringLiteral("--form: 0504087 или ИНВ-3, а не ") + f};
    }
    // Checked before any work because the statement is written after posting: a mistyped folder
    // found only then would leave the count posted and no paper for it.
    for (const QString& option : {QStringLiteral("list"), QStringLiteral("statement")})
        if (a.has(option) && !QFileInfo(QFileInfo(a.value(option)).absolutePath()).isDir())
            throw Refused{QStringLiteral("--") + option + QStringLiteral(": нет папки ") + QFileInfo(a.value(option)).absolutePath()};
    const qint32 store = store::Store_Of(point.id);
    stocktaking::Sheet sheet = stocktaking::Make(store, point.name, day);
    sheet.number = a.value(QStringLiteral("number")).trimmed();
    for (const QString& who : a.value(QStringLiteral("commission")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) sheet.commission.append(who.trimmed());
    // An empty store ends either half here, before the office is started.
    if (sheet.rows.isEmpty()) {
        err(QStringLiteral("На складе на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ничего нет"));
        return NothingToDo;
    }
    if (!startOffice()) return NoDocument;
    QString why;
    if (list) {
        const QString file = a.value(QStringLiteral("list"));
        if (!stocktaking::Save_List(file, sheet, form, &why)) {
            err(QStringLiteral("Опись не сохранена: ") + why);
            return NoDocument;
        }
        out(file);
        return Done;
    }
    QStringList faults;
    // Fills the counted amounts into the sheet made above. Any fault stops the command before
    // posting, and all of the reported faults are shown, so the paper can be corrected in one go.
    if (!stocktaking::Read_Counted(a.value(QStringLiteral("counted")), sheet, &faults)) {
        err(QStringLiteral("Опись не прочитана:"));
        for (const QString& f : faults) err(f);
        return NoDocument;
    }
    // The step that changes the store; every check that can refuse the input stands above it.
    const stocktaking::Result r = stocktaking::Post(sheet);
    if (!r.done) {
        err(QStringLiteral("Инвентаризация не проведена: ") + r.why);
        return NoDocument;
    }
    // The sign of qty becomes a word and the amount is printed without it: -1.5 reads as недостача
    // 1.500.
    for (const stocktaking::Difference& d : r.differences)
        out(QStringList{d.name, QString::number(d.kod), d.qty > 0 ? QStringLiteral("излишек") : QStringLiteral("недостача"),
                        helpers::Fixed_Text(std::abs(d.qty), 3) + QLatin1Char(' ') + d.unit, helpers::Fixed_Text(d.value, 2)}
                .join(QLatin1Char('\t')));
    out(QStringLiteral("Излишки ") + helpers::Fixed_Text(r.surplus(), 2) + QStringLiteral(", недостачи ") + helpers::Fixed_Text(r.shortage(), 2));
    if (a.has(QStringLiteral("statement"))) {
        const QString file = a.value(QStringLiteral("statement"));
        // The differences are already posted and printed by now, so NoDocument from here means
        // only that the statement is lacking, not that the count was rejected.
        if (!stocktaking::Save_Statement(file, sheet, r, form, &why)) {
            err(QStringLiteral("Сличительная ведомость не сохранена: ") + why);
            return NoDocument;
        }
        out(file);
    }
    return Done;
}

} // namespace cli
