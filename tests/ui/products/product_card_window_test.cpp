// The product window, driven offscreen on small bases made for each case.
#include "support/window_bases.h"
#include "ui/main/app_start.h"

#include "core/data/connection_layer.h"
#include "ui/products/product_card_window.h"
#include "ui/products/product_list.h"
#include "ui/main/main_window.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

namespace {

class ProductWindowTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallBases();
        showMain();
    }
    void products(const QStringList& values)
    {
        for (const QString& v : values)
            execOn(baseFile(paths().dbProd), {"INSERT INTO dt010 (\"Код\", \"Имя\", \"Имя2\", l72, \"Out\") VALUES (" + v + ")"});
    }
    frmProdNew* open()
    {
        db::Init_DB();
        openAll(); // the products recordset as start-up leaves it
        main->base_prod_Click();
        for (QMdiSubWindow* s : main->workspace()->subWindowList())
            if (auto* w = qobject_cast<frmProdNew*>(s)) return w;
        return nullptr;
    }
    QString costing() const { return baseFile(paths().NameBase); }
    // Ends an edit of a grid cell as a user does: the editor shown, a text, Enter.
    void editCell(frmProdNew* w, Grid* g, QWidget* editor, int row, int col, const QString& text)
    {
        g->SetSelected(row, col);
        g->RequestEdit(row, col);
        ASSERT_TRUE(editor->isVisible());
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
        else static_cast<QComboBox*>(editor)->setCurrentText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        (void)w;
    }
};

} // namespace

TEST_F(ProductWindowTest, AnEmptyTableAndTheFirstProducts)
{
    frmProdNew* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Продукты");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Продукт не обнаружен"});
    EXPECT_EQ(w->txtFN->text(), "");
    // Nothing to move to, nothing fails.
    for (QPushButton* b : {w->cmdFirst, w->cmdBack, w->cmdForw, w->cmdEnd}) b->click();
    w->Nac_Add();
    w->Meh_Obr_Add();
    EXPECT_TRUE(boxes->take().isEmpty());

    // The first product ever gets code 1, Out 100.
    w->cmdAdd->click();
    EXPECT_FALSE(w->cmdDel->isEnabled());
    EXPECT_FALSE(w->sgrPrice->isEnabled());
    w->txtFN->setText("Картофель продовольственный");
    w->txtSN->setText("Картофель");
    w->cmdUpdate->click();
    EXPECT_EQ(rowOn(baseFile(paths().dbProd), "SELECT \"Код\", \"Out\" FROM dt010"), "1|100");
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Out\" FROM dt010").typeId(), QMetaType::Double);
    EXPECT_EQ(w->lblCodeActProd->text(), "1");
    EXPECT_TRUE(w->cmdDel->isEnabled());
    EXPECT_EQ(w->sgrMeh->CellText(1, 1), "(стандартн.)");

    // A later one: the largest code + 1, lower free codes or not.
    execOn(baseFile(paths().dbProd), {"UPDATE dt010 SET \"Код\" = 7"});
    w->cmdAdd->click();
    w->txtFN->setText("Морковь столовая");
    w->cmdUpdate->click();
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT max(\"Код\") FROM dt010").toInt(), 8);
    EXPECT_EQ(w->lblCodeActProd->text(), "8");

    // A new product not saved is dropped by moving, once the user says so.
    w->cmdAdd->click();
    w->txtFN->setText("Не сохранено");
    boxes->answer(prompts::No);
    w->cmdFirst->click();
    EXPECT_TRUE(w->cmdDel->isEnabled());
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(), 2);
    EXPECT_EQ(w->txtFN->text(), "Картофель продовольственный");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Сохранить новый продукт?"});
}

TEST_F(ProductWindowTest, DeletingAProductInUseSaysWhatItTouchesAndTakesItsPriceRows)
{
    products({"1, 'Карт.', 'Картофель', 0, 100", "2, 'Морк.', 'Морковь', 0, 100", "3, 'Лук', 'Лук', 0, 100", "4, 'Соль', 'Соль', 0, 100"});
    // Картофель in two dishes (one with its code written " 01"), Морковь in one; the
    // saved menus: Картофель in two of them (one with two lines of it).
    dish("bl_001", "Суп", "250", {{"1", "0,1", "0,1", "Карт.", "Картофель"}, {"2", "0,05", "0,04", "Морк.", "Морковь"}});
    dish("bl_001", "Пюре", "200", {{" 01", "0,2", "0,15", "Карт.", "Картофель"}});
    execOn(costing(), {"INSERT INTO \"Menu\" (\"KodProd\", \"Date\", \"ID_Real\", \"NameMenu\") VALUES (1, '15.01.2024', 1, 'Обед'), (1, '15.01.2024', 1, 'Обед'),"
                       " (1, '16.01.2024', 1, 'Обед'), (2, '16.01.2024', 2, 'Ужин')"});
    price("(1, 1, NULL, 30, NULL, NULL), (1, 2, NULL, 32, NULL, NULL), (1, 0, 1, NULL, 10, NULL), (2, 1, NULL, 40, NULL, NULL),"
          " (3, 1, NULL, 20, NULL, NULL)");
    frmProdNew* w = open();
    ASSERT_EQ(w->txtFN->text(), "Картофель");
    auto priceRows = [&](int kod) { return scalarOn(costing(), QString("SELECT count(*) FROM dt102 WHERE \"KodProd\" = %1").arg(kod)).toInt(); };

    // Declined: nothing changes.
    boxes->answer(prompts::No);
    w->cmdDel->click();
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Продукт входит в блюда рецептур: 2, в сохранённые меню: 2.",
                                  "Рецептуры и меню останутся как есть; новые калькуляции посчитают его строки без цены.",
                                  "Его строки цен (поставки и правила реализации): 3 — удаляются вместе с ним.",
                                  "Удалить продукт - 'Картофель' ?"}));
    EXPECT_EQ(b[0].icon, prompts::Icon::Question);
    EXPECT_EQ(priceRows(1), 3);
    EXPECT_EQ(w->txtFN->text(), "Картофель");

    // Taken: the product and its price rows go, recipes and saved menus stay.
    boxes->answer(prompts::Yes);
    w->cmdDel->click();
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010 WHERE \"Код\" = 1").toInt(), 0);
    EXPECT_EQ(priceRows(1), 0);
    EXPECT_EQ(priceRows(2), 1);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM \"Menu\" WHERE \"KodProd\" = 1").toInt(), 3);
    EXPECT_EQ(w->txtFN->text(), "Морковь");

    // Used nowhere: only its price rows are said; with none, the question alone.
    w->cmdForw->click();
    ASSERT_EQ(w->txtFN->text(), "Лук");
    boxes->answer(prompts::Yes);
    w->cmdDel->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Его строки цен (поставки и правила реализации): 1 — удаляются вместе с ним.",
                                                       "Удалить продукт - 'Лук' ?"})});
    EXPECT_EQ(priceRows(3), 0);
    w->cmdEnd->click();
    boxes->answer(prompts::Yes);
    w->cmdDel->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Удалить продукт - 'Соль' ?"});
    // No price rows are left behind for a code a new product may be given again.
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" NOT IN (2)").toInt(), 0);
}

TEST_F(ProductWindowTest, LeavingANewProductNotStoredAsksFirst)
{
    products({"1, 'А', 'Продукт А', 0, 100", "2, 'Б', 'Продукт Б', 0, 100"});
    frmProdNew* w = open();
    auto count = [&] { return scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(); };
    // Nothing typed: nothing asked.
    w->cmdAdd->click();
    w->cmdEnd->click();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(w->txtFN->text(), "Продукт Б");

    // Cancel keeps the typing on screen; No drops it; each way of leaving asks.
    w->cmdAdd->click();
    w->txtFN->setText("Свёкла столовая");
    boxes->answer(prompts::Cancel);
    w->cmdFirst->click();
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, "Сохранить новый продукт?");
    EXPECT_EQ(b[0].buttons, prompts::Yes | prompts::No | prompts::Cancel);
    EXPECT_EQ(w->txtFN->text(), "Свёкла столовая");
    EXPECT_TRUE(w->New_Product_Mode());
    boxes->answer(prompts::Cancel);
    w->cmdAdd->click();
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(w->txtFN->text(), "Свёкла столовая");
    boxes->answer(prompts::No);
    w->cmdFirst->click();
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(w->txtFN->text(), "Продукт А");
    EXPECT_EQ(count(), 2);

    // Closing the window: Cancel keeps it open, Yes stores the product.
    w->cmdAdd->click();
    w->txtSN->setText("Свёкла");
    w->txtFN->setText("Свёкла столовая");
    boxes->answer(prompts::Cancel);
    EXPECT_FALSE(w->close());
    boxes->answer(prompts::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes->take().size(), 2);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Имя\" || '|' || \"Имя2\" FROM dt010 WHERE \"Код\" = 3").toString(),
              "Свёкла|Свёкла столовая");
}

TEST_F(ProductWindowTest, ANewProductShowsItsOwnStateAndASecondOfOneNameIsAskedFirst)
{
    // The product shown first is seasonal, has a composition and a price: none of it is the new one's.
    products({"4, 'Капуста', 'Капуста', 1, 100", "5, 'Свёкла', 'Свёкла столовая', 0, 100"});
    execOn(baseFile(paths().dbProd), {"INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Ккал\") VALUES (4, 1.8, 28)"});
    price("(4, 1, NULL, 30, NULL, NULL)");
    frmProdNew* w = open();
    ASSERT_EQ(w->txtFN->text(), "Капуста");
    ASSERT_TRUE(w->chkSez->isChecked());
    ASSERT_EQ(w->sgrSostav->CellText(1, 2), "1,8");
    w->cmdAdd->click();
    EXPECT_FALSE(w->chkSez->isChecked());
    EXPECT_EQ(w->lblCodeActProd->text(), "");
    EXPECT_EQ(w->sgrPrice->Rows(), 0);
    ASSERT_EQ(w->sgrSostav->Rows(), 19 + 2); // the nutrients, the mass of one unit, the group and the rule
    for (int r = 1; r <= 21; ++r) EXPECT_EQ(w->sgrSostav->CellText(r, 2), "") << r;

    auto count = [&] { return scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(); };
    const QString asked = crLines({"В базе уже есть продукт «Капуста» (код 4).", "Сохранить ещё один продукт с тем же наименованием?"});
    // Case and spacing aside, the same name: asked; No keeps the typing and stores nothing.
    w->txtFN->setText("  капуста ");
    boxes->answer(prompts::No);
    w->cmdUpdate->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{asked});
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(w->New_Product_Mode());
    EXPECT_EQ(w->txtFN->text(), "  капуста ");
    // A short name like another's full one counts too; Yes stores the second.
    w->txtFN->setText("Капуста квашеная");
    w->txtSN->setText("КАПУСТА");
    boxes->answer(prompts::Yes);
    w->cmdUpdate->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{asked});
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(w->New_Product_Mode());

    // A product renamed: its own name is no other's; ё as е is another's.
    w->cmdFirst->click();
    w->cmdForw->click();
    ASSERT_EQ(w->txtFN->text(), "Свёкла столовая");
    w->txtSN->setText("свекла");
    w->cmdUpdate->click();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Имя\" FROM dt010 WHERE \"Код\" = 5").toString(), "свекла");
    w->txtFN->setText("Капуста");
    boxes->answer(prompts::No);
    w->cmdUpdate->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"В базе уже есть продукты «Капуста» (код 4), «Капуста квашеная» (код 6).",
                                                       "Сохранить ещё один продукт с тем же наименованием?"})});
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Имя2\" FROM dt010 WHERE \"Код\" = 5").toString(), "Свёкла столовая");
}

TEST_F(ProductWindowTest, ColumnsShowTheirCaptionsWholeTextsLeftNumbersRightAndCaptionsAboveTheirGrids)
{
    products({"1, 'Карт.', 'Картофель продовольственный', 0, 100"});
    unit(1, "кг", 1);
    execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'ООО «Овощебаза»')"});
    price("(1, 1, NULL, 28.5, 10, 1)");
    execOn(costing(), {"UPDATE dt102 SET \"Kol\" = 500, \"Date\" = '2024-01-09 00:00:00'"});
    frmProdNew* w = open();
    ASSERT_EQ(w->sgrPrice->Rows(), 1);
    // Never widened by the user: each shown column as wide as its caption and what it holds.
    for (Grid* g : {w->sgrPrice, w->sgrNac, w->sgrMeh, w->sgrSostav})
        for (int c = 0; c < g->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)) << g->objectName().toStdString() << " " << c;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->item(r, c))
                    EXPECT_GT(g->columnWidth(c), g->fontMetrics().horizontalAdvance(g->item(r, c)->text())) << g->objectName().toStdString() << " " << c;
        }
    // Texts to the left, numbers and dates to the right.
    const auto aligned = [](Grid* g, int col) { return g->item(0, col - 1)->textAlignment() & Qt::AlignHorizontal_Mask; };
    EXPECT_EQ(aligned(w->sgrPrice, 1), Qt::AlignLeft); // Поставщик
    for (int c : {2, 3, 4, 5}) EXPECT_EQ(aligned(w->sgrPrice, c), Qt::AlignRight) << c;
    EXPECT_EQ(aligned(w->sgrPrice, 8), Qt::AlignLeft); // Ед.изм.
    EXPECT_EQ(aligned(w->sgrMeh, 1), Qt::AlignLeft);
    // A caption stands above its grid, below the names, never over either.
    EXPECT_LE(w->txtFN->geometry().bottom(), w->lblPrice->geometry().top());
    EXPECT_LE(w->lblPrice->geometry().bottom(), w->sgrPrice->geometry().top());
    EXPECT_LE(w->lblMeh->geometry().bottom(), w->sgrMeh->geometry().top());
    EXPECT_LE(w->chkSez->geometry().bottom(), w->lblMeh->geometry().top());
    EXPECT_LE(w->lblNac->geometry().bottom(), w->sgrNac->geometry().top());
}

TEST_F(ProductWindowTest, TheCompositionIsShownEditedInPlaceAndImportedFromAFile)
{
    products({"1, 'Карт.', 'Картофель', 0, 100", "2, 'Морк.', 'Морковь', 0, 100"});
    frmProdNew* w = open();
    ASSERT_EQ(w->sgrSostav->Rows(), 21);
    EXPECT_EQ(w->sgrSostav->CellText(1, 1), "Белки, г");
    EXPECT_EQ(w->sgrSostav->CellText(4, 1), "Энергетическая ценность, ккал");
    EXPECT_EQ(w->sgrSostav->CellText(14, 1), "Витамин D, мкг"); // what the school norms ask besides
    EXPECT_EQ(w->sgrSostav->CellText(16, 1), "Йод, мкг");
    EXPECT_EQ(w->sgrSostav->CellText(19, 1), "Масса единицы: г в 1 шт, дес., уп; кг в 1 л");
    EXPECT_EQ(w->sgrSostav->CellText(1, 2), ""); // none yet
    const QString table = "\"Состав_Продуктов\"";
    auto stored = [&](const char* column, int code) {
        return scalarOn(baseFile(paths().dbProd), QString("SELECT \"%1\" FROM %2 WHERE \"Код\" = %3").arg(column).arg(table).arg(code));
    };
    // Typed with a comma, Enter: stored at once as a number; emptied: nothing stored.
    editCell(w, w->sgrSostav, w->txtEdit3, 1, 2, "2,1");
    EXPECT_EQ(stored("Белки", 1).toDouble(), 2.1);
    EXPECT_EQ(w->sgrSostav->CellText(1, 2), "2,1");
    editCell(w, w->sgrSostav, w->txtEdit3, 3, 2, "16");
    editCell(w, w->sgrSostav, w->txtEdit3, 16, 2, "3.5");
    EXPECT_EQ(stored("I", 1).toDouble(), 3.5);
    editCell(w, w->sgrSostav, w->txtEdit3, 1, 2, "");
    EXPECT_TRUE(stored("Белки", 1).isNull());
    EXPECT_EQ(stored("Углеводы", 1).toDouble(), 16);
    // The mass of one unit below them: a number above zero, an emptied cell none.
    editCell(w, w->sgrSostav, w->txtEdit3, 19, 2, "0");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Масса единицы должна быть числом больше нуля: «0»"});
    EXPECT_TRUE(stored("Масса_единицы", 1).isNull());
    editCell(w, w->sgrSostav, w->txtEdit3, 19, 2, "52,5");
    EXPECT_EQ(stored("Масса_единицы", 1).toDouble(), 52.5);
    EXPECT_EQ(w->sgrSostav->CellText(19, 2), "52,5");
    EXPECT_EQ(stored("Углеводы", 1).toDouble(), 16);
    // Below, the product's group of the food set (one the norms name, as they write it) and the
    // rule that keeps it out of children's food: texts, letters typed as they are.
    const auto property = [&](const char* column) {
        return scalarOn(baseFile(paths().dbProd), QString("SELECT \"%1\" FROM dt010 WHERE \"Код\" = 1").arg(column)).toString();
    };
    EXPECT_EQ(w->sgrSostav->CellText(20, 1), "Группа продуктов (набор норм)");
    EXPECT_EQ(w->sgrSostav->CellText(21, 1), "Запрещён в детском питании");
    w->sgrSostav->SetSelected(20, 2);
    w->sgrSostav->RequestEdit(20, 2);
    ASSERT_TRUE(w->txtEdit3->isVisible());
    w->txtEdit3->clear();
    for (const QChar ch : QString("Конфеты")) { // the keys as a Russian keyboard sends them
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w->txtEdit3, &press);
    }
    EXPECT_EQ(w->txtEdit3->text(), "Конфеты"); // letters pass where the numbers' filter stops them
    QTest::keyClick(w->txtEdit3, Qt::Key_Return);
    const QStringList refused = boxes->takeTexts();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith("Нет такой группы продуктов в нормах питания: «Конфеты». Группы: Молоко; Кисломолочная продукция; Творог;"))
        << refused[0].toStdString();
    EXPECT_EQ(property("Группа_Продуктов"), "");
    editCell(w, w->sgrSostav, w->txtEdit3, 20, 2, "картофель");
    EXPECT_EQ(property("Группа_Продуктов"), "Картофель");
    EXPECT_EQ(w->sgrSostav->CellText(20, 2), "Картофель");
    editCell(w, w->sgrSostav, w->txtEdit3, 21, 2, "СанПиН 2.3/2.4.3590-20, приложение 6");
    EXPECT_EQ(property("Запрет_Детям"), "СанПиН 2.3/2.4.3590-20, приложение 6");
    EXPECT_TRUE(boxes->takeTexts().isEmpty());
    // The name column is not edited.
    w->sgrSostav->RequestEdit(1, 1);
    EXPECT_FALSE(w->txtEdit3->isVisible());
    EXPECT_TRUE(boxes->take().isEmpty());

    // From a file through "Базы": the report, and the product shown again with it.
    const QString file = tempPath("состав.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Наименование;Белки;Жиры;Углеводы\nМорковь;1,3;0,1;6,9\nКумкват;1,9;0,9;16\n");
    f.close();
    boxes->type(file);
    main->nutrition_Import_Click();
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[1].title, "Состав продуктов");
    EXPECT_EQ(b[1].text, crLines({"Загружен состав продуктов: 1, не найдено: 1.", "строка 3: «Кумкват» не найден",
                                  "строка 2: «Морковь» → Морковь, код 2"}));
    w->cmdEnd->click();
    EXPECT_EQ(w->sgrSostav->CellText(1, 2), "1,3");

    // Another workstation stores another value meanwhile: told, and it decides.
    const struct {
        prompts::Button answer;
        double kept;
    } cases[] = {{prompts::No, 1.5}, {prompts::Yes, 1.7}};
    for (const auto& c : cases) {
        execOn(baseFile(paths().dbProd), {"UPDATE " + table + " SET \"Белки\" = 1.5 WHERE \"Код\" = 2"});
        boxes->answer(c.answer);
        editCell(w, w->sgrSostav, w->txtEdit3, 1, 2, "1,7");
        EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Пока состав был открыт здесь, его изменили на другом рабочем месте:",
                                                           "«Белки, г»: было «1,3», теперь «1,5», здесь введено «1,7»",
                                                           "Записать введённое здесь поверх?"})});
        EXPECT_EQ(stored("Белки", 2).toDouble(), c.kept);
        EXPECT_EQ(w->sgrSostav->CellText(1, 2), helpers::Num_Text(c.kept)); // what the base holds, shown
        execOn(baseFile(paths().dbProd), {"UPDATE " + table + " SET \"Белки\" = 1.3 WHERE \"Код\" = 2"});
        w->cmdFirst->click();
        w->cmdEnd->click();
        ASSERT_EQ(w->sgrSostav->CellText(1, 2), "1,3");
    }
}

TEST_F(ProductWindowTest, NavigationAndDeletePositions)
{
    products({"1, 'А', 'Продукт А', 0, 100", "2, 'Б', 'Продукт Б', NULL, 90", "3, 'В', NULL, 1, 80", "4, 'Г', 'Продукт Г', 0, 70"});
    frmProdNew* w = open();
    EXPECT_EQ(w->txtFN->text(), "Продукт А");
    EXPECT_FALSE(w->cmdFirst->isEnabled());
    EXPECT_FALSE(w->cmdBack->isEnabled());
    EXPECT_FALSE(w->cPMe->Enabled(2));
    EXPECT_TRUE(w->cmdEnd->isEnabled());
    EXPECT_FALSE(w->cmdUpdate->isEnabled());
    w->cmdEnd->click();
    EXPECT_EQ(w->txtFN->text(), "Продукт Г");
    EXPECT_FALSE(w->cmdForw->isEnabled());
    EXPECT_FALSE(w->cPMe->Enabled(5));
    w->cmdBack->click();
    EXPECT_EQ(w->txtFN->text(), ""); // a Null full name
    EXPECT_TRUE(w->chkSez->isChecked());

    // Rename: both names written.
    w->txtSN->setText("Вэ");
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
    w->cmdUpdate->click();
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Имя\" || '|' || \"Имя2\" FROM dt010 WHERE \"Код\" = 3").toString(), "Вэ|");

    // Delete at position 3 shows position 2; the first shows the new first; the only one leaves none.
    boxes->answer(prompts::Yes);
    w->cmdDel->click();
    auto b = boxes->take();
    EXPECT_EQ(b[0].text, "Удалить продукт - '' ?");
    EXPECT_EQ(b[0].icon, prompts::Icon::Question);
    EXPECT_EQ(w->txtFN->text(), "Продукт Б");
    w->cmdFirst->click();
    boxes->answer(prompts::No);
    w->cmdDel->click();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Удалить продукт - 'Продукт А' ?"}));
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(), 3);
    boxes->answer(prompts::Yes);
    w->cmdDel->click();
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Удалить продукт - 'Продукт А' ?"}));
    EXPECT_EQ(w->txtFN->text(), "Продукт Б");
    for (int i = 0; i < 2; ++i) {
        boxes->answer(prompts::Yes);
        w->cmdDel->click();
    }
    EXPECT_EQ(boxes->takeTexts().last(), "Продукт не обнаружен");
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(), 0);

    // The popup: ten items, an item without action says so.
    EXPECT_EQ(w->cPMe->Count(), 10);
    EXPECT_EQ(w->cPMe->Caption(10), "&Запомнить");
    w->cPMe_Click(6);
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Для данной функции нет ассоциаций"});
}

TEST_F(ProductWindowTest, PricesAreEditedAndWrittenBackWhole)
{
    unit(1, "кг", 1);
    unit(2, "г", 0.001);
    execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза'), (2, 'Петров')"});
    products({"1, 'Картофель', 'Картофель', 0, 75"});
    execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES "
                       "(1, 1, 500, 28.5, 10, '2024-01-09 00:00:00', 1), (1, 2, 10, 30, NULL, NULL, 9)"});
    frmProdNew* w = open();
    ASSERT_EQ(w->sgrPrice->Rows(), 1); // the row of a unit that does not exist is not listed
    EXPECT_EQ(w->sgrPrice->CellText(1, 1), "Овощебаза");
    EXPECT_EQ(w->sgrPrice->CellText(1, 3), "28,50");
    EXPECT_EQ(w->sgrPrice->CellText(1, 5), "09.01.2024");
    EXPECT_TRUE(w->sgrPrice->isColumnHidden(5));
    EXPECT_TRUE(w->sgrPrice->isColumnHidden(6));
    EXPECT_EQ(w->sgrPrice->ColumnKey(8), "edi01");

    // Twelve comma five: the number 12.5, shown 12,50 after the refill.
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 3, "12,5");
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Price\" FROM dt102 WHERE \"ID\" = 1").toDouble(), 12.5);
    w->Show_Price(1);
    EXPECT_EQ(w->sgrPrice->CellText(1, 3), "12,50");
    // The filter keeps letters out of the price editor.
    w->sgrPrice->RequestEdit(1, 4);
    w->txtEditPrice->clear();
    QTest::keyClicks(w->txtEditPrice, "1a5,x");
    EXPECT_EQ(w->txtEditPrice->text(), "15,");
    QTest::keyClick(w->txtEditPrice, Qt::Key_Escape);
    EXPECT_FALSE(w->txtEditPrice->isVisible());

    // Another unit: its ID into EdI, the price unconverted; empty cells as 0.
    editCell(w, w->sgrPrice, w->cboEDI, 1, 8, "г");
    EXPECT_EQ(rowOn(costing(), "SELECT \"EdI\", \"Price\" FROM dt102 WHERE \"ID\" = 1"), "2|12.5");
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 4, "");
    const QVariant nac = scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"ID\" = 1"); // a number 0, not NULL
    EXPECT_EQ(nac.typeId(), QMetaType::Double);
    EXPECT_FALSE(nac.isNull());
    EXPECT_EQ(nac.toDouble(), 0.0);
    // Columns without an editor refuse.
    w->sgrPrice->RequestEdit(1, 1);
    EXPECT_FALSE(w->txtEditPrice->isVisible());
    EXPECT_FALSE(w->cboEDI->isVisible());
    // A unit that vanished meanwhile.
    w->sgrPrice->SetCellText(1, 8, "ящик");
    w->Rec_Postav(8);
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Ошибка поиска ключа системы коэффициентов", "frmProdNew", "Rec_Postav", "Код: 0"})});
}

// Another workstation changed or deleted what this window shows: what is typed here is
// compared with what was shown, never with the row read again just before the write.
TEST_F(ProductWindowTest, APriceChangedOrDeletedElsewhereIsNotWrittenOverUnasked)
{
    unit(1, "кг", 1);
    unit(2, "г", 0.001);
    execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза')"});
    products({"1, 'Картофель', 'Картофель', 0, 75", "9, 'Сметана', 'Сметана 20%', 0, 100"});
    pointOfSale("Столовая");
    execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES "
                       "(1, 1, 10, 255, 10, '2024-01-09 00:00:00', 1), (9, 1, 5, 300, 0, '2024-01-09 00:00:00', 1)",
                       "INSERT INTO dt102 (\"KodProd\", \"ID_Real\", \"Nac\") VALUES (1, 1, 10)"});
    frmProdNew* w = open();
    ASSERT_EQ(w->sgrPrice->CellText(1, 3), "255,00");
    ASSERT_EQ(w->sgrNac->CellText(1, 2), "10,00");
    const QString row = "SELECT \"Kol\", \"Price\", \"Nac\", \"EdI\", \"Date\" FROM dt102 WHERE \"ID\" = 1";
    // Workstation A: a new supply, price, quantity, markup, unit and date all changed.
    execOn(costing(), {"UPDATE dt102 SET \"Price\" = 111.5, \"Kol\" = 7, \"Nac\" = 5, \"EdI\" = 2, \"Date\" = '2024-02-01 00:00:00' WHERE \"ID\" = 1"});
    // Here, still showing 255: asked, and No keeps A's row, shown as it is now.
    boxes->answer(prompts::No);
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 3, "222,25");
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Пока запись была открыта здесь, её изменили на другом рабочем месте:",
                                                       "«Price»: было «255», теперь «111,5», здесь введено «222,25»",
                                                       "Записать введённое здесь поверх?"})});
    EXPECT_EQ(rowOn(costing(), row), "7|111.5|5|2|2024-02-01 00:00:00");
    EXPECT_EQ(w->sgrPrice->CellText(1, 3), "111,50");
    EXPECT_EQ(w->sgrPrice->CellText(1, 2), "7");
    // Changed elsewhere once more; Yes writes the typed price over it, and only the price:
    // A's quantity, markup, unit and date stay.
    execOn(costing(), {"UPDATE dt102 SET \"Price\" = 120 WHERE \"ID\" = 1"});
    boxes->answer(prompts::Yes);
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 3, "222,25");
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_EQ(rowOn(costing(), row), "7|222.25|5|2|2024-02-01 00:00:00");
    // Nothing changed elsewhere: stored at once, nothing asked.
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 4, "12");
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    EXPECT_EQ(rowOn(costing(), row), "7|222.25|12|2|2024-02-01 00:00:00");

    // A markup rule changed elsewhere is asked about the same way.
    const QString rule = "SELECT \"Nac\" FROM dt102 WHERE \"ID_Real\" = 1";
    execOn(costing(), {"UPDATE dt102 SET \"Nac\" = 25 WHERE \"ID_Real\" = 1"});
    boxes->answer(prompts::No);
    editCell(w, w->sgrNac, w->txtEdit, 1, 2, "30");
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Пока запись была открыта здесь, её изменили на другом рабочем месте:",
                                                       "«Nac»: было «10», теперь «25», здесь введено «30»", "Записать введённое здесь поверх?"})});
    EXPECT_EQ(scalarOn(costing(), rule).toDouble(), 25);
    EXPECT_EQ(w->sgrNac->CellText(1, 2), "25,00");
    editCell(w, w->sgrNac, w->txtEdit, 1, 2, "30");
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    EXPECT_EQ(scalarOn(costing(), rule).toDouble(), 30);

    // The product deleted elsewhere with its prices: said, nothing stored, the list shown again.
    execOn(costing(), {"DELETE FROM dt102 WHERE \"KodProd\" = 1"});
    execOn(baseFile(paths().dbProd), {"DELETE FROM dt010 WHERE \"Код\" = 1"});
    editCell(w, w->sgrPrice, w->txtEditPrice, 1, 3, "99");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Цена поставщика «Овощебаза» удалена на другом рабочем месте (или удалён сам продукт); изменение не записано."});
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"Price\" = 99").toInt(), 0);
    EXPECT_EQ(w->lblCodeActProd->text(), "9");
    EXPECT_EQ(w->txtSN->text(), "Сметана");
    EXPECT_EQ(w->sgrPrice->CellText(1, 3), "300,00");
}

// Two workstations on the server: what the other changes shows here within a second, without
// asking, and what is being typed here is not taken away.
TEST_F(ProductWindowTest, ChangesMadeOnAnotherWorkstationShowWithinASecond)
{
    if (!onServer()) GTEST_SKIP() << "notifications are the server's";
    unit(1, "кг", 1);
    execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза')",
                       "INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"EdI\") VALUES (1, 1, 10, 255, 10, 1)"});
    products({"1, 'Картофель', 'Картофель', 0, 75"});
    db::Init_DB();
    openAll(); // the workstation's start-up puts the triggers on the tables that lack them
    frmProdNew* w = open();
    startup::Show_Changes_Elsewhere(main.get());
    ASSERT_EQ(w->sgrPrice->CellText(1, 3), "255,00");
    db::EngineError e;
    QSqlDatabase other = db::engine::open(paths().NameBase, "other-workstation", &e);
    QSqlDatabase otherProducts = db::engine::open(paths().dbProd, "other-products", &e);
    ASSERT_TRUE(db::engine::exec(other, "UPDATE dt102 SET \"Price\" = 111.5 WHERE \"KodProd\" = 1", {}, &e)) << e.description.toStdString();
    QTRY_COMPARE_WITH_TIMEOUT(w->sgrPrice->CellText(1, 3), QString("111,50"), 1000);
    ASSERT_TRUE(db::engine::exec(otherProducts, "UPDATE dt010 SET \"Имя\" = 'Картофель молодой' WHERE \"Код\" = 1", {}, &e));
    QTRY_COMPARE_WITH_TIMEOUT(w->txtSN->text(), QString("Картофель молодой"), 1000);

    // A price being typed here: the change made there waits until the typing ends.
    w->sgrPrice->SetSelected(1, 4);
    w->sgrPrice->RequestEdit(1, 4);
    ASSERT_TRUE(w->txtEditPrice->isVisible());
    w->txtEditPrice->setText("12,5");
    const int deferred = w->Deferred_Changes();
    ASSERT_TRUE(db::engine::exec(other, "UPDATE dt102 SET \"Price\" = 120 WHERE \"KodProd\" = 1", {}, &e));
    QTRY_VERIFY_WITH_TIMEOUT(w->Deferred_Changes() > deferred, 3000); // seen, and left for after the typing
    EXPECT_TRUE(w->txtEditPrice->isVisible());
    EXPECT_EQ(w->txtEditPrice->text(), "12,5");
    QTest::keyClick(w->txtEditPrice, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(w->sgrPrice->CellText(1, 3), QString("120,00"), 1000);
    EXPECT_TRUE(boxes->take().isEmpty());
    other.close();
    otherProducts.close();
    db::engine::close("other-workstation");
    db::engine::close("other-products");
}

TEST_F(ProductWindowTest, MarkupRulesPerPointOfSale)
{
    unit(1, "кг", 1);
    execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза'), (3, 'Молочный двор')"});
    for (const char* p : {"Столовая", "Буфет", "Кафе", "Ресторан"}) pointOfSale(p);
    products({"1, 'Картофель', 'Картофель', 0, 75", "9, 'Сметана', 'Сметана 20%', 0, 100"});
    execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"ID_Real\", \"Kol\", \"Price\", \"Nac\", \"EdI\") VALUES "
                       "(1, 1, NULL, 500, 100, 10, 1), (1, NULL, 1, NULL, NULL, 20, NULL), (1, NULL, 2, NULL, NULL, NULL, NULL),"
                       "(9, 3, NULL, 30, 240, 12.5, 1), (9, 1, NULL, 10, 255, 10, 1), (9, NULL, 1, NULL, NULL, 10, NULL)"});
    frmProdNew* w = open();
    ASSERT_EQ(w->sgrNac->Rows(), 2);
    EXPECT_EQ(w->sgrNac->CellText(1, 1), "Столовая");
    EXPECT_EQ(w->sgrNac->CellText(1, 3), "132,00"); // 100 × 1.1 × 1.2
    EXPECT_EQ(w->sgrNac->CellText(2, 2), "");
    EXPECT_EQ(w->sgrNac->CellText(2, 3), "110,00");

    // The list of a new row: the points without a rule; of Столовая's row: those, then Столовая.
    w->Nac_Add();
    w->sgrNac->RequestEdit(3, 1);
    QStringList items;
    for (int i = 0; i < w->cboEdit->count(); ++i) items.append(w->cboEdit->itemText(i));
    EXPECT_EQ(items, (QStringList{"Кафе", "Ресторан"}));
    QTest::keyClick(w->cboEdit, Qt::Key_Escape);
    w->sgrNac->RequestEdit(1, 1);
    items.clear();
    for (int i = 0; i < w->cboEdit->count(); ++i) items.append(w->cboEdit->itemText(i));
    EXPECT_EQ(items, (QStringList{"Кафе", "Ресторан", "Столовая"}));
    EXPECT_EQ(w->cboEdit->currentText(), "Столовая");
    QTest::keyClick(w->cboEdit, Qt::Key_Escape);

    // A new rule for Кафе, then its markup given as a sale price: equal to the base, below it.
    w->Nac_Add();
    editCell(w, w->sgrNac, w->cboEdit, 3, 1, "Кафе");
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toInt(), 1);
    editCell(w, w->sgrNac, w->txtEdit, 3, 3, "110");
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), 0);
    // A sale price below cost is asked about first: No keeps the markup, Yes stores it.
    boxes->answer(prompts::No);
    editCell(w, w->sgrNac, w->txtEdit, 3, 3, "99");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Цена продажи ниже закупочной цены. Сохранить её?"});
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), 0);
    boxes->answer(prompts::Yes);
    editCell(w, w->sgrNac, w->txtEdit, 3, 3, "99");
    EXPECT_EQ(boxes->take().size(), 1);
    EXPECT_NEAR(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), -10, 1e-9);
    // Values no kitchen has are refused and change nothing.
    const struct {
        int col;
        const char* text;
        const char* told;
    } refused[] = {{2, "-100,5", "Наценка не может быть меньше −100 %: «-100,5»"},
                   {3, "-1", "Цена продажи не может быть меньше нуля: «-1»"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        editCell(w, w->sgrNac, w->txtEdit, 3, c.col, QString::fromUtf8(c.text));
        EXPECT_EQ(boxes->takeTexts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_NEAR(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), -10, 1e-9);
    }
    editCell(w, w->sgrNac, w->txtEdit, 3, 2, "-100");
    EXPECT_TRUE(boxes->take().isEmpty()); // given away is still a markup
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), -100);
    editCell(w, w->sgrNac, w->txtEdit, 3, 2, "-10");
    EXPECT_EQ(w->sgrNac->SelectedRow(), 3); // the selection kept across the refill
    editCell(w, w->sgrNac, w->txtEdit, 3, 2, "-");
    EXPECT_EQ(boxes->take().size(), 1); // a lone minus stores nothing
    EXPECT_NEAR(scalarOn(costing(), "SELECT \"Nac\" FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 3").toDouble(), -10, 1e-9);

    // All points used: the fourth and last, then no more.
    w->Nac_Add();
    editCell(w, w->sgrNac, w->cboEdit, 4, 1, "Ресторан");
    w->Nac_Add();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Все точки реализации уже использованы"});

    // Delete by key asks nothing; by the popup it asks.
    w->sgrNac->SetSelected(4, 1);
    QTest::keyClick(w->sgrNac, Qt::Key_Delete);
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Real\" = 4").toInt(), 0);
    w->sgrNac->SetSelected(3, 1);
    boxes->answer(prompts::Yes);
    w->cPNac_Click(2);
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Удалить правило реализации для 'Кафе' ?"});
    EXPECT_EQ(w->sgrNac->Rows(), 2);

    // A header click sorts the rules by that column, a second one turns them round; every
    // column's order is kept under the keys of old, the column in "sgrNacSortCol".
    auto column = [&](int c) {
        QStringList out;
        for (int r = 1; r <= w->sgrNac->Rows(); ++r) out.append(w->sgrNac->CellText(r, c));
        return out;
    };
    const QStringList before = column(2);
    ASSERT_EQ(before.size(), 2);
    w->sgrNac->onColumnClick(2);
    QStringList up = before;
    std::stable_sort(up.begin(), up.end(), [](QString a, QString b) {
        return a.replace(',', '.').toDouble() < b.replace(',', '.').toDouble();
    });
    EXPECT_EQ(column(2), up);
    EXPECT_EQ(settings::Reg_Get("Продукты", "sgrNacCol3Order", "none"), "0");
    EXPECT_EQ(settings::Reg_Get("Продукты", "sgrNacCol2Order", "none"), "1");
    EXPECT_EQ(settings::Reg_Get("Продукты", "sgrNacSortCol", "none"), "2");
    const QStringList names = column(1);
    w->sgrNac->onColumnClick(2);
    EXPECT_EQ(settings::Reg_Get("Продукты", "sgrNacCol2Order", "none"), "2");
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(column(1), reversed);
    // Shown again (another product and back): still in that order.
    w->Show_Act_Prod();
    EXPECT_EQ(column(1), reversed);

    // Two supply rows of the selected supplier? No: one each, so each gives its base price.
    w->cmdEnd->click();
    ASSERT_EQ(w->sgrPrice->Rows(), 2);
    EXPECT_EQ(w->sgrNac->CellText(1, 3), "297,00"); // 240 × 1.125 × 1.1
    execOn(costing(), {"UPDATE dt102 SET \"ID_Sel\" = 3 WHERE \"KodProd\" = 9 AND \"ID_Sel\" = 1"});
    w->Show_Act_Prod();
    EXPECT_EQ(w->sgrNac->CellText(1, 3), "0,00"); // two rows of that supplier
}

TEST_F(ProductWindowTest, LossesInBothModesAndTheVariantsCommands)
{
    products({"5, 'Лук', 'Лук репчатый', 0, 90", "4, 'Капуста', 'Капуста', 1, 80"});
    execOn(baseFile(paths().dbProd), {"UPDATE dt010 SET \"Потери1\" = 75, \"Потери7\" = NULL WHERE \"Код\" = 4"});
    settings::keys::boolProcUseInBase.save("False");
    frmProdNew* w = open();
    EXPECT_EQ(w->sgrMeh->horizontalHeaderItem(1)->text(), "Выход, г");
    EXPECT_EQ(w->sgrMeh->CellText(1, 2), "111,11"); // 10000 / 90

    // The standard row stays the standard, by name, with the add; in brutto mode 125 stores 80.
    w->Meh_Obr_Add();
    ASSERT_EQ(w->sgrMeh->Rows(), 2);
    EXPECT_EQ(w->sgrMeh->CellText(1, 1), "стандартная");
    EXPECT_EQ(w->sgrMeh->CellText(2, 1), "очистка");
    editCell(w, w->sgrMeh, w->txtEdit2, 2, 2, "125");
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Потери2\" FROM dt010 WHERE \"Код\" = 5").toDouble(), 80);
    editCell(w, w->sgrMeh, w->txtEdit2, 2, 2, "0");
    EXPECT_EQ(boxes->take().size(), 1); // no reciprocal of zero
    editCell(w, w->sgrMeh, w->txtEdit2, 2, 2, "90"); // less gross than net
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Масса брутто на 100 г нетто не может быть меньше 100: «90»"});
    settings::keys::boolProcUseInBase.save("True");
    w->Show_Meh();
    EXPECT_EQ(w->sgrMeh->CellText(2, 2), "80,00");
    editCell(w, w->sgrMeh, w->txtEdit2, 2, 2, "100,5");
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Выход после обработки указывается от 0 до 100 %: «100,5»"});
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Потери2\" FROM dt010 WHERE \"Код\" = 5").toDouble(), 80);
    EXPECT_EQ(w->sgrMeh->CellText(2, 2), "80,00");

    // Five variants, the second deleted: the others move up.
    for (int i = 0; i < 3; ++i) w->Meh_Obr_Add();
    editCell(w, w->sgrMeh, w->txtEdit2, 3, 1, "нарезка");
    w->sgrMeh->SetSelected(2, 1);
    w->Del_Meh_Obr();
    EXPECT_EQ(w->sgrMeh->Rows(), 4);
    EXPECT_EQ(w->sgrMeh->CellText(2, 1), "нарезка");
    const QVariant emptied = scalarOn(baseFile(paths().dbProd), "SELECT \"Список5\" FROM dt010 WHERE \"Код\" = 5"); // "", not NULL
    EXPECT_FALSE(emptied.isNull());
    EXPECT_EQ(emptied.toString(), "");
    // The default, then two left and one deleted: back to the standard row.
    w->sgrMeh->SetSelected(1, 1);
    w->Def_Meh_Obr();
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Out\" FROM dt010 WHERE \"Код\" = 5").toDouble(), 90);
    for (int i = 0; i < 2; ++i) {
        w->sgrMeh->SetSelected(w->sgrMeh->Rows(), 1);
        w->Del_Meh_Obr();
    }
    w->sgrMeh->SetSelected(1, 1);
    w->Del_Meh_Obr();
    ASSERT_EQ(w->sgrMeh->Rows(), 1);
    EXPECT_EQ(w->sgrMeh->CellText(1, 1), "(стандартн.)");
    w->Del_Meh_Obr();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Удалить единственную обработку невозможно", ""})});
    for (int i = 0; i < 11; ++i) w->Meh_Obr_Add(); // the standard row and eleven more: twelve
    EXPECT_EQ(w->sgrMeh->Rows(), 12);
    w->Meh_Obr_Add();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Максимально может быть 12 вариантов.", "Удалите предыдующие варианты"})});

    // A seasonal product: twelve months, names fixed, no popup, no Delete key.
    w->cmdForw->click();
    ASSERT_EQ(w->sgrMeh->Rows(), 12);
    EXPECT_EQ(w->sgrMeh->CellText(1, 1), "январь");
    EXPECT_EQ(w->sgrMeh->CellText(7, 2), "");
    w->sgrMeh->RequestEdit(1, 1);
    EXPECT_FALSE(w->txtEdit2->isVisible());
    w->sgrMeh->SetSelected(3, 1);
    QTest::keyClick(w->sgrMeh, Qt::Key_Delete);
    EXPECT_EQ(w->sgrMeh->Rows(), 12);
    QTest::mouseRelease(w->sgrMeh->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->cPMeh->Menu()->isVisible()); // no commands for the months
    editCell(w, w->sgrMeh, w->txtEdit2, 7, 2, "85");
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT \"Потери7\" FROM dt010 WHERE \"Код\" = 4").toDouble(), 85);
    // The seasonal flag switched off shows the variants view again.
    w->chkSez->click();
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT l72 FROM dt010 WHERE \"Код\" = 4").toInt(), 0);
    EXPECT_EQ(w->sgrMeh->CellText(1, 1), "(стандартн.)");
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(ProductWindowTest, TheQuickSearchList)
{
    products({"1, 'Картофель', 'Картофель продовольственный', 0, 75", "2, 'Морковь', 'Морковь столовая', 0, 80",
              "3, 'Уксус', NULL, 0, 100", "4, 'Свёкла', 'Свёкла столовая', 0, 80"});
    frmProdNew* w = open();
    w->cmdSpis_Click();
    ProductList* s = w->spisProd();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->cboProd->count(), 4);
    EXPECT_EQ(s->cboProd->item(2)->text(), "[без имени]");
    auto type = [&](const QString& text) {
        for (QChar c : text) QTest::sendKeyEvent(QTest::Click, s->cboProd, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    };
    type("сто");
    EXPECT_EQ(s->lblBuff->text(), "Сто");
    EXPECT_EQ(s->cboProd->currentRow(), 1);
    // Down moves to the next match.
    QTest::keyClick(s->cboProd, Qt::Key_Down);
    EXPECT_EQ(s->cboProd->currentRow(), 3);
    QTest::keyClick(s->cboProd, Qt::Key_Escape);
    EXPECT_EQ(s->lblBuff->text(), "");
    EXPECT_EQ(s->cboProd->currentRow(), 0);
    type("без");
    EXPECT_EQ(s->cboProd->currentRow(), 2);
    QTest::keyClick(s->cboProd, Qt::Key_Return);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(w->lblCodeActProd->text(), "3");
    // Esc twice: the first product, and the list closes.
    w->cmdSpis_Click();
    type("м");
    QTest::keyClick(s->cboProd, Qt::Key_Escape);
    QTest::keyClick(s->cboProd, Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(w->lblCodeActProd->text(), "1");
    // Leaving the list chooses what is selected.
    w->cmdSpis_Click();
    type("свё");
    s->Choose(s->cboProd->currentRow());
    EXPECT_EQ(w->lblCodeActProd->text(), "4");
}

TEST_F(ProductWindowTest, GeometryAndColumnWidthsAreKept)
{
    products({"1, 'Картофель', 'Картофель', 0, 75"});
    frmProdNew* w = open();
    // Nothing stored: a size at which every label and grid can be read.
    EXPECT_GE(w->width(), 1040);
    EXPECT_GE(w->height(), 660);
    w->setGeometry(0, 0, 900, 600);
    EXPECT_EQ(settings::Reg_Get("Продукты", "Width", ""), QString::number(Px_To_Twips(900, w)));
    EXPECT_EQ(w->txtFN->width(), w->txtSN->width());
    w->sgrPrice->setColumnWidth(0, 240);
    EXPECT_FALSE(settings::Reg_Get("Продукты", "col1", "").isEmpty());
    w->close();
    QCoreApplication::processEvents();
    w = open();
    EXPECT_EQ(w->size(), QSize(900, 600));
    EXPECT_NEAR(w->sgrPrice->columnWidth(0), 240, 2);
}
