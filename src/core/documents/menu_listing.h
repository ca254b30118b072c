#pragma once
// The menu listing: one workbook from the listing template for every variant that holds
// dishes, the dishes grouped by the dish base they come from, numbered within the group
// and in the variant, with their outputs and sale prices.

#include "core/app/startup.h"

#include <QList>
#include <QString>

namespace docs {

class Spreadsheet;

struct ListingDish {
    QString group; // the title of the dish base
    QString name;
    QString out;
    double price = 0; // the sale price of one dish
};
struct ListingVariant {
    QString name;
    QList<ListingDish> dishes; // in the order of the menu
};

// Writes the variants (those without dishes are skipped) and shows the office.
void writeMenuListing(Spreadsheet* app, const QString& templateFile, const startup::MenuTemplate& layout,
                      const QList<ListingVariant>& variants);

// Checks the template, starts the office and writes the listing; says what fails.
void Preview_Menu(const QList<ListingVariant>& variants);

} // namespace docs
