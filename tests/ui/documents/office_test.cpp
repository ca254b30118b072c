// Cards and the menu listing written by real LibreOffice, headless, from the project's
// templates on the demo bases; saved as .xlsx and read back by openpyxl.
#include "support/window_bases.h"

#include "core/documents/spreadsheet.h"
#include "core/costing/costing.h"
#include "ui/menu/frm_menu.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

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
        boxes->take();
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
    std::unique_ptr<frmMenu> w;
    docs::Factory previous;
};

QString value(const QJsonObject& cells, const char* at) { return cells.value(at).toObject().value("value").toVariant().toString(); }
bool flag(const QJsonObject& cells, const char* at, const char* what) { return cells.value(at).toObject().value(what).toBool(); }
QString border(const QJsonObject& cells, const char* at, const char* side)
{
    return cells.value(at).toObject().value("border").toObject().value(side).toString();
}

} // namespace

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
    EXPECT_NEAR(value(c, "L15").toDouble(), 57.23157, 1e-9);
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
    EXPECT_EQ(value(c, "J11"), "11,44");
    EXPECT_EQ(value(c, "B12"), "Каша гречневая рассыпчатая");
}

TEST_F(OfficeTest, TheCardsOfAVariantAreOneWorkbookWithASheetPerDish)
{
    w->trvMenu->Select(w->trvMenu->NodeByKey("mmn0001"));
    w->Calc_Prev();
    ASSERT_TRUE(boxes->take().isEmpty());
    const QJsonObject book = readBack(true);
    QStringList sheets;
    for (const QJsonValue& v : book.value("sheets").toArray()) sheets.append(v.toString());
    const int dishes = Menu_Rations().ration(1).bludo().Count();
    ASSERT_GE(dishes, 2);
    ASSERT_EQ(sheets.size(), dishes);
    for (int i = 0; i < dishes; ++i) {
        const clsProds& d = Menu_Rations().ration(1).bludo().Item(i + 1)->prods();
        SCOPED_TRACE(sheets[i].toStdString());
        EXPECT_EQ(sheets[i], QString::number(i + 1) + " " + d.FullName);
        const QJsonObject c = book.value("cells").toObject().value(sheets[i]).toObject();
        EXPECT_EQ(value(c, "F4"), d.FullName);
        EXPECT_EQ(value(c, "A1"), "Организация:"); // each sheet a whole copy of the template
        EXPECT_EQ(border(c, "A8", "left"), "medium");
    }
}
