/*
 * Works out what a unit's designation means and keeps the units table of the costing base. A
 * designation is folded first and then looked up in a fixed list of known units, which gives the
 * checks, explanations and typing scales, or among the table's rows, which give the stored
 * factors. Nothing from the table is kept between calls, so a lookup sees what is stored at that
 * moment. Edits check the designation first and then write inside a write transaction, handing any
 * refusal back through why. The last part joins both sources to name the unit in which recipes
 * count a product.
 */
#include "core/costing/units.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"
#include "core/app/settings_store.h"
#include "core/costing/pricing.h"

#include <QLocale>
#include <QSqlDatabase>

#include <cmath>

using namespace db;

namespace units {

namespace {

// The form in which designations are compared, never shown or stored. Inner spaces go as well as
// outer ones, and a run of closing dots is cut in full, so "гр.", "гр .." and "гр" meet. A dot
// inside the text stays.
QString folded(const QString& designation)
{
    QString u = helpers::Folded_Name(designation).simplified().remove(QLatin1Char(' '));
    while (u.endsWith(QLatin1Char('.'))) u.chop(1);
    return u;
}

// One row of the built-in list. The spellings in names are compared as they stand with a folded
// designation, so a new one must be written already folded: no spaces and no closing dot.
struct Known {
    const char* names; // designations, '|' between them
    Kind kind;
    // How many base units one such unit holds, the reciprocal of its price factor: 0.001 for the
    // gram gives 1000, 10 for the dozen gives 0.1. 0 marks a pack, and callers must test for it
    // before dividing.
    double size;
    const char* base;
    const char* words;
};
// The units a kitchen counts in, by what they are.
const Known KnownUnits[] = {
    {"кг|килограмм", Kind::Mass, 1, "кг", "килограмм"},
    {"г|гр|грамм", Kind::Mass, 0.001, "кг", "грамм"},
    {"мг|миллиграмм", Kind::Mass, 1e-6, "кг", "миллиграмм"},
    {"т|тонна", Kind::Mass, 1000, "кг", "тонна"},
    {"ц|центнер", Kind::Mass, 100, "кг", "центнер"},
    {"л|литр", Kind::Volume, 1, "л", "литр"},
    {"мл|миллилитр", Kind::Volume, 0.001, "л", "миллилитр"},
    {"шт|штука|штук", Kind::Count, 1, "шт", "штука"},
    {"дес|десяток", Kind::Count, 10, "шт", "десяток (10 шт)"},
    {"пар|пара", Kind::Count, 2, "шт", "пара (2 шт)"},
    {"уп|упак|упаковка|пач|пачка|бут|бутылка|бан|банка|кор|коробка|меш|мешок|ящ|ящик|порц|порция", Kind::Pack, 0, "",
     "упаковка: сколько в ней, знает только продукт"},
};

QString number(double v) { return helpers::Num_Text(v); }
QString money(double v) { return QLocale(QLocale::Russian).toString(v, 'f', 2); }

QString defaultTable() { return paths().tbEDI; }

} // namespace

// Compares whole spellings, not beginnings, so "г" does not catch "гр" or "грамм". An unmatched
// designation comes back as a default Meaning: kind Unknown, size 0 and an empty base, which
// callers treat much like a pack.
Meaning Meaning_Of(const QString& designation)
{
    const QString u = folded(designation);
    for (const Known& k : KnownUnits)
        for (const QString& n : QString::fromUtf8(k.names).split(QLatin1Char('|')))
            if (n == u) return {k.kind, k.size, QString::fromUtf8(k.base), QString::fromUtf8(k.words)};
    return {};
}

std::optional<double> Proper_Factor(const QString& designation)
{
    const Meaning m = Meaning_Of(designation);
    // Packs and unknown units both have size 0 and leave here, before the division.
    if (m.size <= 0) return std::nullopt;
    return 1 / m.size;
}

// A missing factor is no problem, and neither is an unusual one on the right side of 1: for the
// gram 900 passes and 0.001 is reported. The sign and finiteness are checked first, whatever the
// unit.
QString Factor_Problem(const QString& designation, std::optional<double> factor)
{
    if (factor && (!std::isfinite(*factor) || *factor <= 0)) return QStringLiteral("множитель должен быть положительным числом");
    const Meaning m = Meaning_Of(designation);
    // A base unit has no wrong side of 1, so any positive factor passes for it.
    if (m.size <= 0 || m.size == 1 || !factor) return {};
    const QString d = designation.trimmed();
    // A unit smaller than its base takes a factor above 1, a larger one below: the other way
    // round a gram would cost more than a kilogram.
    if ((m.size < 1 && *factor < 1) || (m.size > 1 && *factor > 1)) {
        const double proper = 1 / m.size;
        return QStringLiteral("множитель ") + number(*factor) + QStringLiteral(" для «") + d + QStringLiteral("», похоже, перевёрнут: с ним 1 ") + d +
               (m.size < 1 ? QStringLiteral(" обходится дороже, чем 1 ") : QStringLiteral(" обходится дешевле, чем 1 ")) + m.base +
               QStringLiteral("; для «") + d + QStringLiteral("» нужен ") + number(proper) + QStringLiteral(" (в 1 ") + m.base + QLatin1Char(' ') +
               number(proper) + QLatin1Char(' ') + d + QLatin1Char(')');
    }
    return {};
}

// Describes the factor as given, even one that Factor_Problem would object to; a missing one is
// explained as 1.
QString Factor_Explained(const QString& designation, std::optional<double> factor)
{
    const QString d = designation.trimmed();
    const Meaning m = Meaning_Of(designation);
    const double f = factor.value_or(1);
    // These kinds have no base unit to name, so the text speaks only of the unit in which recipes
    // count the product.
    if (m.kind == Kind::Pack || m.kind == Kind::Unknown) {
        if (f == 1)
            return QStringLiteral("цена за 1 ") + d + QStringLiteral(" идёт в калькуляцию как есть: в рецептурах продукт считают в ") + d;
        return QStringLiteral("цена за 1 ") + d + QStringLiteral(" × ") + number(f) + QStringLiteral(" = цена единицы, в которой продукт считают в рецептурах");
    }
    const QString base = m.base;
    // The sample price suits the size of the unit, so that both sums read naturally: 0.9 for a
    // gram becomes 900 per kilogram at factor 1000, and 99 for a dozen becomes 9.90 per piece at
    // 0.1.
    const double example = m.size < 1 ? 0.9 : m.size > 1 ? 99 : 100;
    QString text = QStringLiteral("цена за 1 ") + d + QStringLiteral(" × ") + number(f) + QStringLiteral(" = цена за 1 ") + base + QStringLiteral(" (") +
                   money(example) + QStringLiteral(" ₽ за ") + d + QStringLiteral(" — ") + money(example * f) + QStringLiteral(" ₽ за ") + base +
                   QStringLiteral("); в рецептурах — ") + base;
    if (m.size != 1) text += QStringLiteral("; ") + d + QStringLiteral(" — ") + m.words;
    return text;
}

// Only the base units of mass and volume are scaled: 0.05 kg is typed as 50. A line already in
// grams has size 0.001 and keeps scale 1. An empty unit counts as kilograms.
double Typed_Scale(const QString& lineUnit)
{
    const Meaning m = Meaning_Of(lineUnit.trimmed().isEmpty() ? QStringLiteral("кг") : lineUnit);
    return (m.kind == Kind::Mass || m.kind == Kind::Volume) && m.size == 1 ? 1000 : 1;
}

// Must choose by the same conditions as Typed_Scale, or the number shown would not fit the unit
// beside it.
QString Typed_Unit(const QString& lineUnit)
{
    const QString u = lineUnit.trimmed().isEmpty() ? QStringLiteral("кг") : lineUnit.trimmed();
    const Meaning m = Meaning_Of(u);
    if (m.kind == Kind::Mass && m.size == 1) return QStringLiteral("г");
    if (m.kind == Kind::Volume && m.size == 1) return QStringLiteral("мл");
    return u;
}

QList<Unit> All()
{
    QList<Unit> out;
    // The query runs on the layer's current connection, so the costing base has to be selected
    // before it.
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT \"ID\", \"Pref\", \"Koef\" FROM ") + Q(defaultTable()) + engine::orderNatural(), {}, [&](const engine::Cells& r) {
        Unit u;
        u.id = qint32(r.integer(0));
        u.designation = r.text(1);
        // A null Koef stays an empty optional rather than 0; Change relies on the difference when
        // it compares rows.
        if (!r.isNull(2)) u.factor = r.real(2);
        out.append(u);
    });
    return out;
}

std::optional<Unit> Named(const QString& designation)
{
    const QString want = folded(designation);
    // A blank designation names nothing; without this it would match a row whose own designation
    // folds to nothing.
    if (want.isEmpty()) return std::nullopt;
    for (const Unit& u : All())
        if (folded(u.designation) == want) return u;
    return std::nullopt;
}

// Falls back to 1, which leaves a price or quantity unchanged when multiplied, also where the
// stored factor is missing, zero, negative or not finite. Each call reads the units table again
// through Named.
double Line_Factor(const QString& designation)
{
    const std::optional<Unit> u = Named(designation.trimmed().isEmpty() ? QStringLiteral("кг") : designation);
    if (!u || !u->factor || *u->factor <= 0 || !std::isfinite(*u->factor)) return 1;
    return *u->factor;
}

namespace {
// Empty when the designation may be stored. except is the code of the unit being edited, so that
// it does not clash with itself; Add passes -1. Clashes are judged on folded forms: "Гр." is
// refused beside "гр", since Named could not tell them apart.
QString designationProblem(const QString& designation, qint32 except)
{
    const QString d = designation.trimmed();
    if (d.isEmpty()) return QStringLiteral("у единицы должно быть обозначение");
    if (d.size() > 20) return QStringLiteral("обозначение длиннее 20 знаков");
    for (const Unit& u : All())
        if (u.id != except && folded(u.designation) == folded(d)) return QStringLiteral("единица «") + u.designation + QStringLiteral("» уже есть");
    return {};
}
} // namespace

std::optional<qint32> Add(const QString& designation, std::optional<double> factor, QString* why)
{
    // The comma operator sets why and then yields the returned value, so why must point to a
    // string.
    if (const QString p = designationProblem(designation, -1); !p.isEmpty()) return *why = p, std::nullopt;
    if (factor && (!std::isfinite(*factor) || *factor <= 0)) return *why = QStringLiteral("множитель должен быть положительным числом"), std::nullopt;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), std::nullopt;
    QSqlDatabase* base = Layer::global().currentDatabase();
    EngineError e;
    // max over an empty table gives one row holding null, so the first code stays 1; with 7 as the
    // highest code the next is 8.
    qint64 next = 1;
    engine::eachRecord(*base, QStringLiteral("SELECT max(\"ID\") FROM ") + Q(defaultTable()), {}, [&](const engine::Cells& r) {
        if (!r.isNull(0)) next = r.integer(0) + 1;
    }, &e);
    if (e.isError()) return *why = e.description, std::nullopt;
    // A missing factor is bound as a null of type double. If the insert fails, e holds the reason;
    // if only the commit fails, e is clean and the reason comes from the transaction.
    if (!engine::exec(*base, QStringLiteral("INSERT INTO ") + Q(defaultTable()) + QStringLiteral(" (\"ID\", \"Pref\", \"Koef\") VALUES (?, ?, ?)"),
                      {next, designation.trimmed(), factor ? QVariant(*factor) : QVariant(QMetaType(QMetaType::Double))}, &e) ||
        !tx.commit())
        return *why = e.isError() ? e.description : failureText(tx.error()), std::nullopt;
    Layer::global().Structure_Changed();
    return qint32(next);
}

// shown must be the row exactly as it was read, since both its designation and its factor are
// compared with the stored ones. Its id picks the row; the id in now is not used.
bool Change(const Unit& shown, const Unit& now, QString* why)
{
    if (const QString p = designationProblem(now.designation, shown.id); !p.isEmpty()) return *why = p, false;
    if (now.factor && (!std::isfinite(*now.factor) || *now.factor <= 0)) return *why = QStringLiteral("множитель должен быть положительным числом"), false;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    QSqlDatabase* base = Layer::global().currentDatabase();
    EngineError e;
    // Written only over what the user was shown: a change made elsewhere meanwhile is kept.
    bool same = false, found = false;
    // Read inside the write transaction that also does the update, so the comparison and the write
    // belong together.
    engine::eachRecord(*base, QStringLiteral("SELECT \"Pref\", \"Koef\" FROM ") + Q(defaultTable()) + QStringLiteral(" WHERE \"ID\" = ?"), {shown.id},
                       [&](const engine::Cells& r) {
                           found = true;
                           const std::optional<double> k = r.isNull(1) ? std::nullopt : std::optional<double>(r.real(1));
                           // Exact equality, with two missing factors counting as equal and a
                           // missing one differing from any number.
                           same = r.text(0) == shown.designation && k == shown.factor;
                       },
                       &e);
    if (e.isError()) return *why = e.description, false;
    if (!found) return *why = QStringLiteral("единицу удалили на другом рабочем месте"), false;
    if (!same) return *why = QStringLiteral("единицу изменили на другом рабочем месте; показано, какая она теперь"), false;
    if (!engine::exec(*base, QStringLiteral("UPDATE ") + Q(defaultTable()) + QStringLiteral(" SET \"Pref\" = ?, \"Koef\" = ? WHERE \"ID\" = ?"),
                      {now.designation.trimmed(), now.factor ? QVariant(*now.factor) : QVariant(QMetaType(QMetaType::Double)), shown.id}, &e) ||
        !tx.commit())
        return *why = e.isError() ? e.description : failureText(tx.error()), false;
    return true;
}

int Uses(qint32 id)
{
    int n = 0;
    Select_DB(db::Base::Costing);
    Each_Row(QStringLiteral("SELECT count(*) FROM ") + Q(paths().tbProdCalc) + QStringLiteral(" WHERE \"EdI\" = ?"), {id},
             [&](const engine::Cells& r) { n += int(r.integer(0)); });
    const QString history = QString::fromUtf8(schema::PriceHistoryTable);
    // The price history table may be absent from a base, and a query on it would then fail.
    if (tbExist(history))
        Each_Row(QStringLiteral("SELECT count(*) FROM ") + Q(history) + QStringLiteral(" WHERE \"EdI\" = ?"), {id},
                 [&](const engine::Cells& r) { n += int(r.integer(0)); });
    return n;
}

// Refused while a supply or price history row still carries the code in EdI, because that row
// would be left pointing at no unit.
bool Remove(qint32 id, QString* why)
{
    if (const int n = Uses(id); n > 0) return *why = QStringLiteral("в этой единице есть поставки (строк: ") + QString::number(n) + QLatin1Char(')'), false;
    Transaction tx(db::Base::Costing, Transaction::Write);
    if (!tx.active()) return *why = failureText(tx.error()), false;
    EngineError e;
    if (!engine::exec(*Layer::global().currentDatabase(), QStringLiteral("DELETE FROM ") + Q(defaultTable()) + QStringLiteral(" WHERE \"ID\" = ?"), {id},
                      &e) ||
        !tx.commit())
        return *why = e.isError() ? e.description : failureText(tx.error()), false;
    return true;
}

} // namespace units

namespace units {
// The list form puts in an entry for every product asked about, so value never falls back to an
// empty string here.
QString Recipe_Unit_Of(qint32 product) { return Recipe_Units_Of({product}).value(product); }

QHash<qint32, QString> Recipe_Units_Of(const QList<qint32>& products)
{
    // A few thousand at a time: an engine takes so many values in a statement, no more.
    QHash<qint32, ProductUnit> own;
    const settings::SeveralSuppliers several = settings::Several_Suppliers();
    // With 12000 products the slices start at 0, 5000 and 10000, and the last holds 2000. The
    // supplier setting is read once before the loop, so all slices follow the same one.
    for (qsizetype from = 0; from < products.size(); from += 5000) own.insert(Prod_Units(products.mid(from, 5000), several));
    QHash<qint32, QString> out;
    for (const qint32 product : products) {
        const auto u = own.constFind(product);
        if (u == own.constEnd() || u->name.trimmed().isEmpty()) out.insert(product, QStringLiteral("кг"));
        else if (u->factor == 1) out.insert(product, u->name.trimmed());
        else {
            const Meaning m = Meaning_Of(u->name);
            // "г" with factor 1000 becomes "кг". A pack or unknown unit has no base even when its
            // factor is not 1, so its own name is kept.
            out.insert(product, m.base.isEmpty() ? u->name.trimmed() : m.base);
        }
    }
    return out;
}
} // namespace units
