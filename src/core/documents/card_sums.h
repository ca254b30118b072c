#pragma once
// The one rule by which every document rounds a costing, so that a reader checking the
// figures with a calculator finds them adding up: a line's norm for 100 dishes printed to
// the gram (3 decimals of a kg) and its price to the kopeck, its sum the printed norm times
// the printed price to the kopeck; the total the sum of the printed lines; the sale price
// of one dish the printed total divided by 100 with the markup, to the kopeck. The menu
// keeps its costing unrounded; only what is shown and printed goes through here.

#include "core/model/menu_structures.h"

#include <QList>
#include <QString>

namespace docs {

// To the kopeck, halves away from zero as on paper (a binary 2.675 is 2.68).
double Kopecks(double v);
// To the gram of a kilogram.
double Grams(double kg);
// To a tenth (of a gram, as one portion's weights print).
double Tenths(double v);

struct PrintedLine {
    double norm = 0;  // kg for 100 dishes, as printed
    double price = 0; // per kg, as printed
    double sum = 0;   // for 100 dishes: norm times price, to the kopeck
    bool priced = true; // a line with gross weight; one without prints no price
};
struct PrintedCard {
    QList<PrintedLine> lines;
    double total = 0; // for 100 dishes: the printed sums added up
    double sale = 0;  // of one dish: total / 100 with the markup, to the kopeck
    int unpriced = 0; // lines costed at 0
};
// The lines of a dish as costed (gross kg and cost En of one dish) with its markup.
PrintedCard Printed_Card(const colBludo& lines, double markup);
// One line from its gross weight and cost of one dish.
PrintedLine Printed_Line(double brutto, double cost);
// The sale price of one dish as every document and the menu show it.
double Sale_Price(const colBludo& lines, double markup);
// The markup that makes the sale price exactly price (a price typed by hand); 0 without a total.
double Markup_For(const colBludo& lines, double price);
// "цена неполная: 2 продукта без цены", or empty when every line has its price.
QString Incomplete_Price(int unpriced);

} // namespace docs
