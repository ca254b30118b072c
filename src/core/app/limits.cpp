/*
 * Reads the amount limits from the settings at each call and words the refusals for amounts and
 * names; comparing an amount with its limit is left to the caller.
 */
#include "core/app/limits.h"

#include "core/app/helpers.h"
#include "core/app/settings_store.h"

#include <cmath>

namespace limits {

namespace {
double setting(const settings::Key& key, double fallback)
{
    // A stored zero, negative or infinite value gives the fallback, so no setting can switch a
    // limit off.
    const double v = key.number();
    return v > 0 && std::isfinite(v) ? v : fallback;
}
} // namespace

qint64 Portions() { return qint64(setting(settings::keys::MaxPortions, 1e6)); }
double Output_Grams() { return setting(settings::keys::MaxOutput, 1e6); }

QString Beyond(const QString& what, double limit, const QString& unit)
{
    // A whole limit prints as an integer, 1000000; the 1e15 bound keeps the cast in range.
    const QString shown = limit < 1e15 && limit == std::floor(limit) ? QString::number(qint64(limit)) : helpers::Num_Text(limit);
    return what + QStringLiteral(" больше ") + shown + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) + QStringLiteral(" — такого не бывает");
}

QString Name_Problem(const QString& what, const QString& name)
{
    // Exactly 255 still passes; 256 is refused.
    if (name.size() > NameLength)
        return what + QStringLiteral(" длиннее ") + QString::number(NameLength) + QStringLiteral(" знаков (") + QString::number(name.size()) + QLatin1Char(')');
    return {};
}

} // namespace limits
