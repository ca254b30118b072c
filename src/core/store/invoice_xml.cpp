/*
 * Turns an electronic УПД invoice into lines for a supply receipt. The bytes are decoded and
 * parsed into an Invoice, which is handed on only if the document is complete and its sums agree;
 * otherwise the caller gets a list of faults. The supplier, products and units are then looked up
 * in the bases, and the result is held in lists parallel to the invoice's lines, so the same
 * Invoice must go with its Matched when the supply lines are built. Matches and tax numbers stored
 * by the two writing functions are what the next lookup finds.
 */
#include "core/store/invoice_xml.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/units.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

using namespace db;

namespace upd {

namespace {

// The one form in which names are compared, with runs of spaces made single. Kept matches are
// stored in this form, so a change here would stop the stored names from being found.
QString folded(const QString& s) { return helpers::Folded_Name(s).simplified(); }

// The bytes as text, by the encoding the declaration names (UTF-8 when it names none).
std::optional<QString> decoded(const QByteArray& xml, QStringList* faults)
{
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 gives one character a byte, so the declaration can be read before the encoding is
    // known. Where the pattern finds nothing, UTF-8 holds.
    const QString head = QString::fromLatin1(xml.left(200));
    const QRegularExpressionMatch m = declared.match(head);
    const QString encoding = m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("utf-8");
    if (encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8")) {
        const QString text = QString::fromUtf8(xml);
        // fromUtf8 does not fail on bad bytes but puts this character in their place, so its
        // presence is the sign of a wrong encoding; let through, it would end up in product and
        // supplier names.
        if (text.contains(QChar::ReplacementCharacter)) {
            faults->append(QStringLiteral("файл не в кодировке UTF-8, которую он называет"));
            return std::nullopt;
        }
        return text;
    }
    if (encoding == QLatin1String("windows-1251") || encoding == QLatin1String("cp1251")) {
        QString text;
        text.reserve(xml.size());
        for (const char c : xml) {
            // A plain char may be signed, and a Cyrillic byte would then be negative: 0xC0 (А)
            // would come out as -64, pass for ASCII and miss the table. As unsigned it is 192.
            const int code = static_cast<unsigned char>(c);
            text.append(code < 0x80 ? QChar(code) : recipe::cp1251Char(code));
        }
        return text;
    }
    faults->append(QStringLiteral("кодировка «") + encoding + QStringLiteral("» не windows-1251 и не UTF-8"));
    return std::nullopt;
}

// A figure as the format writes it: digits with a point.
std::optional<double> figure(const QString& text)
{
    const QString t = text.trimmed();
    int digits = 0, points = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) ++digits;
        else if (c == QLatin1Char('.') && digits > 0 && points == 0 && i + 1 < t.size()) ++points;
        else if (!(c == QLatin1Char('-') && i == 0)) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    return t.toDouble();
}

// The check digits of an ИНН: 10 digits for an organisation, 12 for an entrepreneur.
bool innValid(const QString& inn)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{10}(\\d{2})?$"));
    if (!digits.match(inn).hasMatch()) return false;
    const auto d = [&](int i) { return inn.at(i).digitValue(); };
    const auto check = [&](std::initializer_list<int> weights) {
        // The digits are multiplied by their weights and added, and the remainder by 11 is taken,
        // a remainder of 10 becoming 0. For 1234567894 the first nine digits give 279, 279 % 11 is
        // 4, and the tenth digit is 4, so the number holds.
        int sum = 0, i = 0;
        for (int w : weights) sum += w * d(i++);
        return sum % 11 % 10;
    };
    if (inn.size() == 10) return check({2, 4, 10, 3, 5, 9, 4, 6, 8}) == d(9);
    // The eleventh digit checks the first ten and the twelfth checks the first eleven, the
    // eleventh among them, so both must agree.
    return check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == d(10) && check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == d(11);
}

// Equal to within one kopeck. The small excess over 0.01 is for binary fractions: 100.01 - 100
// comes out slightly above 0.01 and would otherwise be refused.
bool near(double a, double b) { return std::abs(a - b) <= 0.0100001; }

QString shown(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

} // namespace

QString Okei_Designation(const QString& okei)
{
    static const QHash<QString, QString> codes{{QStringLiteral("166"), QStringLiteral("кг")},  {QStringLiteral("163"), QStringLiteral("г")},
                                               {QStringLiteral("168"), QStringLiteral("т")},   {QStringLiteral("112"), QStringLiteral("л")},
                                               {QStringLiteral("111"), QStringLiteral("мл")},  {QStringLiteral("796"), QStringLiteral("шт")},
                                               {QStringLiteral("778"), QStringLiteral("упак")}, {QStringLiteral("715"), QStringLiteral("пар")},
                                               {QStringLiteral("641"), QStringLiteral("дес")},  {QStringLiteral("113"), QStringLiteral("м3")}};
    // An unknown code gives an empty text, which Match passes over in favour of the unit name
    // written in the document.
    return codes.value(okei.trimmed());
}

std::optional<Invoice> Parse(const QByteArray& xml, QStringList* faults)
{
    QStringList own;
    // Whether the invoice is accepted is decided at the end by this list being empty, so it is
    // needed even when the caller passes null, and it must start clean.
    if (!faults) faults = &own;
    faults->clear();
    const std::optional<QString> text = decoded(xml, faults);
    if (!text) return std::nullopt;
    Invoice inv;
    // The reader is given text already decoded, so the encoding named in the declaration is not
    // applied a second time.
    QXmlStreamReader r(*text);
    QStringList path;
    bool rootSeen = false, totalsSeen = false, sellerSeen = false;
    // Points into inv.lines while a СведТов is open and is null otherwise. An append may move the
    // list's storage, so it is taken anew after each one.
    Line* line = nullptr;
    bool inTotalsVat = false, totalsVatSeen = false;
    double totalsVat = 0;
    // A missing attribute is noted and reading goes on, so that one pass can name many faults. The
    // empty text returned tells the later checks that the matter has been reported.
    const auto need = [&](const QXmlStreamAttributes& a, const char* name, const QString& where) {
        const QString v = a.value(QString::fromUtf8(name)).toString().trimmed();
        if (v.isEmpty()) faults->append(where + QStringLiteral(": нет атрибута ") + QString::fromUtf8(name));
        return v;
    };
    // Answers 0 both for an absent figure and for an unreadable one. An optional figure may be
    // absent without a fault, but once written it still has to be a number.
    const auto amount = [&](const QXmlStreamAttributes& a, const char* name, const QString& where, bool required) -> double {
        const QString v = a.value(QString::fromUtf8(name)).toString();
        if (v.trimmed().isEmpty()) {
            if (required) faults->append(where + QStringLiteral(": нет атрибута ") + QString::fromUtf8(name));
            return 0;
        }
        const std::optional<double> f = figure(v);
        if (!f) faults->append(where + QStringLiteral(": ") + QString::fromUtf8(name) + QStringLiteral(" «") + v + QStringLiteral("» не число"));
        return f.value_or(0);
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            const QXmlStreamAttributes a = r.attributes();
            const QString parent = path.isEmpty() ? QString() : path.last();
            // path holds the open elements, the current one last, which is why the parent is taken
            // before this append. The end tag removes the name again, also for elements that no
            // branch below handles.
            path.append(name);
            if (!rootSeen) {
                rootSeen = true;
                if (name != QStringLiteral("Файл")) {
                    faults->append(QStringLiteral("это не файл УПД: корневой элемент «") + name + QStringLiteral("», а не «Файл»"));
                    return std::nullopt;
                }
                inv.fileId = a.value(QStringLiteral("ИдФайл")).toString();
                inv.version = a.value(QStringLiteral("ВерсФорм")).toString().trimmed();
                // A wrong root, version or КНД ends the reading at once, since the rest could not
                // be read by these rules; later findings are only collected.
                if (inv.version != QLatin1String("5.01") && inv.version != QLatin1String("5.02") && inv.version != QLatin1String("5.03")) {
                    faults->append(QStringLiteral("версия формата «") + inv.version + QStringLiteral("» не 5.01, 5.02 или 5.03"));
                    return std::nullopt;
                }
                continue;
            }
            if (name == QStringLiteral("Документ") && parent == QStringLiteral("Файл")) {
                const QString knd = a.value(QStringLiteral("КНД")).toString().trimmed();
                if (knd != QLatin1String("1115131")) {
                    faults->append(QStringLiteral("это не УПД: КНД документа «") + knd + QStringLiteral("», а не 1115131"));
                    return std::nullopt;
                }
                inv.function = a.value(QStringLiteral("Функция")).toString().trimmed();
                if (inv.function != QStringLiteral("СЧФДОП") && inv.function != QStringLiteral("ДОП") && inv.function != QStringLiteral("СЧФ"))
                    faults->append(QStringLiteral("функция документа «") + inv.function + QStringLiteral("» не СЧФДОП, ДОП или СЧФ"));
            } else if (name == QStringLiteral("СвСчФакт")) {
                // 5.01 and 5.02 name them НомерСчФ and ДатаСчФ, 5.03 НомерДок and ДатаДок.
                const bool older = a.hasAttribute(QStringLiteral("НомерСчФ")) || a.hasAttribute(QStringLiteral("ДатаСчФ"));
                // One of the older attributes is enough to expect both under the older names. With
                // neither present, the newer names are looked for, and they are the ones a fault
                // mentions.
                inv.number = need(a, older ? "НомерСчФ" : "НомерДок", QStringLiteral("СвСчФакт"));
                const QString date = need(a, older ? "ДатаСчФ" : "ДатаДок", QStringLiteral("СвСчФакт"));
                inv.date = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
                // An absent date has already been reported by need, so only a text that is there
                // and makes no date is named here, such as 31.02.2024.
                if (!date.isEmpty() && !inv.date.isValid()) faults->append(QStringLiteral("дата документа «") + date + QStringLiteral("» не ДД.ММ.ГГГГ"));
            } else if (path.contains(QStringLiteral("СвПрод")) && !sellerSeen && (name == QStringLiteral("СвЮЛУч") || name == QStringLiteral("СвИП"))) {
                // Only the first organisation or entrepreneur inside СвПрод is taken as the
                // seller; a later one there does not replace it.
                sellerSeen = true;
                if (name == QStringLiteral("СвЮЛУч")) {
                    inv.seller = a.value(QStringLiteral("НаимОрг")).toString().trimmed();
                    inv.inn = need(a, "ИННЮЛ", QStringLiteral("продавец"));
                    inv.kpp = a.value(QStringLiteral("КПП")).toString().trimmed();
                } else {
                    inv.inn = need(a, "ИННФЛ", QStringLiteral("продавец"));
                    // A placeholder: the name stands in a ФИО element that comes later. That
                    // branch fills it in only while the seller is exactly this text, so changing
                    // it here means changing it there.
                    inv.seller = QStringLiteral("ИП");
                }
                if (!inv.inn.isEmpty() && !innValid(inv.inn)) faults->append(QStringLiteral("ИНН продавца «") + inv.inn + QStringLiteral("» неверен"));
            } else if (name == QStringLiteral("ФИО") && path.contains(QStringLiteral("СвИП")) && path.contains(QStringLiteral("СвПрод")) &&
                       inv.seller == QStringLiteral("ИП")) {
                inv.seller = QStringLiteral("ИП ") + QStringList{a.value(QStringLiteral("Фамилия")).toString(), a.value(QStringLiteral("Имя")).toString(),
                                                                a.value(QStringLiteral("Отчество")).toString()}
                                                        .join(QLatin1Char(' '))
                                                        .simplified();
            } else if (name == QStringLiteral("СведТов") && parent == QStringLiteral("ТаблСчФакт")) {
                inv.lines.append(Line{});
                line = &inv.lines.last();
                // Names the row by its place in the file until its own number is known. The third
                // row with НомСтр 7 is reported as «строка 7», and as «строка 3» if НомСтр cannot
                // be read.
                const QString where = QStringLiteral("строка ") + QString::number(inv.lines.size());
                bool ok = false;
                line->number = a.value(QStringLiteral("НомСтр")).toInt(&ok);
                if (!ok) faults->append(where + QStringLiteral(": нет номера строки (НомСтр)"));
                const QString at = QStringLiteral("строка ") + (ok ? QString::number(line->number) : QString::number(inv.lines.size()));
                line->name = need(a, "НаимТов", at);
                line->okei = a.value(QStringLiteral("ОКЕИ_Тов")).toString().trimmed();
                line->unitName = a.value(QStringLiteral("НаимЕдИзм")).toString().trimmed();
                line->code = a.value(QStringLiteral("КодТов")).toString().trimmed();
                line->qty = amount(a, "КолТов", at, true);
                line->price = amount(a, "ЦенаТов", at, true);
                line->sum = amount(a, "СтТовБезНДС", at, true);
                line->total = amount(a, "СтТовУчНал", at, true);
                line->rate = a.value(QStringLiteral("НалСт")).toString().trimmed();
                // The attribute is asked for because a missing quantity also reads as 0 and has
                // already been reported.
                if (line->qty <= 0 && a.hasAttribute(QStringLiteral("КолТов"))) faults->append(at + QStringLiteral(": количество не больше нуля"));
            } else if (name == QStringLiteral("ДопСведТов") && line) {
                // The row's own attributes come first; this nested element only fills in a code or
                // unit name they left empty.
                if (line->code.isEmpty()) line->code = a.value(QStringLiteral("КодТов")).toString().trimmed();
                if (line->unitName.isEmpty()) line->unitName = a.value(QStringLiteral("НаимЕдИзм")).toString().trimmed();
            } else if (name == QStringLiteral("ВсегоОпл")) {
                totalsSeen = true;
                // The total without VAT may be absent and then stays 0, which the check at the end
                // takes as nothing to compare.
                inv.sum = amount(a, "СтТовБезНДСВсего", QStringLiteral("итого"), false);
                inv.total = amount(a, "СтТовУчНалВсего", QStringLiteral("итого"), true);
            } else if (name == QStringLiteral("СумНалВсего")) {
                inTotalsVat = true;
            }
        } else if (t == QXmlStreamReader::Characters && !r.isWhitespace() && !path.isEmpty()) {
            // The VAT of a line (СведТов/СумНал/СумНал) and of the whole (ВсегоОпл/СумНалВсего/СумНал).
            const QString parent = path.size() >= 2 ? path[path.size() - 2] : QString();
            // The VAT amounts stand as element text, not as attributes. The same inner СумНал
            // serves a row and the whole document, and inTotalsVat tells which of the two it
            // belongs to.
            if (path.last() == QStringLiteral("СумНал") && (parent == QStringLiteral("СумНал") || parent == QStringLiteral("СумНалВсего"))) {
                const std::optional<double> f = figure(r.text().toString());
                const QString where = inTotalsVat ? QStringLiteral("итого") : QStringLiteral("строка ") + QString::number(line ? line->number : 0);
                if (!f) faults->append(where + QStringLiteral(": НДС «") + r.text().toString() + QStringLiteral("» не число"));
                else if (inTotalsVat) totalsVat = *f, totalsVatSeen = true;
                else if (line) line->vat = *f;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const QString name = r.name().toString();
            // Dropped with the row's end, so that nothing read after it is written into a finished
            // row.
            if (name == QStringLiteral("СведТов")) line = nullptr;
            if (name == QStringLiteral("СумНалВсего")) inTotalsVat = false;
            if (!path.isEmpty()) path.removeLast();
        }
    }
    // The loop also ends at the first XML error, so this has to be asked before the absence of
    // elements is taken to mean anything.
    if (r.hasError()) {
        faults->append(QStringLiteral("файл повреждён: строка ") + QString::number(r.lineNumber()) + QStringLiteral(", позиция ") +
                       QString::number(r.columnNumber()) + QStringLiteral(": ") + r.errorString());
        return std::nullopt;
    }
    if (!rootSeen) {
        faults->append(QStringLiteral("файл пуст"));
        return std::nullopt;
    }
    // need puts СвСчФакт into its message when the number is missing; finding that word means the
    // element was there and its fault is already told.
    if (inv.number.isEmpty() && !faults->join(QString()).contains(QStringLiteral("СвСчФакт"))) faults->append(QStringLiteral("нет сведений о документе (СвСчФакт)"));
    if (!sellerSeen) faults->append(QStringLiteral("нет сведений о продавце (СвПрод)"));
    if (inv.lines.isEmpty()) faults->append(QStringLiteral("в документе нет строк с товарами (ТаблСчФакт/СведТов)"));
    inv.vat = totalsVat;
    // The sums as a reader of the paper adds them.
    double sum = 0, total = 0, vat = 0;
    for (const Line& l : inv.lines) {
        const QString at = QStringLiteral("строка ") + QString::number(l.number);
        // The product is rounded to kopecks before it is compared: 2.345 × 33.33 = 78.15885
        // becomes 78.16, so a stated 78.15 or 78.17 passes and 78.18 does not. A quantity of zero
        // or less has been reported above.
        if (l.qty > 0 && !near(std::round(l.qty * l.price * 100) / 100, l.sum))
            faults->append(at + QStringLiteral(": количество на цену ") + shown(l.qty * l.price) + QStringLiteral(", а стоимость ") + shown(l.sum));
        if (!near(l.sum + l.vat, l.total))
            faults->append(at + QStringLiteral(": стоимость ") + shown(l.sum) + QStringLiteral(" и НДС ") + shown(l.vat) + QStringLiteral(" не дают ") +
                           shown(l.total));
        sum += l.sum;
        total += l.total;
        vat += l.vat;
    }
    if (!totalsSeen && !inv.lines.isEmpty()) faults->append(QStringLiteral("нет итогов документа (ВсегоОпл)"));
    // The document gets the same one-kopeck allowance as a single row, however many rows are added
    // up.
    if (totalsSeen && !near(total, inv.total))
        faults->append(QStringLiteral("итого ") + shown(inv.total) + QStringLiteral(", а строки дают ") + shown(total));
    if (totalsVatSeen && !near(vat, totalsVat))
        faults->append(QStringLiteral("НДС итого ") + shown(totalsVat) + QStringLiteral(", а строки дают ") + shown(vat));
    if (totalsSeen && inv.sum > 0 && !near(sum, inv.sum))
        faults->append(QStringLiteral("итого без НДС ") + shown(inv.sum) + QStringLiteral(", а строки дают ") + shown(sum));
    // Any fault at all withholds the invoice, so a caller holding one may rely on positive
    // quantities and on sums that agree.
    if (!faults->isEmpty()) return std::nullopt;
    return inv;
}

std::optional<Invoice> Read_File(const QString& file, QStringList* faults)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (faults) *faults = QStringList{QStringLiteral("файл не открывается: ") + file};
        return std::nullopt;
    }
    return Parse(f.readAll(), faults);
}

Matched Match(const Invoice& inv)
{
    // Each invoice line adds one entry to products, how and units, with 0 or an empty text where
    // nothing was found, so that the index stays that of the line. What is not found goes into
    // faults and does not stop the rest.
    Matched m;
    const Paths& p = paths();
    Select_DB(Base::Costing);
    // A client table of three columns or fewer is not asked for ИНН and КПП; the supplier then
    // counts as not found.
    const bool taxed = Layer::global().Table_Columns(p.Table_Client).size() > 3;
    if (taxed)
        Each_Row(QStringLiteral("SELECT \"ID\", \"l1\", \"КПП\" FROM ") + Q(p.Table_Client) + QStringLiteral(" WHERE \"ИНН\" = ? ORDER BY \"ID\""), {inv.inn},
                 [&](const engine::Cells& c) {
                     // Of several with the ИНН, the one of the same КПП (a branch's own).
                     if (m.supplier && (c.text(2).isEmpty() || c.text(2) != inv.kpp)) return;
                     // The first row by ID is taken whatever its КПП, and a later one replaces it
                     // only with a filled КПП equal to the invoice's. If supplier 4 has no КПП and
                     // supplier 9 has the invoice's, the answer is 9.
                     m.supplier = qint32(c.integer(0));
                     m.supplierName = c.text(1);
                 });
    // The search goes on without a supplier: the kept matches are skipped, but products can still
    // be found by name and units are still looked up.
    if (!m.supplier)
        m.faults.append(QStringLiteral("поставщик с ИНН ") + inv.inn + (inv.kpp.isEmpty() ? QString() : QStringLiteral(", КПП ") + inv.kpp) +
                        QStringLiteral(" («") + inv.seller + QStringLiteral("») не найден"));
    // The matches kept for the supplier, by code and by name.
    QHash<QString, qint32> byCode, byKeptName;
    if (m.supplier)
        Each_Row(QStringLiteral("SELECT \"Код\", \"Наименование\", \"KodProd\" FROM ") + Q(QString::fromUtf8(schema::SupplierMatchesTable)) +
                     QStringLiteral(" WHERE \"Поставщик\" = ? ORDER BY \"ID\""),
                 {m.supplier}, [&](const engine::Cells& c) {
                     // A match kept with a code is found by that code alone; its name is not a
                     // key. Rows come by ID, so of two with the same key the later one wins.
                     if (!c.text(0).isEmpty()) byCode.insert(c.text(0), qint32(c.integer(2)));
                     else byKeptName.insert(c.text(1), qint32(c.integer(2)));
                 });
    // The product base's names, a name that two products share matching neither.
    QHash<QString, qint32> byName;
    QSet<QString> twice;
    Select_DB(Base::Products);
    Each_Row(QStringLiteral("SELECT \"Код\", \"Имя\", \"Имя2\" FROM ") + Q(p.tbProd), {}, [&](const engine::Cells& c) {
        for (const QString& n : {c.text(1), c.text(2)}) {
            const QString f = folded(n);
            if (f.isEmpty()) continue;
            const auto it = byName.constFind(f);
            // The ids are compared because one product may carry the same text in both names,
            // which is no conflict. If products 12 and 40 are both «соль», the name goes into
            // twice and matches neither.
            if (it != byName.constEnd() && *it != qint32(c.integer(0))) twice.insert(f);
            byName.insert(f, qint32(c.integer(0)));
        }
    });
    QHash<QString, qint32> unitOf; // a designation once looked up
    const auto unitNamed = [&](const QString& designation) {
        const auto it = unitOf.constFind(designation);
        if (it != unitOf.constEnd()) return *it;
        const std::optional<units::Unit> u = units::Named(designation);
        // A designation that was not found is kept as 0, so it is not looked up again for every
        // further line.
        return *unitOf.insert(designation, u ? u->id : 0);
    };
    for (const Line& l : inv.lines) {
        const QString at = QStringLiteral("строка ") + QString::number(l.number) + QStringLiteral(": «") + l.name + QStringLiteral("»") +
                           (l.code.isEmpty() ? QString() : QStringLiteral(" (код ") + l.code + QLatin1Char(')'));
        // What was matched before comes ahead of a likeness of names, and the code ahead of the
        // name. A line with a code that has no kept match can still be found by a match kept for
        // its name.
        qint32 product = 0;
        QString how;
        if (!l.code.isEmpty() && byCode.contains(l.code)) product = byCode.value(l.code), how = QStringLiteral("сопоставлено ранее");
        else if (byKeptName.contains(folded(l.name))) product = byKeptName.value(folded(l.name)), how = QStringLiteral("сопоставлено ранее");
        else if (byName.contains(folded(l.name)) && !twice.contains(folded(l.name))) product = byName.value(folded(l.name)), how = QStringLiteral("по наименованию");
        if (!product) m.faults.append(at + QStringLiteral(" — продукт не найден: сопоставьте строку с продуктом"));
        m.products.append(product);
        m.how.append(how);
        // The designation of the ОКЕИ code is tried first: 166 gives «кг». The document's own unit
        // name serves when the code is unknown or that designation is not found.
        qint32 unit = 0;
        for (const QString& designation : {Okei_Designation(l.okei), l.unitName})
            if (!unit && !designation.isEmpty()) unit = unitNamed(designation);
        if (!unit)
            m.faults.append(at + QStringLiteral(" — единица ") + (l.okei.isEmpty() ? QString() : QStringLiteral("ОКЕИ ") + l.okei + QLatin1Char(' ')) +
                            QStringLiteral("(") + (l.unitName.isEmpty() ? Okei_Designation(l.okei) : l.unitName) +
                            QStringLiteral(") не заведена в справочнике единиц"));
        m.units.append(unit);
    }
    return m;
}

bool Keep_Match(qint32 supplier, const Line& line, qint32 product, QString* why)
{
    const QString table = QString::fromUtf8(schema::SupplierMatchesTable);
    // The old match is deleted and the new one inserted in one transaction, so a failed insertion
    // returns without committing the deletion.
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* db = Layer::global().currentDatabase();
    EngineError e;
    // Stored folded because Match looks it up folded; the name as the invoice spells it might not
    // be found again.
    const QString name = folded(line.name);
    // One match a line of the supplier: by its code where it has one, else by its name.
    const bool ok = (line.code.isEmpty() ? engine::exec(*db, QStringLiteral("DELETE FROM ") + Q(table) + QStringLiteral(" WHERE \"Поставщик\" = ? AND \"Код\" = '' AND \"Наименование\" = ?"),
                                                        {supplier, name}, &e)
                                         : engine::exec(*db, QStringLiteral("DELETE FROM ") + Q(table) + QStringLiteral(" WHERE \"Поставщик\" = ? AND \"Код\" = ?"),
                                                        {supplier, line.code}, &e)) &&
                    engine::exec(*db,
                                 QStringLiteral("INSERT INTO ") + Q(table) + QStringLiteral(" (\"Поставщик\", \"Код\", \"Наименование\", \"KodProd\") VALUES (?, ?, ?, ?)"),
                                 {supplier, line.code, name, product}, &e);
    if (!ok) return *why = failureText(e), false;
    if (!tx.commit()) return *why = failureText(tx.error()), false;
    return true;
}

bool Set_Supplier_Tax_Numbers(qint32 supplier, const QString& inn, const QString& kpp, QString* why)
{
    // Checked before the base is opened for writing. The КПП is stored as given, without a check.
    if (!innValid(inn)) return *why = QStringLiteral("ИНН «") + inn + QStringLiteral("» неверен"), false;
    Transaction tx(Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    EngineError e;
    int changed = 0;
    if (!engine::exec(*Layer::global().currentDatabase(),
                      QStringLiteral("UPDATE ") + Q(paths().Table_Client) + QStringLiteral(" SET \"ИНН\" = ?, \"КПП\" = ? WHERE \"ID\" = ?"), {inn, kpp, supplier}, &e,
                      &changed))
        return *why = failureText(e), false;
    // An UPDATE that meets no row is no error to the engine, so an unknown supplier shows only in
    // this count.
    if (changed == 0) return *why = QStringLiteral("нет поставщика с кодом ") + QString::number(supplier), false;
    if (!tx.commit()) return *why = failureText(tx.error()), false;
    return true;
}

QList<SupplyLine> Supply_Lines(const Invoice& inv, const Matched& m)
{
    QList<SupplyLine> out;
    for (int i = 0; i < inv.lines.size(); ++i) {
        const Line& l = inv.lines[i];
        SupplyLine s;
        // A line that Match left unresolved comes through with product or unit 0, so the faults of
        // m need to be looked at before these lines are used.
        s.product = m.products.value(i);
        s.unit = m.units.value(i);
        // The price below is left unrounded on purpose of the sum: 3 units for 100.00 give
        // 33.333…, which multiplies back to 100, where 33.33 would give 99.99.
        s.quantity = l.qty;
        // What the kitchen pays a unit, VAT in: the receipt's value is then the line's total.
        s.price = l.qty > 0 ? l.total / l.qty : 0;
        out.append(s);
    }
    return out;
}

} // namespace upd
