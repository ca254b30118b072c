#include "core/costing/recipe_tables.h"
#include "core/app/helpers.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipes.h"
#include "core/costing/units.h"
#include "core/model/products.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace recipes {

namespace {

enum Col { CBase, CDish, CCode, COutput, CProductCode, CProduct, CGross, CNet, CVariant, CSemiBase, CShort, CUnit, CCount };

// Grams with a decimal comma, as a Russian spreadsheet reads a number; a base repeats a few
// weights many times, each written once.
QString grams(double kg, QHash<double, QString>* made)
{
    auto it = made->constFind(kg);
    if (it == made->cend()) it = made->insert(kg, Weight_Text(kg * 1000).replace(QLatin1Char('.'), QLatin1Char(',')));
    return *it;
}

QString csvCell(const QString& c)
{
    if (!c.contains(QLatin1Char(';')) && !c.contains(QLatin1Char('"')) && !c.contains(QLatin1Char('\n')) && !c.contains(QLatin1Char('\r')))
        return c;
    QString q = c;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QStringList Table_Columns()
{
    return {QStringLiteral("База"),        QStringLiteral("Блюдо"),     QStringLiteral("Номер рецептуры"),
            QStringLiteral("Выход"),       QStringLiteral("Код продукта"), QStringLiteral("Продукт"),
            QStringLiteral("Брутто, г"),   QStringLiteral("Нетто, г"),  QStringLiteral("Обработка"),
            QStringLiteral("Полуфабрикат из базы"), QStringLiteral("Краткое наименование"), QStringLiteral("Ед.")};
}

QList<QStringList> Export_Base(const QString& table)
{
    QList<QStringList> out{Table_Columns()};
    const DishBase base = Base_Of(table);
    QHash<QString, QString> titles;
    for (const DishBase& b : Dish_Bases()) titles.insert(b.table, b.title);
    QHash<double, QString> weights;
    for (const Dish& dish : Read_Dishes(table)) {
        const Dish* d = &dish;
        for (const Line& l : d->lines) {
            QStringList row(CCount);
            row[CBase] = base.title;
            row[CDish] = d->name;
            row[CCode] = d->code;
            row[COutput] = d->output;
            row[CProductCode] = l.semiFinished() ? QString() : l.code;
            row[CProduct] = l.fullName.isEmpty() ? l.shortName : l.fullName;
            row[CGross] = grams(l.gross, &weights);
            row[CNet] = grams(l.net, &weights);
            row[CVariant] = l.variant ? QString::number(l.variant) : QString();
            row[CSemiBase] = l.semiFinished() ? titles.value(l.subTable) : QString();
            // The recipe's own names and unit, so that the file reads back as it was.
            row[CShort] = l.semiFinished() ? QString() : l.shortName;
            row[CUnit] = l.semiFinished() ? QString() : l.unit;
            out.append(row);
        }
    }
    return out;
}

bool Export_Base(const QString& table, const QString& file, QString* why)
{
    QString text;
    const QList<QStringList> rows = Export_Base(table);
    text.reserve(rows.size() * 96);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            if (c > 0) text += QLatin1Char(';');
            text += csvCell(row[c]);
        }
        text += QStringLiteral("\r\n");
    }
    // Written whole or not at all: a file being replaced is never left half written.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        return *why = QStringLiteral("не записан файл ") + file + QStringLiteral(": ") + f.errorString(), false;
    return true;
}

TableImport Import_Recipes(const QList<QStringList>& table, const QList<docs::CellError>& errors,
                           const std::function<bool(const QStringList& existing)>& replace)
{
    TableImport r;
    QStringList faults = nutrition::Formula_Faults(errors);
    QList<QStringList> rows = table;
    const auto blank = nutrition::Blank_Row;
    while (!rows.isEmpty() && blank(rows.last())) rows.removeLast();
    if (rows.isEmpty()) return r.error = QStringLiteral("файл пуст"), r;

    // The columns by their captions, in any order.
    QList<int> at(CCount, -1);
    const QStringList captions = Table_Columns();
    for (int c = 0; c < rows[0].size(); ++c) {
        const int i = captions.indexOf(rows[0][c].trimmed());
        if (i >= 0) at[i] = c;
    }
    QStringList lacking;
    for (int i : {CBase, CDish, COutput, CProduct, CGross, CNet})
        if (at[i] < 0) lacking.append(QStringLiteral("«") + captions[i] + QStringLiteral("»"));
    if (at[CProduct] < 0 && at[CProductCode] >= 0) lacking.removeOne(QStringLiteral("«") + captions[CProduct] + QStringLiteral("»"));
    if (!lacking.isEmpty()) return r.error = QStringLiteral("в первой строке нет столбцов ") + lacking.join(QStringLiteral(", ")), r;

    QHash<QString, qint32> byName; // folded name → code; 0 when two products share it
    QHash<qint32, ProductName> byCode;
    QSet<QString> codes;
    for (const ProductName& p : Product_Names()) {
        byCode.insert(p.code, p);
        codes.insert(QString::number(p.code));
        for (const QString& n : {p.shortName, p.fullName}) {
            const QString k = helpers::Folded_Name(n);
            if (k.isEmpty()) continue;
            if (byName.contains(k) && byName.value(k) != p.code) byName[k] = 0;
            else byName.insert(k, p.code);
        }
    }
    QHash<QString, QString> baseTables; // title → table
    Known known;
    known.products = codes;
    for (const DishBase& b : Dish_Bases()) {
        baseTables.insert(b.title.trimmed(), b.table);
        QSet<QString>& names = known.names[b.table];
        for (const Listed& l : Dish_List(b.table)) names.insert(l.name);
    }
    // The bases the file names: one the bases lack is made, and until then its dishes are
    // known by a table name no base can have, so that semi-finished lines may name them.
    QSet<QString> fileBases;
    for (int i = 1; i < rows.size(); ++i)
        if (at[CBase] < rows[i].size() && !rows[i][at[CBase]].trimmed().isEmpty()) fileBases.insert(rows[i][at[CBase]].trimmed());
    const QString provisional = NewBaseMark;
    auto tableOf = [&](const QString& title) { return baseTables.value(title, provisional + title); };
    for (const QString& title : fileBases)
        if (!baseTables.contains(title)) known.names.insert(tableOf(title), {});

    struct Pending {
        QString base;
        Dish dish;
        int firstRow = 0;
    };
    QList<Pending> dishes;
    QHash<QString, int> index; // "base\x1fdish" → its place in dishes
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        if (blank(row)) continue;
        const int n = i + 1;
        auto cell = [&](int c) { return at[c] >= 0 && at[c] < row.size() ? row[at[c]].trimmed() : QString(); };
        auto fault = [&](const QString& what) { faults.append(QStringLiteral("строка ") + QString::number(n) + QStringLiteral(": ") + what); };
        const QString base = cell(CBase), name = cell(CDish);
        if (base.isEmpty()) fault(QStringLiteral("не указана база"));
        if (name.isEmpty()) fault(QStringLiteral("не указано блюдо"));
        if (base.isEmpty() || name.isEmpty()) continue;
        const QString key = base + QChar(0x1f) + name;
        if (!index.contains(key)) {
            index.insert(key, int(dishes.size()));
            Pending p;
            p.base = base;
            p.dish.name = name;
            p.dish.output = cell(COutput);
            p.dish.code = cell(CCode);
            p.firstRow = n;
            dishes.append(p);
        }
        Pending& p = dishes[index.value(key)];
        if (cell(COutput) != p.dish.output || cell(CCode) != p.dish.code)
            fault(QStringLiteral("выход или номер рецептуры блюда «") + name + QStringLiteral("» не такие, как в строке ") + QString::number(p.firstRow));
        Line l;
        const QString code = cell(CProductCode), product = cell(CProduct), semiBase = cell(CSemiBase);
        if (!semiBase.isEmpty()) {
            if (!baseTables.contains(semiBase) && !fileBases.contains(semiBase)) {
                fault(QStringLiteral("базы «") + semiBase + QStringLiteral("» полуфабриката нет ни в базах, ни в файле"));
                continue;
            }
            l.subTable = tableOf(semiBase);
            l.fullName = l.shortName = product;
        } else if (!code.isEmpty()) {
            bool ok = false;
            const qint32 c = code.toInt(&ok);
            if (!ok || !byCode.contains(c)) {
                fault(QStringLiteral("продукта с кодом «") + code + QStringLiteral("» нет в базе продуктов"));
                continue;
            }
            l.code = QString::number(c);
            // The recipe's own names where the file gives them (a file exported from the
            // bases reads back as it was), else the product base's.
            l.fullName = product.isEmpty() ? byCode.value(c).shown() : product;
            l.shortName = at[CShort] >= 0 ? cell(CShort) : byCode.value(c).shortName;
        } else {
            const qint32 c = byName.value(helpers::Folded_Name(product), -1);
            if (product.isEmpty()) fault(QStringLiteral("не указан продукт"));
            else if (c < 0) fault(QStringLiteral("продукта «") + product + QStringLiteral("» нет в базе продуктов"));
            else if (c == 0) fault(QStringLiteral("продуктов с названием «") + product + QStringLiteral("» несколько: укажите код"));
            if (c <= 0) continue;
            l.code = QString::number(c);
            l.shortName = at[CShort] >= 0 && !cell(CShort).isEmpty() ? cell(CShort) : byCode.value(c).shortName;
            l.fullName = byCode.value(c).shown();
        }
        // Counted in the unit the file says; else as the product is bought (looked up below,
        // for all the file's products at once).
        if (!l.semiFinished() && at[CUnit] >= 0) l.unit = cell(CUnit);
        for (auto [col, target] : {std::pair{CGross, &l.gross}, std::pair{CNet, &l.net}}) {
            bool ok = false;
            const double g = helpers::Typed_Num(cell(col), &ok);
            if (!ok || !std::isfinite(g)) fault(QStringLiteral("«") + captions[col] + QStringLiteral("»: «") + cell(col) + QStringLiteral("» не число"));
            *target = ok ? g / 1000 : 0;
        }
        if (!cell(CVariant).isEmpty()) {
            bool ok = false;
            l.variant = cell(CVariant).toInt(&ok);
            if (!ok || l.variant < 0 || l.variant > 12) fault(QStringLiteral("обработка «") + cell(CVariant) + QStringLiteral("»: номер от 1 до 12"));
        }
        p.dish.lines.append(l);
    }

    {
        QList<qint32> unitless;
        QSet<qint32> seen;
        for (const Pending& p : dishes)
            for (const Line& l : p.dish.lines)
                if (!l.semiFinished() && l.unit.isEmpty() && !seen.contains(l.code.toInt())) {
                    seen.insert(l.code.toInt());
                    unitless.append(l.code.toInt());
                }
        const QHash<qint32, QString> bought = units::Recipe_Units_Of(unitless);
        for (Pending& p : dishes)
            for (Line& l : p.dish.lines)
                if (!l.semiFinished() && l.unit.isEmpty()) l.unit = bought.value(l.code.toInt());
    }
    // Each dish as the recipe window would check it; the ones there already asked about once.
    for (const Pending& p : dishes) known.pending.insert(tableOf(p.base) + QChar(0x1f) + p.dish.name, p.dish);
    // A line without weights as the older program kept it reads back as it was: the costing says what it is.
    known.unweighedAllowed = true;
    QStringList existing;
    for (const Pending& p : dishes) {
        const QString tableName = tableOf(p.base);
        const bool there = known.names.value(tableName).contains(p.dish.name);
        if (there) existing.append(p.base + QStringLiteral(": ") + p.dish.name);
        for (const QString& f : Dish_Problems(tableName, p.dish, there ? p.dish.name : QString(), &known))
            faults.append(QStringLiteral("строка ") + QString::number(p.firstRow) + QStringLiteral(", блюдо «") + p.dish.name + QStringLiteral("»: ") + f);
    }
    if (!faults.isEmpty()) return r.error = faults.join(QChar(13)), r;
    const bool replacing = !existing.isEmpty() && replace && replace(existing);

    // The bases the file names and the bases lack, made in the dishes' own transaction: a
    // failure, or the program killed half-way, leaves neither.
    QStringList newBases;
    for (const Pending& p : dishes)
        if (!baseTables.contains(p.base) && !newBases.contains(p.base)) newBases.append(p.base);
    QList<Batched> batch;
    QStringList added, replaced, kept;
    for (const Pending& p : dishes) {
        const QString said = p.base + QStringLiteral(": ") + p.dish.name;
        const bool there = existing.contains(said);
        if (there && !replacing) {
            kept.append(said);
            continue;
        }
        batch.append({tableOf(p.base), p.dish, there});
        (there ? replaced : added).append(said);
    }
    const Outcome o = Save_Dishes(batch, newBases, nullptr);
    if (o.result != Stored::Done) return r.error = QStringLiteral("рецептуры не записаны: ") + o.why, r;
    r.newBases = newBases;
    r.added = added;
    r.replaced = replaced;
    r.kept = kept;
    r.stored = true;
    return r;
}

TableImport Import_Recipes(const QString& file, const std::function<bool(const QStringList& existing)>& replace)
{
    TableImport r;
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    if (!nutrition::Read_Table_File(file, &rows, &errors, &r.error)) return r;
    return Import_Recipes(rows, errors, replace);
}

} // namespace recipes
