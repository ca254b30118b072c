#pragma once
// The day's requisition as a document, in one of two forms chosen in the preferences:
// - the menu-requisition of a budget institution (form 0504202 of order No. 52н of
//   30.03.2015): the approval block, the number and date, the institution, its department and
//   the materially responsible person, the eater groups with their planned and actual cost,
//   then the products (name, code, unit) against a pair of columns per dish (one portion and
//   all the portions, under the dish's portions and output), the staff's column, the total
//   issued, and the columns of the later operations «Дозаказ» and «Возврат»;
// - a plain requisition to the store (commercial kitchens): the products issued, their
//   quantities, prices and sums, and the total.
// Both are written cell by cell into the template req.xlt; the storekeeper's table goes to a
// CSV file of its own.

#include "core/store/ledger.h"
#include "core/store/requisition.h"

#include <QList>
#include <QtGlobal>

#include <optional>
#include <QString>

namespace docs {

class Spreadsheet;

enum class RequisitionForm { Budget, Store };
// The form the preferences choose ("RequisitionForm": "0" form 0504202, "1" the store's).
RequisitionForm Preferred_Requisition_Form();

// One eater group of the day, as the form's header table lists it.
struct EaterRow {
    QString group;
    double plannedDay = 0;  // planned cost of one day for one eater, rub; 0: none planned
    int eaters = 0;         // eaters at that cost
    int staff = 0;          // staff served
    double actual = 0;      // actual cost, rub
    bool actualKnown = false;
};

struct RequisitionHeader {
    QString number; // empty: a line to write it on
    QString organisation, department, person;
    QList<EaterRow> eaters; // none: a row per variant with its actual cost
    // The actual cost's prices, a product each (as in the requisition): the store's valuation of
    // the posted issue, else the menu's; and the line that says which.
    QList<double> prices;
    bool posted = false;
    QString pricesSaid;
    // The staff served, by dish (its place in the requisition), whose products go into the
    // form's own column; their cost, a row of its own.
    QHash<int, int> staffByDish;
    int staff = 0;
    double staffActual = 0;
    QStringList remarks; // portions that are not the eaters and staff given for them
};
// The header from the preferences, for the requisition's point of sale: its number (the one
// it was posted with, else the store's next), each eater group charged its own share (its
// eaters' portions of the dishes it eats at their cost a portion), the staff's share apart,
// the groups' total the sum of the rows.
RequisitionHeader Requisition_Header(const requisition::Requisition& r);
// The printed total at the header's prices: each product's printed quantity times its price,
// to the kopeck, added up.
double Actual_Total(const requisition::Requisition& r, const RequisitionHeader& h);

// Where the form's cells are, for a reader that goes by position.
struct RequisitionLayout {
    int groupsRow = 12;      // the eater groups' captions; their numbers below, then the groups
    int firstDishColumn = 4; // D: the first dish's pair of columns
    // Below the groups, their total and an empty row.
    int productsRow(int groups) const { return groupsRow + 4 + qMax(groups, 1); }
};

// Writes the requisition in the form given into a new workbook from the template.
void writeRequisition(Spreadsheet* app, const requisition::Requisition& r, const RequisitionHeader& h, RequisitionForm form);
// The template: req.xlt in the templates folder.
QString requisitionTemplate();

// Checks the template, starts the office, writes and shows the requisition; says what fails.
void Preview_Requisition(const requisition::Requisition& r, std::optional<RequisitionForm> form = std::nullopt);
// Saved by the file's suffix (.pdf, .ods, .xlsx), no window shown; false with why.
bool Requisition_To_File(const requisition::Requisition& r, const QString& file, QString* why, std::optional<RequisitionForm> form = std::nullopt);
// The storekeeper's table: a row per product issued (code, name, unit, quantity, price, sum)
// and the total, separated by semicolons, decimal commas, UTF-8; false with why.
bool Requisition_To_Csv(const requisition::Requisition& r, const QString& file, QString* why);

// The month's accumulating statement of the products issued (form 0504038 of the same order),
// a statement per materially responsible person: the days down (each with its requisitions'
// numbers), the products across (name, code, unit), each day's quantities, and at the foot
// each product's total, price and sum and the sum of all.
void writeMonthStatement(Spreadsheet* app, const store::MonthIssues& m, int year, int month, const RequisitionHeader& h);
void Preview_Month_Statement(const store::MonthIssues& m, int year, int month, const QString& pointName);
bool Month_Statement_To_File(const store::MonthIssues& m, int year, int month, const QString& pointName, const QString& file, QString* why);

// The store's own reports as a table: its title and the lines under it (store, date), the
// columns' captions, the rows (numbers as numbers), each column's number format ("" for text),
// a last row of totals when given.
struct StoreTable {
    QString title;
    QStringList heading;
    QStringList captions;
    QStringList formats;
    QList<QVariantList> rows;
    QVariantList totals;
};
StoreTable Balances_Table(const QList<store::Balance>& balances, const QString& storeName, const QDate& at);
StoreTable Movement_Table(const QList<store::Entry>& entries, const QString& storeName, const QString& product, const QString& unit);
void writeStoreTable(Spreadsheet* app, const StoreTable& t);
void Preview_Store_Table(const StoreTable& t);
bool Store_Table_To_File(const StoreTable& t, const QString& file, QString* why);

// The quantity of one portion as the form prints it: in grams or millilitres where the unit
// is a kilogram or a litre, else in the unit itself.
double Per_Portion_Shown(const requisition::Product& p, int dish);

} // namespace docs
