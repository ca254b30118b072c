#pragma once
// What refers to a product by its code: recipes, saved menus and its own price rows, so
// that deleting it can say what it touches.

#include <QtGlobal>

struct ProductUsage {
    int dishes = 0;      // dishes of all recipe bases with a line of the product
    int menus = 0;       // saved menus (date, point of sale, variant) with a line of it
    int priceRows = 0;   // its supply rows and point-of-sale rules
};

ProductUsage Product_Usage(qint32 code);
