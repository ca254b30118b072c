#pragma once
// The technological card (ТК) of a dish and the technical-technological card (ТТК) of a
// kitchen's own dish: the approval block, the dish's name and numbers, the recipe for one
// portion and for a number of portions (gross and net), a semi-finished product's own
// composition beneath its line, the output, what a portion gives to eat, and the dish's own
// texts (technology, quality, serving and the rest), written into the templates tk.xlt and
// ttk.xlt where the settings "Documents\TK" and "Documents\TTK" say.

#include "core/costing/nutrition.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace docs {

class Spreadsheet;

enum class TechForm { TK, TTK };

// A row of the card's recipe table for one portion: its weights in its own unit (kg unless the
// recipe counts the product otherwise) and the grams one of that unit weighs (kg and g as
// they are, a litre by the product's density, a piece or a dozen by its mass of one); no
// grams where that mass is not known.
struct TechRow {
    // Mass: a semi-finished product's own masses (of what goes into it, and its output), or the
    // dish's before its last step: net grams only.
    enum Kind { Product, SemiFinished, Mass } kind = Product;
    int depth = 0; // 0: a line of the dish; 1 and on: the composition of the semi-finished line above
    QString name;
    double gross = 0, net = 0;
    QString unit = QStringLiteral("кг");
    std::optional<double> gramsPerUnit = 1000;
};

struct TechCard {
    QString table, dish;
    QString number;       // the card's number: the dish's number in its collection
    QString collection;   // the text "Сборник", else its base's collection and year
    QString output;       // as written: "150/50"
    double outputGrams = 0;
    QList<TechRow> rows;
    nutrition::Dish nutrition; // one portion, semi-finished lines expanded
    QHash<QString, QString> texts; // by section of recipes::Text_Sections
    QStringList problems;          // semi-finished products that could not be expanded, said once
};

// The card of a stored dish; nothing (with why) when there is no such dish.
std::optional<TechCard> Tech_Card(const QString& table, const QString& dish, QString* why);

// The products whose vitamins or minerals have no figure, each with those it lacks; empty when
// every figure is known.
QString Lacking_Said(const nutrition::Dish& d);

// The lines of a text at most width characters long, broken between words; empty lines kept.
QStringList Wrapped(const QString& text, int width);

struct TechLayout {
    TechForm form = TechForm::TK;
    QString orgCell, numberCell, dishCell, recipeCell, collectionCell;
    // The title, its number after "№", over the row: a number in a cell of its own beside it
    // cut the title short. With numberCell set, the number goes there instead.
    QString titleCell;
    int firstRow = 15;
    QString signature;
    QString rawText; // ТТК: section 2 when the dish has none of its own
    QString organisation;
};
TechLayout readTechLayout(TechForm form);
// The template of the form: tk.xlt or ttk.xlt in the templates folder.
QString techTemplate(TechForm form);

struct TechSheet {
    QString sheet;
    bool addSheet = false;
    bool show = true;
};
// Writes one card; portions: the second column of the recipe table.
void writeTechCard(Spreadsheet* app, const TechLayout& layout, const TechCard& card, int portions, const TechSheet& sheet);

struct TechDish {
    QString table, dish;
};
// Cards of many dishes as one workbook, a sheet each, with progress and Cancel; answers how
// many were written. Shown at the end, or, with pdf, saved there (false with why).
int Preview_Tech_Cards(const QList<TechDish>& dishes, TechForm form, int portions);
bool Tech_Cards_To_Pdf(const QList<TechDish>& dishes, TechForm form, int portions, const QString& file, QString* why);

} // namespace docs
