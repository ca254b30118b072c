/*
 * Carries a store's inventory from the books to a spreadsheet and back. Make fills the sheet from
 * the ledger's balances, Save_List prints it, Read_Counted puts the figures typed into that layout
 * back into the rows, Post hands them to the ledger and reads back what the posting was worth, and
 * Save_Statement prints that result. The calls depend on each other in this order, since
 * Read_Counted looks codes up in the sheet it is given and Save_Statement takes its differences
 * from Post. Save_Transfer stands apart and rebuilds its paper from a transfer already posted.
 */
#include "core/store/stocktaking.h"

#include "core/app/helpers.h"
#include "core/costing/nutrition.h"
#include "core/documents/card_sums.h"
#include "core/documents/sheet.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/model/products.h"
#include "core/store/ledger.h"
#include "core/store/requisition_document.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace stocktaking {

namespace {

// Save_List writes from this row and Read_Counted starts at it, so a list saved before a change
// here would be read back from the wrong row.
constexpr int FirstRow = 12; // the list's first product row; the captions above it
// The list's columns: № A, наименование B, код C, единица D, цена E, фактическое наличие F
// (количество) and G (сумма), по данным учёта H and I.
enum Col { ColNo = 1, ColName, ColCode, ColUnit, ColPrice, ColCounted, ColCountedSum, ColBook, ColBookSum };

QString day(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Fills rows 1 to 7 for both inventory papers. Rows 8 to 10 stay free; a fourth line added here
// would land on row 11, where the captions go. st is the stocktaking, s the workbook it is written
// to.
void header(docs::Sheet& s, const Sheet& st, const QString& title, const QString& form)
{
    s.put(1, 1, form);
    s.put(2, 1, title);
    s.bold(2, 1);
    s.put(3, 1, QStringLiteral("Склад"));
    s.put(3, 2, st.storeName);
    s.put(4, 1, QStringLiteral("Дата"));
    s.put(4, 2, day(st.date));
    s.put(5, 1, QStringLiteral("Номер документа"));
    s.put(5, 2, st.number);
    s.put(6, 1, QStringLiteral("Материально ответственное лицо"));
    s.put(6, 2, st.person);
    s.put(7, 1, QStringLiteral("Комиссия"));
    s.put(7, 2, st.commission.join(QStringLiteral(", ")));
}

} // namespace

// Takes at least three rows from row on, and more with a longer commission, so callers put it
// last. With no commission the chairman's line is still printed, its name empty.
void Sign(docs::Sheet& s, int row, const QStringList& commission, const QString& person)
{
    s.put(row, 1, QStringLiteral("Председатель комиссии"));
    s.put(row, 4, commission.value(0));
    for (int i = 1; i < commission.size(); ++i) {
        s.put(row + i, 1, QStringLiteral("Член комиссии"));
        s.put(row + i, 4, commission[i]);
    }
    // One empty row is left above the responsible person. Three names from row 20 fill 20 to 22
    // and the person goes to 24; with no names the chairman's line still counts as one, giving row
    // 22.
    const int mol = row + int(std::max<qsizetype>(1, commission.size())) + 1;
    s.put(mol, 1, QStringLiteral("Материально ответственное лицо"));
    s.put(mol, 4, person);
}

Form Form_In_Use() { return docs::Preferred_Requisition_Form() == docs::RequisitionForm::Budget ? Form::Budget : Form::Commercial; }

// A quantity of zero or below gives the price 0, which avoids the division and also makes the sum
// of anything counted on that row 0.
double Row::price() const { return bookQty > 0 ? docs::Kopecks(bookValue / bookQty) : 0; }

// The document number and the commission are left empty for the caller to fill in before saving or
// posting.
Sheet Make(qint32 store, const QString& storeName, const QDate& date)
{
    Sheet s;
    s.store = store;
    s.storeName = storeName;
    s.date = date;
    s.person = store::Person_Of(store);
    // The values go in by position, so they must follow the order of Row's fields. The last one
    // leaves the row uncounted, which is not the same as counted zero.
    for (const store::Balance& b : store::Balances(store, date)) s.rows.append({b.kod, b.name, b.unit, b.qty, b.value, std::nullopt});
    return s;
}

// Works for a blank list and for a filled one: the counted cells are written just for rows that
// have a count, the booked ones for each row.
bool Save_List(const QString& file, const Sheet& st, Form form, QString* why)
{
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    s.name(QStringLiteral("Опись"));
    header(s, st, form == Form::Budget ? QStringLiteral("Инвентаризационная опись (сличительная ведомость) по объектам нефинансовых активов")
                                       : QStringLiteral("Инвентаризационная опись товарно-материальных ценностей"),
           form == Form::Budget ? QStringLiteral("Форма по ОКУД 0504087") : QStringLiteral("Унифицированная форма № ИНВ-3"));
    const char* const captions[] = {"№ по порядку", "Наименование", "Код", "Единица измерения", "Цена, руб.",
                                    "Фактическое наличие: количество", "Фактическое наличие: сумма, руб.", "По данным учёта: количество",
                                    "По данным учёта: сумма, руб."};
    s.captions(FirstRow - 1, captions);
    int row = FirstRow;
    double book = 0, counted = 0;
    for (const Row& r : st.rows) {
        s.number(row, ColNo, row - FirstRow + 1, QStringLiteral("0"));
        s.put(row, ColName, r.name);
        s.number(row, ColCode, r.kod, QStringLiteral("0"));
        s.put(row, ColUnit, r.unit);
        s.number(row, ColPrice, r.price(), QStringLiteral("0.00"));
        if (r.counted) {
            // Uses the rounded price, so it can differ from the book sum even when the quantities
            // agree: 3 units booked at 100.00 have the price 33.33, and 3 counted come to 99.99.
            const double sum = docs::Kopecks(*r.counted * r.price());
            s.number(row, ColCounted, *r.counted, QStringLiteral("0.000"));
            s.number(row, ColCountedSum, sum, QStringLiteral("0.00"));
            counted += sum;
        }
        s.number(row, ColBook, r.bookQty, QStringLiteral("0.000"));
        s.number(row, ColBookSum, r.bookValue, QStringLiteral("0.00"));
        book += r.bookValue;
        ++row;
    }
    s.put(row, ColName, QStringLiteral("Итого"));
    s.bold(row, ColName);
    // On a blank list this total's cell stays empty, like the cells above it.
    if (counted > 0) s.number(row, ColCountedSum, docs::Kopecks(counted), QStringLiteral("0.00"));
    s.number(row, ColBookSum, docs::Kopecks(book), QStringLiteral("0.00"));
    s.put(row + 1, 1, QStringLiteral("Порядковых номеров: ") + QString::number(st.rows.size()));
    Sign(s, row + 3, st.commission, st.person);
    return s.save(file, form == Form::Budget ? QStringLiteral("Инвентаризационная опись 0504087") : QStringLiteral("Инвентаризационная опись ИНВ-3"));
}

// Works in two passes: the file is checked row by row into found, and st is changed after that if
// no fault was met. The caller's sheet is therefore never left half filled.
bool Read_Counted(const QString& file, Sheet& st, QStringList* faults)
{
    faults->clear();
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    QString why;
    if (!nutrition::Read_Table_File(file, &rows, &errors, &why)) return faults->append(why), false;
    // A broken formula counts as a fault even though the file itself was read, so the whole list
    // is refused.
    for (const docs::CellError& e : errors)
        faults->append(QStringLiteral("строка ") + QString::number(e.row) + QStringLiteral(": ошибка формулы в ячейке"));
    // Product code to its place in st.rows, so the rows of the file may come back in another
    // order.
    QHash<qint32, int> at;
    for (int i = 0; i < st.rows.size(); ++i) at.insert(st.rows[i].kod, i);
    QHash<qint32, double> found;
    QHash<qint32, int> rowOf;
    // rows counts from 0 and the sheet from 1: index 11 is row 12, and i + 1 below is the row
    // named to the user.
    for (int i = FirstRow - 1; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        const QString code = r.value(ColCode - 1).trimmed(), typed = r.value(ColCounted - 1).trimmed();
        const QString line = QStringLiteral("строка ") + QString::number(i + 1) + QStringLiteral(": ");
        bool numeric = false;
        const qint32 kod = code.toInt(&numeric);
        // Those lines are written in columns A, B, D, G and I, which leaves the code column empty,
        // and an empty text does not convert to a number.
        if (!numeric) continue; // the totals and signatures below the rows
        if (!at.contains(kod)) {
            faults->append(line + QStringLiteral("кода ") + code + QStringLiteral(" нет в описи на ") + day(st.date));
            continue;
        }
        if (rowOf.contains(kod)) {
            faults->append(line + QStringLiteral("код ") + code + QStringLiteral(" второй раз (первый — в строке ") + QString::number(rowOf.value(kod)) + QLatin1Char(')'));
            continue;
        }
        // Noted before the quantity is looked at, so a product listed twice is a fault even when
        // one of its rows is blank.
        rowOf.insert(kod, i + 1);
        // A blank cell means not counted and leaves the row as it was in st; a typed 0 goes on as
        // a count of zero.
        if (typed.isEmpty()) continue;
        bool ok = false;
        const double v = helpers::Typed_Num(typed, &ok);
        // The isfinite test is needed beside the comparison, because NaN is not below zero and
        // would pass it.
        if (!ok || v < 0 || !std::isfinite(v)) {
            faults->append(line + QStringLiteral("«") + typed + QStringLiteral("» — не количество (") + st.rows[at.value(kod)].name + QLatin1Char(')'));
            continue;
        }
        found.insert(kod, v);
    }
    if (!faults->isEmpty()) return false;
    for (auto it = found.cbegin(); it != found.cend(); ++it) st.rows[at.value(it.key())].counted = it.value();
    return true;
}

// Values are stored without a sign, so the sign of qty alone tells a surplus from a shortage, here
// and in shortage(). Both answers are zero or above.
double Result::surplus() const
{
    double v = 0;
    for (const Difference& d : differences)
        if (d.qty > 0) v += d.value;
    return docs::Kopecks(v);
}

double Result::shortage() const
{
    double v = 0;
    for (const Difference& d : differences)
        if (d.qty < 0) v += d.value;
    return docs::Kopecks(v);
}

// A failure comes back with done false and why filled. When done is true and key is empty, the
// count agreed with the books and no document was posted.
Result Post(const Sheet& st)
{
    Result r;
    QList<QPair<qint32, double>> counted;
    // Rows without a count are not passed on, so a blank is not taken for a product that has run
    // out.
    for (const Row& row : st.rows)
        if (row.counted) counted.append({row.kod, *row.counted});
    if (counted.isEmpty()) return r.why = QStringLiteral("в описи не вписано ни одного количества"), r;
    const store::Document d = store::Count(st.store, st.date, st.number, counted);
    if (d.lines.isEmpty()) {
        r.done = true; // counted as booked: nothing to post
        return r;
    }
    const store::Result posted = store::Post(d);
    if (!posted.done) return r.why = posted.why, r;
    r.done = true;
    // The key finds the posted document again in the ledger, so the values can be asked for after
    // the posting and not before.
    r.key = d.key;
    // Valued as the ledger values them: what a shortage took, what a surplus brought in.
    const QHash<qint32, store::Issued> values = store::Issue_Values(st.store, d.key);
    for (const Row& row : st.rows) {
        const auto v = values.constFind(row.kod);
        // Products the posting holds no value for are left out, and the rest keep the order of the
        // list.
        if (v == values.constEnd()) continue;
        // The ledger gives what left the store as a positive quantity, so the sign is turned: 10
        // booked and 8 counted is an issue of 2, which becomes -2, a shortage.
        r.differences.append({row.kod, row.name, row.unit, -v->qty, std::abs(v->value)});
    }
    return r;
}

// Prints the differences in res as they are and works out nothing anew, so res has to come from
// Post for the same st.
bool Save_Statement(const QString& file, const Sheet& st, const Result& res, Form form, QString* why)
{
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    s.name(QStringLiteral("Сличительная ведомость"));
    header(s, st, form == Form::Budget ? QStringLiteral("Ведомость расхождений по результатам инвентаризации")
                                       : QStringLiteral("Сличительная ведомость результатов инвентаризации товарно-материальных ценностей"),
           form == Form::Budget ? QStringLiteral("Форма по ОКУД 0504092") : QStringLiteral("Унифицированная форма № ИНВ-19"));
    const char* const captions[] = {"№ по порядку", "Наименование", "Код", "Единица измерения", "Излишек: количество", "Излишек: сумма, руб.",
                                    "Недостача: количество", "Недостача: сумма, руб."};
    s.captions(FirstRow - 1, captions);
    int row = FirstRow;
    for (const Difference& d : res.differences) {
        s.number(row, 1, row - FirstRow + 1, QStringLiteral("0"));
        s.put(row, 2, d.name);
        s.number(row, 3, d.kod, QStringLiteral("0"));
        s.put(row, 4, d.unit);
        // Each kind has a pair of columns, quantity then sum: 5 and 6 for a surplus, 7 and 8 for a
        // shortage. The totals below go under the two sums.
        const int at = d.qty > 0 ? 5 : 7;
        s.number(row, at, std::abs(d.qty), QStringLiteral("0.000"));
        s.number(row, at + 1, d.value, QStringLiteral("0.00"));
        ++row;
    }
    s.put(row, 2, QStringLiteral("Итого"));
    s.bold(row, 2);
    s.number(row, 6, res.surplus(), QStringLiteral("0.00"));
    s.number(row, 8, res.shortage(), QStringLiteral("0.00"));
    Sign(s, row + 2, st.commission, st.person);
    return s.save(file, form == Form::Budget ? QStringLiteral("Ведомость расхождений 0504092") : QStringLiteral("Сличительная ведомость ИНВ-19"));
}

// Takes quantities and values from the sender's side of the posted transfer. If the key has none
// there, it fails before a workbook is opened.
bool Save_Transfer(const QString& file, qint32 from, const QString& fromName, qint32 to, const QString& toName, const QString& key, QString* why)
{
    const QHash<qint32, store::Issued> sent = store::Issue_Values(from, key);
    if (sent.isEmpty()) return *why = QStringLiteral("перемещение не проведено"), false;
    QString number;
    QList<qint32> kods = sent.keys();
    // In the names' order, as the store lists them.
    QDate day;
    // The date and number are read from the posted lines, and must be known before the balances
    // are asked for as of that day.
    db::Select_DB(db::Base::Costing);
    db::Each_Row(QStringLiteral("SELECT DISTINCT \"Date\", \"Number\" FROM \"") + QString::fromUtf8(schema::StoreTable) + QStringLiteral("\" WHERE \"Store\" = ? AND \"Doc\" = ?"),
             {from, key}, [&](const db::engine::Cells& c) {
                 day = QDate::fromString(c.text(0), Qt::ISODate);
                 number = c.text(1);
             });
    const QHash<qint32, QString> names = Shown_Names(kods);
    QHash<qint32, QString> units;
    // Units come from the sender's balances; a product not found among them is printed in «кг»
    // below.
    for (const store::Balance& b : store::Balances(from, day))
        if (sent.contains(b.kod)) units.insert(b.kod, b.unit);
    std::sort(kods.begin(), kods.end(), [&](qint32 a, qint32 b) { return names.value(a).localeAwareCompare(names.value(b)) < 0; });
    docs::Sheet s(QStringLiteral("check.xlt"), why);
    if (!s.open()) return false;
    s.name(QStringLiteral("ТОРГ-13"));
    s.put(1, 1, QStringLiteral("Унифицированная форма № ТОРГ-13"));
    s.put(2, 1, QStringLiteral("Накладная на внутреннее перемещение, передачу товаров, тары"));
    s.bold(2, 1);
    s.put(3, 1, QStringLiteral("Номер документа"));
    s.put(3, 2, number);
    s.put(4, 1, QStringLiteral("Дата составления"));
    s.put(4, 2, day.toString(QStringLiteral("dd.MM.yyyy")));
    s.put(5, 1, QStringLiteral("Отправитель"));
    s.put(5, 2, fromName);
    s.put(6, 1, QStringLiteral("Получатель"));
    s.put(6, 2, toName);
    const char* const captions[] = {"№ по порядку", "Наименование", "Код", "Единица измерения", "Количество", "Цена, руб.", "Сумма, руб."};
    s.captions(8, captions);
    int row = 9;
    double total = 0;
    for (qint32 k : kods) {
        const store::Issued i = sent.value(k);
        s.number(row, 1, row - 8, QStringLiteral("0"));
        s.put(row, 2, names.value(k, QString::number(k)));
        s.number(row, 3, k, QStringLiteral("0"));
        s.put(row, 4, units.value(k, QStringLiteral("кг")));
        s.number(row, 5, i.qty, QStringLiteral("0.000"));
        // Worked back from the sum and rounded, so quantity times price may miss the sum by some
        // kopecks. The total adds the sums themselves.
        s.number(row, 6, i.qty > 0 ? docs::Kopecks(i.value / i.qty) : 0, QStringLiteral("0.00"));
        s.number(row, 7, i.value, QStringLiteral("0.00"));
        total += i.value;
        ++row;
    }
    s.put(row, 2, QStringLiteral("Итого"));
    s.bold(row, 2);
    s.number(row, 7, docs::Kopecks(total), QStringLiteral("0.00"));
    s.put(row + 2, 1, QStringLiteral("Отпустил"));
    s.put(row + 2, 4, store::Person_Of(from));
    s.put(row + 3, 1, QStringLiteral("Получил"));
    s.put(row + 3, 4, store::Person_Of(to));
    return s.save(file, QStringLiteral("Накладная ТОРГ-13"));
}

} // namespace stocktaking
