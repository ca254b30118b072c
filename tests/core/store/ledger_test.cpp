// The store's ledger worked by hand: receipts, an issue, a return and a count with a
// shortfall, the balances at each date in both valuations; what would go below zero refused
// with the product, date and document named; unposting; the journal.
#include "support/menu_bases.h"
#include "support/workers.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/page_check.h"
#include "core/store/ledger.h"
#include "core/store/writeoff.h"

#include <iostream>

using store::Document;
using store::Line;
using store::Method;

namespace {

class LedgerTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        openSmallBases();
        pointOfSale("Столовая");
        unit(1, "кг", 1);
        product(1, "Картофель", 0);
        product(2, "Масло", 0);
        price("(1, 1, NULL, 20, NULL, 1), (2, 1, NULL, 800, NULL, 1)");
        settings::Reg_Save(settings::User, "UserName", "Петрова");
    }
    static QDate march(int day) { return QDate(2024, 3, day); }
    static Document doc(const QString& kind, const QString& number, int day, QList<Line> lines)
    {
        return {kind + " " + number, kind, number, march(day), 1, std::move(lines)};
    }
    void post(const Document& d)
    {
        const store::Result r = store::Post(d);
        ASSERT_TRUE(r.done) << d.name().toStdString() << ": " << r.why.toStdString();
    }
    // The balance of potatoes at a day: quantity and value.
    QPair<double, double> at(int day, Method m)
    {
        for (const store::Balance& b : store::Balances(1, march(day), m))
            if (b.kod == 1) return {b.qty, b.value};
        return {0, 0};
    }
};

} // namespace

// Potatoes: 100 kg at 20 on 1 March, 50 kg at 30 on the 5th; 120 kg issued on the 10th, 10 kg
// returned on the 12th; the count on the 20th finds 35 kg of the 40 booked.
// FIFO: the issue takes 100 at 20 and 20 at 30 (2600), leaving 30 at 30 (900); the return
// comes in at 30 (1200); the shortfall of 5 goes at 30: 35 kg, 1050.
// Average: 3500 / 150 a kg after the 5th; the issue 2800, leaving 700; the return 233,33,
// the shortfall 116,67: 35 kg, 816,67.
TEST_F(LedgerTest, BalancesAtEachDateInBothValuations)
{
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    post(doc("Приход", "2", 5, {{1, 50, 1500.0, {}}, {2, 2, 1600.0, {}}}));
    post(doc("Расход", "3", 10, {{1, -120, std::nullopt, {}}}));
    post(doc("Возврат", "4", 12, {{1, 10, std::nullopt, {}}}));
    const Document count = store::Count(1, march(20), "5", {{1, 35}, {2, 2}});
    ASSERT_EQ(count.lines.size(), 1); // butter as booked: no line
    EXPECT_NEAR(count.lines[0].qty, -5, 1e-12);
    EXPECT_EQ(count.lines[0].note, "учтено 35,000, по книге 40,000");
    post(count);

    const struct {
        int day;
        double qty, fifo, average;
    } cases[] = {{4, 100, 2000, 2000}, {6, 150, 3500, 3500}, {10, 30, 900, 700}, {15, 40, 1200, 933.33}, {31, 35, 1050, 816.67}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(at(c.day, Method::Fifo), qMakePair(c.qty, c.fifo));
        EXPECT_EQ(at(c.day, Method::Average), qMakePair(c.qty, c.average));
    }
    // The product's movement in March by FIFO, each with the balance after it.
    const QList<store::Entry> m = store::Movement(1, 1, march(3), march(31), Method::Fifo);
    ASSERT_EQ(m.size(), 5);
    EXPECT_EQ(m[0].document, "Остаток на 03.03.2024");
    EXPECT_EQ(m[0].balance, 100);
    EXPECT_EQ(m[2].document, "Расход № 3 от 10.03.2024");
    EXPECT_EQ(m[2].value, -2600);
    EXPECT_EQ(m[2].balanceValue, 900);
    EXPECT_EQ(m[4].document, "Инвентаризация № 5 от 20.03.2024");
    EXPECT_EQ(m[4].note, "учтено 35,000, по книге 40,000");
    EXPECT_EQ(m[4].balance, 35);
    const QList<store::Balance> all = store::Balances(1, march(31), Method::Fifo);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, "Картофель");
    EXPECT_EQ(all[0].unit, "кг");
    EXPECT_EQ(all[1].value, 1600);
}

TEST_F(LedgerTest, NothingGoesBelowZeroAndUnpostingSaysWhatRemains)
{
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    post(doc("Приход", "2", 5, {{1, 50, 1500.0, {}}}));
    post(doc("Расход", "3", 10, {{1, -120, std::nullopt, {}}}));
    post(doc("Возврат", "4", 12, {{1, 10, std::nullopt, {}}}));

    const struct {
        Document d;
        const char* why;
    } refused[] = {
        {doc("Расход", "9", 11, {{1, -50, std::nullopt, {}}}), "«Картофель»: остаток на 11.03.2024 стал бы меньше нуля (-20,000 кг) по документу «Расход № 9 от 11.03.2024»"},
        // Dated back: fine on its own day, short on a later one.
        {doc("Расход", "8", 2, {{1, -60, std::nullopt, {}}}), "«Картофель»: остаток на 10.03.2024 стал бы меньше нуля (-30,000 кг) по документу «Расход № 3 от 10.03.2024»"},
        {doc("Расход", "3", 25, {{1, -1, std::nullopt, {}}}),
         "документ «Расход № 3 от 25.03.2024» уже проведён; чтобы изменить его, сначала отмените проведение"},
        {doc("Расход", "7", 25, {{2, -1, std::nullopt, {}}}), "«Масло»: остаток на 25.03.2024 стал бы меньше нуля (-1,000 кг) по документу «Расход № 7 от 25.03.2024»"},
    };
    for (const auto& r : refused) {
        const store::Result got = store::Post(r.d);
        EXPECT_FALSE(got.done);
        EXPECT_EQ(got.why, QString::fromUtf8(r.why));
    }
    EXPECT_EQ(at(31, Method::Fifo), qMakePair(40.0, 1200.0)); // nothing of them stored

    // The receipt the issue needs cannot go; the return can, and says what is left.
    store::Result r = store::Unpost(1, "Приход 2");
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.why, "«Картофель»: остаток на 10.03.2024 стал бы меньше нуля (-20,000 кг) по документу «Расход № 3 от 10.03.2024» без документа «Приход № 2 от 05.03.2024»");
    EXPECT_TRUE(store::Posted(1, "Приход 2")); // refused: its rows and balances as they were
    EXPECT_EQ(at(31, Method::Fifo), qMakePair(40.0, 1200.0));
    r = store::Unpost(1, "Возврат 4");
    ASSERT_TRUE(r.done) << r.why.toStdString();
    EXPECT_EQ(r.said, QStringList{"«Картофель»: остаток 30,000 кг"});
    EXPECT_FALSE(store::Posted(1, "Возврат 4"));
    EXPECT_EQ(at(31, Method::Fifo), qMakePair(30.0, 900.0));
    EXPECT_FALSE(store::Unpost(1, "Возврат 4").done);
    // Posted again once unposted.
    post(doc("Возврат", "4", 12, {{1, 10, std::nullopt, {}}}));

    // Who did what, and when.
    const QList<store::Logged> j = store::Journal(1);
    ASSERT_EQ(j.size(), 6);
    EXPECT_EQ(j[4].action, "проведение отменено");
    EXPECT_EQ(j[4].document, "Возврат 4");
    EXPECT_EQ(j[4].who, db::engine::onServer() ? db::engine::server().user : QString("Петрова"));
    EXPECT_TRUE(QDateTime::fromString(j[4].at, Qt::ISODate).isValid());
    EXPECT_EQ(j[5].action, "проведён");
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Run by IssuesPostedAtOnceNeverIgnoreEachOther in processes of their own: each posts issues
// of one kilogram of potatoes until the store has none, saying each one that was posted.
TEST_F(LedgerTest, IssueWorker)
{
    const QString dir = qEnvironmentVariable("TRAPEZAR_STORE_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only inside IssuesPostedAtOnceNeverIgnoreEachOther";
    const QString me = qEnvironmentVariable("TRAPEZAR_STORE_WORKER");
    paths().Bases_Dir = dir;
    db::Init_DB();
    joinSharedBases();
    openAll();
    for (int i = 0;; ++i) {
        const QString number = me + "-" + QString::number(i);
        const store::Result r = store::Post({"Расход " + number, "Расход", number, march(10), 1, {{1, -1, std::nullopt, {}}}});
        if (!r.done) {
            EXPECT_TRUE(r.why.startsWith("«Картофель»: остаток на 10.03.2024 стал бы меньше нуля")) << r.why.toStdString();
            break;
        }
        std::cout << "@" << number.toStdString() << "\n";
    }
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Workstations posting issues of one product at once: every one posted is in the ledger, the
// store holds exactly what they leave, and none took it below zero.
TEST_F(LedgerTest, IssuesPostedAtOnceNeverIgnoreEachOther)
{
    const int workers = envNumber("TRAPEZAR_STORE_WORKERS", 6);
    post(doc("Приход", "1", 1, {{1, 40, 800.0, {}}}));
    const QList<QProcess*> procs = startWorkers(workers, "LedgerTest.IssueWorker", [&](int w, QProcessEnvironment& env) {
        env.insert("TRAPEZAR_STORE_DIR", basesDir());
        env.insert("TRAPEZAR_STORE_WORKER", QString::number(w));
    });
    int posted = 0;
    for (QProcess* p : procs) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        posted += int(out.count(QStringLiteral("\n@")));
        delete p;
    }
    EXPECT_EQ(posted, 40);
    EXPECT_EQ(at(31, Method::Fifo), qMakePair(0.0, 0.0));
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Склад\" WHERE \"Kind\" = 'Расход'").toInt(), 40);
}

// A posting and its journal row are one: where the journal cannot be written nothing is
// posted, and unposting likewise leaves the document as it was.
TEST_F(LedgerTest, APostingWhoseJournalCannotBeWrittenIsNotMade)
{
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    const QString costing = baseFile(paths().NameBase);
    execOn(costing, {"ALTER TABLE \"Журнал_Склада\" RENAME TO \"Журнал_Прежний\""});
    db::Layer::global().Structure_Changed();
    const store::Result r = store::Post(doc("Расход", "2", 3, {{1, -10, std::nullopt, {}}}));
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.why.isEmpty());
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Склад\" WHERE \"Doc\" = 'Расход 2'").toInt(), 0);
    const store::Result u = store::Unpost(1, "Приход 1");
    EXPECT_FALSE(u.done);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Склад\" WHERE \"Doc\" = 'Приход 1'").toInt(), 1);
    execOn(costing, {"ALTER TABLE \"Журнал_Прежний\" RENAME TO \"Журнал_Склада\""});
    db::Layer::global().Structure_Changed();
    EXPECT_TRUE(boxes->take().isEmpty());
}

// Documents made at one moment never share a key: unposting one leaves the other.
TEST_F(LedgerTest, DocumentsMadeAtOneMomentAreTwoDocuments)
{
    QSet<QString> keys;
    for (int i = 0; i < 1000; ++i) keys.insert(store::Unique_Key("Приход 2024-03-05 1"));
    EXPECT_EQ(keys.size(), 1000);
    const QString a = store::Unique_Key("Списание"), b = store::Unique_Key("Списание");
    post({a, "Приход", "1", march(1), 1, {{1, 10, 200.0, {}}}});
    post({b, "Приход", "1", march(1), 1, {{1, 5, 100.0, {}}}});
    ASSERT_TRUE(store::Unpost(1, a).done);
    EXPECT_EQ(at(2, Method::Fifo), (QPair<double, double>{5, 100}));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The store takes what a supply takes, whoever made the document: a product the base lacks,
// a quantity of 0, beyond the limit or no number, a value below 0 are refused, every one named.
TEST_F(LedgerTest, ADocumentIsPostedOnlyAsASupplyWouldBeTaken)
{
    const struct {
        Line line;
        const char* said;
    } cases[] = {
        {{99, 5, 100.0, {}}, "строка 1: продукта с кодом 99 нет в базе продуктов"},
        {{1, 1e308, 100.0, {}}, "строка 1: количество больше 1000000000 — такого на складе не бывает"},
        {{1, 0, 100.0, {}}, "строка 1: количество равно нулю"},
        {{1, std::nan(""), 100.0, {}}, "строка 1: количество не число"},
        {{1, 5, -1.0, {}}, "строка 1: стоимость не может быть меньше нуля"},
        {{0, 5, 1.0, {}}, "строка 1: не выбран продукт"},
    };
    for (const auto& c : cases) {
        const store::Result r = store::Post(doc("Приход", "1", 1, {c.line}));
        EXPECT_FALSE(r.done) << c.said;
        EXPECT_EQ(r.why, QString::fromUtf8(c.said));
    }
    // Two faults, both named; nothing posted.
    const store::Result two = store::Post(doc("Приход", "2", 1, {{1, 5, 100.0, {}}, {99, 0, 1.0, {}}}));
    EXPECT_EQ(two.why, crLines({"строка 2: продукта с кодом 99 нет в базе продуктов", "строка 2: количество равно нулю"}));
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Склад\"").toInt(), 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The month closes a posting reads instead of the ledger's years, by hand across three
// months: 100 kg received in January, 30 issued in February, 20 received in March; then a
// receipt of 10 backdated into January and the February issue unposted. Every posting's
// check sees the ledger's own sums, and the closes stay the ledger's.
TEST_F(LedgerTest, MonthClosesFollowEveryPostingBackdatedOrUndone)
{
    auto posted = [&](const QString& kind, const QString& n, const QDate& day, double qty) {
        const store::Result r = store::Post({kind + " " + n, kind, n, day, 1, {{1, qty, qty > 0 ? std::optional<double>(qty * 20) : std::nullopt, {}}}});
        return r;
    };
    auto closes = [&] {
        return columnOn(baseFile(paths().NameBase), "SELECT \"Month\" || '=' || CAST(round(\"Qty\") AS INTEGER) FROM \"Остатки_Склада\" WHERE \"KodProd\" = 1 ORDER BY \"Month\"")
            .join(" ");
    };
    ASSERT_TRUE(posted("Приход", "1", QDate(2024, 1, 10), 100).done);
    ASSERT_TRUE(posted("Расход", "2", QDate(2024, 2, 10), -30).done);
    ASSERT_TRUE(posted("Приход", "3", QDate(2024, 3, 10), 20).done);
    EXPECT_EQ(closes(), "2024-01=100 2024-02=70 2024-03=90");
    // An issue in February of more than February holds (70) is refused, though March holds 90.
    const store::Result over = posted("Расход", "4", QDate(2024, 2, 20), -80);
    EXPECT_FALSE(over.done);
    EXPECT_TRUE(over.why.startsWith("«Картофель»: остаток на 20.02.2024 стал бы меньше нуля (-10,000 кг)")) << over.why.toStdString();
    ASSERT_TRUE(posted("Приход", "5", QDate(2024, 1, 20), 10).done); // backdated: every later close moves
    EXPECT_EQ(closes(), "2024-01=110 2024-02=80 2024-03=100");
    ASSERT_TRUE(posted("Расход", "4", QDate(2024, 2, 20), -80).done); // now it fits, to the kilogram
    ASSERT_TRUE(store::Unpost(1, "Расход 2").done);
    EXPECT_EQ(closes(), "2024-01=110 2024-02=30 2024-03=50");
    const store::Result said = posted("Расход", "6", QDate(2024, 3, 25), -50);
    ASSERT_TRUE(said.done) << said.why.toStdString();
    EXPECT_EQ(said.said, QStringList{"«Картофель»: остаток 0,000 кг"});
    EXPECT_EQ(closes(), "2024-01=110 2024-02=30 2024-03=0");
    // A month left with no rows keeps no close; one with rows before the undone day keeps its own.
    ASSERT_TRUE(store::Unpost(1, "Расход 4").done);
    EXPECT_EQ(closes(), "2024-01=110 2024-03=80");
    ASSERT_TRUE(posted("Расход", "7", QDate(2024, 2, 5), -10).done);
    ASSERT_TRUE(posted("Приход", "8", QDate(2024, 2, 25), 5).done);
    EXPECT_EQ(closes(), "2024-01=110 2024-02=105 2024-03=75");
    ASSERT_TRUE(store::Unpost(1, "Приход 8").done);
    EXPECT_EQ(closes(), "2024-01=110 2024-02=100 2024-03=70");
}

// A ledger changed by another program (a receipt deleted by hand): the closes no longer agree,
// and the next write makes them anew from the ledger before it checks anything against them.
TEST_F(LedgerTest, ClosesApartFromALedgerChangedElsewhereAreMadeAnewBeforeTheNextPosting)
{
    if (onServer()) GTEST_SKIP() << "a server's ledger is changed by the program only";
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    post(doc("Приход", "2", 2, {{1, 50, 1500.0, {}}}));
    db::engine::Forget_Later_Checks();
    execOn(baseFile(paths().NameBase), {"DELETE FROM \"Склад\" WHERE \"Doc\" = 'Приход 2'"});
    // The program's check of the file (as at its next start) finds the closes apart.
    db::engine::Check_Later(baseFile(paths().NameBase));
    const store::Result r = store::Post(doc("Расход", "3", 10, {{1, -120, std::nullopt, {}}}));
    EXPECT_FALSE(r.done); // 150 by the stale closes, 100 by the ledger
    EXPECT_TRUE(r.why.startsWith("«Картофель»: остаток на 10.03.2024 стал бы меньше нуля (-20,000 кг)")) << r.why.toStdString();
    EXPECT_EQ(columnOn(baseFile(paths().NameBase), "SELECT printf('%.3f', \"Qty\") FROM \"Остатки_Склада\" WHERE \"KodProd\" = 1"), QStringList{"100.000"});
}

// A run that only reads ends with what its check found kept in the stamp: the next start does
// not read the pages again, and still makes the closes anew before its first posting.
TEST_F(LedgerTest, ClosesFoundApartByARunThatOnlyReadAreMadeByTheNextOneWithoutAWholeRead)
{
    if (onServer()) GTEST_SKIP() << "a server's ledger is changed by the program only";
    const QString file = baseFile(paths().NameBase);
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    post(doc("Приход", "2", 2, {{1, 50, 1500.0, {}}}));
    db::engine::Forget_Later_Checks();
    execOn(file, {"UPDATE \"Склад\" SET \"Qty\" = 5 WHERE \"Doc\" = 'Приход 2'"}); // 105 kg by the ledger
    db::engine::Check_Later(file); // a start that reads and ends without writing, as the program ends
    db::engine::Finish_Later_Checks();
    db::Init_DB();
    db::engine::Stamp_Checked_Bases();
    db::engine::Forget_Later_Checks();
    openAll(); // the next start
    EXPECT_FALSE(db::engine::Read_Whole(file));
    const store::Result r = store::Post(doc("Расход", "3", 10, {{1, -120, std::nullopt, {}}}));
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.why.startsWith("«Картофель»: остаток на 10.03.2024 стал бы меньше нуля (-15,000 кг)")) << r.why.toStdString();
    EXPECT_EQ(columnOn(file, "SELECT printf('%.3f', \"Qty\") FROM \"Остатки_Склада\" WHERE \"KodProd\" = 1"), QStringList{"105.000"});
}

// March handed over and closed: a posting, a replacement or an unposting dated in it is refused
// with the month and the date named, April goes on; reopened, March takes postings again. Who
// closed and reopened is in the journal.
TEST_F(LedgerTest, AClosedMonthRefusesEveryPostingDatedInItUntilReopened)
{
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}}));
    post(doc("Расход", "2", 10, {{1, -30, std::nullopt, {}}}));
    QString why;
    ASSERT_TRUE(store::Close_Month(1, 2024, 3, &why)) << why.toStdString();
    EXPECT_TRUE(store::Month_Closed(1, march(31)));
    EXPECT_FALSE(store::Month_Closed(1, QDate(2024, 4, 1)));
    EXPECT_EQ(store::Closed_Months(1), QStringList{"2024-03"});
    EXPECT_FALSE(store::Close_Month(1, 2024, 3, &why));
    EXPECT_EQ(why, "месяц 03.2024 уже закрыт");

    const store::Result backdated = store::Post(doc("Расход", "3", 15, {{1, -5, std::nullopt, {}}}));
    EXPECT_FALSE(backdated.done);
    EXPECT_EQ(backdated.why, "месяц 03.2024 закрыт: документ «Расход № 3 от 15.03.2024» на 15.03.2024 не проводится, пока месяц не открыт снова");
    const store::Result undone = store::Unpost(1, "Расход 2");
    EXPECT_FALSE(undone.done);
    EXPECT_EQ(undone.why, "месяц 03.2024 закрыт: отмена документа «Расход № 2 от 10.03.2024» на 10.03.2024 не проводится, пока месяц не открыт снова");
    EXPECT_TRUE(store::Posted(1, "Расход 2"));
    // A March document moved to April by replacing it takes March's rows out: refused too.
    Document moved{"Расход 2", "Расход", "2", QDate(2024, 4, 2), 1, {{1, -30, std::nullopt, {}}}};
    EXPECT_FALSE(store::Repost(moved).done);
    EXPECT_EQ(at(31, Method::Fifo), qMakePair(70.0, 1400.0)); // nothing of them stored
    // April is open; another store's March too.
    post({"Расход 4", "Расход", "4", QDate(2024, 4, 2), 1, {{1, -10, std::nullopt, {}}}});
    EXPECT_FALSE(store::Month_Closed(2, march(15)));

    ASSERT_TRUE(store::Reopen_Month(1, 2024, 3, &why)) << why.toStdString();
    post(doc("Расход", "3", 15, {{1, -5, std::nullopt, {}}}));
    EXPECT_FALSE(store::Reopen_Month(1, 2024, 3, &why));
    EXPECT_EQ(why, "месяц 03.2024 не закрыт");
    QStringList actions;
    for (const store::Logged& l : store::Journal(1)) actions.append(l.action + " " + l.note);
    EXPECT_TRUE(actions.contains("месяц закрыт 03.2024")) << actions.join("; ").toStdString();
    EXPECT_TRUE(actions.contains("месяц открыт 03.2024"));
    EXPECT_TRUE(boxes->take().isEmpty());
}

// A transfer from store 1 to store 2. Potatoes: 100 kg at 20 on 1 March, 50 kg at 30 on the 5th;
// 120 kg sent on the 10th. FIFO: 100 at 20 and 20 at 30, so store 2 takes 120 kg at 2600 and
// store 1 keeps 30 kg at 900; store 2 issuing 60 kg on the 12th takes half of its one layer,
// 1300. Average (butter: 10 kg at 800 and 10 kg at 900, 15 kg sent): 850 a kg, 12750.
TEST_F(LedgerTest, ATransferLeavesOneStoreAndEntersTheOtherAtTheSendersValuationInOneTransaction)
{
    pointOfSale("Кухня 2");
    settings::Reg_Save(settings::Calc, "OneStore", "False");
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}, {2, 10, 8000.0, {}}}));
    post(doc("Приход", "2", 5, {{1, 50, 1500.0, {}}, {2, 10, 9000.0, {}}}));
    const auto balance = [](qint32 store, qint32 kod, int day, Method m) {
        for (const store::Balance& b : store::Balances(store, march(day), m))
            if (b.kod == kod) return qMakePair(b.qty, b.value);
        return qMakePair(0.0, 0.0);
    };
    settings::Reg_Save(settings::Calc, "StoreValuation", "0");
    const store::Result sent = store::Transfer(1, 2, march(10), "7", {{1, 120}});
    ASSERT_TRUE(sent.done) << sent.why.toStdString();
    EXPECT_EQ(balance(1, 1, 10, Method::Fifo), qMakePair(30.0, 900.0));
    EXPECT_EQ(balance(2, 1, 10, Method::Fifo), qMakePair(120.0, 2600.0));
    // Store 2 values what it took as a receipt of its own: the average there is the same.
    EXPECT_EQ(balance(2, 1, 10, Method::Average), qMakePair(120.0, 2600.0));
    post({"Расход 3", "Расход", "3", march(12), 2, {{1, -60, std::nullopt, {}}}});
    EXPECT_EQ(balance(2, 1, 12, Method::Fifo), qMakePair(60.0, 1300.0));

    settings::Reg_Save(settings::Calc, "StoreValuation", "1");
    const store::Result butter = store::Transfer(1, 2, march(10), "8", {{2, 15}});
    ASSERT_TRUE(butter.done) << butter.why.toStdString();
    EXPECT_EQ(balance(2, 2, 10, Method::Average), qMakePair(15.0, 12750.0));
    EXPECT_EQ(balance(1, 2, 10, Method::Average), qMakePair(5.0, 4250.0));

    // More than the sender has: nothing moves in either store.
    const store::Result tooMuch = store::Transfer(1, 2, march(15), "9", {{1, 40}});
    EXPECT_FALSE(tooMuch.done);
    EXPECT_TRUE(tooMuch.why.contains("Картофель")) << tooMuch.why.toStdString();
    EXPECT_EQ(balance(1, 1, 31, Method::Fifo), qMakePair(30.0, 900.0));
    EXPECT_EQ(balance(2, 1, 31, Method::Fifo), qMakePair(60.0, 1300.0));
    // A closed month of the receiving store refuses the whole transfer.
    QString why;
    ASSERT_TRUE(store::Close_Month(2, 2024, 3, &why)) << why.toStdString();
    const store::Result closed = store::Transfer(1, 2, march(20), "10", {{1, 10}});
    EXPECT_FALSE(closed.done);
    EXPECT_TRUE(closed.why.startsWith("месяц 03.2024 закрыт")) << closed.why.toStdString();
    EXPECT_EQ(balance(1, 1, 31, Method::Fifo), qMakePair(30.0, 900.0));
    ASSERT_TRUE(store::Reopen_Month(2, 2024, 3, &why)) << why.toStdString();

    // Undone only whole: one side alone is refused; both, once what came in is back.
    QString key;
    for (const auto& [k, name] : store::Posted_Documents(2))
        if (name.contains("№ 7")) key = k;
    ASSERT_FALSE(key.isEmpty());
    EXPECT_FALSE(store::Unpost(1, key).done);
    EXPECT_FALSE(store::Unpost_Transfer(key).done); // store 2 issued 60 of the 120 since
    EXPECT_TRUE(store::Posted(1, key));
    ASSERT_TRUE(store::Unpost(2, "Расход 3").done);
    const store::Result undone = store::Unpost_Transfer(key);
    ASSERT_TRUE(undone.done) << undone.why.toStdString();
    EXPECT_FALSE(store::Posted(1, key));
    EXPECT_FALSE(store::Posted(2, key));
    EXPECT_EQ(balance(1, 1, 31, Method::Fifo), qMakePair(150.0, 3500.0));

    settings::Reg_Save(settings::Calc, "OneStore", "True");
    EXPECT_EQ(store::Transfer(1, 2, march(20), "11", {{1, 1}}).why, "у всех точек один склад: перемещать некуда");
    EXPECT_TRUE(boxes->take().isEmpty());
}

// An act of three reasons on 10 March: 5 kg of potatoes spoilt and 3 kg past their date, 0,2 kg
// of butter kept as the day's sample. FIFO: the potatoes' 8 kg all from the layer at 20, 100,00
// and 60,00; the butter at 800 a kg, 160,00; 320,00 in all.
TEST_F(LedgerTest, AWriteOffActOfThreeReasonsIsPostedAndValuedLineByLine)
{
    settings::Reg_Save(settings::Calc, "StoreValuation", "0");
    post(doc("Приход", "1", 1, {{1, 100, 2000.0, {}}, {2, 10, 8000.0, {}}}));
    post(doc("Приход", "2", 5, {{1, 50, 1500.0, {}}}));
    writeoff::Act act{1, "Столовая", march(10), "4", {"Иванова А. А.", "Петров Б. Б.", "Сидорова В. В."}, "Петрова", "Списать", {}};
    act.lines = {{1, 5, "порча"}, {1, 3, "истёк срок годности"}, {2, 0.2, "суточная проба"}};
    // A line without its reason refuses the act.
    writeoff::Act unreasoned = act;
    unreasoned.lines[1].reason = " ";
    const writeoff::Result refused = writeoff::Post(unreasoned);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.why, "строка 2: не указана причина списания");
    const writeoff::Result r = writeoff::Post(act);
    ASSERT_TRUE(r.done) << r.why.toStdString();
    ASSERT_EQ(r.lines.size(), 3);
    const struct {
        double qty, value;
        const char* reason;
    } want[] = {{5, 100, "порча"}, {3, 60, "истёк срок годности"}, {0.2, 160, "суточная проба"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.lines[i].qty, want[i].qty) << i;
        EXPECT_NEAR(r.lines[i].value, want[i].value, 1e-9) << i;
        EXPECT_EQ(r.lines[i].reason, want[i].reason) << i;
    }
    EXPECT_NEAR(r.total(), 320, 1e-9);
    EXPECT_EQ(r.lines[0].name, "Картофель");
    EXPECT_EQ(at(10, Method::Fifo), qMakePair(142.0, 3340.0));
    // More than the store holds: refused whole, nothing written off.
    writeoff::Act much{1, "Столовая", march(11), "5", {}, "", "", {{1, 1, "порча"}, {2, 50, "бой"}}};
    EXPECT_FALSE(writeoff::Post(much).done);
    EXPECT_EQ(at(11, Method::Fifo), qMakePair(142.0, 3340.0));
}

// Batches of potatoes: «А» 100 kg at 10 received on 1 March, good until the 15th; «Б» 100 kg at
// 12 received on the 5th, good until the 10th. Under FEFO the issue of 50 kg on the 6th takes
// «Б» (it expires first): 600,00; in the order received it would take «А»: 500,00. On the 12th
// «Б» is past its date: 80 kg go from «А», 800,00. On the 16th both are past: an issue is
// refused naming the batch; the write-off of «Б» takes it.
TEST_F(LedgerTest, BatchesExpiringFirstGoFirstUnderFefoAndOnePastItsDateIsNeverIssued)
{
    settings::Reg_Save(settings::Calc, "StoreValuation", "0");
    settings::Reg_Save(settings::Calc, "StoreFEFO", "True");
    Document a = doc("Приход", "1", 1, {{1, 100, 1000.0, {}}});
    a.lines[0].batch = "А";
    a.lines[0].expires = march(15);
    a.lines[0].vsd = "ВСД-0001";
    Document b = doc("Приход", "2", 5, {{1, 100, 1200.0, {}}});
    b.lines[0].batch = "Б";
    b.lines[0].expires = march(10);
    post(a);
    post(b);
    post(doc("Расход", "3", 6, {{1, -50, std::nullopt, {}}}));
    EXPECT_EQ(store::Issue_Values(1, "Расход 3").value(1).value, 600);
    const auto batches = [](int day) {
        QStringList out;
        for (const store::BatchBalance& x : store::Batches(1, march(day)))
            out.append(x.batch + " " + x.expires.toString("dd.MM") + " " + QString::number(x.qty) + " " + QString::number(x.value));
        return out;
    };
    EXPECT_EQ(batches(6), (QStringList{"Б 10.03 50 600", "А 15.03 100 1000"}));
    // In the order received the same issue takes «А».
    settings::Reg_Save(settings::Calc, "StoreFEFO", "False");
    EXPECT_EQ(store::Issue_Values(1, "Расход 3").value(1).value, 500);
    settings::Reg_Save(settings::Calc, "StoreFEFO", "True");

    post(doc("Расход", "4", 12, {{1, -80, std::nullopt, {}}}));
    EXPECT_EQ(store::Issue_Values(1, "Расход 4").value(1).value, 800);
    EXPECT_EQ(batches(12), (QStringList{"Б 10.03 50 600", "А 15.03 20 200"}));
    const store::Result late = store::Post(doc("Расход", "5", 16, {{1, -10, std::nullopt, {}}}));
    EXPECT_FALSE(late.done);
    EXPECT_EQ(late.why, "«Картофель»: на 16.03.2024 по документу «Расход № 5 от 16.03.2024» пришлось бы выдать 10,000 из партии «Б», годной до "
                        "10.03.2024: просроченное не выдаётся, только списывается");
    // A backdated issue that would leave a later one only expired stock is refused too.
    const store::Result before = store::Post(doc("Расход", "6", 11, {{1, -30, std::nullopt, {}}}));
    EXPECT_FALSE(before.done);
    EXPECT_TRUE(before.why.contains("«Расход № 4 от 12.03.2024»")) << before.why.toStdString();
    post(doc("Списание", "7", 16, {{1, -50, std::nullopt, "истёк срок годности"}}));
    EXPECT_EQ(store::Issue_Values(1, "Списание 7").value(1).value, 600);
    EXPECT_EQ(batches(16), (QStringList{"А 15.03 20 200"}));
    EXPECT_EQ(store::Expiry_Warning_Days(), 3);

    // Butter: 10 kg of batch «Х» good until the 5th, then 10 kg without a batch; 10 kg issued on
    // the 10th take the latter. Unposting it would leave that issue only «Х», past its date.
    Document x = doc("Приход", "8", 1, {{2, 10, 8000.0, {}}});
    x.lines[0].batch = "Х";
    x.lines[0].expires = march(5);
    post(x);
    post(doc("Приход", "9", 2, {{2, 10, 9000.0, {}}}));
    post(doc("Расход", "10", 10, {{2, -10, std::nullopt, {}}}));
    EXPECT_EQ(store::Issue_Values(1, "Расход 10").value(2).value, 9000);
    const store::Result undo = store::Unpost(1, "Приход 9");
    EXPECT_FALSE(undo.done);
    EXPECT_EQ(undo.why, "«Масло»: на 10.03.2024 по документу «Расход № 10 от 10.03.2024» пришлось бы выдать 10,000 из партии «Х», годной до "
                        "05.03.2024: просроченное не выдаётся, только списывается (без документа «Приход № 9 от 02.03.2024»)");
    EXPECT_TRUE(store::Posted(1, "Приход 9"));
}
