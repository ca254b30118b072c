// Cards and the menu listing written by real LibreOffice, headless, from the project's
// templates on the demo bases; saved as .xlsx and read back by openpyxl.
#include "support/window_bases.h"

#include "core/app/spreadsheet.h"
#include "core/costing/costing.h"
#include "ui/menu/menu_window.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/helpers.h"
#include "core/app/settings_store.h"
#include "core/documents/calc_card.h"
#include "core/documents/op1_card.h"
#include "core/documents/school_menu.h"
#include "core/documents/menu_listing.h"
#include "core/store/requisition_document.h"
#include "core/store/requisition.h"
#include "core/store/ledger.h"
#include "core/store/eaters.h"
#include "core/documents/card_sums.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipes.h"

#include <cmath>

#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Module = QStringLiteral(TOOLS_DIR "/libtrapezar_lo.so");

class OfficeTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        // Set-up installs LibreOffice; without it these must fail, not pass unseen.
        ASSERT_TRUE(QFile::exists(Module)) << "the LibreOffice module was not built";
        ASSERT_FALSE(QStandardPaths::findExecutable("soffice").isEmpty()) << "LibreOffice is not installed";
        qputenv("TRAPEZAR_OFFICE_HEADLESS", "1");
        // The first document's question for the organisation's names has its own case.
        settings::keys::Names_Asked.save("True");
        openDemoBases();
        recipe::Load_Code_Offset();
        QProcess make;
        make.start("sh", {QStringLiteral(PROJECT_DIR "/scripts/make-templates.sh"), basesDir() + "/Шаблоны"});
        ASSERT_TRUE(make.waitForFinished(120000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        previous = docs::setFactory(docs::officeFactory(Module));
        w = std::make_unique<frmMenu>();
        w->Form_Load();
        // The saved menu of the demo bases: 15.01.2024, point 1.
        w->cboMenu->setCurrentIndex(0);
        w->cmdReadMenu->click();
        EXPECT_TRUE(boxes->take().isEmpty());
    }
    void TearDown() override
    {
        w.reset();
        docs::Excel_Stop();
        docs::setFactory(previous);
        qunsetenv("TRAPEZAR_OFFICE_HEADLESS");
        WindowBases::TearDown();
    }
    // The last workbook saved and read back: cell → {value, bold, italic, border}.
    QJsonObject readBack(bool allSheets = false)
    {
        const QString file = tempPath("out.xlsx");
        QFile::remove(file);
        docs::Failure f;
        EXPECT_TRUE(docs::Application()->Save_As(file, &f)) << f.description.toStdString();
        QProcess py;
        QStringList args{QStringLiteral(TESTS_DIR "/support/read_xlsx.py"), file};
        if (allSheets) args.append("--all");
        py.start("/usr/bin/python3", args);
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    }
    QString cardsPdf();
    std::unique_ptr<frmMenu> w;
    docs::Factory previous;
};

QString value(const QJsonObject& cells, const char* at) { return cells.value(at).toObject().value("value").toVariant().toString(); }
bool flag(const QJsonObject& cells, const char* at, const char* what) { return cells.value(at).toObject().value(what).toBool(); }
QString border(const QJsonObject& cells, const char* at, const char* side)
{
    return cells.value(at).toObject().value("border").toObject().value(side).toString();
}

// A PDF read back by another program, page by page (form feeds between them).
QStringList pdfPages(const QString& file)
{
    QProcess text;
    text.start("pdftotext", {"-layout", file, "-"});
    EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) missing";
    EXPECT_EQ(text.exitCode(), 0);
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QChar('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// A page per card: its dish, card and costing numbers, every line, the total and the price.
// A page that went through a printer's PostScript keeps the letters of most glyphs, not of
// all: there the card's number is not looked for.
void expectCardPages(const QStringList& pages, const QList<docs::CardInput>& cards, bool numbers = true)
{
    ASSERT_EQ(pages.size(), cards.size());
    for (int i = 0; i < cards.size(); ++i) {
        const colBludo& lines = *cards[i].lines;
        const clsProds& first = lines.Item(1)->prods();
        SCOPED_TRACE(first.NameND.toStdString());
        const QString page = pages[i];
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains(first.NameND));
        if (numbers) EXPECT_TRUE(page.contains(first.Num_Norm + "/" + QString::number(first.Num_In_Base)));
        for (const BludoRef& l : lines) EXPECT_TRUE(page.contains(l->prods().FullName.left(12))) << l->prods().FullName.toStdString();
        EXPECT_TRUE(page.contains("Общая стоимость сырьевого набора на 100 блюд"));
        EXPECT_TRUE(page.contains("Продажная цена одного блюда"));
    }
}

} // namespace

TEST_F(OfficeTest, TheUnifiedFormFromItsOwnTemplate)
{
    settings::keys::CardForm.save("1");
    settings::keys::Name_Org.save("ООО «Школьное питание»");
    settings::keys::OKPO.save("12345678");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002")); // Котлеты рубленые, 5 lines
    // Card 7, its second costing, which the register does not hold: dated by the menu.
    for (const BludoRef& l : dayMenu().lines.at(helpers::Key_Num_End("blu00010002"))) {
        l->prods().Num_Norm = "7";
        l->prods().Num_In_Base = 2;
    }
    w->Calc_Prev();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject c = readBack();
    // The template's own texts stay; the program's values go where the settings say.
    EXPECT_EQ(value(c, "Q1"), "Унифицированная форма № ОП-1");
    EXPECT_EQ(value(c, "U5"), "0330501");
    EXPECT_EQ(value(c, "B13"), "КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА");
    EXPECT_EQ(value(c, "B6"), "ООО «Школьное питание»");
    EXPECT_EQ(value(c, "U6"), "12345678");
    EXPECT_EQ(value(c, "B10"), "Котлеты рубленые");
    EXPECT_EQ(value(c, "B7"), "(организация)");
    EXPECT_EQ(value(c, "H13"), "15.01.2024");
    const clsProds& first = dayMenu().lines.at(helpers::Key_Num_End("blu00010002")).Item(1)->prods();
    EXPECT_EQ(value(c, "F13"), "7");
    EXPECT_EQ(value(c, "D15"), "N 2 от «15» января 2024 г.");
    EXPECT_EQ(value(c, "B18"), first.FullName);
    EXPECT_EQ(c.value("D18").toObject().value("value").toDouble(), first.Brutto * 100);
    EXPECT_TRUE(c.value("D18").toObject().value("format").toString().endsWith("0.000")) << value(c, "D18").toStdString();
    EXPECT_EQ(value(c, "A22"), "5");
    EXPECT_EQ(border(c, "A18", "left"), "medium");
    EXPECT_EQ(value(c, "B23"), "Общая стоимость сырьевого набора на 100 блюд");
    double sum = 0;
    for (const BludoRef& l : dayMenu().lines.at(helpers::Key_Num_End("blu00010002"))) sum += l->prods().En * 100;
    EXPECT_NEAR(c.value("F23").toObject().value("value").toDouble(), sum, 1e-9);
}

TEST_F(OfficeTest, ACardFromTheRealTemplate)
{
    // Котлеты рубленые: 5 lines, markup 10 (its saved Kol).
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002"));
    w->Calc_Prev();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject c = readBack();
    EXPECT_EQ(value(c, "F4"), "Котлеты рубленые");
    EXPECT_EQ(value(c, "A3"), "КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА № ");
    EXPECT_EQ(value(c, "C5"), "15");
    EXPECT_EQ(value(c, "E5"), "января");
    EXPECT_EQ(value(c, "H5"), "2024 г.");
    EXPECT_EQ(value(c, "A1"), "Организация:"); // the template's own text stays
    EXPECT_EQ(value(c, "A8"), "1");
    EXPECT_EQ(value(c, "A12"), "5");
    EXPECT_EQ(border(c, "A8", "left"), "medium");
    EXPECT_EQ(border(c, "A8", "top"), "medium");
    EXPECT_EQ(border(c, "L12", "right"), "medium");
    EXPECT_EQ(border(c, "L12", "bottom"), "medium");
    EXPECT_EQ(border(c, "C9", "top"), "thin");
    EXPECT_EQ(value(c, "A13"), "Общая стоимость сырьевого набора на 100 блюд");
    EXPECT_TRUE(flag(c, "A13", "bold"));
    EXPECT_NEAR(value(c, "L13").toDouble(), 5202.87, 1e-6);
    EXPECT_EQ(value(c, "A14"), "Наценка (10,%):");
    EXPECT_NEAR(value(c, "L15").toDouble(), 57.23, 1e-9); // 5202,87 / 100 with 10 %, to the kopeck
    EXPECT_EQ(value(c, "I16"), "=\"100\"");
    EXPECT_TRUE(flag(c, "I16", "bold"));
    EXPECT_EQ(value(c, "B18"), "Зав. производством");
    EXPECT_TRUE(flag(c, "B20", "bold"));
    EXPECT_TRUE(flag(c, "B20", "italic"));
    EXPECT_FALSE(flag(c, "B8", "bold"));
}

TEST_F(OfficeTest, TheMenuListingFromTheRealTemplate)
{
    w->Preview_Menu();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject c = readBack(); // the second variant's listing, the last opened
    EXPECT_EQ(value(c, "B9"), "Наименование блюда"); // the template's headings above
    EXPECT_EQ(value(c, "B10"), "Сборник рецептур блюд");
    EXPECT_TRUE(flag(c, "B10", "bold"));
    EXPECT_EQ(value(c, "A11"), "=\"2/1\"");
    EXPECT_EQ(value(c, "B11"), "Суп картофельный");
    EXPECT_EQ(value(c, "I11"), "300");
    // A number now, shown with two decimals; the day, point and variant named; a total.
    EXPECT_EQ(c.value("J11").toObject().value("value").toDouble(), 11.44);
    EXPECT_EQ(c.value("J11").toObject().value("format").toString(), "[$-419]0.00"); // 419: Russian
    EXPECT_EQ(value(c, "B12"), "Каша гречневая рассыпчатая");
    EXPECT_EQ(value(c, "B4"), "на 15 января 2024 г.");
    EXPECT_TRUE(value(c, "B5").startsWith("Точка реализации: "));
    EXPECT_TRUE(value(c, "B6").startsWith("Вариант меню: "));
    QString total;
    for (int r = 12; r < 40 && total.isEmpty(); ++r)
        if (value(c, qPrintable("B" + QString::number(r))) == "Итого") total = value(c, qPrintable("J" + QString::number(r)));
    EXPECT_TRUE(total.startsWith("=SUM(J11:J")) << total.toStdString();
}

TEST_F(OfficeTest, AnOfficeStartedUnderTheCLocaleStillOpensTheCyrillicTemplatesFolder)
{
    // The program run with no locale of its own ("C"): the office it starts gets UTF-8 file
    // names, or it cannot open "Шаблоны/calc.xlt".
    ASSERT_TRUE(basesDir().contains("TP_Bases"));
    const QByteArray lcAll = qgetenv("LC_ALL"), lang = qgetenv("LANG");
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    w->trvMenu->Select(w->trvMenu->NodeByKey("blu00010002"));
    w->Calc_Prev();
    lcAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", lcAll);
    lang.isNull() ? qunsetenv("LANG") : qputenv("LANG", lang);
    EXPECT_TRUE(boxes->takeTexts().isEmpty());
    EXPECT_EQ(value(readBack(), "F4"), "Котлеты рубленые");
}

TEST_F(OfficeTest, DocumentsCarryTheRussianLocaleWhateverTheOfficesOwn)
{
    w->Preview_Menu();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QString file = tempPath("listing.ods");
    docs::Failure f;
    ASSERT_TRUE(docs::Application()->Save_As(file, &f)) << f.description.toStdString();
    // The document's default language and the number format of the prices, from its XML.
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                  "print(z.read('styles.xml').decode()); print(z.read('content.xml').decode())",
                                  file});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QString xml = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QRegularExpression("<style:default-style style:family=\"table-cell\">.*fo:language=\"ru\" fo:country=\"RU\"")));
    EXPECT_TRUE(xml.contains(QRegularExpression("<number:number-style [^>]*number:language=\"ru\" number:country=\"RU\"[^>]*>"
                                                "<number:number number:decimal-places=\"2\"")))
        << "no two-decimal number format in Russian";
}

TEST_F(OfficeTest, TheCardsOfAVariantAreOneWorkbookWithASheetPerDish)
{
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    w->Calc_Prev();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject book = readBack(true);
    QStringList sheets;
    for (const QJsonValue& v : book.value("sheets").toArray()) sheets.append(v.toString());
    const int dishes = dayMenu().rations.ration(1).bludo().Count();
    ASSERT_GE(dishes, 2);
    ASSERT_EQ(sheets.size(), dishes);
    for (int i = 0; i < dishes; ++i) {
        const clsProds& d = dayMenu().rations.ration(1).bludo().Item(i + 1)->prods();
        SCOPED_TRACE(sheets[i].toStdString());
        EXPECT_EQ(sheets[i], QString::number(i + 1) + " " + d.FullName);
        const QJsonObject c = book.value("cells").toObject().value(sheets[i]).toObject();
        EXPECT_EQ(value(c, "F4"), d.FullName);
        EXPECT_EQ(value(c, "A1"), "Организация:"); // each sheet a whole copy of the template
        EXPECT_EQ(border(c, "A8", "left"), "medium");
    }
}

// The menu's cards saved as a PDF through the window's command, into a PDF folder of the
// test's own: the file it says it saved, or empty (the failure recorded).
QString OfficeTest::cardsPdf()
{
    const QString folder = tempPath("pdf");
    QDir().mkpath(folder);
    settings::Reg_Save(settings::Documents, "PdfFolder", folder);
    w->Calc_Document(true, false);
    const auto b = boxes->take();
    EXPECT_EQ(b.size(), 1);
    if (b.size() != 1 || !b[0].text.startsWith("Сохранено: ")) {
        ADD_FAILURE() << (b.isEmpty() ? std::string("nothing said") : b[0].text.toStdString());
        return {};
    }
    const QString file = b[0].text.mid(11);
    EXPECT_TRUE(QFile::exists(file));
    return file;
}

TEST_F(OfficeTest, ThePdfOfTheMenusCardsHasAPagePerCard)
{
    const QString file = cardsPdf();
    ASSERT_FALSE(file.isEmpty());
    expectCardPages(pdfPages(file), w->All_Cards());
    // The PDF is titled by the document's own name, as a reader lists it.
    QProcess info;
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(infoText.contains(QRegularExpression("Title:\\s+Калькуляционная карточка: карточек " + QString::number(w->All_Cards().size())))) << infoText.toStdString();
    // Nothing was shown, and the workbooks are closed.
    EXPECT_TRUE(boxes->take().isEmpty());
}

// ОП-1 as a PDF: every total of every card (the demo's cost over 1 000 ₽ for 100 dishes, with
// the beef's 4 815,72) and every caption printed whole, read back by another program.
TEST_F(OfficeTest, TheUnifiedFormsPdfPrintsEveryTotalAndCaptionWhole)
{
    settings::keys::CardForm.save("1");
    const QString file = cardsPdf();
    ASSERT_FALSE(file.isEmpty());
    QProcess text;
    text.start("pdftotext", {file, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QChar('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    const QList<docs::CardInput> cards = w->All_Cards();
    ASSERT_GE(pages.size(), cards.size());
    const auto shown = [](double v) { return QString::number(v, 'f', 2).replace('.', ','); };
    QString all = pages.join(' ');
    all.replace(QRegularExpression("\\s+"), " ");
    EXPECT_FALSE(all.contains("###"));
    int large = 0;
    for (const docs::CardInput& c : cards) {
        const docs::Op1Card card = docs::Op1_History(c);
        SCOPED_TRACE(card.dish.toStdString());
        ASSERT_FALSE(card.groups.isEmpty());
        for (const docs::Op1Group& g : card.groups) {
            large += g.total() >= 1000 ? 1 : 0;
            EXPECT_TRUE(all.contains(" " + shown(g.total()) + " ")) << shown(g.total()).toStdString();
            EXPECT_TRUE(all.contains(" " + shown(g.sale()) + " ")) << shown(g.sale()).toStdString();
            for (const docs::Op1Group::Line& l : g.lines) EXPECT_TRUE(all.contains(" " + shown(l.sum) + " ")) << shown(l.sum).toStdString();
        }
        if (const int unpriced = card.groups.last().unpriced; unpriced > 0)
            EXPECT_TRUE(all.contains("Продажная цена одного блюда (" + docs::Incomplete_Price(unpriced) + ")"));
    }
    EXPECT_GE(large, 2);
    EXPECT_EQ(all.count("Номер блюда по сборнику рецептур, ТТК, СТП"), cards.size());
    EXPECT_EQ(all.count("Общая стоимость сырьевого набора на 100 блюд"), cards.size());
}

namespace {
// The office tests with a print service of their own, whose PDF printer writes into the
// PDF folder of the user's home.
class PrintTest : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        ASSERT_TRUE(spool.isValid());
        QProcess start;
        start.start("sh", {QStringLiteral(TESTS_DIR "/support/cups_server.sh"), "start", spool.path()});
        ASSERT_TRUE(start.waitForFinished(60000));
        ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
        qputenv("CUPS_SERVER", (spool.path() + "/cups.sock").toUtf8());
        cupsSetServer(nullptr); // the service is read from the environment again
        // The queue that keeps its jobs in the service's own folder: the user's PDF folder is
        // left to the tests that print as a user does, which may run at the same time.
        out = spool.path() + "/printed";
        began = QDateTime::currentDateTime().addSecs(-1);
    }
    void TearDown() override
    {
        if (HasFailure()) {
            QFile log(spool.path() + "/log/error_log");
            if (log.open(QIODevice::ReadOnly)) std::fprintf(stderr, "print service log:\n%s\n", log.readAll().constData());
        }
        QProcess::execute("sh", {QStringLiteral(TESTS_DIR "/support/cups_server.sh"), "stop", spool.path()});
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        OfficeTest::TearDown();
    }
    // The files the PDF printer made since the test began.
    QStringList printed()
    {
        QStringList made;
        for (const QFileInfo& f : QDir(out).entryInfoList({"*.pdf"}, QDir::Files))
            if (f.lastModified() >= began) made.append(f.filePath());
        return made;
    }
    void print(const char* key) { w->cPMenu_Click(w->cPMenu->IndexForKey(key)); }
    QTemporaryDir spool{"/tmp/trapezar-cups-XXXXXX"}; // short: a socket's path is limited
    QString out;
    QDateTime began;
};
} // namespace

TEST_F(PrintTest, TheMenusCardsArePrintedAPagePerCardOnThePrinterChosen)
{
    boxes->type(QString("Keep"));
    print("PrintCalcAll");
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].kind, Box::Input);
    EXPECT_EQ(b[0].title, "Печать");
    EXPECT_EQ(b[0].text, "Принтер: Broken | Jammed | Keep | TrapezarPDF"); // the system's printers
    EXPECT_EQ(b[0].defaultText, "TrapezarPDF");                    // its default first
    EXPECT_EQ(b[1].text, "Напечатано на принтере «Keep»: 2024-01-15 " + w->cboReal->currentText() + " калькуляции меню");
    const QStringList files = printed();
    ASSERT_EQ(files.size(), 1);
    expectCardPages(pdfPages(files[0]), w->All_Cards(), false);
    QFile::remove(files[0]);

    // The printer used last is offered next time; the listing prints as well.
    boxes->type(QString("Keep"));
    print("PrintMenu");
    const auto again = boxes->take();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].defaultText, "Keep");
    EXPECT_TRUE(again[1].text.startsWith("Напечатано на принтере «Keep»")) << again[1].text.toStdString();
    const QStringList listing = printed();
    ASSERT_EQ(listing.size(), 1);
    const QStringList pages = pdfPages(listing[0]);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages[0].contains("Вариант меню: Основное меню")) << pages[0].toStdString();
    for (const auto& d : w->Listing_Variants().value(0).dishes) {
        EXPECT_TRUE(pages[0].contains(d.name)) << d.name.toStdString();
    }
    QFile::remove(listing[0]);
}

TEST_F(PrintTest, APrinterThatFailsOrIsNotThereIsSaidAndNothingIsLeftQueued)
{
    struct Case {
        const char* printer;
        QStringList said; // parts of the message, in order
    };
    const Case cases[] = {
        {"Broken", {"Не напечатано: Принтер «Broken»: задание ", " прервано: Out of paper"}},
        {"Jammed", {"Не напечатано: Принтер «Jammed»: принтер остановлен: Out of paper; задание снято"}},
        {"Нет такого", {"Нет принтера «Нет такого»"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        boxes->type(QString::fromUtf8(c.printer));
        print("PrintCalcAll");
        const auto b = boxes->take();
        ASSERT_EQ(b.size(), 2);
        EXPECT_EQ(b[1].icon, prompts::Icon::Warning);
        int at = 0;
        for (const QString& part : c.said) {
            const int found = int(b[1].text.indexOf(part, at));
            EXPECT_GE(found, 0) << b[1].text.toStdString();
            at = qMax(at, found);
        }
    }
    // No job waits in any queue to come out later.
    QProcess queued;
    queued.start("lpstat", {"-o"});
    ASSERT_TRUE(queued.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(queued.readAllStandardOutput()).trimmed(), "");
    // The printer chosen last is offered next, one that failed too (it is mended and tried again).
    EXPECT_EQ(settings::Reg_Get(settings::Documents, "Printer", QString()), "Jammed");
}

TEST_F(OfficeTest, CompositionsAreImportedFromAWorkbook)
{
    // A reference table as kitchens get them: written by another program, numbers as numbers,
    // one row matched by name, one by code, one matching nothing.
    const QString file = tempPath("состав.xlsx");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, openpyxl\n"
              "b = openpyxl.Workbook(); s = b.active\n"
              "s.append(['Наименование', 'Код', 'Белки', 'Жиры', 'Углеводы', 'C'])\n"
              "s.append(['Картофель продовольственный', None, 2.0, 0.4, 16.3, 20])\n"
              "s.append([None, 6, 18.6, 16, 0, None])\n"
              "s.append(['Кумкват', None, 1.88, 0.86, 15.9, 43.9])\n"
              "b.save(sys.argv[1])\n",
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    ASSERT_TRUE(docs::Start_Office());
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    docs::Failure f;
    ASSERT_TRUE(docs::Application()->Read_Table(file, &rows, &errors, &f)) << f.description.toStdString();
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (QStringList{"Картофель продовольственный", "", "2", "0.4", "16.3", "20"}));
    const nutrition::ImportReport r = nutrition::Import_Compositions(rows);
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    EXPECT_EQ(r.matched, (QStringList{"строка 2: «Картофель продовольственный» → Картофель продовольственный, код 1",
                                      "строка 3: «код 6» → Говядина 1 категории (лопаточная часть), код 6"}));
    EXPECT_EQ(r.unmatched, QStringList{"строка 4: «Кумкват» не найден"});
    EXPECT_EQ((*nutrition::Product_Composition(1))[nutrition::Carbs], 16.3);
    EXPECT_EQ((*nutrition::Product_Composition(6))[nutrition::Proteins], 18.6);
    // Not a workbook: the office's reason, nothing read.
    const QString notBook = tempPath("не таблица.xlsx");
    QFile junk(notBook);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("PK\x03\x04 not really");
    junk.close();
    EXPECT_FALSE(docs::Application()->Read_Table(notBook, &rows, &errors, &f));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(f.description.isEmpty());
    // A text the office opens as a text document: said in Russian, as it was written.
    const QString text = tempPath("заметки.ods");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("просто заметки, не таблица\n");
    notes.close();
    f = {};
    EXPECT_FALSE(docs::Application()->Read_Table(text, &rows, &errors, &f));
    EXPECT_EQ(f.description, "это не таблица");
}

TEST_F(OfficeTest, AWorkbookWithAFormulaErrorOrTwoRowsOfOneProductStoresNothing)
{
    const auto workbook = [&](const QString& name, const char* rowsPython) {
        const QString file = tempPath(name);
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      QString("import sys, openpyxl\n"
                                              "b = openpyxl.Workbook(); s = b.active\n"
                                              "s.append(['Наименование', 'Код', 'Белки', 'Жиры'])\n") +
                                          rowsPython + "b.save(sys.argv[1])\n",
                                      file});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return file;
    };
    // The errors as the office names them, in its own language: only where they are is checked.
    const struct {
        const char* file;
        const char* rows;
        QStringList said;
    } cases[] = {
        // A formula dividing by zero is no empty cell, wherever it is.
        {"ошибка.xlsx",
         "s.append(['Картофель продовольственный', None, 2.0, 0.4])\n"
         "s.append([None, 6, '=1/0', 16])\n"
         "s.append(['Кумкват', None, 1.9, '=A1+1'])\n",
         {"строка 3: в ячейке C3 ошибка формулы «#", "строка 4: в ячейке D4 ошибка формулы «#"}},
        // One product twice, by code and by a name that differs in ё.
        {"дважды.xlsx",
         "s.append(['Картофель продовольственный', None, 2.0, 0.4])\n"
         "s.append([None, 1, 2.1, 0.5])\n",
         {"строки 2 и 3: «Картофель продовольственный» и «код 1» — один продукт Картофель продовольственный, код 1; оставьте одну строку"}},
    };
    ASSERT_TRUE(docs::Start_Office());
    for (const auto& c : cases) {
        const nutrition::ImportReport r = nutrition::Import_Compositions(workbook(c.file, c.rows));
        EXPECT_FALSE(r.stored) << c.file;
        const QStringList lines = r.error.split(QChar(13));
        ASSERT_EQ(lines.size(), c.said.size()) << r.error.toStdString();
        for (int i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(c.said[i])) << lines[i].toStdString();
        EXPECT_TRUE(r.matched.isEmpty()) << c.file;
        EXPECT_FALSE(nutrition::Product_Composition(1).has_value()) << c.file;
        EXPECT_FALSE(nutrition::Product_Composition(6).has_value()) << c.file;
    }
}

// The demo's day saved lunch first ("Основное меню", kept as "Обед" in the preferences) and
// a second breakfast after it (a variant named so), with no breakfast and no dish numbers:
// the file keeps the template's blocks whatever the order, leaves breakfast's block empty,
// puts a dish of a section its block lacks into a free row and adds a row past those.
TEST_F(OfficeTest, TheSchoolsDailyFileKeepsTheTemplatesBlocksOfMeals)
{
    // Every product but potatoes given a composition: 1 g of proteins, 2 of fats, 3 of carbohydrates per 100 g.
    execOn(baseFile(paths().dbProd), {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\") SELECT \"Код\", 1, 2, 3 FROM dt010 "
                                      "WHERE \"Имя\" NOT LIKE 'Картофель%'"});
    settings::keys::Name_Org.save("МБОУ СОШ № 7");
    settings::keys::Department.save("2");
    ASSERT_EQ(dayMenu().variants.names.value(0), "Основное меню");
    docs::Keep_Meal("Основное меню", "Обед");
    dayMenu().variants.names[1] = "завтрак 2"; // a meal's name, case aside: no question, no setting
    const QList<docs::SchoolMeal> shown = w->School_Meals();
    QHash<QString, QString> tables;
    for (const recipes::DishBase& b : recipes::Dish_Bases()) tables.insert(b.title, b.table);
    // Each dish's section kept with its recipe, but the curd cakes', which is asked.
    const QHash<QString, QString> sections{{"Борщ", "1 блюдо"}, {"Котлеты рубленые", "2 БЛЮДО"}, {"Пюре картофельное", "гарнир"},
                                           {"Компот из сухофруктов", "напиток"}, {"Суп картофельный", "1 блюдо"},
                                           {"Каша гречневая рассыпчатая", "гор.блюдо"}};
    QHash<QString, QString> codes;
    QHash<QString, double> price;
    QSet<QString> unknown;
    for (const docs::SchoolMeal& m : shown)
        for (const docs::SchoolDish& d : m.dishes) {
            if (m.variant > 2) continue;
            if (sections.contains(d.name)) ASSERT_TRUE(recipes::Save_Dish_Text(tables.value(d.base), d.name, "Раздел", sections.value(d.name), nullptr));
            const std::optional<recipes::Dish> stored = recipes::Read_Dish(tables.value(d.base), d.name);
            ASSERT_TRUE(stored.has_value()) << d.name.toStdString();
            codes.insert(d.name, stored->code);
            price.insert(d.name, d.price);
            if (d.incomplete) unknown.insert(d.name);
        }
    ASSERT_FALSE(unknown.isEmpty()); // the potatoes' dishes
    ASSERT_FALSE(codes.value("Борщ").isEmpty());
    const QString folder = tempPath("food");
    QDir().mkpath(folder);
    settings::Reg_Save(settings::Documents, "SchoolFolder", folder);
    boxes->type(QString("гор.блюдо"));
    w->School_Menu();
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].text.left(b[0].text.indexOf(':')), "Раздел блюда «Сырники со сметаной»");
    const QString file = folder + "/2024-01-15-sm.xlsx";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(b[1].text.startsWith("Сохранено: " + file)) << b[1].text.toStdString();
    EXPECT_TRUE(b[1].text.contains("Блюд больше, чем строк шаблона, строки добавлены (программы, считающие строки, могут их не увидеть): Завтрак 2"))
        << b[1].text.toStdString();
    EXPECT_EQ(docs::Kept_Meal("завтрак 2"), QString());

    auto read = [&](const QString& option) {
        QProcess py;
        py.start("/usr/bin/python3", {QStringLiteral(TESTS_DIR "/support/read_xlsx.py"), file, option});
        EXPECT_TRUE(py.waitForFinished(60000));
        return QJsonDocument::fromJson(py.readAllStandardOutput());
    };
    const QJsonObject c = read({}).object();
    auto cell = [&](const QString& ref) { return c.value(ref).toObject(); };
    EXPECT_EQ(cell("A1").value("value").toString(), "Школа");
    EXPECT_EQ(cell("B1").value("value").toString(), "МБОУ СОШ № 7");
    EXPECT_EQ(cell("E1").value("value").toString(), "Отд./корп");
    EXPECT_EQ(cell("F1").value("value").toString(), "2"); // a text, though it reads as a number
    EXPECT_TRUE(cell("F1").value("value").isString());
    EXPECT_EQ(cell("I1").value("value").toString(), "День");
    EXPECT_EQ(cell("J1").value("value").toString(), "2024-01-15 00:00:00"); // a date value
    EXPECT_EQ(cell("J1").value("format").toString().toLower(), "m/d/yyyy");
    EXPECT_EQ(read("--merged").array(), QJsonArray{"B1:D1"});
    for (const char* empty : {"A2", "B2", "J2"}) EXPECT_FALSE(c.contains(empty)) << empty;
    QStringList headers;
    for (int col = 1; col <= 10; ++col) headers.append(cell(docs::columnLetters(col) + "3").value("value").toString());
    EXPECT_EQ(headers, (QStringList{"Прием пищи", "Раздел", "№ рец.", "Блюдо", "Выход, г", "Цена", "Калорийность", "Белки", "Жиры", "Углеводы"}));

    // Row by row: the meal on its block's first row, the section, the dish; "" a row left empty;
    // a closing row ("=") has the meal's price and nothing else.
    const struct {
        int row;
        const char *meal, *section, *dish;
    } rows[] = {{4, "Завтрак", "гор.блюдо", ""}, {5, "", "гор.напиток", ""}, {6, "", "хлеб", ""}, {7, "", "фрукты", ""},
                {8, "", "", ""}, {9, "", "", ""}, {10, "", "", "="},
                {11, "Завтрак 2", "фрукты", ""}, {12, "", "1 блюдо", "Суп картофельный"}, {13, "", "гор.блюдо", "Каша гречневая рассыпчатая"},
                {14, "", "", "="},
                {15, "Обед", "закуска", ""}, {16, "", "1 блюдо", "Борщ"}, {17, "", "2 блюдо", "Котлеты рубленые"},
                {18, "", "гарнир", "Пюре картофельное"}, {19, "", "напиток", "Компот из сухофруктов"}, {20, "", "хлеб бел.", ""},
                {21, "", "хлеб черн.", ""}, {22, "", "гор.блюдо", "Сырники со сметаной"}, {23, "", "", "="}};
    const QHash<int, QStringList> meals{{14, {"Суп картофельный", "Каша гречневая рассыпчатая"}},
                                        {23, {"Борщ", "Котлеты рубленые", "Пюре картофельное", "Компот из сухофруктов", "Сырники со сметаной"}}};
    for (const auto& x : rows) {
        const QString r = QString::number(x.row);
        SCOPED_TRACE(x.row);
        EXPECT_EQ(cell("A" + r).value("value").toString(), QString(x.meal));
        EXPECT_EQ(cell("B" + r).value("value").toString(), QString(x.section));
        const QString dish = x.dish;
        if (dish == "=") {
            for (const char* col : {"C", "D", "E", "G", "H", "I", "J"}) EXPECT_FALSE(c.contains(col + r)) << col;
            if (!meals.contains(x.row)) {
                EXPECT_FALSE(c.contains("F" + r)); // a meal with no dish has no price
                continue;
            }
            double sum = 0;
            for (const QString& d : meals.value(x.row)) sum += std::round(price.value(d) * 100) / 100;
            EXPECT_NEAR(cell("F" + r).value("value").toDouble(), sum, 0.001);
            EXPECT_EQ(cell("F" + r).value("format").toString(), "0.00");
            continue;
        }
        EXPECT_EQ(cell("D" + r).value("value").toString(), dish);
        EXPECT_FALSE(c.contains("F" + r)) << "a dish's row has no price";
        if (dish.isEmpty()) continue;
        EXPECT_EQ(cell("C" + r).value("value").toString(), codes.value(dish)); // found by the name, saved without
        EXPECT_TRUE(cell("E" + r).value("value").isDouble());
        EXPECT_EQ(cell("E" + r).value("format").toString(), "0");
        for (const char* col : {"G", "H", "I", "J"}) {
            if (unknown.contains(dish)) EXPECT_FALSE(c.contains(col + r)) << col; // unknown, not 0
            else EXPECT_TRUE(cell(col + r).value("value").isDouble()) << col;
        }
    }
    // No later block: the day has no afternoon snack or supper.
    for (const char* col : {"A", "B", "D", "F"}) EXPECT_FALSE(c.contains(col + QString("24"))) << col;
}

// The day's requisition of the demo menu's first variant, portions 250, 1 and 0 on its first
// dishes and none on the rest, in both forms, read back from the workbooks LibreOffice saved,
// from its PDF and from the storekeeper's table, against what the requisition computed
// (its sums are worked by hand in the costing tests).
TEST_F(OfficeTest, TheDaysRequisitionInBothFormsAndTheStorekeepersTable)
{
    settings::keys::Name_Org.save("МБОУ СОШ № 7");
    settings::keys::StorePerson.save("Иванова А. А.");
    settings::keys::Department.save("Пищеблок");
    colBludo& first = dayMenu().rations.ration(1).bludo();
    ASSERT_GE(first.Count(), 4);
    const int portions[] = {250, 1, 0};
    for (int i = 1; i <= first.Count(); ++i) first.Item(i)->prods().Portions = i <= 3 ? portions[i - 1] : -1;
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    const requisition::Requisition r = requisition::Make(dayMenu(), QDate(2024, 1, 15), 1, w->cboReal->currentText(), {1});
    ASSERT_TRUE(r.failure.isEmpty());
    ASSERT_FALSE(r.products.isEmpty());
    ASSERT_GT(r.total(), 0);
    const int dishes = int(r.dishes.size());
    const auto col = [](int c) { return docs::columnLetters(c); };
    const auto at = [&](int row, int c) { return (col(c) + QString::number(row)).toStdString(); };
    const auto text = [&](const QJsonObject& c, int row, int column) { return value(c, at(row, column).c_str()); };
    const auto number = [&](const QJsonObject& c, int row, int column) { return c.value(at(row, column).c_str()).toObject().value("value").toDouble(); };

    // Form 0504202, the preferred one, of the variant selected.
    settings::keys::RequisitionForm.save("0");
    w->Requisition_Document(frmMenu::RequisitionHow::Variant);
    ASSERT_TRUE(boxes->take().isEmpty());
    QJsonObject c = readBack();
    const int last = 4 + 2 * dishes + 3;
    EXPECT_EQ(text(c, 1, last - 5), "Утверждаю");
    EXPECT_EQ(text(c, 5, 1), "Меню-требование на выдачу продуктов питания № 1"); // the store's first of the year
    EXPECT_EQ(text(c, 5, last), "КОДЫ");
    EXPECT_EQ(text(c, 6, 1), "на «15» января 2024 г.");
    EXPECT_EQ(text(c, 6, last), "0504202");
    EXPECT_EQ(text(c, 7, 3), "МБОУ СОШ № 7");
    EXPECT_EQ(text(c, 8, 3), "Пищеблок, " + w->cboReal->currentText());
    EXPECT_EQ(text(c, 9, 3), "Иванова А. А.");
    EXPECT_EQ(text(c, 12, 1), "Коды категорий довольствующихся (группы)");
    EXPECT_EQ(text(c, 12, 10), "Фактическая стоимость, руб");
    EXPECT_EQ(text(c, 14, 1), dayMenu().variants.names[0]);
    EXPECT_EQ(number(c, 14, 10), r.total()); // one variant: its cost is the whole
    EXPECT_EQ(text(c, 15, 1), "Итого");
    EXPECT_EQ(number(c, 15, 10), r.total());
    const int p0 = 17;
    EXPECT_EQ(text(c, p0, 1), "Продукты питания");
    EXPECT_EQ(text(c, p0, 4), "Количество продуктов питания, подлежащих закладке");
    EXPECT_EQ(text(c, p0 + 1, 3), "Единица измерения");
    EXPECT_EQ(text(c, p0 + 1, last - 1), "Дозаказ");
    EXPECT_EQ(text(c, p0 + 1, last), "Возврат");
    EXPECT_EQ(text(c, p0 + 3, 1), "Количество порций");
    EXPECT_EQ(text(c, p0 + 4, 1), "Выход - вес порции");
    for (int i = 0; i < dishes; ++i) {
        SCOPED_TRACE(r.dishes[i].name.toStdString());
        EXPECT_TRUE(text(c, p0 + 1, 4 + 2 * i).startsWith(r.dishes[i].name));
        if (i < 3) EXPECT_EQ(number(c, p0 + 3, 4 + 2 * i), portions[i]);
        else EXPECT_EQ(text(c, p0 + 3, 4 + 2 * i), "не заданы");
    }
    for (int k = 0; k < r.products.size(); ++k) {
        const requisition::Product& p = r.products[k];
        const int row = p0 + 6 + k;
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(text(c, row, 1), p.name);
        EXPECT_EQ(text(c, row, 2), QString::number(p.kod));
        EXPECT_EQ(text(c, row, 3), p.unit);
        for (int i = 0; i < dishes; ++i) {
            if (!p.perPortion.contains(i)) continue;
            EXPECT_NEAR(number(c, row, 4 + 2 * i), docs::Per_Portion_Shown(p, i), 1e-9);
            if (i < 3) EXPECT_NEAR(number(c, row, 5 + 2 * i), std::round(r.forDish(p, i) * 1000) / 1000, 1e-9);
            else EXPECT_EQ(text(c, row, 5 + 2 * i), "");
        }
        EXPECT_NEAR(number(c, row, last - 2), p.printedQuantity(), 1e-9);
    }
    const int after = p0 + 6 + int(r.products.size()) + 1;
    EXPECT_TRUE(text(c, after, 1).startsWith("Не заданы порции блюд: " + r.dishes[3].name)) << text(c, after, 1).toStdString();

    // The store's form, the other one, of every variant (the others have no portions): the
    // products issued with their quantities, prices and sums, and the total.
    w->Requisition_Document(frmMenu::RequisitionHow::OtherForm);
    ASSERT_TRUE(boxes->take().isEmpty());
    c = readBack();
    const requisition::Requisition whole = requisition::Make(dayMenu(), QDate(2024, 1, 15), 1, w->cboReal->currentText());
    ASSERT_GT(whole.products.size(), r.products.size());
    QList<requisition::Product> issued;
    for (const requisition::Product& p : whole.products)
        if (p.printedQuantity() > 0) issued.append(p);
    EXPECT_EQ(whole.total(), r.total());
    EXPECT_EQ(text(c, 2, 1), "Требование на отпуск продуктов со склада № 1");
    EXPECT_EQ(text(c, 8, 7), "Сумма, руб");
    for (int k = 0; k < issued.size(); ++k) {
        const requisition::Product& p = issued[k];
        EXPECT_EQ(text(c, 9 + k, 2), p.name);
        EXPECT_NEAR(number(c, 9 + k, 5), p.printedQuantity(), 1e-9);
        EXPECT_NEAR(number(c, 9 + k, 6), p.printedPrice(), 1e-9);
        EXPECT_NEAR(number(c, 9 + k, 7), p.sum(), 1e-9);
    }
    EXPECT_EQ(text(c, 9 + int(issued.size()), 2), "Итого");
    EXPECT_NEAR(number(c, 9 + int(issued.size()), 7), r.total(), 1e-9);

    // The PDF of form 0504202: every product on it.
    const QString pdf = tempPath("req.pdf");
    QString why;
    ASSERT_TRUE(docs::Requisition_To_File(r, pdf, &why, docs::RequisitionForm::Budget)) << why.toStdString();
    // The form's two pages: the groups on the first, the products on the second.
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Коды категорий"));
    EXPECT_FALSE(pages[0].contains("Количество порций"));
    EXPECT_TRUE(pages[1].contains("Количество порций"));
    EXPECT_TRUE(pages[1].contains("Для"));
    // Names in lines within their column: a reader finds each, its words spaced as laid out.
    const QString all = pages.join("\n").replace(QRegularExpression("\\s+"), " ");
    for (const char* t : {"Меню-требование на выдачу продуктов питания", "0504202", "Количество порций", "Дозаказ", "Возврат"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;
    for (const requisition::Product& p : r.products) EXPECT_TRUE(all.contains(p.name.left(12))) << p.name.toStdString();

    // The storekeeper's table.
    const QString csv = tempPath("req.csv");
    ASSERT_TRUE(docs::Requisition_To_Csv(r, csv, &why)) << why.toStdString();
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QList<requisition::Product> taken;
    for (const requisition::Product& p : r.products)
        if (p.printedQuantity() > 0) taken.append(p);
    ASSERT_EQ(lines.size(), taken.size() + 2);
    EXPECT_EQ(lines[0], "Код;Наименование;Единица измерения;Количество;Цена, руб;Сумма, руб");
    const auto comma = [](double v, int d) { return QString::number(v, 'f', d).replace('.', ','); };
    for (int k = 0; k < taken.size(); ++k) {
        const requisition::Product& p = taken[k];
        EXPECT_EQ(lines[k + 1], QStringList({QString::number(p.kod), p.name, p.unit, comma(p.printedQuantity(), 3), comma(p.printedPrice(), 2),
                                             comma(p.sum(), 2)})
                                    .join(';'));
    }
    EXPECT_EQ(lines.last(), ";Итого;;;;" + comma(r.total(), 2));

    // The storekeeper's workbook from the menu window, into the folder asked the first time.
    const QString folder = tempPath("склад");
    QDir().mkpath(folder);
    boxes->type(folder);
    w->Requisition_Document(frmMenu::RequisitionHow::Xlsx);
    const QString book = folder + "/2024-01-15 " + w->cboReal->currentText() + " требование.xlsx";
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"папка", "Сохранено: " + book}));
    ASSERT_TRUE(QFile::exists(book));
    QProcess py;
    py.start("/usr/bin/python3", {QStringLiteral(TESTS_DIR "/support/read_xlsx.py"), book});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QJsonObject x = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(value(x, "A2"), "Требование на отпуск продуктов со склада № 1");
    EXPECT_EQ(value(x, "B9"), issued.value(0).name);
}

// Two eater groups and staff on one variant, the day posted from a store whose prices are not
// the menu's: each group is charged its own eaters' portions at the store's cost, the staff's
// share is a row of its own and its products go into the staff's column, the total is the
// sum of the rows, and the month's statement of that day shows the same cost.
TEST_F(OfficeTest, EachEaterGroupIsChargedItsShareAndBothFormsShowOneCost)
{
    const QDate day(2024, 1, 15);
    colBludo& first = dayMenu().rations.ration(1).bludo();
    for (int i = 1; i <= first.Count(); ++i) first.Item(i)->prods().Portions = 30;
    const QString variant = dayMenu().variants.names[0];
    QString why;
    ASSERT_TRUE(eaters::Save_Day_Groups(day, 1, {{"Дети (7-11 лет)", variant, 20, 0, 0}, {"Дети (12-18 лет)", variant, 8, 2, 95}}, &why))
        << why.toStdString();
    const requisition::Requisition r = requisition::Make(dayMenu(), day, 1, w->cboReal->currentText(), {1});
    ASSERT_TRUE(r.failure.isEmpty());
    // The store received each product at a quarter more than the menu's price.
    store::Document receipt{"Приход 1", "Приход", "1", day.addDays(-5), 1, {}};
    QHash<qint32, double> cost; // a unit, as received
    for (const requisition::Product& p : r.products)
        if (p.kod > 0 && p.printedQuantity() > 0) {
            const double qty = p.printedQuantity() + 1, value = docs::Kopecks(qty * p.printedPrice() * 1.25);
            receipt.lines.append({p.kod, qty, value, {}});
            cost.insert(p.kod, value / qty);
        }
    const store::Result received = store::Post(receipt);
    ASSERT_TRUE(received.done) << received.why.toStdString();
    const store::Result posted = store::Post(store::Requisition_Issue(r, 1, QString()));
    ASSERT_TRUE(posted.done) << posted.why.toStdString();

    // By hand: each product's price the kopecks its issue took a unit; a portion of each dish at
    // those prices; the rows their people's portions, the total the products' printed sums.
    QList<double> price;
    double total = 0, menuTotal = 0;
    for (const requisition::Product& p : r.products) {
        const double q = p.printedQuantity();
        price.append(p.kod > 0 && q > 0 ? docs::Kopecks(docs::Kopecks(q * cost.value(p.kod)) / q) : p.printedPrice());
        total += docs::Kopecks(q * price.last());
        menuTotal += p.sum();
    }
    total = docs::Kopecks(total);
    ASSERT_GT(std::abs(total - menuTotal), 1); // the store's cost is not the menu's
    double portion = 0, menuPortion = 0; // the variant's dishes, one portion each
    for (int i = 0; i < r.dishes.size(); ++i)
        for (int k = 0; k < r.products.size(); ++k) {
            portion += r.products[k].perPortion.value(i) * price[k];
            menuPortion += r.products[k].perPortion.value(i) * r.products[k].printedPrice();
        }
    const double younger = 20 * portion, older = 8 * portion, staff = 2 * portion;

    settings::keys::RequisitionForm.save("0");
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    w->Requisition_Document(frmMenu::RequisitionHow::Variant);
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject c = readBack();
    const auto at = [](int row, int col) { return (docs::columnLetters(col) + QString::number(row)).toStdString(); };
    const auto text = [&](int row, int col) { return value(c, at(row, col).c_str()); };
    const auto number = [&](int row, int col) { return c.value(at(row, col).c_str()).toObject().value("value").toDouble(); };
    EXPECT_EQ(text(5, 1), "Меню-требование на выдачу продуктов питания № 1"); // as posted
    const int actual = 10, perEater = 14, staffCol = 12, planned = 4;
    EXPECT_EQ(text(14, 1), "Дети (7-11 лет)");
    EXPECT_NEAR(number(14, actual), younger, 0.02);
    EXPECT_NEAR(number(14, perEater), docs::Kopecks(number(14, actual) / 20), 1e-9);
    EXPECT_NEAR(number(14, planned), docs::Kopecks(menuPortion), 0.011); // no plan given: the menu's cost for one
    EXPECT_EQ(text(15, 1), "Дети (12-18 лет)");
    EXPECT_NEAR(number(15, actual), older, 0.02);
    EXPECT_EQ(number(15, staffCol), 2);
    EXPECT_NEAR(number(15, planned), 95, 1e-9);
    EXPECT_EQ(text(16, 1), "Обслуживающий персонал");
    EXPECT_NEAR(number(16, actual), staff, 0.02);
    EXPECT_EQ(text(17, 1), "Итого");
    EXPECT_NEAR(number(17, actual), docs::Kopecks(number(14, actual) + number(15, actual) + number(16, actual)), 1e-9);
    EXPECT_NEAR(number(17, actual), total, 1e-9);
    EXPECT_TRUE(text(18, 1).startsWith("Фактическая стоимость — по оценке склада (ФИФО)")) << text(18, 1).toStdString();
    // The staff's products in their own column, the dishes' columns the children's 28 portions.
    const int p0 = 19, dishes = int(r.dishes.size()), staffColumn = 4 + 2 * dishes;
    EXPECT_EQ(text(p0, staffColumn), "Для обслуживающего персонала");
    EXPECT_EQ(number(p0 + 3, 4), 28);
    EXPECT_EQ(number(p0 + 3, staffColumn), 2);
    for (int k = 0; k < r.products.size(); ++k) {
        const requisition::Product& p = r.products[k];
        SCOPED_TRACE(p.name.toStdString());
        double perPerson = 0;
        for (int i = 0; i < dishes; ++i) perPerson += p.perPortion.value(i);
        EXPECT_NEAR(number(p0 + 6 + k, staffColumn), std::round(2 * perPerson * 1000) / 1000, 1e-9);
        EXPECT_NEAR(number(p0 + 6 + k, staffColumn + 1), p.printedQuantity(), 1e-9);
    }

    // The month's statement of the same posted day: the same cost, and the requisition's number.
    const store::MonthIssues m = store::Month_Issues(1, 2024, 1);
    docs::Preview_Month_Statement(m, 2024, 1, w->cboReal->currentText());
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject s = readBack();
    EXPECT_EQ(value(s, "A11"), "15.01.2024");
    EXPECT_EQ(value(s, "B11"), "1");
    const int foot = 11 + int(m.days.size()) + 3;
    EXPECT_EQ(value(s, at(foot, 1).c_str()), "Всего израсходовано на сумму, руб");
    EXPECT_NEAR(s.value(at(foot, 3).c_str()).toObject().value("value").toDouble(), total, 1e-9);
}

// The month's statement of form 0504038 read back from the workbook LibreOffice saved: the
// day's posted requisition on its row, each product's quantity, price and sum at the foot.
TEST_F(OfficeTest, TheMonthsStatementIsTheSumOfItsPostedRequisitions)
{
    settings::keys::Name_Org.save("МБОУ СОШ № 7");
    colBludo& first = dayMenu().rations.ration(1).bludo();
    for (int i = 1; i <= first.Count(); ++i) first.Item(i)->prods().Portions = 30;
    const QDate day(2024, 1, 15);
    const requisition::Requisition r = requisition::Make(dayMenu(), day, 1, w->cboReal->currentText(), {1});
    // The store holds what the day takes and a little more, received on the 10th.
    store::Document receipt{"Приход 1", "Приход", "1", day.addDays(-5), 1, {}};
    for (const requisition::Product& p : r.products)
        if (p.kod > 0 && p.printedQuantity() > 0) receipt.lines.append({p.kod, p.printedQuantity() + 1, docs::Kopecks((p.printedQuantity() + 1) * p.price), {}});
    const store::Result received = store::Post(receipt);
    ASSERT_TRUE(received.done) << received.why.toStdString();
    const store::Result posted = store::Post(store::Requisition_Issue(r, 1, "7"));
    ASSERT_TRUE(posted.done) << posted.why.toStdString();
    const store::MonthIssues m = store::Month_Issues(1, 2024, 1, store::Method::Fifo);
    ASSERT_FALSE(m.products.isEmpty());
    docs::Preview_Month_Statement(m, 2024, 1, w->cboReal->currentText());
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject c = readBack();
    const auto at = [](int row, int col) { return (docs::columnLetters(col) + QString::number(row)).toStdString(); };
    const auto text = [&](int row, int col) { return value(c, at(row, col).c_str()); };
    const auto number = [&](int row, int col) { return c.value(at(row, col).c_str()).toObject().value("value").toDouble(); };
    EXPECT_EQ(text(1, 1), "Накопительная ведомость по расходу продуктов питания");
    EXPECT_EQ(text(2, 1), "за январь 2024 г.");
    const int last = qMax(3 + int(m.products.size()) - 1, 8);
    EXPECT_EQ(text(2, last), "0504038");
    EXPECT_EQ(text(3, 2), "МБОУ СОШ № 7");
    EXPECT_EQ(text(7, 1), "Дата");
    EXPECT_EQ(text(11, 1), "15.01.2024");
    EXPECT_EQ(text(11, 2), "7");
    double all = 0;
    int k = 0;
    for (const requisition::Product& p : r.products) {
        if (p.kod <= 0 || p.printedQuantity() <= 0) continue;
        const store::MonthIssues::Product& x = m.products[k];
        const int col = 3 + k++;
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(text(7, col), p.name);
        EXPECT_EQ(text(8, col), QString::number(p.kod));
        EXPECT_EQ(text(9, col), p.unit);
        EXPECT_NEAR(number(11, col), p.printedQuantity(), 1e-9); // the day's row: the requisition's quantity
        EXPECT_NEAR(number(12, col), p.printedQuantity(), 1e-9); // the month's total
        // Each sum its printed quantity times its printed price.
        EXPECT_NEAR(number(13, col), docs::Kopecks(x.value / x.qty), 1e-9);
        EXPECT_NEAR(number(14, col), docs::Kopecks(number(12, col) * number(13, col)), 1e-9);
        all += number(14, col);
    }
    EXPECT_EQ(k, m.products.size());
    EXPECT_EQ(text(15, 1), "Всего израсходовано на сумму, руб");
    EXPECT_NEAR(number(15, 3), docs::Kopecks(all), 1e-9);
    // Received at the requisition's own prices, the statement's sum is the requisition's.
    EXPECT_NEAR(m.printedTotal(), r.total(), 0.05);

    // The balances at the day as a table of their own: each product left with its value.
    const QList<store::Balance> left = store::Balances(1, day);
    docs::Preview_Store_Table(docs::Balances_Table(left, w->cboReal->currentText(), day));
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject b = readBack();
    EXPECT_EQ(value(b, "A1"), "Остатки продуктов на складе");
    EXPECT_EQ(value(b, "A2"), "МБОУ СОШ № 7");
    EXPECT_EQ(value(b, "A4"), "на 15.01.2024, оценка по ФИФО");
    EXPECT_EQ(value(b, "F6"), "Стоимость, руб");
    ASSERT_FALSE(left.isEmpty());
    EXPECT_EQ(value(b, "B7"), left[0].name);
    EXPECT_NEAR(b.value("E7").toObject().value("value").toDouble(), left[0].qty, 1e-9);
    EXPECT_NEAR(b.value("E7").toObject().value("value").toDouble(), 1, 1e-9); // one more than the day took
    EXPECT_EQ(value(b, ("B" + QString::number(7 + left.size())).toUtf8().constData()), "Итого");
}
