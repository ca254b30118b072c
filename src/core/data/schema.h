#pragma once
// One declaration of every table and column of the three bases. Empty bases, the
// upgrade of older bases and the checks of imported ones all come from here.

#include "core/data/bases.h"
#include "core/data/engine.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Paths;

namespace schema {

// Column kinds as the old engine knew them.
enum class Type { Counter, Long, Integer, Byte, Boolean, Double, Single, Currency, Text, Memo, Date, Binary };

struct Column {
    const char* name;
    Type type;
    int size = 0; // text length; 0 for the engine's default
    bool allowZeroLength = true;
    bool required = false;
    // A column the older program's bases lack: added to them when they are opened.
    bool addedLater = false;
    // A column the program never reads that other versions' bases may lack.
    bool optional = false;
    // Kinds older versions also wrote it as, besides its own (AlsoText, AlsoDate).
    int also = 0;
    QString qname() const { return QString::fromUtf8(name); }
};
using Columns = QList<Column>;
enum Also { AlsoText = 1, AlsoDate = 2 };

struct Table {
    QString name;
    Columns columns;
    QStringList uniqueColumns; // a unique index on each
    QList<QStringList> indexes; // plain indexes over these columns
};

db::engine::Kind kindOf(Type t);
// The old engine's type code (4 Long, 8 Date, 10 Text, ...).
int daoTypeOf(Type t);
db::engine::Kind kindOfDao(int daoType);
QString columnSql(const Column& c);
// CREATE TABLE for name with these columns; a table without a counter gets the hidden key.
QString createTableSql(const QString& name, const Columns& columns);

inline constexpr const char* RegisterTable = "Реестр_Калькуляций";
// Written by the importer where a known table's definition was found damaged (table, why):
// the program refuses the base as damaged.
inline constexpr const char* ImportRemarksTable = "Замечания_Переноса";
// The values a supply row had before a later supply of the same supplier replaced them.
inline constexpr const char* PriceHistoryTable = "История_Цен";
const Columns& priceHistory();
inline constexpr const char* RegisterKey = "Ключ_Имени";
// The register's indexes: by the folded name, by card number.
QList<QStringList> registerIndexes();
// A costing number is given once per name: a unique index over both, a second net under the
// register's lock (bases whose older rows break it go without).
QStringList registerUniqueKey();
// The folded form of a dish name that the register finds its card by.
QString foldedName(const QString& name);
// The column a recipe table's rows are found by (the coded dish name).
QStringList recipeKey();

// Costing base (connection 1).
const Columns& invoices();
const Columns& prices();
const Columns& pointsOfSale();
const Columns& suppliers();
const Columns& units();
const Columns& savedMenu();
// The saved-menu columns that bases of older versions lack, in the order they are added.
Columns savedMenuUpgrade();
// The columns a saved menu is looked up by (date, point of sale, variant): indexed, as
// saved menus pile up day after day.
QStringList savedMenuKey();
// The name of the plain index of a table over columns.
// The name of an index of a table's columns, within the 63 bytes the server keeps of a name.
constexpr int MaxNameBytes = 63;
// A name of ours as the server keeps it whole: at most 63 bytes.
QString fittedName(const QString& whole);
QString indexName(const QString& table, const QStringList& columns, const QString& suffix = {});
// The names such an index may have been made under before (whole, or as the server cut it).
QStringList earlierIndexNames(const QString& table, const QStringList& columns, const QString& suffix = {});
const Columns& calcRegister();
// Product base (connection 2).
const Columns& products();
// The products' column naming the rule that keeps a product out of children's food.
inline constexpr const char* ForbiddenForChildren = "Запрет_Детям";
// The products' column naming the group of the daily food set the product counts in.
inline constexpr const char* ProductGroup = "Группа_Продуктов";
// The composition per 100 g of a product's edible part, keyed by the product's code.
inline constexpr const char* NutritionTable = "Состав_Продуктов";
const Columns& nutrition();
// What each dish of a saved menu gave to eat as it was saved, so that a menu read back shows
// the values it was saved with, whatever the compositions became since.
inline constexpr const char* MenuNutritionTable = "Пищевая_Ценность_Меню";
// The eaters of a day at a point of sale, by group, for its requisition.
inline constexpr const char* EatersTable = "Довольствующиеся";
// The store's ledger (a row per product of each posted document) and its journal.
inline constexpr const char* StoreTable = "Склад";
inline constexpr const char* StoreJournalTable = "Журнал_Склада";
// Each product's balance in a store at the end of each month it moved in (yyyy-mm), kept in
// the posting's transaction so that a posting reads a month of the ledger, not its years;
// made anew from the ledger, which stays the truth, whenever they disagree.
inline constexpr const char* StoreClosesTable = "Остатки_Склада";
// The food norms in force, by the day they apply from: a row per figure of a version (a section,
// an indicator, its unit, an age group, the band's low and high ends).
inline constexpr const char* NormsTable = "Нормы_Питания";
// A school's cycle menus: the cycle, its dishes by cycle day and meal, the school days it is
// laid on (a day moved or replaced kept as its own row), and the holidays and breaks skipped.
inline constexpr const char* CyclesTable = "Циклы_Меню";
inline constexpr const char* CycleDishesTable = "Цикл_Блюда";
inline constexpr const char* CycleDaysTable = "Цикл_Календарь";
inline constexpr const char* HolidaysTable = "Выходные_Дни";
// The lines of suppliers' electronic invoices matched by hand to products, kept for the next.
inline constexpr const char* SupplierMatchesTable = "Сопоставления_Поставщиков";
// What a supplier's product is ordered in (its pack, the days it keeps), and the orders sent.
inline constexpr const char* OrderTermsTable = "Условия_Заказа";
inline constexpr const char* OrdersTable = "Заказы";
// A store's months closed once their accumulating statement was handed over: no posting is
// dated in them until one is reopened.
inline constexpr const char* ClosedMonthsTable = "Закрытые_Месяцы";
// The statements that make every month close anew from the ledger, on either engine.
QStringList Store_Closes_From_Ledger();
// A query that gives a row where the closes kept and the ledger disagree (none: they agree).
QString Store_Closes_Disagree();
const Columns& menuNutrition();
// Dish-base catalogue (connection 3): the list of bases and the columns of every recipe table.
const Columns& dishBases();
const Columns& recipe();
// The texts of a dish's technological card (and its other properties), by recipe table, dish
// and section, kept beside the recipes in plain text.
inline constexpr const char* DishTextsTable = "Тексты_Блюд";
const Columns& dishTexts();

using Base = db::Base;

// The tables of a base under the names in force; the catalogue also holds the recipe tables named.
QList<Table> tablesOf(Base base, const Paths& p, const QStringList& recipeTables = {});

// The kind of a column as a base declares it ("INTEGER", "DATETIME", the server's types as
// the layer names them); Untyped where the base does not say.
db::engine::Kind kindOfDecl(const QString& declType);
// A column as a base holds it.
struct StoredColumn {
    QString name;
    db::engine::Kind kind = db::engine::Kind::Untyped;
};
// Why a stored table cannot be read as its declaration: a declared column missing (unless
// later versions added it or the program never reads it), one whose kind is neither of the
// declared family (numbers, texts, dates, bytes) nor one older versions wrote it as, or
// declared columns in another order (those added in later versions come at the end in any
// order). Columns the declaration does not know are fine. Empty when it fits.
QString fitProblem(const Columns& declared, const QList<StoredColumn>& stored);
// The tables the program makes itself where a base lacks them (the others are named by the
// settings and must be there).
bool madeByTheProgram(const QString& table);

bool createTable(QSqlDatabase& db, const Table& t, db::EngineError* err);
// Creates a new base file with every table of its kind, empty. The file must not exist.
bool createBase(const QString& file, Base base, const Paths& p, const QStringList& recipeTables, db::EngineError* err);

} // namespace schema
