#pragma once
// The menu listing: one workbook from the listing template for every variant that holds
// dishes, the dishes grouped by the dish base they come from, numbered within the group
// and in the variant, with their outputs and sale prices (numbers Calc can add up), the
// day, the point of sale and the variant named, and the total.

#include "core/costing/nutrition.h"

#include <QDate>
#include <QList>
#include <QString>

namespace docs {

// The layout of the menu listing, read once at start-up.
struct MenuTemplate {
    int firstRow = 10;
    int firstCol = 1;
    int nameCol = 2;
    int outCol = 9;
    int priceCol = 10;
    bool boldGroups = true;
    QString dateCell = QStringLiteral("B4"), pointCell = QStringLiteral("B5"), variantCell = QStringLiteral("B6");
    int energyCol = 11, proteinsCol = 12, fatsCol = 13, carbsCol = 14; // 0: not written
};
MenuTemplate& menuTemplate();
// Reads it from the settings.
void Load_Menu_Template();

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
void writeMenuListing(Spreadsheet* app, const QString& templateFile, const MenuTemplate& layout,
                      const QList<ListingVariant>& variants, bool oneBook = false, bool show = true);

// The listing of every variant into one PDF, no window shown; false with why.
bool Listing_To_Pdf(const QList<ListingVariant>& variants, const QString& file, QString* why);

// Checks the template, starts the office and writes the listing; says what fails.
void Preview_Menu(const QList<ListingVariant>& variants);

} // namespace docs
