#include "core/costing/nutrition.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

using namespace db;

namespace nutrition {

namespace {
const char* const Columns[Count] = {"Белки", "Жиры", "Углеводы", "Ккал", "A", "B1", "B2", "PP", "C", "Ca", "Mg", "P", "Fe"};
const char* const Captions[Count] = {"Белки, г", "Жиры, г",  "Углеводы, г", "Энергетическая ценность, ккал", "Витамин A, мг",
                                     "Витамин B1, мг", "Витамин B2, мг", "Витамин PP, мг", "Витамин C, мг", "Кальций, мг",
                                     "Магний, мг", "Фосфор, мг", "Железо, мг"};
const QString Table = QString::fromUtf8(schema::NutritionTable);

QString folded(QString s)
{
    s = s.simplified().toCaseFolded();
    s.replace(QChar(0x0451), QChar(0x0435)); // ё as е
    return s;
}

bool number(QString t, double* v)
{
    t = t.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *v = t.toDouble(&ok);
    return ok && std::isfinite(*v);
}
} // namespace

const char* column(Nutrient n) { return Columns[n]; }
QString caption(Nutrient n) { return QString::fromUtf8(Captions[n]); }

std::optional<Values> Product_Composition(qint32 code)
{
    Select_DB(QStringLiteral("2"));
    if (!tbExist(Table)) return std::nullopt;
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(Table) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ? LIMIT 1"),
               {code});
    if (Rec_Count() < 1) return std::nullopt;
    Values v{};
    for (int n = 0; n < Count; ++n) v[n] = Fld(QString::fromUtf8(Columns[n])).toDouble(); // an empty cell is none of it
    return v;
}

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
    for (int n = 0; n < Count; ++n) {
        const QString t = settings::Reg_Get(settings::Calc, QStringLiteral("Потери_") + QString::fromUtf8(Columns[n]), QString());
        double v = 0;
        l[n] = number(t, &v) && v >= 0 && v <= 100 ? v : Default_Loss(Nutrient(n));
    }
    return l;
}

Dish Dish_Nutrition(const colBludo& lines) { return Dish_Nutrition(lines, Cooking_Losses()); }

void Add_To(Dish& total, const Dish& dish)
{
    for (int n = 0; n < Count; ++n) total.values[n] += dish.values[n];
    for (const QString& m : dish.missing)
        if (!total.missing.contains(m)) total.missing.append(m);
}

Dish Dish_Nutrition(const colBludo& lines, const Values& losses, Cache* cache)
{
    Dish d;
    Values sum{};
    for (const BludoRef& b : lines) {
        const clsProds& line = b->prods();
        bool numeric = false;
        const int code = line.Kod.toString().trimmed().toInt(&numeric);
        std::optional<Values> c;
        if (numeric) {
            if (cache && cache->contains(code)) c = cache->value(code);
            else {
                c = Product_Composition(code);
                if (cache) cache->insert(code, c);
            }
        }
        if (!c) {
            d.missing.append(line.FullName);
            continue;
        }
        const double grams = line.Netto * 1000; // recipe weights are kept in kg
        for (int n = 0; n < Count; ++n) sum[n] += (*c)[n] * grams / 100;
    }
    for (int n = 0; n < Count; ++n) d.values[n] = sum[n] * (100 - losses[n]) / 100;
    d.values[Energy] = 4 * d.values[Proteins] + 9 * d.values[Fats] + 4 * d.values[Carbs];
    return d;
}

ImportReport Import_Compositions(const QString& csvFile)
{
    ImportReport r;
    QFile f(csvFile);
    if (!f.open(QIODevice::ReadOnly)) return r.error = QStringLiteral("не читается файл ") + csvFile + QStringLiteral(": ") + f.errorString(), r;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList rows = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    while (!rows.isEmpty() && rows.last().trimmed().isEmpty()) rows.removeLast();
    if (rows.isEmpty()) return r.error = QStringLiteral("файл пуст"), r;
    const QString head = rows.first();
    const QChar sep = head.contains(QLatin1Char(';')) ? QLatin1Char(';') : head.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
    auto cells = [&](const QString& row) {
        QStringList c = row.split(sep);
        for (QString& x : c) {
            x = x.trimmed();
            if (x.size() >= 2 && x.startsWith(QLatin1Char('"')) && x.endsWith(QLatin1Char('"'))) x = x.mid(1, x.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        return c;
    };
    const QStringList names = cells(head);
    int codeAt = -1, nameAt = -1;
    int at[Count];
    std::fill(std::begin(at), std::end(at), -1);
    for (int i = 0; i < names.size(); ++i) {
        const QString h = names[i].trimmed();
        if (h.compare(QStringLiteral("Код"), Qt::CaseInsensitive) == 0) codeAt = i;
        else if (h.compare(QStringLiteral("Наименование"), Qt::CaseInsensitive) == 0) nameAt = i;
        else
            for (int n = 0; n < Count; ++n)
                if (h.compare(QString::fromUtf8(Columns[n]), Qt::CaseInsensitive) == 0) at[n] = i;
    }
    if (codeAt < 0 && nameAt < 0) return r.error = QStringLiteral("в первой строке нет столбца «Код» или «Наименование»"), r;
    bool any = false;
    for (int n = 0; n < Count; ++n) any = any || at[n] >= 0;
    if (!any) return r.error = QStringLiteral("в первой строке нет ни одного столбца состава (Белки, Жиры, Углеводы, …)"), r;

    // The products by code and by their names.
    QHash<int, QString> byCode;
    QHash<QString, int> byName;
    Select_DB(QStringLiteral("2"));
    Open_Query(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(" AS k, ") + Q(QStringLiteral("Имя")) + QStringLiteral(" AS n, ") +
               Q(QStringLiteral("Имя2")) + QStringLiteral(" AS n2 FROM ") + Q(paths().tbProd) + engine::orderNatural());
    for (int i = 0, n = Rec_Count(); i < n; ++i) {
        Move_To(i + 1, 1);
        const int k = Fld(QStringLiteral("k")).toInt();
        const QString full = Fld(QStringLiteral("n2")).toString(), shortName = Fld(QStringLiteral("n")).toString();
        byCode.insert(k, full.isEmpty() ? shortName : full);
        for (const QString& name : {full, shortName})
            if (!name.trimmed().isEmpty() && !byName.contains(folded(name))) byName.insert(folded(name), k);
    }

    // Every row read and checked before anything is written.
    struct Row {
        int code;
        std::array<QVariant, Count> values;
    };
    QList<Row> found;
    for (int i = 1; i < rows.size(); ++i) {
        if (rows[i].trimmed().isEmpty()) continue;
        const QStringList c = cells(rows[i]);
        const QString line = QStringLiteral("строка ") + QString::number(i + 1);
        const QString name = nameAt >= 0 ? c.value(nameAt) : QString();
        int code = 0;
        bool known = false;
        if (codeAt >= 0 && !c.value(codeAt).isEmpty()) {
            bool ok = false;
            code = c.value(codeAt).toInt(&ok);
            if (!ok) return r.error = line + QStringLiteral(": код «") + c.value(codeAt) + QStringLiteral("» не число"), r;
            known = byCode.contains(code);
        }
        if (!known && !name.isEmpty() && byName.contains(folded(name))) {
            code = byName.value(folded(name));
            known = true;
        }
        Row row{code, {}};
        for (int n = 0; n < Count; ++n) {
            if (at[n] < 0 || c.value(at[n]).isEmpty()) continue;
            double v = 0;
            if (!number(c.value(at[n]), &v) || v < 0)
                return r.error = line + QStringLiteral(": «") + c.value(at[n]) + QStringLiteral("» в столбце ") + QString::fromUtf8(Columns[n]) +
                                 QStringLiteral(" — не число не меньше нуля"),
                       r;
            row.values[n] = v;
        }
        const QString shown = name.isEmpty() ? QStringLiteral("код ") + c.value(codeAt) : name;
        if (!known) {
            r.unmatched.append(line + QStringLiteral(": «") + shown + QStringLiteral("» не найден"));
            continue;
        }
        r.matched.append(line + QStringLiteral(": «") + shown + QStringLiteral("» → ") + byCode.value(code) + QStringLiteral(", код ") +
                         QString::number(code));
        found.append(row);
    }

    Transaction tx(QStringLiteral("2"), Transaction::Write);
    if (!tx.active()) return r.error = engine::isBusy(tx.error()) ? busyMessage() : tx.error().description, r;
    QSqlDatabase& base = *Layer::global().currentDatabase();
    EngineError e;
    QStringList cols{Q(QStringLiteral("Код"))}, marks{QStringLiteral("?")};
    for (int n = 0; n < Count; ++n) {
        cols.append(Q(QString::fromUtf8(Columns[n])));
        marks.append(QStringLiteral("?"));
    }
    for (const Row& row : found) {
        QVariantList binds{row.code};
        for (int n = 0; n < Count; ++n) binds.append(row.values[n]);
        if (!engine::exec(base, QStringLiteral("DELETE FROM ") + Q(Table) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ?"),
                          {row.code}, &e) ||
            !engine::exec(base,
                          QStringLiteral("INSERT INTO ") + Q(Table) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                              marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                          binds, &e))
            return r.error = e.description, r.matched.clear(), r;
    }
    if (!tx.commit()) return r.error = tx.error().description, r.matched.clear(), r;
    r.stored = true;
    return r;
}

} // namespace nutrition
