// The menu window's document commands: which dishes a node gives cards for, the menu
// listing gathered from the tree, and what the user is told when no office starts.
#include "support/window_bases.h"

#include "core/documents/spreadsheet.h"
#include "ui/menu/frm_menu.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/app/startup.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>

using docs::RecordingSheet;
using Cell = RecordingSheet::Cell;

namespace {

class CardCommandsTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallBases();
        pointOfSale("Столовая №1");
        unit(2, "г", 0.001);
        QDir().mkpath(templates());
        for (const char* t : {"calc.xlt", "menucalc.xlt"}) {
            QFile f(templates() + "/" + t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        previous = docs::setFactory([this](QString*) {
            auto s = std::make_unique<RecordingSheet>();
            sheet = s.get();
            ++starts;
            return s;
        });
        w = std::make_unique<frmMenu>();
        w->Form_Load();
        w->dtpDate->setDate(QDate(2024, 1, 15));
    }
    void TearDown() override
    {
        w.reset();
        docs::Excel_Stop();
        docs::setFactory(previous);
        WindowBases::TearDown();
    }
    QString templates() const { return basesDir() + "/Шаблоны"; }
    // A dish entry of variant v with lines {name, brutto, En}, as costing leaves it.
    int entry(int v, const QString& name, const QList<std::tuple<QString, double, double>>& lines, double sv = 0,
              const QString& code = {}, const QString& base = "Сборник рецептур", const QString& out = "250")
    {
        LinesArray& all = Menu_Lines();
        const int id = all.isFresh() ? 1 : all.grow();
        clsProds& d = Menu_Rations().ration(v).bludo().Add()->prods();
        d.FullName = d.ShortName = name;
        d.ID = QString::number(id);
        d.SV = sv;
        d.ID_Price = code;
        d.out = out;
        for (const auto& [product, brutto, en] : lines) {
            clsProds& l = all.at(id).Add()->prods();
            l.FullName = product;
            l.Brutto = brutto;
            l.En = en;
            l.NameND = name;
            l.ID = base;
            l.out = out;
            l.Num_Norm = "12";
            l.Num_In_Base = 3;
        }
        return id;
    }
    int borsch(double sv = 20, const QString& code = "К-12")
    {
        return entry(1, "Борщ", {{"Свёкла", 0.05, 1.5}, {"Капуста", 0.04, 1.2}, {"Говядина", 0.03, 19.5}}, sv, code);
    }
    QHash<QString, Cell> cells() const { return sheet->workbooks.last().cells; }
    static QString text(const Cell& c) { return c.value.toString(); }
    std::unique_ptr<frmMenu> w;
    RecordingSheet* sheet = nullptr;
    int starts = 0;
    docs::Factory previous;
};

struct Want {
    const char* at;
    Cell::Kind kind;
    QVariant value;
    bool bold = false, italic = false;
};

void expectCells(const QHash<QString, Cell>& have, const QList<Want>& want)
{
    for (const Want& w : want) {
        SCOPED_TRACE(w.at);
        ASSERT_TRUE(have.contains(w.at));
        const Cell& c = have.value(w.at);
        EXPECT_EQ(c.kind, w.kind);
        if (w.kind == Cell::Number) EXPECT_NEAR(c.value.toDouble(), w.value.toDouble(), 1e-9 * (1 + std::abs(w.value.toDouble())));
        else EXPECT_EQ(c.value.toString(), w.value.toString());
        EXPECT_EQ(c.bold, w.bold);
        EXPECT_EQ(c.italic, w.italic);
    }
    QStringList extra;
    for (auto it = have.begin(); it != have.end(); ++it)
        if (std::none_of(want.begin(), want.end(), [&](const Want& w) { return it.key() == w.at; })) extra.append(it.key());
    EXPECT_TRUE(extra.isEmpty()) << extra.join(' ').toStdString();
}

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
    QStringList names;
    for (const auto& wb : sheet->workbooks) names.append(text(wb.cells["F4"]));
    EXPECT_EQ(names, (QStringList{"Борщ", "Каша", "Чай"}));
    EXPECT_EQ(starts, 2);

    w->trvMenu->Select(w->trvMenu->NodeByKey("smn00010001")); // a section
    w->Calc_Prev();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Просмотр группы недоступен"});
    EXPECT_EQ(starts, 2);
    w->trvMenu->clearSelection();
    w->Calc_Prev();
    EXPECT_EQ(starts, 2);

    // Every dish in the order of the tree, with an empty "sRask".
    w->Calc_Prev_All();
    ASSERT_EQ(sheet->workbooks.size(), 4);
    names.clear();
    for (const auto& wb : sheet->workbooks) {
        names.append(text(wb.cells["F4"]));
        EXPECT_EQ(text(wb.cells["M4"]), "");
    }
    EXPECT_EQ(names, (QStringList{"Борщ", "Каша", "Чай", "Компот"}));
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(CardCommandsTest, TheMenuListingGroupsDishesByBase)
{
    entry(1, "Борщ", {{"Свёкла", 0.05, 10}}, 20, "", "База А");
    entry(1, "Котлеты", {{"Говядина", 0.08, 30}}, 0, "", "База Б", "100");
    entry(1, "Щи", {{"Капуста", 0.1, 5}}, 0, "", "База А");
    w->Generate_Tree_Menu();
    w->Preview_Menu();
    ASSERT_EQ(sheet->workbooks.size(), 1); // the two empty variants give none
    expectCells(cells(), {
                             {"B10", Cell::Text, "База А", true},
                             {"A11", Cell::Formula, "=\"2/1\""},
                             {"B11", Cell::Text, "Борщ"},
                             {"I11", Cell::Text, "250"},
                             {"J11", Cell::Text, "12,00"},
                             {"A12", Cell::Formula, "=\"2/3\""},
                             {"B12", Cell::Text, "Щи"},
                             {"I12", Cell::Text, "250"},
                             {"J12", Cell::Text, "5,00"},
                             {"B13", Cell::Text, "База Б", true},
                             {"A14", Cell::Formula, "=\"1/2\""},
                             {"B14", Cell::Text, "Котлеты"},
                             {"I14", Cell::Text, "100"},
                             {"J14", Cell::Text, "30,00"},
                         });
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
    EXPECT_EQ(boxes->takeTexts().size(), 2);
}
