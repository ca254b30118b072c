/*
 * Writes products off a store and prints the act for it. Post checks the act's lines, posts them
 * to the ledger as one document, then asks the ledger what the goods were worth and shares that
 * value among the lines. Save_Act prints those valued lines under the heading details of the same
 * act, so it needs the Result of a successful Post.
 */
#include "core/store/writeoff.h"

#include "core/documents/card_sums.h"
#include "core/documents/sheet.h"
#include "core/model/products.h"
#include "core/store/ledger.h"

#include <QHash>

#include <cmath>

namespace writeoff {

// Post checks just that a reason is not blank, so a text outside this list is accepted too.
QStringList Reasons()
{
    return {QStringLiteral("порча"), QStringLiteral("истёк срок годности"), QStringLiteral("суточная проба"), QStringLiteral("бой"),
            QStringLiteral("недостача при инвентаризации")};
}

double Result::total() const
{
    double t = 0;
    for (const Valued& l : lines) t += l.value;
    return docs::Kopecks(t);
}

// The first bad line ends the call with its number in why, and as the checks come before the
// posting, nothing has been posted by then.
Result Post(const Act& act)
{
    Result r;
    if (act.lines.isEmpty()) return r.why = QStringLiteral("в акте нет строк"), r;
    store::Document d{store::Unique_Key(QStringLiteral("Списание")), QStringLiteral("Списание"), act.number, act.date, act.store, {}};
    for (int i = 0; i < act.lines.size(); ++i) {
        const Line& l = act.lines[i];
        const QString at = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        if (l.reason.trimmed().isEmpty()) return r.why = at + QStringLiteral("не указана причина списания"), r;
        // Written as a negation so that NaN is refused along with zero and negative quantities.
        if (!(l.qty > 0)) return r.why = at + QStringLiteral("количество должно быть больше нуля"), r;
        // An act states what is taken as a positive quantity; the minus makes it an issue in the
        // ledger.
        d.lines.append({l.kod, -l.qty, std::nullopt, l.reason.trimmed()});
    }
    const store::Result posted = store::Post(d);
    if (!posted.done) return r.why = posted.why, r;
    r.done = true;
    r.key = d.key;
    const QHash<qint32, store::Issued> taken = store::Issue_Values(act.store, d.key);
    QList<qint32> kods;
    for (const Line& l : act.lines) kods.append(l.kod);
    const QHash<qint32, QString> names = Shown_Names(kods);
    QHash<qint32, QString> units;
    for (const store::Balance& b : store::Balances(act.store, act.date))
        if (kods.contains(b.kod)) units.insert(b.kod, b.unit);
    // Each product's value spread over its lines by their quantities, the last taking what is left.
    QHash<qint32, double> left, qtyLeft;
    // Both maps are running remainders by product, needed because one product may stand on several
    // lines with different reasons.
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) left.insert(it.key(), it->value), qtyLeft.insert(it.key(), it->qty);
    for (const Line& l : act.lines) {
        const double q = qtyLeft.value(l.kod);
        // For 3 kg worth 100.00 on lines of 1 and 2 kg, the first gets 33.33 and the second the
        // remaining 66.67, so the lines add up to the ledger's value. The small tolerance lets the
        // last line be recognised despite rounding in the subtractions. A product with no value
        // has q = 0 and takes this branch too, which avoids dividing by zero.
        const double value = q - l.qty <= 1e-9 ? left.value(l.kod) : docs::Kopecks(left.value(l.kod) * l.qty / q);
        left[l.kod] -= value;
        qtyLeft[l.kod] -= l.qty;
        r.lines.append({l.kod, names.value(l.kod, QString::number(l.kod)), units.value(l.kod, QStringLiteral("кг")), l.reason.trimmed(), l.qty, docs::Kopecks(value)});
    }
    return r;
}

// The table is built from r.lines and not from act.lines, as the names, units and values are found
// there alone.
bool Save_Act(const QString& file, const Act& act, const Result& r, stocktaking::Form form, QString* why)
{
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    const bool budget = form == stocktaking::Form::Budget;
    s.name(QStringLiteral("Акт"));
    s.put(1, 1, budget ? QStringLiteral("Форма по ОКУД 0504230") : QStringLiteral("Унифицированная форма № ТОРГ-16"));
    s.put(2, 1, budget ? QStringLiteral("Акт о списании материальных запасов") : QStringLiteral("Акт о списании товаров"));
    s.bold(2, 1);
    s.put(3, 1, QStringLiteral("Номер документа"));
    s.put(3, 2, act.number);
    s.put(4, 1, QStringLiteral("Дата"));
    s.put(4, 2, act.date.toString(QStringLiteral("dd.MM.yyyy")));
    s.put(5, 1, QStringLiteral("Склад"));
    s.put(5, 2, act.storeName);
    s.put(6, 1, QStringLiteral("Материально ответственное лицо"));
    s.put(6, 2, act.person);
    s.put(7, 1, QStringLiteral("Комиссия"));
    s.put(7, 2, act.commission.join(QStringLiteral(", ")));
    const char* const captions[] = {"№ по порядку", "Наименование", "Код", "Единица измерения", "Количество", "Цена, руб.", "Сумма, руб.",
                                    "Причина списания"};
    s.captions(9, captions);
    int row = 10;
    for (const Valued& l : r.lines) {
        s.number(row, 1, row - 9, QStringLiteral("0"));
        s.put(row, 2, l.name);
        s.number(row, 3, l.kod, QStringLiteral("0"));
        s.put(row, 4, l.unit);
        s.number(row, 5, l.qty, QStringLiteral("0.000"));
        // Rounded for display; the sum beside it is the line's own value and is not recomputed
        // from this price.
        s.number(row, 6, l.qty > 0 ? docs::Kopecks(l.value / l.qty) : 0, QStringLiteral("0.00"));
        s.number(row, 7, l.value, QStringLiteral("0.00"));
        s.put(row, 8, l.reason);
        ++row;
    }
    s.put(row, 2, QStringLiteral("Итого"));
    s.bold(row, 2);
    s.number(row, 7, r.total(), QStringLiteral("0.00"));
    s.put(row + 2, 1, QStringLiteral("Заключение комиссии"));
    s.put(row + 2, 2, act.decision);
    // Placed last because the length of the signatures depends on the commission.
    stocktaking::Sign(s, row + 4, act.commission, act.person);
    return s.save(file, budget ? QStringLiteral("Акт о списании 0504230") : QStringLiteral("Акт о списании ТОРГ-16"));
}

} // namespace writeoff
