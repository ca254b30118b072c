// The program's everyday work at a kitchen's sizes, each beside a floor: the same work done
// well (the same lookups through indexes, in one read transaction, prepared once; the same
// rows written in one transaction), on the same files, with the state reset before every
// timed run. Prints ours, the floor and their ratio, and how the work grows with the data.
#include "bench_support.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/app/helpers.h"
#include "core/start/open.h"
#include "core/start/startup.h"
#include "core/data/page_check.h"
#include "core/costing/costing.h"
#include "core/costing/recipe_coding.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/data/server_copy.h"
#include "core/model/menu_structures.h"
#include "core/menu/menu_store.h"
#include "core/store/ledger.h"
#include "core/school/cycle.h"
#include "core/school/norms.h"
#include "core/store/requisition.h"
#include "core/store/invoice_xml.h"
#include "core/store/stocktaking.h"
#include "core/store/orders.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipe_tables.h"
#include "core/costing/recipes.h"
#include "ui/menu/menu_window.h"

#include <QApplication>
#include <QCollator>
#include "ui/recipes/recipes_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <random>
#include <vector>


// The menu the benchmarks compose and read: the menu window's where one is open (it
// composes), else one of the benchmark's own, as the command line owns one.
Menu& benchMenu()
{
    // A reference into the first menu window found among the live widgets, so it lasts no longer
    // than that window. Callers ask again at each use instead of keeping the reference from one
    // case to the next.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* m = qobject_cast<frmMenu*>(w)) return m->Day_Menu();
    // Made at the first call without a window and kept until the program ends: what one case
    // leaves in it is still there for the next.
    static Menu menu;
    return menu;
}

namespace {

// Product lines per dish. With its header row a dish takes Lines + 1 = 31 rows in the recipe
// table, so the 200 dishes make 6,200. The printed labels and the saved-menu fill write 30 out by
// hand and must change along with it.
constexpr int Lines = 30;
// The dish that the single costings and the filled register use. Bases gives this name to the dish
// at index 100 in place of "Блюдо 100", so the floors that walk the dishes by number have to make
// the same swap.
const QString Dish = QStringLiteral("Рагу овощное");

// Nanoseconds from QElapsedTimer to the milliseconds the table prints: 2,500,000 becomes 2.5.
double ms(qint64 ns) { return double(ns) / 1e6; }

// The median of runs of work, each after reset (not timed).
double median(int runs, const std::function<void()>& reset, const std::function<void()>& work)
{
    // The element at size / 2 of the sorted times: the third of 5 runs, the single one of 1 run,
    // the upper middle one for an even count. runs must be at least 1, since an empty vector has
    // no such element.
    std::vector<qint64> t;
    for (int i = 0; i < runs; ++i) {
        // Callers with nothing to reset pass an empty function, and calling an empty std::function
        // throws, hence the test.
        if (reset) reset();
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(timer.nsecsElapsed());
    }
    std::sort(t.begin(), t.end());
    return ms(t[t.size() / 2]);
}

// Ours and the floor run by turns, so that the disk's slower moments fall on both alike:
// the medians of each.
std::pair<double, double> byTurns(int runs, const std::function<void()>& ours, const std::function<void()>& floor,
                                  const std::function<void()>& reset = {})
{
    // Each side's times are kept apart and sorted apart, so the two medians may come from
    // different turns; the turns only spread slow moments over both.
    std::vector<qint64> a, b;
    for (int i = 0; i < runs; ++i)
        for (auto [work, into] : {std::pair{&ours, &a}, std::pair{&floor, &b}}) {
            // Runs before each side and not once a turn, so the second of a turn does not start
            // from what the first one wrote.
            if (reset) reset();
            QElapsedTimer timer;
            timer.start();
            (*work)();
            into->push_back(timer.nsecsElapsed());
        }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {ms(a[a.size() / 2]), ms(b[b.size() / 2])};
}

void row(const char* work, double ours, double floor, const char* goal)
{
    // The ratio is ours over the floor: 12 ms against 8 ms prints 1.50. The goal is text for the
    // reader; nothing here compares the ratio with it.
    std::printf("| %-58s | %10.2f ms | %10.2f ms | %6.2f | %-8s |\n", work, ours, floor, ours / floor, goal);
    // Some cases run long and a failure ends the program through qFatal, which does not write out
    // stdio's buffer; flushing keeps the rows already measured.
    std::fflush(stdout);
}

// The path worked out by the program's own functions. Set-up, floors and program meet in one file
// only as long as the raw connections take their path from here.
QString file(const QString& configured) { return db::engine::baseFileFor(paths().baseFile(configured)); }

// Many rows in one transaction, straight into a file: the set-up of a case, not measured.
void fill(const QString& base, const QString& sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind)
{
    // bind gets the row's index from 0, while the statement's marks count from 1. A count of 0
    // leaves the table as it was: the statement is prepared, nothing is stepped and an empty
    // transaction is committed. That is how Bases skips the register and the saved menus.
    sqlite3* d = nullptr;
    sqlite3_open(base.toUtf8().constData(), &d);
    // Without the one transaction each insert would commit by itself and wait for the disk, which
    // a fill of a million rows cannot afford.
    sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    // A wrong statement or a refused row ends the whole run, since timings on a half-filled base
    // would mean nothing.
    if (sqlite3_prepare_v2(d, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(d));
    for (int i = 0; i < count; ++i) {
        bind(s, i);
        if (sqlite3_step(s) != SQLITE_DONE) qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(d));
        // Resetting a statement keeps its bound values. A bind function must therefore set each
        // mark for each row, null included, or the row before shows through.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(d);
}

// A floor's connection keeps its writes as the program's do (the journal is the file's own;
// the sync is the connection's).
void keepAsOurs(sqlite3* h, const QString& path)
{
    // The setting belongs to the connection and is not stored in the file, so each floor that
    // writes has to ask for it after opening. EXTRA goes beyond FULL by also syncing the folder
    // once the rollback journal is deleted. A floor left on the default would be measured with
    // another price per commit than ours.
    sqlite3_exec(h, db::engine::journalFor(path) == db::engine::Journal::Wal ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = EXTRA",
                 nullptr, nullptr, nullptr);
}

void text(sqlite3_stmt* s, int i, const QString& v)
{
    // The length is in bytes, not letters: "кг" is two letters and four bytes. SQLITE_TRANSIENT
    // makes SQLite copy them, as the array is gone when this function returns.
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// A bases folder: products, a supply row and a point rule for each, a recipe table of 200
// dishes of 30 lines, a register with earlier costings, saved menus of many days.
struct Bases {
    // The folder is deleted with this member, which happens after the destructor's body has run
    // and the program's connections have been dropped.
    QTemporaryDir dir;
    // Products get the codes 1 to products. earlierCostings and savedRows count rows, not dishes,
    // and may be 0 for an empty register or no saved menus.
    explicit Bases(int products, int earlierCostings = 0, int savedRows = 0)
    {
        // The paths come first because file() works from them. They are shared by the whole
        // program, so one Bases must end before the next begins; the cases keep theirs in blocks
        // of their own for this.
        startup::Load_Paths(dir.path());
        Paths& p = paths();
        p.Bases_Dir = dir.path();
        QDir().mkpath(dir.filePath("DB"));
        db::EngineError e;
        schema::createBase(file(p.NameBase), schema::Base::Costing, p, {}, &e);
        schema::createBase(file(p.dbProd), schema::Base::Products, p, {}, &e);
        schema::createBase(file(p.NameBlBase), schema::Base::DishCatalogue, p, {"bl_001"}, &e);
        using recipe::Code_Str;
        // Two units: row 1 is "кг" with factor 1, row 2 is "г" with factor 0.001. The supply rows
        // below choose between them by number.
        fill(file(p.NameBase), "INSERT INTO dt105 (ID, Pref, Koef) VALUES (?, ?, ?)", 2, [](sqlite3_stmt* s, int i) {
            sqlite3_bind_int(s, 1, i + 1);
            text(s, 2, i ? "г" : "кг");
            sqlite3_bind_double(s, 3, i ? 0.001 : 1);
        });
        fill(file(p.NameBase), "INSERT INTO dt103 (l1) VALUES ('Столовая')", 1, [](sqlite3_stmt*, int) {});
        fill(file(p.NameBase), "INSERT INTO dt102 (KodProd, ID_Sel, ID_Real, Price, Nac, EdI) VALUES (?, ?, ?, ?, ?, ?)", 2 * products,
             [](sqlite3_stmt* s, int i) {
                 // Two rows in turn for each product: i = 0 and 1 both give product 1, i = 2 and 3
                 // give product 2. The even one is the supply, the odd one the point's rule.
                 const int k = 1 + i / 2;
                 sqlite3_bind_int(s, 1, k);
                 // The point's rule has a point and a markup of 15 percent but no supplier, price
                 // or unit. Queries tell it from a supply row by ID_Sel, which is null here and so
                 // fails the test ID_Sel > 0.
                 if (i % 2) {
                     sqlite3_bind_null(s, 2);
                     sqlite3_bind_int(s, 3, 1);
                     sqlite3_bind_null(s, 4);
                     sqlite3_bind_double(s, 5, 15);
                     sqlite3_bind_null(s, 6);
                 } else {
                     // Product 7 gets supplier 1 + 7 % 3 = 2, price 10 + 7 = 17, a markup of 10
                     // percent and unit 1 + 7 % 2 = 2, grams. orderMonth repeats the supplier
                     // formula for its terms, so the two must be changed together.
                     sqlite3_bind_int(s, 2, 1 + k % 3);
                     sqlite3_bind_null(s, 3);
                     sqlite3_bind_double(s, 4, 10 + k % 500);
                     sqlite3_bind_double(s, 5, 10);
                     sqlite3_bind_int(s, 6, 1 + k % 2);
                 }
             });
        fill(file(p.dbProd), "INSERT INTO dt010 (\"Код\", \"Имя\", \"Имя2\", l72, Out, \"Потери1\", \"Потери12\") VALUES (?, ?, ?, ?, 90, 75, 80)",
             products, [](sqlite3_stmt* s, int i) {
                 sqlite3_bind_int(s, 1, i + 1);
                 text(s, 2, QString("Продукт %1").arg(i + 1));
                 text(s, 3, QString("Продукт номер %1").arg(i + 1));
                 // Set for products 4, 8, 12 and so on, so that the column holds both values.
                 sqlite3_bind_int(s, 4, (i + 1) % 4 == 0 ? 1 : 0);
             });
        fill(file(p.NameBlBase), "INSERT INTO Base_ID (BD_Name, BD_Table) VALUES ('Сборник', 'bl_001')", 1, [](sqlite3_stmt*, int) {});
        // The seed is fixed and the standard prescribes this engine's output, so the dishes come
        // out alike in each run and two runs can be compared. The number of products changes the
        // draw through the remainder below.
        std::mt19937 gen(1);
        const QString bld = Code_Str("bld"), pro = Code_Str("pro"), zero = Code_Str("0"), out = Code_Str("250/50");
        fill(file(p.NameBlBase), "INSERT INTO bl_001 (l1, l2, l13, l14, l15, l17, l18, l20, l21) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             200 * (Lines + 1), [&](sqlite3_stmt* s, int i) {
                 const int d = i / (Lines + 1), line = i % (Lines + 1);
                 // Numbers are padded to three digits, "Блюдо 007", and the other cases build
                 // their dish names with the same padding in order to find them.
                 text(s, 1, Code_Str(d == 100 ? Dish : QString("Блюдо %1").arg(d, 3, 10, QChar('0'))));
                 // Clears what the row before bound: a product line must not keep the header's
                 // output in l2, which the header query tests for.
                 for (int c = 2; c <= 9; ++c) sqlite3_bind_null(s, c);
                 if (line == 0) {
                     text(s, 2, out);
                     text(s, 3, zero);
                     text(s, 5, bld);
                 } else {
                     // A product drawn at random from 1 to products; the same one may come twice
                     // in a dish, and each of its lines then counts by itself.
                     text(s, 4, Code_Str(QString::number(1 + gen() % uint32_t(products))));
                     text(s, 5, pro);
                     // The gross weight is written with a decimal comma and the net weight with a
                     // point, so whoever reads these columns has to accept both.
                     text(s, 6, Code_Str("0,12"));
                     text(s, 7, Code_Str("0.1"));
                     text(s, 8, Code_Str("Прод."));
                     text(s, 9, Code_Str("Продукт"));
                 }
             });
        fill(file(p.NameBase),
             "INSERT INTO \"Реестр_Калькуляций\" (\"Код_Карты\", \"Дата\", \"Имя_Карты\", \"Код_Калькуляции\", \"Ключ_Имени\") VALUES (?, ?, ?, ?, ?)",
             earlierCostings, [](sqlite3_stmt* s, int i) {
                 // The earlier costings all belong to one dish on one card and are numbered 1 to
                 // earlierCostings. With 10,000 of them the next costing of that dish is number
                 // 10,001, still on card 1.
                 sqlite3_bind_int(s, 1, 1);
                 text(s, 2, "2025-01-01 10:00:00");
                 text(s, 3, Dish);
                 sqlite3_bind_int(s, 4, i + 1);
                 text(s, 5, Dish.toCaseFolded());
             });
        // A year of saved menus: every day, five points of sale, three variants.
        fill(file(p.NameBase),
             "INSERT INTO Menu (KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, Date, ID_Real, NameMenu, Code_Dish) "
             "VALUES (?, 250, ?, 0, 1.5, 0.12, 0.1, 'Прод.', 'Продукт', 'Сборник', ?, ?, ?, '')",
             savedRows, [](sqlite3_stmt* s, int i) {
                 // Products 1 to 1,000 in turn, so a case that asks for saved rows needs at least
                 // 1,000 products in its base.
                 sqlite3_bind_int(s, 1, 1 + i % 1000);
                 text(s, 2, QString("Блюдо %1").arg(i / 30 % 20));
                 // From the inside out: 30 lines to a dish, 20 dishes to a variant, 3 variants to
                 // a point, 5 points to a day, hence 9,000 rows a day. Row 10,000 is 2 January
                 // 2024, point 1, "Меню 2", dish 13. After 366 days the dates begin again.
                 const QDate day = QDate(2024, 1, 1).addDays(i / (30 * 20 * 15) % 366);
                 // Menu dates are text with the day first, fit for a test of equality and not for
                 // ordering. The ledger keeps ISO dates, which can be compared as text.
                 text(s, 3, day.toString("dd.MM.yyyy"));
                 sqlite3_bind_int(s, 4, 1 + i / (30 * 20 * 3) % 5);
                 text(s, 5, QString("Меню %1").arg(1 + i / (30 * 20) % 3));
             });
        // The program opens the bases after the rows are in. A case that adds rows of its own to
        // the ledger or the products calls this once more afterwards.
        startup::Open_Bases();
        recipe::setCodingOffset(0);
    }
    // Lets the program's connections go before the temporary folder, a member, is removed from
    // under them.
    ~Bases() { db::Init_DB(); }

    // The register back to the earlier costings alone.
    void resetRegister(int earlier)
    {
        {
            db::EngineError e;
            // Opened and closed under a name of its own. The inner block ends the QSqlDatabase
            // object before the name is given up below, since Qt wants no copy of a connection
            // alive when it is removed.
            QSqlDatabase d = db::engine::open(file(paths().NameBase), "reset-register", &e);
            // Rests on the filled rows having taken the codes 1 to earlier in a fresh table; what
            // the timed runs added lies above. With earlier = 0 the register is emptied.
            db::engine::exec(d, "DELETE FROM \"Реестр_Калькуляций\" WHERE \"Код\" > ?", {earlier}, &e);
            d.close();
        }
        db::engine::close("reset-register");
    }
};

// A network between the workstation and its server: every byte each way arrives delayMs
// later (a round trip of twice that), as a TCP proxy on 127.0.0.1 in front of the server.
class DelayProxy {
public:
    DelayProxy(int targetPort, double delayMs) : m_target(targetPort), m_delay(delayMs)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port asked for is 0 and the system picks a free one; getsockname reads
        // back which one it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The three calls run in this order and stop at the first that fails. The port is known
        // only after bind, and clients can connect only after listen.
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_listen, 64) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            qFatal("the delaying proxy cannot listen");
        m_port = ntohs(a.sin_port);
        // Started last, when the socket listens and the port is known.
        m_accept = std::thread([this] { acceptLoop(); });
    }
    ~DelayProxy()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        // Shutting the listening socket wakes the accept call with an error, which ends the loop.
        // Once this thread is joined nobody adds to m_open or m_pumps, so the lines below read
        // them without the mutex.
        m_accept.join();
        // Wakes the pumps that wait in recv. The descriptors are closed only after the pumps are
        // joined; closed earlier, a number could be reused while a pump still reads from it.
        for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
        for (std::thread& t : m_pumps) t.join();
        for (int fd : m_open) ::close(fd);
    }
    int port() const { return m_port; }

private:
    void acceptLoop()
    {
        // Leaves at the first failed accept, which is also how the destructor stops it. Each
        // accepted client gets a server connection of its own.
        for (;;) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(m_target));
            // When the server cannot be reached the client's connection is simply closed, and the
            // proxy goes on serving others.
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            for (int fd : {client, server}) {
                // Without this TCP may hold back small packets and join them, adding waits of its
                // own to the delay being measured, on either leg.
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.push_back(client);
            m_open.push_back(server);
            // One pump for each direction, and each pump runs a writer thread besides its own, so
            // a connection costs four threads.
            m_pumps.emplace_back([this, client, server] { pump(client, server); });
            m_pumps.emplace_back([this, client, server] { pump(server, client); });
        }
    }
    // What arrives from one end leaves for the other delay later; what arrived meanwhile waits
    // its own turn, not behind the first one's delay.
    void pump(int from, int to)
    {
        using Clock = std::chrono::steady_clock;
        // Pieces wait here with the moment they may leave. All get the same delay and are added in
        // order of arrival, so the front one is due first.
        std::deque<std::pair<Clock::time_point, QByteArray>> due;
        std::mutex m;
        std::condition_variable ready;
        bool ended = false;
        std::thread writer([&] {
            std::unique_lock<std::mutex> lock(m);
            for (;;) {
                ready.wait(lock, [&] { return ended || !due.empty(); });
                // Awake with an empty queue can only mean that the sender has ended. While pieces
                // remain they are still sent, so the last bytes before a close are not lost.
                if (due.empty()) return;
                // Copied out and removed before the lock is dropped, so the reader can stamp new
                // pieces while this one waits. With a delay of 2.5 ms, pieces arriving at 0 and 1
                // ms leave at 2.5 and 3.5 ms, not at 2.5 and 5.
                const auto [at, bytes] = due.front();
                due.pop_front();
                lock.unlock();
                std::this_thread::sleep_until(at);
                for (qsizetype sent = 0; sent < bytes.size();) {
                    // send may take part of a piece, so the loop goes on from what was sent.
                    // MSG_NOSIGNAL turns a closed peer into an error result instead of a signal
                    // that would end the program.
                    const ssize_t w = ::send(to, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    sent += w;
                }
                lock.lock();
            }
        });
        char buffer[65536];
        for (;;) {
            // 0 is the orderly end of the stream and a negative value an error or a shut socket;
            // both end the reading side.
            const ssize_t r = ::recv(from, buffer, sizeof buffer, 0);
            if (r <= 0) break;
            std::lock_guard<std::mutex> lock(m);
            // The delay is kept in milliseconds and used in microseconds: 0.5 ms gives 500. The
            // bytes are copied because the buffer is filled again at the next turn.
            due.emplace_back(Clock::now() + std::chrono::microseconds(qint64(m_delay * 1000)), QByteArray(buffer, int(r)));
            ready.notify_one();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            // Set under the lock, so the writer cannot test the flag, miss the change and then
            // sleep for good.
            ended = true;
            ready.notify_one();
        }
        // The writer finishes its queue before the sending side is shut. The other end then sees
        // the end of the stream after the last byte, while the opposite direction goes on.
        writer.join();
        ::shutdown(to, SHUT_WR);
    }

    int m_target;
    // One way, in milliseconds; callers pass half of the round trip they want.
    double m_delay;
    int m_listen = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accept;
    std::mutex m_mutex;
    // Both ends of each connection, kept until the destructor closes them together, even where the
    // connection ended long before.
    std::vector<int> m_open;
    std::vector<std::thread> m_pumps;
};

// The statements a piece of work sends to the benchmark's server (its pg_stat_statements).
qint64 statementsOf(const QString& database, const std::function<void()>& work)
{
    // Sums the calls for one database, found by its name, through the standing connection
    // "bench-count". That connection must be open before this function is used.
    const auto count = [&] {
        QSqlDatabase admin = QSqlDatabase::database("bench-count");
        QSqlQuery q(admin);
        q.prepare("SELECT coalesce(sum(calls), 0) FROM pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = ?)");
        q.addBindValue(database);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    };
    const qint64 before = count();
    // With this variable set the counters are first put to zero, so the listing shows the
    // statements of this work alone, and the figure returned needs nothing subtracted.
    if (qEnvironmentVariableIsSet("TRAPEZAR_BENCH_STATEMENTS")) {
        QSqlQuery(QSqlDatabase::database("bench-count")).exec("SELECT pg_stat_statements_reset()");
        work();
        QSqlQuery q(QSqlDatabase::database("bench-count"));
        q.exec("SELECT calls, left(query, 150) FROM pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = '" + database + "')");
        while (q.next()) std::printf("    %lld  %s\n", q.value(0).toLongLong(), qPrintable(q.value(1).toString().simplified()));
        return count();
    }
    work();
    // The counters run on from earlier work, so the result is the difference around this call.
    // Anything else that used the same database meanwhile would be counted too.
    return count() - before;
}

// A session on the benchmark's server through libpq itself, in one base's schema: statements
// prepared once by name, values sent as text, as the server's own interface takes them.
class PgSession {
public:
    explicit PgSession(const QString& schema)
    {
        const db::engine::Server& s = db::engine::server();
        // A host that begins with a slash is taken by libpq as the folder of a Unix socket, which
        // is how the runs without a network reach the server; a host address means TCP.
        QByteArray info = "host=" + s.host.toUtf8() + " port=" + QByteArray::number(s.port) + " user=" + s.user.toUtf8() +
                          " dbname=" + s.database.toUtf8();
        // Left out when empty, so that libpq applies its own default.
        if (!s.sslmode.isEmpty()) info += " sslmode=" + s.sslmode.toUtf8();
        m_c = PQconnectdb(info.constData());
        if (PQstatus(m_c) != CONNECTION_OK) qFatal("%s", PQerrorMessage(m_c));
        // Statements here name their tables without a schema. This setting, kept for the session,
        // leads them to the one base, and the write lock below takes its key from it too.
        exec("SET search_path TO " + db::engine::quoteId(schema).toUtf8());
    }
    ~PgSession() { PQfinish(m_c); }
    // The destructor ends the connection, so a copy would end it a second time.
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // A statement written with ? marks, prepared under a name of its own.
    QByteArray prepare(const QString& sql)
    {
        QByteArray text;
        int n = 0;
        // "a = ? AND b = ?" becomes "a = $1 AND b = $2". The text is not parsed, so a question
        // mark inside quotes would be numbered as well. A statement already written with $ marks
        // passes through unchanged; the two styles must not be mixed, as counting starts at $1.
        for (const QChar c : sql) text += c == QLatin1Char('?') ? "$" + QByteArray::number(++n) : QString(c).toUtf8();
        // Names are unique within one session only: another session counts from s1 again.
        const QByteArray name = "s" + QByteArray::number(++m_names);
        // No parameter types are given, so the server works them out from the statement. Where it
        // could not, the statement carries a cast such as ?::int[].
        PGresult* r = PQprepare(m_c, name.constData(), text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("%s: %s", text.constData(), PQerrorMessage(m_c));
        PQclear(r);
        return name;
    }
    // Runs it with the values; the result is the caller's to clear.
    PGresult* run(const QByteArray& name, const QVariantList& values)
    {
        std::vector<QByteArray> texts;
        std::vector<const char*> params;
        // Reserved for all values at once, so the texts stay where they are while params collects
        // pointers to their data.
        texts.reserve(size_t(values.size()));
        for (const QVariant& v : values) {
            // libpq takes a null pointer as SQL NULL, whereas an empty text would arrive as an
            // empty string. The entry added to texts merely keeps the two lists in step.
            if (v.isNull()) {
                texts.emplace_back();
                params.push_back(nullptr);
                continue;
            }
            // Seventeen significant digits bring a double back exactly as it was.
            texts.push_back(v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 17) : v.toString().toUtf8());
            params.push_back(texts.back().constData());
        }
        // No lengths or formats are given, so the values go as zero-terminated text, and the final
        // 0 asks for the results as text too. This is why readers turn the cells into numbers
        // themselves.
        PGresult* r = PQexecPrepared(m_c, name.constData(), int(params.size()), params.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) qFatal("%s", PQerrorMessage(m_c));
        return r;
    }
    void exec(const QByteArray& sql)
    {
        PGresult* r = PQexec(m_c, sql.constData());
        PQclear(r);
    }
    void beginWrite()
    {
        exec("BEGIN");
        // Held until the transaction ends, so no unlock is needed. It keeps out others who ask for
        // the same key, one writer to a base, and leaves plain readers alone.
        exec("SELECT pg_advisory_xact_lock(hashtext(current_schema()))");
    }

private:
    PGconn* m_c = nullptr;
    int m_names = 0;
};

// The costing done well on libpq: the same statements as the floor on the files, prepared once.
class PgCostingFloor {
public:
    PgCostingFloor()
    {
        const Paths& p = paths();
        // The order is fixed: 0 is the costing base, 1 the products, 2 the dish catalogue. The
        // statements below pick their session by these numbers.
        for (const QString& base : {p.NameBase, p.dbProd, p.NameBlBase}) m_s.push_back(std::make_unique<PgSession>(db::engine::schemaFor(base)));
        // The engine's own ordering clause, added at the end of the recipe query because
        // PostgreSQL promises no row order without one.
        const QString natural = db::engine::orderNatural();
        // The header and the product rows in one statement, each row said which it is.
        m_recipe = m_s[2]->prepare("SELECT l2 <> '' AND l13 = $2, substr(l15, 1, $3::int) = $4, l2, l14, l17 FROM bl_001 WHERE l1 = $1 "
                                   "AND ((l2 <> '' AND l13 = $2) OR substr(l15, 1, $3::int) = $4)" + natural);
        // Every line's supply, unit factor and point rule in one statement.
        m_prices = m_s[0]->prepare("SELECT d.\"KodProd\", d.\"Price\", d.\"Nac\", u.\"Koef\", (SELECT r.\"Nac\" FROM dt102 r WHERE r.\"ID_Real\" = ? "
                                   "AND r.\"KodProd\" = d.\"KodProd\" LIMIT 1) FROM dt102 d LEFT JOIN dt105 u ON u.\"ID\" = d.\"EdI\" "
                                   "WHERE d.\"KodProd\" = ANY(?::int[]) AND d.\"ID_Sel\" > 0");
        // The codes arrive as one array, so one trip covers all the lines of a dish however many
        // there are.
        m_season = m_s[1]->prepare("SELECT \"Код\", l72, \"Потери1\" FROM dt010 WHERE \"Код\" = ANY(?::int[])");
        // The register's numbers and row in one statement under the base's write lock.
        m_register = m_s[0]->prepare("SELECT row_id, card, costing FROM trapezar_register_1(?, ?::timestamp, ?, 30000)");
    }

    // Four statements, each its own snapshot and round trip; the dish base's title is known.
    double cost(const QString& dish)
    {
        using recipe::Code_Str;
        using recipe::Set_Str;
        auto text = [](PGresult* r, int row, int c) { return QString::fromUtf8(PQgetvalue(r, row, c)); };
        auto number = [](PGresult* r, int row, int c) { return std::strtod(PQgetvalue(r, row, c), nullptr); };
        const QString coded = Code_Str(dish), pro = Code_Str("pro");
        // The kind of a row is compared by its beginning: $3 is the length of the coded "pro" and
        // $4 the coded text itself.
        PGresult* r = m_s[2]->run(m_recipe, {coded, Code_Str("0"), int(pro.size()), pro});
        double out = 0;
        std::vector<std::pair<int, double>> lines;
        for (int i = 0; i < PQntuples(r); ++i) {
            // The output "250/50" is decoded, the part before the slash taken and 50 added: 250 +
            // 50 = 300. The test for zero keeps the first header row should there be more.
            if (out == 0 && *PQgetvalue(r, i, 0) == 't') out = Set_Str(text(r, i, 2)).section('/', 0, 0).toDouble() + 50;
            // A row may pass both tests, so this is not an else. Column 3 is the product's code
            // and column 4 its gross weight, "0,12" read as 0.12.
            if (*PQgetvalue(r, i, 1) == 't') lines.push_back({Set_Str(text(r, i, 3)).toInt(), Set_Str(text(r, i, 4)).replace(',', '.').toDouble()});
        }
        PQclear(r);
        QStringList kods;
        for (const auto& line : lines) kods.append(QString::number(line.first));
        // A PostgreSQL array written as text, such as {5,17}. The codes are whole numbers, so
        // nothing needs quoting, and a dish without lines gives {}, a valid empty array.
        const QString array = "{" + kods.join(',') + "}";
        r = m_s[0]->run(m_prices, {1, array});
        QHash<int, double> perKg;
        for (int i = 0; i < PQntuples(r); ++i) {
            // The supplier's price with its markup: 17 and 10 percent make 18.7. The point's 15
            // percent goes on top of that, not beside it, which gives 21.505.
            double price = number(r, i, 1) * (100 + number(r, i, 2)) / 100;
            // The unit is joined from the left, so a supply without one has a null factor and
            // counts as 1.
            const double k = PQgetisnull(r, i, 3) ? 1 : number(r, i, 3);
            if (!PQgetisnull(r, i, 4)) price = price * (100 + number(r, i, 4)) / 100;
            // A product with more than one supply row keeps the one read last, as insert replaces
            // the value under the same code.
            perKg.insert(std::atoi(PQgetvalue(r, i, 0)), price * k);
        }
        PQclear(r);
        double sum = 0;
        // The price of each line's gross weight, brought to 100 units of output: 110 a kilogram,
        // 0.12 kg and an output of 300 give 110 * 0.12 * 100 / 300 = 4.4. A product without a
        // supply adds 0.
        for (const auto& [kod, brutto] : lines) sum += perKg.value(kod) * brutto * 100 / out;
        // Asked for the sake of its round trip; the answer does not enter the sum.
        PQclear(m_s[1]->run(m_season, {array}));
        // The date is constant, so repeated runs store like rows. The lookup key is the name with
        // its case folded, as in the rows that Bases fills in.
        PQclear(m_s[0]->run(m_register, {dish, QStringLiteral("2026-12-22 10:00:00"), dish.toCaseFolded()}));
        return sum;
    }

private:
    std::vector<std::unique_ptr<PgSession>> m_s;
    QByteArray m_recipe, m_prices, m_season, m_register;
};

// The same costing on SQLite's own interface: every statement prepared once, one read
// transaction per base, the register's numbers through its indexes and its row written under
// the write lock; the same rows read and the same row stored.
class SqliteCostingFloor {
public:
    SqliteCostingFloor()
    {
        const Paths& p = paths();
        for (const QString& base : {p.NameBase, p.dbProd, p.NameBlBase}) {
            sqlite3* h = nullptr;
            // Without the create flag a missing file is not quietly made anew: the first prepare
            // fails on it and ends the run.
            sqlite3_open_v2(QFile::encodeName(file(base)).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
            // The program has the same files open, so a lock may be met. Waiting up to five
            // seconds replaces an immediate busy error.
            sqlite3_busy_timeout(h, 5000);
            keepAsOurs(h, file(base));
            m_db.push_back(h);
        }
        // The leading number is the base's place in m_db, in the order of the loop above: 0
        // costing, 1 products, 2 dishes.
        m_header = prep(2, "SELECT l1, l3, l2 FROM bl_001 WHERE l1 = ? AND l2 <> '' AND l13 = ? ORDER BY rowid");
        m_rows = prep(2, "SELECT l2, l3, l14, l16, l17, l18, l20, l21 FROM bl_001 WHERE l1 = ? AND substr(l15, 1, ?) = ? ORDER BY rowid");
        m_base = prep(2, "SELECT \"BD_Name\" FROM \"Base_ID\" WHERE \"BD_Table\" = ?");
        m_supply = prep(0, "SELECT \"Price\", \"Nac\", \"EdI\" FROM dt102 WHERE \"KodProd\" = ? AND \"ID_Sel\" > 0");
        m_unit = prep(0, "SELECT \"Koef\" FROM dt105 WHERE \"ID\" = ?");
        m_rule = prep(0, "SELECT \"Nac\" FROM dt102 WHERE \"ID_Real\" = ? AND \"KodProd\" = ?");
        m_season = prep(1, "SELECT l72, \"Потери1\" FROM dt010 WHERE \"Код\" = ? ORDER BY rowid LIMIT 1");
        // Each query on the register asks for a single value, a largest number or the newest row,
        // so that an index can answer it without walking the dish's earlier costings.
        m_last = prep(0, "SELECT MAX(\"Код_Калькуляции\") FROM \"Реестр_Калькуляций\" WHERE \"Ключ_Имени\" = ?");
        m_card = prep(0, "SELECT \"Код_Карты\" FROM \"Реестр_Калькуляций\" WHERE \"Ключ_Имени\" = ? ORDER BY rowid DESC LIMIT 1");
        m_max = prep(0, "SELECT MAX(\"Код_Карты\") FROM \"Реестр_Калькуляций\"");
        m_insert = prep(0, "INSERT INTO \"Реестр_Калькуляций\" (\"Имя_Карты\", \"Дата\", \"Код_Карты\", \"Код_Калькуляции\", \"Ключ_Имени\") "
                           "VALUES (?, ?, ?, ?, ?) RETURNING \"Код\"");
    }
    ~SqliteCostingFloor()
    {
        // Statements go before connections: sqlite3_close refuses while a statement of the
        // connection is still there.
        for (sqlite3_stmt* st : m_all) sqlite3_finalize(st);
        for (sqlite3* h : m_db) sqlite3_close(h);
    }

    // Returns the cost and leaves one new row in the register at each call. linesOut, where given,
    // receives the product codes and gross weights, which cycleYear needs for its own rows.
    double cost(const QString& dish, std::vector<std::pair<int, double>>* linesOut = nullptr)
    {
        using recipe::Code_Str;
        using recipe::Set_Str;
        const QByteArray coded = Code_Str(dish).toUtf8(), pro = Code_Str("pro").toUtf8(), zero = Code_Str("0").toUtf8();
        // A plain BEGIN waits with its lock until the first read, then holds one view of the base
        // for the three queries that follow.
        exec(2, "BEGIN");
        bindText(m_header, 1, coded);
        bindText(m_header, 2, zero);
        // A dish with no header row gives 0 here, and 0 is what the costs below would then be
        // divided by, so the dish asked for must exist in the catalogue.
        const double out = sqlite3_step(m_header) == SQLITE_ROW ? Set_Str(column(m_header, 2)).section('/', 0, 0).toDouble() + 50 : 0;
        sqlite3_reset(m_header);
        bindText(m_rows, 1, coded);
        sqlite3_bind_int(m_rows, 2, int(pro.size()));
        bindText(m_rows, 3, pro);
        std::vector<std::pair<int, double>> lines;
        while (sqlite3_step(m_rows) == SQLITE_ROW)
            lines.push_back({Set_Str(column(m_rows, 2)).toInt(), Set_Str(column(m_rows, 4)).replace(',', '.').toDouble()});
        sqlite3_reset(m_rows);
        bindText(m_base, 1, "bl_001");
        // Stepped for the cost of the lookup; the title it finds is not used.
        sqlite3_step(m_base);
        sqlite3_reset(m_base);
        exec(2, "COMMIT");
        double sum = 0;
        exec(0, "BEGIN");
        for (const auto& [kod, brutto] : lines) {
            sqlite3_bind_int(m_supply, 1, kod);
            double price = 0;
            int edi = 0;
            // Without a supply row the price stays 0 and the unit 0; the unit lookup then finds
            // nothing and the factor falls back to 1.
            if (sqlite3_step(m_supply) == SQLITE_ROW) {
                price = sqlite3_column_double(m_supply, 0) * (100 + sqlite3_column_double(m_supply, 1)) / 100;
                edi = sqlite3_column_int(m_supply, 2);
            }
            sqlite3_reset(m_supply);
            sqlite3_bind_int(m_unit, 1, edi);
            const double k = sqlite3_step(m_unit) == SQLITE_ROW ? sqlite3_column_double(m_unit, 0) : 1;
            sqlite3_reset(m_unit);
            sqlite3_bind_int(m_rule, 1, 1);
            sqlite3_bind_int(m_rule, 2, kod);
            // Multiplied onto the price that already has the supplier's markup, in the same order
            // as the server's floor, so both arrive at the same figure.
            if (sqlite3_step(m_rule) == SQLITE_ROW) price = price * (100 + sqlite3_column_double(m_rule, 0)) / 100;
            sqlite3_reset(m_rule);
            // Added line by line, so a product that occurs twice in the recipe is looked up and
            // paid for twice.
            sum += price * k * brutto * 100 / out;
        }
        exec(0, "COMMIT");
        exec(1, "BEGIN");
        for (const auto& line : lines) {
            sqlite3_bind_int(m_season, 1, line.first);
            sqlite3_step(m_season);
            sqlite3_reset(m_season);
        }
        exec(1, "COMMIT");
        // Takes the write lock before the last number is read. With a plain BEGIN another writer
        // could read the same number in between, and two costings would share it.
        exec(0, "BEGIN IMMEDIATE");
        const QByteArray key = dish.toCaseFolded().toUtf8();
        bindText(m_last, 1, key);
        // MAX over no rows still answers with one row, holding null, which reads as 0: a dish that
        // was not costed before has last = 0.
        const qint64 last = sqlite3_step(m_last) == SQLITE_ROW ? sqlite3_column_int64(m_last, 0) : 0;
        sqlite3_reset(m_last);
        qint64 card = 0;
        // A dish costed before stays on the card of its newest row; a new one takes the highest
        // card plus 1. With cards up to 7 in the register, an unknown dish gets card 8 and costing
        // 1, and in an empty register card 1 and costing 1.
        if (last > 0) {
            bindText(m_card, 1, key);
            card = sqlite3_step(m_card) == SQLITE_ROW ? sqlite3_column_int64(m_card, 0) : 0;
            sqlite3_reset(m_card);
        } else {
            card = (sqlite3_step(m_max) == SQLITE_ROW ? sqlite3_column_int64(m_max, 0) : 0) + 1;
            sqlite3_reset(m_max);
        }
        const QByteArray name = dish.toUtf8();
        bindText(m_insert, 1, name);
        bindText(m_insert, 2, "2026-12-22 10:00:00");
        sqlite3_bind_int64(m_insert, 3, card);
        sqlite3_bind_int64(m_insert, 4, last + 1);
        bindText(m_insert, 5, key);
        // SQLite makes the change in the first step, before it hands back the row that RETURNING
        // asks for, so one step is enough; the reset lets the commit go through.
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        exec(0, "COMMIT");
        // The lines are moved out because nothing below needs them.
        if (linesOut) *linesOut = std::move(lines);
        return sum;
    }

private:
    sqlite3_stmt* prep(int base, const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db[size_t(base)], sql, -1, &st, nullptr) != SQLITE_OK) qFatal("%s: %s", sql, sqlite3_errmsg(m_db[size_t(base)]));
        // Remembered so that the destructor can finalize each statement without naming it.
        m_all.push_back(st);
        return st;
    }
    void exec(int base, const char* sql) { sqlite3_exec(m_db[size_t(base)], sql, nullptr, nullptr, nullptr); }
    static void bindText(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); }
    // The text belongs to the statement and is good until its next step or reset, so it is copied
    // here. A null cell gives an empty string.
    static QString column(sqlite3_stmt* st, int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); }
    // Open connections in the order costing, products, dishes; prep and exec take an index into
    // this.
    std::vector<sqlite3*> m_db;
    std::vector<sqlite3_stmt*> m_all;
    sqlite3_stmt *m_header, *m_rows, *m_base, *m_supply, *m_unit, *m_rule, *m_season, *m_last, *m_card, *m_max, *m_insert;
};

// A costing of the dish, ours and the floor by turns, the register back to the earlier
// costings before each. On the files the floor is SQLite's own interface; on the server, libpq.
std::pair<double, double> costingByTurns(Bases& b, int earlier)
{
    // A single variant name, so the dishes of these runs go to variant 1.
    Menu_Names() = {"Основное меню"};
    int n = 0;
    const std::function<void()> ours = [&] {
        if (++n % 50 == 0) benchMenu().reset();
        double out = 100;
        // The whole path as the program takes it: the recipe read, its lines priced, the
        // register's row written and the dish put in the menu.
        Add_Bludo_To_Menu(benchMenu(), Dish, "bl_001", out, 1, 1, "");
    };
    const std::function<void()> reset = [&] { b.resetRegister(earlier); };
    if (db::engine::onServer()) {
        // Built before the turns start, so connecting and preparing stay outside the measured
        // time, as the program's bases are open by then as well.
        PgCostingFloor f;
        return byTurns(15, ours, [&] { f.cost(Dish); }, reset);
    }
    SqliteCostingFloor f;
    return byTurns(15, ours, [&] { f.cost(Dish); }, reset);
}

// The menu window as a user composes in it: a dish picked in the dish-base tree, a variant
// in the menu tree, the add button.
struct Window {
    std::unique_ptr<frmMenu> w;
    Window()
    {
        // Given before the window loads. compose() selects the variants by the keys mmn0001 to
        // mmn0003, so there have to be three.
        Menu_Names() = {"Основное меню", "Диетическое меню", "Банкетное меню"};
        w = std::make_unique<frmMenu>();
        w->Form_Load();
        // The day under which saveVariant stores and replaces this menu.
        w->dtpDate->setDate(QDate(2000, 1, 1));
        // The base's node is selected once before its dishes' nodes are looked up by key in
        // compose().
        w->trvBl->Select(w->trvBl->NodeByKey("bbl00010001"));
    }
    void compose(int dishes)
    {
        w->Clear_Menu(false);
        for (int d = 0; d < dishes; ++d) {
            // After 200 dishes the keys begin again, so 1,000 dishes are each dish five times. The
            // key counts from 0001, while the names in the base count from 000.
            w->trvBl->Select(w->trvBl->NodeByKey(QString("blu0001%1").arg(1 + d % 200, 4, 10, QChar('0'))));
            // Dishes are dealt to the variants in turn. Of 200 the first variant gets numbers 0,
            // 3, up to 198, which is 67 dishes, and with 30 lines each 2,010 rows to save.
            w->trvMenu->Select(w->trvMenu->NodeByKey(QString("mmn000%1").arg(1 + d % 3)));
            // The button works on the two selections made just above, so both have to come before
            // it.
            w->cmdAdd_Click();
        }
    }
};

// Saving the composed variant 1: the menu store's save, replacing, against the same statements
// in one transaction. Answers ours and the floor, and the rows saved.
struct Saved {
    double ours, floor;
    // Product lines of variant 1, one stored row each; the nutrition rows are not counted.
    int rows;
};
// Expects a menu already composed in the window. The values are taken out of it beforehand, so the
// floor's timed part holds nothing but statements, while ours works from the menu itself.
Saved saveVariant(Window& win)
{
    // The benchmark's prompts answer Yes to replacing.
    menu_store::Save_Variant(benchMenu(), QDate(2000, 1, 1), 1, 1); // there is something to replace
    double save = 0;
    const std::function<void()> ours = [] { menu_store::Save_Variant(benchMenu(), QDate(2000, 1, 1), 1, 1); };
    int rows = 0;
    // Dishes and their lines are kept apart: a dish carries an ID, and its product lines lie in
    // lines under that number.
    for (const BludoRef& d : benchMenu().rations.ration(1).bludo()) rows += benchMenu().lines.at(d->prods().ID.toInt()).Count();
    QList<QVariantList> values;
    for (const BludoRef& d : benchMenu().rations.ration(1).bludo())
        for (const BludoRef& l : benchMenu().lines.at(d->prods().ID.toInt())) {
            const clsProds& line = l->prods();
            // Eighteen values in the order of the insert's columns; a change here must be made
            // there too. Negative portions mean that none were given and go in as a typed null.
            values.append({line.Kod.toInt(), 250.0, d->prods().FullName, d->prods().SV, line.En, line.Brutto, line.Netto, line.ShortName,
                           line.FullName, line.ID, QStringLiteral("01.01.2000"), 1, d->prods().ID_Price, QStringLiteral("Основное меню"),
                           line.ID_MB, line.Num_Norm.toInt(), line.Num_In_Base,
                           d->prods().Portions < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(qint64(d->prods().Portions))});
        }
    // The dishes' nutrition is kept beside them: each line's composition looked up, a row per dish.
    // The rows hold what ours hold, worked out beforehand.
    QList<QList<int>> dishCodes;
    QList<QVariantList> eats;
    // Read once for all the dishes and passed along, since each dish needs the same losses.
    const nutrition::Values losses = nutrition::Cooking_Losses();
    for (const BludoRef& d : benchMenu().rations.ration(1).bludo()) {
        QList<int> codes;
        const colBludo& lines = benchMenu().lines.at(d->prods().ID.toInt());
        for (const BludoRef& l : lines) codes.append(l->prods().Kod.toInt());
        dishCodes.append(codes);
        const nutrition::Dish dish = nutrition::Dish_Nutrition(lines, losses);
        // The dish's number within the variant counts from 1, taken from how many rows are there
        // already.
        QVariantList row{QStringLiteral("01.01.2000"), 1, QStringLiteral("Основное меню"), int(eats.size()) + 1, d->prods().ID_Price,
                         d->prods().FullName};
        for (double v : dish.values) row.append(v);
        // The products without a known composition share one column, a name to a line.
        row.append(dish.missing.join(QLatin1Char('\n')));
        eats.append(row);
    }
    // The floors' statements, the same on both interfaces.
    QList<int> distinct;
    // Each code once, in order of first meeting. The composition query gets one mark for each, so
    // its text depends on this menu and is built below.
    for (const QList<int>& codes : dishCodes)
        for (int c : codes)
            if (!distinct.contains(c)) distinct.append(c);
    QVariantList distinctBinds;
    for (int c : distinct) distinctBinds.append(c);
    QStringList eatColumns{"\"Date\"", "\"ID_Real\"", "\"NameMenu\"", "\"Номер\"", "\"Code_Dish\"", "\"NameBl\""};
    // The columns follow the nutrients' own order, the same in which the values were appended
    // above. The row has six columns before them and one after.
    for (int n = 0; n < nutrition::Count; ++n) eatColumns.append(QString("\"%1\"").arg(nutrition::column(nutrition::Nutrient(n))));
    eatColumns.append("\"Нет_Состава\"");
    const QString where = " WHERE \"ID_Real\" = ? AND \"Date\" = ? AND \"NameMenu\" = ?";
    // Filled by position: the texts have to stand in the order in which the members are named, and
    // the two structs of prepared statements further down repeat that order.
    const struct {
        QString composition, delEats, insEats, exists, del, ins, count;
    } sql{QString("SELECT * FROM \"%1\" WHERE \"Код\" IN (%2)").arg(schema::NutritionTable, QStringList(distinct.size(), "?").join(", ")),
          QString("DELETE FROM \"%1\" WHERE \"Date\" = ? AND \"ID_Real\" = ? AND \"NameMenu\" = ?").arg(schema::MenuNutritionTable),
          QString("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(schema::MenuNutritionTable, eatColumns.join(", "), QStringList(eatColumns.size(), "?").join(", ")),
          "SELECT \"ID\" FROM \"Menu\"" + where + " LIMIT 1",
          "DELETE FROM \"Menu\"" + where,
          "INSERT INTO \"Menu\" (\"KodProd\", \"Out\", \"NameBl\", \"Kol\", \"Price\", \"Brutto\", \"Netto\", \"SN\", \"FN\", \"BaseName\", \"Date\", "
          "\"ID_Real\", \"Code_Dish\", \"NameMenu\", \"Реестр_Код\", \"Код_Карты\", \"Код_Калькуляции\", \"Порции\") "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          "SELECT count(*) FROM \"Menu\"" + where};
    // The same three facts in two orders, because the marks stand differently: point, date, name
    // for the menu's statements, and date, point, name for the deletion of the nutrition rows.
    const QVariantList key{1, QStringLiteral("01.01.2000"), QStringLiteral("Основное меню")};
    const QVariantList eatsKey{QStringLiteral("01.01.2000"), 1, QStringLiteral("Основное меню")};
    // One save: the same steps on either interface (run: bind and step one statement).
    auto saveWith = [&](auto& run, auto& st, const auto& begin, const auto& commit) {
        // Asked twice: first outside the transaction, then again under the write lock, where
        // nobody can change the answer any more before the old rows are deleted.
        run(st.exists, key);
        begin();
        run(st.exists, key);
        run(st.del, key);
        for (const QVariantList& v : values) run(st.ins, v);
        run(st.count, key);
        // The compositions are read in one statement and not a product at a time; over a network
        // that saves a round trip for each.
        run(st.composition, distinctBinds);
        run(st.delEats, eatsKey);
        for (const QVariantList& v : eats) run(st.insEats, v);
        commit();
    };
    // On the server: the same statements on libpq, prepared once, one transaction.
    auto serverFloor = [&] {
        // The two sessions and their statements are made ahead of the turns and serve all seven
        // runs.
        PgSession d(db::engine::schemaFor(paths().NameBase)), p(db::engine::schemaFor(paths().dbProd));
        struct Named {
            PgSession* s;
            QByteArray name;
        };
        struct {
            Named composition, delEats, insEats, exists, del, ins, count;
        } st{{&p, p.prepare(sql.composition)}, {&d, d.prepare(sql.delEats)}, {&d, d.prepare(sql.insEats)}, {&d, d.prepare(sql.exists)},
             {&d, d.prepare(sql.del)},         {&d, d.prepare(sql.ins)},     {&d, d.prepare(sql.count)}};
        // The rows go in 500 to a statement (of as many values), sent at the commit.
        struct Batch {
            // head ends after "VALUES " and tuple is the bracketed marks, so a statement for three
            // rows is the head and three tuples joined by commas.
            QString head, tuple;
            std::vector<QVariantList> rows;
            std::map<int, QByteArray> prepared; // by the number of rows
        };
        const auto batchOf = [](const QString& one) {
            // The text searched for has nine characters, the last of them the bracket, so at + 8
            // is where the tuple begins.
            const qsizetype at = one.lastIndexOf(" VALUES (");
            return Batch{one.left(at + 8), one.mid(at + 8), {}, {}};
        };
        Batch lines = batchOf(sql.ins), dishes = batchOf(sql.insEats);
        auto run = [&](const Named& n, const QVariantList& v) {
            // Told apart by name alone, though names are unique only within a session. The reading
            // session has the single statement s1, and s1 of the writing session is the deletion
            // of the nutrition rows. Were an insert prepared first there, the composition query
            // would be taken for it and queued.
            if (n.name == st.ins.name) return lines.rows.push_back(v);
            if (n.name == st.insEats.name) return dishes.rows.push_back(v);
            PQclear(n.s->run(n.name, v));
        };
        const auto flush = [&](Batch& b) {
            // 2,010 rows go as four statements of 500 rows and one of 10. At 18 values to a row,
            // 500 rows are 9,000 parameters, within the 65,535 that the protocol allows.
            for (size_t first = 0; first < b.rows.size(); first += 500) {
                const int n = int(std::min<size_t>(500, b.rows.size() - first));
                // An empty name means that this number of rows has not been met yet. Later runs
                // find the statement ready, because the batches outlive a single run.
                QByteArray& name = b.prepared[n];
                if (name.isEmpty()) {
                    QStringList tuples;
                    for (int i = 0; i < n; ++i) tuples.append(b.tuple);
                    name = d.prepare(b.head + tuples.join(", "));
                }
                QVariantList all;
                for (int i = 0; i < n; ++i) all += b.rows[first + size_t(i)];
                PQclear(d.run(name, all));
            }
            // Emptied for the next run, which queues its rows anew; left in place they would be
            // inserted again.
            b.rows.clear();
        };
        const auto [o, f] = byTurns(7, ours, [&] {
            // The queued rows are sent before the commit and in the same transaction, so replacing
            // the variant stays one whole.
            saveWith(run, st, [&] { d.beginWrite(); }, [&] {
                flush(lines);
                flush(dishes);
                d.exec("COMMIT");
            });
        });
        // Handed out through the captured variable, while the floor's time is the return value.
        save = o;
        return f;
    };
    // The floor on SQLite's own interface: the same statements prepared once, one transaction.
    auto fileFloor = [&] {
        sqlite3 *d = nullptr, *p = nullptr;
        sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &d, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_open_v2(QFile::encodeName(file(paths().dbProd)).constData(), &p, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(d, 5000);
        // Asked for on the writing connection alone; the products' connection only reads.
        keepAsOurs(d, file(paths().NameBase));
        std::vector<sqlite3_stmt*> all;
        auto prep = [&](sqlite3* h, const QString& text) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, text.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) qFatal("%s: %s", qPrintable(text), sqlite3_errmsg(h));
            all.push_back(st);
            return st;
        };
        struct {
            sqlite3_stmt *composition, *delEats, *insEats, *exists, *del, *ins, *count;
        } st{prep(p, sql.composition), prep(d, sql.delEats), prep(d, sql.insEats), prep(d, sql.exists), prep(d, sql.del), prep(d, sql.ins), prep(d, sql.count)};
        auto run = [](sqlite3_stmt* s, const QVariantList& v) {
            for (int i = 0; i < v.size(); ++i) {
                const QVariant& x = v[i];
                // Tested first, because a null value still has a type: the missing portions are a
                // null of type LongLong and would go in as 0 by the whole-number branch.
                if (x.isNull()) sqlite3_bind_null(s, i + 1);
                else if (x.typeId() == QMetaType::Double) sqlite3_bind_double(s, i + 1, x.toDouble());
                else if (x.typeId() == QMetaType::Int || x.typeId() == QMetaType::LongLong) sqlite3_bind_int64(s, i + 1, x.toLongLong());
                else {
                    const QString t = x.toString();
                    // Bound as UTF-16, the form QString already holds. The length is in bytes, two
                    // for each unit.
                    sqlite3_bind_text16(s, i + 1, t.utf16(), int(t.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                }
            }
            // Runs to the end, so a query's rows are all fetched and a change is carried out; the
            // rows themselves are not kept.
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            sqlite3_reset(s);
        };
        const auto [o, t] = byTurns(7, ours, [&] {
            saveWith(run, st, [&] { sqlite3_exec(d, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); },
                     [&] { sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr); });
        });
        save = o;
        // Finalized first, as a connection with live statements does not close.
        for (sqlite3_stmt* s : all) sqlite3_finalize(s);
        sqlite3_close(d);
        sqlite3_close(p);
        return t;
    };
    double saveFloor = 0;
    if (db::engine::onServer()) {
        saveFloor = serverFloor();
    } else {
        saveFloor = fileFloor();
    }
    return {save, saveFloor, rows};
}

// A day's menu of 200 dishes composed in the window, against costing the same dishes well.
void composeDay(Bases& b, Window& win, const char* what)
{
    // The register is emptied before each run, so each composing numbers its 200 dishes from the
    // start. compose() clears the menu itself, and that is part of the measured time.
    const double ours = median(3, [&] { b.resetRegister(0); }, [&] { win.compose(200); });
    // Works with either floor, since both offer cost(); the register is emptied for them as well.
    auto day = [&](auto& f) {
        return median(3, [&] { b.resetRegister(0); }, [&] {
            // Builds the names as Bases did, with the one dish at index 100 under its own name.
            for (int d = 0; d < 200; ++d) f.cost(d % 200 == 100 ? Dish : QString("Блюдо %1").arg(d, 3, 10, QChar('0')));
        });
    };
    double floor = 0;
    if (db::engine::onServer()) {
        PgCostingFloor f;
        floor = day(f);
    } else {
        SqliteCostingFloor f;
        floor = day(f);
    }
    // The window does more than the costing, so no ratio is set as the goal, only that the time
    // grows in step with the dishes.
    row(what, ours, floor, "linear");
}


// The day's requisition of 200 dishes of 30 lines, 250 portions each, from the menu composed,
// beside a floor that sums the same saved rows per product in one statement.
void requisitionOfTheDay()
{
    // Must run while the menu composed in the window is still there. The portions are set on
    // variant 1 and stay on its dishes, so a later save of the same menu stores them as well.
    for (const BludoRef& b : benchMenu().rations.ration(1).bludo()) b->prods().Portions = 250;
    menu_store::Save_Variant(benchMenu(), QDate(2000, 1, 3), 1, 1);
    // The floor sums the same menu in memory, reads the products' names and their supplies'
    // units in one statement each, and sorts the products by name.
    sqlite3 *h = nullptr, *products = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(QFile::encodeName(file(paths().dbProd)).constData(), &products, SQLITE_OPEN_READONLY, nullptr);
    // Results are added up here and tested at the end, so the compiler cannot leave out work whose
    // result is unused. The other cases do the same.
    double sink = 0;
    QCollator byName(QLocale(QLocale::Russian, QLocale::Russia));
    // Together with the Russian locale this gives the names their dictionary order, which plain
    // character codes do not.
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    // Neither side changes anything stored, so no reset is passed.
    const auto [ours, floor] = byTurns(
        7, [&] { sink += requisition::Make(benchMenu(), QDate(2000, 1, 3), 1, "Столовая", {1}).total(); },
        [&] {
            struct Sum {
                // The factor starts at 1, so a product without a supply row is divided by 1 below
                // and stays in kilograms.
                double kg = 0, money = 0, factor = 1;
                QString name, unit;
            };
            QHash<int, Sum> sums;
            // A hash has no order of its own, so the codes are also kept in the order they were
            // first met.
            QList<int> order;
            for (const BludoRef& d : benchMenu().rations.ration(1).bludo()) {
                const double portions = d->prods().Portions;
                for (const BludoRef& l : benchMenu().lines.at(d->prods().ID.toInt())) {
                    const int kod = l->prods().Kod.toInt();
                    auto it = sums.find(kod);
                    if (it == sums.end()) {
                        it = sums.insert(kod, {});
                        order.append(kod);
                    }
                    // Gross weight of one portion times the portions: 0.12 kg and 250 make 30 kg.
                    // The money below grows in the same way.
                    it->kg += l->prods().Brutto * portions;
                    it->money += l->prods().En * portions;
                }
            }
            QByteArray in;
            // One list of codes serves both queries. They are whole numbers from the menu, written
            // into the text without quoting.
            for (int k : order) in += (in.isEmpty() ? "" : ",") + QByteArray::number(k);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(products, "SELECT \"Код\", \"Имя2\" FROM dt010 WHERE \"Код\" IN (" + in + ")", -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // The text is fetched before its length: asking for it as UTF-16 may convert the
                // cell, and the byte count is then of the converted text. Half the bytes are the
                // characters.
                const void* t = sqlite3_column_text16(st, 1);
                sums[sqlite3_column_int(st, 0)].name = QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(st, 1) / 2);
            }
            sqlite3_finalize(st);
            // Sorted by product and then by age, so where a product has several supplies the
            // newest overwrites the others in the loop below.
            sqlite3_prepare_v2(h, "SELECT d.KodProd, u.Pref, u.Koef FROM dt102 d LEFT JOIN dt105 u ON u.ID = d.EdI WHERE d.KodProd IN (" + in +
                                      ") AND d.ID_Sel > 0 ORDER BY d.KodProd, d.rowid",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                Sum& sum = sums[sqlite3_column_int(st, 0)];
                const void* t = sqlite3_column_text16(st, 1);
                sum.unit = t ? QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(st, 1) / 2) : QString();
                sum.factor = sqlite3_column_type(st, 2) == SQLITE_NULL ? 1 : sqlite3_column_double(st, 2);
            }
            sqlite3_finalize(st);
            // Stable, so products of the same name stay in the order in which the menu brought
            // them up.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return byName.compare(sums[a].name, sums[b].name) < 0; });
            // Kilograms into the supply's unit: 30 kg with the gram's factor of 0.001 are 30,000
            // g.
            for (int k : order) sink += sums[k].money + sums[k].kg / sums[k].factor;
        });
    sqlite3_close(products);
    sqlite3_close(h);
    row("the day's requisition, 200 dishes x 250 portions", ours, floor, "<= 2");
    if (sink < 0) std::printf("%f\n", sink);
}

// The store's balances of 5,000 products valued by average cost, over a year of movements
// (a receipt and an issue of each product every few days, a million ledger rows), beside a
// floor that reads the same rows in the same index order and adds them up per product; at the year's end and in its
// middle (half the rows read), the ledger the same.
void storeBalances()
{
    Bases b(5000);
    // 200 rounds of 5,000 products are the million rows. A round is one day, on which each product
    // moves once.
    const int perProduct = 200;
    fill(file(paths().NameBase),
         "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"Number\", \"KodProd\", \"Qty\", \"Value\", \"Note\", \"Who\", \"At\") "
         "VALUES (?, 1, ?, ?, '', ?, ?, ?, '', 'бенчмарк', '2025-01-01T00:00:00')",
         5000 * perProduct, [&](sqlite3_stmt* s, int i) {
             // Day by day through the year, every product on each of its days.
             const int j = i / 5000, k = 1 + i % 5000;
             // Round 1 falls on day 1 of the count, round 100 on day 182, which is 2 July, and
             // round 199 on day 363, which is 30 December. The division drops the remainder, so
             // the dates stay within 2025.
             text(s, 1, QDate(2025, 1, 1).addDays(j * 365 / perProduct).toString(Qt::ISODate));
             text(s, 2, QString("Док %1").arg(j));
             text(s, 3, j % 2 ? "Расход" : "Приход");
             sqlite3_bind_int(s, 4, k);
             // Even rounds bring 10 and odd ones take 8, so a product gains 2 with each pair and
             // its balance does not fall below zero.
             sqlite3_bind_double(s, 5, j % 2 ? -8 : 10);
             // An issue is stored without a value. A receipt's price changes with the round, so
             // average cost has something to work out: product 3 in round 2 costs 10 + 3 + 2 = 15,
             // and its ten are worth 150.
             if (j % 2) sqlite3_bind_null(s, 6);
             else sqlite3_bind_double(s, 6, 10.0 * (10 + k % 500 + j % 7));
         });
    startup::Open_Bases();
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The rows up to the date in the order of the (store, date) index the program reads, each
    // added to its product as it comes: no sort, no grouping.
    sqlite3_prepare_v2(h, "SELECT \"KodProd\", \"Qty\", \"Value\" FROM \"Склад\" WHERE \"Store\" = 1 AND \"Date\" <= ?", -1, &st, nullptr);
    // Indexed by the product's code, with place 0 left empty. A plain array keeps the floor free
    // of hashing.
    std::vector<double> qty(5001), value(5001);
    double sink = 0;
    for (const QDate at : {QDate(2025, 12, 31), QDate(2025, 6, 30), QDate(2025, 1, 31)}) {
        const QByteArray day = at.toString(Qt::ISODate).toUtf8();
        const auto [ours, floor] = byTurns(
            3, [&] { sink += store::Balances(1, at, store::Method::Average).size(); },
            [&] {
                sqlite3_bind_text(st, 1, day.constData(), -1, SQLITE_TRANSIENT);
                // The arrays serve each run and each date, so they are cleared within the timed
                // part.
                std::fill(qty.begin(), qty.end(), 0.0);
                std::fill(value.begin(), value.end(), 0.0);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const int k = sqlite3_column_int(st, 0);
                    if (k < 0 || k > 5000) continue;
                    qty[size_t(k)] += sqlite3_column_double(st, 1);
                    // A null value, as the issues have, reads as 0.0 and leaves the sum unchanged.
                    value[size_t(k)] += sqlite3_column_double(st, 2);
                }
                sqlite3_reset(st);
                sink += qty[1] + value[1];
            });
        row(qPrintable(at.month() == 12  ? QString("store balances, 5,000 products, a year, 1,000,000 rows")
                       : at.month() == 6 ? QString("the same at mid-year (half the rows read)")
                                         : QString("the same at January's end (a twelfth read)")),
            ours, floor, "<= 2");
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    if (sink < 0) std::printf("%f\n", sink);
}

// A 20-day cycle of five dishes a day (30 lines each) laid on a school year, 01.09.2026 to
// 31.05.2027 on five days a week (195 days), and every day's menu made from it: each dish costed
// and numbered in the card register, each meal saved as a variant with its dishes' values. The
// floor lays the same rows on sqlite3 itself, costs each dish as the costing floor does (the
// register's row written), and writes each variant's rows and values in one transaction.
void cycleYear()
{
    Bases b(1000);
    startup::Open_Bases();
    cycle::Cycle c;
    c.name = "Год";
    c.group = "7-11 лет";
    c.length = 20;
    c.point = 1;
    for (int n = 1; n <= 20; ++n) {
        cycle::Day d{n, {}};
        // Two breakfast and three lunch dishes. The names run through 0 to 99 exactly once in the
        // 20 days: day 1 has 5 to 9, day 20 has 0 to 4. None is the dish at index 100, which goes
        // by another name.
        for (int k = 0; k < 5; ++k)
            d.dishes.append({k < 2 ? "Завтрак" : "Обед", k < 2 ? "гор.блюдо" : "1 блюдо", "Сборник", "",
                             QString("Блюдо %1").arg((n * 5 + k) % 100, 3, 10, QChar('0')), "250"});
        c.days.append(d);
    }
    QString why;
    // Saved before the turns, because the laid days refer to the cycle by c.id.
    if (!cycle::Save(c, &why)) qFatal("cycle not saved: %s", qPrintable(why));
    const QDate from(2026, 9, 1), to(2027, 5, 31);
    const QList<int> weekdays{1, 2, 3, 4, 5};
    int days = 0;
    // The order matters: the days are laid and kept first, then a menu is made for each of them.
    const std::function<void()> ours = [&] {
        const QList<QPair<QDate, int>> laid = cycle::Lay(c, from, to, weekdays, {});
        QString w;
        if (!cycle::Keep_Laid(c, from, to, laid, &w)) qFatal("not laid: %s", qPrintable(w));
        days = int(laid.size());
        for (const auto& [date, number] : laid) {
            // A fresh menu for each day, so the dishes of one day do not pile up on the next.
            Menu m;
            if (!cycle::Make_Day(c, number, date, 1, m, true).done) qFatal("no menu on %s", qPrintable(date.toString()));
        }
    };
    // The floor's statements, prepared once.
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    // The costing floor below has a connection of its own to this file, so the floor itself holds
    // two on it besides the program's.
    sqlite3_busy_timeout(h, 5000);
    keepAsOurs(h, file(paths().NameBase));
    sqlite3* ph = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().dbProd)).constData(), &ph, SQLITE_OPEN_READONLY, nullptr);
    const auto prep = [](sqlite3* db, const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
        return st;
    };
    // Clears what the run before laid between the two dates, so that a repeated run ends with the
    // same days and not with double ones.
    sqlite3_stmt* delLaid = prep(h, QString("DELETE FROM \"%1\" WHERE \"Цикл\" = ? AND \"Дата\" >= ? AND \"Дата\" <= ?").arg(schema::CycleDaysTable));
    sqlite3_stmt* insLaid =
        prep(h, QString("INSERT INTO \"%1\" (\"ID_Real\", \"Цикл\", \"Дата\", \"День\") VALUES (?, ?, ?, ?)").arg(schema::CycleDaysTable));
    const QString where = " WHERE \"ID_Real\" = ? AND \"Date\" = ? AND \"NameMenu\" = ?";
    sqlite3_stmt* delMenu = prep(h, "DELETE FROM \"Menu\"" + where);
    sqlite3_stmt* insMenu = prep(h, "INSERT INTO \"Menu\" (\"KodProd\", \"Out\", \"NameBl\", \"Kol\", \"Price\", \"Brutto\", \"Netto\", \"SN\", \"FN\", "
                                    "\"BaseName\", \"Date\", \"ID_Real\", \"Code_Dish\", \"NameMenu\", \"Реестр_Код\", \"Код_Карты\", "
                                    "\"Код_Калькуляции\", \"Порции\") VALUES (?, 250, ?, ?, ?, ?, ?, '', '', 'bl_001', ?, 1, '', ?, ?, ?, ?, NULL)");
    QStringList eatColumns{"\"Date\"", "\"ID_Real\"", "\"NameMenu\"", "\"Номер\"", "\"Code_Dish\"", "\"NameBl\""};
    for (int n = 0; n < nutrition::Count; ++n) eatColumns.append(QString("\"%1\"").arg(nutrition::column(nutrition::Nutrient(n))));
    eatColumns.append("\"Нет_Состава\"");
    sqlite3_stmt* delEats = prep(h, QString("DELETE FROM \"%1\" WHERE \"Date\" = ? AND \"ID_Real\" = ? AND \"NameMenu\" = ?").arg(schema::MenuNutritionTable));
    sqlite3_stmt* insEats = prep(h, QString("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                        .arg(schema::MenuNutritionTable, eatColumns.join(", "), QStringList(eatColumns.size(), "?").join(", ")));
    QStringList compColumns;
    for (int n = 0; n < nutrition::Count; ++n) compColumns.append(QString("\"%1\"").arg(nutrition::column(nutrition::Nutrient(n))));
    sqlite3_stmt* comp = prep(ph, QString("SELECT %1 FROM \"%2\" WHERE \"Код\" = ?").arg(compColumns.join(", "), schema::NutritionTable));
    // Takes bytes already in UTF-8 and hides the function of the same name outside, which takes a
    // QString.
    const auto text = [](sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); };
    const auto step = [](sqlite3_stmt* st) {
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    SqliteCostingFloor costing;
    const std::function<void()> floor = [&] {
        QList<QPair<QDate, int>> laid;
        int n = 0;
        // Monday to Friday, numbered in turn from 1 to 20, so the 21st school day is day 1 of the
        // cycle again.
        for (QDate d = from; d <= to; d = d.addDays(1))
            if (d.dayOfWeek() <= 5) laid.append({d, n++ % 20 + 1});
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(delLaid, 1, c.id);
        // ISO dates sort as text in the order of the calendar, which the two comparisons in the
        // deletion rely on.
        text(delLaid, 2, from.toString(Qt::ISODate).toUtf8());
        text(delLaid, 3, to.toString(Qt::ISODate).toUtf8());
        step(delLaid);
        for (const auto& [d, number] : laid) {
            sqlite3_bind_int(insLaid, 1, 1);
            sqlite3_bind_int64(insLaid, 2, c.id);
            text(insLaid, 3, d.toString(Qt::ISODate).toUtf8());
            sqlite3_bind_int(insLaid, 4, number);
            step(insLaid);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        std::vector<std::pair<int, double>> lines;
        for (const auto& [d, number] : laid) {
            // The menus keep their dates with the day first, unlike the laid days just written.
            const QByteArray date = d.toString("dd.MM.yyyy").toUtf8();
            for (const QString& meal : {QString("Завтрак"), QString("Обед")}) {
                QList<std::pair<QString, std::vector<std::pair<int, double>>>> dishes;
                QList<double> costs;
                for (const cycle::Dish& x : c.days[number - 1].dishes) {
                    if (x.meal != meal) continue;
                    // Costed before the transaction on h begins. cost() takes the write lock on
                    // its own connection, so with h already holding it the call would wait out its
                    // five seconds and store nothing.
                    costs.append(costing.cost(x.name, &lines));
                    // costs and dishes grow together and are matched by position further down.
                    dishes.append({x.name, lines});
                }
                const QByteArray variant = meal.toUtf8();
                sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_bind_int(delMenu, 1, 1);
                text(delMenu, 2, date);
                text(delMenu, 3, variant);
                step(delMenu);
                text(delEats, 1, date);
                sqlite3_bind_int(delEats, 2, 1);
                text(delEats, 3, variant);
                step(delEats);
                // Counts from 0 to find the dish's cost; the stored numbers are one higher.
                int place = 0;
                for (const auto& [name, rows] : dishes) {
                    const QByteArray dish = name.toUtf8();
                    std::array<double, nutrition::Count> values{};
                    for (const auto& [kod, brutto] : rows) {
                        sqlite3_bind_int(insMenu, 1, kod);
                        text(insMenu, 2, dish);
                        sqlite3_bind_double(insMenu, 3, costs[place]);
                        sqlite3_bind_double(insMenu, 4, costs[place]);
                        sqlite3_bind_double(insMenu, 5, brutto);
                        sqlite3_bind_double(insMenu, 6, brutto);
                        text(insMenu, 7, date);
                        text(insMenu, 8, variant);
                        sqlite3_bind_int(insMenu, 9, place + 1);
                        sqlite3_bind_int(insMenu, 10, place + 1);
                        sqlite3_bind_int(insMenu, 11, 1);
                        step(insMenu);
                        // The product's composition is looked up once for each line, even when
                        // several dishes share the product.
                        sqlite3_bind_int(comp, 1, kod);
                        if (sqlite3_step(comp) == SQLITE_ROW)
                            for (int k = 0; k < nutrition::Count; ++k) values[size_t(k)] += sqlite3_column_double(comp, k) * brutto * 10;
                        sqlite3_reset(comp);
                    }
                    text(insEats, 1, date);
                    sqlite3_bind_int(insEats, 2, 1);
                    text(insEats, 3, variant);
                    // Raised here, once the dish's lines are written: the row gets the number
                    // counted from 1, and the next dish finds its own cost.
                    sqlite3_bind_int(insEats, 4, ++place);
                    text(insEats, 5, "");
                    text(insEats, 6, dish);
                    // Parameters 1 to 6 are the date, point, variant, number, code and name, so
                    // the nutrients start at 7 and the column after them is 7 + Count.
                    for (int k = 0; k < nutrition::Count; ++k) sqlite3_bind_double(insEats, 7 + k, values[size_t(k)]);
                    text(insEats, 7 + nutrition::Count, "");
                    step(insEats);
                }
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            }
        }
    };
    // No reset is passed: the laid days and the menus replace what the run before left, while the
    // card register goes on growing.
    const auto [ours1, floor1] = byTurns(3, ours, floor);
    row(qPrintable(QString("lay a 20-day cycle on a school year (%1 days), make each menu").arg(days)), ours1, floor1, "<= 2");
    for (sqlite3_stmt* st : {delLaid, insLaid, delMenu, insMenu, delEats, insEats, comp}) sqlite3_finalize(st);
    sqlite3_close(h);
    sqlite3_close(ph);
}

// A school's 20-day cycle of five dishes a day (30 lines each) checked against the norms, as
// the window checks it while it is composed: once from the bases, then again after one dish is
// changed (the lookup kept, so only the changed dish is read). The floor reads the same dishes'
// lines and their products' compositions on sqlite3 itself, keeps them in memory, and works out
// the same figures: every nutrient of each meal and day against each need of the norms at the
// meal's share and the day's, the energy shares, the portions, with a finding's text for each
// figure outside its band; after the change it reads the changed dish alone.
void cycleCheck(int length = 20)
{
    // A length of 195 checks a school year as one cycle. The dish names still come from the same
    // 100, so the readings stay the same and the figures to work out grow.
    Bases b(1000);
    fill(file(paths().dbProd), "INSERT INTO \"Состав_Продуктов\" (\"Код\", \"Белки\", \"Жиры\", \"Углеводы\", \"Ккал\", \"A\", \"B1\", \"B2\", \"PP\", \"C\", "
                               "\"Ca\", \"Mg\", \"P\", \"Fe\") VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 1, 10, 5, 20, 0.5)",
         1000, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i + 1);
             sqlite3_bind_double(s, 2, 1 + i % 20);
             sqlite3_bind_double(s, 3, 0.5 + i % 7);
             sqlite3_bind_double(s, 4, 3 + i % 60);
         });
    // The losses in cooking are set to zero, so the floor may leave them out of its sums and still
    // reach the program's figures.
    for (const char* n : {"Белки", "Жиры", "Углеводы", "Ккал", "A", "B1", "B2", "PP", "C", "Ca", "Mg", "P", "Fe"})
        settings::Reg_Save(settings::Calc, QString("Потери_") + n, "0");
    startup::Open_Bases();
    QStringList faults;
    // The norms file that comes with the program; without it there is nothing to check against, so
    // the run ends.
    const std::optional<norms::Table> t = norms::Read_File(norms::Shipped_File(), &faults);
    if (!t) qFatal("no norms: %s", qPrintable(faults.join("; ")));
    cycle::Cycle c;
    c.name = "Бенчмарк";
    c.group = "7-11 лет";
    c.length = length;
    for (int n = 1; n <= length; ++n) {
        cycle::Day d{n, {}};
        for (int k = 0; k < 5; ++k)
            d.dishes.append({k < 2 ? "Завтрак" : "Обед", k < 2 ? "гор.блюдо" : "1 блюдо", "Сборник", "",
                             QString("Блюдо %1").arg((n * 5 + k) % 100, 3, 10, QChar('0')), "250"});
        c.days.append(d);
    }
    // The norms as the floor keeps them: each need by nutrient, each meal's share, each course's portion.
    constexpr int N = nutrition::Count;
    std::array<std::optional<norms::Band>, N> need{};
    // Takes from the table the needs that name a nutrient known to the program, for the cycle's
    // own age group. A nutrient without a norm stays empty and is passed over later.
    for (const norms::Row& r : t->rows)
        if (r.section == norms::Need)
            if (const auto n = norms::Nutrient_Of(r.indicator)) need[*n] = t->band(norms::Need, r.indicator, c.group);
    QHash<QString, norms::Band> share, portion;
    // Looked up ahead of the turns, so that the floor's timed part holds the reading and the
    // arithmetic but no search in the norms.
    for (const QString& m : cycle::Meals()) share.insert(m, t->band(norms::Share, m, c.group));
    for (const QString& sec : {QString("гор.блюдо"), QString("1 блюдо")}) portion.insert(sec, t->band(norms::Portion, sec, c.group));
    sqlite3 *rh = nullptr, *ph = nullptr;
    sqlite3_open(QFile::encodeName(file(paths().NameBlBase)).constData(), &rh);
    sqlite3_open(QFile::encodeName(file(paths().dbProd)).constData(), &ph);
    sqlite3_stmt *lines = nullptr, *comp = nullptr;
    sqlite3_prepare_v2(rh, "SELECT l14, l18, l15, l2 FROM bl_001 WHERE l1 = ?", -1, &lines, nullptr);
    // Every nutrient the program keeps, as ours reads them.
    QStringList compColumns;
    for (int n = 0; n < nutrition::Count; ++n) compColumns.append(QString("\"%1\"").arg(nutrition::column(nutrition::Nutrient(n))));
    sqlite3_prepare_v2(ph, QString("SELECT %1 FROM \"Состав_Продуктов\" WHERE \"Код\" = ?").arg(compColumns.join(", ")).toUtf8().constData(), -1, &comp, nullptr);
    // The products kept out of children's food, read once a check as ours reads them.
    sqlite3_stmt* forbiddenRead = nullptr;
    sqlite3_prepare_v2(ph, QString("SELECT \"Код\", \"%1\" FROM dt010 WHERE \"%1\" <> ''").arg(schema::ForbiddenForChildren).toUtf8().constData(), -1,
                       &forbiddenRead, nullptr);
    QHash<int, QString> forbidden;
    QStringList named;
    const auto readForbidden = [&] {
        forbidden.clear();
        while (sqlite3_step(forbiddenRead) == SQLITE_ROW)
            forbidden.insert(sqlite3_column_int(forbiddenRead, 0), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(forbiddenRead, 1))));
        sqlite3_reset(forbiddenRead);
    };
    // The kind of a row is compared in its coded form, so that column need not be decoded for each
    // row.
    const QString bld = recipe::Code_Str("bld");
    using Values = std::array<double, N>;
    // What one portion of a dish gives, by name, and below it each product's composition by code.
    // Whether these two are empty makes the difference between the first check and the later ones.
    QHash<QString, Values> dishes;
    QHash<int, Values> products;
    const auto readDish = [&](const QString& name) {
        Values total{};
        double own = 0;
        const QByteArray coded = recipe::Code_Str(name).toUtf8();
        // SQLITE_STATIC makes no copy: coded has to live until the rows are read, which it does as
        // a local of this function.
        sqlite3_bind_text(lines, 1, coded.constData(), -1, SQLITE_STATIC);
        while (sqlite3_step(lines) == SQLITE_ROW) {
            const auto cell = [&](int i) { return recipe::Set_Str(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, i)))); };
            // The header row supplies the dish's output and nothing else, so it leaves the loop
            // before the product columns are read.
            if (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, 2))) == bld) {
                own = helpers::Sum_Out(cell(3));
                continue;
            }
            const int code = cell(0).toInt();
            const double net = helpers::Typed_Num(cell(1));
            if (const auto f = forbidden.constFind(code); f != forbidden.constEnd()) named.append(name + QStringLiteral(": ") + *f);
            auto it = products.find(code);
            // A product is read once however many dishes use it. One without a composition is kept
            // as zeros and so is not asked for again.
            if (it == products.end()) {
                Values v{};
                sqlite3_bind_int(comp, 1, code);
                if (sqlite3_step(comp) == SQLITE_ROW)
                    for (int k = 0; k < N; ++k) v[k] = sqlite3_column_double(comp, k);
                sqlite3_reset(comp);
                it = products.insert(code, v);
            }
            // The net weight is in kilograms and the composition is for 100 grams, hence the 10:
            // 0.1 kg of something with 5 in 100 grams gives 5 * 0.1 * 10 = 5.
            for (int k = 0; k < N; ++k) total[k] += (*it)[k] * net * 10;
        }
        sqlite3_reset(lines);
        // Energy is worked out from the sums at 4, 9 and 4 for each gram of protein, fat and
        // carbohydrate, replacing what was added from the column. It has to come after the loop
        // and before the scaling.
        total[nutrition::Energy] = total[nutrition::Proteins] * 4 + total[nutrition::Fats] * 9 + total[nutrition::Carbs] * 4;
        // From the recipe's own output to the portion of 250: an output of 300 gives a factor of
        // 0.83. A dish without a known output is taken as it stands, which also avoids a division
        // by zero.
        const double scale = own > 0 ? 250 / own : 1;
        for (double& v : total) v *= scale;
        dishes.insert(name, total);
    };
    QStringList said;
    // low and high are percentages of the day's need: a meal's share, or the sum of the shares
    // when a whole day is judged.
    const auto against = [&](const Values& v, double low, double high, const QString& where) {
        for (int k = 0; k < N; ++k) {
            if (!need[k] || !need[k]->known()) continue;
            // A need of 60 to 80 at a share of 20 to 25 percent gives a band of 12 to 20 with its
            // middle at 16. A value of 24 lies outside and is reported as 50 percent above the
            // middle.
            const double lo = *need[k]->low * low / 100, hi = *need[k]->high * high / 100, mid = (lo + hi) / 2;
            const double deviation = mid > 0 ? (v[k] - mid) / mid * 100 : 0;
            if (v[k] < lo || v[k] > hi)
                said.append(where + nutrition::caption(nutrition::Nutrient(k)) + QLatin1Char(' ') + cycle::Shown(v[k]) + QStringLiteral(" вне нормы ") +
                            cycle::Shown(lo) + QStringLiteral("–") + cycle::Shown(hi) + QStringLiteral(" (") + cycle::Shown(deviation) + QStringLiteral(" %)"));
        }
    };
    double sink = 0;
    const auto floorCheck = [&] {
        said.clear();
        for (const cycle::Day& d : c.days) {
            Values day{};
            double low = 0, high = 0;
            const QString where = QStringLiteral("День ") + QString::number(d.number);
            for (const QString& meal : cycle::Meals()) {
                Values m{};
                bool any = false;
                for (const cycle::Dish& x : d.dishes) {
                    if (x.meal != meal) continue;
                    any = true;
                    // Reads a dish only when it is not yet known. The first check empties the
                    // store beforehand, the later one takes out a single dish.
                    if (!dishes.contains(x.name)) readDish(x.name);
                    const Values& v = dishes[x.name];
                    for (int k = 0; k < N; ++k) m[k] += v[k];
                    const norms::Band p = portion.value(x.section);
                    // The portion is 250 for each dish of this cycle, so the number itself is
                    // compared with the band for the dish's section.
                    if (p.known() && (250 < *p.low || 250 > *p.high)) said.append(where + QStringLiteral(": порция ") + x.name);
                }
                if (!any) continue;
                const norms::Band sh = share.value(meal);
                // A meal without a share in the norms is left out of the day's total as well; its
                // food would otherwise be judged against a band that does not allow for it.
                if (!sh.known()) continue;
                // The day's band grows with the meals actually present: shares of 20 to 25 and 30
                // to 35 percent let the day be judged at 50 to 60 percent of the need.
                low += *sh.low;
                high += *sh.high;
                // The meal's energy as a percentage of the middle of the day's need.
                const double energyShare = m[nutrition::Energy] / need[nutrition::Energy]->middle() * 100;
                if (energyShare < *sh.low || energyShare > *sh.high) said.append(where + QStringLiteral(", ") + meal + QStringLiteral(": доля энергии ") + cycle::Shown(energyShare));
                against(m, *sh.low, *sh.high, where + QStringLiteral(", ") + meal + QStringLiteral(": "));
                for (int k = 0; k < N; ++k) day[k] += m[k];
            }
            against(day, low, high, where + QStringLiteral(": "));
        }
        return said.size();
    };
    // Cold: everything read.
    const auto [cold, coldFloor] = byTurns(
        5, [&] { sink += cycle::Check(c, *t, cycle::From_Bases()).findings.size(); },
        [&] {
            // Both stores are emptied inside the timed part, so each run starts from the bases
            // again.
            dishes.clear();
            products.clear();
            readForbidden();
            sink += floorCheck();
        });
    row(qPrintable(QString("check a %1-day cycle of %2 dishes, read from the bases").arg(length).arg(length * 5)), cold, coldFloor, "<= 2");
    if (length != 20) return;
    // One dish changed, the rest known.
    cycle::Lookup kept = cycle::From_Bases();
    // One untimed check on each side fills what it keeps, so the runs below start with the other
    // dishes known.
    cycle::Check(c, *t, kept);
    floorCheck();
    int turn = 0;
    const auto [changed, changedFloor] = byTurns(
        15,
        [&] {
            // Changes the third dish of the fifth day to a name outside the 0 to 99 that the cycle
            // uses. Ours runs first in each turn, so the floor then checks the cycle with the same
            // change.
            c.days[4].dishes[2].name = QString("Блюдо %1").arg(100 + turn++ % 99, 3, 10, QChar('0'));
            sink += cycle::Check(c, *t, kept).findings.size();
        },
        [&] {
            // Takes the dish out of the store, so the check that follows goes to the base for it.
            dishes.remove(c.days[4].dishes[2].name);
            sink += floorCheck();
        });
    row("check it again after one dish is changed", changed, changedFloor, "<= 2, < 50 ms");
    sqlite3_finalize(lines);
    sqlite3_finalize(comp);
    sqlite3_finalize(forbiddenRead);
    sqlite3_close(rh);
    sqlite3_close(ph);
    if (sink < 0) std::printf("%f\n", sink);
}

// Posting a day's issue of 1,000 products into a ledger of a year (365,000 rows: a receipt
// and an issue of each product every other day) and of ten years (3,650,000), then undoing
// it: what a posting reads must not grow with the ledger's age. The floor does the same on
// sqlite3 done well: for each product the last month's close and its month's rows, the row
// inserted, the close kept; all in one transaction, prepared once.
// The month's accumulating statement (0504038) of one store of fifty, each store with 300
// products received on each month's first and issued every day of a year: the store's own
// history of the issued products is read to value them (by average cost). The floor reads the
// same rows in one statement in the (store, product, date) index's order and values them as
// they come.
// A supplier's electronic invoice of 500 lines (format 5.03) read and matched: 250 lines by
// the supplier's code (matches kept before), 250 by the product's name, among 1,000 products.
// The floor makes one pass of Qt's stream reader taking the same attributes, adds up and checks
// the same sums, finds the supplier by its ИНН, reads the supplier's matches and every product's
// names on sqlite3 (prepared, one read transaction) and looks each line up.
void invoiceRead()
{
    Bases b(1000);
    startup::Open_Bases();
    // The only supplier in a fresh table, and the matches filled in below belong to supplier 1.
    fill(file(paths().NameBase), "INSERT INTO dt101 (l1, \"ИНН\", \"КПП\") VALUES ('Поставщик', '7701234560', '770101001')", 1, [](sqlite3_stmt*, int) {});
    fill(file(paths().NameBase), "INSERT INTO \"Сопоставления_Поставщиков\" (\"Поставщик\", \"Код\", \"Наименование\", \"KodProd\") VALUES (1, ?, '', ?)", 250,
         [](sqlite3_stmt* s, int i) {
             // Codes C-0 to C-249 lead to products 1 to 250, the same codes that the first half of
             // the invoice carries.
             text(s, 1, QString("C-%1").arg(i));
             sqlite3_bind_int(s, 2, i + 1);
         });
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Файл ИдФайл=\"ON_NSCHFDOPPR_bench\" ВерсФорм=\"5.03\">"
                                 "<Документ КНД=\"1115131\" Функция=\"СЧФДОП\"><СвСчФакт НомерДок=\"1\" ДатаДок=\"15.01.2026\"><СвПрод><ИдСв>"
                                 "<СвЮЛУч НаимОрг=\"Поставщик\" ИННЮЛ=\"7701234560\" КПП=\"770101001\"/></ИдСв></СвПрод></СвСчФакт><ТаблСчФакт>");
    double total = 0;
    for (int i = 0; i < 500; ++i) {
        // Quantities 1 to 17 and prices 10 to 59, so the lines differ. The first is 1 at 10: 10.00
        // without tax, 1.00 of tax, 11.00 in all.
        const double qty = 1 + i % 17, price = 10 + i % 50;
        const QString sum = QString::number(qty * price, 'f', 2), vat = QString::number(qty * price / 10, 'f', 2),
                      all = QString::number(qty * price * 1.1, 'f', 2);
        // Added up from the amounts as they are printed, rounded to two places. A total of the
        // unrounded products could differ from the sum of the lines by more than the check allows.
        total += all.toDouble();
        // The second half has no code and a name in capitals, "ПРОДУКТ 251", which meets "Продукт
        // 251" only after the case is folded.
        xml += QString("<СведТов НомСтр=\"%1\" НаимТов=\"%2\" ОКЕИ_Тов=\"166\" КолТов=\"%3\" ЦенаТов=\"%4\" СтТовБезНДС=\"%5\" НалСт=\"10%\" "
                       "СтТовУчНал=\"%6\"><СумНал><СумНал>%7</СумНал></СумНал><ДопСведТов КодТов=\"%8\"/></СведТов>")
                   .arg(i + 1)
                   .arg(i < 250 ? QString("Товар поставщика %1").arg(i) : QString("ПРОДУКТ %1").arg(i + 1))
                   .arg(qty)
                   .arg(QString::number(price, 'f', 2), sum, all, vat, i < 250 ? QString("C-%1").arg(i) : QString());
    }
    xml += QString("<ВсегоОпл СтТовУчНалВсего=\"%1\"/></ТаблСчФакт></Документ></Файл>").arg(QString::number(total, 'f', 2));
    // Turned into bytes once, outside the timing; both sides start from the same array.
    const QByteArray bytes = xml.toUtf8();
    double sink = 0;
    const std::function<void()> ours = [&] {
        QStringList faults;
        const std::optional<upd::Invoice> inv = upd::Parse(bytes, &faults);
        // A document not read or a line not matched ends the run, so a quick failure cannot pass
        // for a good time.
        if (!inv) qFatal("not read: %s", qPrintable(faults.join("; ")));
        const upd::Matched m = upd::Match(*inv);
        if (!m.faults.isEmpty()) qFatal("not matched: %s", qPrintable(m.faults.first()));
        sink += m.products.size();
    };
    sqlite3 *h = nullptr, *ph = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(QFile::encodeName(file(paths().dbProd)).constData(), &ph, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *bySeller = nullptr, *matches = nullptr, *names = nullptr;
    sqlite3_prepare_v2(h, "SELECT \"ID\", \"КПП\" FROM dt101 WHERE \"ИНН\" = ?", -1, &bySeller, nullptr);
    sqlite3_prepare_v2(h, "SELECT \"Код\", \"Наименование\", \"KodProd\" FROM \"Сопоставления_Поставщиков\" WHERE \"Поставщик\" = ?", -1, &matches, nullptr);
    sqlite3_prepare_v2(ph, "SELECT \"Код\", \"Имя\", \"Имя2\" FROM dt010", -1, &names, nullptr);
    const auto col = [](sqlite3_stmt* st, int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    const std::function<void()> floor = [&] {
        struct Row {
            QString name, code;
            double qty, price, sum, total;
        };
        std::vector<Row> rows;
        QString inn;
        QXmlStreamReader r(QString::fromUtf8(bytes));
        double all = 0, declared = 0;
        // A single pass works because of the order in the document: the element with the code lies
        // inside its line's element, so the code belongs to the row added last.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement) {
                const auto a = r.attributes();
                const auto n = r.name();
                if (n == QStringLiteral("СвЮЛУч")) inn = a.value(QStringLiteral("ИННЮЛ")).toString();
                else if (n == QStringLiteral("СведТов"))
                    rows.push_back({a.value(QStringLiteral("НаимТов")).toString(), {}, a.value(QStringLiteral("КолТов")).toDouble(),
                                    a.value(QStringLiteral("ЦенаТов")).toDouble(), a.value(QStringLiteral("СтТовБезНДС")).toDouble(),
                                    a.value(QStringLiteral("СтТовУчНал")).toDouble()});
                else if (n == QStringLiteral("ДопСведТов")) rows.back().code = a.value(QStringLiteral("КодТов")).toString();
                else if (n == QStringLiteral("ВсегоОпл")) declared = a.value(QStringLiteral("СтТовУчНалВсего")).toDouble();
            }
        for (const Row& row : rows) {
            // Quantity times price, rounded to two places, may differ from the stated amount by up
            // to 0.01.
            if (std::abs(std::round(row.qty * row.price * 100) / 100 - row.sum) > 0.01) qFatal("sum");
            all += row.total;
        }
        if (std::abs(all - declared) > 0.01) qFatal("total");
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        const QByteArray i = inn.toUtf8();
        sqlite3_bind_text(bySeller, 1, i.constData(), int(i.size()), SQLITE_STATIC);
        // 0 when the tax number is unknown. No matches are then found, and the first line with a
        // code ends the run.
        const int supplier = sqlite3_step(bySeller) == SQLITE_ROW ? sqlite3_column_int(bySeller, 0) : 0;
        sqlite3_reset(bySeller);
        QHash<QString, int> byCode;
        sqlite3_bind_int(matches, 1, supplier);
        while (sqlite3_step(matches) == SQLITE_ROW) byCode.insert(col(matches, 0), sqlite3_column_int(matches, 2));
        sqlite3_reset(matches);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        QHash<QString, int> byName;
        sqlite3_exec(ph, "BEGIN", nullptr, nullptr, nullptr);
        // Each product goes in under both of its names, folded and with its spaces evened out just
        // as the invoice's names are when they are looked up.
        while (sqlite3_step(names) == SQLITE_ROW)
            for (int c : {1, 2}) byName.insert(helpers::Folded_Name(col(names, c)).simplified(), sqlite3_column_int(names, 0));
        sqlite3_reset(names);
        sqlite3_exec(ph, "COMMIT", nullptr, nullptr, nullptr);
        for (const Row& row : rows) {
            // The supplier's code decides where there is one, and the name is tried only without
            // it. Product codes begin at 1, so 0 stands for not found.
            const int k = !row.code.isEmpty() ? byCode.value(row.code) : byName.value(helpers::Folded_Name(row.name).simplified());
            if (!k) qFatal("no product for %s", qPrintable(row.name));
            sink += k;
        }
    };
    const auto [o, f] = byTurns(15, ours, floor);
    row("read and match a 500-line electronic invoice, 1,000 products", o, f, "<= 2");
    for (sqlite3_stmt* st : {bySeller, matches, names}) sqlite3_finalize(st);
    sqlite3_close(h);
    sqlite3_close(ph);
    if (sink < 0) std::printf("%f\n", sink);
}

// The orders for a month of saved menus (30 days, 10 dishes of 30 lines a day, 100 portions
// each) among 1,000 products: each day's needs, less the store's holding, by supplier and
// delivery day in whole packs. The floor reads the same saved rows of each day on sqlite3 (one
// read transaction, prepared), adds up each product's gross times portions, reads each
// product's latest supplier, the terms and the holding, and makes the same deliveries and packs.
void orderMonth()
{
    Bases b(1000);
    startup::Open_Bases();
    Menu_Names() = {"Обед"};
    const QDate from(2026, 3, 1), to(2026, 3, 30);
    // Day 1 takes dishes 10 to 19 and day 10 takes 0 to 9, so in 30 days each of the 100 dishes
    // comes up three times.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        Menu m;
        m.reset(QStringList{"Обед"});
        for (int k = 0; k < 10; ++k) {
            double out = 0;
            Add_Bludo_To_Menu(m, QString("Блюдо %1").arg((d.day() * 10 + k) % 100, 3, 10, QChar('0')), "bl_001", out, 1, 1, QString(), false);
            // The dish just added is the last one, and items count from 1. The portions have to be
            // set before the save below, since the orders work from the stored rows.
            m.rations.ration(1).bludo().Item(m.rations.ration(1).bludo().Count())->prods().Portions = 100;
        }
        if (!menu_store::Save_Variant(m, d, 1, 1)) qFatal("menu not saved");
    }
    // Packs of 5 and two days' keeping for every tenth product.
    fill(file(paths().NameBase), "INSERT INTO \"Условия_Заказа\" (\"Поставщик\", \"KodProd\", \"Упаковка\", \"Хранится_Дней\") VALUES (?, ?, 5, ?)", 1000,
         [](sqlite3_stmt* s, int i) {
             // The same formula as for the supply rows in Bases, with i + 1 as the product's code,
             // so the terms belong to the supplier the product really has.
             sqlite3_bind_int(s, 1, 1 + (i + 1) % 3);
             sqlite3_bind_int(s, 2, i + 1);
             // Products 1, 11, 21 and so on may be kept for two days. The others get 0, which
             // stands for no limit.
             sqlite3_bind_int(s, 3, i % 10 == 0 ? 2 : 0);
         });
    double sink = 0;
    const std::function<void()> ours = [&] {
        const orders::Plan p = orders::Make(1, from, to);
        for (const orders::Order& o : p.orders) sink += o.lines.size();
    };
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *rows = nullptr, *sel = nullptr, *terms = nullptr, *held = nullptr;
    sqlite3_prepare_v2(h, "SELECT \"KodProd\", \"Brutto\", \"Порции\" FROM \"Menu\" WHERE \"ID_Real\" = 1 AND \"Date\" = ?", -1, &rows, nullptr);
    // Read in the order of entry into a hash, so the latest supplier of a product replaces the
    // earlier ones.
    sqlite3_prepare_v2(h, "SELECT \"KodProd\", \"ID_Sel\" FROM dt102 WHERE \"ID_Sel\" > 0 ORDER BY \"ID\"", -1, &sel, nullptr);
    sqlite3_prepare_v2(h, "SELECT \"Поставщик\", \"KodProd\", \"Упаковка\", \"Хранится_Дней\" FROM \"Условия_Заказа\"", -1, &terms, nullptr);
    // What the store holds before the first day, hence the strict comparison. This case fills no
    // ledger, so here it comes to nothing.
    sqlite3_prepare_v2(h, "SELECT \"KodProd\", sum(\"Qty\") FROM \"Склад\" WHERE \"Store\" = 1 AND \"Date\" < ? GROUP BY \"KodProd\"", -1, &held, nullptr);
    const std::function<void()> floor = [&] {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        // Ordered maps on purpose: the loop that makes the deliveries needs each product's days in
        // rising order.
        std::map<int, std::map<QDate, double>> needs;
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            const QByteArray day = d.toString("dd.MM.yyyy").toUtf8();
            sqlite3_bind_text(rows, 1, day.constData(), int(day.size()), SQLITE_STATIC);
            // Gross weight of a portion times the portions, added for each product and day: 0.12
            // kg and 100 portions are 12 kg. Rows without a product code are passed over.
            while (sqlite3_step(rows) == SQLITE_ROW)
                if (const int k = sqlite3_column_int(rows, 0); k > 0) needs[k][d] += sqlite3_column_double(rows, 1) * sqlite3_column_int(rows, 2);
            sqlite3_reset(rows);
        }
        QHash<int, int> supplier;
        while (sqlite3_step(sel) == SQLITE_ROW) supplier.insert(sqlite3_column_int(sel, 0), sqlite3_column_int(sel, 1));
        sqlite3_reset(sel);
        QHash<int, std::pair<double, int>> termsOf;
        // Terms agreed with another supplier than the product's present one are left out.
        while (sqlite3_step(terms) == SQLITE_ROW)
            if (supplier.value(sqlite3_column_int(terms, 1)) == sqlite3_column_int(terms, 0))
                termsOf.insert(sqlite3_column_int(terms, 1), {sqlite3_column_double(terms, 2), sqlite3_column_int(terms, 3)});
        sqlite3_reset(terms);
        QHash<int, double> hold;
        const QByteArray first = from.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(held, 1, first.constData(), int(first.size()), SQLITE_STATIC);
        while (sqlite3_step(held) == SQLITE_ROW) hold.insert(sqlite3_column_int(held, 0), sqlite3_column_double(held, 1));
        sqlite3_reset(held);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        std::map<std::pair<QDate, int>, std::vector<std::pair<int, double>>> deliveries;
        for (const auto& [k, byDay] : needs) {
            // A product without terms gets a pack of 0 and no limit on keeping.
            const auto [pack, keeps] = termsOf.value(k);
            double left = hold.value(k);
            // The loop has no step of its own because the inner one moves the iterator. The first
            // day is never later than last, so each turn uses up at least one day.
            for (auto it = byDay.begin(); it != byDay.end();) {
                // With two days' keeping, a delivery for 3 March also covers 4 March, and the next
                // one starts at the following day with a need. Without a limit, one delivery
                // covers the period to its end.
                const QDate firstDay = it->first, last = keeps > 0 ? firstDay.addDays(keeps - 1) : to;
                double need = 0;
                for (; it != byDay.end() && it->first <= last; ++it) need += it->second;
                // The store's holding is used up by the earliest needs first, and what is left
                // passes on to the next delivery.
                const double take = std::min(left, need);
                left -= take;
                need -= take;
                if (need <= 1e-9) continue;
                // Rounded up to whole packs: 12 kg in packs of 5 makes 15. The small amount taken
                // off keeps 10.0000000001 from turning into a third pack. Without a pack the need
                // is rounded up to the gram, 12.3451 to 12.346.
                const double qty = pack > 0 ? std::ceil(need / pack - 1e-9) * pack : std::ceil(need * 1000 - 1e-6) / 1000;
                // Delivered the day before the first day it is needed. Products of one supplier
                // for the same day gather under one key.
                deliveries[{firstDay.addDays(-1), supplier.value(k)}].push_back({k, qty});
            }
        }
        sink += double(deliveries.size());
    };
    const auto [o, f] = byTurns(5, ours, floor);
    row("orders for a month of saved menus, 1,000 products", o, f, "<= 2");
    for (sqlite3_stmt* st : {rows, sel, terms, held}) sqlite3_finalize(st);
    sqlite3_close(h);
    if (sink < 0) std::printf("%f\n", sink);
}

// One store out of many is measured, so the time shows whether reading stays within that store's
// own rows.
void monthStatement()
{
    constexpr int Stores = 50, Products = 300, Days = 365;
    Bases b(Products);
    const QDate start(2025, 1, 1);
    // Twelve rounds of receipts and 365 of issues over 300 products are 113,100 rows a store, and
    // 5,655,000 for the fifty.
    const int perStore = Products * (Days + 12);
    fill(file(paths().NameBase),
         "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"Number\", \"KodProd\", \"Qty\", \"Value\", \"Note\", \"Who\", \"At\") "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', 'бенчмарк', '2025-01-01T00:00:00')",
         Stores * perStore, [&](sqlite3_stmt* s, int i) {
             // Store by store, then round by round, then product by product. Row 116,700 is store
             // 2, round 12, product 1: its first issue, on 1 January.
             const int store = 1 + i / perStore, j = i % perStore, k = 1 + j % Products, n = j / Products;
             // The first twelve rounds are the months' receipts, the rest a day's issues each.
             const bool receipt = n < 12;
             // Receipts are written before the issues and so have lower IDs. On the first of a
             // month the order by date and ID therefore puts the receipt ahead of that day's
             // issue.
             const QDate day = receipt ? start.addMonths(n) : start.addDays(n - 12);
             text(s, 1, day.toString(Qt::ISODate));
             sqlite3_bind_int(s, 2, store);
             text(s, 3, receipt ? QString("Приход %1").arg(n) : QString("Требование %1").arg(day.dayOfYear()));
             text(s, 4, receipt ? "Приход" : "Расход");
             text(s, 5, receipt ? QString() : QString::number(day.dayOfYear()));
             sqlite3_bind_int(s, 6, k);
             // Forty come in each month and at most 31 go out, so the store does not run short.
             sqlite3_bind_double(s, 7, receipt ? 40 : -1);
             // The price rises by 1 with each month, so the average cost depends on the whole
             // year's history and not on the last receipt alone.
             if (receipt) sqlite3_bind_double(s, 8, 40.0 * (50 + k % 90 + n));
             else sqlite3_bind_null(s, 8);
         });
    startup::Open_Bases();
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The inner query picks the products issued in the month, while the outer one reads their
    // history from the beginning, because the average cost in December rests on all that came
    // before.
    sqlite3_prepare_v2(h, "SELECT \"KodProd\", \"Date\", \"Qty\", \"Value\", \"Kind\" FROM \"Склад\" WHERE \"Store\" = ? AND \"Date\" <= ? "
                          "AND \"KodProd\" IN (SELECT \"KodProd\" FROM \"Склад\" WHERE \"Store\" = ? AND \"Kind\" = 'Расход' AND \"Date\" >= ? AND \"Date\" <= ?) "
                          "ORDER BY \"KodProd\", \"Date\", \"ID\"",
                       -1, &st, nullptr);
    double sink = 0;
    const int store = Stores / 2;
    const QByteArray first = "2025-12-01", last = "2025-12-31";
    const auto [ours, floor] = byTurns(
        3, [&] { sink += store::Month_Issues(store, 2025, 12, store::Method::Average).total(); },
        [&] {
            sqlite3_bind_int(st, 1, store);
            sqlite3_bind_text(st, 2, last.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, store);
            sqlite3_bind_text(st, 4, first.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, last.constData(), -1, SQLITE_STATIC);
            // No product has this code, so the first row counts as a change of product; it then
            // adds an issued sum of 0 and does no harm.
            int kod = -1;
            double qty = 0, value = 0, issued = 0, total = 0;
            std::vector<double> byDay(31);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int k = sqlite3_column_int(st, 0);
                // At a change of product the issues of the one before go into the total and the
                // balance starts afresh. This relies on the rows being sorted by product.
                if (k != kod) total += issued, kod = k, qty = value = issued = 0;
                const double q = sqlite3_column_double(st, 2);
                const char* day = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                // A receipt brings its own value, an issue takes its share of what is there: 40
                // units worth 2,000 average 50, so an issue of 1 moves -50. It is worked out
                // before the quantity changes, and an empty store gives 0.
                const double moved = q > 0 ? sqlite3_column_double(st, 3) : q * (qty != 0 ? value / qty : 0);
                qty += q;
                value += moved;
                // Compares the first eight characters, "2025-12-", so only the month asked for is
                // counted; the two after them are the day. Issues are negative, and subtracting
                // them gives positive sums.
                if (q < 0 && std::strncmp(day, first.constData(), 8) == 0) {
                    byDay[size_t(std::atoi(day + 8) - 1)] -= q;
                    issued -= moved;
                }
            }
            // The last product has no change of product after it, so its issues are added here.
            total += issued;
            sqlite3_reset(st);
            sink += total + byDay[0];
        });
    row("0504038 for a month: 1 store of 50, 300 products, a year of 5.7 M rows", ours, floor, "<= 2");
    sqlite3_finalize(st);
    sqlite3_close(h);
    if (sink < 0) std::printf("%f\n", sink);
}

// Times and growth figures go to the table and to the caller's list. The one-year ledger runs
// first, as the comparison printed after the ten-year one needs its medians.
void postingAtAnyAge(std::vector<std::pair<QString, double>>& growth)
{
    constexpr int Products = 1000;
    double firstPost = 0, firstUndo = 0;
    for (const int years : {1, 10}) {
        // TRAPEZAR_BENCH_YEARS set to 1 or 10 runs that age alone; unset or 0 runs both.
        if (qEnvironmentVariableIntValue("TRAPEZAR_BENCH_YEARS") && years != qEnvironmentVariableIntValue("TRAPEZAR_BENCH_YEARS")) continue;
        Bases b(Products);
        const int days = 365 * years;
        fill(file(paths().NameBase),
             "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"Number\", \"KodProd\", \"Qty\", \"Value\", \"Note\", \"Who\", \"At\") "
             "VALUES (?, 1, ?, ?, '', ?, ?, ?, '', 'бенчмарк', '2015-01-01T00:00:00')",
             days * Products, [&](sqlite3_stmt* s, int i) {
                 // One movement a day for each product, 10 in and 8 out by turns. After 365 days
                 // that leaves 182 * 2 + 10 = 374, enough for the issues of 1 posted below.
                 const int j = i / Products, k = 1 + i % Products;
                 text(s, 1, QDate(2015, 1, 1).addDays(j).toString(Qt::ISODate));
                 text(s, 2, QString("Док %1").arg(j));
                 text(s, 3, j % 2 ? "Расход" : "Приход");
                 sqlite3_bind_int(s, 4, k);
                 sqlite3_bind_double(s, 5, j % 2 ? -8 : 10);
                 if (j % 2) sqlite3_bind_null(s, 6);
                 else sqlite3_bind_double(s, 6, 100);
             });
        startup::Open_Bases();
        store::Keep_Closes(); // the ledger was filled from outside: its closes made once
        // The day after the ledger's last, so no stored movement follows the posting: 1 January
        // 2016 for the one-year ledger, 29 December 2024 for the ten-year one.
        const QDate day = QDate(2015, 1, 1).addDays(days);
        store::Document issue{"Расход бенчмарка", "Расход", "1", day, 1, {}};
        // One unit of each product as an issue, negative like the ledger's own, and without a
        // value, as issues are stored without one.
        for (int k = 1; k <= Products; ++k) issue.lines.append({k, -1, std::nullopt, {}});
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(file(paths().NameBase)).constData(), &h);
        sqlite3_busy_timeout(h, 10000);
        sqlite3_stmt *close = nullptr, *month = nullptr, *insert = nullptr, *keep = nullptr, *drop = nullptr, *back = nullptr, *log = nullptr;
        // The newest kept balance from a month before this one. Together with the month's own rows
        // it gives the balance without reading the years before.
        sqlite3_prepare_v2(h, "SELECT \"Qty\" FROM \"Остатки_Склада\" WHERE \"Store\" = 1 AND \"KodProd\" = ? AND \"Month\" < ? ORDER BY \"Month\" DESC LIMIT 1", -1, &close, nullptr);
        sqlite3_prepare_v2(h, "SELECT coalesce(sum(\"Qty\"), 0) FROM \"Склад\" WHERE \"Store\" = 1 AND \"KodProd\" = ? AND \"Date\" >= ? AND \"Date\" < ?", -1,
                           &month, nullptr);
        // The moves from the day on, walked as ours walks them: none would leave the store short.
        sqlite3_stmt* later = nullptr;
        sqlite3_prepare_v2(h, "SELECT \"Qty\" FROM \"Склад\" WHERE \"Store\" = 1 AND \"KodProd\" = ? AND \"Date\" >= ? ORDER BY \"Date\", \"ID\"", -1, &later,
                           nullptr);
        // The same rows as the program's: who and when with each.
        sqlite3_prepare_v2(h,
                           "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"Number\", \"KodProd\", \"Qty\", \"Value\", \"Note\", \"Who\", \"At\") "
                           "VALUES (?, 1, 'Пол', 'Расход', '1', ?, -1, NULL, '', ?, ?)",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(h, "INSERT INTO \"Остатки_Склада\" (\"Store\", \"KodProd\", \"Month\", \"Qty\") VALUES (1, ?, ?, ?)", -1, &keep, nullptr);
        sqlite3_prepare_v2(h, "DELETE FROM \"Остатки_Склада\" WHERE \"Store\" = 1 AND \"KodProd\" = ? AND \"Month\" >= ?", -1, &drop, nullptr);
        sqlite3_prepare_v2(h, "DELETE FROM \"Склад\" WHERE \"Store\" = 1 AND \"Doc\" = 'Пол'", -1, &back, nullptr);
        sqlite3_prepare_v2(h, "INSERT INTO \"Журнал_Склада\" (\"At\", \"Who\", \"Store\", \"Doc\", \"Action\", \"Note\") VALUES (?, ?, 1, 'Пол', ?, '')", -1, &log,
                           nullptr);
        // The month, its first day and the day itself as texts. They are bound without a copy, so
        // they are kept in variables that outlast the passes.
        const QByteArray m = day.toString("yyyy-MM").toUtf8(), from = QDate(day.year(), day.month(), 1).toString(Qt::ISODate).toUtf8(),
                         iso = day.toString(Qt::ISODate).toUtf8(), who = store::Who().toUtf8();
        double sink = 0;
        // One pass: each product's balance checked, its row written, its close kept, the journal's
        // row; or the rows taken out first and the closes kept the same way.
        auto pass = [&](bool undo) {
            const QByteArray at = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // The rows are taken out first, so the balances below are worked out as though the
            // document had not been posted.
            if (undo) {
                sqlite3_step(back);
                sqlite3_reset(back);
            }
            for (int k = 1; k <= Products; ++k) {
                sqlite3_bind_int(close, 1, k);
                sqlite3_bind_text(close, 2, m.constData(), -1, SQLITE_STATIC);
                // 0 when no month has been closed for the product yet; the month's movements
                // before the day are then added to it.
                double q = sqlite3_step(close) == SQLITE_ROW ? sqlite3_column_double(close, 0) : 0;
                sqlite3_reset(close);
                sqlite3_bind_int(month, 1, k);
                sqlite3_bind_text(month, 2, from.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_text(month, 3, iso.constData(), -1, SQLITE_STATIC);
                if (sqlite3_step(month) == SQLITE_ROW) q += sqlite3_column_double(month, 0);
                sqlite3_reset(month);
                // The lowest balance from the day on, with the new issue of 1 counted in. On
                // undoing there is nothing to count, since the rows are already gone.
                double least = q - (undo ? 0 : 1);
                sqlite3_bind_int(later, 1, k);
                sqlite3_bind_text(later, 2, iso.constData(), -1, SQLITE_STATIC);
                // Each later movement is followed, because an issue may leave enough today and
                // still make a later day fall short. q ends up holding these rows as well.
                while (sqlite3_step(later) == SQLITE_ROW) {
                    q += sqlite3_column_double(later, 0);
                    least = std::min(least, q - (undo ? 0 : 1));
                }
                sqlite3_reset(later);
                if (least < 0) qFatal("the floor's store is short");
                if (!undo) {
                    sqlite3_bind_text(insert, 1, iso.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_int(insert, 2, k);
                    sqlite3_bind_text(insert, 3, who.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(insert, 4, at.constData(), -1, SQLITE_STATIC);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                    q -= 1;
                }
                // Closes of this month and later no longer agree with the ledger, so they are
                // dropped and this month's is written anew with the balance just found.
                sqlite3_bind_int(drop, 1, k);
                sqlite3_bind_text(drop, 2, m.constData(), -1, SQLITE_STATIC);
                sqlite3_step(drop);
                sqlite3_reset(drop);
                sqlite3_bind_int(keep, 1, k);
                sqlite3_bind_text(keep, 2, m.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_double(keep, 3, q);
                sqlite3_step(keep);
                sqlite3_reset(keep);
                sink += q;
            }
            // One journal row for the whole document, in the same transaction as its ledger rows.
            sqlite3_bind_text(log, 1, at.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(log, 2, who.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(log, 3, undo ? "проведение отменено" : "проведён", -1, SQLITE_TRANSIENT);
            sqlite3_step(log);
            sqlite3_reset(log);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        };
        // Posting and unposting each timed, ours and the floor's by turns.
        std::vector<qint64> post, undo, floorPost, floorUndo;
        const auto timed = [](std::vector<qint64>& into, const std::function<void()>& work) {
            QElapsedTimer t;
            t.start();
            work();
            into.push_back(t.nsecsElapsed());
        };
        // Posting and undoing come in pairs, so each turn ends with the ledger it began with and
        // no reset is needed. The floor posts a document of its own while ours still stands; the
        // balances allow for both.
        for (int run = 0; run < 7; ++run) {
            timed(post, [&] {
                if (!store::Post(issue).done) qFatal("the bench's issue was not posted");
            });
            timed(floorPost, [&] { pass(false); });
            timed(undo, [&] {
                if (!store::Unpost(1, issue.key).done) qFatal("the bench's issue was not undone");
            });
            timed(floorUndo, [&] { pass(true); });
        }
        for (sqlite3_stmt* st : {close, month, later, insert, keep, drop, back, log}) sqlite3_finalize(st);
        sqlite3_close(h);
        // Takes its list by value, because sorting would otherwise reorder the caller's.
        const auto mid = [](std::vector<qint64> v) {
            std::sort(v.begin(), v.end());
            return ms(v[v.size() / 2]);
        };
        const char* age = years == 1 ? "a year" : "ten years";
        row(qPrintable(QString("post a day's issue, 1,000 lines, %1 of ledger").arg(age)), mid(post), mid(floorPost), "<= 1.5");
        row(qPrintable(QString("undo its posting, %1 of ledger").arg(age)), mid(undo), mid(floorUndo), "<= 1.5");
        growth.push_back({QString("posting at %1 of ledger").arg(age), mid(post)});
        growth.push_back({QString("unposting at %1 of ledger").arg(age), mid(undo)});
        {
            // The stocktaking list of the store at that age: every product's book balance and
            // its FIFO value. The floor reads the same rows in the same (store, date) index
            // order, values them with a layer queue per product and reads the names.
            sqlite3* lh = nullptr;
            sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &lh, SQLITE_OPEN_READONLY, nullptr);
            sqlite3* ph = nullptr;
            sqlite3_open_v2(QFile::encodeName(file(paths().dbProd)).constData(), &ph, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *rows = nullptr, *names = nullptr;
            sqlite3_prepare_v2(lh, "SELECT \"KodProd\", \"Qty\", \"Value\" FROM \"Склад\" WHERE \"Store\" = 1 AND \"Date\" <= ? ORDER BY \"Date\", \"ID\"", -1,
                               &rows, nullptr);
            sqlite3_prepare_v2(ph, "SELECT \"Код\", \"Имя2\" FROM dt010", -1, &names, nullptr);
            // The last day that the fill wrote. The documents posted above are undone by now, so
            // the list shows the filled ledger alone.
            const QByteArray at = day.addDays(-1).toString(Qt::ISODate).toUtf8();
            double listSink = 0;
            const auto [list, listFloor] = byTurns(
                3, [&] { listSink += stocktaking::Make(1, QStringLiteral("Склад"), day.addDays(-1)).rows.size(); },
                [&] {
                    // What is left of one receipt, and its cost for a unit. Each product has a
                    // queue of these with the oldest in front.
                    struct Layer {
                        double qty, cost;
                    };
                    std::vector<std::deque<Layer>> layers(Products + 1);
                    std::vector<double> qty(Products + 1);
                    sqlite3_exec(lh, "BEGIN", nullptr, nullptr, nullptr);
                    sqlite3_bind_text(rows, 1, at.constData(), int(at.size()), SQLITE_STATIC);
                    while (sqlite3_step(rows) == SQLITE_ROW) {
                        const int k = sqlite3_column_int(rows, 0);
                        const double q = sqlite3_column_double(rows, 1);
                        qty[size_t(k)] += q;
                        auto& l = layers[size_t(k)];
                        // A receipt of 10 worth 100 becomes a layer of 10 at 10 each; one without
                        // a value costs nothing.
                        if (q > 0) l.push_back({q, sqlite3_column_type(rows, 2) == SQLITE_NULL ? 0 : sqlite3_column_double(rows, 2) / q});
                        else
                            for (double need = -q; need > 1e-9 && !l.empty();) {
                                // An issue takes from the oldest layers first. Of a receipt of 10
                                // the first issue of 8 leaves 2, and the next issue takes those 2
                                // and then 6 from the following receipt.
                                const double take = std::min(need, l.front().qty);
                                l.front().qty -= take;
                                need -= take;
                                // Rounding may leave a trace of a used-up layer, so anything this
                                // small counts as empty.
                                if (l.front().qty <= 1e-9) l.pop_front();
                            }
                    }
                    sqlite3_reset(rows);
                    sqlite3_exec(lh, "COMMIT", nullptr, nullptr, nullptr);
                    QHash<int, QString> named;
                    while (sqlite3_step(names) == SQLITE_ROW)
                        named.insert(sqlite3_column_int(names, 0), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 1))));
                    sqlite3_reset(names);
                    for (int k = 1; k <= Products; ++k) {
                        double value = 0;
                        for (const Layer& l : layers[size_t(k)]) value += l.qty * l.cost;
                        // The name's length goes into the sum so that the reading of the names is
                        // used as well.
                        listSink += value + named.value(k).size();
                    }
                });
            row(qPrintable(QString("the stocktaking list of 1,000 products, %1 of ledger").arg(age)), list, listFloor, "<= 2");
            growth.push_back({QString("stocktaking list at %1 of ledger").arg(age), list});
            sqlite3_finalize(rows);
            sqlite3_finalize(names);
            sqlite3_close(lh);
            sqlite3_close(ph);
            if (listSink < 0) std::printf("%f\n", listSink);
        }
        if (years == 1) {
            firstPost = mid(post);
            firstUndo = mid(undo);
        } else {
            // Near 1.00 when the time does not depend on the ledger's age, which is what the
            // closes are for.
            std::printf("  a year to ten years of ledger: posting x%.2f, unposting x%.2f\n", mid(post) / firstPost, mid(undo) / firstUndo);
        }
        if (sink < 0) std::printf("%f\n", sink);
    }
}

// A base of 1,000 dishes of 30 lines read from a CSV file into an empty base, and written
// out again; the floor writes the same coded rows in one transaction, prepared once, and
// reads them back into the same file layout.
void recipesInAndOut(Bases&)
{
    using recipe::Code_Str;
    constexpr int Dishes = 1000;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.csv"), out = dir.filePath("out.csv");
    {
        // The block closes the file, so its last bytes are on disk before the import opens it.
        QFile f(in);
        f.open(QIODevice::WriteOnly);
        // The heading comes from the program's own list of columns, so the file opens as the
        // import expects it.
        QByteArray text = recipes::Table_Columns().join(';').toUtf8() + "\n";
        for (int d = 0; d < Dishes; ++d)
            for (int l = 0; l < Lines; ++l)
                text += QString("Импорт;Блюдо импорта %1;%2;250/50;%3;;120;100;;\n").arg(d, 4, 10, QChar('0')).arg(d).arg(1 + (d * Lines + l) % 1000).toUtf8();
        f.write(text);
    }
    QString table;
    // Importing needs a base that is not there yet, so the one left by the run before is deleted
    // ahead of each run, outside the timing. The last run's base stays and is the one exported
    // below.
    const double ours = median(3, [&] {
        for (const recipes::DishBase& b : recipes::Dish_Bases()) {
            QString why;
            if (b.title == "Импорт") recipes::Delete_Base(b.table, &why);
        }
    }, [&] {
        // The function passed in answers yes to whatever the import asks, so no run stops for a
        // person.
        const recipes::TableImport r = recipes::Import_Recipes(in, [](const QStringList&) { return true; });
        if (!r.stored) qFatal("%s", qPrintable(r.error));
    });
    // The program chose the table's name at the import, so it is looked up by the base's title.
    for (const recipes::DishBase& b : recipes::Dish_Bases())
        if (b.title == "Импорт") table = b.table;
    const QString catalogue = file(paths().NameBlBase);
    const double floor = median(3, [&] {
        sqlite3* d = nullptr;
        sqlite3_open(catalogue.toUtf8().constData(), &d);
        // WHERE 0 copies the columns without any rows. A table made this way has no indexes, so
        // the one on the dish's name is added by hand.
        sqlite3_exec(d, "DROP TABLE IF EXISTS floor_recipes; CREATE TABLE floor_recipes AS SELECT * FROM bl_001 WHERE 0; "
                        "CREATE INDEX floor_recipes_l1 ON floor_recipes (l1)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(d);
    }, [&] {
        sqlite3* d = nullptr;
        sqlite3_open(catalogue.toUtf8().constData(), &d);
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO floor_recipes (l1, l2, l3, l13, l14, l15, l16, l17, l18, l20, l21) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &s, nullptr);
        // Texts that come back in row after row are coded once.
        const QString bld = Code_Str("bld"), pro = Code_Str("pro"), zero = Code_Str("0"), kg = Code_Str("кг");
        // The file read and split as it comes: a dish's header row before its first line.
        QFile f(in);
        f.open(QIODevice::ReadOnly);
        const QStringList rows = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QString dish;
        // The file has grams and the base kilograms: "120" becomes 0.12 before it is coded.
        const auto grams = [](const QString& g) { return Code_Str(QString::number(g.toDouble() / 1000)); };
        // Starts at 1 to pass over the heading.
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split(';');
            const QString name = Code_Str(cells[1]);
            // A change of name starts a new dish, so a dish's lines must stand together in the
            // file, as the writing above makes them.
            if (cells[1] != dish) {
                dish = cells[1];
                for (int c = 1; c <= 11; ++c) sqlite3_bind_null(s, c);
                text(s, 1, name);
                text(s, 2, Code_Str(cells[3]));
                text(s, 3, Code_Str(cells[2]));
                text(s, 4, zero);
                text(s, 6, bld);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            // Cleared again after the header row, or its output and number would be repeated in
            // the first product line.
            for (int c = 1; c <= 11; ++c) sqlite3_bind_null(s, c);
            text(s, 1, name);
            text(s, 5, Code_Str(cells[4]));
            text(s, 6, pro);
            text(s, 7, kg);
            // Cells count from 0 in the file's order, the gross weight being 6 and the net weight
            // 7; the marks count from 1 in the order of the insert above.
            text(s, 8, grams(cells[6]));
            text(s, 9, grams(cells[7]));
            text(s, 10, Code_Str("Продукт"));
            text(s, 11, Code_Str("Продукт номер"));
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(d);
    });
    row("import 1,000 dishes of 30 lines from CSV, a new base", ours, floor, "<= 2");

    // Nothing to reset, as each run replaces the output file of the one before.
    const double exportOurs = median(3, {}, [&] {
        QString why;
        if (!recipes::Export_Base(table, out, &why)) qFatal("%s", qPrintable(why));
    });
    // The floor writes the same file from the same rows: a dish's rows in one read in the
    // base's order, its header's output and number on each of its product lines, the twelve
    // columns, grams with a decimal comma.
    const auto exportFloor = median(3, {}, [&] {
        using recipe::Set_Str;
        sqlite3* d = nullptr;
        sqlite3_open(catalogue.toUtf8().constData(), &d);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(d, QString("SELECT l1, l2, l3, l13, l14, l15, l16, l17, l18, l19, l20, l21 FROM %1 ORDER BY l1, rowid").arg(table).toUtf8().constData(), -1,
                           &s, nullptr);
        // Decodes one cell of the current row; a null cell becomes an empty text. The text is
        // fetched before its length, which is then in UTF-16 bytes.
        const auto cell = [&](int c) {
            const void* t = sqlite3_column_text16(s, c);
            return Set_Str(t ? QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(s, c) / 2) : QString());
        };
        QHash<QString, QString> made; // a base repeats a few weights: each formatted once
        const auto grams = [&](const QString& typed) {
            auto it = made.constFind(typed);
            if (it != made.cend()) return *it;
            // Six decimals first, then the zeros at the end and a bare point are cut: 0.12 gives
            // "120.000000" and ends as "120", 0.0125 ends as "12,5". The test for a point keeps
            // the zeros of a whole number.
            QString t = QString::number(QString(typed).replace(',', '.').toDouble() * 1000, 'f', 6);
            while (t.contains('.') && (t.endsWith('0') || t.endsWith('.'))) t.chop(1);
            return *made.insert(typed, t.replace('.', ','));
        };
        QString text = recipes::Table_Columns().join(';') + "\r\n";
        text.reserve(1 << 22);
        QString dish, output, code;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString name = cell(0), kind = cell(5);
            // Output and number are forgotten with the old dish, so a dish without a header row
            // does not inherit them from the one before.
            if (name != dish) dish = name, output.clear(), code.clear();
            // The header only supplies the two values that are repeated on each of the dish's
            // product lines; it gets no line of its own in the file.
            if (kind == "bld") {
                output = cell(1);
                code = cell(2);
                continue;
            }
            if (!kind.startsWith("pro")) continue;
            const QString full = cell(11);
            const QString shortName = cell(10);
            text += u"Импорт;";
            text += dish;
            text += ';';
            text += code;
            text += ';';
            text += output;
            text += ';';
            text += cell(4).trimmed();
            text += ';';
            // The long name where there is one, else the short one, which follows in a column of
            // its own in either case.
            text += full.isEmpty() ? shortName : full;
            text += ';';
            text += grams(cell(7));
            text += ';';
            text += grams(cell(8));
            text += u";;;";
            text += shortName;
            text += ';';
            text += cell(6);
            text += u"\r\n";
        }
        sqlite3_finalize(s);
        sqlite3_close(d);
        // Written whole or not at all, as ours is: a temporary file synced and renamed.
        QSaveFile f(out + ".floor");
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.commit();
    });
    {
        QFile a(out), b(out + ".floor");
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        // The floor is a fair measure only if it does the same work, so the two files are compared
        // byte by byte and a difference ends the run.
        if (a.readAll() != b.readAll()) qFatal("the export floor's file is not the program's");
    }
    row("export the same base to CSV", exportOurs, exportFloor, "<= 2");

    // Opening the recipe window at that base against opening the menu window's dish tree there.
    int ordinal = 0;
    // The base's ordinal forms part of its node's key in the menu window's tree.
    for (const recipes::DishBase& b : recipes::Dish_Bases())
        if (b.table == table) ordinal = b.ordinal;
    const double openRecipes = median(3, {}, [&] {
        // The window is made, loaded and destroyed within the timed part, and so is the menu
        // window it is compared with.
        RecipesWindow w;
        w.Form_Load();
        if (!w.Select(table, {})) qFatal("the base is not in the recipe window");
    });
    const double openMenu = median(3, {}, [&] {
        frmMenu w;
        w.Form_Load();
        w.trvBl->Select(w.trvBl->NodeByKey(QString("bbl0001%1").arg(ordinal, 4, 10, QChar('0'))));
        // Makes sure that the dishes are really in the tree by now, so that the comparison is with
        // a finished opening.
        if (w.trvBl->SelectedItem()->childCount() != Dishes) qFatal("the base's dishes are not in the menu window's tree");
    });
    row("open the recipe window at a base of 1,000 dishes", openRecipes, openMenu, "<= 1");
}

// How each journal and sync setting keeps a commit on this computer's disk: one register row
// committed on SQLite's own interface; then the costing of a dish, ours and the floor, in each
// journal the program keeps.
void journals()
{
    // The last text is printed as it stands beside the time; the run measures how long a commit
    // takes, not what survives a power cut.
    const struct {
        const char *name, *mode, *sync, *durable;
    } settings[] = {
        {"rollback journal, sync FULL (before)", "DELETE", "FULL", "a cut may undo the last commit"},
        {"rollback journal, sync EXTRA (network folders)", "DELETE", "EXTRA", "durable"},
        {"truncated journal, sync FULL", "TRUNCATE", "FULL", "durable"},
        {"write-ahead log, sync FULL (this computer's disks)", "WAL", "FULL", "durable"},
        {"write-ahead log, sync NORMAL", "WAL", "NORMAL", "a cut may lose the last commits"},
    };
    QTemporaryDir dir;
    std::printf("  one row committed, on this computer's disk (%s):\n", qPrintable(QDir::tempPath()));
    int n = 0;
    for (const auto& s : settings) {
        sqlite3* h = nullptr;
        // A new file for each setting, so none inherits the journal mode of the one before, which
        // a write-ahead log would leave in the file.
        sqlite3_open_v2(QFile::encodeName(dir.filePath(QString("journal-%1.sqlite").arg(n++))).constData(), &h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(h, (QByteArray("PRAGMA journal_mode = ") + s.mode).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(h, (QByteArray("PRAGMA synchronous = ") + s.sync).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(h, "CREATE TABLE register (id INTEGER PRIMARY KEY, name TEXT, costing INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO register (name, costing) VALUES (?, ?)", -1, &ins, nullptr);
        int k = 0;
        // Commits are short and the disk uneven, hence more runs than elsewhere; 41 being odd, the
        // median is one real measurement.
        const double t = median(41, {}, [&] {
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            text(ins, 1, Dish);
            sqlite3_bind_int(ins, 2, ++k);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
        sqlite3_finalize(ins);
        sqlite3_close(h);
        std::printf("    %-52s %7.3f ms  %s\n", s.name, t, s.durable);
    }
    for (const auto j : {db::engine::Journal::Rollback, db::engine::Journal::Wal}) {
        // Set before the bases are made and opened, so that both the program and the floor, which
        // asks journalFor, work in this mode.
        db::engine::setJournal(j);
        {
            Bases b(1000);
            const auto [ours, floor] = costingByTurns(b, 0);
            row(j == db::engine::Journal::Wal ? "cost a 30-line dish, write-ahead log (local disks)" : "cost a 30-line dish, rollback journal (network folders)",
                ours, floor, "<= 2");
        }
    }
    // Back to the program's own choice for the cases that follow.
    db::engine::setJournal(db::engine::Journal::Auto);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first: the settings folder and the platform have to be in the environment before Qt
    // starts, and widgets need the application. It is also the last to go, after the bases and
    // windows.
    BenchApp app(argc, argv);
    std::printf("| %-58s | %13s | %13s | %6s | %-8s |\n", "work", "ours", "floor", "ratio", "goal");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(15, '-').c_str(), std::string(15, '-').c_str(),
                std::string(8, '-').c_str(), std::string(10, '-').c_str());
    // The program's own times, gathered across the cases and printed together at the end of a full
    // run.
    std::vector<std::pair<QString, double>> growth;
    // TRAPEZAR_BENCH_ONLY=server: the server's rows alone, for a quick look at them.
    const bool filesToo = qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") != QLatin1String("server");
    // TRAPEZAR_BENCH_ONLY=posting: the posting at one and ten years alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("posting")) {
        postingAtAnyAge(growth);
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=costing: a costing at the sizes below, on the files alone.
    // (costing1: the first size alone, for a profiler.)
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY").startsWith(QLatin1String("costing"))) {
        // Products and earlier costings: a small base, then the same with a long register, then
        // many products, so that either kind of growth shows by itself.
        std::vector<std::pair<int, int>> sizes{{1000, 0}, {1000, 1000000}, {100000, 0}};
        if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("costing1")) sizes.resize(1);
        for (const auto& [products, earlier] : sizes) {
            // Made anew for each size and gone before the next, as the paths allow one at a time.
            Bases b(products, earlier);
            const auto [ours, floor] = costingByTurns(b, earlier);
            row(qPrintable(QString("cost a 30-line dish, %1 products, %2 earlier costings").arg(products).arg(earlier)), ours, floor, "<= 1.5");
        }
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=month: the month's accumulating statement alone.
    // TRAPEZAR_BENCH_ONLY=cycle: a school's cycle checked against the norms alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("cycle")) {
        cycleCheck();
        cycleCheck(195);
        cycleYear();
        return 0;
    }
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("month")) {
        monthStatement();
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=order: the orders of a month of menus alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("order")) {
        orderMonth();
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=invoice: an electronic invoice read alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("invoice")) {
        invoiceRead();
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=recipes: the recipes' import and export alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("recipes")) {
        Bases b(1000);
        recipesInAndOut(b);
        return 0;
    }
    // TRAPEZAR_BENCH_ONLY=store: the requisition and the store's balances alone.
    if (qEnvironmentVariable("TRAPEZAR_BENCH_ONLY") == QLatin1String("store")) {
        {
            Bases b(1000);
            Window win;
            win.compose(200);
            // Called while the window is open, because the menu it needs is found through that
            // window.
            requisitionOfTheDay();
        }
        storeBalances();
        postingAtAnyAge(growth);
        return 0;
    }

    // Each case stands in a block of its own, so its bases are closed and their folder deleted
    // before the next case makes others.
    if (filesToo) {
        Bases b(1000);
        const auto [ours, floor] = costingByTurns(b, 0);
        row("cost a 30-line dish, 1,000 products", ours, floor, "<= 2");
        growth.push_back({"costing, 1,000 products", ours});
    }
    if (filesToo) journals();
    if (filesToo) {
        cycleCheck();
        cycleCheck(195);
        cycleYear();
    }
    if (filesToo) storeBalances();
    if (filesToo) monthStatement();
    if (filesToo) invoiceRead();
    if (filesToo) orderMonth();
    if (filesToo) postingAtAnyAge(growth);
    if (filesToo) {
        Bases b(1000);
        recipesInAndOut(b);
    }
    if (filesToo) {
        Bases b(1000, 10000);
        const auto [ours, floor] = costingByTurns(b, 10000);
        row("the same, 10,000 earlier costings of the dish", ours, floor, "<= 2");
        growth.push_back({"costing, 10,000 earlier costings", ours});
    }
    if (filesToo) {
        Bases b(1000, 1000000);
        const auto [ours, floor] = costingByTurns(b, 1000000);
        row("the same, 1,000,000 earlier costings of the dish", ours, floor, "<= 2");
        growth.push_back({"costing, 1,000,000 earlier costings", ours});
    }
    if (filesToo) {
        Bases b(100000);
        const auto [ours, floor] = costingByTurns(b, 0);
        row("the same, 100,000 products, 200,000 price rows", ours, floor, "<= 2");
        growth.push_back({"costing, 100,000 products", ours});
    }
    if (filesToo) {
        Bases b(1000);
        Window win;
        // One run for each size, given per dish: a figure that stays level from 250 to 1,000 means
        // that a dish does not get dearer as the menu fills.
        for (int n : {250, 500, 1000}) {
            const double ours = median(1, [&] { b.resetRegister(0); }, [&] { win.compose(n); });
            growth.push_back({QString("compose %1 dishes, per dish").arg(n), ours / n});
            if (n == 1000) {
                SqliteCostingFloor f;
                const double floor = median(1, [&] { b.resetRegister(0); }, [&] {
                    for (int d = 0; d < 1000; ++d) f.cost(d % 200 == 100 ? Dish : QString("Блюдо %1").arg(d % 200, 3, 10, QChar('0')));
                });
                row("compose 1,000 dishes in the window", ours, floor, "linear");
            }
        }

        composeDay(b, win, "compose a menu of 200 dishes in the window"); // as on the server below
        // The order counts: composeDay leaves its 200 dishes in the window, the requisition gives
        // those of variant 1 their portions, and the save below stores that same menu.
        requisitionOfTheDay();
        const Saved saved = saveVariant(win);
        const int rows = saved.rows;
        const double save = saved.ours, saveFloor = saved.floor;
        row(qPrintable(QString("save a variant of %1 rows, replacing it").arg(rows)), save, saveFloor, "<= 1.2");

        // Loading a menu of 1,000 dishes against a plain read of its rows.
        win.compose(1000);
        // All variants go to another day than the saves above, so loading that day brings back the
        // 1,000 dishes and nothing else.
        for (int v = 1; v <= benchMenu().variants.count(); ++v) menu_store::Save_Variant(benchMenu(), QDate(2000, 1, 2), 1, v);
        // The floor reads the same rows on SQLite's own interface, each cell into what it is
        // (a text into a string, a number into a number), keeping them in a plain table.
        // Ours and the floor by turns.
        auto plainRead = [&](const QString& dayText, const std::function<void()>& ours) {
            sqlite3* h = nullptr;
            sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt *q = nullptr, *eats = nullptr;
            sqlite3_prepare_v2(h, "SELECT * FROM Menu WHERE Date = ? AND ID_Real = ? ORDER BY ID", -1, &q, nullptr);
            sqlite3_prepare_v2(h, QString("SELECT * FROM \"%1\" WHERE Date = ? AND ID_Real = ? AND NameMenu = ?").arg(schema::MenuNutritionTable).toUtf8().constData(),
                               -1, &eats, nullptr);
            struct Cell {
                QString text;
                double number = 0;
            };
            std::vector<std::vector<Cell>> rows;
            auto readAll = [&](sqlite3_stmt* st) {
                const int n = sqlite3_column_count(st);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    std::vector<Cell> r(static_cast<size_t>(n));
                    for (int c = 0; c < n; ++c) {
                        // The type is asked before the value is read, since reading a cell as
                        // another type may convert it. A null leaves the cell as it was made, with
                        // an empty text and a zero.
                        const int type = sqlite3_column_type(st, c);
                        if (type == SQLITE_TEXT) {
                            const void* t = sqlite3_column_text16(st, c);
                            // The length comes in bytes of UTF-16, two to a character.
                            r[size_t(c)].text = QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(st, c) / 2);
                        } else if (type != SQLITE_NULL) {
                            r[size_t(c)].number = sqlite3_column_double(st, c);
                        }
                    }
                    rows.push_back(std::move(r));
                }
                sqlite3_reset(st);
            };
            // A copy, because loading the menu on the other side works on the very object these
            // names come from.
            const QStringList variants = benchMenu().variants.names;
            const auto t = byTurns(5, ours, [&] {
                rows.clear();
                text(q, 1, dayText);
                sqlite3_bind_int(q, 2, 1);
                readAll(q);
                for (const QString& v : variants) {
                    text(eats, 1, dayText);
                    sqlite3_bind_int(eats, 2, 1);
                    text(eats, 3, v);
                    readAll(eats);
                }
            });
            sqlite3_finalize(q);
            sqlite3_finalize(eats);
            sqlite3_close(h);
            return t;
        };
        const auto [load, plain] = plainRead(QStringLiteral("02.01.2000"), [] { menu_store::Read_Menu(benchMenu(), QDate(2000, 1, 2), 1); });
        row("load a menu of 1,000 dishes", load, plain, "<= 1.5");

        // Ten times the menu on another day: 10,000 dishes, each copy its own dishes (its own
        // names and register rows), with their kept nutrition.
        {
            sqlite3* h = nullptr;
            sqlite3_open_v2(QFile::encodeName(file(paths().NameBase)).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            // Ten copies, each with its number behind the dish's name. The register codes move by
            // a million and the dishes' numbers by 100,000 with each copy, so that the copies do
            // not run into one another.
            for (int k = 0; k < 10; ++k) {
                const QByteArray copy = QByteArray::number(k);
                // Reads one date and writes another, so the rows being added are not picked up by
                // the same statement.
                sqlite3_exec(h, "INSERT INTO Menu (KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, Date, ID_Real, Code_Dish, NameMenu, "
                                "\"Реестр_Код\", \"Код_Карты\", \"Код_Калькуляции\") SELECT KodProd, Out, NameBl || ' " + copy +
                                    "', Kol, Price, Brutto, Netto, SN, FN, BaseName, '03.01.2000', ID_Real, Code_Dish, NameMenu, \"Реестр_Код\" + " +
                                    QByteArray::number(k * 1000000) + ", \"Код_Карты\", \"Код_Калькуляции\" FROM Menu WHERE Date = '02.01.2000' ORDER BY ID",
                             nullptr, nullptr, nullptr);
                QStringList cols;
                // The columns come from the schema, without the ID, which the base gives out
                // itself; a nutrient added to the schema is copied too.
                for (const schema::Column& c : schema::menuNutrition())
                    if (QByteArray(c.name) != "ID") cols.append(QString("\"%1\"").arg(QString::fromUtf8(c.name)));
                QString select = cols.join(", ");
                // Only the selected side is altered: the date, the name and the number are
                // replaced by expressions, while the list of columns to fill stays as it is.
                select.replace("\"Date\"", "'03.01.2000'").replace("\"NameBl\"", "\"NameBl\" || ' " + QString::fromUtf8(copy) + "'")
                    .replace("\"Номер\"", "\"Номер\" + " + QString::number(k * 100000));
                sqlite3_exec(h, QString("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE \"Date\" = '02.01.2000' ORDER BY \"Номер\"")
                                    .arg(schema::MenuNutritionTable, cols.join(", "), select).toUtf8().constData(),
                             nullptr, nullptr, nullptr);
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
        // A figure in kilobytes from Linux's own account of the process, or 0 when the field is
        // not there. VmRSS is the memory in use now, VmHWM the highest so far.
        auto kb = [](const char* field) {
            QFile f("/proc/self/status");
            f.open(QIODevice::ReadOnly);
            for (const QByteArray& l : f.readAll().split('\n'))
                if (l.startsWith(field)) return l.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
            return 0LL;
        };
        // The menu is emptied before the first reading, so the difference is that of the menu
        // loaded and not of one replacing another.
        benchMenu().reset();
        win.w->Clear_Menu(false);
        const qint64 before = kb("VmRSS:");
        menu_store::Read_Menu(benchMenu(), QDate(2000, 1, 3), 1);
        int dishes = 0;
        for (int v = 1; v <= benchMenu().variants.count(); ++v) dishes += benchMenu().rations.ration(v).bludo().Count();
        // Taken before the timed loads, which repeat the reading and would blur the figure.
        const qint64 after = kb("VmRSS:");
        // The floor reads the nutrition by the variants' names, taken from the menu that was
        // loaded just above.
        const auto [big, bigPlain] = plainRead(QStringLiteral("03.01.2000"), [] { menu_store::Read_Menu(benchMenu(), QDate(2000, 1, 3), 1); });
        row(qPrintable(QString("load a menu of %1 dishes").arg(dishes)), big, bigPlain, "<= 1.5");
        std::printf("  a dish at 1,000: %.3f ms, at %d: %.3f ms; memory of the menu read: %+lld kB (peak of the run %lld kB)\n", load / 1000,
                    dishes, big / dishes, static_cast<long long>(after - before), static_cast<long long>(kb("VmHWM:")));
        // An extra line on request: how much of the loading goes into building the menu tree.
        if (qEnvironmentVariableIsSet("TRAPEZAR_BENCH_DETAIL"))
            std::printf("  of which the tree: %.2f ms\n", median(3, {}, [&] { win.w->Generate_Tree_Menu(); }));
    }
    if (filesToo) {
        // Start-up without its window: the bases checked (the years' tables left to the check
        // that follows on a thread of its own), opened and brought up to date, against the same
        // with no saved menus at all; a year and ten years of them.
        // The start-up every caller goes through, as the command line takes it.
        auto startUp = [] {
            // Given the folder in the way the command line gives it, so the measured path includes
            // reading that argument. A refusal ends the run.
            const startup::Opened opened = startup::Open({{QStringLiteral("/DIR:") + paths().Bases_Dir}, paths().Bases_Dir, false, false});
            if (!opened.done) qFatal("start-up refused the bench's bases: %s", qPrintable(opened.message));
        };
        auto reset = [] {
            // Drops the open bases, so that each run starts up from nothing.
            db::Init_DB();
            db::engine::Forget_Later_Checks(); // the check of the run before ends untimed
        };
        auto rssKb = [] {
            QFile f("/proc/self/status");
            f.open(QIODevice::ReadOnly);
            for (const QByteArray& l : f.readAll().split('\n'))
                if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
            return 0LL;
        };
        double empty;
        {
            Bases b(1000);
            // The floor for both sizes is the program itself on bases without saved menus, so the
            // goal is a difference in milliseconds and not a ratio.
            empty = median(5, reset, startUp);
        }
        qint64 grown = 0;
        for (const int rows : {1100000, 11000000}) {
            Bases b(1000, 0, rows);
            const qint64 before = rssKb();
            const double t = median(5, reset, startUp);
            // Growth over all five starts. Only the figure of the larger size is printed, as the
            // second turn of the loop replaces the first.
            grown = rssKb() - before;
            row(qPrintable(QString("start-up with %1 saved-menu rows (floor: none, empty base)").arg(rows == 1100000 ? "1.1 million" : "11 million")), t,
                empty, "+50 ms");
            // Bases and checks are let go before the folder is deleted at the end of the block.
            reset();
        }
        std::printf("  memory while starting on 11 million: %+lld kB\n", static_cast<long long>(grown));
    }

    // The same work with the bases on a PostgreSQL server (make bench starts one of its own):
    // the files above copied onto it, the program and the floors unchanged but for the engine.
    if (const QString dir = qEnvironmentVariable("TRAPEZAR_BENCH_SERVER"); !dir.isEmpty()) {
        Bases b(1000);
        // The files are to be copied next, so the program's own connections to them are ended
        // first.
        db::Init_DB();
        // The process number keeps two runs on one server from using the same database.
        const QString database = QString("bench_%1").arg(QCoreApplication::applicationPid());
        QFile portFile(dir + "/port"); // the port the benchmark's server chose at its start
        const int port = portFile.open(QIODevice::ReadOnly) ? portFile.readAll().trimmed().toInt() : 5432;
        {
            // The block ends the connection object before its name is removed below, as Qt asks.
            // CREATE DATABASE has to be sent from another database, here "postgres".
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
            admin.setHostName(dir);
            admin.setPort(port);
            admin.setUserName("postgres");
            admin.setDatabaseName("postgres");
            // template0 is the template that allows an encoding other than the server's default.
            if (!admin.open() || !QSqlQuery(admin).exec("CREATE DATABASE " + database + " TEMPLATE template0 ENCODING 'UTF8'"))
                qFatal("no bench server at %s", qPrintable(dir));
            admin.close();
        }
        QSqlDatabase::removeDatabase("bench-admin");
        {
            QSqlDatabase counting = QSqlDatabase::addDatabase("QPSQL", "bench-count"); // in "postgres": not counted itself
            counting.setHostName(dir);
            counting.setPort(port);
            counting.setUserName("postgres");
            counting.setDatabaseName("postgres");
            if (!counting.open()) qFatal("no bench server at %s", qPrintable(dir));
        }
        db::engine::Server server;
        server.host = dir;
        server.port = port;
        server.user = "postgres";
        server.database = database;
        // From here the program and the floors take their server branches; the bases are then
        // copied over and opened there.
        db::engine::useServer(server);
        QList<db::copy::Base> bases;
        // Each file is paired with the schema the engine gives it, the same names by which the
        // floors find their tables.
        for (const QString& f : {paths().NameBase, paths().dbProd, paths().NameBlBase}) bases.append({file(f), db::engine::schemaFor(f)});
        const db::copy::Outcome copied = db::copy::Copy_To_Server(bases);
        if (!copied.ok) qFatal("%s", qPrintable(copied.reason));
        startup::Open_Bases();
        recipe::setCodingOffset(0);
        {
            const auto [ours, floor] = costingByTurns(b, 0);
            row("server: cost a 30-line dish, 1,000 products", ours, floor, "<= 2");
        }
        {
            Window win;
            composeDay(b, win, "server: compose a menu of 200 dishes in the window");
            const Saved saved = saveVariant(win);
            row(qPrintable(QString("server: save it, %1 rows, replacing it").arg(saved.rows)), saved.ours, saved.floor, "<= 1.2");
            // Each statement is a round trip at least: over a network they, not the rows, take the time.
            const qint64 saving = statementsOf(database, [] { menu_store::Save_Variant(benchMenu(), QDate(2000, 1, 1), 1, 1); });
            const qint64 loading = statementsOf(database, [] { menu_store::Read_Menu(benchMenu(), QDate(2000, 1, 1), 1); });
            std::printf("  %-58s %8lld\n", qPrintable(QString("server statements: save %1 rows").arg(saved.rows)), static_cast<long long>(saving));
            std::printf("  %-58s %8lld\n", "server statements: load that menu", static_cast<long long>(loading));
        }
        {
            PgCostingFloor f;
            // The statements are counted for one costing on each side. The floor is built before
            // its count, so its connecting and preparing are not included.
            const qint64 ours = statementsOf(database, [] {
                double out = 100;
                Add_Bludo_To_Menu(benchMenu(), Dish, "bl_001", out, 1, 1, "");
            });
            const qint64 floor = statementsOf(database, [&] { f.cost(Dish); });
            std::printf("  %-58s %8lld (floor %lld)\n", "server statements: cost a 30-line dish", static_cast<long long>(ours),
                        static_cast<long long>(floor));
        }
        // Over a network: the workstation and the floors reach the server over TCP with TLS,
        // through a proxy that delays every packet; each statement costs a round trip.
        for (const double roundTrip : {0.0, 1.0, 5.0}) {
            DelayProxy proxy(port, roundTrip / 2);
            // Ends the sessions of the server used so far before another is set.
            db::Init_DB();
            db::engine::Server far = server;
            // An address in place of the socket folder makes libpq go over TCP and thus through
            // the proxy, which listens on this machine only.
            far.host = "127.0.0.1";
            far.port = proxy.port();
            // Applies to the floors as well, since PgSession reads the same server settings; both
            // sides pay for the encryption.
            far.sslmode = "require";
            db::engine::useServer(far);
            startup::Open_Bases();
            const QString at = QString("server over TLS, %1 ms round trip: ").arg(roundTrip);
            {
                const auto [ours, floor] = costingByTurns(b, 0);
                row(qPrintable(at + "cost a 30-line dish"), ours, floor, "<= 1.5");
            }
            {
                Window win;
                // The menu is composed over the delayed connection too, but outside the measured
                // part.
                win.compose(200);
                const Saved saved = saveVariant(win);
                row(qPrintable(at + QString("save %1 rows").arg(saved.rows)), saved.ours, saved.floor, "<= 1.5");
                // The floor reads the same rows on libpq, every cell into a value kept.
                PgSession costing(db::engine::schemaFor(paths().NameBase));
                const QByteArray lines = costing.prepare("SELECT * FROM \"Menu\" WHERE \"Date\" = ? AND \"ID_Real\" = ? ORDER BY \"ID\"");
                const QByteArray eats =
                    costing.prepare(QString("SELECT * FROM \"%1\" WHERE \"Date\" = ? AND \"ID_Real\" = ?").arg(schema::MenuNutritionTable));
                // The dishes saved without their number are found in their base by name, as ours finds them.
                PgSession recipes(db::engine::schemaFor(paths().NameBlBase));
                const QByteArray codes = recipes.prepare("SELECT l1, l3 FROM bl_001 WHERE strpos(l15, ?) > 0");
                const QString bld = recipe::Code_Str("bld");
                struct Cell {
                    QString text;
                    double number = 0;
                };
                std::vector<std::vector<Cell>> kept;
                // Copies each cell into a value of its own and frees the result, so the floor pays
                // for turning text into values as a load has to.
                const auto keep = [&](PGresult* r) {
                    const int columns = PQnfields(r);
                    for (int i = 0; i < PQntuples(r); ++i) {
                        std::vector<Cell> cells(static_cast<size_t>(columns));
                        for (int c = 0; c < columns; ++c) {
                            // A null stays an empty cell. Without this test it would look like an
                            // empty text, as libpq returns one for null.
                            if (PQgetisnull(r, i, c)) continue;
                            const Oid type = PQftype(r, c);
                            // The result says which type each column has: those listed are read as
                            // numbers, the rest as text of known length.
                            if (type == 701 || type == 700 || type == 20 || type == 21 || type == 23) cells[size_t(c)].number = std::strtod(PQgetvalue(r, i, c), nullptr);
                            else cells[size_t(c)].text = QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c));
                        }
                        kept.push_back(std::move(cells));
                    }
                    PQclear(r);
                };
                const auto [load, floor] = byTurns(
                    5, [] { menu_store::Read_Menu(benchMenu(), QDate(2000, 1, 1), 1); },
                    [&] {
                        kept.clear();
                        keep(costing.run(lines, {QStringLiteral("01.01.2000"), 1}));
                        keep(costing.run(eats, {QStringLiteral("01.01.2000"), 1}));
                        keep(recipes.run(codes, {bld}));
                    });
                row(qPrintable(at + "load that menu"), load, floor, "<= 1.5");
            }
            db::Init_DB(); // the sessions end before their network does
        }
        // The proxy of the last turn is gone by now, so the direct server is set again before the
        // connections are dropped once more.
        db::engine::useServer(server);
        db::Init_DB();
        // An empty server turns the engine back to files before the bases' folder is cleaned up at
        // the end of the block.
        db::engine::useServer({});
    }

    std::printf("\nHow it grows:\n");
    // Absolute times and not ratios: read down the list, they show how the same work changes with
    // the products, the register, the menu and the ledger.
    for (const auto& [what, t] : growth) std::printf("  %-40s %10.3f ms\n", qPrintable(what), t);
    return 0;
}
