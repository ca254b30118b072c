// Suppliers' electronic invoices (УПД, XML 5.01 and 5.03) written for the tests, read into
// supply notes: the supplier by its ИНН, a line's product by name or by a match made once by
// hand and kept, the receipt's value each line's total; a damaged file refused with its fault.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/costing.h"
#include "core/menu/menu_store.h"
#include "core/model/menu_structures.h"
#include "core/model/supplies.h"
#include "core/store/invoice_xml.h"
#include "core/store/ledger.h"
#include "core/store/orders.h"

#include <QFile>

namespace {

class InvoiceTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
        pointOfSale("Школа №1");
        unit(1, "кг", 1);
        unit(2, "шт", 1);
        product(1, "Картофель", 0);
        product(2, "Морковь", 0);
        product(3, "Яйцо", 0);
        execOn(baseFile(paths().NameBase), {"INSERT INTO dt101 (l1) VALUES ('Овощная база')", "INSERT INTO dt101 (l1) VALUES ('ИП Петров')"});
    }
    static QByteArray fixture(const char* name)
    {
        QFile f(QStringLiteral(TESTS_DIR "/fixtures/upd/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    static double balanceValue(qint32 kod, const QDate& day)
    {
        for (const store::Balance& b : store::Balances(1, day, store::Method::Fifo))
            if (b.kod == kod) return b.value;
        return -1;
    }
    static double balanceQty(qint32 kod, const QDate& day)
    {
        for (const store::Balance& b : store::Balances(1, day, store::Method::Fifo))
            if (b.kod == kod) return b.qty;
        return -1;
    }
};

} // namespace

TEST_F(InvoiceTest, AnInvoiceOfFormat501IsMatchedOnceByHandAndReceivedAtItsLinesTotals)
{
    QStringList faults;
    const std::optional<upd::Invoice> inv = upd::Parse(fixture("ON_NSCHFDOPPR_5.01.xml"), &faults);
    ASSERT_TRUE(inv) << faults.join("; ").toStdString();
    EXPECT_EQ(inv->version, "5.01");
    EXPECT_EQ(inv->function, "СЧФДОП");
    EXPECT_EQ(inv->number, "117");
    EXPECT_EQ(inv->date, QDate(2024, 1, 15));
    EXPECT_EQ(inv->seller, "ООО \"Овощная база\"");
    EXPECT_EQ(inv->inn, "7701234560");
    EXPECT_EQ(inv->kpp, "770101001");
    ASSERT_EQ(inv->lines.size(), 2);
    EXPECT_EQ(inv->lines[0].name, "КАРТОФЕЛЬ");
    EXPECT_EQ(inv->lines[0].code, "K-001");
    EXPECT_EQ(inv->lines[0].vat, 200);
    EXPECT_EQ(inv->lines[1].code, "M-17");
    EXPECT_EQ(inv->lines[1].qty, 12.5);
    EXPECT_EQ(inv->lines[1].vat, 0);
    EXPECT_EQ(inv->total, 2600);
    EXPECT_EQ(inv->vat, 200);

    // No supplier has its ИНН yet.
    upd::Matched m = upd::Match(*inv);
    EXPECT_EQ(m.supplier, 0);
    EXPECT_EQ(m.faults.value(0), "поставщик с ИНН 7701234560, КПП 770101001 («ООО \"Овощная база\"») не найден");
    QString why;
    ASSERT_TRUE(upd::Set_Supplier_Tax_Numbers(1, inv->inn, inv->kpp, &why)) << why.toStdString();
    m = upd::Match(*inv);
    EXPECT_EQ(m.supplier, 1);
    EXPECT_EQ(m.products, (QList<qint32>{1, 0}));
    EXPECT_EQ(m.units, (QList<qint32>{1, 1}));
    EXPECT_EQ(m.how.value(0), "по наименованию"); // case aside
    EXPECT_EQ(m.faults, QStringList{"строка 2: «Морковь мытая фасованная» (код M-17) — продукт не найден: сопоставьте строку с продуктом"});
    // Matched once by hand: found so from then on.
    ASSERT_TRUE(upd::Keep_Match(1, inv->lines[1], 2, &why)) << why.toStdString();
    m = upd::Match(*inv);
    EXPECT_TRUE(m.faults.isEmpty()) << m.faults.join("; ").toStdString();
    EXPECT_EQ(m.products, (QList<qint32>{1, 2}));
    EXPECT_EQ(m.how.value(1), "сопоставлено ранее");

    // Received: the value of each line its total, VAT in.
    const QList<SupplyLine> lines = upd::Supply_Lines(*inv, m);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].price, 22);
    EXPECT_DOUBLE_EQ(lines[1].price, 32);
    EXPECT_FALSE(store::Received(1, 1, inv->date, inv->number));
    const SupplyOutcome done = Record_Supply(inv->date, 1, inv->number, lines, store::Supply_Receipt(1, inv->date, 1, inv->number, lines));
    ASSERT_TRUE(done.stored) << done.error.toStdString();
    EXPECT_EQ(balanceQty(1, inv->date), 100);
    EXPECT_EQ(balanceValue(1, inv->date), 2200);
    EXPECT_EQ(balanceQty(2, inv->date), 12.5);
    EXPECT_EQ(balanceValue(2, inv->date), 400);
    EXPECT_TRUE(store::Received(1, 1, inv->date, inv->number));
    EXPECT_FALSE(store::Received(1, 2, inv->date, inv->number));
}

TEST_F(InvoiceTest, AnInvoiceOfFormat503FromAnEntrepreneurInPiecesIsReceived)
{
    QStringList faults;
    const std::optional<upd::Invoice> inv = upd::Parse(fixture("ON_NSCHFDOPPR_5.03.xml"), &faults);
    ASSERT_TRUE(inv) << faults.join("; ").toStdString();
    EXPECT_EQ(inv->version, "5.03");
    EXPECT_EQ(inv->function, "ДОП");
    EXPECT_EQ(inv->number, "А-42");
    EXPECT_EQ(inv->date, QDate(2025, 3, 10));
    EXPECT_EQ(inv->seller, "ИП Петров Пётр Петрович");
    EXPECT_EQ(inv->inn, "500123456750");
    EXPECT_TRUE(inv->kpp.isEmpty());
    ASSERT_EQ(inv->lines.size(), 1);
    EXPECT_EQ(inv->lines[0].unitName, "шт");
    EXPECT_EQ(inv->lines[0].code, "EGG-C1");
    QString why;
    ASSERT_TRUE(upd::Set_Supplier_Tax_Numbers(2, inv->inn, inv->kpp, &why)) << why.toStdString();
    upd::Matched m = upd::Match(*inv);
    EXPECT_EQ(m.supplier, 2);
    EXPECT_EQ(m.units, QList<qint32>{2}); // ОКЕИ 796
    ASSERT_EQ(m.faults.size(), 1);
    ASSERT_TRUE(upd::Keep_Match(2, inv->lines[0], 3, &why)) << why.toStdString();
    m = upd::Match(*inv);
    ASSERT_TRUE(m.faults.isEmpty()) << m.faults.join("; ").toStdString();
    // The match is the supplier's own: another supplier's line of that code is not matched.
    EXPECT_FALSE(upd::Set_Supplier_Tax_Numbers(2, "500123456751", "", &why));
    EXPECT_EQ(why, "ИНН «500123456751» неверен");
    const QList<SupplyLine> lines = upd::Supply_Lines(*inv, m);
    const SupplyOutcome done = Record_Supply(inv->date, 2, inv->number, lines, store::Supply_Receipt(1, inv->date, 2, inv->number, lines));
    ASSERT_TRUE(done.stored) << done.error.toStdString();
    EXPECT_EQ(balanceQty(3, inv->date), 360);
    EXPECT_EQ(balanceValue(3, inv->date), 3420);
}

TEST_F(InvoiceTest, AFileThatIsNoInvoiceOrIsDamagedIsRefusedWithItsFaultNamed)
{
    const QString good = QString::fromUtf8(fixture("ON_NSCHFDOPPR_5.03.xml"));
    const struct {
        const char* from;
        const char* to;
        const char* fault;
    } cases[] = {
        {"<Файл ", "<File ", "это не файл УПД: корневой элемент «File», а не «Файл»"},
        {"ВерсФорм=\"5.03\"", "ВерсФорм=\"6.00\"", "версия формата «6.00» не 5.01, 5.02 или 5.03"},
        {"КНД=\"1115131\"", "КНД=\"1115125\"", "это не УПД: КНД документа «1115125», а не 1115131"},
        {"СтТовУчНал=\"3420.00\">", "СтТовУчНал=\"3520.00\">", "строка 1: стоимость 3420,00 и НДС 0,00 не дают 3520,00"},
        {"СтТовУчНал=\"3420.00\">", "СтТовУчНал=\"3520.00\">", "итого 3420,00, а строки дают 3520,00"},
        {"ЦенаТов=\"9.50\"", "ЦенаТов=\"9.60\"", "строка 1: количество на цену 3456,00, а стоимость 3420,00"},
        {"КолТов=\"360\"", "КолТов=\"триста\"", "строка 1: КолТов «триста» не число"},
        {"ИННФЛ=\"500123456750\"", "ИННФЛ=\"500123456751\"", "ИНН продавца «500123456751» неверен"},
        {"ДатаДок=\"10.03.2025\"", "ДатаДок=\"31.02.2025\"", "дата документа «31.02.2025» не ДД.ММ.ГГГГ"},
        {"</ТаблСчФакт>", "", "файл повреждён: строка"},
    };
    for (const auto& c : cases) {
        QString text = good;
        text.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        ASSERT_NE(text, good) << c.from;
        QStringList faults;
        EXPECT_FALSE(upd::Parse(text.toUtf8(), &faults)) << c.from;
        bool found = false;
        for (const QString& f : faults) found = found || f.startsWith(QString::fromUtf8(c.fault));
        EXPECT_TRUE(found) << c.fault << "\n got: " << faults.join("\n").toStdString();
    }
    // The whole's VAT against its lines' (the 5.01 file, 200,00 of VAT in its first line).
    {
        QString text = QString::fromUtf8(fixture("ON_NSCHFDOPPR_5.03.xml"));
        text.replace("<СумНалВсего><БезНДС>без НДС</БезНДС></СумНалВсего>", "<СумНалВсего><СумНал>15.00</СумНал></СумНалВсего>");
        QStringList faults;
        EXPECT_FALSE(upd::Parse(text.toUtf8(), &faults));
        EXPECT_TRUE(faults.contains("НДС итого 15,00, а строки дают 0,00")) << faults.join("\n").toStdString();
    }
    // Another encoding than the one declared, and a file that is empty.
    QStringList faults;
    EXPECT_FALSE(upd::Parse(fixture("ON_NSCHFDOPPR_5.01.xml").replace("windows-1251", "UTF-8"), &faults));
    EXPECT_EQ(faults.value(0), "файл не в кодировке UTF-8, которую он называет");
    EXPECT_FALSE(upd::Parse(QByteArray(), &faults));
    EXPECT_FALSE(faults.isEmpty());
}

// Orders from the saved menus of 16–18 January 2024: mashed potatoes (200 g of potatoes) for 50,
// 60 and 40, carrot salad (150 g of carrots) for 40 on the 16th; the store holds 3 kg of
// potatoes. Potatoes come in packs of 5 kg and keep two days: the 16th and 17th need 22 kg, 19
// after the store's, 4 packs delivered on the 15th; the 18th 8 kg, 2 packs on the 17th. Carrots
// in packs of 2,5 kg for the whole period: 6 kg, 3 packs. The order of the 15th sent, the
// supplier's invoice of that day (100 kg of potatoes at 22,00, 12,5 kg of carrots at 32,00) is
// checked against it.
TEST_F(InvoiceTest, OrdersFromTheMenusAreRoundedToPacksByDeliveryDayAndTheInvoiceIsCheckedAgainstThem)
{
    price("(1, 1, NULL, 20, NULL, 1), (2, 1, NULL, 30, NULL, 1)");
    dish("bl_001", "Пюре картофельное", "200", {{"1", "0,2", "0,2", "Карт.", "Картофель"}});
    dish("bl_001", "Салат из моркови", "150", {{"2", "0,15", "0,15", "Морк.", "Морковь"}});
    const auto save = [&](const QDate& day, QList<QPair<QString, int>> dishes) {
        Menu m;
        m.reset(QStringList{"Обед"});
        for (const auto& [name, portions] : dishes) {
            double out = 0;
            Add_Bludo_To_Menu(m, name, "bl_001", out, 1, 1, QString(), false);
            m.rations.ration(1).bludo().Item(m.rations.ration(1).bludo().Count())->prods().Portions = portions;
        }
        ASSERT_TRUE(menu_store::Save_Variant(m, day, 1, 1));
    };
    save(QDate(2024, 1, 16), {{"Пюре картофельное", 50}, {"Салат из моркови", 40}});
    save(QDate(2024, 1, 17), {{"Пюре картофельное", 60}});
    save(QDate(2024, 1, 18), {{"Пюре картофельное", 40}});
    ASSERT_TRUE(store::Post({"Приход 0", "Приход", "0", QDate(2024, 1, 2), 1, {{1, 3, 60.0, {}}}}).done);
    QString why;
    ASSERT_TRUE(orders::Set_Terms(1, 1, {5, 2}, &why)) << why.toStdString();
    ASSERT_TRUE(orders::Set_Terms(1, 2, {2.5, 0}, &why)) << why.toStdString();
    EXPECT_EQ(orders::Terms_Of(1, 1).pack, 5);

    const orders::Plan plan = orders::Make(1, QDate(2024, 1, 16), QDate(2024, 1, 18));
    EXPECT_TRUE(plan.notes.isEmpty()) << plan.notes.join("; ").toStdString();
    ASSERT_EQ(plan.orders.size(), 2);
    const orders::Order& first = plan.orders[0];
    EXPECT_EQ(first.delivery, QDate(2024, 1, 15));
    EXPECT_EQ(first.supplierName, "Овощная база");
    EXPECT_EQ(first.from, QDate(2024, 1, 16));
    EXPECT_EQ(first.to, QDate(2024, 1, 17));
    ASSERT_EQ(first.lines.size(), 2);
    const struct {
        qint32 kod;
        double need, qty;
        int packs;
        double price;
    } want[] = {{1, 19, 20, 4, 20}, {2, 6, 7.5, 3, 30}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first.lines[i].kod, want[i].kod);
        EXPECT_NEAR(first.lines[i].need, want[i].need, 1e-9) << i;
        EXPECT_NEAR(first.lines[i].qty, want[i].qty, 1e-9) << i;
        EXPECT_EQ(first.lines[i].packs, want[i].packs) << i;
        EXPECT_NEAR(first.lines[i].price, want[i].price, 1e-9) << i;
    }
    EXPECT_NEAR(first.total(), 625, 1e-9);
    const orders::Order& second = plan.orders[1];
    EXPECT_EQ(second.delivery, QDate(2024, 1, 17));
    ASSERT_EQ(second.lines.size(), 1);
    EXPECT_NEAR(second.lines[0].qty, 10, 1e-9);
    EXPECT_EQ(second.lines[0].packs, 2);

    // The order sent is the receipt expected; the invoice differs in quantities and prices.
    ASSERT_TRUE(orders::Send(1, first, &why)) << why.toStdString();
    QStringList faults;
    const std::optional<upd::Invoice> inv = upd::Parse(fixture("ON_NSCHFDOPPR_5.01.xml"), &faults);
    ASSERT_TRUE(inv) << faults.join("; ").toStdString();
    ASSERT_TRUE(upd::Set_Supplier_Tax_Numbers(1, inv->inn, inv->kpp, &why)) << why.toStdString();
    ASSERT_TRUE(upd::Keep_Match(1, inv->lines[1], 2, &why)) << why.toStdString();
    const upd::Matched m = upd::Match(*inv);
    ASSERT_TRUE(m.faults.isEmpty()) << m.faults.join("; ").toStdString();
    EXPECT_EQ(orders::Against_Order(1, 1, inv->date, upd::Supply_Lines(*inv, m)),
              (QStringList{"«Картофель»: заказано 20,000, поставлено 100,000", "«Картофель»: цена 22,00, по заказу 20,00",
                           "«Морковь»: заказано 7,500, поставлено 12,500", "«Морковь»: цена 32,00, по заказу 30,00"}));
    // Another day's delivery was not ordered: nothing to check it against.
    EXPECT_TRUE(orders::Against_Order(1, 1, QDate(2024, 1, 20), upd::Supply_Lines(*inv, m)).isEmpty());
}
