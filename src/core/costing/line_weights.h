#pragma once
// A recipe line's gross and net as the user types them: the one typed stands, the other is
// proposed from the product's retention (net = gross × retention / 100) for as long as the
// user has not typed it too.

#include "core/costing/recipes.h"

#include <optional>

namespace recipes {

// The percent of the gross left as net for line l in month: its product's processing, or
// the month's value of a seasonal product; 100 for a semi-finished dish; none without a
// product, or when the product keeps none.
std::optional<double> Line_Retention(const Line& l, int month);

// Which of the line's two weights is the program's proposal, not the user's.
struct Proposed {
    bool gross = false;
    bool net = false;
};

// The product, its processing or the month changed: the proposed weight follows the other.
void Propose_Weight(Line& l, const Proposed& proposed, std::optional<double> retention);

// A weight typed, in kg (number false: the text was no number, kg is NaN and nothing is
// proposed). It stands; the other is proposed when it was a proposal or empty.
void Type_Weight(Line& l, Proposed& proposed, bool gross, double kg, bool number, std::optional<double> retention);

} // namespace recipes
