/*
 * Reads, checks and writes dish recipes kept as coded rows in one table per recipe base, together
 * with the list of bases and the plain texts attached to dishes. Reading passes stored rows
 * through takeRow to build a Dish; writing turns a Dish back into a header row and product rows
 * with rowsOf, after the old rows are removed. Save_Dish compares, checks and writes inside one
 * write transaction, while Save_Dishes writes a batch that can also bring new bases with it. The
 * functions share the layer's selected database and its current recordset, so the catalogue has to
 * be selected again after a step that may have moved to another database.
 */
#include "core/costing/recipes.h"
#include "core/app/limits.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/costing/recipe_coding.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <functional>

#include <cmath>

using namespace db;
using recipe::Code_Str;
using recipe::Set_Str;

namespace recipes {

namespace {

const QString Texts = QString::fromUtf8(schema::DishTextsTable);

// Selects the catalogue first, because the reference is to whichever database the layer has
// current at that moment.
QSqlDatabase& catalogue()
{
    Select_DB(db::Base::DishCatalogue);
    return *Layer::global().currentDatabase();
}

QString coded(const QString& text) { return Code_Str(text); }

// Optional columns get NULL for an empty text instead of the coded form of an empty string.
QVariant codedOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(Code_Str(text)); }

// The coded texts every row repeats, made once for the installation's offset.
struct Constants {
    // The offset the strings below were coded with. constants() compares it with the current one
    // to decide whether they must be coded again.
    int offset = -1;
    QString zero, bld, pro;
};
// The result refers to one shared object that is refilled when the coding offset changes, so a
// caller that must outlive such a change should copy the strings.
const Constants& constants()
{
    static Constants c;
    if (c.offset != recipe::codingOffset()) {
        c.offset = recipe::codingOffset();
        c.zero = coded(QStringLiteral("0"));
        c.bld = coded(QStringLiteral("bld"));
        c.pro = coded(QStringLiteral("pro"));
    }
    return c;
}

// Works on coded cells. A row is a header either by a filled l2 with a coded "0" in l13, or by the
// "bld" mark anywhere in l15.
bool isHeader(const QString& l2, const QString& l13, const QString& l15)
{
    return (!l2.isEmpty() && l13 == constants().zero) || l15.contains(constants().bld);
}

// The mark is a prefix here, not a whole value: l15 may carry more text after it.
bool isProductRow(const QString& l15) { return l15.startsWith(constants().pro); }

// Text that is not a number becomes NaN, not 0, so that Dish_Problems can tell an unreadable
// weight from a zero one.
double weight(const QString& text)
{
    bool ok = false;
    const double v = helpers::Typed_Num(text, &ok);
    return ok ? v : std::nan("");
}

// Line numbers start at 1. Zero stands for the dish as a whole and adds no prefix, while where(x,
// 3) gives "строка 3: x".
QString where(const QString& what, int line) { return line > 0 ? QStringLiteral("строка ") + QString::number(line) + QStringLiteral(": ") + what : what; }

} // namespace

// NaN is unequal to itself, so two unreadable weights are matched explicitly. Without that,
// Save_Dish would take a dish holding one as changed by somebody else even when nothing had moved.
// Other weights are compared exactly, with no tolerance.
bool operator==(const Line& a, const Line& b)
{
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.code == b.code && a.shortName == b.shortName && a.fullName == b.fullName && a.unit == b.unit && same(a.gross, b.gross) &&
           same(a.net, b.net) && a.variant == b.variant && a.subTable == b.subTable;
}

// The lines are compared in order, so moving a line makes a different dish.
bool Dish::operator==(const Dish& o) const { return name == o.name && output == o.output && code == o.code && lines == o.lines; }

// The number in the first field is the position in the natural order, counted from 1. It is not a
// stored key, so it can shift when a base is removed; the table name is what identifies a base.
QList<DishBase> Dish_Bases()
{
    QList<DishBase> out;
    Select_DB(db::Base::DishCatalogue);
    Open_Query(QStringLiteral("SELECT \"BD_Name\", \"BD_Table\" FROM ") + Q(paths().Table_Bl_Bases) + engine::orderNatural());
    for (int i = 1, n = Rec_Count(); i <= n; ++i) {
        Move_To(i, 1);
        out.append({i, Fld(QStringLiteral("BD_Name")).toString(), Fld(QStringLiteral("BD_Table")).toString()});
    }
    return out;
}

// Reads the list of bases anew on each call and compares exactly, letter case included. With no
// match the caller gets a default DishBase, whose title and table are empty.
DishBase Base_Of(const QString& table)
{
    for (const DishBase& b : Dish_Bases())
        if (b.table == table) return b;
    return {};
}

// If two bases bear the same title, the first in natural order is returned.
DishBase Base_Titled(const QString& title)
{
    for (const DishBase& b : Dish_Bases())
        if (b.title == title) return b;
    return {};
}

// Gives the full name and the net weight of the product lines as decoded text, without parsing the
// weight. An empty or unknown table gives an empty list, not an error.
QList<ShownLine> Shown_Lines(const QString& table, const QString& name)
{
    QList<ShownLine> out;
    if (table.isEmpty()) return out;
    Select_DB(db::Base::DishCatalogue);
    if (!tbExist(table)) return out;
    const QString pro = coded(QStringLiteral("pro"));
    // The same prefix test as isProductRow, done in SQL. The length is taken from the coded mark,
    // so the condition does not assume that coding keeps the length of "pro".
    Open_Query(QStringLiteral("SELECT l1, l18, l21 FROM ") + Q(table) + QStringLiteral(" WHERE l1 = ? AND substr(l15, 1, ?) = ?") + engine::orderNatural(),
               {coded(name), pro.size(), pro});
    const int l18 = Fld_Index(QStringLiteral("l18")), l21 = Fld_Index(QStringLiteral("l21"));
    for (int i = 1, n = Rec_Count(); i <= n; ++i) {
        Move_To(i, 1);
        out.append({Set_Str(Fld(l21).toString()), Set_Str(Fld(l18).toString())});
    }
    return out;
}

// There is one entry per row marked "bld", so a dish stored with two such rows appears twice. The
// order follows the coded l1, which need not be the alphabetical order of the decoded names.
QList<Listed> Dish_List(const QString& table)
{
    QList<Listed> out;
    if (table.isEmpty()) return out;
    Select_DB(db::Base::DishCatalogue);
    if (!tbExist(table)) return out;
    Open_Query(QStringLiteral("SELECT l1, l2 FROM ") + Q(table) + QStringLiteral(" WHERE ") + engine::containsBound(QStringLiteral("l15")) +
                   QStringLiteral(" ORDER BY l1"),
               {coded(QStringLiteral("bld"))});
    const int l1 = Fld_Index(QStringLiteral("l1")), l2 = Fld_Index(QStringLiteral("l2"));
    for (int i = 1, n = Rec_Count(); i <= n; ++i) {
        Move_To(i, 1);
        out.append({Set_Str(Fld(l1).toString()), Set_Str(Fld(l2).toString())});
    }
    return out;
}

// Maps a decoded dish name to its different recipe numbers. Two header rows of one name with the
// numbers 12 and 15 give both; the same number twice is kept once.
QHash<QString, QStringList> Dish_Codes(const QString& table)
{
    QHash<QString, QStringList> out;
    if (table.isEmpty()) return out;
    Select_DB(db::Base::DishCatalogue);
    if (!tbExist(table)) return out;
    // Straight from the engine's cursor: a menu read back asks it of a whole base.
    Each_Row(QStringLiteral("SELECT l1, l3 FROM ") + Q(table) + QStringLiteral(" WHERE ") + engine::containsBound(QStringLiteral("l15")),
             {coded(QStringLiteral("bld"))}, [&](const engine::Cells& c) {
                 const QString code = Set_Str(c.text(1)).trimmed();
                 // The lookup creates the entry even when the number is empty, so a dish without a
                 // number is present with an empty list, while an unknown dish is absent.
                 QStringList& codes = out[Set_Str(c.text(0))];
                 if (!code.isEmpty() && !codes.contains(code)) codes.append(code);
             });
    return out;
}

// Returns a number only when there is no doubt about it; none or several give an empty string.
QString Semi_Finished_Number(const QString& table, const QString& name)
{
    if (!table.isEmpty()) {
        const QStringList codes = Dish_Codes(table).value(name);
        return codes.size() == 1 ? codes.first() : QString();
    }
    // With no table given, the numbers from all bases are pooled. A dish numbered 12 in two bases
    // still yields 12, but 12 in one and 15 in another yield nothing.
    QStringList found;
    for (const DishBase& b : Dish_Bases())
        for (const QString& c : Dish_Codes(b.table).value(name))
            if (!found.contains(c)) found.append(c);
    return found.size() == 1 ? found.first() : QString();
}

namespace {

// The columns a dish is read from, in the order they are selected.
enum Col { L2, L3, L13, L14, L15, L16, L17, L18, L19, L20, L21, ColCount };

// One row of a dish's rows, in the order they are stored, taken into the dish: its header
// (the first) or a product line; rows of other kinds are left as they are.
template <class Text>
void takeRow(Dish& d, bool& header, const Text& text)
{
    // The text argument is a callable that gives the coded cell of a column, which lets Read_Dish
    // and Read_Dishes share this code over different kinds of row. Cells are decoded only after
    // the kind of row is known.
    const QString l2 = text(L2), l13 = text(L13), l15 = text(L15);
    // The flag belongs to the caller and lives across the rows of one dish. Once it is set, a
    // further header row no longer overwrites the output and number; it is then tested as a
    // product row like any other.
    if (!header && isHeader(l2, l13, l15)) {
        header = true;
        d.output = Set_Str(l2);
        d.code = Set_Str(text(L3));
        return;
    }
    if (!isProductRow(l15)) return;
    Line l;
    l.code = Set_Str(text(L14)).trimmed();
    l.unit = Set_Str(text(L16));
    l.gross = weight(Set_Str(text(L17)));
    l.net = weight(Set_Str(text(L18)));
    l.subTable = Set_Str(text(L19));
    l.shortName = Set_Str(text(L20));
    l.fullName = Set_Str(text(L21));
    bool numeric = false;
    const int variant = Set_Str(l13).trimmed().toInt(&numeric);
    // Variants run from 1 to 12 and anything else means none: "7" gives 7, while "13", "0" or an
    // empty cell give 0. rowsOf leaves l13 empty for 0, so the value survives a save.
    l.variant = numeric && variant >= 1 && variant <= 12 ? variant : 0;
    d.lines.append(l);
}

} // namespace

// Returns nothing when the table is missing or when no header or product row bears the name.
// Product rows without a header still make a dish here, with an empty output and number. The
// reason is written only if why is given.
std::optional<Dish> Read_Dish(const QString& table, const QString& name, QString* why)
{
    Select_DB(db::Base::DishCatalogue);
    if (table.isEmpty() || !tbExist(table)) {
        if (why) *why = QStringLiteral("нет таблицы рецептур ") + table;
        return std::nullopt;
    }
    Dish d;
    d.name = name;
    bool header = false;
    // Straight from the statement kept for it: a dish is read often (a cycle checked as it is typed).
    Each_Row(QStringLiteral("SELECT l2, l3, l13, l14, l15, l16, l17, l18, l19, l20, l21 FROM ") + Q(table) + QStringLiteral(" WHERE l1 = ?") +
                 engine::orderNatural(),
             {coded(name)}, [&](const engine::Cells& cells) { takeRow(d, header, [&](Col c) { return cells.text(int(c)); }); });
    if (!header && d.lines.isEmpty()) {
        if (why) *why = QStringLiteral("в базе нет блюда «") + name + QStringLiteral("»");
        return std::nullopt;
    }
    return d;
}

// Builds all dishes of a base in one pass over rows grouped by l1. Unlike Read_Dish it drops a
// dish that has no header row.
QList<Dish> Read_Dishes(const QString& table)
{
    QList<Dish> out;
    Select_DB(db::Base::DishCatalogue);
    if (table.isEmpty() || !tbExist(table)) return out;
    // A whole base read once, row after row: not kept as a recordset.
    QString coded;
    // The dish being gathered, with the flags that go with it. The string above keeps its l1 in
    // coded form, so a change of dish is noticed without decoding the name on each row.
    Dish d;
    bool header = false;
    bool any = false;
    // Run when the name changes and once more after the loop, since no following row would close
    // the last dish.
    auto close = [&] {
        if (header) out.append(d);
    };
    EngineError e;
    const bool read = engine::eachRow(catalogue(),
                                      QStringLiteral("SELECT l2, l3, l13, l14, l15, l16, l17, l18, l19, l20, l21, l1 FROM ") + Q(table) +
                                          engine::orderNatural(QStringLiteral("l1")),
                                      [&](const QStringList& cells) {
                                          // Rows of one dish follow each other; a dish without its header row is not listed.
                                          const QString& l1 = cells[ColCount];
                                          // The any flag makes the first row open a dish even if
                                          // its l1 is empty and so equal to the initial value of
                                          // coded.
                                          if (!any || l1 != coded) {
                                              if (any) close();
                                              any = true;
                                              coded = l1;
                                              d = Dish();
                                              d.name = Set_Str(l1);
                                              header = false;
                                          }
                                          takeRow(d, header, [&](Col c) { return cells[int(c)]; });
                                      },
                                      &e);
    if (!read) {
        // After a failed read the dishes already gathered are dropped, so a caller does not take
        // part of a base for the whole.
        prompts::Err_Msg(e.description, QStringLiteral("recipes"), QStringLiteral("Read_Dishes"), 0);
        return {};
    }
    if (any) close();
    return out;
}

// Returns the first character that has no Windows-1251 code, or a null QChar when all of them have
// one. Dish_Problems uses the null as "no fault".
QChar Outside_1251(const QString& text)
{
    for (const QChar c : text)
        if (recipe::cp1251Code(c) < 0) return c;
    return {};
}

// Six decimals keep a kilogram weight to the milligram, then the tail is cut.
QString Weight_Text(double kg)
{
    // Trailing zeros go first and then the point: 0.250000 becomes 0.25 and 2.000000 becomes 2.
    // Once the point is gone the loop stops, so 10.000000 gives 10 and not 1.
    QString t = QString::number(kg, 'f', 6);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
    // A tiny negative value rounds to zero but keeps its sign, and would otherwise be stored as
    // "-0".
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

namespace {

// With a Known, dishes not yet written are found as well; without one, only what is stored counts.
std::optional<Dish> lookUp(const Known* known, const QString& table, const QString& name)
{
    return known ? known->find(table, name) : Read_Dish(table, name);
}

// Whether the dish (table, name) contains target at any depth of its semi-finished lines.
bool contains(const Known* known, const QString& table, const QString& name, const QString& targetTable, const QString& targetName,
              QSet<QString>* seen, int depth)
{
    // Bounds the recursion. A target nested deeper than this is reported as not contained.
    if (depth > 32) return false;
    // The separator keeps the pairs "ab" + "c" and "a" + "bc" apart. Known::find builds its key
    // for pending in the same way.
    const QString key = table + QChar(0x1f) + name;
    // A dish met again is not expanded twice, which saves reading shared semi-finished dishes and
    // ends the walk if the stored data already has a cycle.
    if (seen->contains(key)) return false;
    seen->insert(key);
    const std::optional<Dish> d = lookUp(known, table, name);
    if (!d) return false;
    for (const Line& l : d->lines) {
        if (!l.semiFinished()) continue;
        // Only the lines are compared with the target, not the dish the walk starts from, so the
        // caller tests the direct case itself.
        if (l.subTable == targetTable && l.fullName == targetName) return true;
        if (contains(known, l.subTable, l.fullName, targetTable, targetName, seen, depth + 1)) return true;
    }
    return false;
}

// A code that is not a whole number matches no product and is not looked up. The products database
// stays selected afterwards, so the caller has to select the catalogue again before using it.
bool productExists(const QString& code)
{
    bool numeric = false;
    const int k = code.trimmed().toInt(&numeric);
    if (!numeric) return false;
    Select_DB(db::Base::Products);
    Open_Query(QStringLiteral("SELECT 1 AS x FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ?"), {k});
    return Rec_Count() > 0;
}

} // namespace

std::optional<Dish> Known::find(const QString& table, const QString& name) const
{
    // Pending dishes win over stored ones, so the dishes of one batch can refer to each other, and
    // a replaced dish is seen in its new form.
    const auto it = pending.find(table + QChar(0x1f) + name);
    if (it != pending.end()) return *it;
    const auto stored = names.find(table);
    // A loaded set of names settles a miss without a query. A table absent from names is merely
    // not loaded, so the question goes on to storage.
    if (stored != names.end() && !stored->contains(name)) return std::nullopt;
    return Read_Dish(table, name);
}

// Gathers all the faults it finds instead of stopping at the first, and an empty list means the
// dish may be saved. An empty oldName means the dish is not stored yet. With a Known, loaded names
// and product codes replace the queries.
QStringList Dish_Problems(const QString& table, const Dish& dish, const QString& oldName, const Known* known)
{
    QStringList faults;
    // Names the first unsuitable character of a field, not all of them. A Greek alpha, for
    // instance, is shown as U+03B1: four hexadecimal digits, padded with zeros.
    auto text1251 = [&](const QString& text, const QString& field, int line) {
        const QChar c = Outside_1251(text);
        if (!c.isNull())
            faults.append(where(field + QStringLiteral(": знак «") + c + QStringLiteral("» (U+") +
                                    QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper() +
                                    QStringLiteral(") не из кодировки Windows-1251, базы рецептур его не хранят"),
                                line));
    };
    const QString name = dish.name.trimmed();
    if (name.isEmpty()) faults.append(QStringLiteral("нет названия блюда"));
    text1251(dish.name, QStringLiteral("в названии блюда"), 0);
    text1251(dish.output, QStringLiteral("в выходе"), 0);
    text1251(dish.code, QStringLiteral("в номере рецептуры"), 0);
    // An unchanged name is not looked up, or a stored dish would be refused for clashing with
    // itself.
    if (!name.isEmpty() && name != oldName) {
        bool taken = false;
        if (known && known->names.contains(table)) taken = known->names.value(table).contains(name);
        else
            for (const Listed& l : Dish_List(table)) taken = taken || l.name == name;
        if (taken) faults.append(QStringLiteral("в этой базе уже есть блюдо «") + name + QStringLiteral("»"));
    }
    bool ok = false;
    const double out = helpers::Sum_Out(dish.output.trimmed(), &ok);
    if (const QString n = limits::Name_Problem(QStringLiteral("название блюда"), name); !n.isEmpty()) faults.append(n);
    // The tests go from missing through unreadable to out of range, so this chain adds at most one
    // message. The figure in out is looked at only after ok has been tested.
    if (dish.output.trimmed().isEmpty()) faults.append(QStringLiteral("не указан выход блюда"));
    else if (!ok) faults.append(QStringLiteral("выход «") + dish.output + QStringLiteral("»: части через «/» должны быть числами"));
    else if (out <= 0) faults.append(QStringLiteral("выход «") + dish.output + QStringLiteral("» должен быть больше нуля"));
    else if (out > limits::Output_Grams()) faults.append(limits::Beyond(QStringLiteral("выход"), limits::Output_Grams(), QStringLiteral("г")));
    if (const QString n = limits::Name_Problem(QStringLiteral("номер рецептуры"), dish.code); !n.isEmpty()) faults.append(n);
    if (dish.lines.isEmpty()) faults.append(QStringLiteral("в блюде нет ни одного продукта"));
    for (int i = 0; i < dish.lines.size(); ++i) {
        const Line& l = dish.lines[i];
        const int at = i + 1;
        text1251(l.shortName, QStringLiteral("в сокращённом наименовании"), at);
        text1251(l.fullName, QStringLiteral("в наименовании"), at);
        text1251(l.unit, QStringLiteral("в единице измерения"), at);
        // A semi-finished line is identified by its base table and full name, any other line by
        // its product code, so the two kinds are checked against different data.
        if (l.semiFinished()) {
            // For a stored dish the old name is compared, because that is the name other stored
            // rows still know it by until the rename is written.
            if (l.subTable == table && l.fullName == (oldName.isEmpty() ? name : oldName))
                faults.append(where(QStringLiteral("блюдо не может быть полуфабрикатом самого себя"), at));
            else if (!lookUp(known, l.subTable, l.fullName))
                faults.append(where(QStringLiteral("полуфабриката «") + l.fullName + QStringLiteral("» нет в базах рецептур"), at));
            else {
                QSet<QString> seen;
                if (contains(known, l.subTable, l.fullName, table, oldName.isEmpty() ? name : oldName, &seen, 0) ||
                    (!oldName.isEmpty() && name != oldName && contains(known, l.subTable, l.fullName, table, name, &seen, 0)))
                    faults.append(where(QStringLiteral("полуфабрикат «") + l.fullName + QStringLiteral("» сам содержит это блюдо"), at));
            }
        } else if (l.code.trimmed().isEmpty()) {
            faults.append(where(QStringLiteral("не выбран продукт"), at));
        } else if (known ? !known->products.contains(l.code.trimmed()) : !productExists(l.code)) {
            faults.append(where(QStringLiteral("продукта с кодом ") + l.code + QStringLiteral(" нет в базе продуктов"), at));
        }
        for (const QString& n : {limits::Name_Problem(QStringLiteral("наименование"), l.fullName), limits::Name_Problem(QStringLiteral("сокращённое наименование"), l.shortName)})
            if (!n.isEmpty()) faults.append(where(n, at));
        // The limit is in grams and the lines are in kilograms. An unreadable weight passes the
        // comparison below, since NaN is greater than nothing, and is reported by the checks that
        // follow.
        const double heaviest = limits::Output_Grams() / 1000;
        if (l.gross > heaviest || l.net > heaviest) faults.append(where(limits::Beyond(QStringLiteral("масса"), heaviest, QStringLiteral("кг")), at));
        if (std::isnan(l.gross) || l.gross < 0) faults.append(where(QStringLiteral("масса брутто должна быть числом не меньше нуля"), at));
        if (std::isnan(l.net) || l.net < 0) faults.append(where(QStringLiteral("масса нетто должна быть числом не меньше нуля"), at));
        // Compared only when both numbers can be read and gross is not negative, so one bad number
        // does not bring a second message. Gross 0.2 with net 0.25 is a fault; gross -1 with net 0
        // is reported just as a negative gross.
        if (!std::isnan(l.gross) && !std::isnan(l.net) && l.gross >= 0 && l.net > l.gross)
            faults.append(where(QStringLiteral("масса нетто больше массы брутто"), at));
        // Zero on both sides is taken as a weight not filled in, unless the caller allows
        // unweighed lines through Known.
        if (!std::isnan(l.gross) && !std::isnan(l.net) && l.gross == 0 && l.net == 0 && !(known && known->unweighedAllowed))
            faults.append(where(QStringLiteral("не указана масса"), at));
    }
    return faults;
}

namespace {

// The header and product rows of a dish in the coded form, values in column order l1..l21.
// Names, units and weights repeat from line to line and dish to dish: coded once each.
struct Coded {
    QHash<QString, QVariant> texts;
    QHash<double, QVariant> weights;
};

// Gives the header first and then one row per line in the dish's order, which is the order the
// readers rely on. Index n holds column l(n+1), so index 12 is l13. Cells left unset stay null. A
// memo passed in carries the coded values over to the next dish; otherwise they last for this
// call.
QList<QVariantList> rowsOf(const Dish& d, Coded* memo = nullptr)
{
    Coded own;
    Coded& known = memo ? *memo : own;
    // These lambdas hide the functions of the same names above. They look in the memo before
    // coding, and weight here goes the other way, from a number to coded text.
    auto coded = [&](const QString& text) {
        auto it = known.texts.constFind(text);
        if (it == known.texts.cend()) it = known.texts.insert(text, QVariant(Code_Str(text)));
        return *it;
    };
    auto codedOrNull = [&](const QString& text) { return text.isEmpty() ? QVariant() : coded(text); };
    auto weight = [&](double kg) {
        auto it = known.weights.constFind(kg);
        if (it == known.weights.cend()) it = known.weights.insert(kg, QVariant(Code_Str(Weight_Text(kg))));
        return *it;
    };
    QList<QVariantList> rows;
    rows.reserve(d.lines.size() + 1);
    const QVariant name = coded(d.name.trimmed());
    QVariantList h(21);
    h[0] = name;
    h[1] = coded(d.output.trimmed());
    h[2] = codedOrNull(d.code.trimmed());
    // Zero in l13 and "bld" in l15 satisfy both tests of isHeader, and the "bld" mark is what
    // Dish_List and Dish_Codes search by.
    h[12] = constants().zero;
    h[14] = constants().bld;
    rows.append(h);
    for (const Line& l : d.lines) {
        QVariantList r(21);
        r[0] = name;
        // A line without a variant leaves l13 null, since a coded "0" in that column is part of
        // the header's mark.
        if (l.variant > 0) r[12] = coded(QString::number(l.variant));
        r[13] = codedOrNull(l.code.trimmed());
        r[14] = constants().pro;
        r[15] = codedOrNull(l.unit);
        r[16] = weight(l.gross);
        r[17] = weight(l.net);
        r[18] = codedOrNull(l.subTable);
        r[19] = codedOrNull(l.shortName);
        r[20] = codedOrNull(l.fullName);
        rows.append(std::move(r));
    }
    return rows;
}

// The order must match the indexes used in rowsOf, because values are paired with columns by
// position.
QStringList recipeColumns()
{
    QStringList c;
    for (int i = 1; i <= 21; ++i) c.append(QStringLiteral("l") + QString::number(i));
    return c;
}

// Removes the header and product rows of a dish (rows of other kinds are kept, renamed with it).
bool removeRows(QSqlDatabase& db, const QString& table, const QString& name, const QString& renameTo, EngineError* e)
{
    // The condition below repeats isHeader and isProductRow in SQL, so what takeRow would read is
    // what gets deleted. A change to either test has to be made here too.
    const QString pro = coded(QStringLiteral("pro"));
    if (!engine::exec(db,
                      QStringLiteral("DELETE FROM ") + Q(table) + QStringLiteral(" WHERE l1 = ? AND (") + engine::containsBound(QStringLiteral("l15")) +
                          QStringLiteral(" OR substr(l15, 1, ?) = ? OR (l13 = ? AND l2 <> ''))"),
                      {coded(name), coded(QStringLiteral("bld")), pro.size(), pro, coded(QStringLiteral("0"))}, e))
        return false;
    // An empty new name or the same one means no rename. Otherwise the update touches just the
    // rows that the deletion left under the old name.
    if (renameTo.isEmpty() || renameTo == name) return true;
    return engine::exec(db, QStringLiteral("UPDATE ") + Q(table) + QStringLiteral(" SET l1 = ? WHERE l1 = ?"), {coded(renameTo), coded(name)}, e);
}

bool insertRows(QSqlDatabase& db, const QString& table, const Dish& d, EngineError* e)
{
    return engine::insertRows(db, table, recipeColumns(), rowsOf(d), e);
}

// Picks the message closest to the cause: the busy notice if the transaction could not start
// because of another writer, then the failed statement, and then the transaction's own error,
// which covers a commit that failed after all statements went through.
QString failed(const Transaction& tx, const EngineError& e)
{
    if (!tx.active() && engine::isBusy(tx.error())) return busyMessage();
    return e.description.isEmpty() ? tx.error().description : e.description;
}

} // namespace

namespace {
// One section's text in the caller's transaction: the old one out, the new one in unless empty.
bool writeText(QSqlDatabase& db, const QString& table, const QString& dish, const QString& section, const QString& text, EngineError* e)
{
    // Deleting first makes the call work both for a new text and for a replacement. A text of
    // spaces alone just removes the old one, and a failed deletion skips the insertion. Unlike
    // recipe rows, these values are bound uncoded.
    return engine::exec(db, QStringLiteral("DELETE FROM ") + Q(Texts) + QStringLiteral(" WHERE \"Таблица\" = ? AND \"Блюдо\" = ? AND \"Раздел\" = ?"),
                        {table, dish, section}, e) &&
           (text.trimmed().isEmpty() ||
            engine::exec(db, QStringLiteral("INSERT INTO ") + Q(Texts) + QStringLiteral(" (\"Таблица\", \"Блюдо\", \"Раздел\", \"Текст\") VALUES (?, ?, ?, ?)"),
                         {table, dish, section, text}, e));
}
} // namespace

// The order matters: open the write transaction, compare with what was shown, check, then replace
// the rows. The comparison and the checks thus look at the data inside the transaction that
// changes it. A null texts leaves the stored texts alone, and a given map changes just the
// sections it names.
Outcome Save_Dish(const QString& table, const Dish& dish, const QString& oldName, const std::optional<Dish>& shown, bool overwrite,
                  const QHash<QString, QString>* texts)
{
    Outcome out;
    Dish d = dish;
    // rowsOf stores the trimmed name, so the rename test and the text keys below have to use the
    // same form.
    d.name = d.name.trimmed();
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    if (!tx.active()) {
        out.why = failed(tx, {});
        return out;
    }
    // What this workstation showed is what is there, or another one changed it meanwhile.
    if (shown && !overwrite) {
        const std::optional<Dish> now = Read_Dish(table, oldName.isEmpty() ? shown->name : oldName);
        // A difference in any compared field counts, the order of lines included. The stored dish
        // goes back in out.now, which is empty if it was deleted.
        if (!now || !(*now == *shown)) {
            out.result = Stored::Changed;
            out.now = now;
            out.why = now ? QStringLiteral("Пока блюдо «") + shown->name + QStringLiteral("» было открыто здесь, его изменили на другом рабочем месте.")
                          : QStringLiteral("Пока блюдо «") + shown->name + QStringLiteral("» было открыто здесь, его удалили на другом рабочем месте.");
            return out;
        }
    }
    const QStringList faults = Dish_Problems(table, d, oldName);
    if (!faults.isEmpty()) {
        out.result = Stored::Refused;
        // The faults are joined into one string with carriage returns.
        out.why = faults.join(QChar(13));
        return out;
    }
    // Taken after the checks because productExists may have left the products database selected.
    QSqlDatabase& db = catalogue();
    EngineError e;
    bool done = removeRows(db, table, oldName.isEmpty() ? d.name : oldName, d.name, &e) && insertRows(db, table, d, &e);
    // A rename carries the lines that use the dish and its texts with it.
    if (done && !oldName.isEmpty() && oldName != d.name) {
        // A dish may be used as semi-finished in another base, so the tables of all bases are gone
        // through, its own included.
        for (const DishBase& b : Dish_Bases()) {
            Select_DB(db::Base::DishCatalogue);
            if (b.table.isEmpty() || !tbExist(b.table)) continue;
            // A line points to a dish by the table in l19 and the full name in l21, so both must
            // match. The short name in l20 is set to the new name as well.
            done = done && engine::exec(db, QStringLiteral("UPDATE ") + Q(b.table) + QStringLiteral(" SET l21 = ?, l20 = ? WHERE l19 = ? AND l21 = ?"),
                                        {coded(d.name), coded(d.name), coded(table), coded(oldName)}, &e);
        }
        Select_DB(db::Base::DishCatalogue);
        if (done && tbExist(Texts))
            done = engine::exec(db, QStringLiteral("UPDATE ") + Q(Texts) + QStringLiteral(" SET \"Блюдо\" = ? WHERE \"Таблица\" = ? AND \"Блюдо\" = ?"),
                                {d.name, table, oldName}, &e);
    }
    // The card's texts with the dish, in its transaction: never half a dish.
    if (texts)
        for (auto it = texts->cbegin(); done && it != texts->cend(); ++it) done = writeText(db, table, d.name, it.key(), it.value(), &e);
    // The commit is tried only if all the steps before it succeeded, and the result becomes Done
    // after the commit, not before.
    if (!done || !tx.commit()) {
        out.why = failed(tx, e);
        return out;
    }
    out.result = Stored::Done;
    return out;
}

namespace {
// A new base's row and recipe table, inside the caller's transaction; its table's name made free.
bool makeBase(QSqlDatabase& db, const QString& title, QString* table, EngineError* e)
{
    // Names are gathered from the list of bases and from the tables that really exist, in lower
    // case, so a table missing from the list still blocks its name.
    QSet<QString> taken;
    for (const DishBase& b : Dish_Bases()) taken.insert(b.table.toLower());
    for (const QString& n : engine::tableNames(db, e)) taken.insert(n.toLower());
    if (e->isError()) return false;
    QString name;
    // Takes the first free number: with bl_001 and bl_002 in use the result is bl_003. Three
    // digits is the minimum width, so 1000 gives bl_1000. If nothing is free up to 9999 the name
    // stays empty and the call fails.
    for (int i = 1; i < 10000 && name.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("bl_%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!taken.contains(candidate)) name = candidate;
    }
    const schema::Table recipeTable{name, schema::recipe(), {}, {schema::recipeKey()}};
    const bool done = !name.isEmpty() && schema::createTable(db, recipeTable, e) &&
                      engine::exec(db, QStringLiteral("INSERT INTO ") + Q(paths().Table_Bl_Bases) + QStringLiteral(" (\"BD_Name\", \"BD_Table\") VALUES (?, ?)"),
                                   {title, name}, e);
    // These notices are given whether or not the table was made, while the caller's table name is
    // set only on success.
    Layer::global().Select_DB(db::Base::DishCatalogue);
    Layer::global().Structure_Changed();
    recipe::Forget_Base_Names();
    if (done) *table = name;
    return done;
}
} // namespace

Outcome Save_Dishes(const QList<Batched>& dishes) { return Save_Dishes(dishes, {}, nullptr); }

// Writes many dishes and their new bases as one transaction. Dish_Problems is not called here, so
// the dishes have to be checked beforehand. On success made receives the table name for each new
// title.
Outcome Save_Dishes(const QList<Batched>& given, const QStringList& newBases, QHash<QString, QString>* made)
{
    Outcome out;
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    if (!tx.active()) {
        out.why = failed(tx, {});
        return out;
    }
    QSqlDatabase& db = catalogue();
    EngineError e;
    bool done = true;
    // The new bases in the same transaction as their dishes: both come, or neither.
    QHash<QString, QString> tableOf;
    for (const QString& title : newBases) {
        QString table;
        done = done && makeBase(db, title.trimmed(), &table, &e);
        if (!done) break;
        // The key is the title as given, not trimmed, so a dish's reference after NewBaseMark must
        // repeat it exactly.
        tableOf.insert(title, table);
    }
    QList<Batched> dishes = given;
    for (Batched& b : dishes) {
        // A dish bound for a new base carries NewBaseMark and the title in place of a table name;
        // the table just made is put in. Semi-finished lines get the same treatment, so they can
        // point to dishes of a base that had no table yet. A title not in tableOf gives an empty
        // name.
        if (b.table.startsWith(NewBaseMark)) b.table = tableOf.value(b.table.mid(NewBaseMark.size()));
        for (Line& l : b.dish.lines)
            if (l.subTable.startsWith(NewBaseMark)) l.subTable = tableOf.value(l.subTable.mid(NewBaseMark.size()));
    }
    // The dishes replaced go first; then the rows of each base, its statement prepared once.
    QStringList tables;
    QHash<QString, QList<QVariantList>> rows;
    Coded memo;
    for (const Batched& b : dishes) {
        if (!done) break;
        Dish d = b.dish;
        d.name = d.name.trimmed();
        done = done && (!b.replace || removeRows(db, b.table, d.name, d.name, &e));
        if (!done) break;
        if (!rows.contains(b.table)) tables.append(b.table);
        rows[b.table].append(rowsOf(d, &memo));
    }
    for (const QString& t : tables) {
        done = done && engine::insertRows(db, t, recipeColumns(), rows.value(t), &e);
        if (!done) break;
    }
    if (!done || !tx.commit()) {
        out.why = failed(tx, e);
        // The tables made in the transaction are gone with it; the layer forgets them too.
        if (!newBases.isEmpty()) Layer::global().Structure_Changed();
        return out;
    }
    if (made) *made = tableOf;
    out.result = Stored::Done;
    return out;
}

// Removes all rows bearing the name, whatever their kind, where removeRows spares some. Lines in
// other dishes that use this one are not touched; Dishes_Using finds them.
bool Delete_Dish(const QString& table, const QString& name, QString* why)
{
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    QSqlDatabase& db = catalogue();
    bool done = tx.active() && engine::exec(db, QStringLiteral("DELETE FROM ") + Q(table) + QStringLiteral(" WHERE l1 = ?"), {coded(name)}, &e);
    Select_DB(db::Base::DishCatalogue);
    // A catalogue may have no table of texts, and that is not an error: the step is skipped.
    if (done && tbExist(Texts))
        done = engine::exec(db, QStringLiteral("DELETE FROM ") + Q(Texts) + QStringLiteral(" WHERE \"Таблица\" = ? AND \"Блюдо\" = ?"), {table, name}, &e);
    if (done && tx.commit()) return true;
    if (why) *why = failed(tx, e);
    return false;
}

// Goes through Save_Dish as a new dish, with no old name and nothing shown, so the usual checks
// apply and a name already used in the target base is refused.
Outcome Copy_Dish(const QString& fromTable, const QString& name, const QString& toTable, const QString& newName)
{
    Outcome out;
    QString why;
    std::optional<Dish> d = Read_Dish(fromTable, name, &why);
    if (!d) {
        out.why = why;
        return out;
    }
    d->name = newName;
    QHash<QString, QString> texts;
    // The texts are collected under the old name and written with the copy in one transaction.
    // Sections outside Text_Sections are not copied, nor are empty ones.
    for (const QString& s : Text_Sections())
        if (const QString t = Dish_Text(fromTable, name, s); !t.isEmpty()) texts.insert(s, t);
    return Save_Dish(toTable, *d, {}, {}, false, &texts);
}

// Searches all bases for lines pointing at the dish and gives each user as "base title: dish
// name".
QStringList Dishes_Using(const QString& table, const QString& name)
{
    QStringList out;
    for (const DishBase& b : Dish_Bases()) {
        Select_DB(db::Base::DishCatalogue);
        if (b.table.isEmpty() || !tbExist(b.table)) continue;
        // A dish may use the same semi-finished one in several lines, and DISTINCT lists it once.
        Open_Query(QStringLiteral("SELECT DISTINCT l1 FROM ") + Q(b.table) + QStringLiteral(" WHERE l19 = ? AND l21 = ?"), {coded(table), coded(name)});
        for (int i = 1, n = Rec_Count(); i <= n; ++i) {
            Move_To(i, 1);
            out.append(b.title + QStringLiteral(": ") + Set_Str(Fld(QStringLiteral("l1")).toString()));
        }
    }
    return out;
}

// Both table and why are written without a null test, so the caller must supply them.
bool Add_Base(const QString& title, QString* table, QString* why)
{
    const QString t = title.trimmed();
    // The comma operator stores the message and then returns false.
    if (t.isEmpty()) return *why = QStringLiteral("нет названия базы"), false;
    // Titles that differ just in letter case count as the same.
    for (const DishBase& b : Dish_Bases())
        if (b.title.compare(t, Qt::CaseInsensitive) == 0) return *why = QStringLiteral("база «") + t + QStringLiteral("» уже есть"), false;
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    if (!tx.active()) return *why = failed(tx, e), false;
    QString name;
    if (!makeBase(catalogue(), t, &name, &e) || !tx.commit()) return *why = failed(tx, e), false;
    *table = name;
    return true;
}

// Changes the title alone. Lines and texts refer to a base by its table name, which stays, so no
// recipe row has to be rewritten.
bool Rename_Base(const QString& table, const QString& title, QString* why)
{
    const QString t = title.trimmed();
    if (t.isEmpty()) return *why = QStringLiteral("нет названия базы"), false;
    // The base itself is left out of the comparison, so changing "супы" to "Супы" is allowed.
    for (const DishBase& b : Dish_Bases())
        if (b.table != table && b.title.compare(t, Qt::CaseInsensitive) == 0) return *why = QStringLiteral("база «") + t + QStringLiteral("» уже есть"), false;
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    const bool done = tx.active() &&
                      engine::exec(catalogue(), QStringLiteral("UPDATE ") + Q(paths().Table_Bl_Bases) + QStringLiteral(" SET \"BD_Name\" = ? WHERE \"BD_Table\" = ?"),
                                   {t, table}, &e);
    recipe::Forget_Base_Names();
    if (done && tx.commit()) return true;
    return *why = failed(tx, e), false;
}

// Counts the dishes listed in the base and the menus that name it. Menus refer to a base by title,
// not by table, hence the lookup through Base_Of. The costing database is left selected.
BaseUse Base_Use(const QString& table)
{
    BaseUse u;
    u.dishes = int(Dish_List(table).size());
    const DishBase b = Base_Of(table);
    Select_DB(db::Base::Costing);
    // A menu is one combination of date, ID_Real and name, however many rows it has, so distinct
    // combinations are counted in a subquery.
    Open_Query(QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT DISTINCT \"Date\", \"ID_Real\", \"NameMenu\" FROM ") + Q(paths().tbMenu) +
                   QStringLiteral(" WHERE \"BaseName\" = ?) AS m"),
               {b.title});
    u.menus = Rec_Count() > 0 ? Fld(QStringLiteral("n")).toInt() : 0;
    return u;
}

// Takes out the entry in the list, the recipe table and the texts of its dishes in one
// transaction. A recipe table that is already absent does not stop the rest.
bool Delete_Base(const QString& table, QString* why)
{
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    QSqlDatabase& db = catalogue();
    bool done = tx.active() &&
                engine::exec(db, QStringLiteral("DELETE FROM ") + Q(paths().Table_Bl_Bases) + QStringLiteral(" WHERE \"BD_Table\" = ?"), {table}, &e);
    Select_DB(db::Base::DishCatalogue);
    if (done && tbExist(table)) done = engine::exec(db, QStringLiteral("DROP TABLE ") + Q(table), {}, &e);
    Layer::global().Structure_Changed();
    recipe::Forget_Base_Names();
    Select_DB(db::Base::DishCatalogue);
    if (done && tbExist(Texts)) done = engine::exec(db, QStringLiteral("DELETE FROM ") + Q(Texts) + QStringLiteral(" WHERE \"Таблица\" = ?"), {table}, &e);
    Layer::global().Select_DB(db::Base::DishCatalogue);
    if (done && tx.commit()) return true;
    return *why = failed(tx, e), false;
}

// These strings are the section keys stored with the texts, so changing one here would cut it off
// from what is already saved.
QStringList Text_Sections()
{
    return {QStringLiteral("Сборник"),         QStringLiteral("Технология"),         QStringLiteral("Качество"),
            QStringLiteral("Оформление"),      QStringLiteral("Область_применения"), QStringLiteral("Требования_к_сырью"),
            QStringLiteral("Показатели_качества"), QStringLiteral("Раздел")};
}

// Absent table, absent row and empty text all give an empty string. If there are several rows, the
// first in natural order is used.
QString Dish_Text(const QString& table, const QString& dish, const QString& section)
{
    Select_DB(db::Base::DishCatalogue);
    if (!tbExist(Texts)) return {};
    Open_Query(QStringLiteral("SELECT \"Текст\" FROM ") + Q(Texts) + QStringLiteral(" WHERE \"Таблица\" = ? AND \"Блюдо\" = ? AND \"Раздел\" = ?") +
                   engine::orderNatural(),
               {table, dish, section});
    return Rec_Count() > 0 ? Fld(QStringLiteral("Текст")).toString() : QString();
}


namespace {
// A base's own texts are kept as a dish's are, under no dish.
const QString BaseItself = QStringLiteral(""); // "", not NULL: it is compared
// Both are stored keys. The first is also one of Text_Sections; the second is not, so Copy_Dish
// does not carry a year.
const QString CollectionTitle = QStringLiteral("Сборник"), CollectionYear = QStringLiteral("Год_сборника");
} // namespace

Collection Base_Collection(const QString& table)
{
    return {Dish_Text(table, BaseItself, CollectionTitle).trimmed(), Dish_Text(table, BaseItself, CollectionYear).trimmed()};
}

bool Save_Base_Collection(const QString& table, const Collection& c, QString* why)
{
    const QString year = c.year.trimmed();
    bool numeric = false;
    const int y = year.toInt(&numeric);
    // The year may be empty. Otherwise it must have four characters, be a number and lie from 1900
    // to 2100: "1899" fails by range, "02017" by length, and "+201" has the length but fails by
    // range.
    if (!year.isEmpty() && (year.size() != 4 || !numeric || y < 1900 || y > 2100)) {
        if (why) *why = QStringLiteral("год издания — четыре цифры, например 2017");
        return false;
    }
    if (const QString n = limits::Name_Problem(QStringLiteral("название сборника"), c.title.trimmed()); !n.isEmpty()) {
        if (why) *why = n;
        return false;
    }
    // Title and year are written in one transaction, so a new title is not left with an old year.
    // An empty one removes the stored text.
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    if (tx.active() && writeText(catalogue(), table, BaseItself, CollectionTitle, c.title.trimmed(), &e) &&
        writeText(catalogue(), table, BaseItself, CollectionYear, year, &e) && tx.commit())
        return true;
    if (why) *why = failed(tx, e);
    return false;
}

// A title with the year 2017 gives "title, 2017". A year without a title gives nothing.
QString Collection_Text(const QString& table)
{
    const Collection c = Base_Collection(table);
    if (c.title.isEmpty()) return {};
    return c.year.isEmpty() ? c.title : c.title + QStringLiteral(", ") + c.year;
}

// Replaces one section in a transaction of its own; Save_Dish calls writeText directly to keep
// texts within its own transaction. Blank text deletes the section.
bool Save_Dish_Text(const QString& table, const QString& dish, const QString& section, const QString& text, QString* why)
{
    Transaction tx(db::Base::DishCatalogue, Transaction::Write);
    EngineError e;
    if (tx.active() && writeText(catalogue(), table, dish, section, text, &e) && tx.commit()) return true;
    if (why) *why = failed(tx, e);
    return false;
}

} // namespace recipes
