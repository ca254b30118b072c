// invoice: a supplier's electronic invoice (УПД, XML 5.01 or 5.03) read into a supply note and
// received into the store.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/model/products.h"
#include "core/model/supplies.h"
#include "core/store/invoice_xml.h"
#include "core/store/ledger.h"
#include "core/store/orders.h"
#include "core/school/cycle.h"

namespace cli {

// Reads the invoice, matches its seller and lines to the known supplier and products, prints the
// matched table, and then records the supply together with its receipt into a store. --supplier
// and --match come before the final matching because they supply what it may lack. The checks of
// forbidden products and of an invoice already received stand between the table and the record, so
// a refusal there leaves the store unchanged.
int Invoice(const Args& a)
{
    const QString file = a.files.value(0);
    QStringList faults;
    const std::optional<upd::Invoice> inv = upd::Read_File(file, &faults);
    if (!inv) throw Refused{QStringLiteral("УПД не прочитан (") + file + QStringLiteral("):\n") + faults.join(QLatin1Char('\n'))};
    QString why;
    // A supplier typed in without its tax numbers gets the invoice's.
    if (a.has(QStringLiteral("supplier"))) {
        bool ok = false;
        const qint32 supplier = a.value(QStringLiteral("supplier")).trimmed().toInt(&ok);
        if (!ok) throw Refused{QStringLiteral("--supplier: код поставщика, а не «") + a.value(QStringLiteral("supplier")) + QStringLiteral("»")};
        // Done before the first Match, so that the matching already sees the supplier with these
        // numbers.
        if (!upd::Set_Supplier_Tax_Numbers(supplier, inv->inn, inv->kpp, &why)) throw Refused{QStringLiteral("--supplier: ") + why};
    }
    upd::Matched m = upd::Match(*inv);
    // Lines matched by hand (СТРОКА=КОД продукта): kept for the supplier's next invoices.
    if (a.has(QStringLiteral("match"))) {
        // Kept matches belong to a supplier, so an unknown one stops here. This relies on Match
        // giving at least one fault whenever it finds no supplier.
        if (!m.supplier) throw Refused{m.faults.first()};
        const QHash<qint32, QString> known = [&] {
            QHash<qint32, QString> out;
            for (const ProductName& p : Product_Names()) out.insert(p.code, p.fullName.isEmpty() ? p.shortName : p.fullName);
            return out;
        }();
        for (const QString& item : a.value(QStringLiteral("match")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char('='));
            bool lineOk = false, codeOk = false;
            const int number = parts.value(0).trimmed().toInt(&lineOk);
            const qint32 kod = parts.value(1).trimmed().toInt(&codeOk);
            if (parts.size() != 2 || !lineOk || !codeOk) throw Refused{QStringLiteral("--match: «") + item.trimmed() + QStringLiteral("» не СТРОКА=КОД")};
            const upd::Line* line = nullptr;
            // Looked up by the number printed in the document, not by place in the list, as the
            // two may differ.
            for (const upd::Line& l : inv->lines)
                if (l.number == number) line = &l;
            if (!line) throw Refused{QStringLiteral("--match: в документе нет строки ") + QString::number(number)};
            if (!known.contains(kod)) throw Refused{QStringLiteral("--match: нет продукта с кодом ") + QString::number(kod)};
            if (!upd::Keep_Match(m.supplier, *line, kod, &why)) {
                err(QStringLiteral("Сопоставление не сохранено: ") + why);
                return NoDocument;
            }
        }
        // Matched afresh so that the pairs just kept take effect in this run too.
        m = upd::Match(*inv);
    }
    const QString note = QStringLiteral("УПД № ") + inv->number + QStringLiteral(" от ") + inv->date.toString(QStringLiteral("dd.MM.yyyy")) +
                         QStringLiteral(" (формат ") + inv->version + QStringLiteral(", ") + inv->seller + QStringLiteral(", ИНН ") + inv->inn + QLatin1Char(')');
    // One unmatched line holds back the whole invoice; nothing is received in part. The hint names
    // the supplier first, since lines cannot be matched by hand without one.
    if (!m.faults.isEmpty()) {
        err(note + QStringLiteral(" не принят:"));
        for (const QString& f : m.faults) err(f);
        if (!m.supplier) err(QStringLiteral("Поставщика задайте --supplier КОД (ему запишутся ИНН и КПП документа)"));
        else err(QStringLiteral("Строку сопоставьте с продуктом: --match СТРОКА=КОД (запомнится для этого поставщика)"));
        return NoDocument;
    }
    // The marks below are sized by these lines but filled by place in the invoice, so Supply_Lines
    // must keep the invoice's order and number of lines.
    const QList<SupplyLine> lines = upd::Supply_Lines(*inv, m);
    // The batches of lines: СТРОКА=ПАРТИЯ/ГОДЕН_ДО[/ВСД];…
    QList<store::BatchMark> marks(lines.size());
    for (const QString& item : a.value(QStringLiteral("batch")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = int(item.indexOf(QLatin1Char('=')));
        bool ok = false;
        const int number = item.left(eq).trimmed().toInt(&ok);
        const QStringList parts = item.mid(eq + 1).split(QLatin1Char('/'));
        const QDate good = QDate::fromString(parts.value(1).trimmed(), QStringLiteral("dd.MM.yyyy"));
        int at = -1;
        for (int i = 0; i < inv->lines.size(); ++i)
            if (inv->lines[i].number == number) at = i;
        // All the parts are checked together before marks[at] is touched. The batch and a valid
        // date are required; a missing third part is left empty.
        if (eq < 0 || !ok || at < 0 || parts.value(0).trimmed().isEmpty() || !good.isValid())
            throw Refused{QStringLiteral("--batch: «") + item.trimmed() + QStringLiteral("» не СТРОКА=ПАРТИЯ/ДД.ММ.ГГГГ[/ВСД] строки документа")};
        marks[at] = {parts.value(0).trimmed(), good, parts.value(2).trimmed()};
    }
    const QHash<qint32, QString> names = Shown_Names(m.products);
    out(note + QStringLiteral(": ") + m.supplierName);
    for (int i = 0; i < inv->lines.size(); ++i) {
        const upd::Line& l = inv->lines[i];
        // A line without a unit name of its own shows the designation found by its unit code.
        out(QStringList{QString::number(l.number), l.name, names.value(m.products[i]) + QStringLiteral(" (код ") + QString::number(m.products[i]) + QLatin1Char(')'),
                        helpers::Fixed_Text(l.qty, 3) + QLatin1Char(' ') + (l.unitName.isEmpty() ? upd::Okei_Designation(l.okei) : l.unitName),
                        helpers::Fixed_Text(l.total, 2), m.how[i]}
                .join(QLatin1Char('\t')));
    }
    // Ends the run before the receipt, with the matched table already printed; what --supplier and
    // --match stored above stays stored.
    if (a.has(QStringLiteral("dry-run"))) return Done;
    // The point is optional here: without one, the goods go to the general receiving store.
    const std::optional<lists::Point> point = pointOf(a, false);
    const qint32 store = point ? store::Store_Of(point->id) : store::Receiving_Store();
    // A school's store takes what children must not eat only when told to (--yes).
    if (const QStringList forbidden = cycle::Forbidden_For_School(store, m.products); !forbidden.isEmpty()) {
        err(QStringLiteral("Продукты, запрещённые в детском питании, на склад школы:"));
        for (const QString& f : forbidden) err(f);
        // The forbidden products are listed in either case; --yes only lets the receipt go on.
        if (!a.yes) {
            err(QStringLiteral("Не принято: чтобы принять всё же, запустите с --yes"));
            return NoDocument;
        }
    }
    // An invoice is recognised by its store, supplier, date and number together, so running the
    // same file twice does not receive it twice.
    if (store::Received(store, m.supplier, inv->date, inv->number)) {
        err(note + QStringLiteral(" уже принят на склад"));
        return NothingToDo;
    }
    // The delivery against the order sent for that day, its differences named.
    const QStringList apart = orders::Against_Order(store, m.supplier, inv->date, lines);
    // Differences from the order are only reported and do not stop the receipt.
    if (!apart.isEmpty()) {
        err(QStringLiteral("Отличия от заказа на ") + inv->date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(':'));
        for (const QString& d : apart) err(d);
    }
    // The supply note and the store receipt are built from the same lines and handed over in one
    // call, with a single outcome for both.
    const SupplyOutcome done = Record_Supply(inv->date, m.supplier, inv->number, lines, store::Supply_Receipt(store, inv->date, m.supplier, inv->number, lines, marks));
    if (!done.stored) {
        err(QStringLiteral("Поставка не записана: ") + done.error);
        return NoDocument;
    }
    out(QStringLiteral("Принято на склад: строк ") + QString::number(lines.size()) + QStringLiteral(", на сумму ") + helpers::Fixed_Text(inv->total, 2));
    return Done;
}

} // namespace cli
