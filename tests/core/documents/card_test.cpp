// Calculation cards written into a spreadsheet that records every cell, compared with the
// cell maps they must give.
#include "support/menu_bases.h"
#include "support/card_bases.h"

#include "core/app/spreadsheet.h"
#include "core/documents/calc_card.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QDir>
#include <QFile>

using docs::RecordingSheet;
using Cell = RecordingSheet::Cell;

namespace {

// The tests share one pattern: a dish is put into the day menu, a card is printed from it, and
// then the recorded cells and the message boxes are read back. Taking the boxes at the end shows
// that nothing was reported beyond what the test had already collected.
class CardTest : public CardBases<MenuBases> {
};

} // namespace

// Pins the whole default layout for three products. Norms are for 100 dishes, and the price is the
// cost of one dish divided by its gross weight: 1.5 / 0.05 = 30 for the first line, whose sum is 5
// * 30 = 150.
TEST_F(CardTest, TheWorkedLayoutOfACardWithMarkup)
{
    const int id = borsch();
    ASSERT_TRUE(docs::Excel_Start());
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12");
    // The cost of one dish is 22.2, so the card shows 2220 for 100 dishes, a 20% markup of 444,
    // and a sale price of 2664 / 100 = 26.64.
    const double sum = 1.5 + 1.2 + 19.5;
    expectCells(cells(), {
                             {"F4", Cell::Text, "Борщ"},
                             {"C5", Cell::Text, "15"},
                             {"E5", Cell::Text, "января"},
                             {"H5", Cell::Text, "2024 г."},
                             {"A3", Cell::Text, "КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА № "},
                             {"L3", Cell::Text, "12/3"},
                             {"M4", Cell::Text, "К-12"},
                             {"A8", Cell::Number, 1},
                             {"B8", Cell::Text, "Свёкла"},
                             {"I8", Cell::Number, 5},
                             {"J8", Cell::Number, 30},
                             {"L8", Cell::Number, 150},
                             {"A9", Cell::Number, 2},
                             {"B9", Cell::Text, "Капуста"},
                             {"I9", Cell::Number, 4},
                             {"J9", Cell::Number, 30},
                             {"L9", Cell::Number, 120},
                             {"A10", Cell::Number, 3},
                             {"B10", Cell::Text, "Говядина"},
                             {"I10", Cell::Number, 3},
                             {"J10", Cell::Number, 650},
                             {"L10", Cell::Number, 1950},
                             {"A11", Cell::Text, "Общая стоимость сырьевого набора на 100 блюд", true},
                             {"L11", Cell::Number, sum * 100, true},
                             {"A12", Cell::Text, "Наценка (20,%):", true},
                             {"L12", Cell::Number, sum * 100 * 20 / 100, true},
                             {"A13", Cell::Text, "Продажная цена одного блюда", true},
                             {"L13", Cell::Number, 120 * sum / 100, true},
                             {"A14", Cell::Text, "Выход в готовом виде", true},
                             {"I14", Cell::Formula, "=\"250\"", true},
                             {"B16", Cell::Text, "Зав. производством", true, true},
                             {"B17", Cell::Text, "Экономист по ценам", true, true},
                             {"B18", Cell::Text, "УТВЕРЖДАЮ: Директор", true, true},
                         });
    // The frame and the ruling cover only the product lines, rows 8 to 10; the total in row 11 and
    // everything below it stay outside.
    EXPECT_EQ(sheet->workbooks.last().outlined, QStringList{"A8:L10"});
    EXPECT_EQ(sheet->workbooks.last().ruled, QStringList{"A8:L10"});
    EXPECT_TRUE(sheet->shown);
    EXPECT_EQ(sheet->workbooks.last().templateFile, templates() + "/calc.xlt");
    EXPECT_TRUE(boxes->take().isEmpty());
}

// A markup of zero drops its row instead of printing a zero, so the sale price takes row 12, the
// yield row 13, and the signatures start at row 15. The last signature is then in row 17, which is
// why B18 must be absent.
TEST_F(CardTest, WithoutMarkupEverythingMovesUpARow)
{
    const int id = borsch(0);
    docs::Excel_Start();
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 3, 5), 0, "");
    const auto c = cells();
    EXPECT_EQ(text(c["A12"]), "Продажная цена одного блюда");
    EXPECT_NEAR(c["L12"].value.toDouble(), 1.5 + 1.2 + 19.5, 1e-12);
    EXPECT_EQ(text(c["A13"]), "Выход в готовом виде");
    EXPECT_EQ(text(c["B15"]), "Зав. производством");
    EXPECT_FALSE(c.contains("B18"));
    EXPECT_EQ(text(c["E5"]), "марта");
    // The day is text padded to two digits, so the 5th prints as 05.
    EXPECT_EQ(text(c["C5"]), "05");
    // An empty last argument still writes its cell, as empty text.
    EXPECT_EQ(c["M4"].kind, Cell::Text);
    EXPECT_EQ(text(c["M4"]), "");
}

// Each case overrides a few settings, prints the same dish again and checks only the cells those
// settings affect.
TEST_F(CardTest, LayoutSettingsChangeWhereAndWhat)
{
    using namespace settings;
    const int id = borsch();
    docs::Excel_Start();
    const struct {
        const char* what;
        QList<QPair<Key, QString>> set;
        // Some wanted figures: a norm scale of 0,5 turns 5 into 5 / 0.5 = 10. A starting total of
        // 5 gives (5 + 22.2) * 100 = 2720, and a sale price of 27.2 * 1.2 = 32.64. With lFSTr at
        // 20 the lines begin one row lower, at 21, so three products put the total in row 24.
        QList<Want> check;
    } cases[] = {
        {"card and costing numbers apart", {{keys::sNumCalc, "N3"}}, {{"L3", Cell::Text, "12"}, {"N3", Cell::Number, 3}}},
        {"one cell for the date", {{keys::sMonth, "C5"}, {keys::sYear, "C5"}}, {{"C5", Cell::Text, "15.01.2024"}}},
        {"price scale empty", {{keys::dKoefPrice, ""}}, {{"J8", Cell::Number, 30}}},
        {"price scale 1000", {{keys::dKoefPrice, "1000"}}, {{"J8", Cell::Number, 30000}}},
        {"recalculated to grams, scale 1000: once", {{keys::dKoefPrice, "1000"}, {keys::bReCalcPrice, "1"}, {keys::lCodeReCalc, "2"}},
         {{"J8", Cell::Number, 30 / 0.001 * 1000}}},
        {"recalculated to grams", {{keys::bReCalcPrice, "1"}, {keys::lCodeReCalc, "2"}}, {{"J8", Cell::Number, 30000}}},
        {"recalculation on, no unit", {{keys::bReCalcPrice, "1"}, {keys::lCodeReCalc, "0"}}, {{"J8", Cell::Number, 30}}},
        {"norm scale", {{keys::dKoefNorm, "0,5"}}, {{"I8", Cell::Number, 10}}},
        {"a starting total", {{keys::dSumm, "5"}}, {{"L11", Cell::Number, (5 + 22.2) * 100}, {"L13", Cell::Number, 1.2 * 27.2}}},
        {"organisation names", {{keys::Name_Org, "ООО «Столовые»"}, {keys::Name_Pop, "Столовая №1"}},
         {{"D1", Cell::Text, "ООО «Столовые»"}, {"D2", Cell::Text, "Столовая №1"}}},
        {"lines elsewhere", {{keys::lFSTr, "20"}, {keys::lPrice, "K"}}, {{"K21", Cell::Number, 30}, {"A24", Cell::Text, "Общая стоимость сырьевого набора на 100 блюд"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, value] : c.set) key.save(value);
        docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "");
        const auto have = cells();
        for (const Want& want : c.check) {
            SCOPED_TRACE(want.at);
            // A missing cell stops the test here, before its kind and value are compared.
            ASSERT_TRUE(have.contains(want.at));
            EXPECT_EQ(have[want.at].kind, want.kind);
            // The tolerance is relative, so 30 and 30000000 are held to the same precision. It
            // needs a wanted number above zero, which holds for every case in the table.
            if (want.kind == Cell::Number) EXPECT_NEAR(have[want.at].value.toDouble(), want.value.toDouble(), 1e-9 * want.value.toDouble());
            else EXPECT_EQ(text(have[want.at]), want.value.toString());
        }
        // Saved settings outlive the card, so each case removes its own; otherwise the next case
        // would print with them, and the check below that D1 and D2 stay unwritten would fail.
        for (const auto& kv : c.set) Reg_Del(kv.first.section, QString::fromUtf8(kv.first.name));
    }
    // Without names the template's own cells stay untouched.
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "");
    EXPECT_FALSE(cells().contains("D1"));
    EXPECT_FALSE(cells().contains("D2"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The caption keeps the decimal comma even with nothing after it, as in 10, and drops a leading
// zero, as in ,25. It shows at most two decimals, so 33.333 becomes 33,33. A negative markup still
// gets its row.
TEST_F(CardTest, MarkupCaptionsKeepTheirSeparator)
{
    const struct {
        double markup;
        const char* caption;
    } cases[] = {{12.5, "Наценка (12,5%):"}, {10, "Наценка (10,%):"}, {0.25, "Наценка (,25%):"}, {-5, "Наценка (-5,%):"},
                 {33.333, "Наценка (33,33%):"}};
    const int id = borsch();
    docs::Excel_Start();
    for (const auto& c : cases) {
        docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), c.markup, "");
        EXPECT_EQ(text(cells()["A12"]), c.caption) << c.markup;
    }
}

TEST_F(CardTest, FailuresAreToldAndTheCardGoesOn)
{
    const int id = borsch();
    docs::Excel_Start();
    // No template: one box and nothing opened.
    QFile::remove(templates() + "/calc.xlt");
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "");
    auto b = boxes->take();
    // Stops the test unless there is exactly one box, since the next lines index into the list.
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Нет шаблона калькуляции", "frmMenu", "Preview_Calc", "Код: 0"}));
    EXPECT_EQ(b[0].title, "Трапезар");
    EXPECT_TRUE(sheet->workbooks.isEmpty());
    // A batch without it: one box for all the cards, or the reason the PDF was not made.
    const QList<docs::CardInput> three{{&dayMenu().lines.at(id), QDate(2024, 1, 15), 20, ""},
                                       {&dayMenu().lines.at(id), QDate(2024, 1, 15), 20, ""},
                                       {&dayMenu().lines.at(id), QDate(2024, 1, 15), 20, ""}};
    // Three cards fail for the same reason, yet the result is 0 and one box is shown rather than
    // three.
    EXPECT_EQ(docs::Preview_Cards(three), 0);
    b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Нет шаблона калькуляции " + templates() + "/calc.xlt", "frmMenu", "Preview_Calc", "Код: 0"}));
    QString why;
    // The PDF route returns false and hands the reason back through the last argument; it shows no
    // box itself.
    EXPECT_FALSE(docs::Cards_To_Pdf(three, tempPath("карточки.pdf"), &why));
    EXPECT_EQ(why, "нет шаблона калькуляции " + templates() + "/calc.xlt");
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_TRUE(sheet->workbooks.isEmpty());

    // A layout cell that is no cell, and a line without gross weight: each says so once.
    QFile(templates() + "/calc.xlt").open(QIODevice::WriteOnly);
    settings::keys::sNameCard.save("нигде");
    // Item counts from 1, so this is the second product, printed in row 9.
    dayMenu().lines.at(id).Item(2)->prods().Brutto = 0;
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "");
    b = boxes->take();
    // The boxes come in the order the card is filled: the bad cell reference first, then the
    // product line.
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].text, "Возникла ошибка: Неверная ссылка на ячейку: нигде");
    EXPECT_EQ(b[0].title, "Ведорис");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_TRUE(b[1].text.startsWith("Возникла ошибка: деление на ноль: масса брутто продукта «Капуста»"));
    // The price is a division by the gross weight, so with a zero weight its cell is left
    // unwritten.
    EXPECT_FALSE(cells().contains("J9"));
    EXPECT_TRUE(cells().contains("B18")); // the rest of the card is there
}

// Two lines cost zero for different reasons, and each name carries its own: one product code is
// not found, the other line has no gross weight. The priced line keeps its plain name.
TEST_F(CardTest, ALineCostedAtZeroSaysWhyBesideItsName)
{
    const int id = entry(1, "Суп", {{"Свёкла", 0.05, 1.5}, {"Укроп", 0.01, 0}, {"Соль", 0, 0}});
    dayMenu().lines.at(id).Item(2)->prods().Kod = QStringLiteral("77"); // no such product
    docs::Excel_Start();
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 0, "");
    const auto c = cells();
    EXPECT_EQ(text(c["B8"]), "Свёкла");
    EXPECT_EQ(text(c["B9"]), "Укроп (нет цены: нет в базе продуктов)");
    EXPECT_EQ(text(c["B10"]), "Соль (нет цены: масса брутто равна нулю)");
    EXPECT_EQ(c["L9"].value.toDouble(), 0); // the figures stay what the costing gave
    // Only the zero weight raises a box. The unknown product has a weight of 0.01, so its price is
    // 0 / 0.01 = 0 and no division fails.
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Возникла ошибка: деление на ноль: масса брутто продукта «Соль» равна нулю"}));
}
