// The calculation card in the unified form ОП-1: its header, and its history of costings
// from the register and the saved menus, written into a sheet that records every cell;
// and printing where there is nothing to print on.
#include "support/menu_bases.h"
#include "support/card_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/schema.h"
#include "core/documents/calc_card.h"
#include "core/documents/op1_card.h"
#include "core/costing/recipes.h"
#include "core/documents/printing.h"
#include "support/scripted_prompts.h"
#include "core/model/menu_structures.h"

#include <cups/cups.h>

#include <QTemporaryDir>

namespace {

class Op1Test : public CardBases<MenuBases> {
protected:
    void SetUp() override
    {
        CardBases<MenuBases>::SetUp();
        settings::keys::Name_Org.save("ООО «Школьное питание»");
        settings::keys::Department.save("Столовая школы № 7");
        settings::keys::OKPO.save("12345678");
        settings::keys::OKDP.save("5520000");
        settings::keys::CardForm.save("1");
        ASSERT_TRUE(docs::Excel_Start());
    }
    // A costing of card 12 "Борщ" in the register, dated, and (when lines are given) a saved
    // menu holding it: {code, name, brutto, cost}.
    using Lines = QList<std::tuple<int, QString, double, double>>;
    void costing(int number, const char* date, const Lines& lines, double markup = 20)
    {
        execOn(baseFile(paths().NameBase), {QString("INSERT INTO \"%1\" (\"Код\", \"Код_Карты\", \"Дата\", \"Имя_Карты\", \"Код_Калькуляции\", \"%2\") "
                                                    "VALUES (%3, 12, '%4 10:00:00', 'Борщ', %3, 'борщ')")
                                                .arg(schema::RegisterTable, schema::RegisterKey)
                                                .arg(number)
                                                .arg(date)});
        saved(number, lines, markup);
    }
    void saved(int number, const Lines& lines, double markup, const char* menuDate = "10.01.2024", const char* variant = "Основное меню")
    {
        const QString costing = baseFile(paths().NameBase);
        for (const auto& [code, name, brutto, cost] : lines)
            execOn(costing, {QString("INSERT INTO \"Menu\" (\"KodProd\", \"Out\", \"NameBl\", \"Kol\", \"Price\", \"Brutto\", \"Netto\", \"SN\", \"FN\", \"BaseName\", \"Date\", \"ID_Real\", "
                                     "\"Code_Dish\", \"NameMenu\", \"Реестр_Код\", \"Код_Карты\", \"Код_Калькуляции\") VALUES "
                                     "(%1, 250, 'Борщ', %2, %3, %4, %4, '%5', '%5', 'Сборник рецептур', '%6', 1, 'К-12', '%7', %8, 12, %8)")
                                 .arg(code)
                                 .arg(markup)
                                 .arg(cost)
                                 .arg(brutto)
                                 .arg(name)
                                 .arg(menuDate)
                                 .arg(variant)
                                 .arg(number)});
    }
    // Борщ as costed now: costing 3 of card 12.
    int borschNow()
    {
        const int id = entry(1, "Борщ", {{"Свёкла", 0.05, 1.5}, {"Капуста", 0.04, 1.2}, {"Говядина", 0.03, 19.5}}, 20, "К-12");
        int code = 1;
        for (const BludoRef& b : dayMenu().lines.at(id)) b->prods().Kod = QString::number(code++);
        return id;
    }
    docs::CardInput input(int id) { return {&dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12"}; }
};

} // namespace

TEST_F(Op1Test, OneCostingFillsTheFormsHeaderAndOneGroup)
{
    costing(3, "2024-01-15", {});
    const int id = borschNow();
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12");
    ASSERT_EQ(sheet->workbooks.size(), 1);
    EXPECT_TRUE(sheet->workbooks[0].templateFile.endsWith("/op1.xlt"));
    const auto c = cells();
    // The header.
    const QList<std::pair<const char*, QString>> header{{"B6", "ООО «Школьное питание»"}, {"B8", "Столовая школы № 7"}, {"U6", "12345678"},
                                                        {"U8", "5520000"},                 {"B10", "Борщ"},             {"U10", "К-12"},
                                                        {"F13", "12"},                     {"H13", "15.01.2024"}};
    for (const auto& [at, value] : header) EXPECT_EQ(text(c.value(at)), value) << at;
    // One group, dated from the register.
    EXPECT_EQ(text(c.value("D15")), "N 3 от «15» января 2024 г.");
    EXPECT_EQ(text(c.value("G15")), "N __ от «__» ______ г."); // the groups not taken: no number
    EXPECT_EQ(text(c.value("S15")), "N __ от «__» ______ г.");
    // A row per product: number, name, code; norm (kg for 100 dishes), price per kg, sum.
    const QList<std::tuple<int, const char*, const char*, double, double, double>> rows{
        {18, "Свёкла", "1", 5, 30, 150}, {19, "Капуста", "2", 4, 30, 120}, {20, "Говядина", "3", 3, 650, 1950}};
    for (const auto& [row, name, code, norm, price, sum] : rows) {
        const QString r = QString::number(row);
        SCOPED_TRACE(name);
        EXPECT_EQ(text(c.value("B" + r)), name);
        EXPECT_EQ(text(c.value("C" + r)), code);
        EXPECT_DOUBLE_EQ(c.value("D" + r).value.toDouble(), norm);
        EXPECT_DOUBLE_EQ(c.value("E" + r).value.toDouble(), price);
        EXPECT_DOUBLE_EQ(c.value("F" + r).value.toDouble(), sum);
        EXPECT_EQ(c.value("D" + r).format, "0.000");
        EXPECT_EQ(c.value("E" + r).format, "0.00");
    }
    EXPECT_EQ(text(c.value("A18")), "1");
    EXPECT_EQ(sheet->workbooks[0].outlined, QStringList{"A18:F20"});
    // The totals under the group: the set for 100 dishes, the markup, the sale price, the output.
    EXPECT_EQ(text(c.value("B21")), "Общая стоимость сырьевого набора на 100 блюд");
    EXPECT_DOUBLE_EQ(c.value("F21").value.toDouble(), 2220);
    EXPECT_DOUBLE_EQ(c.value("F22").value.toDouble(), 20);
    EXPECT_DOUBLE_EQ(c.value("F23").value.toDouble(), 26.64);
    EXPECT_EQ(c.value("F24").kind, Cell::Number); // grams, a number
    EXPECT_DOUBLE_EQ(c.value("F24").value.toDouble(), 250);
    EXPECT_TRUE(text(c.value("B26")).startsWith("Заведующий производством"));
    EXPECT_TRUE(text(c.value("B28")).startsWith("Калькуляцию составил"));
    EXPECT_TRUE(text(c.value("B30")).startsWith("УТВЕРЖДАЮ Руководитель"));
    EXPECT_TRUE(sheet->shown);
}

TEST_F(Op1Test, EarlierCostingsAreGroupsTheNewestLastAndUnchangedPricesOpenNone)
{
    // Costing 1: beets at 20 a kg, no cabbage, carrots; costing 2 the same prices (another
    // output, saved twice); costing 3 now.
    costing(1, "2024-01-08", {{1, "Свёкла", 0.05, 1.0}, {3, "Говядина", 0.03, 18.0}, {4, "Морковь", 0.02, 0.8}}, 10);
    costing(2, "2024-01-10", {{1, "Свёкла", 0.10, 2.0}, {3, "Говядина", 0.06, 36.0}, {4, "Морковь", 0.04, 1.6}}, 10);
    saved(2, {{1, "Свёкла", 0.10, 2.0}, {3, "Говядина", 0.06, 36.0}, {4, "Морковь", 0.04, 1.6}}, 10, "12.01.2024", "Второе");
    costing(3, "2024-01-15", {});
    const int id = borschNow();
    const docs::Op1Card card = docs::Op1_History(input(id));
    ASSERT_EQ(card.groups.size(), 2);
    EXPECT_EQ(card.groups[0].costing, 1);
    EXPECT_EQ(docs::groupCaption(card.groups[0]), "N 1 от «08» января 2024 г.");
    EXPECT_EQ(card.groups[1].costing, 3);
    QStringList names;
    for (const docs::Op1Product& p : card.products) names.append(p.name);
    EXPECT_EQ(names, (QStringList{"Свёкла", "Капуста", "Говядина", "Морковь"}));

    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12");
    const auto c = cells();
    EXPECT_EQ(text(c.value("D15")), "N 1 от «08» января 2024 г.");
    EXPECT_EQ(text(c.value("G15")), "N 3 от «15» января 2024 г.");
    // Beets in both groups, cabbage only now, carrots only before.
    EXPECT_DOUBLE_EQ(c.value("E18").value.toDouble(), 20);
    EXPECT_DOUBLE_EQ(c.value("H18").value.toDouble(), 30);
    EXPECT_EQ(c.value("D19").kind, Cell::Empty);
    EXPECT_DOUBLE_EQ(c.value("G19").value.toDouble(), 4);
    EXPECT_DOUBLE_EQ(c.value("F21").value.toDouble(), 80);
    EXPECT_EQ(c.value("G21").kind, Cell::Empty);
    // The totals per group, each with its own markup.
    EXPECT_DOUBLE_EQ(c.value("F22").value.toDouble(), 1980);
    EXPECT_DOUBLE_EQ(c.value("I22").value.toDouble(), 2220);
    EXPECT_DOUBLE_EQ(c.value("F23").value.toDouble(), 10);
    EXPECT_DOUBLE_EQ(c.value("F24").value.toDouble(), 21.78);
    EXPECT_EQ(sheet->workbooks[0].outlined, QStringList{"A18:I21"});
}

TEST_F(Op1Test, AtMostSixGroupsTheOldestDroppedAndTheSettingsCardStaysTheDefault)
{
    for (int n = 1; n <= 7; ++n)
        costing(n, qPrintable(QString("2024-01-0%1").arg(n)), {{1, "Свёкла", 0.05, 0.5 + n * 0.1}});
    costing(8, "2024-01-15", {});
    const int id = borschNow();
    for (const BludoRef& b : dayMenu().lines.at(id)) b->prods().Num_In_Base = 8;
    const docs::Op1Card card = docs::Op1_History(input(id));
    ASSERT_EQ(card.groups.size(), 6);
    EXPECT_EQ(card.groups.first().costing, 3);
    EXPECT_EQ(card.groups.last().costing, 8);

    // The form is a preference: without it the card laid out by the settings is written.
    settings::keys::CardForm.save("0");
    EXPECT_EQ(docs::Preferred_Card_Form(), docs::CardForm::Settings);
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12");
    EXPECT_TRUE(sheet->workbooks.last().templateFile.endsWith("/calc.xlt"));
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12", docs::CardForm::Op1);
    EXPECT_TRUE(sheet->workbooks.last().templateFile.endsWith("/op1.xlt"));
}

// Printing where the system has no print service at all: said, nothing sent.
TEST(PrintingTest, WithoutAPrintServiceThereIsNoPrinterToChooseAndNothingIsSent)
{
    ScriptedPrompts boxes;
    prompts::Prompts* previous = prompts::install(&boxes);
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    cupsSetServer(nullptr);
    EXPECT_TRUE(docs::System_Printers().names.isEmpty());
    EXPECT_FALSE(docs::Choose_Printer().has_value());
    const QStringList said = boxes.takeTexts();
    EXPECT_EQ(said, QStringList{"В системе нет ни одного принтера (CUPS)"});
    QString why;
    EXPECT_FALSE(docs::Print_Pdf("Нигде", "/nonexistent.pdf", "карточка", &why));
    EXPECT_EQ(why, "нет принтера «Нигде»");
    // "Печать" then says what to do and offers the PDF at once; Yes saves it where the user says.
    QTemporaryDir dir;
    const docs::Factory office = docs::setFactory([](QString*) { return std::make_unique<docs::RecordingSheet>(); });
    int written = 0;
    settings::keys::Names_Asked.save("True");
    settings::Reg_Save(settings::Documents, "PdfFolder", "");
    boxes.answer(prompts::Yes);
    boxes.type(dir.path());
    docs::Print_Document("2024-01-15 Столовая карточки", "Меню", [&](const QString& file, QString*) {
        ++written;
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4\n") > 0;
    });
    const QString saved = dir.path() + "/2024-01-15 Столовая карточки.pdf";
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(boxes.takeTexts(), (QStringList{crLines({"В системе нет ни одного принтера (CUPS): установите принтер в системе или сохраните документ в PDF.",
                                                       "Сохранить в PDF?"}),
                                              "папка", "Сохранено: " + saved}));
    boxes.answer(prompts::No);
    docs::Print_Document("другое", "Меню", [&](const QString&, QString*) { return ++written, true; });
    EXPECT_EQ(written, 1); // No: nothing made
    EXPECT_EQ(boxes.takeTexts(), QStringList{crLines({"В системе нет ни одного принтера (CUPS): установите принтер в системе или сохраните документ в PDF.", "Сохранить в PDF?"})});
    settings::keys::Names_Asked.save("");
    docs::Excel_Stop();
    docs::setFactory(office);
    qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    prompts::install(previous);
}

TEST_F(Op1Test, TheCardIsDatedByItsNewestCostingAndEachGroupHasItsSignatures)
{
    settings::keys::Op1Name2.save("А. А. Петрова");
    costing(1, "2024-01-05", {{1, "Свёкла", 0.05, 1.2}, {2, "Капуста", 0.04, 1.0}, {3, "Говядина", 0.03, 18}});
    costing(3, "2024-02-20", {});
    const int id = borschNow();
    // The menu is of an earlier day than the costing shown now.
    docs::Preview_Calc(dayMenu().lines.at(id), QDate(2024, 1, 15), 20, "К-12");
    const auto c = cells();
    EXPECT_EQ(text(c.value("H13")), "20.02.2024");
    EXPECT_EQ(text(c.value("D15")), "N 1 от «05» января 2024 г.");
    EXPECT_EQ(text(c.value("G15")), "N 3 от «20» февраля 2024 г.");
    // Below the totals: a row per signer, the role and the name in the first columns, a line
    // to sign on under each group shown and none under a group not taken.
    int row = 0;
    for (int r = 21; r < 40 && !row; ++r)
        if (text(c.value("B" + QString::number(r))).startsWith("Заведующий производством")) row = r;
    ASSERT_GT(row, 0);
    const QStringList roles{"Заведующий производством  ________________ (расшифровка подписи)", "Калькуляцию составил  А. А. Петрова",
                            "УТВЕРЖДАЮ Руководитель  ________________ (расшифровка подписи)"};
    for (int s = 0; s < 3; ++s) {
        const QString r = QString::number(row + 2 * s);
        EXPECT_EQ(text(c.value("B" + r)), roles[s]);
        EXPECT_EQ(text(c.value("D" + r)), "__________ (подпись)");
        EXPECT_EQ(text(c.value("G" + r)), "__________ (подпись)");
        EXPECT_FALSE(c.contains("J" + r));
    }
    // The output of one dish in grams, a number.
    const QString out = QString::number(row - 2);
    EXPECT_EQ(text(c.value("B" + out)), "Выход одного блюда в готовом виде, грамм");
    EXPECT_EQ(c.value("F" + out).kind, Cell::Number);
    EXPECT_EQ(c.value("I" + out).value.toDouble(), 250);
}

// A semi-finished line names no product: it shows its dish's own number, or nothing, never 0.
TEST_F(Op1Test, ASemiFinishedLineShowsItsDishsNumber)
{
    unit(1, "кг", 1);
    product(3, "Мука", 0);
    recipes::Line flour;
    flour.code = "3";
    flour.shortName = flour.fullName = "Мука";
    flour.gross = flour.net = 0.1;
    const recipes::Outcome o = recipes::Save_Dish("bl_001", {"Соус белый", "1000", "55", {flour}});
    ASSERT_EQ(o.result, recipes::Stored::Done) << o.why.toStdString();
    const int id = entry(1, "Котлеты", {{"Говядина", 0.08, 30}, {"Соус белый", 0.03, 2}, {"Соус неизвестный", 0.02, 1}}, 20, "К-12");
    colBludo& lines = dayMenu().lines.at(id);
    lines.Item(1)->prods().Kod = "3";
    lines.Item(2)->prods().Kod = "0";
    lines.Item(2)->prods().Oform = "bl_001";
    lines.Item(3)->prods().Kod = "0";
    docs::Preview_Calc(lines, QDate(2024, 1, 15), 20, "К-12");
    const auto c = cells();
    EXPECT_EQ(text(c.value("B19")), "Соус белый");
    EXPECT_EQ(text(c.value("C19")), "55");
    EXPECT_EQ(text(c.value("B20")), "Соус неизвестный");
    EXPECT_EQ(text(c.value("C20")), "");
}
