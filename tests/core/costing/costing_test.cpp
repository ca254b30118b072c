// The costing engine on small bases made for each case and on the bases carried over
// from the older program's demo files.
#include "support/menu_bases.h"
#include "support/workers.h"

#include "core/data/connection_layer.h"
#include "core/data/transaction.h"
#include "core/data/jet_migration.h"
#include "core/costing/card_register.h"
#include "core/costing/costing.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "core/costing/pricing.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"
#include "core/menu/menu_store.h"
#include "core/app/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include <cmath>

using namespace recipe;

namespace {

using EngineTest = MenuBases;

// The tolerance is relative plus a small absolute part, so large and tiny figures are held to the
// same precision: a wanted 270 allows about 2.7e-7. The absolute 1e-12 is what keeps a wanted 0
// from demanding bit-exact equality.
void expectClose(double have, double want, const char* what)
{
    EXPECT_NEAR(have, want, std::abs(want) * 1e-9 + 1e-12) << what;
}

} // namespace

// ------------------------------------------------------------------ records

TEST_F(EngineTest, RecordsAreSharedAndCollectionsCountFromOne)
{
    // prods() hands out a reference to one record per holder. A name written through one call is
    // seen through the next, and the code below relies on this when it writes through
    // Item(n)->prods().
    clsBludo holder;
    clsProds& first = holder.prods();
    first.FullName = "Борщ";
    EXPECT_EQ(&holder.prods(), &first);

    colBludo col;
    for (const char* name : {"Борщ", "Каша", "Компот"}) col.Add()->prods().FullName = name;
    col.Item(2)->prods().SV = 10; // the element itself, not a copy
    EXPECT_EQ(col.Item(2)->prods().SV, 10);
    col.Remove(2);
    EXPECT_EQ(col.Count(), 2);
    EXPECT_EQ(col.Item(2)->prods().FullName, "Компот");

    // Two elements are left, so 0 and 3 are the nearest positions outside the valid 1..2. A bad
    // position gives a null pointer and one critical box rather than an exception, so a caller
    // that skips the null check would dereference null.
    for (int bad : {0, 3}) {
        EXPECT_EQ(col.Item(bad), nullptr);
        const auto b = boxes->take();
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(b[0].text.section(QChar(13), 0, 0), "Ошибка установки значения в colBludo");
        // Box texts are joined with character 13. Section 1 is stepped over on purpose here: only
        // the heading and the tail from section 2 on are held to exact words.
        EXPECT_EQ(b[0].text.section(QChar(13), 2), crLines({"colBludo", "Item", "Код: 0"}));
        EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    }

    // A key finds its element; the ration's own holders count from 1 as well.
    BludoRef keyed = col.Add("борщ-1");
    EXPECT_EQ(col.Item(QString("борщ-1")), keyed);
    // The ration keeps the same shared reference, not a copy of the dish, so Item("k")->bludo
    // compares equal to keyed. Removing position 1 moves the keyed entry down from 2 to 1.
    colRation ration;
    ration.Add(col.Item(1));
    ration.Add(keyed, "k");
    EXPECT_EQ(ration.Count(), 2);
    EXPECT_EQ(ration.Item(QString("k"))->bludo, keyed);
    ration.Remove(1);
    EXPECT_EQ(ration.Item(1)->bludo, keyed);
    EXPECT_EQ(ration.bludo().Count(), 0); // the dish entries are the other collection

    clsProds p;
    // Kod has to keep the type it was given. Stored as a number, "0123" would come back as 123 and
    // lose its leading zero.
    p.Kod = QStringLiteral("0123");
    EXPECT_EQ(p.Kod.typeId(), QMetaType::QString);
    EXPECT_EQ(p.Kod.toString(), "0123");
}

// Names and numbers are read from index 0 while dishes(v) and lines.at(n) count from 1, so the
// third variant is numbers[2] but dishes(3). A menu with no dishes already has one line
// collection, and isFresh() tells that empty one from a used one.
TEST_F(EngineTest, AFreshMenuHasOneEmptyVariantPerName)
{
    EXPECT_EQ(dayMenu().variants.count(), 3);
    EXPECT_EQ(dayMenu().variants.names[1], "Диетическое меню");
    EXPECT_EQ(dayMenu().variants.numbers[2], "3");
    EXPECT_EQ(dayMenu().rations.size(), 3);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(dishes(v).Count(), 0);
    EXPECT_TRUE(dayMenu().lines.isFresh());
    dayMenu().lines.at(1).Add();
    EXPECT_FALSE(dayMenu().lines.isFresh());
    // grow() returns the new count, here 2. The first shrink() drops the added collection; the
    // second leaves the menu fresh again even though collection 1 had been given a line, which is
    // what undoing the only dish on a menu needs.
    EXPECT_EQ(dayMenu().lines.grow(), 2);
    dayMenu().lines.shrink();
    dayMenu().lines.shrink();
    EXPECT_TRUE(dayMenu().lines.isFresh());
}

// ------------------------------------------------------------------ prices

TEST_F(EngineTest, PricesAreComposedFromSupplyMarkupRuleUnitAndGlobalMarkup)
{
    openSmallBases();
    // Unit 5 has no factor at all, for the cases where a missing factor must count as 1 and not
    // turn the price into 0.
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt105 (\"ID\", \"Pref\", \"Koef\") VALUES (1, 'кг', 1), (2, 'г', 0.001), (5, 'x', NULL)"});
    // The values stand in the order product, supplier, point of sale, price, markup, unit. A row
    // without a point is a supply; a row with a point carries no price and is a markup rule for
    // that point.
    price("(1, 1, NULL, 28.5, 10, 1)");              // the one supply row of product 1
    price("(32, 1, NULL, 100, 10, 2), (32, NULL, 4, NULL, 20, NULL)"); // per г, a rule for point 4
    price("(4, 1, NULL, 24, NULL, 1), (4, 0, 1, NULL, 15, NULL)");     // no supplier markup; a rule with ID_Sel 0
    price("(8, 3, NULL, 780, 12.5, NULL), (8, NULL, 1, NULL, NULL, NULL)"); // no unit; a rule without markup
    price("(9, 3, NULL, 240, 12.5, 1), (9, 1, NULL, 255, 10, 1)");     // two suppliers
    price("(14, 3, NULL, 82, 12.5, 5)");                               // a unit stored twice
    price("(6, 2, NULL, 520, 5, 1), (6, 0, 1, NULL, 20, NULL), (6, 0, 1, NULL, 30, NULL)"); // two rules for one point

    // The factors multiply in turn. Product 32 for point 4 gives 100 × 1.10 supplier markup × 1.20
    // point rule × 0.001 unit factor × 1.05 global markup = 0.1386. Without a rule for the point
    // the 1.20 drops out and 0.1155 is left. A missing or ambiguous supply gives 0, while a
    // missing or ambiguous point rule only leaves out its own factor.
    const struct {
        const char* globalNac;
        qint32 idSel, kod;
        bool supplierMarkup;
        qint32 idReal;
        bool unit;
        double want;
        const char* what;
    } cases[] = {
        {"5", 0, 32, true, 4, true, 0.1386, "supply, supplier markup, point rule, unit factor, global markup"},
        {"5", 0, 32, true, 1, true, 0.1155, "no rule for the point"},
        {"0", 0, 32, false, 0, true, 0.1, "without the supplier markup"},
        {"0", 0, 32, true, 0, false, 110, "without the unit factor"},
        {"0", 0, 4, true, 1, true, 27.6, "a supply row without markup"},
        {"0", 0, 8, true, 1, true, 877.5, "no unit, and a rule without markup"},
        {"", 0, 1, true, 0, true, 31.35, "an empty global markup counts as 0"},
        {"0", 0, 0, true, 0, true, 31.35, "code 0 is looked up as code 1"},
        {"0", 0, 9, true, 0, true, 0, "two supply rows of any supplier"},
        {"0", 3, 9, true, 0, false, 270, "the one row of a given supplier"},
        {"0", 1, 9, true, 0, false, 280.5, "the other supplier's row"},
        {"0", 0, 19, true, 0, true, 0, "no supply row"},
        {"0", 0, 14, true, 0, true, 92.25, "a unit without a factor gives factor 1"},
        {"0", 0, 6, true, 1, true, 546, "two rules for one point: no point markup"},
        {"12,5", 0, 1, true, 0, true, 35.26875, "the global markup as the locale writes it"},
    };
    for (const auto& c : cases) {
        // The global markup is read from the settings as text when the price is asked, so it has
        // to be saved before the call. With "12,5" product 1 costs 28.5 × 1.10 × 1.125 = 35.26875.
        settings::keys::GlobalNac.save(QString::fromUtf8(c.globalNac));
        expectClose(Prod_Price(c.idSel, c.kod, c.supplierMarkup, c.idReal, c.unit), c.want, c.what);
    }
    // A factor of 1 stands in wherever no single usable one is found: a NULL factor, an unknown
    // unit, or a unit with two rows. The price is then left as it was entered.
    EXPECT_EQ(EdI_Koef(2), 0.001);
    EXPECT_EQ(EdI_Koef(5), 1);
    // The index on ID goes first so that a second row for unit 2 can be put in. Both rows say
    // 0.001, yet the answer becomes 1: two rows count as no answer even when they agree.
    execOn(baseFile(paths().NameBase), {"DROP INDEX \"dt105_ID\"", "INSERT INTO dt105 (\"ID\", \"Pref\", \"Koef\") VALUES (2, 'гр', 0.001)"});
    EXPECT_EQ(EdI_Koef(2), 1); // a unit found twice
    EXPECT_EQ(EdI_Koef(77), 1);
    // The lookups have to leave the costing base as the current one, since later code may go on
    // using the current base without opening it again.
    EXPECT_EQ(db::Layer::global().Cur_DB(), baseFile(paths().NameBase));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// With several supplies for one product, the first rule refuses to choose and prices at 0, the
// second takes the newest supply, and the third takes the mean. Price_Gap then puts into words why
// a price came out as 0, and is empty when there is a price.
TEST_F(EngineTest, SeveralSuppliersArePricedAsThePreferenceSaysAndGapsAreNamed)
{
    openSmallBases();
    unit(1, "кг", 1);
    unit(2, "г", 0.001);
    // Product 9: 240 + 12,5 % = 270 on 01.03.2024, 255 + 10 % = 280,5 on 01.02.2024.
    // Product 10: 300 in unit 1 on 05.01.2024 (typed as dd.mm.yyyy), 200000 in unit 2 of
    // factor 0,001 (200) undated;
    // product 11: both supplies of one day, the one entered last wins.
    execOn(baseFile(paths().NameBase),
           {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Price\", \"Nac\", \"EdI\", \"Date\") VALUES "
            "(9, 3, 240, 12.5, 1, '2024-03-01 00:00:00'), (9, 1, 255, 10, 1, '2024-02-01T00:00:00.000'),"
            "(10, 1, 300, NULL, 1, '05.01.2024'), (10, 2, 200000, NULL, 2, NULL),"
            "(11, 1, 50, NULL, 1, '2024-04-02 00:00:00'), (11, 2, 60, NULL, 1, '2024-04-02 00:00:00'),"
            "(12, 1, 0, NULL, 1, NULL),"
            "(14, 4, 70, NULL, 1, '2024-04-01 00:00:00'), (14, 4, 72, NULL, 1, '2024-04-03 00:00:00'), (14, 4, 71, NULL, 1, NULL)",
            "INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"ID_Real\", \"Nac\") VALUES (9, 0, 1, 10)"});
    // Product 13 gets a record but no supply row, so its gap reads as no supplies. Without the
    // record the answer would be that the product is not in the base, which is a different case
    // tested further down.
    for (int kod : {9, 10, 11, 12, 13, 14}) product(kod, "П" + QString::number(kod), 0);
    settings::keys::GlobalNac.save("0");
    using S = settings::SeveralSuppliers;
    // The mean is taken after each supply has its own markup and unit factor: (270 + 280.5) / 2 =
    // 275.25 for product 9, and (300 + 200000 × 0.001) / 2 = 250 for product 10. The point's 10 %
    // comes on top of the result: 270 × 1.1 = 297 and 275.25 × 1.1 = 302.775.
    const struct {
        S rule;
        qint32 kod, idReal;
        double want;
        const char* gap;
    } cases[] = {
        {S::None, 9, 0, 0, "поставщиков: 2, цена не выбрана"},
        {S::Latest, 9, 0, 270, ""},
        {S::Average, 9, 0, 275.25, ""},
        {S::Latest, 9, 1, 297, ""},       // the point's rule on top
        {S::Average, 9, 1, 302.775, ""},
        {S::Latest, 10, 0, 300, ""},      // an undated supply is older than any dated one
        {S::Average, 10, 0, 250, ""},     // each with its own unit's factor
        {S::Latest, 11, 0, 60, ""},
        {S::Latest, 12, 0, 0, "цена поставки равна нулю"},
        {S::Average, 13, 0, 0, "нет поставок"},
        {S::None, 14, 0, 0, "поставок одного поставщика: 3, цена не выбрана"}, // rows of one supplier are no choice of suppliers
    };
    // Price and gap are checked with the same rule because they must agree: a price of 0 comes
    // with a reason, a real price with an empty text.
    for (const auto& c : cases) {
        const QString what = QString("product %1, rule %2, point %3").arg(c.kod).arg(int(c.rule)).arg(c.idReal);
        expectClose(Prod_Price(0, c.kod, true, c.idReal, true, 0, c.rule), c.want, qPrintable(what));
        EXPECT_EQ(Price_Gap(QString::number(c.kod), c.rule), QString::fromUtf8(c.gap)) << qPrintable(what);
    }
    // A dish's products priced together are priced each to the last bit as one by one, under
    // every rule, markup and point, and whether or not the unit's factor is asked.
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"ID_Real\", \"Nac\") VALUES (10, 0, 1, 7.5), (11, 0, 1, 3), (11, 0, 1, 4)"});
    // Point 0 asks for no point, point 1 has one rule for products 9 and 10 but two for product
    // 11, and point 2 has no rule for these products. The 36 combinations so cover a rule applied,
    // an ambiguous one and an absent one.
    for (S rule : {S::None, S::Latest, S::Average})
        for (qint32 point : {0, 1, 2})
            for (bool markup : {true, false})
                for (bool factor : {true, false}) {
                    // The list also holds the awkward codes: 0, which is looked up as 1, 77, which
                    // the base lacks, and 10 a second time.
                    const QList<qint32> kods{9, 10, 11, 12, 13, 14, 0, 77, 10};
                    const QHash<qint32, double> together = Prod_Prices(kods, markup, point, factor, 3.5, rule);
                    for (qint32 kod : kods) {
                        // The result is keyed by the code actually looked up, so a caller that
                        // asked for 0 has to read the entry for 1.
                        const qint32 key = kod == 0 ? 1 : kod;
                        // A product without a price still gets an entry, with 0. A missing entry
                        // would mean the code was dropped, and value() would hide that by
                        // returning the same 0.
                        ASSERT_TRUE(together.contains(key)) << kod;
                        // The comparison is exact. Multiplying the same factors in another order
                        // in only one of the two functions can change the last bit and fail here,
                        // so both have to keep the same order of arithmetic.
                        EXPECT_EQ(together.value(key), Prod_Price(0, kod, markup, point, factor, 3.5, rule))
                            << "product " << kod << ", rule " << int(rule) << ", point " << point << ", markup " << markup << ", factor " << factor;
                    }
                }
    // A named supplier is its own row whatever the rule; codes the base lacks are said so.
    expectClose(Prod_Price(1, 9, true, 0, false, 0, S::Average), 280.5, "a named supplier");
    // Both a code that is absent and a text that is no number are reported as not in the product
    // base.
    EXPECT_EQ(Price_Gap("77", S::Latest), "нет в базе продуктов");
    EXPECT_EQ(Price_Gap("укроп", S::Latest), "нет в базе продуктов");
    // A line's weight is looked at before its price. Product 9 does have a price under this rule,
    // so a zero gross is named first; with a gross of 0.1 the only reason left for a zero cost is
    // that the price was not there when the dish was costed.
    EXPECT_EQ(Line_Price_Gap("9", 0, S::Latest), "масса брутто равна нулю");
    EXPECT_EQ(Line_Price_Gap("9", 0.1, S::Latest), "цены не было при калькуляции");

    // The preference as stored, read by the costing of a dish.
    dish("bl_001", "Суп", "100", {{"9", "0,1", "0,1", "П9", "Продукт девять"}});
    // The line weighs 0.1, so the latest price gives 270 × 0.1 = 27 and the mean 275.25 × 0.1 =
    // 27.525. A stored text that is none of the known values acts like "0": no supplier is chosen
    // and the cost is 0.
    for (const auto& [stored, want] : std::vector<std::pair<QString, double>>{{"0", 0}, {"1", 27}, {"2", 27.525}, {"x", 0}}) {
        settings::keys::SeveralSuppliers.save(stored);
        // Clearing the menu makes the dish added in this round number 1 again, which is the one
        // rawCost(1) reads.
        dayMenu().reset();
        double out = 0;
        // An output of 0 asks for the recipe's own output, here 100, so the weights are used
        // unscaled.
        Add_Bludo_To_Menu(dayMenu(), "Суп", "bl_001", out, 1, 0, "");
        expectClose(rawCost(1), want, qPrintable("stored " + stored));
        const QStringList told = boxes->takeTexts();
        // A line left without a price is announced in one box when the dish is added; a fully
        // priced dish adds without a word.
        EXPECT_EQ(told.size(), want == 0 ? 1 : 0) << qPrintable(stored);
    }
}

// ------------------------------------------------------------------ recipe coding and keys

TEST_F(EngineTest, RecipeTextsRoundTripUnderTheOffset)
{
    // Each character becomes four digits: its Windows-1251 code plus the offset. With 100, "b" is
    // 98 + 100 = 0198 and "Б" is 193 + 100 = 0293. Text coded under one offset cannot be read
    // under another, so the offset has to be in force before either call.
    setCodingOffset(100);
    EXPECT_EQ(Code_Str("bld"), "019802080200");
    EXPECT_EQ(Code_Str("pro"), "021202140211");
    EXPECT_EQ(Code_Str("0"), "0148");
    EXPECT_EQ(Code_Str("Борщ"), "0293033803400349");
    EXPECT_EQ(Code_Str("250/10"), "015001530148014701490148");
    EXPECT_EQ(Code_Str(""), "");
    EXPECT_EQ(Set_Str("0293033803400349"), "Борщ");

    // Every Windows-1251 character comes back, under the smallest and the largest offset.
    QString all;
    // Code 0 is left out and the other 255 are taken. With the offset 999 the largest value is 255
    // + 999 = 1254, which still fits the four digits of a group.
    for (int code = 1; code < 256; ++code) all += cp1251Char(code);
    for (int offset : {0, 999}) {
        setCodingOffset(offset);
        const QString coded = Code_Str(all);
        EXPECT_EQ(coded.size(), all.size() * 4);
        EXPECT_EQ(Set_Str(coded), all) << offset;
    }
    setCodingOffset(0);
    EXPECT_EQ(Code_Str("A"), "0065"); // padded to four digits
    // "0065006" splits into 0065 and the short group 006, which is read as character 6.
    EXPECT_EQ(Set_Str("0065006"), QString("A") + QChar(6)); // a last, shorter group is a number too
    // "006500660" gives 0065, 0066 and a lone "0"; that last one is dropped without an error, so a
    // text cut off at this point decodes as if it were whole.
    EXPECT_EQ(Set_Str("006500660"), "AB");                  // a group that starts on the last character is not read

    // A character Windows-1251 does not have is not coded as another one.
    bool ok = true;
    // The unknown character is written as 9999, a group that cannot be decoded, and ok turns
    // false. No box is shown, so a caller that stores the result has to look at ok itself.
    const QString coded = Code_Str("Суп ☺", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(coded.endsWith("9999"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// One bad group empties the whole result: "02930x38" begins with a good "Б", but nothing of it is
// returned. The number in the box depends on the failure: 13 for a group that is not a number, 5
// for a number outside the character range, as 50 − 100 = −50.
TEST_F(EngineTest, ATextThatDoesNotDecodeAsksWhetherToGoOn)
{
    int ended = 0;
    // The handler that ends the program is replaced by a counter, so that the No answer can be
    // tested without ending the test process. The former handler is put back at the end, or later
    // tests would run with a lambda that refers to a dead local.
    const auto previous = setEndProgram([&] { ++ended; });
    setCodingOffset(100);
    const struct {
        const char* coded;
        int number;
    } cases[] = {{"02930x38", 13}, {"0050", 5}, {"9999", 5}};
    for (const auto& c : cases) {
        // The answer is queued before the call because Set_Str shows its box and uses the reply
        // before it returns.
        boxes->answer(prompts::Yes);
        EXPECT_EQ(Set_Str(c.coded), "") << c.coded;
        const auto b = boxes->take();
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(b[0].text, crLines({"Внутренняя ошибка", "Продолжить?", "Set_Str", QString::number(c.number)}));
        EXPECT_EQ(b[0].buttons, prompts::Yes | prompts::No);
        EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    }
    EXPECT_EQ(ended, 0);
    // Only No reaches the end-of-program handler, and it does so once; the three Yes answers above
    // left the counter at 0.
    boxes->answer(prompts::No);
    Set_Str("abcd");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Внутренняя ошибка", "Продолжить?", "Set_Str", "13"})}));
    setEndProgram(previous);
}

// A key is a three-letter prefix followed by four digits for each number, so it can be cut apart
// by position. From "blu00010009" the middle number is 1 and the end number 9. Padding is what
// makes this work: without it, 1 and 12 could not be told from 11 and 2.
TEST_F(EngineTest, NodeKeysAreBuiltAndReadBack)
{
    EXPECT_EQ(Node_Key("mbl", 1), "mbl0001");
    EXPECT_EQ(Node_Key("bbl", 1, 2), "bbl00010002");
    EXPECT_EQ(Node_Key("pro", 2, 6, 11), "pro000200060011");
    const QString dish = Node_Key("blu", 1, 9);
    EXPECT_EQ(helpers::Key_Num_Mid(dish), 1);
    EXPECT_EQ(helpers::Key_Num_End(dish), 9);
    EXPECT_EQ(FIndex(Node_Key("mmn", 3)), 3);

    // Each prefix answers to one test only, the comparison minds letter case, and an empty key
    // belongs to no kind.
    const struct {
        const char* key;
        bool pro, smn, mbl, mmn, blu, bbl;
    } cases[] = {
        {"pro000100010001", true, false, false, false, false, false}, {"smn00010002", false, true, false, false, false, false},
        {"mbl0001", false, false, true, false, false, false},         {"mmn0002", false, false, false, true, false, false},
        {"blu00010003", false, false, false, false, true, false},     {"bbl00010001", false, false, false, false, false, true},
        {"", false, false, false, false, false, false},               {"PRO0001", false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const QString k = QString::fromUtf8(c.key);
        EXPECT_EQ(isPro(k), c.pro) << c.key;
        EXPECT_EQ(isSMenu(k), c.smn) << c.key;
        EXPECT_EQ(isMBase(k), c.mbl) << c.key;
        EXPECT_EQ(isMMenu(k), c.mmn) << c.key;
        EXPECT_EQ(isBl(k), c.blu) << c.key;
        EXPECT_EQ(isBB(k), c.bbl) << c.key;
    }
}

// With no setting stored, the offset is worked out from the coded texts in the dish bases and then
// saved. A stored setting is taken as it stands, even 237, which does not match the 100 these
// bases were coded with.
TEST_F(EngineTest, TheOffsetIsFoundFromTheDishBasesWhenNotSet)
{
    openDemoBases();
    // The setting is deleted first, since a stored value would be used and the search would not be
    // exercised.
    settings::Reg_Del(settings::keys::Code_Offset.section, QString::fromUtf8(settings::keys::Code_Offset.name));
    EXPECT_EQ(Detect_Code_Offset(), 100);
    Load_Code_Offset();
    EXPECT_EQ(codingOffset(), 100);
    EXPECT_EQ(settings::keys::Code_Offset.get(), "100"); // kept for the next start
    // Any box shown so far is turned into a failure carrying its text, which tells more than a
    // bare check for an empty list.
    for (const QString& t : boxes->takeTexts()) ADD_FAILURE() << t.toStdString();
    EXPECT_EQ(Base_Name_By_Table("bl_002"), "Фирменные блюда");
    EXPECT_EQ(Base_Name_By_Table("bl_003"), "");

    // A setting in force wins; bases that tell nothing give 0.
    settings::keys::Code_Offset.save(237);
    Load_Code_Offset();
    EXPECT_EQ(codingOffset(), 237);
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Detection answers -1 when there is nothing to judge by, and loading turns that into a working
// offset of 0. The 0 is not saved, so the setting stays empty and a later load can still search
// once there are dishes.
TEST_F(EngineTest, EmptyDishBasesGiveOffsetZero)
{
    openSmallBases();
    EXPECT_EQ(Detect_Code_Offset(), -1);
    Load_Code_Offset();
    EXPECT_EQ(codingOffset(), 0);
    EXPECT_EQ(settings::keys::Code_Offset.get(), "");
}

// ------------------------------------------------------------------ register

TEST_F(EngineTest, TheRegisterNumbersCardsAndCostings)
{
    // The returned text holds three numbers: the card of the dish name, the costing within that
    // card, and the register row. The second costing of "Борщ" is therefore card 1, costing 2, row
    // 3, since "Каша" took row 2.
    openSmallBases();
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "1<Str>1<Str>1");
    EXPECT_EQ(Save_Dishes_In_Reg("Каша"), "2<Str>1<Str>2");
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "1<Str>2<Str>3");
    EXPECT_EQ(Save_Dishes_In_Reg("БОРЩ"), "1<Str>3<Str>4"); // names compare without regard to case
    EXPECT_EQ(Save_Dishes_In_Reg("каша"), "2<Str>2<Str>5");
    EXPECT_EQ(Max_Card_Number(), 2);
    const QString costing = baseFile(paths().NameBase);
    // Case is ignored only for matching. The row keeps the name as it was typed for that costing.
    EXPECT_EQ(scalarOn(costing, "SELECT \"Имя_Карты\" FROM \"Реестр_Калькуляций\" WHERE \"Код\" = 4").toString(), "БОРЩ");
    EXPECT_TRUE(scalarOn(costing, "SELECT \"Дата\" FROM \"Реестр_Калькуляций\" WHERE \"Код\" = 1").toString().startsWith(
        QDate::currentDate().toString("yyyy-MM-dd")));
    // Under the lock a second net: a costing number given twice for one name is refused.
    EXPECT_FALSE(scalarOn(costing, "INSERT INTO \"Реестр_Калькуляций\" (\"Ключ_Имени\", \"Код_Калькуляции\") VALUES ('борщ', 2) "
                                   "RETURNING \"Код\"").isValid());
    // The refused insert returned no row, and the count confirms that nothing was stored.
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 5);
    EXPECT_TRUE(boxes->take().isEmpty());

    // A row deleted from the middle of a name's history: the next costing still gets a
    // number of its own, one past the highest.
    execOn(costing, {"DELETE FROM \"Реестр_Калькуляций\" WHERE \"Код\" = 3"});
    // (The row's own counter is the engine's: the server's sequence kept the refused insert's.)
    EXPECT_TRUE(Save_Dishes_In_Reg("Борщ").startsWith("1<Str>4<Str>"));
    // After the delete, costings 1 and 3 of "Борщ" were left. Counting the rows would have given 3
    // again, while the highest number plus one gives 4.
    EXPECT_TRUE(boxes->take().isEmpty());

    if (!db::engine::onServer()) return;
    // On the server the numbers are taken and the row stored by the base's own function, in
    // one round trip; a base without it (a role that may not create it) numbers as ever.
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM pg_proc WHERE proname = 'trapezar_register_1'").toInt(), 1);
    // With the function gone, the ordinary path has to carry on from the rows already stored:
    // "борщ" goes from 4 to 5, and the new name "Щи" takes card 3 after the two existing ones.
    execOn(costing, {"DROP FUNCTION trapezar_register_1"});
    EXPECT_TRUE(Save_Dishes_In_Reg("борщ").startsWith("1<Str>5<Str>"));
    EXPECT_TRUE(Save_Dishes_In_Reg("Щи").startsWith("3<Str>1<Str>"));
    EXPECT_TRUE(Save_Dishes_In_Reg("Щи").startsWith("3<Str>2<Str>"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Run by RegisterRace below in processes of their own: each round costs the names every
// process costs and one name of its own, and says what each costing was numbered.
namespace {
// A workstation nobody sits at: a replace question is answered Yes, anything else it would
// show is kept to be looked at.
class AnswersYes : public prompts::Prompts {
public:
    prompts::Button message(const QString& text, const QString&, prompts::Icon, prompts::Buttons buttons) override
    {
        // Any question that offers Yes is answered Yes, whatever else it offers. Boxes without a
        // Yes are answered Ok and their text is kept in said, which the worker expects to be empty
        // at the end.
        if (buttons & prompts::Yes) return prompts::Yes;
        said.append(text);
        return prompts::Ok;
    }
    // An input box is treated as cancelled, so no value is made up for it.
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList said;
};
} // namespace

// This is the body of one competing process. It is started by RegisterRace with its directory,
// rounds and number in the environment; in an ordinary run the variable is missing and the test is
// skipped.
TEST_F(EngineTest, RegisterRaceWorker)
{
    const QString dir = qEnvironmentVariable("TRAPEZAR_RACE_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only inside RegisterRace";
    const int rounds = qEnvironmentVariableIntValue("TRAPEZAR_RACE_ROUNDS");
    const QString me = qEnvironmentVariable("TRAPEZAR_RACE_WORKER");
    paths().Bases_Dir = dir;
    db::Init_DB();
    joinSharedBases();
    db::Open_DB(paths().NameBase, paths().tbNakl);
    for (int r = 0; r < rounds; ++r) {
        // The first three names are fought over by all workers, which tests the numbering within a
        // card. The fourth, such as "Блюдо 3-2" for worker 3 in round 2, is new each time and
        // tests the giving out of card numbers.
        for (const QString& name : {QString("Борщ"), QString("Каша"), QString("Чай"), QString("Блюдо %1-%2").arg(me).arg(r)}) {
            const QString numbers = Save_Dishes_In_Reg(name);
            EXPECT_FALSE(numbers.isEmpty()) << name.toStdString();
            // The leading "@" marks a costing line among the test framework's own output; the
            // parent counts these marks.
            std::cout << "@" << name.toStdString() << "|" << numbers.toStdString() << "\n";
        }
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Several processes number costings in one register at the same time, and the rows are then
// checked for gaps, repeats and shared cards. Processes are used rather than threads so that the
// locking in the base itself is what is tested.
TEST_F(EngineTest, RegisterRace)
{
    // Sixteen workstations on the server, eight copies on one file.
    const int workers = envNumber("TRAPEZAR_RACE_WORKERS", onServer() ? 16 : 8);
    const int rounds = envNumber("TRAPEZAR_RACE_ROUNDS", 6);
    openSmallBases();
    db::Init_DB();
    QElapsedTimer took;
    took.start();
    const QList<QProcess*> procs = startWorkers(workers, "EngineTest.RegisterRaceWorker", [&](int w, QProcessEnvironment& env) {
        env.insert("TRAPEZAR_RACE_DIR", basesDir());
        env.insert("TRAPEZAR_RACE_ROUNDS", QString::number(rounds));
        env.insert("TRAPEZAR_RACE_WORKER", QString::number(w));
    });
    int told = 0;
    for (QProcess* p : procs) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        // The mark is counted only at the start of a line, so an "@" inside other text is not
        // taken for a costing.
        told += int(out.count(QStringLiteral("\n@")));
        delete p;
    }
    // Each round costs four names, so eight workers with six rounds make 8 × 6 × 4 = 192 rows.
    const int costings = workers * rounds * 4;
    std::cout << workers << " processes x " << rounds << " rounds: " << costings << " costings in " << took.elapsed() << " ms\n";
    // Every costing recorded; one card per name and never shared; costings 1..n of each card.
    const QString reg = baseFile(paths().NameBase);
    EXPECT_EQ(told, costings);
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), costings);
    // Three shared names plus one for each worker and round: 3 + 8 × 6 = 51 cards.
    const int names = 3 + workers * rounds;
    EXPECT_EQ(scalarOn(reg, "SELECT count(DISTINCT \"Код_Карты\") FROM \"Реестр_Калькуляций\"").toInt(), names);
    // A name passes only if it has one card and its costings begin at 1, end at the row count and
    // do not repeat; together these leave no room for a gap. All names have to pass, so the number
    // of groups must equal the number of names.
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM (SELECT 1 FROM \"Реестр_Калькуляций\" GROUP BY \"Имя_Карты\" "
                            "HAVING count(DISTINCT \"Код_Карты\") = 1 AND min(\"Код_Калькуляции\") = 1 "
                            "AND max(\"Код_Калькуляции\") = count(*) AND count(DISTINCT \"Код_Калькуляции\") = count(*)) AS g")
                  .toInt(),
              names);
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM \"Реестр_Калькуляций\" WHERE \"Имя_Карты\" = 'Борщ'").toInt(), workers * rounds);
}


// One kitchen's workstation in KitchensAtOnce: each round a menu of three dishes composed and
// costed for its point of sale, then saved, replacing what another of the kitchen saved.
TEST_F(EngineTest, KitchensAtOnceWorker)
{
    const QString dir = qEnvironmentVariable("TRAPEZAR_LOAD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only inside KitchensAtOnce";
    const int rounds = qEnvironmentVariableIntValue("TRAPEZAR_LOAD_ROUNDS");
    const int me = qEnvironmentVariableIntValue("TRAPEZAR_LOAD_WORKER");
    // Workers are dealt out to the points in turn, counting from 1: with six kitchens, worker 1
    // and worker 7 both serve point 2 and so overwrite each other's menus.
    const int point = me % qEnvironmentVariableIntValue("TRAPEZAR_LOAD_KITCHENS") + 1;
    paths().Bases_Dir = dir;
    db::Init_DB();
    joinSharedBases();
    openAll();
    AnswersYes unattended;
    prompts::Prompts* before = prompts::install(&unattended);
    Menu_Names() = {"Основное меню"};
    for (int r = 0; r < rounds; ++r) {
        dayMenu().reset();
        for (const char* dish : {"Борщ", "Щи", "Каша"}) {
            // The output doubles as a signature: 107 means worker 7. The parent uses it to tell
            // whose menu a saved row belongs to and whether one menu mixes rows of two workers.
            double out = 100 + me; // whose menu a saved row is
            QElapsedTimer t;
            t.start();
            Add_Bludo_To_Menu(dayMenu(), dish, "bl_001", out, 1, point, "");
            // The time is printed in whole microseconds; the parent divides by 1000 to get
            // milliseconds.
            std::cout << "@cost " << t.nsecsElapsed() / 1000 << "\n";
        }
        EXPECT_EQ(dishes().Count(), 3);
        // Every worker uses the same run of dates, one per round. Those of the same kitchen
        // therefore save to the same day and point, which is the collision being tested.
        EXPECT_TRUE(menu_store::Save_Variant(dayMenu(), QDate(2024, 9, 1).addDays(r), point, 1));
    }
    prompts::install(before);
    EXPECT_EQ(unattended.said, QStringList());
}

// A catering firm's kitchens at once on one server: every workstation composing, costing and
// saving menus for its kitchen. Numbers exact, none lost, no saved menu mixed of two.
TEST_F(EngineTest, KitchensAtOnce)
{
    if (!onServer()) GTEST_SKIP() << "the firm's kitchens share a server";
    const int workers = envNumber("TRAPEZAR_LOAD_WORKERS", 12);
    const int kitchens = envNumber("TRAPEZAR_LOAD_KITCHENS", 6);
    const int rounds = envNumber("TRAPEZAR_LOAD_ROUNDS", 3);
    openSmallKitchen();
    // New points are added from 3 up, so points 1 and 2 are expected from the small kitchen opened
    // above. Workers use the points 1 to kitchens, and each needs to exist.
    for (int k = 3; k <= kitchens; ++k) pointOfSale(QString("Кухня %1").arg(k));
    db::Init_DB();
    QElapsedTimer took;
    took.start();
    const QList<QProcess*> procs = startWorkers(workers, "EngineTest.KitchensAtOnceWorker", [&](int w, QProcessEnvironment& env) {
        env.insert("TRAPEZAR_LOAD_DIR", basesDir());
        env.insert("TRAPEZAR_LOAD_ROUNDS", QString::number(rounds));
        env.insert("TRAPEZAR_LOAD_WORKER", QString::number(w));
        env.insert("TRAPEZAR_LOAD_KITCHENS", QString::number(kitchens));
    });
    std::vector<double> times;
    for (QProcess* p : procs) {
        ASSERT_TRUE(p->waitForFinished(600000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        for (const QString& line : out.split('\n'))
            if (line.startsWith("@cost ")) times.push_back(line.mid(6).toDouble() / 1000);
        delete p;
    }
    const double seconds = took.elapsed() / 1000.0;
    const int costings = workers * rounds * 3;
    // This stops the test if any timing is missing, before the list is indexed for the percentile
    // and the median below.
    ASSERT_EQ(int(times.size()), costings);
    std::sort(times.begin(), times.end());
    std::cout << workers << " workstations, " << kitchens << " kitchens, " << rounds << " menus each: " << costings << " costings in " << seconds
              << " s, " << costings / seconds << " costings/s; a costing's 99th percentile " << times[size_t(0.99 * (times.size() - 1))]
              << " ms, median " << times[times.size() / 2] << " ms\n";
    // Every costing in the register, numbered 1..n per dish without a gap or a repeat.
    const QString reg = baseFile(paths().NameBase);
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), costings);
    // The three dishes are shared by all workers, so each must carry a full run of numbers: with
    // 12 workers and 3 rounds, 1 to 36.
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM (SELECT 1 FROM \"Реестр_Калькуляций\" GROUP BY \"Имя_Карты\" "
                            "HAVING count(DISTINCT \"Код_Карты\") = 1 AND min(\"Код_Калькуляции\") = 1 "
                            "AND max(\"Код_Калькуляции\") = count(*) AND count(DISTINCT \"Код_Калькуляции\") = count(*)) AS g")
                  .toInt(),
              3);
    // Each kitchen's menu of each day saved whole by one of its own workstations: its four
    // lines, one output, and that output a workstation of that kitchen's.
    const int used = std::min(workers, kitchens);
    // With fewer workers than kitchens, the kitchens beyond the last worker save nothing, hence
    // the smaller of the two numbers. Two different outputs within one day's menu would mean that
    // two workers' saves were mixed.
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM (SELECT 1 FROM \"Menu\" GROUP BY \"ID_Real\", \"Date\" "
                            "HAVING count(*) = 4 AND count(DISTINCT \"Out\") = 1) AS g")
                  .toInt(),
              used * rounds);
    // The signature is traced back to its kitchen: output 107 with six kitchens gives 7 mod 6 + 1
    // = 2, which must be the point the row is stored under.
    EXPECT_EQ(scalarOn(reg, QString("SELECT count(*) FROM \"Menu\" WHERE MOD(CAST(\"Out\" AS INTEGER) - 100, %1) + 1 <> \"ID_Real\"").arg(kitchens)).toInt(), 0);
    // Replaced menus must leave no rows behind: 6 kitchens × 3 days × 4 lines = 72, although 12
    // workers saved twice as many.
    EXPECT_EQ(scalarOn(reg, "SELECT count(*) FROM \"Menu\"").toInt(), used * rounds * 4);
}

// When the register cannot be written, the caller gets an empty text instead of numbers and one
// box with the reason. Adding a dish depends on this empty answer, as the box also says that the
// dish was not put on the menu.
TEST_F(EngineTest, AWriteThatCannotTakeTheLockIsNotMadeAndSaysWhy)
{
    openSmallBases();
    holdWriteLock(baseFile(paths().NameBase));
    // The wait is cut short so that the refusal comes quickly; the longer one is set again right
    // after, since the setting is static and would carry over to other tests.
    db::Transaction::setWriteWait(300);
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "");
    db::Transaction::setWriteWait(30000);
    releaseWriteLock();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Калькуляция блюда «Борщ» не записана в реестр, блюдо не добавлено в меню.",
                                                        "База занята другой программой или рабочим местом, запись не выполнена.",
                                                        "Повторите действие позже."})});
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);
    // Once free, the same costing is numbered as the first.
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "1<Str>1<Str>1");
}

// ------------------------------------------------------------------ costing

TEST_F(EngineTest, TheWorkedExampleScalesPricesAndCorrectsTheSeason)
{
    // The recipe yields 150/50, read as 200 in all, and 100 is asked, so the weights are halved:
    // net 0.05, gross 0.06. At 75 % left the net needs 0.05 / 0.75 = 0.0667 gross, and at a price
    // of 80 the line costs 5.33. The seasonal gross replaces the scaled one before the cost is
    // worked out.
    openSmallBases();
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt105 (\"ID\", \"Pref\", \"Koef\") VALUES (1, 'кг', 1)"});
    price("(7, 1, NULL, 80, NULL, 1)");
    product(7, "Картофель", 1, "75,75,75,75,75,75,75,75,75,75,75,75");
    // A recipe is one row marked "bld", with the output and the price-list code, followed by a row
    // marked "pro" for each product. Weights may be written with a point or a comma.
    recipeRow({"Пюре", "150/50", "К-1", "0", "null", "bld", "null", "null", "null", "null"});
    recipeRow({"Пюре", "null", "null", "", "7", "pro", "0.12", "0,1", "Картоф.", "Картофель"});

    double out = 100;
    setCostingMonth(0); // the clock's month: every month holds 75 here
    Add_Bludo_To_Menu(dayMenu(), "Пюре", "bl_001", out, 1, 1, "Пюре     [150/50]");
    ASSERT_EQ(dishes().Count(), 1);
    const clsProds& dish = dishes().Item(1)->prods();
    EXPECT_EQ(dish.ID, "1");
    EXPECT_EQ(dish.out, "100");
    EXPECT_EQ(dish.ID_Price, "К-1");
    EXPECT_EQ(dish.ID_Prod, "bl_001");
    const clsProds& line = dayMenu().lines.at(1).Item(1)->prods();
    expectClose(line.Netto, 0.05, "netto");
    expectClose(line.Brutto, 0.05 / 0.75, "seasonal brutto 0.0667");
    expectClose(line.En, 4.8 / 0.06 * (0.05 / 0.75), "cost 5.33");
    EXPECT_EQ(line.Kod.toString(), "7");
    // These three are the numbers the register gave: card, costing and row. The second costing of
    // the same dish below keeps card 1 and moves the other two to 2.
    EXPECT_EQ(line.ID, "Сборник");
    EXPECT_EQ(line.NameND, "Пюре");
    EXPECT_EQ(line.Num_Norm, "1");
    EXPECT_EQ(line.Num_In_Base, 1);
    EXPECT_EQ(line.ID_MB, 1);

    // Not seasonal: the scaled weights and 4.8.
    execOn(baseFile(paths().dbProd), {"UPDATE dt010 SET l72 = 0"});
    // With 0 the recipe's own output is used and written back through the parameter, so out
    // becomes 200. The weights then stay at 0.12 gross, and 0.12 × 80 = 9.6.
    out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Пюре", "bl_001", out, 2, 1, "");
    EXPECT_EQ(out, 200);
    ASSERT_EQ(dishes(2).Count(), 1);
    EXPECT_EQ(dishes(2).Item(1)->prods().ID, "2");
    // Line collections are numbered across the whole menu and not per variant: the first dish of
    // variant 2 is the second dish added, so its lines are in collection 2 and its ID is "2".
    const clsProds& plain = dayMenu().lines.at(2).Item(1)->prods();
    expectClose(plain.Brutto, 0.12, "brutto at the recipe's output");
    expectClose(plain.En, 9.6, "cost at the recipe's output");
    EXPECT_EQ(plain.Num_Norm, "1");
    EXPECT_EQ(plain.Num_In_Base, 2);
    EXPECT_EQ(plain.ID_MB, 2);
    EXPECT_TRUE(boxes->take().isEmpty());
}

// A dish that cannot be costed must leave no trace: no dish entry, no line collection beyond those
// already there, and no number used up in the register.
TEST_F(EngineTest, CostingFailuresSayWhatIsWrongAndLeaveTheMenuAsItWas)
{
    openSmallBases();
    recipeRow({"Без выхода", "", "null", "0", "null", "bld", "null", "null", "null", "null"});
    recipeRow({"Чай", "0", "null", "0", "null", "bld", "null", "null", "null", "null"});
    recipeRow({"Вода", "200", "null", "0", "null", "bld", "null", "null", "null", "null"});

    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Без выхода", "bl_001", out, 1, 1, "");
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Ошибка в блюде.", "Возможно для данной рецептуры не указан выход"}));
    EXPECT_EQ(b[0].title, "Ведорис");
    EXPECT_EQ(b[0].icon, prompts::Icon::None);

    Add_Bludo_To_Menu(dayMenu(), "Чай", "bl_001", out, 1, 1, "Чай     [0]");
    b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Невозможно определить выход данной рецептуры", "frmMenu", "Add_Bludo_To_Menu", "Код: 0"}));

    // The tree's text gives the output the recipe lacks; then there are no product rows.
    Add_Bludo_To_Menu(dayMenu(), "Чай", "bl_001", out, 1, 1, "Чай     [200/15]");
    b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"В блюде нет продуктов!", "Добавление невозможно"}));
    // The text "200/15" is summed to 215. The output is written back even though the dish is then
    // refused, so out has to be set again before the next call.
    EXPECT_EQ(out, 215);
    EXPECT_EQ(dishes().Count(), 0);
    EXPECT_TRUE(dayMenu().lines.isFresh());
    // No number is spent because the check for product rows comes before the register is written.
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);

    // With one dish on the menu, a failed one takes back only its own element.
    recipeRow({"Вода", "null", "null", "", "3", "pro", "0,2", "0,2", "Вода", "Вода питьевая"});
    out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Вода", "bl_001", out, 1, 1, "");
    out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Чай", "bl_001", out, 1, 1, "Чай     [200]");
    EXPECT_EQ(boxes->takeTexts(), (QStringList{crLines({"Блюдо «Вода»: без цены, посчитаны по нулю:", "Вода питьевая — нет в базе продуктов"}), crLines({"В блюде нет продуктов!", "Добавление невозможно"})}));
    // The failed dish had already been given room on the menu. Taking back its own element leaves
    // one dish and one collection, both of "Вода", and the menu does not fall back to fresh.
    EXPECT_EQ(dishes().Count(), 1);
    EXPECT_EQ(dayMenu().lines.size(), 1);
    EXPECT_FALSE(dayMenu().lines.isFresh());
}

// A faulty line does not stop the dish: it is reported, a substitute value is used, and the line
// stays. The dish has a line for each kind of fault, including a zero gross, an empty gross, a
// month without a value and a product without a price.
TEST_F(EngineTest, LineFailuresAreReportedAndTheLinesKept)
{
    openSmallBases();
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt105 (\"ID\", \"Pref\", \"Koef\") VALUES (1, 'кг', 1)"});
    price("(1, 1, NULL, 10, NULL, 1), (2, 1, NULL, 20, NULL, 1), (4, 1, NULL, 40, NULL, 1), (5, 1, NULL, 50, NULL, 1)");
    price("(5, 2, NULL, 55, NULL, 1)"); // a second supplier: no price
    // Products 5 and 9 get no record here. Product 5 has two supplies and so no chosen price, but
    // the box names the missing record instead, since that is looked at before the supplies.
    product(1, "Масло", 0);
    product(2, "Капуста", 1, "75,75,75,75,75,75,NULL,80,80,80,80,80");
    product(4, "Лук", 1, "0,0,0,0,0,0,0,0,0,0,0,0");
    recipeRow({"Салат", "100", "null", "0", "null", "bld", "null", "null", "null", "null"});
    recipeRow({"Салат", "null", "null", "", "1", "pro", "0", "0,01", "Масло", "Масло подсолнечное"});
    recipeRow({"Салат", "null", "null", "", "2", "pro", "0.05", "0.04", "Капуста", "Капуста свежая"});
    recipeRow({"Салат", "null", "null", "", "4", "pro", "0.02", "0.016", "Лук", "Лук репчатый"});
    recipeRow({"Салат", "null", "null", "", "5", "pro", "0,01", "0,01", "Соль", "Соль"});
    recipeRow({"Салат", "null", "null", "", "9", "pro", "", "0,01", "Укроп", "Укроп"});
    recipeRow({"Салат", "null", "null", "", "2", "prod", "0,05", "0,04", "Капуста", "Капуста (вторая)"});

    // July is the month that has no value for product 2. Product 4 has 0 in every month, and both
    // end the same way: the recipe's gross is kept.
    setCostingMonth(7);
    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Салат", "bl_001", out, 1, 1, "");
    const QStringList texts = boxes->takeTexts();
    // The order shows the stages: first the weights of all lines as they are scaled, then the
    // seasonal values of all lines, and last one box for everything left without a price.
    EXPECT_EQ(texts, (QStringList{
                         crLines({"Для компонента:Масло подсолнечное", "закладка по брутто равна нулю, калькуляция невозможна!", "", "", "Код: 0"}),
                         "Масса брутто приравнена к массе нетто!",
                         crLines({"Для компонента: Укроп", "масса «» не является числом и принята равной нулю"}),
                         crLines({"Для компонента:Укроп", "закладка по брутто равна нулю, калькуляция невозможна!", "", "", "Код: 0"}),
                         "Масса брутто приравнена к массе нетто!",
                         crLines({"Для продукта: Капуста свежая", "Имеется нулевое значение выхода", "frmMenu", "Add_Bludo_To_Menu", "Код: 0"}),
                         crLines({"Для продукта: Лук репчатый", "Имеется нулевое значение выхода", "frmMenu", "Add_Bludo_To_Menu", "Код: 0"}),
                         crLines({"Для продукта: Капуста (вторая)", "Имеется нулевое значение выхода", "frmMenu", "Add_Bludo_To_Menu", "Код: 0"}),
                         // The lines left at 0, in one box once the dish is made.
                         crLines({"Блюдо «Салат»: без цены, посчитаны по нулю:", "Соль — нет в базе продуктов", "Укроп — нет в базе продуктов"}),
                     }));
    colBludo& lines = dayMenu().lines.at(1);
    ASSERT_EQ(lines.Count(), 6); // a marker beginning with "pro" is a product row too
    // Each cost is the gross finally used times the price: the first line takes its net, 0.01 × 10
    // = 0.1, and the second keeps 0.05 × 20 = 1 for want of a July value. The fourth and fifth
    // keep their weight but cost 0, having no price.
    const struct {
        double brutto, en;
    } want[] = {{0.01, 0.1}, {0.05, 1}, {0.02, 0.8}, {0.01, 0}, {0.01, 0}, {0.05, 1}};
    for (int i = 0; i < 6; ++i) {
        expectClose(lines.Item(i + 1)->prods().Brutto, want[i].brutto, "brutto");
        expectClose(lines.Item(i + 1)->prods().En, want[i].en, "cost");
    }
}

// Whole recipes from the demo bases are costed against fixed sums, each in its own month, so a
// change in scaling, pricing or the seasonal rule shows up as a changed figure.
TEST_F(EngineTest, TheDemoBasesCostAsTheirFiguresSay)
{
    openDemoBases();
    // The recipes are stored coded, so the offset must be loaded before the first dish is read.
    Load_Code_Offset();
    ASSERT_EQ(codingOffset(), 100);
    settings::keys::GlobalNac.save("0");
    const struct {
        const char* dish;
        const char* table;
        double out;
        int month;
        double raw;
    } cases[] = {
        {"Котлеты рубленые", "bl_001", 0, 3, 52.0287},
        {"Каша гречневая рассыпчатая", "bl_001", 0, 5, 19.1699},
        {"Компот из сухофруктов", "bl_001", 0, 9, 10.028500077},
        {"Сырники со сметаной", "bl_002", 0, 11, 64.2758625},
        {"Борщ", "bl_001", 0, 1, 13.0088320513},
        {"Пюре картофельное", "bl_001", 0, 1, 13.4145346154},
        {"Суп картофельный", "bl_001", 300, 1, 11.4404848662},
        {"Салат из свежей капусты", "bl_001", 0, 1, 5.5100333333},
    };
    // rawCost takes the dish's position on the menu, counted from 1, and all the dishes stay on
    // the menu, so the index only grows.
    int index = 0;
    for (const auto& c : cases) {
        // The month decides the seasonal gross and has to be set before the dish is added; the
        // cost is not worked out again later.
        setCostingMonth(c.month);
        double out = c.out;
        Add_Bludo_To_Menu(dayMenu(), QString::fromUtf8(c.dish), c.table, out, 1, 1, "");
        ++index;
        EXPECT_NEAR(rawCost(index), c.raw, 1e-9) << c.dish;
    }
    // The demo's two zeros said as each dish is added; Салат: brutto 0 of the oil replaced
    // by its netto, with the two boxes.
    EXPECT_EQ(boxes->takeTexts(),
              (QStringList{crLines({"Блюдо «Сырники со сметаной»: без цены, посчитаны по нулю:", "Сметана 20% — поставщиков: 2, цена не выбрана"}),
                           crLines({"Блюдо «Борщ»: без цены, посчитаны по нулю:", "Петрушка (корень) — нет поставок",
                                    "Сметана 20% — поставщиков: 2, цена не выбрана"}),
                           crLines({"Для компонента:Масло подсолнечное", "закладка по брутто равна нулю, калькуляция невозможна!",
                                    "", "", "Код: 0"}),
                           "Масса брутто приравнена к массе нетто!"}));
    // The salad was the eighth dish added, so its lines are in collection 8. Its gross of 0.1 at a
    // price of 27.6 makes 2.76.
    const clsProds& cabbage = dayMenu().lines.at(8).Item(1)->prods();
    EXPECT_NEAR(cabbage.Brutto, 0.1, 1e-12);
    EXPECT_NEAR(cabbage.En, 2.76, 1e-12);
    EXPECT_EQ(dayMenu().lines.at(8).Item(1)->prods().Num_Norm, "8");

    // Борщ in July: cabbage has no July value, so its line keeps the recipe's weight.
    setCostingMonth(7);
    // The dish goes to variant 2, but as the ninth dish of the menu its lines are in collection 9.
    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Борщ", "bl_001", out, 2, 1, "");
    const auto b = boxes->take();
    // The seasonal box comes while the lines are costed and the list of unpriced products after
    // it, so the order of the two is fixed.
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[1].icon, prompts::Icon::Warning);
    EXPECT_TRUE(b[1].text.startsWith("Блюдо «Борщ»: без цены"));
    EXPECT_EQ(b[0].text.section(QChar(13), 0, 1), "Для продукта: Капуста белокочанная свежая" + QString(QChar(13)) +
                                                       "Имеется нулевое значение выхода");
    bool found = false;
    // The cabbage line is found by its product code and not by position. Its unchanged gross gives
    // 0.05 × 27.6 = 1.38.
    for (const BludoRef& l : dayMenu().lines.at(9)) {
        if (l->prods().Kod.toString() != "4") continue;
        found = true;
        EXPECT_NEAR(l->prods().Brutto, 0.05, 1e-12);
        EXPECT_NEAR(l->prods().En, 1.38, 1e-12);
    }
    // Without this check the test would pass when no line had the code, because the loop would
    // then have compared nothing.
    EXPECT_TRUE(found);
    // "Борщ" was the fifth name costed, so it returns to card 5, and this is its second costing.
    EXPECT_EQ(dayMenu().lines.at(9).Item(1)->prods().Num_Norm, "5"); // Борщ's card again
    EXPECT_EQ(dayMenu().lines.at(9).Item(1)->prods().Num_In_Base, 2);
}
