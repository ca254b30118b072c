// order: what to order from each supplier for the saved menus of a period, by delivery day,
// rounded up to packs; the terms of a supplier's products; an order sent as the receipt expected.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/store/orders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cli {

// Stores a supplier's terms, makes a plan of orders, or does both in one run. The terms are stored
// first, so the plan is made after them.
int Order(const Args& a)
{
    QString why;
    // A supplier's terms: КОД=УПАКОВКА[/ДНЕЙ];…
    if (a.has(QStringLiteral("terms"))) {
        bool ok = false;
        const qint32 supplier = a.value(QStringLiteral("supplier")).trimmed().toInt(&ok);
        if (!ok) throw Refused{QStringLiteral("--terms: нужен параметр --supplier (код поставщика)")};
        // Each item is stored as soon as it is parsed, before the next one is looked at.
        for (const QString& item : a.value(QStringLiteral("terms")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char('='));
            // daysOk starts true because the days may be left out: "12=5" means product 12, pack
            // 5, keeps 0, while "12=5/3" makes keeps 3.
            bool kodOk = false, packOk = false, daysOk = true;
            const qint32 kod = parts.value(0).trimmed().toInt(&kodOk);
            const QStringList packDays = parts.value(1).split(QLatin1Char('/'));
            const double pack = helpers::Typed_Num(packDays.value(0).trimmed(), &packOk);
            const int keeps = packDays.size() > 1 ? packDays.value(1).trimmed().toInt(&daysOk) : 0;
            // value() gives an empty string for a part that is not there, so the parsing above
            // needs no size checks; "12" and "12=5=1" are both refused here.
            if (parts.size() != 2 || !kodOk || !packOk || !daysOk || pack < 0 || keeps < 0)
                throw Refused{QStringLiteral("--terms: «") + item.trimmed() + QStringLiteral("» не КОД=УПАКОВКА или КОД=УПАКОВКА/ДНЕЙ")};
            if (!orders::Set_Terms(supplier, kod, {pack, keeps}, &why)) {
                err(QStringLiteral("Условия не записаны: ") + why);
                return NoDocument;
            }
        }
        // Without --from the terms were the whole job; with it the run goes on to the plan and
        // needs the point and both dates.
        if (!a.has(QStringLiteral("from"))) return Done;
    }
    // The dereference relies on pointOf giving a point or throwing when its flag is true.
    const lists::Point point = *pointOf(a, true);
    const QDate from = dateOf(a, QStringLiteral("from")), to = dateOf(a, QStringLiteral("to"));
    if (to < from) throw Refused{QStringLiteral("--to раньше --from")};
    if (from.daysTo(to) > 100) throw Refused{QStringLiteral("заказ не длиннее 100 дней меню")};
    QString folder;
    if (a.has(QStringLiteral("out"))) {
        folder = a.value(QStringLiteral("out")).trimmed();
        if (!QFileInfo(folder).isDir()) throw Refused{QStringLiteral("--out: нет папки ") + folder};
    }
    const orders::Plan plan = orders::Make(point.id, from, to);
    // The notes come before the test for orders, so a plan that has none still tells what it
    // noted.
    for (const QString& n : plan.notes) err(n);
    if (plan.orders.isEmpty()) return NothingToDo;
    const bool send = a.has(QStringLiteral("send"));
    // The office is needed for files alone. It is started before the first order is printed, so a
    // failed start leaves no half-printed plan.
    if (!folder.isEmpty() && !startOffice()) return NoDocument;
    for (const orders::Order& o : plan.orders) {
        out(o.delivery.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\t') + o.supplierName + QStringLiteral("\tна ") + o.from.toString(QStringLiteral("dd.MM.yyyy")) +
            QStringLiteral(" – ") + o.to.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\tитого ") + helpers::Fixed_Text(o.total(), 2));
        // A pack of 0 leaves its column empty but present, so the price and the sum stay in the
        // same columns on each line.
        for (const orders::Line& l : o.lines)
            out(QStringList{QString(), l.name, QString::number(l.kod), helpers::Fixed_Text(l.qty, 3) + QLatin1Char(' ') + l.unit,
                            l.pack > 0 ? QString::number(l.packs) + QStringLiteral(" уп. по ") + helpers::Fixed_Text(l.pack, 3) : QString(),
                            helpers::Fixed_Text(l.price, 2), helpers::Fixed_Text(l.sum(), 2)}
                    .join(QLatin1Char('\t')));
        if (!folder.isEmpty()) {
            QString name = o.delivery.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" заказ ") + o.supplierName;
            // A supplier "А/Б" becomes "А_Б": a slash left in would be taken for a folder, and the
            // other characters are refused by Windows file systems.
            name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
            const QString file = QDir(folder).absoluteFilePath(name + (a.has(QStringLiteral("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".xlsx")));
            if (!orders::Save_Order(file, point.name, o, &why)) {
                err(QStringLiteral("Заказ не сохранён: ") + why);
                return NoDocument;
            }
            out(file);
        }
        // An order is sent after its own file is saved, so a failed save stops the run before that
        // order goes out. Orders earlier in the loop have been sent by then.
        if (send && !orders::Send(point.id, o, &why)) {
            err(QStringLiteral("Заказ не отправлен: ") + why);
            return NoDocument;
        }
    }
    return Done;
}

} // namespace cli
