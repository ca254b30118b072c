// The supply window, driven offscreen: lines typed in, stored, the product window showing
// the new price, the history from the price grid's popup.
#include "support/window_bases.h"
#include "core/store/ledger.h"
#include "core/store/orders.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/model/supplies.h"
#include "ui/products/product_card_window.h"
#include "ui/shell/components.h"
#include "ui/main/main_window.h"
#include "ui/supplies/supply_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class SupplyWindowTest : public WindowBases {
protected:
    void SetUp() override
    {
        WindowBases::SetUp();
        openSmallBases();
        unit(1, "кг", 1);
        unit(2, "шт", 1);
        execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза'), (2, 'Рынок')"});
        product(1, "Картофель", 0);
        product(2, "Морковь", 0);
        execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES (1, 2, 50, 30, NULL, '2024-02-01 00:00:00', 1)"});
        showMain();
    }
    QString costing() const { return baseFile(paths().NameBase); }
    // A cell typed as the user types it: the editor opened, the text, Enter.
    void type(SupplyWindow* w, int row, int col, const QString& text)
    {
        w->tblLines->setCurrentCell(row, col);
        w->tblLines->editItem(w->tblLines->item(row, col));
        // The editor the delegate made over the cell.
        QWidget* viewport = w->tblLines->viewport();
        QComboBox* box = nullptr;
        QLineEdit* line = nullptr;
        for (auto* c : viewport->findChildren<QComboBox*>())
            if (c->isVisible()) box = c;
        for (auto* l : viewport->findChildren<QLineEdit*>())
            if (l->isVisible() && !qobject_cast<QComboBox*>(l->parentWidget())) line = l;
        if (box) {
            box->setEditText(text);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        } else if (line) {
            line->setText(text);
            QTest::keyClick(line, Qt::Key_Return);
        } else {
            ADD_FAILURE() << "no editor over the cell";
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(SupplyWindowTest, ANoteTypedInBecomesTheSupplyRowsAndThePricesShowAtOnce)
{
    db::Init_DB();
    openAll(); // the products as start-up reads them
    main->base_prod_Click();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Поставка");
    EXPECT_EQ(w->cboSel->count(), 2);
    EXPECT_EQ(w->productChoices.size(), 2);
    EXPECT_EQ(w->productChoices[0].first, "Картофель (1)");
    w->dtpDate->setDate(QDate(2024, 3, 5));
    w->cboSel->setCurrentIndex(1); // Рынок
    w->txtNom->setText("17");

    // Line 1, ready on opening: the product chosen by its text, a point in the price; line 2
    // left empty.
    ASSERT_EQ(w->tblLines->rowCount(), 1);
    type(w, 0, SupplyWindow::ColProduct, "Картофель (1)");
    type(w, 0, SupplyWindow::ColQuantity, "40");
    type(w, 0, SupplyWindow::ColPrice, "32.5");
    EXPECT_EQ(w->tblLines->item(0, SupplyWindow::ColUnit)->text(), "кг"); // the first unit until another is chosen
    w->cmdAddLine->click();

    // A product asked for fills that blank line; its price no number: said, nothing stored.
    // A last line left blank is no line.
    w->Add_Line(2);
    ASSERT_EQ(w->tblLines->rowCount(), 2);
    EXPECT_EQ(w->tblLines->item(1, SupplyWindow::ColProduct)->text(), "Морковь (2)");
    type(w, 1, SupplyWindow::ColQuantity, "10");
    type(w, 1, SupplyWindow::ColPrice, "дёшево");
    w->cmdAddLine->click();
    w->cmdSave->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Строка 2: цена должна быть числом", "Поставка не записана."})});
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102").toInt(), 1);

    // Mended, with a markup typed with a comma and a unit chosen: stored.
    type(w, 1, SupplyWindow::ColPrice, "25");
    type(w, 1, SupplyWindow::ColMarkup, "2,5");
    type(w, 1, SupplyWindow::ColUnit, "шт");
    w->cmdSave->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Поставка от 05.03.2024, Рынок записана: новых цен — 1, обновлено — 1; принята на склад."});
    EXPECT_EQ(w->tblLines->rowCount(), 1); // a blank one for the next note
    EXPECT_EQ(rowOn(costing(), "SELECT \"Price\", \"Kol\" FROM dt102 WHERE \"KodProd\" = 1"), "32.5|40");
    EXPECT_EQ(rowOn(costing(), "SELECT \"Nac\", \"EdI\" FROM dt102 WHERE \"KodProd\" = 2"), "2.5|2");
    // The store received the note: each line's quantity in its unit, at its price with the markup.
    const QList<store::Balance> received = store::Balances(store::Receiving_Store(), QDate(2024, 3, 5), store::Method::Fifo);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].name, "Картофель");
    EXPECT_EQ(received[0].qty, 40);
    EXPECT_EQ(received[0].value, 1300);
    EXPECT_EQ(received[1].unit, "шт");
    EXPECT_EQ(received[1].qty, 10);
    EXPECT_EQ(received[1].value, 256.25);
    EXPECT_TRUE(store::Balances(store::Receiving_Store(), QDate(2024, 3, 4), store::Method::Fifo).isEmpty());
    // A store of its own that held nothing may start from the supplies entered before it: the
    // rows in force and the values they replaced, each on its date. Once only.
    EXPECT_EQ(store::Earlier_Supplies(7), 3); // potatoes from Рынок twice (the first in the history), carrots
    // The receiving store has moved since 5 March: only what is dated before it is its to take.
    EXPECT_EQ(store::First_Movement(store::Receiving_Store()), QDate(2024, 3, 5));
    EXPECT_EQ(store::Earlier_Supplies(store::Receiving_Store()), 1); // Рынок's potatoes of 1 February
    store::Result earlier = store::Receive_Earlier_Supplies(7);
    ASSERT_TRUE(earlier.done) << earlier.why.toStdString();
    const QList<store::Balance> started = store::Balances(7, QDate(2024, 3, 31), store::Method::Fifo);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].qty, 90);       // 50 on 1 February, 40 on 5 March
    EXPECT_EQ(started[0].value, 2800);   // 50 at 30, 40 at 32,50
    EXPECT_EQ(store::Balances(7, QDate(2024, 2, 1), store::Method::Fifo)[0].qty, 50);
    earlier = store::Receive_Earlier_Supplies(7);
    EXPECT_FALSE(earlier.done);
    EXPECT_EQ(earlier.why, "поставок, записанных раньше первого движения склада (01.02.2024), нет");

    // The product window shows the new price; its popup shows the history.
    frmProdNew* p = nullptr;
    for (QMdiSubWindow* s : main->workspace()->subWindowList())
        if (auto* f = qobject_cast<frmProdNew*>(s)) p = f;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->lblCodeActProd->text(), "1");
    ASSERT_EQ(p->sgrPrice->Rows(), 1);
    EXPECT_EQ(p->sgrPrice->CellText(1, 3), "32,50");
    EXPECT_EQ(p->sgrPrice->CellText(1, 5), "05.03.2024");
    p->sgrPrice->SetSelected(1, 1);
    p->cPPrice_Click(2);
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].title, "История цен");
    EXPECT_EQ(b[0].text, crLines({"Поставщик: Рынок", "Сейчас: 32,50 за кг от 05.03.2024", "01.02.2024: 30,00 за кг, количество 50"}));

    // "Поставка..." from the price grid: the supply window with a line of this product.
    p->cPPrice_Click(1);
    EXPECT_EQ(w->tblLines->rowCount(), 1);
    EXPECT_EQ(w->tblLines->item(0, SupplyWindow::ColProduct)->text(), "Картофель (1)");

    // Closing with a typed line asks; Cancel keeps it, No drops it.
    type(w, 0, SupplyWindow::ColQuantity, "3");
    boxes->answer(prompts::Cancel);
    EXPECT_FALSE(w->close());
    boxes->answer(prompts::No);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes->takeTexts(), (QStringList{"Записать поставку?", "Записать поставку?"}));
}

// Each point of sale with a store of its own: the note goes into the store chosen beside it,
// the preferences' one offered first.
TEST_F(SupplyWindowTest, ANoteGoesIntoTheStoreChosen)
{
    for (const char* p : {"Столовая", "Буфет"}) pointOfSale(p);
    settings::Reg_Save(settings::Calc, "SupplyStore", "1");
    db::Init_DB();
    openAll();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->cboStore->count(), 2);
    EXPECT_EQ(w->cboStore->currentText(), "Столовая");
    w->cboStore->setCurrentIndex(1);
    w->dtpDate->setDate(QDate(2024, 3, 5));
    w->cboSel->setCurrentIndex(0);
    type(w, 0, SupplyWindow::ColProduct, "Морковь (2)");
    type(w, 0, SupplyWindow::ColQuantity, "12");
    type(w, 0, SupplyWindow::ColPrice, "20");
    w->cmdSave->click();
    ASSERT_EQ(boxes->take().size(), 1);
    EXPECT_TRUE(store::Balances(1, QDate(2024, 3, 5)).isEmpty());
    const QList<store::Balance> buffet = store::Balances(2, QDate(2024, 3, 5));
    ASSERT_EQ(buffet.size(), 1);
    EXPECT_EQ(buffet[0].qty, 12);
    EXPECT_EQ(buffet[0].value, 240);
}

// A second supplier of a product makes its price a choice the costing is not told how to make
// (every dish with it would cost it at 0): asked at once, after the note is stored. The
// supplier's own price keeps the other's in the history; "the latest" sets the rule for all.
TEST_F(SupplyWindowTest, ASecondSupplierOfAProductIsAskedAboutAtOnce)
{
    db::Init_DB();
    openAll();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    w->dtpDate->setDate(QDate(2024, 3, 5));
    w->cboSel->setCurrentIndex(0); // Овощебаза; Рынок supplies Картофель already
    type(w, 0, SupplyWindow::ColProduct, "Картофель (1)");
    type(w, 0, SupplyWindow::ColQuantity, "10");
    type(w, 0, SupplyWindow::ColPrice, "28");
    const QString ask = "У продукта «Картофель» теперь поставщиков: 2 («Рынок», «Овощебаза»), и калькуляции не сказано, чью цену брать: "
                        "блюда с ним будут стоить 0,00. Какую цену брать?";
    boxes->answer(prompts::Ok);
    boxes->type(QString("Только цена поставщика «Овощебаза» (прежние цены других — в истории цен)"));
    ASSERT_TRUE(w->Save_Supply());
    QList<Box> b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_TRUE(b[0].text.startsWith("Поставка от 05.03.2024, Овощебаза записана")) << b[0].text.toStdString();
    EXPECT_TRUE(b[1].text.startsWith(ask)) << b[1].text.toStdString();
    EXPECT_EQ(b[1].title, "Цена продукта нескольких поставщиков");
    // Priced by Овощебаза alone; Рынок's row kept in the history, not lost.
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Sel\" = 1").toInt(), 1);
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Sel\" = 2").toInt(), 0);
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Price\" FROM \"История_Цен\" WHERE \"KodProd\" = 1 AND \"ID_Sel\" = 2").toDouble(), 30);

    // Рынок again: asked again; "the latest" becomes the rule, and nothing is asked after it.
    w->cboSel->setCurrentIndex(1);
    type(w, 0, SupplyWindow::ColProduct, "Картофель (1)");
    type(w, 0, SupplyWindow::ColQuantity, "5");
    type(w, 0, SupplyWindow::ColPrice, "31");
    boxes->answer(prompts::Ok);
    boxes->type(QString("По последней поставке — для всех продуктов нескольких поставщиков"));
    ASSERT_TRUE(w->Save_Supply());
    EXPECT_EQ(boxes->take().size(), 2);
    EXPECT_EQ(settings::Several_Suppliers(), settings::SeveralSuppliers::Latest);
    w->cboSel->setCurrentIndex(0);
    type(w, 0, SupplyWindow::ColProduct, "Картофель (1)");
    type(w, 0, SupplyWindow::ColQuantity, "5");
    type(w, 0, SupplyWindow::ColPrice, "29");
    boxes->answer(prompts::Ok);
    ASSERT_TRUE(w->Save_Supply());
    EXPECT_EQ(boxes->take().size(), 1);
    settings::keys::SeveralSuppliers.save(0);
}

// A unit whose factor looks turned round (a gram priced above a kilogram) is said before the
// note is stored; No stores nothing.
TEST_F(SupplyWindowTest, AUnitTurnedRoundIsSaidBeforeTheNoteIsStored)
{
    unit(3, "г", 0.001);
    db::Init_DB();
    openAll();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    type(w, 0, SupplyWindow::ColProduct, "Морковь (2)");
    type(w, 0, SupplyWindow::ColQuantity, "500");
    type(w, 0, SupplyWindow::ColUnit, "г");
    type(w, 0, SupplyWindow::ColPrice, "0,05");
    boxes->answer(prompts::No);
    EXPECT_FALSE(w->Save_Supply());
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Проверьте единицы измерения (меню Базы → Единицы измерения):",
                                                       "множитель 0,001 для «г», похоже, перевёрнут: с ним 1 г обходится дороже, чем 1 кг; для «г» "
                                                       "нужен 1000 (в 1 кг 1000 г)",
                                                       "Записать поставку так?"})});
    EXPECT_EQ(scalarOn(costing(), "SELECT count(*) FROM dt102 WHERE \"KodProd\" = 2").toInt(), 0);
}

// A note typed in for a day an order was sent for: stored, and what differs from the order named
// in the same box (10 kg of carrots at 20 ordered, 12 at 22 delivered; potatoes ordered, none).
TEST_F(SupplyWindowTest, ANoteIsCheckedAgainstTheOrderSentForItsDay)
{
    pointOfSale("Столовая");
    db::Init_DB();
    openAll();
    orders::Order o;
    o.supplier = 1;
    o.delivery = QDate(2024, 3, 5);
    o.lines = {{2, "Морковь", "кг", 10, 0, 0, 10, 20}, {1, "Картофель", "кг", 5, 0, 0, 5, 30}};
    QString why;
    ASSERT_TRUE(orders::Send(1, o, &why)) << why.toStdString();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    w->dtpDate->setDate(QDate(2024, 3, 5));
    w->cboSel->setCurrentIndex(0);
    type(w, 0, SupplyWindow::ColProduct, "Морковь (2)");
    type(w, 0, SupplyWindow::ColQuantity, "12");
    type(w, 0, SupplyWindow::ColPrice, "22");
    w->cmdSave->click();
    const QStringList told = boxes->takeTexts();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.first().endsWith(crLines({"Отличия от заказа:", "«Картофель»: заказан, не поставлен", "«Морковь»: заказано 10,000, поставлено 12,000",
                                               "«Морковь»: цена 22,00, по заказу 20,00"})))
        << told.first().toStdString();
}

// A line's batch typed with the note: its mark, the day it is good until and its certificate go
// into the store's receipt; a day that is no date, or one gone before the delivery, is said.
TEST_F(SupplyWindowTest, ALinesBatchIsTypedWithItsDateAndCertificate)
{
    pointOfSale("Столовая");
    db::Init_DB();
    openAll();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    w->dtpDate->setDate(QDate(2024, 3, 5));
    w->cboSel->setCurrentIndex(0);
    type(w, 0, SupplyWindow::ColProduct, "Морковь (2)");
    type(w, 0, SupplyWindow::ColQuantity, "12");
    type(w, 0, SupplyWindow::ColPrice, "20");
    type(w, 0, SupplyWindow::ColBatch, "М-15");
    type(w, 0, SupplyWindow::ColExpires, "31.02.2024");
    w->cmdSave->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Строка 1: срок годности «31.02.2024» не дата ДД.ММ.ГГГГ", "Поставка не записана."})});
    type(w, 0, SupplyWindow::ColExpires, "01.03.2024");
    w->cmdSave->click();
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Строка 1: срок годности истёк до поставки: 01.03.2024", "Поставка не записана."})});
    type(w, 0, SupplyWindow::ColExpires, "12.03.24");
    type(w, 0, SupplyWindow::ColVsd, "ВСД-77");
    w->cmdSave->click();
    EXPECT_EQ(boxes->take().size(), 1);
    const QList<store::BatchBalance> batches = store::Batches(1, QDate(2024, 3, 5));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].batch, "М-15");
    EXPECT_EQ(batches[0].expires, QDate(2024, 3, 12));
    EXPECT_EQ(batches[0].qty, 12);
    EXPECT_EQ(scalarOn(costing(), "SELECT \"ВСД\" FROM \"Склад\"").toString(), "ВСД-77");
}

// The note filled from the tests' invoice of format 5.01: its seller's ИНН found on no supplier,
// so asked once; the carrots line matched by hand once; the note as the invoice has it, written.
TEST_F(SupplyWindowTest, TheNoteIsFilledFromAnElectronicInvoiceAskingOnlyWhatIsNotKnown)
{
    pointOfSale("Столовая");
    db::Init_DB();
    openAll();
    SupplyWindow* w = main->supply_Click();
    ASSERT_NE(w, nullptr);
    boxes->type(QStringLiteral(TESTS_DIR "/fixtures/upd/ON_NSCHFDOPPR_5.01.xml"));
    boxes->type(QString("Овощебаза"));
    boxes->type(QString("Морковь (2)"));
    w->cmdInvoice->click();
    const QStringList asked = boxes->takeTexts();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[1].startsWith("Поставщик с ИНН 7701234560 («ООО \"Овощная база\"») не найден. Кто это?")) << asked[1].toStdString();
    EXPECT_TRUE(asked[2].startsWith("Строка 2: «Морковь мытая фасованная» (код M-17) — какой это продукт?")) << asked[2].toStdString();
    EXPECT_EQ(w->dtpDate->date(), QDate(2024, 1, 15));
    EXPECT_EQ(w->txtNom->text(), "117");
    EXPECT_EQ(w->cboSel->currentText(), "Овощебаза");
    ASSERT_EQ(w->tblLines->rowCount(), 2);
    EXPECT_EQ(w->tblLines->item(0, SupplyWindow::ColProduct)->text(), "Картофель (1)");
    EXPECT_EQ(w->tblLines->item(0, SupplyWindow::ColQuantity)->text(), "100");
    EXPECT_EQ(w->tblLines->item(0, SupplyWindow::ColPrice)->text(), "22");
    EXPECT_EQ(w->tblLines->item(1, SupplyWindow::ColQuantity)->text(), "12,5");
    EXPECT_EQ(w->tblLines->item(1, SupplyWindow::ColUnit)->text(), "кг");
    // Potatoes come from the market too: whose price the costing takes is asked, and left.
    boxes->type(QString("Оставить как есть: блюда с продуктом будут без цены"));
    w->cmdSave->click();
    EXPECT_EQ(boxes->take().size(), 2);
    double value = 0;
    for (const store::Balance& b : store::Balances(1, QDate(2024, 1, 15))) value += b.value;
    EXPECT_EQ(value, 2600);
    // The next time nothing is asked: the supplier and the match are known.
    boxes->type(QStringLiteral(TESTS_DIR "/fixtures/upd/ON_NSCHFDOPPR_5.01.xml"));
    w->cmdInvoice->click();
    EXPECT_EQ(boxes->takeTexts().size(), 1); // the file's name only
    EXPECT_EQ(w->tblLines->item(1, SupplyWindow::ColProduct)->text(), "Морковь (2)");
}
