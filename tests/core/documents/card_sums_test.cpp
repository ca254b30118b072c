// The figures of every document add up as a reader checks them: a line's sum is its printed
// norm times its printed price, the total the printed sums, the sale price the total with
// the markup, each to the kopeck; both card forms and the menu show one price.
#include "support/menu_bases.h"
#include "support/card_bases.h"

#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/documents/op1_card.h"
#include "core/app/spreadsheet.h"
#include "core/model/menu_structures.h"

#include <cmath>

using docs::RecordingSheet;
using Cell = RecordingSheet::Cell;

namespace {

class CardSumsTest : public CardBases<MenuBases> {
protected:
    // The number written at a cell of the last card.
    double at(const QString& ref) const { return cells().value(ref).value.toDouble(); }
};

} // namespace

TEST_F(CardSumsTest, ALinesSumIsItsPrintedNormTimesItsPrintedPriceOnBothFormsAndTheMenu)
{
    // Exact values whose product rounds another way than their own sum would.
    const struct {
        double brutto, cost; // of one dish
        double norm, price, sum; // printed for 100 dishes
    } cases[] = {
        {0.05714, 0.05714 * 36.0535, 5.714, 36.05, 205.99}, // the cost's own sum rounds to 206,01
        {0.01, 0.02675, 1.0, 2.68, 2.68},                   // a half in decimal, a hair below it in binary
        {0.0333333, 0.0333333 * 12.344999, 3.333, 12.34, 41.13},
        {0.2, 0.2 * 0.005, 20.0, 0.01, 0.2},
    };
    QList<std::tuple<QString, double, double>> lines;
    double total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brutto);
        const docs::PrintedLine l = docs::Printed_Line(c.brutto, c.cost);
        EXPECT_DOUBLE_EQ(l.norm, c.norm);
        EXPECT_DOUBLE_EQ(l.price, c.price);
        EXPECT_DOUBLE_EQ(l.sum, c.sum);
        lines.append({QString("Продукт %1").arg(lines.size() + 1), c.brutto, c.cost});
        total += c.sum;
    }
    const int id = entry(1, "Рагу", lines, 12.5, "К-7");
    const colBludo& costed = dayMenu().lines.at(id);
    const double sale = docs::Kopecks(docs::Kopecks(total) / 100 * 1.125);
    EXPECT_DOUBLE_EQ(docs::Sale_Price(costed, 12.5), sale);

    // The card laid out by the settings: lines from row 8, prices in J, sums in L.
    ASSERT_TRUE(docs::Excel_Start());
    docs::Preview_Calc(costed, QDate(2024, 1, 15), 12.5, "К-7", docs::CardForm::Settings);
    for (int i = 0; i < 4; ++i) {
        const QString r = QString::number(8 + i);
        EXPECT_DOUBLE_EQ(at("I" + r), cases[i].norm) << r.toStdString();
        EXPECT_DOUBLE_EQ(at("J" + r), cases[i].price) << r.toStdString();
        EXPECT_DOUBLE_EQ(at("L" + r), cases[i].sum) << r.toStdString();
    }
    EXPECT_DOUBLE_EQ(at("L12"), docs::Kopecks(total));
    EXPECT_DOUBLE_EQ(at("L14"), sale);
    // The unified form: the same lines, total and price.
    docs::Preview_Calc(costed, QDate(2024, 1, 15), 12.5, "К-7", docs::CardForm::Op1);
    double printed = 0;
    for (int i = 0; i < 4; ++i) {
        const QString r = QString::number(18 + i);
        EXPECT_DOUBLE_EQ(at("D" + r), cases[i].norm) << r.toStdString();
        EXPECT_DOUBLE_EQ(at("E" + r), cases[i].price) << r.toStdString();
        EXPECT_DOUBLE_EQ(at("F" + r), docs::Kopecks(at("D" + r) * at("E" + r))) << r.toStdString();
        printed += at("F" + r);
    }
    EXPECT_DOUBLE_EQ(at("F22"), docs::Kopecks(printed));
    EXPECT_DOUBLE_EQ(at("F24"), sale);
    // A price typed by hand is the price printed, to the kopeck.
    const double markup = docs::Markup_For(costed, 250.37);
    EXPECT_DOUBLE_EQ(docs::Sale_Price(costed, markup), 250.37);
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(CardSumsTest, APriceMissingProductsSaysSoBesideTheSalePriceOnBothForms)
{
    const int id = entry(1, "Борщ", {{"Свёкла", 0.05, 1.5}, {"Соль", 0.002, 0}, {"Перец", 0.0001, 0}});
    ASSERT_TRUE(docs::Excel_Start());
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 0, "", docs::CardForm::Settings);
    // Without markup the sale price is the row after the total.
    EXPECT_EQ(text(cells().value("A12")), "Продажная цена одного блюда (цена неполная: 2 продукта без цены)");
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 0, "", docs::CardForm::Op1);
    EXPECT_EQ(text(cells().value("B23")), "Продажная цена одного блюда (цена неполная: 2 продукта без цены)");
    EXPECT_EQ(docs::Incomplete_Price(1), "цена неполная: 1 продукт без цены");
    EXPECT_EQ(docs::Incomplete_Price(5), "цена неполная: 5 продуктов без цены");
    EXPECT_EQ(docs::Incomplete_Price(0), "");
    EXPECT_TRUE(boxes->take().isEmpty());
}
