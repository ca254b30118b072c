#pragma once
// The menu listing: one workbook from the listing template for every variant that holds
// dishes, the dishes grouped by the dish base they come from, numbered within the group
// and in the variant, with their outputs and sale prices (numbers Calc can add up), the
// day, the point of sale and the variant named, and the total.

#include "core/app/startup.h"
#include "core/costing/nutrition.h"

#include <QDate>
#include <QList>
#include <QString>

namespace docs {

class Spreadsheet;

struct ListingDish {
    QString group; // the title of the dish base
    QString name;
    QString out;
    double price = 0; // the sale price of one dish
    nutrition::Values values{}; // what it gives to eat
    bool incomplete = false;    // a product of it has no composition: no figures are written
    int unpriced = 0;           // lines costed at 0: the price is incomplete
};
struct ListingVariant {
    QString name;
    QList<ListingDish> dishes; // in the order of the menu
    QDate date;    // the menu's day
    QString point; // the point of sale
};

// Writes the variants (those without dishes are skipped) and shows the office; oneBook:
// one workbook with a sheet per variant, and shown only when show.
void writeMenuListing(Spreadsheet* app, const QString& templateFile, const startup::MenuTemplate& layout,
                      const QList<ListingVariant>& variants, bool oneBook = false, bool show = true);

// The listing of every variant into one PDF, no window shown; false with why.
bool Listing_To_Pdf(const QList<ListingVariant>& variants, const QString& file, QString* why);

// Checks the template, starts the office and writes the listing; says what fails.
void Preview_Menu(const QList<ListingVariant>& variants);

} // namespace docs
