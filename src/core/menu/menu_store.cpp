#include "core/menu/menu_store.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipes.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/transaction.h"
#include "core/documents/card_sums.h"
#include "core/model/menu_structures.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace db;

namespace menu_store {

namespace {

const QChar CR(13);

QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Saved menus keep their day as the text dd.mm.yyyy; bases of some older installations keep
// it in a date column. Conditions and values go in the column's own kind.
struct Day {
    bool dateColumn = false;
    QString condition() const
    {
        return dateColumn ? QStringLiteral("\"Date\" >= ? AND \"Date\" < ?") : QStringLiteral("\"Date\" = ?");
    }
    QVariantList binds(const QDate& d) const
    {
        if (dateColumn) return {d.startOfDay(Qt::UTC), d.addDays(1).startOfDay(Qt::UTC)};
        return {dateText(d)};
    }
    QVariant stored(const QDate& d) const { return dateColumn ? QVariant(d.startOfDay(Qt::UTC)) : QVariant(dateText(d)); }
};

Day savedDay()
{
    Select_DB(db::Base::Costing);
    Day day;
    for (const engine::ColumnInfo& c : Layer::global().Table_Columns(paths().tbMenu))
        if (c.name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) day.dateColumn = engine::isDateType(c.declType);
    return day;
}

QString table() { return Q(paths().tbMenu); }

int variantOf(const Menu& menu, const QString& name)
{
    const MenuVariants& v = menu.variants;
    for (int i = 0; i < v.count(); ++i)
        if (v.names[i].toUpper() == name.toUpper()) return i + 1;
    return -1;
}

// An entry is told apart by name, code, output, markup and register row, NULL apart from "".
struct EntryKey {
    QString name, code;
    double out, kol;
    qint64 row, portions;
    int nulls;
    bool operator==(const EntryKey& o) const
    {
        return nulls == o.nulls && row == o.row && portions == o.portions && out == o.out && kol == o.kol && name == o.name && code == o.code;
    }
};
struct EntryKeyHash {
    size_t operator()(const EntryKey& k) const { return qHashMulti(0, k.name, k.code, k.out, k.kol, k.row, k.portions, k.nulls); }
};
struct Entry {
    QString name, code, outText;
    double kol;
    qint32 portions;
    QList<std::shared_ptr<clsProds>> lines;
};
struct Title {
    QString name;
    std::vector<Entry> entries;
    std::unordered_map<EntryKey, int, EntryKeyHash> byKey;
};
// One variant's rows as read: grouped into dish bases (in the order they first appear), their
// entries (likewise) and each entry's lines.
struct VariantRows {
    std::vector<Title> titles;
    QHash<QString, int> titleAt;
};

// Reads every variant of a day and point into menu, whose variants are reset to the names kept
// (in the order they were saved). The day's rows come in one read, in the order they were
// saved, straight from the engine's cursor (a menu of years is read often and never edited in
// place); their kept values in one more.
QStringList readDay(Menu& menu, const Day& day, const QDate& date, qint32 point)
{
    QStringList names;
    Select_DB(db::Base::Costing);
    QSqlDatabase* base = Layer::global().currentDatabase();
    if (!base) return names;
    const QList<engine::ColumnInfo> stored = Layer::global().Table_Columns(paths().tbMenu);
    auto has = [&](const char* column) {
        for (const engine::ColumnInfo& c : stored)
            if (c.name.compare(QString::fromUtf8(column), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const bool withCard = has("Код_Карты"), withCosting = has("Код_Калькуляции"), withRow = has("Реестр_Код"), withPortions = has("Порции");
    QStringList columns{"BaseName", "NameBl", "Code_Dish", "Out", "Kol", "KodProd", "Price", "Brutto", "Netto", "SN", "FN"};
    if (withCard) columns << QStringLiteral("Код_Карты");
    if (withCosting) columns << QStringLiteral("Код_Калькуляции");
    if (withRow) columns << QStringLiteral("Реестр_Код");
    if (withPortions) columns << QStringLiteral("Порции");
    columns << QStringLiteral("NameMenu");
    QStringList quoted;
    for (const QString& c : columns) quoted.append(Q(c));
    // The same names come back on row after row of a menu of years: each text is kept once.
    QSet<QString> pool;
    auto kept = [&](QString&& t) {
        if (t.isEmpty()) return t; // null stays apart from ""
        const auto found = pool.constFind(t);
        if (found != pool.constEnd()) return *found;
        pool.insert(t);
        return t;
    };
    enum { cBase, cName, cCode, cOut, cKol, cKod, cPrice, cBrutto, cNetto, cSn, cFn };
    const int cCard = withCard ? 11 : -1, cCosting = withCosting ? 11 + (withCard ? 1 : 0) : -1,
              cRow = withRow ? 11 + (withCard ? 1 : 0) + (withCosting ? 1 : 0) : -1,
              cPortions = withPortions ? 11 + (withCard ? 1 : 0) + (withCosting ? 1 : 0) + (withRow ? 1 : 0) : -1,
              cMenu = int(columns.size()) - 1;
    std::vector<VariantRows> variants; // as names lists them
    QHash<QString, int> variantAt;
    bool nullNamed = false; // a row without a variant's name is listed, never read into one
    EngineError failed;
    const bool read = engine::eachRecord(
        *base,
        QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table() + QStringLiteral(" WHERE ") + day.condition() +
            QStringLiteral(" AND \"ID_Real\" = ? ORDER BY \"ID\""),
        day.binds(date) + QVariantList{point},
        [&](const engine::Cells& r) {
            if (r.isNull(cMenu)) {
                if (!nullNamed) names.append(QString());
                nullNamed = true;
                return;
            }
            QString menuName = r.text(cMenu);
            auto named = variantAt.constFind(menuName);
            if (named == variantAt.constEnd()) {
                named = variantAt.insert(menuName, int(variants.size()));
                names.append(menuName);
                variants.emplace_back();
            }
            VariantRows& vr = variants[size_t(*named)];
            QString title = r.text(cBase);
            auto at = vr.titleAt.constFind(title);
            if (at == vr.titleAt.constEnd()) {
                at = vr.titleAt.insert(title, int(vr.titles.size()));
                vr.titles.push_back({kept(std::move(title)), {}, {}});
            }
            Title& t = vr.titles[size_t(*at)];
            // A dish put on a variant twice has a register row of its own for each costing: the
            // row number keeps the two entries and their lines apart.
            const bool noRow = cRow < 0 || r.isNull(cRow);
            const qint64 portions = cPortions < 0 || r.isNull(cPortions) ? -1 : r.integer(cPortions);
            EntryKey key{r.text(cName), r.text(cCode), r.real(cOut), r.real(cKol), noRow ? 0 : r.integer(cRow), portions,
                         (r.isNull(cName) ? 1 : 0) | (r.isNull(cCode) ? 2 : 0) | (r.isNull(cOut) ? 4 : 0) | (r.isNull(cKol) ? 8 : 0) |
                             (noRow ? 16 : 0)};
            auto found = t.byKey.find(key);
            if (found == t.byKey.end()) {
                Entry e{kept(QString(key.name)), kept(QString(key.code)), kept(helpers::Num_Text(key.out)), key.kol,
                        qint32(std::clamp<qint64>(key.portions, -1, 1000000000)), {}};
                found = t.byKey.emplace(std::move(key), int(t.entries.size())).first;
                t.entries.push_back(std::move(e));
            }
            Entry& e = t.entries[size_t(found->second)];
            auto line = std::make_shared<clsProds>();
            line->ID = t.name;
            line->out = e.outText;
            line->Kod = r.value(cKod);
            line->En = r.real(cPrice);
            line->Brutto = r.real(cBrutto);
            line->Netto = r.real(cNetto);
            line->ShortName = kept(r.text(cSn));
            line->FullName = kept(r.text(cFn));
            line->NameND = e.name;
            if (cCosting >= 0 && !r.isNull(cCosting)) line->Num_In_Base = qint32(r.integer(cCosting));
            if (cCard >= 0 && !r.isNull(cCard)) line->Num_Norm = kept(r.text(cCard));
            if (!noRow) line->ID_MB = qint32(r.integer(cRow));
            e.lines.append(std::move(line));
        },
        &failed);
    if (!read) {
        DB_Err(failed.description);
        return {};
    }
    if (names.isEmpty()) return names;
    menu.reset(names);
    LinesArray& all = menu.lines;
    bool lineOneTaken = false; // whether the first element of the lines holds an entry already
    QList<QPair<QString, const colBludo*>> withValues;
    for (const QString& name : names) {
        const auto named = variantAt.constFind(name);
        if (name.isNull() || named == variantAt.constEnd()) continue;
        const int v = variantOf(menu, name);
        for (const Title& t : variants[size_t(*named)].titles) {
            QList<int> ids;
            for (const Entry& e : t.entries) {
                clsProds& d = menu.rations.ration(v).bludo().Add()->prods();
                d.FullName = d.ShortName = e.name;
                d.out = e.outText;
                d.SV = e.kol;
                d.Portions = e.portions;
                d.ID_Price = e.code;
                d.ID_Prod = t.name;
                const int id = all.isFresh() && !lineOneTaken ? 1 : all.grow();
                lineOneTaken = true;
                d.ID = QString::number(id);
                ids.append(id);
            }
            for (size_t k = 0; k < t.entries.size(); ++k) {
                colBludo& lines = all.at(ids[int(k)]);
                for (const std::shared_ptr<clsProds>& l : t.entries[k].lines) lines.Add()->setProds(l);
            }
        }
        withValues.append({name, &menu.rations.ration(v).bludo()});
    }
    nutrition::Read_Day_Nutrition(dateText(date), point, withValues, menu.lines);
    return names;
}

} // namespace

bool Save_Variant(Menu& menu, const QDate& datDate, qint32 lngKodReal, int lngKodMenu)
{
    const QString date = dateText(datDate);
    const QString name = menu.variants.names.value(lngKodMenu - 1);
    const QString tbl = table();
    const Day day = savedDay();
    const QString where = QStringLiteral(" WHERE \"ID_Real\" = ? AND ") + day.condition() + QStringLiteral(" AND \"NameMenu\" = ?");
    const QVariantList key = QVariantList{lngKodReal} + day.binds(datDate) + QVariantList{name};
    auto storedNow = [&] {
        Select_DB(db::Base::Costing);
        Open_Query(QStringLiteral("SELECT \"ID\" FROM ") + tbl + where + QStringLiteral(" LIMIT 1"), key);
        return Rec_Count() > 0;
    };
    auto notSaved = [&](const QString& why) {
        prompts::Err_Msg(QStringLiteral("Меню ") + name + QStringLiteral(" на ") + date + QStringLiteral(" не сохранено; в базе осталось прежнее") +
                             (why.isEmpty() ? QString() : CR + why),
                         QStringLiteral("frmMenu"), QStringLiteral("SaveMenuToBase"), 0);
    };
    auto ask = [&] {
        return prompts::message(name + QStringLiteral(" на ") + date + CR + QStringLiteral(" уже существует в базе.") + CR +
                                    QStringLiteral(" Удалить его?"),
                                QStringLiteral("Удаление меню"), prompts::Icon::Question, prompts::Yes | prompts::No) == prompts::Yes;
    };

    bool replace = false;
    if (storedNow()) {
        if (!ask()) return false;
        replace = true;
    }
    // The old rows go only when the new ones are all written, and nobody else writes the
    // saved menus meanwhile: a variant another copy saved since the question is asked about.
    std::unique_ptr<Transaction> tx;
    for (;;) {
        tx = std::make_unique<Transaction>(db::Base::Costing, Transaction::Write);
        if (!tx->active()) {
            notSaved(failureText(tx->error()));
            return false;
        }
        if (!storedNow() || replace) break;
        tx.reset();
        if (!ask()) return false;
        replace = true;
    }
    if (replace) {
        EngineError e;
        if (!engine::exec(*Layer::global().currentDatabase(), QStringLiteral("DELETE FROM ") + tbl + where, key, &e)) {
            notSaved(e.description);
            return false;
        }
    }
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT * FROM ") + tbl + QStringLiteral(" LIMIT 0"));
    const bool withRegister = flExist(QStringLiteral("Реестр_Код")), withPortions = flExist(QStringLiteral("Порции"));
    QStringList columns{"KodProd", "Out", "NameBl", "Kol", "Price", "Brutto", "Netto", "SN", "FN", "BaseName",
                        "Date", "ID_Real", "Code_Dish", "NameMenu"};
    if (withRegister) columns << QStringLiteral("Реестр_Код") << QStringLiteral("Код_Карты") << QStringLiteral("Код_Калькуляции");
    const int portionsAt = int(columns.size());
    if (withPortions) columns << QStringLiteral("Порции");
    // The lines in the order they are stored, each with its dish.
    struct Stored {
        const clsProds* dish;
        const clsProds* line;
        double out;
    };
    std::vector<Stored> stored;
    for (const BludoRef& b : menu.rations.ration(lngKodMenu).bludo()) {
        const clsProds& d = b->prods();
        const double out = helpers::Typed_Num(d.out);
        for (const BludoRef& l : menu.lines.at(d.ID.toInt())) stored.push_back({&d, &l->prods(), out});
    }
    const QVariant storedDay = day.stored(datDate);
    const QString code0 = QStringLiteral(""); // a dish without a code has the empty one
    // A row that fails is said once, in the message that the menu was not saved. The rows go
    // in through one statement prepared once, their values bound from where the menu keeps
    // them (on SQLite through its own interface).
    EngineError failed;
    bool complete = engine::insertRows(*Layer::global().currentDatabase(), paths().tbMenu, columns, int(stored.size()),
                                     [&](int r, engine::Binder& v) {
                                         const clsProds& d = *stored[size_t(r)].dish;
                                         const clsProds& line = *stored[size_t(r)].line;
                                         v.integer(0, helpers::Code_Number(line.Kod, nullptr));
                                         v.real(1, stored[size_t(r)].out);
                                         v.text(2, d.FullName);
                                         v.real(3, d.SV);
                                         v.real(4, line.En);
                                         v.real(5, line.Brutto);
                                         v.real(6, line.Netto);
                                         v.text(7, line.ShortName);
                                         v.text(8, line.FullName);
                                         v.text(9, line.ID);
                                         v.value(10, storedDay);
                                         v.integer(11, lngKodReal);
                                         v.text(12, d.ID_Price.isNull() ? code0 : d.ID_Price);
                                         v.text(13, name);
                                         if (withRegister) {
                                             v.integer(14, line.ID_MB);
                                             v.integer(15, line.Num_Norm.toInt());
                                             v.integer(16, line.Num_In_Base);
                                         }
                                         if (withPortions) {
                                             if (d.Portions < 0) v.value(portionsAt, QVariant(QMetaType(QMetaType::LongLong)));
                                             else v.integer(portionsAt, d.Portions);
                                         }
                                     },
                                     &failed);
    const int written = complete ? int(stored.size()) : 0;
    // After a failed row the server takes no further statement in the transaction: counted
    // only when every row went in.
    if (complete) {
        Open_Query(QStringLiteral("SELECT count(*) AS n FROM ") + tbl + where, key);
        complete = Rec_Count() == 1 && Fld(QStringLiteral("n")).toInt() == written;
    }
    QString why;
    if (!complete) notSaved(failed.description);
    else if (!nutrition::Save_Menu_Nutrition({date, lngKodReal, name}, menu.rations.ration(lngKodMenu).bludo(), menu.lines, &why)) notSaved(why);
    else if (!tx->commit()) notSaved(failureText(tx->error()));
    else return true;
    return false;
}

QList<SavedDay> Saved_Days()
{
    QList<SavedDay> days;
    Select_DB(db::Base::Costing);
    // Dates are kept as dd.mm.yyyy; listed in the order of time.
    const bool dateColumn = savedDay().dateColumn;
    if (dateColumn)
        Open_Query(QStringLiteral("SELECT ") + engine::dayOf(QStringLiteral("\"Date\"")) + QStringLiteral(" AS \"Day\", \"ID_Real\" FROM ") + table() +
                   QStringLiteral(" WHERE \"Date\" IS NOT NULL GROUP BY \"Day\", \"ID_Real\" ORDER BY \"Day\", \"ID_Real\""));
    else
        Open_Query(QStringLiteral("SELECT \"Date\" AS \"Day\", \"ID_Real\" FROM ") + table() +
                   QStringLiteral(" GROUP BY \"Date\", \"ID_Real\" ORDER BY substr(\"Date\", 7, 4), substr(\"Date\", 4, 2), substr(\"Date\", 1, 2), \"ID_Real\""));
    const int n = Rec_Count();
    if (n < 1) return days;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        const QString text = Fld(QStringLiteral("Day")).toString();
        const QDate day = dateColumn ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        days.append({day, dateColumn ? dateText(day) : text, Fld(QStringLiteral("ID_Real")).toInt()});
    }
    return days;
}

QStringList Variant_Names(const QDate& date, qint32 point)
{
    QStringList names;
    const Day day = savedDay();
    Select_DB(db::Base::Costing);
    Open_Query(QStringLiteral("SELECT \"NameMenu\" FROM ") + table() + QStringLiteral(" WHERE ") + day.condition() +
                   QStringLiteral(" AND \"ID_Real\" = ? GROUP BY \"NameMenu\" ORDER BY min(\"ID\")"),
               day.binds(date) + QVariantList{point});
    const int n = Rec_Count();
    if (n < 1) return names;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) names.append(Fld(QStringLiteral("NameMenu")).toString());
    return names;
}

namespace {
QStringList codeDoubts;

// Numbers for the dishes saved without one, each base's dishes read once.
void findCodes(Menu& menu)
{
    codeDoubts.clear();
    QHash<QString, QHash<QString, QStringList>> byBase; // base title → name → numbers
    bool allRead = false;
    QHash<QString, QStringList> everywhere;
    // The bases' titles as kept for the session: a menu read back asks nothing more of them.
    const QList<QPair<QString, QString>> bases = recipe::Base_Titles();
    auto tableOf = [&](const QString& title) {
        for (const auto& [t, table] : bases)
            if (t == title) return table;
        return QString();
    };
    auto codesOf = [&](const QString& title) -> const QHash<QString, QStringList>& {
        auto at = byBase.find(title);
        if (at == byBase.end()) at = byBase.insert(title, recipes::Dish_Codes(tableOf(title)));
        return *at;
    };
    for (int v = 1; v <= menu.variants.count(); ++v)
        for (const BludoRef& b : menu.rations.ration(v).bludo()) {
            clsProds& d = b->prods();
            if (!d.ID_Price.trimmed().isEmpty()) continue;
            QStringList codes = codesOf(d.ID_Prod).value(d.FullName);
            bool anyBase = false;
            if (codes.isEmpty()) {
                if (!allRead) {
                    for (const auto& [title, table] : bases)
                        for (const auto& [name, found] : codesOf(title).asKeyValueRange())
                            for (const QString& c : found)
                                if (!everywhere[name].contains(c)) everywhere[name].append(c);
                    allRead = true;
                }
                codes = everywhere.value(d.FullName);
                anyBase = true;
            }
            if (codes.size() == 1) d.ID_Price = codes.first();
            else if (codes.size() > 1) {
                const QString doubt = QStringLiteral("Номер рецептуры блюда «") + d.FullName + QStringLiteral("» не указан: в ") +
                                      (anyBase ? QStringLiteral("базах блюд") : QStringLiteral("базе «") + d.ID_Prod + QStringLiteral("»")) +
                                      QStringLiteral(" есть блюда с этим названием и номерами ") + codes.join(QStringLiteral(", "));
                if (!codeDoubts.contains(doubt)) codeDoubts.append(doubt);
            }
        }
    Select_DB(db::Base::Costing);
}
} // namespace

QStringList Code_Doubts() { return codeDoubts; }

QStringList Read_Menu(Menu& menu, const QDate& date, qint32 point)
{
    const QStringList names = readDay(menu, savedDay(), date, point);
    if (!names.isEmpty()) findCodes(menu);
    return names;
}

namespace {
// The points with a menu kept on each day from from to to: a look-up of the key a day, so
// that a week is read as quickly from ten years of menus as from one.
QList<SavedDay> daysBetween(const QDate& from, const QDate& to, std::optional<qint32> point)
{
    QList<SavedDay> days;
    const Day day = savedDay();
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        Select_DB(db::Base::Costing);
        Open_Query(QStringLiteral("SELECT \"ID_Real\" FROM ") + table() + QStringLiteral(" WHERE ") + day.condition() +
                       (point ? QStringLiteral(" AND \"ID_Real\" = ?") : QString()) + QStringLiteral(" GROUP BY \"ID_Real\" ORDER BY \"ID_Real\""),
                   day.binds(d) + (point ? QVariantList{*point} : QVariantList{}));
        const int n = Rec_Count();
        if (n > 0) Move_First();
        for (int i = 0; i < n; ++i, Move_Next()) days.append({d, dateText(d), Fld(QStringLiteral("ID_Real")).toInt()});
    }
    return days;
}
} // namespace

QList<Summary> List(const QDate& from, const QDate& to, std::optional<qint32> point)
{
    QList<Summary> out;
    // A period of up to a year a day at a time; a longer one from the list of every day kept.
    const bool byDay = from.isValid() && to.isValid() && from.daysTo(to) <= 366;
    for (const SavedDay& d : byDay ? daysBetween(from, to, point) : Saved_Days()) {
        if (!d.day.isValid() || d.day < from || d.day > to || (point && d.point != *point)) continue;
        Menu menu;
        const QStringList names = Read_Menu(menu, d.day, d.point);
        for (int v = 1; v <= names.size(); ++v) {
            Summary s{d.day, d.point, names[v - 1], 0, 0};
            double sum = 0;
            for (const BludoRef& b : menu.rations.ration(v).bludo()) {
                ++s.dishes;
                sum += docs::Sale_Price(menu.lines.at(b->prods().ID.toInt()), b->prods().SV);
            }
            s.total = docs::Kopecks(sum);
            out.append(s);
        }
    }
    return out;
}

} // namespace menu_store
