// Supplies entered as a delivery note: the supply rows costing prices by, the history of
// what they said before, the delivery note, and nothing stored from a note with a fault.
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/costing/pricing.h"
#include "core/data/schema.h"
#include "core/model/supplies.h"

namespace {

class SuppliesTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
        unit(1, "кг", 1);
        unit(2, "г", 0.001);
        execOn(costing(), {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза'), (2, 'Рынок')"});
        product(1, "Картофель", 0);
        product(2, "Морковь", 0);
        // Картофель from Овощебаза already: 30 a kg, 50 kg, 10 % markup, 01.02.2024.
        execOn(costing(), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"Kol\", \"Price\", \"Nac\", \"Date\", \"EdI\") VALUES (1, 1, 50, 30, 10, '2024-02-01 00:00:00', 1)"});
    }
    QString costing() const { return baseFile(paths().NameBase); }
    int count(const QString& sql) { return scalarOn(costing(), sql).toInt(); }
};

} // namespace

TEST_F(SuppliesTest, ANoteReplacesThePairsRowKeepsItsHistoryAndAddsTheRest)
{
    const QDate day(2024, 3, 5);
    const SupplyOutcome out = Record_Supply(day, 1, "Н-17", {{1, 40, 1, 32.5, 5.0}, {2, 20, 1, 25, std::nullopt}});
    ASSERT_TRUE(out.stored) << out.error.toStdString();
    EXPECT_EQ(out.replaced, 1);
    EXPECT_EQ(out.added, 1);
    // The one row of the pair, with the new values; no second row.
    EXPECT_EQ(count("SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1 AND \"ID_Sel\" = 1"), 1);
    EXPECT_EQ(rowOn(costing(), "SELECT \"Kol\", \"Price\", \"Nac\", \"EdI\", \"Date\" FROM dt102 WHERE \"KodProd\" = 1"),
              "40|32.5|5|1|2024-03-05 00:00:00");
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nac\" IS NULL FROM dt102 WHERE \"KodProd\" = 2 AND \"ID_Sel\" = 1").toInt(), 1);
    // The history holds what the row said before.
    const QList<PriceHistoryRow> h = Price_History(1, 1);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].date, QDate(2024, 2, 1));
    EXPECT_EQ(h[0].price.toDouble(), 30);
    EXPECT_EQ(h[0].markup.toDouble(), 10);
    EXPECT_EQ(h[0].quantity.toDouble(), 50);
    EXPECT_EQ(h[0].unit, "кг");
    EXPECT_TRUE(h[0].replaced.isValid());
    EXPECT_TRUE(Price_History(2, 1).isEmpty());
    // The delivery note, with its sum.
    EXPECT_EQ(rowOn(costing(), "SELECT \"Nom\", \"ID_Sel\", \"Summa\" FROM dt104"), "Н-17|1|1800");
    // Costing takes the new price at once: 32,5 + 5 %.
    EXPECT_NEAR(Prod_Price(0, 1, true, 0, true), 34.125, 1e-12);
    EXPECT_NEAR(Prod_Price(0, 2, true, 0, true), 25, 1e-12);

    // Another supply later: the newest history first.
    ASSERT_TRUE(Record_Supply(QDate(2024, 4, 1), 1, "", {{1, 10, 2, 36000, std::nullopt}}).stored);
    const QList<PriceHistoryRow> again = Price_History(1, 1);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].date, QDate(2024, 3, 5));
    EXPECT_EQ(again[1].date, QDate(2024, 2, 1));
    EXPECT_NEAR(Prod_Price(0, 1, true, 0, true), 36, 1e-9); // 36000 in g of factor 0,001
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Nom\" IS NULL FROM dt104 ORDER BY \"ID\" DESC LIMIT 1").toInt(), 1);
    // Another supplier's supply of the same product is a row of its own.
    ASSERT_TRUE(Record_Supply(QDate(2024, 4, 2), 2, "", {{1, 5, 1, 40, std::nullopt}}).stored);
    EXPECT_EQ(count("SELECT count(*) FROM dt102 WHERE \"KodProd\" = 1"), 2);
    EXPECT_TRUE(Price_History(1, 2).isEmpty());
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(SuppliesTest, ALineNamingWhatTheBasesLackOrAnAmountNoKitchenHasIsRefusedWhoeverMadeIt)
{
    const QDate day(2024, 3, 5);
    const struct {
        qint32 supplier;
        QList<SupplyLine> lines;
        QStringList said;
    } cases[] = {
        // Codes that are not in the bases, each line named; the good line does not save the note.
        {1, {{1, 10, 1, 20, std::nullopt}, {99, 10, 1, 20, std::nullopt}, {2, 10, 7, 20, std::nullopt}},
         {"строка 2: продукта с кодом 99 нет в базе продуктов", "строка 3: единицы измерения с кодом 7 нет в списке единиц"}},
        {5, {{1, 10, 1, 20, std::nullopt}}, {"поставщика с кодом 5 нет в списке поставщиков"}},
        // The largest double, a subnormal one, beyond the limit and below a millionth.
        {1, {{1, 1e308, 1, 20, std::nullopt}, {2, 1e-320, 1, 20, std::nullopt}}, {"строка 1: количество больше 1000000000 — такого в поставке не бывает",
                                                                                    "строка 2: количество меньше миллионной доли единицы"}},
        {1, {{1, 10, 1, 1e308, std::nullopt}, {2, 10, 1, 1e-320, std::nullopt}}, {"строка 1: цена больше 1000000000 — такого в поставке не бывает",
                                                                                    "строка 2: цена меньше миллионной доли рубля"}},
        {1, {{1, 10, 1, 20, 1e308}, {2, 10, 1, 20, 1e-320}}, {"строка 1: наценка больше 1000000000 — такого в поставке не бывает",
                                                              "строка 2: наценка меньше миллионной доли процента"}},
    };
    for (const auto& c : cases) {
        const SupplyOutcome out = Record_Supply(day, c.supplier, "", c.lines);
        EXPECT_FALSE(out.stored);
        EXPECT_EQ(out.error, c.said.join(QChar(13)));
    }
    EXPECT_EQ(count("SELECT count(*) FROM dt102"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM dt104"), 0);
    // At the limit it is a supply; the limit is a setting.
    EXPECT_TRUE(Record_Supply(day, 1, "", {{2, 1e9, 1, 1e9, 1e9}}).stored);
    settings::keys::MaxAmount.save("5000");
    EXPECT_EQ(Record_Supply(day, 1, "", {{2, 5000.5, 1, 20, std::nullopt}}).error, "строка 1: количество больше 5000 — такого в поставке не бывает");
    EXPECT_TRUE(Record_Supply(day, 1, "", {{2, 5000, 1, 0, std::nullopt}}).stored); // a price of 0: a gift, not a slip
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(SuppliesTest, ANoteWithAFaultStoresNothing)
{
    const struct {
        QDate date;
        qint32 supplier;
        QList<SupplyLine> lines;
        const char* error;
    } cases[] = {
        {QDate(2024, 3, 5), 1, {{2, 10, 1, 20, std::nullopt}, {1, 0, 1, 30, std::nullopt}}, "строка 2: количество должно быть больше нуля"},
        {QDate(2024, 3, 5), 1, {{2, 10, 1, -1, std::nullopt}}, "строка 1: цена не может быть меньше нуля"},
        {QDate(2024, 3, 5), 1, {{2, 10, 1, 20, -150.0}}, "строка 1: наценка не может быть меньше -100 %"},
        {QDate(2024, 3, 5), 1, {{0, 10, 1, 20, std::nullopt}}, "строка 1: не выбран продукт"},
        {QDate(2024, 3, 5), 1, {{2, 10, 0, 20, std::nullopt}}, "строка 1: не выбрана единица измерения"},
        {QDate(2024, 3, 5), 0, {{2, 10, 1, 20, std::nullopt}}, "не выбран поставщик"},
        {QDate(2024, 3, 5), 1, {}, "в поставке нет строк"},
        {QDate(), 1, {{2, 10, 1, 20, std::nullopt}}, "не указана дата поставки"},
    };
    for (const auto& c : cases) {
        const SupplyOutcome out = Record_Supply(c.date, c.supplier, "", c.lines);
        EXPECT_FALSE(out.stored) << c.error;
        EXPECT_EQ(out.error, QString::fromUtf8(c.error));
    }
    EXPECT_EQ(count("SELECT count(*) FROM dt104"), 0);
    // A failure while writing (no history table to write to) leaves every row as it was.
    execOn(costing(), {QString("DROP TABLE \"%1\"").arg(schema::PriceHistoryTable)});
    const SupplyOutcome out = Record_Supply(QDate(2024, 3, 5), 1, "", {{2, 10, 1, 20, std::nullopt}, {1, 40, 1, 32.5, std::nullopt}});
    EXPECT_FALSE(out.stored);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM dt102"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM dt104"), 0);
    EXPECT_EQ(scalarOn(costing(), "SELECT \"Price\" FROM dt102").toDouble(), 30);
    EXPECT_TRUE(boxes->take().isEmpty());
}
