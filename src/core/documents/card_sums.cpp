#include "core/costing/pricing.h"
#include "core/documents/card_sums.h"

#include <cmath>

namespace docs {

namespace {
// A decimal half is a hair below or above it in binary: nudged by far less than a kopeck.
double roundTo(double v, double scale)
{
    const double x = v * scale;
    return std::round(x + (x >= 0 ? 1e-7 : -1e-7)) / scale;
}

QString plural(int n, const char* one, const char* few, const char* many)
{
    const int m10 = n % 10, m100 = n % 100;
    if (m10 == 1 && m100 != 11) return QString::fromUtf8(one);
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}
} // namespace

double Kopecks(double v) { return roundTo(v, 100); }
double Grams(double kg) { return roundTo(kg, 1000); }
double Tenths(double v) { return roundTo(v, 10); }

PrintedLine Printed_Line(double brutto, double cost)
{
    PrintedLine l;
    l.norm = Grams(brutto * 100);
    l.priced = brutto != 0;
    l.price = l.priced ? Kopecks(cost / brutto) : 0;
    // Without a printed price (no gross weight) the sum is the cost itself.
    l.sum = l.priced ? Kopecks(l.norm * l.price) : Kopecks(cost * 100);
    return l;
}

PrintedCard Printed_Card(const colBludo& lines, double markup)
{
    PrintedCard c;
    for (const BludoRef& b : lines) {
        const clsProds& p = b->prods();
        const PrintedLine l = Printed_Line(p.Brutto, p.En);
        c.lines.append(l);
        c.total += l.sum;
        if (p.En == 0) ++c.unpriced;
    }
    c.total = Kopecks(c.total);
    c.sale = Kopecks(Marked_Up(c.total / 100, markup));
    return c;
}

double Sale_Price(const colBludo& lines, double markup) { return Printed_Card(lines, markup).sale; }

double Markup_For(const colBludo& lines, double price)
{
    const double total = Printed_Card(lines, 0).total;
    return total == 0 ? 0 : price / (total / 100) * 100 - 100;
}

QString Incomplete_Price(int unpriced)
{
    if (unpriced <= 0) return {};
    return QStringLiteral("цена неполная: ") + QString::number(unpriced) + QLatin1Char(' ') + plural(unpriced, "продукт", "продукта", "продуктов") +
           QStringLiteral(" без цены");
}

} // namespace docs
