#include "core/data/schema.h"

#include <QCryptographicHash>

#include "core/app/paths.h"

#include <QFile>
#include <QSqlDatabase>

namespace schema {

using db::engine::Kind;

// Reduces the declared types to the few kinds the engine layer stores: four widths of whole
// number, Boolean included, become Integer, and Currency becomes Real like Double. The switch has
// no default, so a compiler that warns of unhandled values points here when a type is added.
Kind kindOf(Type t)
{
    switch (t) {
    case Type::Counter: return Kind::Counter;
    case Type::Long:
    case Type::Integer:
    case Type::Byte:
    case Type::Boolean: return Kind::Integer;
    case Type::Double:
    case Type::Single:
    case Type::Currency: return Kind::Real;
    case Type::Text:
    case Type::Memo: return Kind::Text;
    case Type::Date: return Kind::Date;
    case Type::Binary: return Kind::Blob;
    }
    return Kind::Untyped;
}

// Gives the DAO number of a type. Counter and Long share 4, so the number alone cannot tell a
// counter from a plain whole number.
int daoTypeOf(Type t)
{
    switch (t) {
    case Type::Counter:
    case Type::Long: return 4;
    case Type::Integer: return 3;
    case Type::Byte: return 2;
    case Type::Boolean: return 1;
    case Type::Double: return 7;
    case Type::Single: return 6;
    case Type::Currency: return 5;
    case Type::Text: return 10;
    case Type::Memo: return 12;
    case Type::Date: return 8;
    case Type::Binary: return 11;
    }
    return 0;
}

// The way back from a DAO number to a kind. It agrees with kindOf for the numbers daoTypeOf gives,
// except that a counter comes back as Integer: Counter gives 4, and 4 gives Integer. An unknown
// number gives Untyped.
Kind kindOfDao(int daoType)
{
    switch (daoType) {
    case 1:
    case 2:
    case 3:
    case 4: return Kind::Integer;
    case 5:
    case 6:
    case 7: return Kind::Real;
    case 8: return Kind::Date;
    case 10:
    case 12: return Kind::Text;
    case 11: return Kind::Blob;
    default: return Kind::Untyped;
    }
}

// The column's declared size is not passed on, so a limit such as 255 does not reach the SQL from
// here.
QString columnSql(const Column& c)
{
    return db::engine::columnSql(c.qname(), kindOf(c.type), c.required, c.allowZeroLength);
}

// Makes the CREATE TABLE text, with the columns in their declared order and the key definition
// last. A list is expected to hold one counter at most; with two, the later would be taken.
QString createTableSql(const QString& name, const Columns& columns)
{
    QStringList defs;
    QString counter;
    for (const Column& c : columns) {
        defs.append(columnSql(c));
        if (c.type == Type::Counter) counter = c.qname();
    }
    // A table without a counter, such as the products or a recipe table, gets a hidden key, so
    // that its rows can still be told apart. With a counter, the engine may ask for one more
    // definition; an empty text means that it needs none.
    if (counter.isEmpty()) defs.append(db::engine::hiddenKeySql());
    else if (const QString copy = db::engine::hiddenCopySql(counter); !copy.isEmpty()) defs.append(copy);
    return QStringLiteral("CREATE TABLE ") + db::engine::quoteId(name) + QStringLiteral(" (") +
           defs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const Columns& invoices()
{
    // Opened at start only; no column of it is read, so another version's may differ.
    static const Columns c{{"ID", Type::Counter, 0, true, false, false, true},    {"Nom", Type::Text, 20, true, false, false, true},
                           {"Date", Type::Date, 0, true, false, false, true},     {"ID_Sel", Type::Long, 0, true, false, false, true},
                           {"Summa", Type::Double, 0, true, false, false, true},  {"Prim", Type::Text, 255, true, false, false, true}};
    return c;
}

const Columns& prices()
{
    static const Columns c{{"ID", Type::Counter},  {"KodProd", Type::Long}, {"ID_Sel", Type::Long},
                           {"ID_Real", Type::Long}, {"Kol", Type::Double},   {"Price", Type::Double},
                           // a markup row's date is written as the text of the day, which a
                           // version's table may keep as text
                           {"Nac", Type::Double},   {"Date", Type::Date, 0, true, false, false, false, AlsoText},
                           {"EdI", Type::Long}};
    return c;
}

const Columns& pointsOfSale()
{
    static const Columns c{{"ID", Type::Counter}, {"l1", Type::Text, 255}};
    return c;
}

const Columns& suppliers()
{
    // The tax numbers an electronic invoice names its seller by; empty for a supplier typed in.
    static const Columns c{{"ID", Type::Counter},
                           {"l1", Type::Text, 255},
                           {"l2", Type::Text, 255},
                           {"ИНН", Type::Text, 12, true, false, true},
                           {"КПП", Type::Text, 9, true, false, true}};
    return c;
}

const Columns& orderTerms()
{
    // What a supplier's product is ordered in: its pack (in the product's unit) and the days it keeps.
    static const Columns c{{"ID", Type::Counter}, {"Поставщик", Type::Long}, {"KodProd", Type::Long}, {"Упаковка", Type::Double}, {"Хранится_Дней", Type::Long}};
    return c;
}

const Columns& expectedReceipts()
{
    // An order sent: what its supplier is to deliver to a store on a day (yyyy-mm-dd), at what price.
    static const Columns c{{"ID", Type::Counter}, {"Store", Type::Long},  {"Поставщик", Type::Long}, {"Дата", Type::Text, 10},
                           {"KodProd", Type::Long}, {"Qty", Type::Double}, {"Price", Type::Double}};
    return c;
}

const Columns& supplierMatches()
{
    // A supplier's line (its code, else its name folded) matched once by hand to a product.
    static const Columns c{{"ID", Type::Counter}, {"Поставщик", Type::Long}, {"Код", Type::Text, 100}, {"Наименование", Type::Text, 255},
                           {"KodProd", Type::Long}};
    return c;
}

// The ID is a plain number here, not a counter: whoever adds a unit supplies it. tablesOf
// therefore asks for a unique index on it, and the table also gets a hidden key.
const Columns& units()
{
    static const Columns c{{"ID", Type::Long}, {"Pref", Type::Text, 20}, {"Koef", Type::Double}};
    return c;
}

const Columns& savedMenu()
{
    // The menu date is kept as the text dd.mm.yyyy the menus are saved and found by, as in
    // the bases of the older program; some of its versions kept it as a date, which the
    // saved menus then follow.
    static const Columns c{{"ID", Type::Counter},
                           {"KodProd", Type::Long},
                           {"Out", Type::Double},
                           {"NameBl", Type::Text, 255},
                           {"Kol", Type::Double},
                           {"Price", Type::Double},
                           {"Brutto", Type::Double},
                           {"Netto", Type::Double},
                           {"SN", Type::Text, 255},
                           {"FN", Type::Text, 255},
                           {"BaseName", Type::Text, 255},
                           {"Date", Type::Text, 10, true, false, false, false, AlsoDate},
                           {"ID_Real", Type::Long},
                           {"NameMenu", Type::Text, 255},
                           {"Code_Dish", Type::Text, 255, true, false, true},
                           {"Реестр_Код", Type::Long, 0, false, false, true},
                           {"Код_Карты", Type::Long, 0, false, false, true},
                           {"Код_Калькуляции", Type::Long, 0, false, false, true},
                           // the portions planned for the dish; NULL where none were given
                           {"Порции", Type::Long, 0, false, false, true}};
    return c;
}

// The columns an older base may lack, in the order they are declared. They come from savedMenu
// itself, so a column marked there needs no second list.
Columns savedMenuUpgrade()
{
    Columns added;
    for (const Column& c : savedMenu())
        if (c.addedLater) added.append(c);
    return added;
}

// The dish name column by which tablesOf indexes the recipe tables.
QStringList recipeKey() { return {QStringLiteral("l1")}; }

// The columns that together find one saved menu. As an index in this order it also serves a search
// by date alone, or by date and ID_Real, but not one by NameMenu alone.
QStringList savedMenuKey() { return {QStringLiteral("Date"), QStringLiteral("ID_Real"), QStringLiteral("NameMenu")}; }

// Cuts a name to a number of UTF-8 bytes without splitting a character. A surrogate pair is
// measured and taken as one. With 63 bytes and Cyrillic letters of 2 bytes, 31 letters make 62 and
// the next would make 64, so the result is 62 bytes long. It stops at the first character that
// does not fit, even if a narrower one follows.
static QString clippedName(const QString& name, int bytes)
{
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size();
        const QString one = pair ? name.mid(i, 2) : name.mid(i, 1);
        const int width = int(one.toUtf8().size());
        if (used + width > bytes) break;
        out += one;
        used += width;
        if (pair) ++i;
    }
    return out;
}

QString fittedName(const QString& whole)
{
    // The server keeps 63 bytes of a name and cuts the rest with a notice: a longer one ends
    // in a short sum of the whole instead, so that two long names stay apart.
    if (whole.toUtf8().size() <= MaxNameBytes) return whole;
    // The sum is taken of the whole name, so it is the same on every run, and names that differ
    // just in their cut ends get different endings.
    const QString sum = QString::fromLatin1(QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    // The 9 bytes are the underscore and the eight hex digits. Forty Cyrillic letters take 80
    // bytes; with a limit of 63 they are cut to 54 bytes, or 27 letters, and the ending brings the
    // name to 63 again.
    return clippedName(whole, MaxNameBytes - 9) + QLatin1Char('_') + sum;
}

// Joins table, columns and suffix: table T with columns a and b gives T_a_b, plus the suffix if
// there is one. Column order is part of the name, so an index on b and a is another index.
QString indexName(const QString& table, const QStringList& columns, const QString& suffix)
{
    return fittedName(table + QLatin1Char('_') + columns.join(QLatin1Char('_')) + suffix);
}

// The names the same index would have without the sum: the full text, and that text cut at the
// byte limit as the server cuts it. For a short name both are equal, and equal to indexName.
QStringList earlierIndexNames(const QString& table, const QStringList& columns, const QString& suffix)
{
    const QString whole = table + QLatin1Char('_') + columns.join(QLatin1Char('_')) + suffix;
    return {whole, clippedName(whole, MaxNameBytes)};
}

// Like the current prices, with the date a price was replaced. tablesOf indexes it by product.
const Columns& priceHistory()
{
    static const Columns c{{"ID", Type::Counter},  {"KodProd", Type::Long}, {"ID_Sel", Type::Long}, {"Kol", Type::Double},
                           {"Price", Type::Double}, {"Nac", Type::Double},   {"Date", Type::Date},   {"EdI", Type::Long},
                           {"Replaced", Type::Date}};
    return c;
}

const Columns& calcRegister()
{
    // The name's folded form is ours: an indexed key that finds a card whatever the case
    // of its name, Cyrillic included, without a collation in the file.
    static const Columns c{{"Код", Type::Counter, 0, false, true},
                           {"Код_Карты", Type::Long},
                           {"Дата", Type::Date},
                           {"Имя_Карты", Type::Text},
                           {"Код_Калькуляции", Type::Long},
                           {RegisterKey, Type::Text, 255, true, false, true}};
    return c;
}

// Two separate indexes, so a card is found quickly by its folded name alone or by its number
// alone.
QList<QStringList> registerIndexes()
{
    return {{QString::fromUtf8(RegisterKey)}, {QStringLiteral("Код_Карты")}};
}

// A folded name may occur more than once in the register, but not twice with the same
// Код_Калькуляции. tablesOf does not use this key: it gives a new register the plain indexes of
// registerIndexes.
QStringList registerUniqueKey() { return {QString::fromUtf8(RegisterKey), QStringLiteral("Код_Калькуляции")}; }

// Case folding does not depend on the system's language: «ЩИ» and «Щи» both give «щи». What is
// stored in the key column and what is searched for must both pass through here, or they will not
// meet.
QString foldedName(const QString& name) { return name.toCaseFolded(); }

const Columns& products()
{
    static const Columns c = [] {
        static const char* const lists[] = {"Список1", "Список2", "Список3", "Список4",  "Список5",  "Список6",
                                            "Список7", "Список8", "Список9", "Список10", "Список11", "Список12"};
        static const char* const losses[] = {"Потери1", "Потери2", "Потери3", "Потери4",  "Потери5",  "Потери6",
                                             "Потери7", "Потери8", "Потери9", "Потери10", "Потери11", "Потери12"};
        Columns cols{{"Код", Type::Long},
                     {"Имя", Type::Text, 255},
                     {"Имя2", Type::Text, 255},
                     {"l72", Type::Integer},
                     {"Out", Type::Double}};
        for (const char* n : lists) cols.append({n, Type::Text, 255});
        for (const char* n : losses) cols.append({n, Type::Double});
        // Not allowed in children's food: the rule that says so ("СанПиН 2.3/2.4.3590-20,
        // приложение 6"); empty: allowed.
        cols.append({ForbiddenForChildren, Type::Text, 255, true, false, true});
        // The group of the children's average daily food set it counts in ("Молоко", "Мясо
        // 1-й категории"), as the food norms name their rows; empty: none.
        cols.append({ProductGroup, Type::Text, 100, true, false, true});
        return cols;
    }();
    return c;
}

const Columns& nutrition()
{
    static const Columns c{{"Код", Type::Long},     {"Белки", Type::Double}, {"Жиры", Type::Double}, {"Углеводы", Type::Double},
                           {"Ккал", Type::Double},  {"A", Type::Double},     {"B1", Type::Double},   {"B2", Type::Double},
                           {"PP", Type::Double},    {"C", Type::Double},     {"Ca", Type::Double},   {"Mg", Type::Double},
                           {"P", Type::Double},     {"Fe", Type::Double},
                           // Vitamin D, potassium, iodine, selenium, fluorine: kept since the
                           // school norms ask for them; an older base gains them empty.
                           {"D", Type::Double, 0, true, false, true}, {"K", Type::Double, 0, true, false, true},
                           {"I", Type::Double, 0, true, false, true}, {"Se", Type::Double, 0, true, false, true},
                           {"F", Type::Double, 0, true, false, true},
                           // The mass of one unit the product is counted in: grams of a piece, a
                           // dozen or a pack, kilograms of a litre; absent: a mass unit only.
                           {"Масса_единицы", Type::Double, 0, true, false, true}};
    return c;
}

// Counts of eaters by date, ID_Real, group and variant. The first two are the index tablesOf gives
// it, and the date text must match the saved menus' form exactly to be found with them.
const Columns& eaters()
{
    // The date as the saved menus keep it, dd.mm.yyyy.
    static const Columns c{{"ID", Type::Counter},         {"Date", Type::Text, 10},    {"ID_Real", Type::Long},    {"Группа", Type::Text, 255},
                           {"Вариант", Type::Text, 255},  {"Количество", Type::Long},  {"Персонал", Type::Long},  {"План", Type::Double}};
    return c;
}

const Columns& storeLedger()
{
    // Dates as yyyy-mm-dd, which sort as dates on either engine.
    static const Columns c{{"ID", Type::Counter},      {"Date", Type::Text, 10},   {"Store", Type::Long},     {"Doc", Type::Text, 100},
                           {"Kind", Type::Text, 20},   {"Number", Type::Text, 40}, {"KodProd", Type::Long},   {"Qty", Type::Double},
                           {"Value", Type::Double},    {"Note", Type::Text, 255},  {"Who", Type::Text, 100},  {"At", Type::Text, 25},
                           // A receipt's batch: its mark, the day it is good until (yyyy-mm-dd), its
                           // veterinary certificate's number; empty for goods received without.
                           {"Партия", Type::Text, 100, true, false, true},
                           {"Годен_До", Type::Text, 10, true, false, true},
                           {"ВСД", Type::Text, 100, true, false, true}};
    return c;
}

const Columns& storeCloses()
{
    static const Columns c{{"ID", Type::Counter}, {"Store", Type::Long}, {"KodProd", Type::Long}, {"Month", Type::Text, 7}, {"Qty", Type::Double}};
    return c;
}

const Columns& norms()
{
    // Dates as yyyy-mm-dd; "До" empty: in force until a later version.
    static const Columns c{{"ID", Type::Counter},          {"Нормы", Type::Text, 255},    {"С", Type::Text, 10},       {"До", Type::Text, 10},
                           {"Раздел", Type::Text, 100},     {"Показатель", Type::Text, 100}, {"Единица", Type::Text, 20}, {"Группа", Type::Text, 50},
                           {"Нижняя", Type::Double},        {"Верхняя", Type::Double},      {"Порядок", Type::Long}};
    return c;
}

const Columns& cycles()
{
    static const Columns c{{"ID", Type::Counter},      {"ID_Real", Type::Long},     {"Название", Type::Text, 255}, {"Группа", Type::Text, 50},
                           {"Сезон", Type::Text, 50},  {"Дней", Type::Long},        {"Суффикс", Type::Text, 20},   {"Школа", Type::Text, 255},
                           {"Утвердил", Type::Text, 255}, {"Должность", Type::Text, 255}, {"Утверждено", Type::Text, 10}};
    return c;
}

const Columns& cycleDishes()
{
    static const Columns c{{"ID", Type::Counter},       {"ID_Real", Type::Long},       {"Цикл", Type::Long},      {"День", Type::Long},
                           {"Прием", Type::Text, 50},    {"Раздел", Type::Text, 50},     {"База", Type::Text, 255}, {"Номер", Type::Text, 50},
                           {"Блюдо", Type::Text, 255},   {"Выход", Type::Text, 50},      {"Порядок", Type::Long}};
    return c;
}

const Columns& cycleDays()
{
    // A school day the cycle serves: the cycle's day on it (0: nothing served that day).
    static const Columns c{{"ID", Type::Counter}, {"ID_Real", Type::Long}, {"Цикл", Type::Long}, {"Дата", Type::Text, 10}, {"День", Type::Long}};
    return c;
}

const Columns& closedMonths()
{
    static const Columns c{{"ID", Type::Counter}, {"Store", Type::Long}, {"Month", Type::Text, 7}, {"At", Type::Text, 25}, {"Who", Type::Text, 100}};
    return c;
}

const Columns& holidays()
{
    static const Columns c{{"ID", Type::Counter}, {"Дата", Type::Text, 10}, {"Примечание", Type::Text, 255}};
    return c;
}

const Columns& storeJournal()
{
    static const Columns c{{"ID", Type::Counter},     {"At", Type::Text, 25},     {"Who", Type::Text, 100}, {"Store", Type::Long},
                           {"Doc", Type::Text, 100},  {"Action", Type::Text, 40}, {"Note", Type::Text, 255}};
    return c;
}

const Columns& menuNutrition()
{
    static const Columns c = [] {
        Columns cols{{"ID", Type::Counter},          {"Date", Type::Text, 10},      {"ID_Real", Type::Long},
                     {"NameMenu", Type::Text, 255},  {"Номер", Type::Long},         {"Code_Dish", Type::Text, 255},
                     {"NameBl", Type::Text, 255}};
        for (const Column& n : nutrition())
            if (QByteArray(n.name) != "Код" && QByteArray(n.name) != "Масса_единицы") cols.append(n);
        cols.append({"Нет_Состава", Type::Memo});
        return cols;
    }();
    return c;
}

const Columns& dishBases()
{
    // Its key is never read: a version's table may lack it.
    static const Columns c{{"ID", Type::Counter, 0, true, false, false, true}, {"BD_Name", Type::Text, 255}, {"BD_Table", Type::Text, 64}};
    return c;
}

const Columns& dishTexts()
{
    static const Columns c{{"ID", Type::Counter},       {"Таблица", Type::Text, 64}, {"Блюдо", Type::Text, 255},
                           {"Раздел", Type::Text, 64},   {"Текст", Type::Memo}};
    return c;
}

const Columns& recipe()
{
    static const Columns c = [] {
        static const char* const names[] = {"l1",  "l2",  "l3",  "l4",  "l5",  "l6",  "l7",
                                            "l8",  "l9",  "l10", "l11", "l12", "l13", "l14",
                                            "l15", "l16", "l17", "l18", "l19", "l20", "l21"};
        // l4 to l12 are neither read nor needed by a reader: a version's table may lack them.
        Columns cols;
        for (int i = 0; i < 21; ++i) cols.append({names[i], Type::Text, 255, true, false, false, i >= 3 && i <= 11});
        return cols;
    }();
    return c;
}

QList<Table> tablesOf(Base base, const Paths& p, const QStringList& recipeTables)
{
    QList<Table> t;
    switch (base) {
    case Base::Costing:
        t = {{p.tbNakl, invoices(), {}},
             {p.tbProdCalc, prices(), {}},
             {p.tbReal, pointsOfSale(), {}},
             {p.Table_Client, suppliers(), {}},
             {p.tbEDI, units(), {QStringLiteral("ID")}},
             {p.tbMenu, savedMenu(), {}, {savedMenuKey()}},
             {QString::fromUtf8(RegisterTable), calcRegister(), {}, registerIndexes()},
             {QString::fromUtf8(PriceHistoryTable), priceHistory(), {}, {{QStringLiteral("KodProd")}}},
             {QString::fromUtf8(MenuNutritionTable), menuNutrition(), {},
              {{QStringLiteral("Date"), QStringLiteral("ID_Real"), QStringLiteral("NameMenu")}}},
             {QString::fromUtf8(EatersTable), eaters(), {}, {{QStringLiteral("Date"), QStringLiteral("ID_Real")}}},
             {QString::fromUtf8(StoreTable), storeLedger(), {},
              {{QStringLiteral("Store"), QStringLiteral("KodProd"), QStringLiteral("Date")},
               {QStringLiteral("Store"), QStringLiteral("Date")},
               {QStringLiteral("Store"), QStringLiteral("Doc")}}},
             {QString::fromUtf8(StoreJournalTable), storeJournal(), {}, {{QStringLiteral("Store")}}},
             {QString::fromUtf8(StoreClosesTable), storeCloses(), {}, {{QStringLiteral("Store"), QStringLiteral("KodProd"), QStringLiteral("Month")}}},
             {QString::fromUtf8(NormsTable), norms(), {}, {{QStringLiteral("С")}}},
             {QString::fromUtf8(CyclesTable), cycles(), {}, {{QStringLiteral("ID_Real")}}},
             {QString::fromUtf8(CycleDishesTable), cycleDishes(), {}, {{QStringLiteral("Цикл"), QStringLiteral("День")}}},
             {QString::fromUtf8(CycleDaysTable), cycleDays(), {}, {{QStringLiteral("Цикл"), QStringLiteral("Дата")}, {QStringLiteral("Дата")}}},
             {QString::fromUtf8(HolidaysTable), holidays(), {}, {{QStringLiteral("Дата")}}},
             {QString::fromUtf8(ClosedMonthsTable), closedMonths(), {}, {{QStringLiteral("Store"), QStringLiteral("Month")}}},
             {QString::fromUtf8(SupplierMatchesTable), supplierMatches(), {}, {{QStringLiteral("Поставщик")}}},
             {QString::fromUtf8(OrderTermsTable), orderTerms(), {}, {{QStringLiteral("Поставщик"), QStringLiteral("KodProd")}}},
             {QString::fromUtf8(OrdersTable), expectedReceipts(), {}, {{QStringLiteral("Store"), QStringLiteral("Поставщик"), QStringLiteral("Дата")}}}};
        // Prices are looked up by product on every line of every costing.
        for (Table& table : t)
            if (table.name == p.tbProdCalc) table.indexes.append(QStringList{QStringLiteral("KodProd")});
        break;
    case Base::Products:
        t = {{p.tbProd, products(), {QStringLiteral("Код")}}, {QString::fromUtf8(NutritionTable), nutrition(), {QStringLiteral("Код")}}};
        break;
    case Base::DishCatalogue:
        t = {{p.Table_Bl_Bases, dishBases(), {}},
             {QString::fromUtf8(DishTextsTable), dishTexts(), {}, {{QStringLiteral("Таблица"), QStringLiteral("Блюдо")}}}};
        for (const QString& r : recipeTables) t.append({r, recipe(), {}, {recipeKey()}});
        break;
    }
    return t;
}

// Reads a kind from a column's declared type by the words in it; the first match wins, so the
// order of the tests matters. BIGINT gives Integer, DOUBLE PRECISION Real, TIMESTAMP Date and
// VARCHAR(255) Text. A type with none of the words, NUMERIC or an empty one, gives Untyped, which
// fitProblem accepts for any column.
Kind kindOfDecl(const QString& declType)
{
    const QString t = declType.toUpper();
    if (t.contains(QLatin1String("INT"))) return Kind::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) return Kind::Real;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return Kind::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))) return Kind::Text;
    if (t.contains(QLatin1String("BLOB"))) return Kind::Blob;
    return Kind::Untyped;
}

namespace {
// Kinds that read into one another: whole and fractional numbers are one family (the older
// program's versions declared some numbers either way).
int familyOf(Kind k)
{
    switch (k) {
    case Kind::Counter:
    case Kind::Integer:
    case Kind::Real: return 1;
    case Kind::Text: return 2;
    case Kind::Date: return 3;
    case Kind::Blob: return 4;
    case Kind::Untyped: return 0;
    }
    return 0;
}

// The word for a family in the message of fitProblem, in a form that follows «хранит».
QString familyWord(Kind k)
{
    switch (familyOf(k)) {
    case 1: return QStringLiteral("числа");
    case 2: return QStringLiteral("текст");
    case 3: return QStringLiteral("даты");
    case 4: return QStringLiteral("двоичные данные");
    }
    return QStringLiteral("что угодно");
}
} // namespace

QString fitProblem(const Columns& declared, const QList<StoredColumn>& stored)
{
    int last = -1;
    QString lastName;
    for (const Column& c : declared) {
        int at = -1;
        for (int i = 0; i < stored.size(); ++i)
            if (stored[i].name.compare(c.qname(), Qt::CaseInsensitive) == 0) at = i;
        // Later versions' columns are added where a base lacks them; a column the program
        // reads and no version went without is gone (or renamed): every figure read from the
        // table would come out empty.
        if (at < 0) {
            if (c.addedLater || c.optional) continue;
            return QStringLiteral("нет столбца ") + c.qname();
        }
        const Kind want = kindOf(c.type), have = stored[at].kind;
        const int f = familyOf(have);
        const bool written = f == 0 || f == familyOf(want) || (c.also & AlsoText && f == familyOf(Kind::Text)) ||
                             (c.also & AlsoDate && f == familyOf(Kind::Date));
        if (!written)
            return QStringLiteral("столбец ") + c.qname() + QStringLiteral(" хранит ") + familyWord(have) + QStringLiteral(", а должен хранить ") +
                   familyWord(want);
        // Columns of later versions are added at the end, in whatever order a base got them.
        if (c.addedLater) continue;
        if (at < last) return QStringLiteral("столбцы ") + lastName + QStringLiteral(" и ") + c.qname() + QStringLiteral(" стоят не в своём порядке");
        last = at;
        lastName = c.qname();
    }
    return {};
}

namespace {
// Each product's balance at the end of each month it moved in, summed from the ledger.
QString ledgerCloses()
{
    return QStringLiteral("SELECT \"Store\", \"KodProd\", m, sum(q) OVER (PARTITION BY \"Store\", \"KodProd\" ORDER BY m) AS c FROM (SELECT \"Store\", "
                          "\"KodProd\", substr(\"Date\", 1, 7) AS m, sum(\"Qty\") AS q FROM \"Склад\" GROUP BY \"Store\", \"KodProd\", substr(\"Date\", 1, 7)) x");
}
} // namespace
QStringList Store_Closes_From_Ledger()
{
    return {QStringLiteral("DELETE FROM \"Остатки_Склада\""), QStringLiteral("INSERT INTO \"Остатки_Склада\" (\"Store\", \"KodProd\", \"Month\", \"Qty\") ") + ledgerCloses()};
}

QString Store_Closes_Disagree()
{
    const QString kept = QStringLiteral("SELECT \"Store\", \"KodProd\", \"Month\", round(\"Qty\", 6) FROM \"Остатки_Склада\"");
    const QString made = QStringLiteral("SELECT \"Store\", \"KodProd\", m, round(c, 6) FROM (") + ledgerCloses() + QStringLiteral(") y");
    return QStringLiteral("SELECT 1 FROM (") + kept + QStringLiteral(" EXCEPT ") + made + QStringLiteral(") a UNION ALL SELECT 1 FROM (") + made +
           QStringLiteral(" EXCEPT ") + kept + QStringLiteral(") b LIMIT 1");
}

bool madeByTheProgram(const QString& table)
{
    for (const char* own : {RegisterTable, PriceHistoryTable, MenuNutritionTable, NutritionTable, DishTextsTable, EatersTable, StoreTable, StoreJournalTable,
                            StoreClosesTable, NormsTable, CyclesTable, CycleDishesTable, CycleDaysTable, HolidaysTable, ClosedMonthsTable, SupplierMatchesTable, OrderTermsTable, OrdersTable})
        if (table == QString::fromUtf8(own)) return true;
    return false;
}

// Creates one table, then its plain indexes, then the unique ones, and stops at the first failure
// with the engine's error in err. What was made by then is not undone here: the caller is to hold
// a transaction, as createBase does.
bool createTable(QSqlDatabase& db, const Table& t, db::EngineError* err)
{
    if (!db::engine::exec(db, createTableSql(t.name, t.columns), {}, err)) return false;
    for (const QStringList& cols : t.indexes) {
        QStringList quoted;
        for (const QString& c : cols) quoted.append(db::engine::quoteId(c));
        if (!db::engine::exec(db,
                              QStringLiteral("CREATE INDEX ") + db::engine::quoteId(indexName(t.name, cols)) + QStringLiteral(" ON ") +
                                  db::engine::quoteId(t.name) + QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) +
                                  QLatin1Char(')'),
                              {}, err))
            return false;
    }
    // One unique index per column, so each column must be unique by itself, not in combination
    // with the others.
    for (const QString& col : t.uniqueColumns) {
        const QString index = t.name + QLatin1Char('_') + col;
        if (!db::engine::exec(db,
                              QStringLiteral("CREATE UNIQUE INDEX ") + db::engine::quoteId(index) + QStringLiteral(" ON ") +
                                  db::engine::quoteId(t.name) + QStringLiteral(" (") + db::engine::quoteId(col) +
                                  QLatin1Char(')'),
                              {}, err))
            return false;
    }
    return true;
}

// Makes a new base file with its tables and returns true only after the commit. A file already
// there is refused and left alone. On a later failure the new file is removed.
bool createBase(const QString& file, Base base, const Paths& p, const QStringList& recipeTables, db::EngineError* err)
{
    if (QFile::exists(file)) {
        if (err) *err = {1, QStringLiteral("file exists: ") + file};
        return false; // never touch a base that is there
    }
    // The file's path is part of the connection name, so making two different files does not meet
    // on one connection.
    const QString conn = QStringLiteral("schema-create-") + file;
    bool ok = false;
    {
        // The inner block ends the life of this handle before the connection is closed by name
        // below: Qt wants no handle left when a named connection is removed.
        QSqlDatabase db = db::engine::create(file, conn, err);
        if (db.isOpen()) {
            ok = db.transaction();
            QStringList done;
            for (const Table& t : tablesOf(base, p, recipeTables)) {
                // Two settings may name one table (the prices and the points of sale read one key).
                if (!ok || done.contains(t.name, Qt::CaseInsensitive)) continue;
                // The first description of a name wins. In the costing base the prices stand
                // before the points of sale, so a table named by both gets the price columns.
                // After a failure the remaining tables are skipped.
                ok = createTable(db, t, err);
                done.append(t.name);
            }
            // A failure in any table rolls back the whole base. The comma expression rolls back
            // and then yields false; a failed commit gives false as well.
            ok = ok ? db.commit() : (db.rollback(), false);
            db.close();
        }
    }
    db::engine::close(conn);
    // A half-made file left behind would be refused as existing at the next attempt. It is removed
    // after the connection is closed, since an open file cannot be deleted on Windows.
    if (!ok) QFile::remove(file);
    return ok;
}

} // namespace schema
