#pragma once
// The kitchen's own recipes: dish bases and their dishes read and written in the recipe
// tables of the dish-base catalogue (connection 3), in the coded form every reader of those
// tables expects (a header row and a row per line, every text in the digit coding of the
// installation's offset). A dish edited here is costed, carded and saved exactly as one
// carried over from the older program.
//
// A line names a product of the product base or, as a semi-finished product (a broth, a
// dough, a sauce), another dish of the bases: its rows keep the "pro" kind and an empty
// product code, and column l19, which product rows leave empty, holds the coded name of the
// recipe table of that dish (whose name is the line's full name).

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace recipes {

struct DishBase {
    int ordinal = 0; // its place in the dish-bases table, from 1
    QString title;   // BD_Name
    QString table;   // BD_Table
};
// Every dish base in the table's natural order.
QList<DishBase> Dish_Bases();
// The base whose recipe table is table (its ordinal 0 when there is none).
DishBase Base_Of(const QString& table);
// The first base titled title, as the dish-base tree names it (its ordinal 0 when there is none).
DishBase Base_Titled(const QString& title);

struct Line {
    QString code;      // the product's code as the recipe keeps it ("3"); empty on a semi-finished line
    QString shortName; // l20
    QString fullName;  // l21; a semi-finished line: the name of its dish
    QString unit = QStringLiteral("кг");
    double gross = 0; // kg, for the dish's own output
    double net = 0;
    int variant = 0;  // the product's processing variant (its slot, 1 to 12); 0: the standard one
    QString subTable; // a semi-finished line: the recipe table of its dish
    bool semiFinished() const { return !subTable.isEmpty(); }
};

struct Dish {
    QString name;
    QString output; // as written: "150/50"
    QString code;   // its number in the collection; empty: none
    QList<Line> lines;
    bool operator==(const Dish& o) const;
};
bool operator==(const Line& a, const Line& b);

// The dishes of a base as the dish-base tree lists them (by coded name): name and output.
struct Listed {
    QString name;
    QString output;
};
QList<Listed> Dish_List(const QString& table);
// Each dish's number in the collection by its name, as the base keeps them: a name kept
// twice with two numbers has both; a dish without a number none.
QHash<QString, QStringList> Dish_Codes(const QString& table);
// The number of a semi-finished line's dish: of its own base where the line keeps it, else of
// the one base that has a dish of that name; empty where none or two do.
QString Semi_Finished_Number(const QString& table, const QString& name);
// The product rows of a dish as the dish-base tree lists them: full name and net weight
// as kept (text), in the table's order; none when the table is not there.
struct ShownLine {
    QString fullName;
    QString net;
};
QList<ShownLine> Shown_Lines(const QString& table, const QString& name);
// A dish as stored; nothing (with why) when the base has no such dish.
std::optional<Dish> Read_Dish(const QString& table, const QString& name, QString* why = nullptr);

// Every dish of a base that has its header row, in the order of their coded names (as
// Dish_List), read at once.
QList<Dish> Read_Dishes(const QString& table);
// What keeps a dish from being stored, every fault named: texts outside Windows-1251 (the
// character and where), an empty or taken name (oldName: the dish's name before the edit,
// empty for a new one), an output that is no number or 0, a line without a product, a
// product the base lacks, a weight negative or no number, net above gross, a
// semi-finished product the bases lack or that contains this dish at any depth.
// known: what a check of many dishes has read once (else each is looked up): the codes of the
// product base, the dish names of each base, and dishes of the same batch not stored yet,
// which semi-finished lines may name.
struct Known {
    QSet<QString> products;
    QHash<QString, QSet<QString>> names;  // by recipe table
    QHash<QString, Dish> pending;         // by table + "\x1f" + name
    bool unweighedAllowed = false;        // a line of gross and net 0 (as older bases keep some) passes
    std::optional<Dish> find(const QString& table, const QString& name) const;
};
QStringList Dish_Problems(const QString& table, const Dish& dish, const QString& oldName = {}, const Known* known = nullptr);

enum class Stored { Done, Refused, Changed, Failed };
struct Outcome {
    Stored result = Stored::Failed;
    QString why;        // the faults (Refused), what changed (Changed) or the engine's words (Failed)
    std::optional<Dish> now; // Changed: the dish as another workstation left it (nothing: deleted)
};
// Stores a dish in one transaction under the catalogue's write lock, replacing the rows of
// oldName (a rename too) or adding it when oldName is empty; semi-finished lines naming
// oldName are renamed with it. shown: the dish as read before the edit; when the base no
// longer holds exactly that (another workstation stored or deleted it meanwhile), nothing is
// written and the outcome is Changed, unless overwrite.
// texts: the card's texts by section, stored in the same transaction (an empty one removed).
Outcome Save_Dish(const QString& table, const Dish& dish, const QString& oldName = {}, const std::optional<Dish>& shown = {},
                  bool overwrite = false, const QHash<QString, QString>* texts = nullptr);
// Many dishes checked already by Dish_Problems, stored in one transaction: each added, or
// replacing the dish of its name when replace; nothing is stored when one fails.
struct Batched {
    QString table;
    Dish dish;
    bool replace = false;
};
Outcome Save_Dishes(const QList<Batched>& dishes);
// The same with new bases made in that transaction (titles): a dish whose table, or a line
// whose semi-finished table, is NewBaseMark + a title goes into the base made for it; made
// tells each title's table. A failure leaves neither the bases nor the dishes.
inline const QString NewBaseMark = QStringLiteral("\x1e");
Outcome Save_Dishes(const QList<Batched>& dishes, const QStringList& newBases, QHash<QString, QString>* made);
// Deletes a dish's rows and its texts; false with why.
bool Delete_Dish(const QString& table, const QString& name, QString* why);
// A copy of a dish in the same or another base under a name of its own.
Outcome Copy_Dish(const QString& fromTable, const QString& name, const QString& toTable, const QString& newName);
// The semi-finished lines of every base that name this dish (table + name): "База: Блюдо".
QStringList Dishes_Using(const QString& table, const QString& name);

// A new dish base: a row of the dish-bases table and a recipe table of its own with every
// column a recipe table has; the table's name is made free (bl_001, bl_002, …).
bool Add_Base(const QString& title, QString* table, QString* why);
// The collection of recipes a base's dishes come from, a property of the base: its title and
// year, as ТК, ТТК and ОП-1 print them.
struct Collection {
    QString title, year;
};
Collection Base_Collection(const QString& table);
// Stored as given (empty: none); a year that is not four digits is refused, with why.
bool Save_Base_Collection(const QString& table, const Collection& c, QString* why);
// "Сборник рецептур блюд, 2017"; the title alone without a year; empty without a title.
QString Collection_Text(const QString& table);
bool Rename_Base(const QString& table, const QString& title, QString* why);
struct BaseUse {
    int dishes = 0;
    int menus = 0; // saved menus (date, point of sale, variant) with a dish of the base
};
BaseUse Base_Use(const QString& table);
// The base's row and its recipe table go; saved menus stay as they are.
bool Delete_Base(const QString& table, QString* why);

// The texts of a dish's technological card, kept beside the recipe (table "Тексты_Блюд" of
// the catalogue), by section: "Сборник", "Технология", "Качество", "Оформление",
// "Область_применения", "Требования_к_сырью", "Показатели_качества", "Раздел" (the school file's
// section of the dish).
QString Dish_Text(const QString& table, const QString& dish, const QString& section);
bool Save_Dish_Text(const QString& table, const QString& dish, const QString& section, const QString& text, QString* why);
QStringList Text_Sections();

// The first character of text that Windows-1251 cannot hold, or a null QChar.
QChar Outside_1251(const QString& text);

// Numbers as recipes keep them: a point, no exponent, no trailing zeros ("0.0535").
QString Weight_Text(double kg);

} // namespace recipes
