/*
 * Sums what the lines of a dish or recipe hold of each nutrient, takes off the cooking losses and
 * keeps the results with saved menus. Prefetch reads product compositions into a Cache that
 * several dishes can share; semi-finished lines go through their own recipes, and finish turns the
 * raw sums into the final figures. The composition table itself is filled from a CSV file or
 * workbook, which is checked whole before one transaction writes it, or one value at a time by
 * Store_Composition_Value. Figures kept with a saved menu are shown in place of a new calculation.
 */
#include "core/costing/nutrition.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/costing/recipes.h"
#include "core/data/transaction.h"
#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"

#include <QFile>
#include <QSqlQuery>
#include <QFileInfo>
#include <QStringDecoder>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace db;

namespace nutrition {

namespace {
// The composition table's columns in the order of Nutrient. The same index runs through Values,
// Captions, lacking and the bits of Cache::empty, so an entry inserted or moved here must move in
// all of them. The names also serve as headings of an imported file and, after a prefix, as
// setting keys.
const char* const Columns[Count] = {"Белки", "Жиры", "Углеводы", "Ккал", "A", "B1", "B2", "PP", "C", "Ca", "Mg", "P", "Fe",
                                    "D", "K", "I", "Se", "F"};
// Parallel to Columns. The unit belongs to the stored figure: vitamin D, iodine, selenium and
// fluorine are in micrograms, unlike the other minerals and vitamins, and nothing here converts
// between them.
const char* const Captions[Count] = {"Белки, г", "Жиры, г",  "Углеводы, г", "Энергетическая ценность, ккал", "Витамин A, мг",
                                     "Витамин B1, мг", "Витамин B2, мг", "Витамин PP, мг", "Витамин C, мг", "Кальций, мг",
                                     "Магний, мг", "Фосфор, мг", "Железо, мг", "Витамин D, мкг", "Калий, мг", "Йод, мкг",
                                     "Селен, мкг", "Фтор, мкг"};
const QString Table = QString::fromUtf8(schema::NutritionTable);

// Product names are compared in this form on both sides of the import: when the index of names is
// built and when a row's name is looked up in it.
QString folded(const QString& s) { return helpers::Folded_Name(s); }

// When the result is false, *v holds only what Typed_Num left there, so callers test the result
// before they use the value.
bool number(const QString& t, double* v)
{
    bool ok = false;
    *v = helpers::Typed_Num(t, &ok);
    return ok;
}
// A line's product code: a number read from a saved menu, or the recipe's text.
int codeOf(const QVariant& kod, bool* numeric) { return helpers::Code_Number(kod, numeric); }
// The product codes of a dish's lines that are numbers.
QList<int> lineCodes(const colBludo& lines)
{
    // Repeated codes stay in the list, since Prefetch drops them. A line whose code is no number
    // is left out here and is named as missing when the dish is summed.
    QList<int> codes;
    for (const BludoRef& l : lines) {
        bool numeric = false;
        const int code = codeOf(l->prods().Kod, &numeric);
        if (numeric) codes.append(code);
    }
    return codes;
}
} // namespace

const char* column(Nutrient n) { return Columns[n]; }
QString caption(Nutrient n) { return QString::fromUtf8(Captions[n]); }

// None means that the table or the product's row is absent. A row with empty cells gives zeros
// instead, so this result cannot tell an empty figure from a true 0; the Cache filled by Prefetch
// can, for the optional nutrients.
std::optional<Values> Product_Composition(qint32 code)
{
    Select_DB(db::Base::Products);
    if (!tbExist(Table)) return std::nullopt;
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(Table) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ? LIMIT 1"),
               {code});
    if (Rec_Count() < 1) return std::nullopt;
    Values v{};
    for (int n = 0; n < Count; ++n) v[n] = Fld(QString::fromUtf8(Columns[n])).toDouble(); // an empty cell is none of it
    return v;
}

QString Unit_Mass_Caption() { return QStringLiteral("Масса единицы: г в 1 шт, дес., уп; кг в 1 л"); }

std::optional<double> Unit_Mass(qint32 code)
{
    Select_DB(db::Base::Products);
    if (!tbExist(Table)) return std::nullopt;
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(Table) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ? LIMIT 1"), {code});
    // The query takes all columns and looks for this one afterwards, so a table without the mass
    // column gives a negative index and the answer none, where naming the column in the statement
    // would make the query fail.
    const int at = Fld_Index(QString::fromUtf8(UnitMassColumn));
    if (Rec_Count() < 1 || at < 0 || Fld(at).isNull() || Fld(at).toDouble() <= 0) return std::nullopt;
    return Fld(at).toDouble();
}

// Reads the compositions the cache lacks. Afterwards each code asked for has an entry, if only an
// empty one, so a product without a composition is not asked for again by the next dish that uses
// it.
void Prefetch(const QList<int>& codes, Cache* cache)
{
    // Mostly all are known already (a menu's dishes read together first).
    if (std::all_of(codes.begin(), codes.end(), [&](int c) { return cache->values.contains(c); })) return;
    QList<int> wanted;
    QSet<int> seen;
    for (int c : codes)
        if (!cache->values.contains(c) && !seen.contains(c)) {
            seen.insert(c);
            wanted.append(c);
        }
    if (wanted.isEmpty()) return;
    Select_DB(db::Base::Products);
    const bool table = tbExist(Table);
    // Entered before the test for the table, so that a base without it is remembered as well: a
    // later call with the same codes returns at the first line.
    for (int c : wanted) cache->values.insert(c, std::nullopt); // none unless read below
    if (!table) return;
    // Bounds the number of parameters bound to one statement: 900 codes go as 400, 400 and 100.
    constexpr int Chunk = 400;
    for (int from = 0; from < wanted.size(); from += Chunk) {
        const QList<int> part = wanted.mid(from, Chunk);
        QVariantList binds;
        for (int c : part) binds.append(c);
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(Table) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" IN (") +
                       QStringList(part.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'),
                   binds);
        // The positions are found once for each result and not by name in each row. A negative one
        // means the table has no such column.
        int at[Count];
        for (int n = 0; n < Count; ++n) at[n] = Fld_Index(QString::fromUtf8(Columns[n]));
        const int codeAt = Fld_Index(QStringLiteral("Код")), massAt = Fld_Index(QString::fromUtf8(UnitMassColumn));
        for (int i = 0, rows = Rec_Count(); i < rows; ++i) {
            // Move_To counts rows from 1, the loop from 0.
            Move_To(i + 1, 1);
            Values v{};
            quint32 empty = 0;
            for (int n = 0; n < Count; ++n) {
                v[n] = at[n] < 0 ? 0 : Fld(at[n]).toDouble();
                // The figure itself becomes 0 so that the sum can go on, and the bit records that
                // this 0 is really unknown: an empty optional nutrient of index 5 sets 1 << 5 =
                // 32. The mask has 32 bits, so Count must not grow beyond that.
                if (Optional_Value(Nutrient(n)) && (at[n] < 0 || Fld(at[n]).isNull())) empty |= 1u << n;
            }
            const int code = Fld(codeAt).toInt();
            cache->values.insert(code, v);
            if (empty) cache->empty.insert(code, empty);
            // Only masses above zero enter unitMass; a code not found there has no usable mass.
            if (massAt >= 0 && !Fld(massAt).isNull() && Fld(massAt).toDouble() > 0) cache->unitMass.insert(code, Fld(massAt).toDouble());
        }
    }
}

// The grams in one unit of a line's quantity, by which the callers multiply the net. None means
// that the weight cannot be known, and the callers then name the product as missing instead of
// counting it as 0.
std::optional<double> Grams_Per_Unit(const QString& unit, std::optional<double> unitMass)
{
    if (unit.isEmpty()) return 1000; // most lines: kilograms, said by no unit at all
    // Folding and cutting the final dots lets different spellings of a unit meet in the
    // comparisons below; a unit of dots alone ends up empty and counts as kilograms.
    QString u = helpers::Folded_Name(unit);
    while (u.endsWith(QLatin1Char('.'))) u.chop(1);
    const bool mass = unitMass && *unitMass > 0;
    if (u.isEmpty() || u == QStringLiteral("кг")) return 1000;
    if (u == QStringLiteral("г") || u == QStringLiteral("гр")) return 1;
    if (u == QStringLiteral("мг")) return 0.001;
    if (u == QStringLiteral("т")) return 1e6;
    // A litre by the product's density in kg per litre; water's when none is given.
    if (u == QStringLiteral("л")) return (mass ? *unitMass : 1) * 1000;
    // Kilograms per litre and grams per millilitre are the same number, so the density needs no
    // conversion here: 0.92 gives 0.92 g for a millilitre, and 920 g for a litre above.
    if (u == QStringLiteral("мл")) return mass ? *unitMass : 1;
    // A piece, a dozen, a pack: only the product's own mass of one says what it weighs.
    if (mass) return *unitMass;
    return std::nullopt;
}

// The percent lost in cooking when the settings hold no usable one. A loss set for Energy has no
// effect on a dish, because finish computes the energy anew from proteins, fats and carbohydrates.
double Default_Loss(Nutrient n)
{
    switch (n) {
    case Proteins: return 6;
    case Fats: return 12;
    case Carbs: return 9;
    case C: return 60;
    default: return 0;
    }
}

Values Cooking_Losses()
{
    Values l{};
    QStringList keys;
    for (int n = 0; n < Count; ++n) keys.append(QStringLiteral("Потери_") + QString::fromUtf8(Columns[n]));
    // All keys are asked for in one call, and the answers are taken by position, so the list of
    // keys must keep the order of Columns.
    const QStringList stored = settings::Reg_Get_Many(settings::Calc, keys, QString());
    for (int n = 0; n < Count; ++n) {
        const QString t = stored.value(n);
        double v = 0;
        // A text that is no number or lies outside 0 to 100 falls back to the default, which keeps
        // finish from producing negative amounts. A stored 0 is valid and means no loss.
        l[n] = number(t, &v) && v >= 0 && v <= 100 ? v : Default_Loss(Nutrient(n));
    }
    return l;
}

// Reads the losses from the settings on each call. For many dishes, read them once and pass them
// with a shared cache to the other overload, as Save_Menu_Nutrition does.
Dish Dish_Nutrition(const colBludo& lines) { return Dish_Nutrition(lines, Cooking_Losses()); }

// Adds dishes whose losses are already taken off. Energy may be added like the rest, since it is a
// weighted sum of the other values. A product named by several dishes appears once in the lists of
// the total.
void Add_To(Dish& total, const Dish& dish)
{
    for (int n = 0; n < Count; ++n) total.values[n] += dish.values[n];
    for (const QString& m : dish.missing)
        if (!total.missing.contains(m)) total.missing.append(m);
    for (int n = 0; n < Count; ++n)
        for (const QString& m : dish.lacking[n])
            if (!total.lacking[n].contains(m)) total.lacking[n].append(m);
}

namespace {
// A product's grams into the sum; its empty vitamins and minerals named.
void addProduct(Dish* into, Values* sum, const Values& c, double grams, int code, const QString& name, const Cache& cache)
{
    // A composition is given per 100 g: 12 g of protein in 100 g makes 12 * 250 / 100 = 30 g for
    // 250 g of the product.
    for (int n = 0; n < Count; ++n) (*sum)[n] += c[n] * grams / 100;
    // A code without gaps gives 0 here and skips the loop. The sum has already taken each gap as
    // 0; naming the product is what later marks that figure as unknown.
    if (const quint32 empty = cache.empty.value(code))
        for (int n = 0; n < Count; ++n)
            if ((empty & (1u << n)) && !into->lacking[n].contains(name)) into->lacking[n].append(name);
}
} // namespace

namespace {
// Declared ahead because addRecipe and addSemiFinished call each other. The depth passed along
// ends a chain of recipes that never stops.
void addSemiFinished(const QString& table, const QString& name, double netKg, Values* sum, Dish* into, Cache* cache, int depth);

// What a recipe's lines hold, each weight times factor; semi-finished lines through their own
// recipes, products without a composition named.
void addRecipe(const recipes::Dish& d, double factor, Values* sum, Dish* into, Cache* cache, int depth)
{
    QStringList* missing = &into->missing;
    QList<int> codes;
    // A code that is no number becomes 0 in this list, which costs at most one useless lookup: the
    // loop below tests the text again before it uses a composition.
    for (const recipes::Line& l : d.lines) codes.append(l.code.trimmed().toInt());
    Prefetch(codes, cache);
    for (const recipes::Line& l : d.lines) {
        if (l.semiFinished()) {
            // The line's weight in this recipe, scaled, is the weight wanted of the nested dish:
            // 0.2 kg at a factor of 0.5 asks for 0.1 kg.
            addSemiFinished(l.subTable, l.fullName, l.net * factor, sum, into, cache, depth + 1);
            continue;
        }
        bool numeric = false;
        const int code = l.code.trimmed().toInt(&numeric);
        // Empty for a code that is no number as well as for a product without a composition row;
        // both are reported by the line's name.
        const std::optional<Values> c = numeric ? cache->values.value(code) : std::nullopt;
        if (!c) {
            if (!missing->contains(l.fullName)) missing->append(l.fullName);
            continue;
        }
        const std::optional<double> per = Grams_Per_Unit(l.unit, cache->unitMass.contains(code) ? std::optional(cache->unitMass.value(code)) : std::nullopt);
        if (!per) {
            const QString said = l.fullName + QStringLiteral(" (нет массы единицы)");
            if (!missing->contains(said)) missing->append(said);
            continue;
        }
        // Net times factor is still in the line's own unit, and per turns it into grams: 0.3 kg at
        // a factor of 0.5 is 0.3 * 0.5 * 1000 = 150 g.
        addProduct(into, sum, *c, l.net * factor * *per, code, l.fullName, *cache);
    }
}

// What netKg of a semi-finished dish holds, from its recipe scaled to that weight.
void addSemiFinished(const QString& table, const QString& name, double netKg, Values* sum, Dish* into, Cache* cache, int depth)
{
    // A recipe that leads back to itself would recurse without end. From depth 32 on, the dish
    // counts as one that cannot be read, and its name goes to the missing ones.
    const std::optional<recipes::Dish> d = depth < 32 ? recipes::Read_Dish(table, name) : std::nullopt;
    const double out = d ? helpers::Sum_Out(d->output) : 0;
    // The output is the divisor of the scale, so a recipe without one is treated like a recipe not
    // found.
    if (!d || out <= 0) {
        into->missing.append(name);
        return;
    }
    // The output is in grams, the wanted weight in kilograms: 0.13 kg of a dish with an output of
    // 260 gives the factor 130 / 260 = 0.5.
    addRecipe(*d, netKg * 1000 / out, sum, into, cache, depth);
}

void finish(Dish& d, const Values& sum, const Values& losses)
{
    // Losses come off the whole sum and not off each line, so a semi-finished dish inside another
    // loses only once.
    for (int n = 0; n < Count; ++n) d.values[n] = sum[n] * (100 - losses[n]) / 100;
    // Must follow the loop, because it uses the amounts left after cooking and replaces the energy
    // summed from the table. With 10 g of protein, 10 g of fat and 20 g of carbohydrates left it
    // is 40 + 90 + 80 = 210 kcal.
    d.values[Energy] = 4 * d.values[Proteins] + 9 * d.values[Fats] + 4 * d.values[Carbs];
}
} // namespace

// The recipe at its own weights, hence the factor 1. Without a cache of the caller's, what was
// read lives only for this call.
Dish Recipe_Nutrition(const recipes::Dish& recipe, const Values& losses, Cache* cache)
{
    Cache own;
    Dish d;
    Values sum{};
    addRecipe(recipe, 1, &sum, &d, cache ? cache : &own, 0);
    finish(d, sum, losses);
    return d;
}

// The counterpart of addRecipe for menu lines. They hold weights already scaled to the dish's
// output, so no factor is applied to them.
Dish Dish_Nutrition(const colBludo& lines, const Values& losses, Cache* cache)
{
    // The lines' compositions in one read; those already known are not read again.
    Cache own;
    Cache& known = cache ? *cache : own;
    Prefetch(lineCodes(lines), &known);
    Dish d;
    Values sum{};
    for (const BludoRef& b : lines) {
        const clsProds& line = b->prods();
        // A semi-finished product gives what its own recipe holds.
        if (!line.Oform.isEmpty()) {
            addSemiFinished(line.Oform, line.FullName, line.Netto, &sum, &d, &known, 0);
            continue;
        }
        bool numeric = false;
        const int code = codeOf(line.Kod, &numeric);
        // Prefetch has entered each numeric code, so the end stands for a code that is no number,
        // while an entry without a value stands for a product without a composition.
        const auto found = numeric ? known.values.constFind(code) : known.values.constEnd();
        if (found == known.values.constEnd() || !*found) {
            d.missing.append(line.FullName);
            continue;
        }
        // A reference into the cache, good only while nothing is inserted there. addProduct takes
        // the cache as const, and the call that may read more products ends its turn of the loop
        // before this point.
        const Values& c = **found;
        // A quantity in pieces or litres is weighed by the product's mass of one.
        const std::optional<double> per = Grams_Per_Unit(line.Unit, known.unitMass.contains(code) ? std::optional(known.unitMass.value(code)) : std::nullopt);
        if (!per) {
            d.missing.append(line.FullName + QStringLiteral(" (нет массы единицы)"));
            continue;
        }
        addProduct(&d, &sum, c, line.Netto * *per, code, line.FullName, known);
    }
    finish(d, sum, losses);
    return d;
}

// Splits the text in one pass, after the first row has decided the separator. An empty text
// succeeds with no rows; an unclosed quote fails, and then no partial rows are left for the
// caller.
bool Csv_Cells(const QString& text, QList<QStringList>* rows, QString* why)
{
    rows->clear();
    // Finds where the first row ends, passing over line breaks inside quotes, so that a heading
    // broken over two lines is still looked at whole.
    int firstEnd = 0;
    for (bool quoted = false; firstEnd < text.size(); ++firstEnd) {
        const QChar c = text[firstEnd];
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) break;
    }
    const QString head = text.left(firstEnd);
    // The semicolon is tried before the comma because headings may themselves hold commas: «Белки,
    // г;Жиры, г» must split into two cells, not three.
    const QChar sep = head.contains(QLatin1Char(';')) ? QLatin1Char(';') : head.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList row;
    QString cell;
    bool quoted = false, wasQuoted = false;
    // cellLine remembers where the latest quoted cell began, so that the message about an unclosed
    // quote points at its start and not at the end of the text.
    int line = 1, cellLine = 1;
    auto endCell = [&] {
        // Spaces inside quotes are taken as meant and kept; those around a plain cell are cut.
        row.append(wasQuoted ? cell : cell.trimmed());
        cell.clear();
        wasQuoted = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row inside a quoted cell stand for one quote character, and the
                // second is skipped; a single one closes the cell.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) cell += c, ++i;
                else quoted = false;
            } else {
                if (c == QLatin1Char('\n')) ++line;
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.trimmed().isEmpty()) {
            // Reached only when nothing but spaces came before the quote, and those are dropped. A
            // quote after other text does not open a quoted cell but is kept as a plain character.
            cell.clear();
            quoted = wasQuoted = true;
            cellLine = line;
        } else if (c == sep) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A carriage return followed by a line feed is one line break; without the skip each
            // such line would be followed by an empty row.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            endCell();
            // An empty line still gives a row with one empty cell, so the rows after it keep their
            // numbers for the messages of the import.
            rows->append(row);
            row.clear();
            ++line;
        } else {
            // A run of plain characters goes in at once: most of a file is such runs.
            int j = i + 1;
            // The search starts after position i, so a stray quote that led here is taken as text,
            // and the loop moves on by at least one character.
            while (j < text.size()) {
                const QChar n = text[j];
                if (n == sep || n == QLatin1Char('"') || n == QLatin1Char('\r') || n == QLatin1Char('\n')) break;
                ++j;
            }
            cell.append(QStringView(text).mid(i, j - i));
            i = j - 1;
        }
    }
    if (quoted) {
        if (why) *why = QStringLiteral("строка ") + QString::number(cellLine) + QStringLiteral(": кавычка не закрыта");
        rows->clear();
        return false;
    }
    // The last row when no line break closes it. After a final line break nothing is pending and
    // no row is added; wasQuoted saves a last cell that is just a pair of quotes.
    if (!cell.isEmpty() || wasQuoted || !row.isEmpty()) {
        endCell();
        rows->append(row);
    }
    return true;
}

namespace {
// A file's text: UTF-8 as saved by most programs, else Windows-1251, as a Russian office
// saves CSV.
QString fileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // The error state is known only after the bytes have been decoded, so the test has to follow
    // the conversion above. The fallback decodes the same bytes again from the start.
    if (utf8.hasError()) text = QStringDecoder("windows-1251")(bytes);
    // A byte order mark left in the text would stick to the first heading, and that column would
    // not be recognised.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

bool isWorkbook(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls") || suffix == QLatin1String("ods");
}
} // namespace

QStringList Formula_Faults(const QList<docs::CellError>& errors)
{
    QStringList said;
    // Column letters and row number together give the cell's address as a spreadsheet shows it, so
    // the user can go straight to the cell.
    for (const docs::CellError& e : errors)
        said.append(QStringLiteral("строка ") + QString::number(e.row) + QStringLiteral(": в ячейке ") + docs::columnLetters(e.column) +
                    QString::number(e.row) + QStringLiteral(" ошибка формулы «") + e.shown + QStringLiteral("»"));
    return said;
}

// A row without cells is blank as well.
bool Blank_Row(const QStringList& row)
{
    for (const QString& c : row)
        if (!c.trimmed().isEmpty()) return false;
    return true;
}

// On failure the comma expressions set *why and answer false, so why must point to a string here,
// while Csv_Cells accepts null. CSV text leaves errors untouched, since only a workbook has
// formulas.
bool Read_Table_File(const QString& file, QList<QStringList>* rows, QList<docs::CellError>* errors, QString* why)
{
    // A workbook is read by the office, its first sheet; anything else as CSV text.
    if (isWorkbook(file)) {
        QString started;
        if (!docs::Excel_Start(&started))
            return *why = QStringLiteral("не удалось запустить LibreOffice Calc, чтобы прочитать файл: ") + started, false;
        docs::Failure f;
        if (!docs::Application()->Read_Table(file, rows, errors, &f))
            return *why = QStringLiteral("не читается файл ") + file + QStringLiteral(": ") + f.description, false;
        return true;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return *why = QStringLiteral("не читается файл ") + file + QStringLiteral(": ") + f.errorString(), false;
    return Csv_Cells(fileText(f.readAll()), rows, why);
}

ImportReport Import_Compositions(const QString& file)
{
    ImportReport r;
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    if (!Read_Table_File(file, &rows, &errors, &r.error)) return r;
    return Import_Compositions(rows, errors);
}

// Works in stages: headings to column positions, rows checked into found, then everything written
// in one transaction. On failure error says why and stored stays false. A row whose product is not
// found is no fault: it is listed in unmatched, and the others are still stored.
ImportReport Import_Compositions(const QList<QStringList>& table, const QList<docs::CellError>& errors)
{
    ImportReport r;
    // A formula that gives an error is no empty cell: the rows that have one are named.
    if (!errors.isEmpty()) return r.error = Formula_Faults(errors).join(QChar(13)), r;
    QList<QStringList> rows = table;
    while (!rows.isEmpty() && Blank_Row(rows.last())) rows.removeLast();
    if (rows.isEmpty()) return r.error = QStringLiteral("файл пуст"), r;
    auto cells = [](const QStringList& row) {
        QStringList c = row;
        for (QString& x : c) x = x.trimmed();
        return c;
    };
    const QStringList head = rows.first();
    const QStringList names = cells(head);
    int codeAt = -1, nameAt = -1, massAt = -1;
    // The product's properties the school's checks read: its group of the food set, the rule
    // that keeps it out of children's food.
    const QString groupColumn = QString::fromUtf8(schema::ProductGroup), ruleColumn = QString::fromUtf8(schema::ForbiddenForChildren);
    int groupAt = -1, ruleAt = -1;
    int at[Count];
    // -1 stands for a column the file does not have, and the later stages test for it.
    std::fill(std::begin(at), std::end(at), -1);
    for (int i = 0; i < names.size(); ++i) {
        // Headings match without regard to case, and in the mass, group and rule columns a space
        // may stand for the underscore. If a heading occurs twice, the last one counts.
        const QString h = names[i].trimmed();
        if (h.compare(QStringLiteral("Код"), Qt::CaseInsensitive) == 0) codeAt = i;
        else if (h.compare(QStringLiteral("Наименование"), Qt::CaseInsensitive) == 0) nameAt = i;
        else if (QString(h).replace(QLatin1Char(' '), QLatin1Char('_')).compare(QString::fromUtf8(UnitMassColumn), Qt::CaseInsensitive) == 0) massAt = i;
        else if (QString(h).replace(QLatin1Char(' '), QLatin1Char('_')).compare(groupColumn, Qt::CaseInsensitive) == 0) groupAt = i;
        else if (QString(h).replace(QLatin1Char(' '), QLatin1Char('_')).compare(ruleColumn, Qt::CaseInsensitive) == 0) ruleAt = i;
        else
            for (int n = 0; n < Count; ++n)
                if (h.compare(QString::fromUtf8(Columns[n]), Qt::CaseInsensitive) == 0) at[n] = i;
    }
    if (codeAt < 0 && nameAt < 0) return r.error = QStringLiteral("в первой строке нет столбца «Код» или «Наименование»"), r;
    bool any = false;
    for (int n = 0; n < Count; ++n) any = any || at[n] >= 0;
    any = any || massAt >= 0 || groupAt >= 0 || ruleAt >= 0;
    // A file that only names products would change nothing, so it is refused before the product
    // base is read.
    if (!any) return r.error = QStringLiteral("в первой строке нет ни одного столбца состава (Белки, Жиры, Углеводы, …)"), r;

    // The products by code and by their names.
    QHash<int, QString> byCode;
    QHash<QString, int> byName;
    Select_DB(db::Base::Products);
    Open_Query(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(" AS k, ") + Q(QStringLiteral("Имя")) + QStringLiteral(" AS n, ") +
               Q(QStringLiteral("Имя2")) + QStringLiteral(" AS n2 FROM ") + Q(paths().tbProd) + engine::orderNatural());
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        const int k = Fld(QStringLiteral("k")).toInt();
        const QString full = Fld(QStringLiteral("n2")).toString(), shortName = Fld(QStringLiteral("n")).toString();
        byCode.insert(k, full.isEmpty() ? shortName : full);
        // The full name is entered before the short one, and a name already taken stays with the
        // product that came first in the base's order.
        for (const QString& name : {full, shortName})
            if (!name.trimmed().isEmpty() && !byName.contains(folded(name))) byName.insert(folded(name), k);
    }

    // Every row read and checked before anything is written.
    struct Row {
        int code;
        // An invalid entry means that the cell is blank or its column absent. It is kept apart
        // from a 0, which is a figure of its own.
        std::array<QVariant, Count> values;
        QVariant unitMass; // invalid: the file says nothing of it
        QString group, rule;
    };
    QList<Row> found;
    // Every fault of the table is said, not only the first; nothing is stored while there is one.
    QStringList faults;
    QHash<int, QPair<int, QString>> firstRowOf; // product code: the row that named it first, as it named it
    for (int i = 1; i < rows.size(); ++i) {
        if (Blank_Row(rows[i])) continue;
        const QStringList c = cells(rows[i]);
        // Row 0 is the heading, which the user sees as row 1, hence i + 1. Blank rows are skipped
        // but still counted.
        const QString line = QStringLiteral("строка ") + QString::number(i + 1);
        // value() gives an empty text past the end of a list, so a row shorter than the heading
        // reads as if its last cells were blank.
        const QString name = nameAt >= 0 ? c.value(nameAt) : QString();
        int code = 0;
        bool known = false;
        // The code is tried first. A text that is no number is a fault even if the name would
        // match, while a number the base lacks leaves the choice to the name below.
        if (codeAt >= 0 && !c.value(codeAt).isEmpty()) {
            bool ok = false;
            code = c.value(codeAt).toInt(&ok);
            if (!ok) {
                faults.append(line + QStringLiteral(": код «") + c.value(codeAt) + QStringLiteral("» не число"));
                continue;
            }
            known = byCode.contains(code);
        }
        if (!known && !name.isEmpty() && byName.contains(folded(name))) {
            code = byName.value(folded(name));
            known = true;
        }
        Row row{code, {}, {}, groupAt >= 0 ? c.value(groupAt) : QString(), ruleAt >= 0 ? c.value(ruleAt) : QString()};
        // A bad cell only clears this flag and the checks go on, so one run reports all the bad
        // figures of the row.
        bool good = true;
        for (int n = 0; n < Count; ++n) {
            if (at[n] < 0 || c.value(at[n]).isEmpty()) continue;
            double v = 0;
            if (!number(c.value(at[n]), &v) || v < 0) {
                faults.append(line + QStringLiteral(": «") + c.value(at[n]) + QStringLiteral("» в столбце ") + QString::fromUtf8(Columns[n]) +
                              QStringLiteral(" — не число не меньше нуля"));
                good = false;
                continue;
            }
            row.values[n] = v;
        }
        // Unlike a nutrient, the mass may not be 0. Three cases are kept apart for the writing: no
        // column keeps the stored mass, a blank cell clears it and a number replaces it.
        if (massAt >= 0) {
            double v = 0;
            if (c.value(massAt).isEmpty()) row.unitMass = QVariant(QMetaType(QMetaType::Double)); // none: cleared
            else if (!number(c.value(massAt), &v) || v <= 0) {
                faults.append(line + QStringLiteral(": «") + c.value(massAt) + QStringLiteral("» в столбце ") + QString::fromUtf8(UnitMassColumn) +
                              QStringLiteral(" — не число больше нуля"));
                good = false;
            } else {
                row.unitMass = v;
            }
        }
        const QString shown = name.isEmpty() ? QStringLiteral("код ") + c.value(codeAt) : name;
        // Comes after the checks of the figures, so a bad number is a fault that stops the import
        // even in a row whose product is unknown.
        if (!known) {
            r.unmatched.append(line + QStringLiteral(": «") + shown + QStringLiteral("» не найден"));
            continue;
        }
        // Two rows for one product: which of them is meant cannot be known.
        if (const auto first = firstRowOf.constFind(code); first != firstRowOf.cend()) {
            faults.append(QStringLiteral("строки ") + QString::number(first->first) + QStringLiteral(" и ") + QString::number(i + 1) + QStringLiteral(": «") +
                          first->second + QStringLiteral("» и «") + shown + QStringLiteral("» — один продукт ") + byCode.value(code) + QStringLiteral(", код ") +
                          QString::number(code) + QStringLiteral("; оставьте одну строку"));
            continue;
        }
        // Remembered before a row with bad figures is dropped, so that a second row for the same
        // product is still reported.
        firstRowOf.insert(code, {i + 1, shown});
        if (!good) continue;
        r.matched.append(line + QStringLiteral(": «") + shown + QStringLiteral("» → ") + byCode.value(code) + QStringLiteral(", код ") +
                         QString::number(code));
        found.append(row);
    }
    if (!faults.isEmpty()) {
        // Nothing was stored, so the report must not list rows as if they had been taken.
        r.matched.clear();
        r.unmatched.clear();
        return r.error = faults.join(QChar(13)), r;
    }

    // The rows are written in one transaction whose commit is reached only after the last of them;
    // a failure on the way returns before it.
    Transaction tx(db::Base::Products, Transaction::Write);
    if (!tx.active()) return r.error = failureText(tx.error()), r;
    QSqlDatabase& base = *Layer::global().currentDatabase();
    EngineError e;
    // A composition in the file replaces the product's (a nutrient it has no column for is
    // none); a file of masses of one unit alone leaves the compositions as they are; a file
    // without that column keeps the masses.
    bool nutrients = false;
    for (int n = 0; n < Count; ++n) nutrients = nutrients || at[n] >= 0;
    const bool masses = massAt >= 0;
    // The first mark is for the code, the others for the columns: 18 nutrients and the mass make
    // 20 marks in all. The values bound below must follow the same order.
    QStringList cols, marks{QStringLiteral("?")};
    for (int n = 0; n < Count; ++n) cols.append(Q(QString::fromUtf8(Columns[n])));
    cols.append(Q(QString::fromUtf8(UnitMassColumn)));
    for (int i = 0; i < cols.size(); ++i) marks.append(QStringLiteral("?"));
    const QString mass = Q(QString::fromUtf8(UnitMassColumn)), code = Q(QStringLiteral("Код"));
    for (const Row& row : found) {
        // The properties live in the product's own row: a column of the file replaces them.
        if (groupAt >= 0 || ruleAt >= 0) {
            QStringList set;
            QVariantList values;
            // Each value is appended together with its part of the statement, and the code comes
            // last for the WHERE, so the order holds with one column or with both. A blank cell
            // overwrites the stored property with an empty text.
            if (groupAt >= 0) set.append(Q(groupColumn) + QStringLiteral(" = ?")), values.append(row.group);
            if (ruleAt >= 0) set.append(Q(ruleColumn) + QStringLiteral(" = ?")), values.append(row.rule);
            values.append(row.code);
            if (!engine::exec(base, QStringLiteral("UPDATE ") + Q(paths().tbProd) + QStringLiteral(" SET ") + set.join(QStringLiteral(", ")) +
                                        QStringLiteral(" WHERE ") + code + QStringLiteral(" = ?"),
                              values, &e))
                return r.error = e.description, r.matched.clear(), r;
        }
        // A file with properties alone leaves the composition table as it was.
        if (!nutrients && !masses) continue;
        // The product's row is deleted and inserted anew further down, so a mass the file does not
        // mention has to be read first or it would be lost.
        QVariant kept = row.unitMass;
        if (!kept.isValid()) {
            Open_Query(QStringLiteral("SELECT ") + mass + QStringLiteral(" AS m FROM ") + Q(Table) + QStringLiteral(" WHERE ") + code + QStringLiteral(" = ?"),
                       {row.code});
            kept = Rec_Count() > 0 ? Fld(QStringLiteral("m")) : QVariant(QMetaType(QMetaType::Double));
        }
        int changed = 0;
        bool done = true;
        if (!nutrients) {
            done = engine::exec(base, QStringLiteral("UPDATE ") + Q(Table) + QStringLiteral(" SET ") + mass + QStringLiteral(" = ? WHERE ") + code + QStringLiteral(" = ?"),
                                {kept, row.code}, &e, &changed);
            // No row changed means that the product has none in the table yet. The code then falls
            // through to the insert, which adds one with the mass and empty nutrients.
            if (done && changed > 0) continue;
        }
        QVariantList binds{row.code};
        for (int n = 0; n < Count; ++n) binds.append(row.values[n]);
        binds.append(kept);
        // The first step that fails stops the chain, so e describes that failure.
        done = done &&
               engine::exec(base, QStringLiteral("DELETE FROM ") + Q(Table) + QStringLiteral(" WHERE ") + code + QStringLiteral(" = ?"), {row.code}, &e) &&
               engine::exec(base,
                            QStringLiteral("INSERT INTO ") + Q(Table) + QStringLiteral(" (") + code + QStringLiteral(", ") + cols.join(QStringLiteral(", ")) +
                                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                            binds, &e);
        if (!done) return r.error = e.description, r.matched.clear(), r;
    }
    if (!tx.commit()) return r.error = tx.error().description, r.matched.clear(), r;
    r.stored = true;
    return r;
}

Dish Shown_Nutrition(const colBludo& lines, const Values& losses, Cache* cache)
{
    // Kept figures count only as a full set; lines without one are calculated from the
    // compositions as they are now.
    if (lines.keptNutrients.size() != size_t(Count)) return Dish_Nutrition(lines, losses, cache);
    Dish d;
    for (int n = 0; n < Count; ++n) {
        const double v = lines.keptNutrients[size_t(n)];
        // Not a number marks a figure that was unknown when the menu was saved. An entry in
        // lacking makes it unknown again, so it is not shown as 0.
        if (std::isnan(v)) d.lacking[n] = QStringList{QStringLiteral("(в сохранённом меню не было)")};
        else d.values[n] = v;
    }
    d.missing = lines.keptMissing;
    return d;
}

namespace {
const QString MenuTable = QString::fromUtf8(schema::MenuNutritionTable);
// The order of the marks is that of binds below and of the values readKept passes for one variant;
// change them together.
const QString MenuWhere = QStringLiteral(" WHERE \"Date\" = ? AND \"ID_Real\" = ? AND \"NameMenu\" = ?");
QVariantList binds(const MenuKey& k) { return {k.date, k.point, k.variant}; }
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
} // namespace

// Replaces the rows of one menu variant: the figures are calculated first, then the old rows
// deleted and the new ones appended. It opens no transaction itself; both writes run in whatever
// the caller has open.
bool Save_Menu_Nutrition(const MenuKey& key, const colBludo& entries, LinesArray& menuLines, QString* why)
{
    Select_DB(db::Base::Costing);
    if (!tbExist(MenuTable)) return true; // start-up said why the base has no such table
    // Computed first: the compositions are read from the product base, all at once.
    QList<QVariantList> rows;
    Cache cache;
    const Values losses = Cooking_Losses();
    QList<int> codes;
    for (const BludoRef& b : entries) {
        // An entry's ID is the index of its lines in menuLines, kept as text.
        const colBludo& lines = menuLines.at(b->prods().ID.toInt());
        // Dishes with a full set of kept figures are saved again as they stand, so their products
        // need not be read.
        if (lines.keptNutrients.size() != size_t(Count)) codes += lineCodes(lines);
    }
    Prefetch(codes, &cache);
    int at = 0;
    for (const BludoRef& b : entries) {
        const clsProds& d = b->prods();
        const Dish eats = Shown_Nutrition(menuLines.at(d.ID.toInt()), losses, &cache);
        QVariantList row;
        row.reserve(7 + Count);
        // The order is that of cols below: six columns to identify the dish, then the nutrients,
        // then the missing products. The running number starts at 1, and readKept sorts by it to
        // tell equal dishes apart.
        row << key.date << key.point << key.variant << ++at << text(d.ID_Price) << d.FullName;
        // A figure a product's composition leaves unknown is kept unknown, never as a partial sum.
        for (int n = 0; n < Count; ++n) row.append(eats.known(Nutrient(n)) ? QVariant(eats.values[n]) : QVariant(QMetaType(QMetaType::Double)));
        // One name on each line; readKept splits the text at the same character.
        row.append(eats.missing.join(QLatin1Char('\n')));
        rows.append(row);
    }
    // Calculating the dishes may have selected the product base, so the costing base is selected
    // again before the delete.
    Select_DB(db::Base::Costing);
    EngineError e;
    if (!engine::exec(*Layer::global().currentDatabase(), QStringLiteral("DELETE FROM ") + Q(MenuTable) + MenuWhere, binds(key), &e)) {
        if (why) *why = e.description;
        return false;
    }
    QStringList cols{QStringLiteral("Date"), QStringLiteral("ID_Real"), QStringLiteral("NameMenu"), QStringLiteral("Номер"),
                     QStringLiteral("Code_Dish"), QStringLiteral("NameBl")};
    for (int n = 0; n < Count; ++n) cols.append(QString::fromUtf8(Columns[n]));
    cols.append(QStringLiteral("Нет_Состава"));
    // Any count other than the number of dishes is a failure, including a part of the rows.
    if (Append_Rows(MenuTable, cols, rows) != rows.size()) {
        if (why) *why = QStringLiteral("не записана пищевая ценность блюд");
        return false;
    }
    return true;
}

namespace {
// The values kept of the variants wanted (all of the day when variant is null), laid on their
// entries. A menu read back groups its dishes by recipe base, so a dish's row is found by its
// variant, name and code, the same dish twice in the order it was saved.
void readKept(const QString& date, qint32 point, const QString* variant, const QList<QPair<QString, const colBludo*>>& variants, LinesArray& menuLines)
{
    Select_DB(db::Base::Costing);
    if (!tbExist(MenuTable)) return;
    // Only what is read back: a menu of a thousand dishes reads a thousand rows.
    QStringList wanted{QStringLiteral("NameMenu"), QStringLiteral("NameBl"), QStringLiteral("Code_Dish"), QStringLiteral("Нет_Состава")};
    for (int c = 0; c < Count; ++c) wanted.append(QString::fromUtf8(Columns[c]));
    for (QString& w : wanted) w = Q(w);
    struct Kept {
        std::vector<double> values;
        QStringList missing;
    };
    QHash<QString, QList<Kept>> byDish;
    // A control character between the parts of the key keeps different dishes apart: without it,
    // «ab» with «c» and «a» with «bc» would give the same key.
    const QChar apart(0x1f);
    // The nutrients begin at position 4, which the reading below uses directly. A column added to
    // the front of wanted must shift that number too.
    const int menuAt = 0, nameAt = 1, codeAt = 2, missingAt = 3; // as wanted lists them, the values after
    // Read straight from the engine: a thousand dishes are a thousand rows.
    QSqlDatabase* base = Layer::global().currentDatabase();
    if (!base) return;
    EngineError unread;
    const bool read = engine::eachRecord(
        *base,
        QStringLiteral("SELECT ") + wanted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Q(MenuTable) +
            (variant ? MenuWhere : QStringLiteral(" WHERE \"Date\" = ? AND \"ID_Real\" = ?")) + QStringLiteral(" ORDER BY ") + Q(QStringLiteral("Номер")),
        variant ? QVariantList{date, point, *variant} : QVariantList{date, point},
        [&](const engine::Cells& row) {
            Kept k;
            k.values.resize(size_t(Count));
            // Unknown (kept so, or saved before the figure was kept at all): not a number.
            for (int c = 0; c < Count; ++c) k.values[size_t(c)] = row.isNull(4 + c) ? std::nan("") : row.real(4 + c);
            const QString missing = row.text(missingAt);
            if (!missing.isEmpty()) k.missing = missing.split(QLatin1Char('\n'));
            byDish[row.text(menuAt) + apart + row.text(nameAt) + apart + row.text(codeAt)].append(std::move(k));
        },
        &unread);
    // After a failed read no entry is touched, not even by the rows that did arrive; lines without
    // kept figures are then calculated when shown.
    if (!read) return;
    for (const auto& [name, entries] : variants)
        for (const BludoRef& b : *entries) {
            const clsProds& d = b->prods();
            // The key is built from the same three parts as when the rows were read, with a null
            // code turned into an empty text just as in saving.
            auto it = byDish.find(name + apart + d.FullName + apart + text(d.ID_Price));
            if (it == byDish.end() || it->isEmpty()) continue;
            // Taking the row out of the list leaves the next one for a second entry of the same
            // dish.
            const Kept k = it->takeFirst();
            colBludo& lines = menuLines.at(d.ID.toInt());
            lines.keptNutrients = k.values;
            lines.keptMissing = k.missing;
        }
}
} // namespace

void Read_Menu_Nutrition(const MenuKey& key, const colBludo& entries, LinesArray& menuLines)
{
    readKept(key.date, key.point, &key.variant, {{key.variant, &entries}}, menuLines);
}

void Read_Day_Nutrition(const QString& date, qint32 point, const QList<QPair<QString, const colBludo*>>& variants, LinesArray& menuLines)
{
    // The null variant makes one query serve all variants of the day; the variant's name in the
    // key then sorts the rows to their menus.
    readKept(date, point, nullptr, variants, menuLines);
}

// Checks, asks if needed and writes one value within a single write transaction. False means
// either that the user declined or that the write failed; only the failure shows a message here.
bool Store_Composition_Value(qint32 code, bool unitMass, int nutrient, std::optional<double> value, const QString& shown,
                             const QString& caption, const QString& typed)
{
    const QChar cr(13);
    // With unitMass the mass column is meant, and nutrient is not looked at.
    const QString table = Q(QString::fromUtf8(schema::NutritionTable)),
                  col = Q(unitMass ? QString::fromUtf8(UnitMassColumn) : QString::fromUtf8(column(Nutrient(nutrient))));
    const QString key = Q(QStringLiteral("Код"));
    Transaction tx(db::Base::Products, Transaction::Write);
    EngineError e;
    QSqlDatabase* base = Layer::global().currentDatabase();
    // Another workstation may have stored another value since this one was shown: said,
    // and written over only when the user says so.
    if (tx.active()) {
        QSqlQuery now(*base);
        now.prepare(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"));
        now.addBindValue(code);
        QString stored;
        // As the grid shows it: a product with a composition shows 0 for a value it lacks.
        if (now.exec() && now.next()) stored = unitMass && now.value(0).isNull() ? QString() : helpers::Num_Text(now.value(0).toDouble());
        // Ends the query before the question is shown and before anything is written on the same
        // connection.
        now.finish();
        // Texts are compared, not numbers, so shown must be formatted as Num_Text does it. A
        // product without a row gives an empty text.
        if (stored != shown) {
            const auto word = [](const QString& t) { return t.isEmpty() ? QStringLiteral("(пусто)") : t; };
            const auto answer = prompts::message(
                QStringLiteral("Пока состав был открыт здесь, его изменили на другом рабочем месте:") + cr + QStringLiteral("«") + caption +
                    QStringLiteral("»: было «") + word(shown) + QStringLiteral("», теперь «") + word(stored) + QStringLiteral("», здесь введено «") +
                    word(typed) + QStringLiteral("»") + cr + QStringLiteral("Записать введённое здесь поверх?"),
                QStringLiteral("Состав"), prompts::Icon::Question, prompts::Yes | prompts::No);
            if (answer != prompts::Yes) {
                tx.rollback();
                return false;
            }
        }
    }
    // The insert adds a row only if the product has none, so that the update finds one to change.
    // No value is written as null. Each step runs only if the one before it succeeded, the commit
    // last.
    const bool done = tx.active() &&
                      engine::exec(*base, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + key + QStringLiteral(") SELECT CAST(? AS INTEGER) WHERE NOT EXISTS (SELECT 1 FROM ") +
                                              table + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?)"),
                                   {code, code}, &e) &&
                      engine::exec(*base, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + col + QStringLiteral(" = ? WHERE ") + key + QStringLiteral(" = ?"),
                                   {value ? QVariant(*value) : QVariant(), code}, &e) &&
                      tx.commit();
    // A failed statement has its own description; without one the fault lies with the transaction,
    // which did not begin or could not be committed.
    if (!done)
        prompts::message(QStringLiteral("Состав не сохранён: ") + (e.description.isEmpty() ? tx.error().description : e.description), QStringLiteral("Состав"),
                         prompts::Icon::Critical, prompts::Ok);
    return done;
}

} // namespace nutrition
