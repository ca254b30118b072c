#pragma once
// Costing a dish as it is put on the menu: its recipe scaled to the output asked for,
// every line priced for the point of sale, seasonal products corrected for the month,
// the costing recorded in the card register, the dish appended to the menu variant.

#include "core/app/prompts.h"
#include "core/model/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Puts dish strNameBl of the recipe table strNameBase on variant lngNumMenu of menu, costed for
// point of sale lngKodReal. dblNewOut 0 means the recipe's own output and is set to it.
// selectedNodeText is the dish's text in the dish-base tree ("Борщ     [250/10]"), the
// last place an output is looked for. Without record the costing is not numbered in the
// card register (a trial costing: the register stays as it was).
struct Menu;
void Add_Bludo_To_Menu(Menu& menu, const QString& strNameBl, const QString& strNameBase, double& dblNewOut, qint32 lngNumMenu,
                       qint32 lngKodReal, const QString& selectedNodeText, bool record = true);

// The cost of netKg of the semi-finished dish name of recipe table table: its recipe scaled
// from its output to that net weight, every line priced for point of sale point as a
// costing prices it (the month's seasonal values too), semi-finished lines in turn. A chain
// that comes back to a dish already on it (through: the dishes above) costs 0, as does a
// dish the bases lack; reason then says why (and names a line without price).
double Semi_Finished_Cost(const QString& table, const QString& name, double netKg, qint32 point, QString* reason = nullptr,
                          QStringList* through = nullptr);

// The month whose seasonal values apply: the system clock's, unless a test fixed one.
int Costing_Month();
// Of each product code: whether it is seasonal (l72) and its retention in month (percent),
// from its first row in the base's order, in one read; codes the base lacks are not there.
QHash<int, QPair<QVariant, QVariant>> Season_Values(const QVariantList& codes, int month);
void setCostingMonth(int month); // 0: the clock again

// The seasonal rule, once (costing, semi-finished products and the requisition): a product
// kept seasonal (l72 = 1) is weighed in a month at the gross that leaves the line's net at
// that month's retention, the percent of the gross left as net; any other keeps the
// recipe's gross. A seasonal product without a value for the month cannot be weighed: the
// caller says so or keeps the recipe's gross, as its work allows.
enum class Season { AsRecipe, ByMonth, NoValue };
Season Seasonal_Gross(const QVariant& seasonal, const QVariant& retention, double net, double* gross);

// The step in the middle of a costing, without the bases: recipe rows scaled to an output,
// then priced and corrected for the season from what was read for them beforehand.
namespace costing {

// A product row of a recipe, its texts decoded.
struct RecipeRow {
    QString kod, fullName, brutto, netto, shortName, semiTable, unit;
};
// A box the step asks to show, in the order it met it.
struct Notice {
    QString text;
    bool error = false; // the common error box (module and procedure), else a message box
    prompts::Icon icon = prompts::Icon::None;
    QString module, procedure;
};
// The lines of a dish (its name, recipe table) scaled from recipeOut to out: gross and net kg
// of one dish. A weight that is no number counts 0; a line without gross takes its net.
QList<clsProds> Scale_Lines(const QList<RecipeRow>& rows, double out, double recipeOut, const QString& dish, const QString& table,
                            QList<Notice>* notices);

// What the bases say of one scaled line, read before it is costed.
struct LineFacts {
    double perKg = 0;     // the product's price a kg for the point of sale
    double semiCost = 0;  // a semi-finished line: the cost of its recipe at the line's net
    QString semiGap;      // a semi-finished line: why it costs nothing or too little
    QString priceGap;     // a product line costed at 0: why it has no price
    bool inProducts = false; // its product is in the product base
    QVariant seasonal, retention; // l72 and this month's retention, as stored
};
// The lines priced (cost En of one dish), then the gross weight of seasonal products taken
// from this month's retention: the lines without a price with why (said once, at the end).
struct Costed {
    QStringList unpriced;
};
Costed Cost_Lines(QList<clsProds>& lines, const QList<LineFacts>& facts, QList<Notice>* notices);

} // namespace costing

