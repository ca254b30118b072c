#pragma once
// The calculation card in the unified form ОП-1: the form's header with the organisation's
// codes, and a table for 100 dishes in up to six dated costing groups of norm, price and
// sum, the card's history from the register and the saved menus, the newest last.

#include "core/documents/calc_card.h"

#include <QDate>
#include <QList>
#include <QString>

namespace docs {

// One costing of the card as the form shows it.
struct Op1Group {
    int costing = 0; // its number within the card
    QDate date;      // from the register
    double markup = 0;
    QString out;
    struct Line {
        double norm = 0;  // kg for 100 dishes
        double price = 0; // per kg
        double sum = 0;   // for 100 dishes
    };
    QHash<QString, Line> lines; // by product (its code, else its name)
    int unpriced = 0;           // lines costed at 0 (the costing shown now)
    double total() const;       // for 100 dishes, the printed sums added up
    double sale() const;        // of one dish, with the markup, to the kopeck
};

struct Op1Product {
    QString key, name, code;
};

struct Op1Card {
    QString dish, cardNumber, recipeNumber;
    QDate date; // the card's date: its newest costing's, the menu's when none is known
    QList<Op1Product> products; // in the order of the newest costing, older ones' own after
    QList<Op1Group> groups;     // at most six, the newest last
};

// The card of a dish as costed now (its lines carry card, costing and register row) with its
// earlier costings: each read from the first saved menu holding it; one whose prices are
// those of the group before it opens no group of its own.
Op1Card Op1_History(const CardInput& card);

// Where the form writes: the settings "ШаблонОП1".
struct Op1Layout {
    QString orgCell, departmentCell, okpoCell, okdpCell, dishCell, recipeCell, numberCell, dateCell;
    int groupRow = 15, headRow = 17, firstGroupColumn = 4;
    QString total, markup, sale, out;
    QString signatures[3];
    QString names[3]; // the signers' names, decoded
    QString organisation, department, okpo, okdp;
};
Op1Layout readOp1Layout();

// Writes one card into the op1.xlt template (a new workbook, or a sheet added as the card asks).
void writeOp1(Spreadsheet* app, const Op1Layout& layout, const Op1Card& card, const CardInput& input);

// The group's caption: "N 3 от «15» января 2024 г.".
QString groupCaption(const Op1Group& g);

} // namespace docs
