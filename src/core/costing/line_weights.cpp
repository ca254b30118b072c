/*
 * Keeps a recipe line's gross and net weights in step: the first function looks up the retention
 * percent, the other two derive from it the weight the user has not typed, guided by the caller's
 * Proposed flags.
 */
#include "core/costing/line_weights.h"

#include "core/model/products.h"

#include <cmath>

namespace recipes {

std::optional<double> Line_Retention(const Line& l, int month)
{
    if (l.semiFinished()) return 100.0;
    if (l.code.isEmpty()) return std::nullopt;
    return Product_Losses(l.code.trimmed().toInt()).retention(l.variant, month);
}

void Propose_Weight(Line& l, const Proposed& proposed, std::optional<double> retention)
{
    if (!retention || *retention <= 0) return;
    // At a retention of 80, a gross of 0.5 gives a net of 0.4; a NaN weight is never carried over
    // to the other.
    if (proposed.net && !std::isnan(l.gross)) l.net = l.gross * *retention / 100;
    else if (proposed.gross && !std::isnan(l.net)) l.gross = l.net * 100 / *retention;
}

void Type_Weight(Line& l, Proposed& proposed, bool gross, double kg, bool number, std::optional<double> retention)
{
    const bool proposing = number && retention && *retention > 0;
    if (gross) {
        l.gross = kg;
        proposed.gross = false;
        // A weight of 0 counts as empty, so it is filled even if it was no proposal before.
        if ((proposed.net || l.net == 0) && proposing) {
            l.net = kg * *retention / 100;
            proposed.net = true;
        }
    } else {
        l.net = kg;
        proposed.net = false;
        if ((proposed.gross || l.gross == 0) && proposing) {
            l.gross = kg * 100 / *retention;
            proposed.gross = true;
        }
    }
}

} // namespace recipes
