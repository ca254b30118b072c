// The menu window's document commands: which dishes a node gives cards for, the menu
// listing gathered from the tree, and what the user is told when no office starts.
#include "support/window_bases.h"
#include "support/card_bases.h"

#include "core/documents/calc_card.h"
#include "core/app/spreadsheet.h"
#include "ui/menu/menu_window.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using docs::RecordingSheet;
using Cell = RecordingSheet::Cell;

namespace {

class CardCommandsTest : public CardBases<WindowBases> {
protected:
    void SetUp() override
    {
        CardBases::SetUp();
        // The first document's question for the organisation's names has its own case.
        settings::keys::Names_Asked.save("True");
        w = std::make_unique<frmMenu>();
        w->Form_Load();
        w->dtpDate->setDate(QDate(2024, 1, 15));
    }
    void TearDown() override
    {
        w.reset();
        CardBases::TearDown();
    }
    std::unique_ptr<frmMenu> w;
};

} // namespace

TEST_F(CardCommandsTest, CardsForANodeAndForTheWholeMenu)
{
    borsch(20, "К-12");
    entry(1, "Каша", {{"Крупа", 0.08, 4}}, 0, "К-20");
    entry(2, "Компот", {{"Сухофрукты", 0.02, 5}}, 0, "К-31", "Напитки");
    entry(1, "Чай", {{"Чай", 0.001, 0.8}}, 0, "К-40", "Напитки");
    w->Generate_Tree_Menu();

    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002")); // one dish
    w->Calc_Prev();
    ASSERT_EQ(sheet->workbooks.size(), 1);
    EXPECT_EQ(text(cells()["F4"]), "Каша");
    EXPECT_EQ(text(cells()["M4"]), "К-20");

    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001")); // a variant: its dishes in their order
    w->Calc_Prev();
    ASSERT_EQ(sheet->workbooks.size(), 3);
    QStringList names, sheets;
    for (const auto& wb : sheet->workbooks) {
        names.append(text(wb.cells["F4"]));
        sheets.append(wb.sheet);
        EXPECT_EQ(wb.book, sheet->workbooks.first().book); // one workbook, a sheet per dish
    }
    EXPECT_EQ(names, (QStringList{"Борщ", "Каша", "Чай"}));
    EXPECT_EQ(sheets, (QStringList{"1 Борщ", "2 Каша", "3 Чай"}));
    EXPECT_EQ(starts, 2);

    w->trvMenu->Select(w->trvMenu->NodeByKey("smn00010001")); // a section
    w->Calc_Prev();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Просмотр группы недоступен"});
    EXPECT_EQ(starts, 2);
    w->trvMenu->clearSelection();
    w->Calc_Prev();
    EXPECT_EQ(starts, 2);

    // Every dish in the order of the tree, each card with its dish's number in the collection.
    w->Calc_Prev_All();
    ASSERT_EQ(sheet->workbooks.size(), 4);
    names.clear();
    QStringList codes;
    for (const auto& wb : sheet->workbooks) {
        names.append(text(wb.cells["F4"]));
        codes.append(text(wb.cells["M4"]));
        EXPECT_EQ(wb.book, sheet->workbooks.first().book);
    }
    EXPECT_EQ(names, (QStringList{"Борщ", "Каша", "Чай", "Компот"}));
    EXPECT_EQ(codes, (QStringList{"К-12", "К-20", "К-40", "К-31"}));
    EXPECT_EQ(sheet->workbooks.last().sheet, "4 Компот");
    EXPECT_TRUE(sheet->shown);
    EXPECT_TRUE(boxes->progressTexts.contains("Карточка 4 из 4: Компот"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(CardCommandsTest, TheFirstDocumentWithoutTheOrganisationsNamesAsksForThemOnce)
{
    settings::Reg_Del(settings::User, "Names_Asked");
    borsch(20, "К-12");
    w->Generate_Tree_Menu();
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    // Asked for both, typed: kept in the preferences and on the card.
    boxes->type(QString("  МБОУ СОШ № 7 "));
    boxes->type(QString("Столовая корпуса 2"));
    w->Calc_Prev();
    const auto asked = boxes->take();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].kind, Box::Input);
    EXPECT_EQ(asked[0].title, "Названия для документов");
    EXPECT_EQ(asked[0].text, "Название организации (печатается в каждом документе; потом его можно изменить в Настройки → Настройки, F6):");
    EXPECT_TRUE(asked[1].text.startsWith("Название предприятия или подразделения ("));
    EXPECT_EQ(settings::keys::Name_Org.get(), "МБОУ СОШ № 7");
    EXPECT_EQ(settings::keys::Name_Pop.get(), "Столовая корпуса 2");
    EXPECT_EQ(text(cells()["D1"]), "МБОУ СОШ № 7");
    EXPECT_EQ(text(cells()["D2"]), "Столовая корпуса 2");
    // Never again, with the names or without them.
    w->Calc_Prev();
    EXPECT_TRUE(boxes->take().isEmpty());
    settings::keys::Name_Pop.save("");
    w->Calc_Prev();
    EXPECT_TRUE(boxes->take().isEmpty());
    // Declined on another installation: the document is made without them, and nothing is asked later.
    settings::Reg_Del(settings::User, "Names_Asked");
    settings::keys::Name_Org.save("");
    boxes->type(std::nullopt);
    boxes->type(std::nullopt);
    sheet->workbooks.clear();
    w->Calc_Prev();
    EXPECT_EQ(boxes->take().size(), 2);
    ASSERT_EQ(sheet->workbooks.size(), 1);
    EXPECT_EQ(text(cells()["F4"]), "Борщ");
    EXPECT_EQ(text(cells()["D1"]), "");
    w->Calc_Prev();
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(CardCommandsTest, ALongBatchOfCardsCanBeCancelled)
{
    for (int i = 1; i <= 6; ++i) entry(1, "Блюдо " + QString::number(i), {{"Крупа", 0.08, 4}});
    w->Generate_Tree_Menu();
    boxes->cancelAt = 4; // pressed while the fourth card is being made
    w->Calc_Prev_All();
    ASSERT_EQ(sheet->workbooks.size(), 3);
    EXPECT_TRUE(sheet->shown); // what was made is shown
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(CardCommandsTest, CardsAndTheListingAreSavedAsPdfWithoutAWindow)
{
    borsch(20, "К-12");
    entry(1, "Каша", {{"Крупа", 0.08, 4}}, 0, "К-20");
    entry(2, "Компот", {{"Сухофрукты", 0.02, 5}}, 0, "К-31", "Напитки");
    w->Generate_Tree_Menu();
    w->dtpDate->setDate(QDate(2024, 1, 15));
    const QString folder = tempPath("pdf");
    QDir().mkpath(folder);
    const QString point = w->cboReal->currentText();
    auto savedSheets = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList{"(none)"};
    };

    // A variant's cards: the folder asked the first time, one file named by day, point and
    // variant, a sheet per dish, nothing shown.
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    boxes->type(folder);
    w->cPMenu_Click(w->cPMenu->IndexForKey("PdfCalc"));
    const QString variantFile = folder + "/2024-01-15 " + point + " Основное меню.pdf";
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].title, "Папка для документов PDF");
    EXPECT_EQ(b[1].text, "Сохранено: " + variantFile);
    EXPECT_EQ(savedSheets(variantFile), (QStringList{"1 Борщ", "2 Каша"}));
    EXPECT_FALSE(sheet->shown);
    EXPECT_EQ(sheet->discarded, 1);

    // One dish, then the whole menu and the listing: the folder is not asked again.
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002"));
    w->cPMenu_Click(w->cPMenu->IndexForKey("PdfCalc"));
    w->cPMenu_Click(w->cPMenu->IndexForKey("PdfCalcAll"));
    w->cPMenu_Click(w->cPMenu->IndexForKey("PdfMenu"));
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Сохранено: " + folder + "/2024-01-15 " + point + " Каша.pdf",
                                               "Сохранено: " + folder + "/2024-01-15 " + point + " калькуляции меню.pdf",
                                               "Сохранено: " + folder + "/2024-01-15 " + point + " меню.pdf"}));
    EXPECT_EQ(savedSheets(folder + "/2024-01-15 " + point + " калькуляции меню.pdf"), (QStringList{"1 Борщ", "2 Каша", "3 Компот"}));
    EXPECT_EQ(savedSheets(folder + "/2024-01-15 " + point + " меню.pdf"), (QStringList{"Основное меню", "Диетическое меню"}));
    EXPECT_FALSE(sheet->shown);
    EXPECT_GE(sheet->discarded, 1);

    // The folder gone: asked again; cancelled: nothing written.
    QDir(folder).removeRecursively();
    boxes->type(std::nullopt);
    w->cPMenu_Click(w->cPMenu->IndexForKey("PdfMenu"));
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(CardSheetNames, AreShortUniqueAndFreeOfTheCharactersCalcRefuses)
{
    const struct {
        int n;
        const char* dish;
        QStringList taken;
        const char* want;
    } cases[] = {
        {1, "Борщ", {}, "1 Борщ"},
        {2, "Салат «Витаминный» [сезонный]", {}, "2 Салат «Витаминный» сезонный"},
        {3, "Суп: овощной / с фрикадельками из говядины", {}, "3 Суп овощной с фрикадельками и"},
        {4, "Чай", {"4 Чай"}, "4 Чай (2)"},
        {5, "Котлеты рубленые из говядины с гарниром", {"5 Котлеты рубленые из говядины"}, "5 Котлеты рубленые из говяд (2)"},
    };
    for (const auto& c : cases) {
        const QString got = docs::sheetName(c.n, QString::fromUtf8(c.dish), c.taken);
        EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.dish;
        EXPECT_LE(got.size(), 31);
    }
}

TEST_F(CardCommandsTest, TheMenuListingGroupsDishesByBase)
{
    entry(1, "Борщ", {{"Свёкла", 0.05, 10}}, 20, "", "База А");
    entry(1, "Котлеты", {{"Говядина", 0.08, 30}}, 0, "", "База Б", "100");
    entry(1, "Щи", {{"Капуста", 0.1, 5}}, 0, "", "База А");
    w->Generate_Tree_Menu();
    w->dtpDate->setDate(QDate(2024, 1, 5));
    w->Preview_Menu();
    ASSERT_EQ(sheet->workbooks.size(), 1); // the two empty variants give none
    // The day, the point of sale and the variant named; prices as numbers Calc adds up,
    // shown as before; the total below.
    expectCells(cells(), {
                             {"B4", Cell::Text, "на 5 января 2024 г."},
                             {"B5", Cell::Text, "Точка реализации: " + w->cboReal->currentText()},
                             {"B6", Cell::Text, "Вариант меню: Основное меню"},
                             {"B10", Cell::Text, "База А", true},
                             {"A11", Cell::Formula, "=\"2/1\""},
                             {"B11", Cell::Text, "Борщ"},
                             {"I11", Cell::Text, "250"},
                             {"J11", Cell::Number, 12.0},
                             {"A12", Cell::Formula, "=\"2/3\""},
                             {"B12", Cell::Text, "Щи"},
                             {"I12", Cell::Text, "250"},
                             {"J12", Cell::Number, 5.0},
                             {"B13", Cell::Text, "База Б", true},
                             {"A14", Cell::Formula, "=\"1/2\""},
                             {"B14", Cell::Text, "Котлеты"},
                             {"I14", Cell::Text, "100"},
                             {"J14", Cell::Number, 30.0},
                             {"B15", Cell::Text, "Итого", true},
                             {"J15", Cell::Formula, "=SUM(J11:J14)", true},
                             // What the dishes give to eat beside the price, headed above the
                             // first line; these lines name no product with a composition, so
                             // no figure passes for theirs.
                             {"K9", Cell::Text, "Ккал", true},
                             {"L9", Cell::Text, "Белки, г", true},
                             {"M9", Cell::Text, "Жиры, г", true},
                             {"N9", Cell::Text, "Углеводы, г", true},
                             {"K11", Cell::Text, "нет состава"},
                             {"K12", Cell::Text, "нет состава"},
                             {"K14", Cell::Text, "нет состава"},
                             // Nothing known of any of them: no total of 0 either.
                             {"K15", Cell::Text, "нет состава"},
                         });
    for (const char* at : {"J11", "J12", "J14", "J15"}) EXPECT_EQ(cells()[at].format, "0.00") << at;
    EXPECT_TRUE(sheet->shown);

    // Group titles explicitly not bold.
    startup::menuTemplate().boldGroups = false;
    w->Preview_Menu();
    EXPECT_TRUE(cells()["B10"].boldSet);
    EXPECT_FALSE(cells()["B10"].bold);
    startup::menuTemplate().boldGroups = true;

    // Without its template the listing says which one is missing and writes nothing.
    QFile::remove(templates() + "/menucalc.xlt");
    const int before = int(sheet->workbooks.size());
    w->Preview_Menu();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Нет шаблона меню " + templates() + "/menucalc.xlt", "frmMenu", "Preview_Menu", "Код: 0"})});
    EXPECT_EQ(int(sheet->workbooks.size()), before);
}

// A total of what the dishes give over some of them only says so and names the others.
TEST_F(CardCommandsTest, TheListingsTotalOverDishesWithoutCompositionIsMarkedIncomplete)
{
    execOn(baseFile(paths().dbProd), {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\") VALUES (1, 2, 1, 10)"});
    const int borsch = entry(1, "Борщ", {{"Свёкла", 0.05, 10}}, 20, "", "База А");
    dayMenu().lines.at(borsch).Item(1)->prods().Kod = 1;
    dayMenu().lines.at(borsch).Item(1)->prods().Netto = 0.05;
    entry(1, "Щи", {{"Капуста", 0.1, 5}}, 0, "", "База А");
    entry(1, "Котлеты", {{"Говядина", 0.08, 30}}, 0, "", "База А");
    w->Generate_Tree_Menu();
    w->dtpDate->setDate(QDate(2024, 1, 5));
    w->Preview_Menu();
    ASSERT_EQ(sheet->workbooks.size(), 1);
    const auto c = cells();
    EXPECT_EQ(text(c["B14"]), "Итого");
    EXPECT_EQ(text(c["L14"]), "=SUM(L11:L13)"); // the proteins the borscht gives, the others none known
    EXPECT_EQ(text(c["K12"]), "нет состава");
    EXPECT_EQ(text(c["B15"]), "Итого пищевой ценности неполное: не учтены блюда без состава — Щи, Котлеты");
    EXPECT_TRUE(c["B15"].italic);
}

TEST_F(CardCommandsTest, WithoutAnOfficeTheUserIsToldWhy)
{
    docs::setFactory([](QString* why) {
        *why = "не найден /usr/bin/soffice";
        return std::unique_ptr<docs::Spreadsheet>();
    });
    borsch();
    w->Generate_Tree_Menu();
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    w->Calc_Prev();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Не удалось запустить LibreOffice Calc:", "не найден /usr/bin/soffice"})});
    EXPECT_EQ(docs::Application(), nullptr);
}

TEST_F(CardCommandsTest, AMissingModuleOrOfficeIsNamed)
{
    borsch();
    w->Generate_Tree_Menu();
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010001"));
    docs::setFactory(docs::officeFactory(tempPath("nowhere/libtrapezar_lo.so")));
    w->Calc_Prev();
    QStringList texts = boxes->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(crLines({"Не удалось запустить LibreOffice Calc:", "не загружается модуль связи с LibreOffice " +
                                                                                     tempPath("nowhere/libtrapezar_lo.so")})))
        << texts[0].toStdString();

    // The module is there but soffice is not.
    const QString module = QStringLiteral(TOOLS_DIR "/libtrapezar_lo.so");
    if (!QFile::exists(module)) return;
    qputenv("TRAPEZAR_SOFFICE", tempPath("no-soffice").toUtf8());
    docs::setFactory(docs::officeFactory(module));
    w->Calc_Prev();
    qunsetenv("TRAPEZAR_SOFFICE");
    EXPECT_EQ(boxes->takeTexts(),
              QStringList{crLines({"Не удалось запустить LibreOffice Calc:", "не найдена программа soffice (пакет libreoffice-calc)"})});
    // The window goes on working.
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0002"));
    w->Save_Menu();
    EXPECT_EQ(boxes->takeTexts().size(), 1); // what was saved and what had nothing, at once
}
