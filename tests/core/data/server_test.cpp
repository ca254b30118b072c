// The bases on a PostgreSQL server: moving the files there, and a workstation whose role
// may only read. Run where the tests have a server (TRAPEZAR_TEST_SERVER).
#include "support/menu_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"
#include "core/data/connection_layer.h"
#include "core/data/page_check.h"
#include "core/data/server_copy.h"
#include "core/data/transaction.h"
#include "core/costing/card_register.h"
#include "core/costing/costing.h"
#include "core/model/supplies.h"
#include "core/model/reference_lists.h"
#include "core/data/kitchens.h"
#include "core/costing/recipes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <cstring>
#include <sys/prctl.h>

using namespace db;

namespace {

// Every cell of every table of a base file against the same base on the server, in natural
// order; answers the differences found (at most a few) and counts the cells compared.
QStringList differences(const QString& file, const QString& schemaName, qint64* cells)
{
    QStringList found;
    {
        EngineError e;
        QSqlDatabase src = engine::openFile(file, "cmp-file", &e);
        QSqlDatabase dst = engine::open(schemaName + ".mdb", "cmp-server", &e);
        if (!src.isOpen() || !dst.isOpen()) return {"not open: " + e.description};
        for (const QString& table : engine::tableNames(src, &e)) {
            QStringList cols, declared, arrived;
            for (const engine::ColumnInfo& c : engine::tableColumns(src, table, &e)) {
                cols.append(engine::quoteId(c.name));
                declared.append(c.name + " " + c.declType + (c.primaryKey ? " key" : ""));
            }
            // The same columns, kinds and key (the server's copy of a counter aside; the columns an
            // opened base gained since come after them).
            for (const engine::ColumnInfo& c : engine::tableColumns(dst, table, &e))
                if (c.name != engine::HiddenKey || declared.contains(QString(engine::HiddenKey) + " INTEGER key"))
                    arrived.append(c.name + " " + c.declType + (c.primaryKey ? " key" : ""));
            if (arrived.mid(0, declared.size()) != declared) found.append(table + ": " + declared.join(", ") + " / " + arrived.join(", "));
            const QString select = "SELECT " + cols.join(", ") + " FROM " + engine::quoteId(table) + " ORDER BY ";
            QSqlQuery a(src), b(dst);
            src.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            if (!a.exec(select + "rowid") || !b.exec(select + engine::quoteId(engine::HiddenKey))) {
                found.append(table + ": " + b.lastError().text());
                continue;
            }
            int row = 0;
            for (; a.next(); ++row) {
                if (!b.next()) {
                    found.append(QString("%1: row %2 missing on the server").arg(table).arg(row));
                    break;
                }
                for (int i = 0; i < cols.size() && found.size() < 8; ++i, ++*cells) {
                    const QVariant x = a.value(i), y = b.value(i);
                    bool same = x.isNull() == y.isNull();
                    if (same && !x.isNull()) {
                        if (x.typeId() == QMetaType::Double) {
                            const double dx = x.toDouble(), dy = y.toDouble();
                            same = y.typeId() == QMetaType::Double && std::memcmp(&dx, &dy, sizeof dx) == 0;
                        } else if (y.typeId() == QMetaType::QDateTime) {
                            same = y.toDateTime().toString("yyyy-MM-dd HH:mm:ss") == x.toString();
                        } else if (x.typeId() == QMetaType::LongLong) {
                            same = y.toLongLong() == x.toLongLong() && y.typeId() != QMetaType::QString;
                        } else {
                            same = x.toString() == y.toString() && x.toByteArray() == y.toByteArray();
                        }
                    }
                    if (!same)
                        found.append(QString("%1 row %2 %3: %4 / %5").arg(table).arg(row).arg(cols[i], x.toString(), y.toString()));
                }
            }
            if (b.next()) found.append(table + ": more rows on the server");
        }
        src.close();
        dst.close();
    }
    engine::close("cmp-file");
    engine::close("cmp-server");
    return found;
}

} // namespace

class ServerTest : public MenuBases {
protected:
    void SetUp() override
    {
        MenuBases::SetUp();
        if (!onServer()) GTEST_SKIP() << "needs a server (TRAPEZAR_TEST_SERVER)";
    }
    // The next counter value a table gives, asked on a connection of its own.
    static qint64 nextCounter(QSqlDatabase d, const QString& table)
    {
        QSqlQuery q(d);
        q.exec("INSERT INTO " + engine::quoteId(table) + " DEFAULT VALUES RETURNING " + engine::quoteId("ID"));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
};

TEST_F(ServerTest, EveryCellOfTheDemoBasesArrivesAsTheFilesHoldIt)
{
    openDemoBases(); // the Jet files through SQLite onto the server
    db::Init_DB();
    qint64 cells = 0;
    for (const QString& f : {paths().NameBase, paths().dbProd, paths().NameBlBase})
        EXPECT_EQ(differences(baseFile(f), engine::schemaFor(f), &cells), QStringList()) << f.toStdString();
    EXPECT_GT(cells, 3000);
}

TEST_F(ServerTest, NullEmptyDoublesDatesTextsAndCountersCrossUnchanged)
{
    // A base of the cells a copy gets wrong: NULL beside "", doubles that text would round,
    // a date, texts with « » № ё, tabs, line breaks and backslashes, and a counter whose last
    // row was deleted (the next number is past it all the same).
    const QString file = tempPath("edge.sqlite");
    {
        EngineError e;
        QSqlDatabase d = engine::openFile(file, "edge", &e);
        Q_UNUSED(d);
    }
    engine::close("edge");
    {
        EngineError e;
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "edge");
        d.setDatabaseName(file);
        ASSERT_TRUE(d.open());
        ASSERT_TRUE(engine::exec(d, "CREATE TABLE t (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, s TEXT, r REAL, d DATETIME, n INTEGER)", {}, &e));
        ASSERT_TRUE(engine::exec(d, "CREATE TABLE plain (a TEXT, \"_rowid_\" INTEGER PRIMARY KEY)", {}, &e));
        // The extended date/time of recent Access keeps ten-millionths of a second.
        ASSERT_TRUE(engine::exec(d, "CREATE TABLE fine (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, d DATETIME)", {}, &e));
        ASSERT_TRUE(engine::exec(d, "INSERT INTO fine (d) VALUES ('2024-03-01 12:30:45.1234567'), ('2024-03-01 12:30:46')", {}, &e));
        const QList<QVariantList> rows{
            {QVariant(), 0.1 + 0.2, QString("2024-02-29 00:00:00"), 9007199254740993LL},
            {QString(""), -0.0, QVariant(), -1},
            {QString("Кафе «Лето» № 2, ёж\tтаб\nстрока \\ конец"), 4.9406564584124654e-324, QString("1999-12-31 23:59:59"), 0},
            {QString("x"), 1.7976931348623157e308, QVariant(), QVariant()},
            {QString("gone"), 1.0, QVariant(), QVariant()},
        };
        for (const QVariantList& r : rows)
            ASSERT_TRUE(engine::exec(d, "INSERT INTO t (s, r, d, n) VALUES (?, ?, ?, ?)", r, &e)) << e.description.toStdString();
        ASSERT_TRUE(engine::exec(d, "DELETE FROM t WHERE s = 'gone'", {}, &e));
        ASSERT_TRUE(engine::exec(d, "INSERT INTO plain (a) VALUES ('второй'), ('первый')", {}, &e));
        ASSERT_TRUE(engine::exec(d, "UPDATE plain SET a = 'второй!' WHERE a = 'второй'", {}, &e));
        d.close();
    }
    QSqlDatabase::removeDatabase("edge");

    const copy::Outcome out = copy::Copy_To_Server({{file, "edge"}});
    ASSERT_TRUE(out.ok) << out.reason.toStdString();
    EXPECT_EQ(out.rows, 8);
    qint64 cells = 0;
    EXPECT_EQ(differences(file, "edge", &cells).join("\n"), "fine: ID INTEGER key, d DATETIME / ID INTEGER key, d TEXT")
        << "only the fine dates' column is a text on the server";
    EXPECT_EQ(cells, 4 * 5 + 2 * 2 + 2 * 2);
    {
        EngineError e;
        QSqlDatabase d = engine::open("edge.mdb", "edge-next", &e);
        EXPECT_EQ(nextCounter(d, "t"), 6); // 5 was given before and deleted
        d.close();
    }
    engine::close("edge-next");
}

TEST_F(ServerTest, BasesAlreadyOnTheServerAreNeverOverwrittenAndAFailureLeavesNothing)
{
    openDemoBases();
    db::Init_DB();
    // Again onto the same server: refused, and what is there stays.
    const QList<copy::Base> again{{baseFile(paths().NameBase), "db101"}};
    copy::Outcome out = copy::Copy_To_Server(again);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.reason, "на сервере " + engine::server().describe() + " уже есть база db101; ничего не перенесено");
    // Two new bases, the second of which cannot be read: neither is made.
    out = copy::Copy_To_Server({{baseFile(paths().NameBase), "first"}, {tempPath("nothing.sqlite"), "second"}});
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.reason.contains("nothing.sqlite")) << out.reason.toStdString();
    for (const char* s : {"first", "second"}) {
        EngineError e;
        EXPECT_EQ(engine::checkBase(QString(s) + ".mdb", 0, nullptr), engine::BaseState::Missing) << s;
    }

    // The command a kitchen runs: a Jet file straight onto the server.
    QProcess p;
    p.start(TOOLS_DIR "/trapezar-import", {"--to-server", "--host", "127.0.0.1", "--port", QString::number(serverPort()), "--sslmode", "require", "--user", "postgres", "--database",
                                            engine::server().database, QString(TEST_DATA_DIR "/jet/db011.MDB")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << said.toStdString(); // db011 is there already
    EXPECT_TRUE(said.contains("уже есть база db011")) << said.toStdString();
    execAdmin({});
    {
        EngineError e;
        QSqlDatabase d = engine::open("db011.mdb", "drop-products", &e);
        ASSERT_TRUE(engine::exec(d, "DROP SCHEMA db011 CASCADE", {}, &e)) << e.description.toStdString();
        d.close();
    }
    engine::close("drop-products");
    p.start(TOOLS_DIR "/trapezar-import", {"--to-server", "--host", "127.0.0.1", "--port", QString::number(serverPort()), "--sslmode", "require", "--user", "postgres", "--database",
                                            engine::server().database, QString(TEST_DATA_DIR "/jet/db011.MDB")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString done = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << done.toStdString();
    EXPECT_TRUE(done.contains("базы db011")) << done.toStdString();
    // Its progress lines are for a program that asks for them (--progress), not for a person;
    // nor does it pass on Qt's or the server's remarks on connections and names.
    for (const char* noise : {"@progress", "still in use", "NOTICE", "truncated"}) EXPECT_FALSE(done.contains(noise)) << noise << ": " << done.toStdString();
    // A port that is no port is said, and nothing is moved.
    for (const char* port : {"70000", "0", "пять", "54x"}) {
        p.start(TOOLS_DIR "/trapezar-import", {"--to-server", "--host", "127.0.0.1", "--sslmode", "require", "--port", port, "--user", "postgres", "--database",
                                                engine::server().database, QString(TEST_DATA_DIR "/jet/db011.MDB")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString refused = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << port;
        EXPECT_EQ(refused, QString("Порт сервера «%1» (--port) — не число от 1 до 65535.\n").arg(QString::fromUtf8(port))) << port;
    }
    qint64 cells = 0;
    EXPECT_EQ(differences(baseFile(paths().dbProd), "db011", &cells), QStringList());
    EXPECT_GT(cells, 900);
}

TEST_F(ServerTest, ARoleThatMayOnlyReadIsToldOnceAndNothingIsHalfWritten)
{
    openSmallBases();
    db::Init_DB();
    const QString database = engine::server().database;
    execAdmin({"DROP ROLE IF EXISTS reader_" + database, "CREATE ROLE reader_" + database + " LOGIN"});
    {
        EngineError e;
        QSqlDatabase d = engine::open(paths().NameBase, "grant", &e);
        for (const char* s : {"db101", "db011", "bl_base"})
            ASSERT_TRUE(engine::exec(d, QString("GRANT USAGE ON SCHEMA %1 TO reader_%2; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO reader_%2")
                                            .arg(s, database),
                                     {}, &e))
                << e.description.toStdString();
        d.close();
    }
    engine::close("grant");
    engine::Server reader = engine::server();
    reader.user = "reader_" + database;
    engine::useServer(reader);
    // Past start-up, which would refuse the role at once (StartUpSaysOnceWhichBaseTheRoleMayNotUse):
    // what the work itself meets when the rights change under a running program.
    startup::Open_Bases();
    EXPECT_EQ(boxes->takeTexts(), QStringList()); // reading is allowed
    // Costing a dish records it in the register: refused, one message, nothing stored.
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "");
    const QStringList texts = boxes->takeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].startsWith(crLines({"Калькуляция блюда «Борщ» не записана в реестр, блюдо не добавлено в меню.",
                                             "Нет права на запись: пользователь «reader_" + database + "» может на сервере " + reader.describe() +
                                                 " только читать. Изменение не записано"})))
        << texts[0].toStdString();
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);
    db::Init_DB();
    reader.user = "postgres";
    engine::useServer(reader);
    execOn(baseFile(paths().NameBase), {"DROP OWNED BY reader_" + database});
    execAdmin({"DROP ROLE reader_" + database});
}

TEST_F(ServerTest, AServerThatCannotBeReachedIsNamedWithTheCause)
{
    engine::Server gone = engine::server();
    gone.host = tempPath("no-server-here");
    gone.connectTimeout = 2;
    engine::useServer(gone);
    QString detail;
    EXPECT_EQ(engine::checkBase("db101.mdb", 0, &detail), engine::BaseState::Unreachable);
    EXPECT_TRUE(detail.startsWith("Нет связи с сервером баз " + gone.describe() + ": ")) << detail.toStdString();
    // libpq's own cause follows, in the user's language; it names where it looked.
    EXPECT_TRUE(detail.contains(gone.host)) << detail.toStdString();
}

TEST_F(ServerTest, AConnectionLostMidWorkIsNamedAndTheWriteIsNotMade)
{
    openSmallBases();
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "1<Str>1<Str>1");
    const auto endSessions = [&] {
        // The server ends this workstation's sessions (restarted, or the network gone), and
        // waits until they are gone.
        execAdmin({"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" + engine::server().database +
                   "' AND application_name = 'trapezar' AND pid <> pg_backend_pid()"});
    };
    // Between two writes: the next one opens new sessions and is made, nothing to say.
    endSessions();
    EXPECT_EQ(Save_Dishes_In_Reg("Каша"), "2<Str>1<Str>2");
    EXPECT_TRUE(boxes->take().isEmpty());

    // In the middle of one: it is not stored, and saying so names the server.
    {
        Transaction tx("1", Transaction::Write);
        ASSERT_TRUE(tx.active());
        EngineError e;
        EXPECT_TRUE(engine::exec(*Layer::global().currentDatabase(), "INSERT INTO dt103 (l1) VALUES (?)", {"Буфет"}, &e));
        endSessions();
        // What follows in the transaction is not made on a new session outside it.
        Open_Query("SELECT count(*) AS v FROM dt103", {});
        EngineError later;
        Insert_Row("dt103", {"l1"}, {"Кафе"}, "ID", &later);
        EXPECT_EQ(boxes->takeTexts(), QStringList{"Связь с сервером баз " + engine::server().describe() +
                                                 " потеряна. Изменение не записано; повторите его, когда сервер будет доступен."});
        EXPECT_FALSE(tx.commit());
        EXPECT_TRUE(tx.error().description.startsWith("Связь с сервером баз " + engine::server().describe() + " потеряна"))
            << tx.error().description.toStdString();
    }
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM dt103").toInt(), 0);
    // And the work goes on without a restart.
    EXPECT_EQ(Save_Dishes_In_Reg("Чай"), "3<Str>1<Str>3");
    EXPECT_TRUE(boxes->take().isEmpty());
    db::Init_DB();
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 3);
}

// Start-up with the server named in the settings: a role that signs in with a password is
// asked for it (again when wrong), and the password is kept nowhere.
// A database the server does not have is named as that, asked no password twice.
TEST_F(ServerTest, ADatabaseTheServerLacksIsNamedAtOnce)
{
    const QString database = engine::server().database;
    const QString role = "pw2_" + database;
    execAdmin({"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN PASSWORD 'Щи-2024' IN ROLE signs_with_password"});
    settings::keys::ServerHost.save("127.0.0.1");
    settings::keys::ServerPort.save(QString::number(serverPort()));
    settings::keys::ServerSslMode.save("require");
    settings::keys::ServerDatabase.save("нет_такой_" + database);
    settings::keys::ServerUser.save(role);
    engine::useServer({});
    boxes->type(QString("Щи-2024"));
    EXPECT_FALSE(startup::Connect_Server());
    const QList<Box> b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].kind, Box::Input);
    EXPECT_TRUE(b[1].text.contains("нет базы данных «нет_такой_" + database + "»")) << b[1].text.toStdString();
    // A process that may hold a password leaves no core dump behind.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
    for (const char* key : {"Host", "Port", "SslMode", "User", "Database"}) settings::Reg_Del(settings::Server, key);
    engine::setPassword({});
    execAdmin({"DROP ROLE " + role});
    engine::useServer(workstationServer(database));
}

TEST_F(ServerTest, StartUpReachesTheServerOfTheSettingsAskingThePasswordOnly)
{
    const QString database = engine::server().database;
    const QString role = "pw_" + database;
    execAdmin({"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN PASSWORD 'Щи-2024' IN ROLE signs_with_password"});
    // Over TCP with TLS, as a kitchen's server is reached: the password never goes in the clear.
    settings::keys::ServerHost.save("127.0.0.1");
    settings::keys::ServerPort.save(QString::number(serverPort()));
    settings::keys::ServerSslMode.save("require");
    settings::keys::ServerDatabase.save(database);
    settings::keys::ServerUser.save(role);
    engine::useServer({});

    boxes->type(QString("неверный"));
    boxes->type(QString("Щи-2024"));
    EXPECT_TRUE(startup::Connect_Server());
    const auto asked = boxes->take();
    ASSERT_EQ(asked.size(), 2);
    const QString where = QString("127.0.0.1:%1/").arg(serverPort()) + database;
    const QString prompt = "Пароль пользователя «" + role + "» на сервере " + where + ":";
    EXPECT_EQ(asked[0].text, prompt);
    EXPECT_EQ(asked[1].text, prompt);
    EXPECT_EQ(engine::server().user, role);
    QFile ini(settings::settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(ini.readAll()).contains("Щи-2024"));

    // No base there yet: the one message says so and what to do.
    paths().NameBase = "db101.mdb";
    EXPECT_FALSE(startup::Check_Base_Files());
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"На сервере " + engine::server().describe() + " нет базы db101.",
                                                       "Перенесите базы на сервер командой trapezar-import --to-server."})});

    // Cancelled: start-up ends with the server's own reason.
    engine::useServer({});
    boxes->type(std::nullopt);
    EXPECT_FALSE(startup::Connect_Server());
    const QStringList texts = boxes->takeTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith("Нет связи с сервером баз " + where + ": ")) << texts[1].toStdString();

    // A section naming a server but no database on it is no server to use: said, never the files instead.
    settings::keys::ServerDatabase.save("");
    EXPECT_FALSE(startup::Connect_Server());
    const QStringList refused = boxes->takeTexts();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("но не задана база на нём (Database)")) << refused[0].toStdString();
    // Without the section the bases are files, as before.
    for (const char* key : {"Host", "Port", "SslMode", "User", "Database"}) settings::Reg_Del(settings::Server, key);
    EXPECT_TRUE(startup::Connect_Server());
    EXPECT_FALSE(engine::onServer());
    EXPECT_TRUE(boxes->take().isEmpty());
    engine::setPassword({});
    execAdmin({"DROP ROLE " + role});
    // The fixture's own server again, for its tear-down.
    engine::useServer(workstationServer(database));
}

// A statement the server does not answer in time (a row another workstation keeps locked, a
// server too busy) ends with a message instead of a program that hangs, and stores nothing.
TEST_F(ServerTest, AStatementTheServerDoesNotAnswerInTimeIsGivenUp)
{
    openSmallBases();
    pointOfSale("Столовая");
    db::Init_DB();
    engine::Server hurried = engine::server();
    hurried.statementTimeout = 1;
    engine::useServer(hurried);
    Open_DB(paths().NameBase, paths().tbReal);
    ASSERT_EQ(Rec_Count(), 1);
    // Another workstation is in the middle of changing the same row.
    EngineError e;
    QSqlDatabase other = engine::open(paths().NameBase, "other-workstation", &e);
    ASSERT_TRUE(engine::exec(other, "BEGIN", {}, &e));
    ASSERT_TRUE(engine::exec(other, "UPDATE dt103 SET l1 = ? WHERE l1 = ?", {"Кафе", "Столовая"}, &e)) << e.description.toStdString();
    QElapsedTimer took;
    took.start();
    Edit_Rec();
    Set_Fld("l1", "Буфет");
    Update_Rec();
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(boxes->takeTexts(), QStringList{"Сервер " + hurried.describe() +
                                              " не ответил за 1 с; изменение не записано (canceling statement due to statement timeout)"});
    engine::exec(other, "ROLLBACK", {}, &e);
    other.close();
    engine::close("other-workstation");
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT l1 FROM dt103").toString(), "Столовая");
}

// A statement that failed inside a write takes the whole write with it on the server: the
// commit says so instead of reporting the rollback as done.
TEST_F(ServerTest, AWriteWithAFailedStatementIsNotReportedAsStored)
{
    openSmallBases();
    {
        Transaction tx("1", Transaction::Write);
        ASSERT_TRUE(tx.active());
        EngineError e;
        QSqlDatabase* d = Layer::global().currentDatabase();
        EXPECT_TRUE(engine::exec(*d, "INSERT INTO dt103 (l1) VALUES (?)", {"Буфет"}, &e));
        EXPECT_FALSE(engine::exec(*d, "INSERT INTO dt103 (\"ID\", l1) VALUES (?, ?)", {"не число", "Кафе"}, &e));
        EXPECT_FALSE(tx.commit());
        EXPECT_EQ(tx.error().description, "Изменение не записано: в нём не выполнилась одна из команд, сервер отменил всё.");
    }
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM dt103").toInt(), 0);
    // The connection goes on working.
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), "1<Str>1<Str>1");
    EXPECT_TRUE(boxes->take().isEmpty());
}

// The server restarted as after a crash, over TLS as a workstation reaches it: the next
// costings open new sessions and are made, nothing said; in the users' language as in C.
TEST_F(ServerTest, AServerRestartedMidWorkIsReachedAgainOverTls)
{
    OwnServer own(tempPath("own-server"));
    ASSERT_TRUE(own.started());
    openSmallKitchen();
    ASSERT_EQ(engine::server().sslmode, "require");
    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Борщ", "bl_001", out, 1, 1, "");
    ASSERT_EQ(dishes().Count(), 1);
    EXPECT_DOUBLE_EQ(rawCost(1), 40);
    ASSERT_TRUE(own.restart());
    for (const char* dish : {"Щи", "Каша", "Борщ"}) {
        out = 0;
        Add_Bludo_To_Menu(dayMenu(), dish, "bl_001", out, 1, 1, "");
    }
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    ASSERT_EQ(dishes().Count(), 4);
    EXPECT_DOUBLE_EQ(rawCost(4), 40);
    {
        EngineError e;
        QSqlDatabase d = engine::open(paths().NameBase, "tls-check", &e);
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") && q.next());
        EXPECT_TRUE(q.value(0).toBool());
        d.close();
    }
    engine::close("tls-check");
    // Every costing is in the register, numbered as ever (the row counters may leap after a
    // crash, as the server logs its sequences ahead; the numbers may not).
    db::Init_DB();
    EXPECT_EQ(columnOn(baseFile(paths().NameBase), "SELECT \"Код_Карты\" || '/' || \"Код_Калькуляции\" FROM \"Реестр_Калькуляций\" ORDER BY \"Код\""),
              (QStringList{"1/1", "2/1", "3/1", "1/2"}));
}

// A costing whose prices the server does not give in time (another workstation holds the
// price table): one message, nothing registered, the menu as it was; the next costing,
// once the table is free, is made and numbered as the first.
TEST_F(ServerTest, ACostingTheServerDoesNotAnswerInTimeIsNotMadeNorRegistered)
{
    openSmallKitchen();
    engine::Server hurried = engine::server();
    hurried.statementTimeout = 1;
    engine::useServer(hurried);
    db::Init_DB();
    openAll();
    EngineError e;
    QSqlDatabase other = engine::open(paths().NameBase, "other-workstation", &e);
    ASSERT_TRUE(engine::exec(other, "BEGIN", {}, &e));
    ASSERT_TRUE(engine::exec(other, "LOCK TABLE dt102 IN ACCESS EXCLUSIVE MODE", {}, &e)) << e.description.toStdString();
    double out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Борщ", "bl_001", out, 1, 1, "");
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Блюдо «Борщ» не посчитано и не добавлено в меню: не прочитаны его рецептура, цены или продукты.",
                                                       "Сервер " + hurried.describe() +
                                                           " не ответил за 1 с; изменение не записано (canceling statement due to statement timeout)"})});
    EXPECT_EQ(dishes().Count(), 0);
    EXPECT_TRUE(dayMenu().lines.isFresh());
    engine::exec(other, "ROLLBACK", {}, &e);
    other.close();
    engine::close("other-workstation");
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);
    out = 0;
    Add_Bludo_To_Menu(dayMenu(), "Борщ", "bl_001", out, 1, 1, "");
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    ASSERT_EQ(dishes().Count(), 1);
    EXPECT_DOUBLE_EQ(rawCost(1), 40);
    EXPECT_EQ(columnOn(baseFile(paths().NameBase), "SELECT \"Код_Карты\" || '/' || \"Код_Калькуляции\" FROM \"Реестр_Калькуляций\""),
              QStringList{"1/1"});
}

// A delivery note the server's end cuts off while it is written: said in Russian, nothing
// stored and nothing counted as stored; the same note goes in whole once the server is back.
TEST_F(ServerTest, ASupplyCutOffByTheServersEndIsSaidNotStored)
{
    OwnServer own(tempPath("own-server"));
    ASSERT_TRUE(own.started());
    openSmallKitchen();
    const QString base = baseFile(paths().NameBase);
    execOn(base, {"INSERT INTO dt101 (\"ID\", l1) VALUES (1, 'Овощебаза')",
                  // The note's last row waits long enough for the server to end under it.
                  "CREATE FUNCTION slow_note() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(10); RETURN NEW; END $$",
                  "CREATE TRIGGER slow_note BEFORE INSERT ON dt104 FOR EACH ROW EXECUTE FUNCTION slow_note()"});
    db::Init_DB();
    openAll();
    own.restartAfter(1000);
    const SupplyOutcome cut = Record_Supply(QDate(2024, 3, 5), 1, "Н-1", {{1, 40, 1, 32.5, 5.0}, {3, 10, 1, 45, std::nullopt}});
    ASSERT_TRUE(own.waitRestarted());
    EXPECT_FALSE(cut.stored);
    EXPECT_EQ(cut.added, 0);
    EXPECT_EQ(cut.replaced, 0);
    EXPECT_EQ(cut.error, "Связь с сервером баз " + engine::server().describe() +
                             " потеряна. Изменение не записано; повторите его, когда сервер будет доступен.");
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    EXPECT_EQ(rowOn(base, "SELECT \"Price\", (SELECT count(*) FROM dt104) FROM dt102 WHERE \"KodProd\" = 1"), "80|0");

    execOn(base, {"DROP TRIGGER slow_note ON dt104"});
    const SupplyOutcome again = Record_Supply(QDate(2024, 3, 5), 1, "Н-1", {{1, 40, 1, 32.5, 5.0}, {3, 10, 1, 45, std::nullopt}});
    EXPECT_TRUE(again.stored) << again.error.toStdString();
    EXPECT_EQ(again.replaced, 2);
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    EXPECT_EQ(rowOn(base, "SELECT \"Price\", (SELECT count(*) FROM dt104) FROM dt102 WHERE \"KodProd\" = 1"), "32.5|1");
}

// Start-up asks the server what the role may do in each base, and says once which base it
// may not use and what it lacks, before anything is read or written.
TEST_F(ServerTest, StartUpSaysOnceWhichBaseTheRoleMayNotUse)
{
    openSmallBases();
    db::Init_DB();
    const QString role = "cook_" + engine::server().database;
    const QString where = engine::server().describe();
    const QString all = "SELECT, INSERT, UPDATE, DELETE";
    const QString denied = "Пользователю «" + role + "» нельзя работать с базой ";
    const QString grant = "Дайте ему права на схему базы и её таблицы и запустите Трапезар снова.";
    const QString readOnly = "База db101 на сервере " + where + " доступна пользователю «" + role + "» только для чтения: ";
    struct Case {
        const char* what;
        QMap<QString, QString> tables; // schema -> privileges on its tables ("": none); no entry: no USAGE
        bool counters;
        QString said; // the first line of the one message; "" when start-up goes on
    };
    const QList<Case> cases{
        {"everything", {{"db101", all}, {"db011", all}, {"bl_base", all}}, true, ""},
        {"no use of the products' schema", {{"db101", all}, {"bl_base", all}}, true,
         denied + "db011 на сервере " + where + ": нет права на её схему (USAGE)."},
        {"no reading of the recipes", {{"db101", all}, {"db011", all}, {"bl_base", ""}}, true,
         denied + "bl_base на сервере " + where + ": нет права читать таблицы "},
        {"reading only", {{"db101", "SELECT"}, {"db011", all}, {"bl_base", all}}, true, readOnly + "нет права писать в таблицы "},
        {"no counters", {{"db101", all}, {"db011", all}, {"bl_base", all}}, false, readOnly + "нет права брать номера новых строк (USAGE) из "},
    };
    for (const Case& c : cases) {
        execAdmin({"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN"});
        QStringList grants;
        for (auto it = c.tables.begin(); it != c.tables.end(); ++it) {
            grants.append(QString("GRANT USAGE ON SCHEMA %1 TO %2").arg(it.key(), role));
            if (!it.value().isEmpty()) grants.append(QString("GRANT %3 ON ALL TABLES IN SCHEMA %1 TO %2").arg(it.key(), role, it.value()));
            if (c.counters) grants.append(QString("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(it.key(), role));
        }
        execOn(baseFile(paths().NameBase), grants);
        engine::Server as = engine::server();
        as.user = role;
        engine::useServer(as);
        const bool started = startup::Check_Base_Files();
        const QStringList texts = boxes->takeTexts();
        db::Init_DB();
        db::engine::Forget_Later_Checks();
        as.user = "postgres";
        engine::useServer(as);
        execOn(baseFile(paths().NameBase), {"DROP OWNED BY " + role});
        if (c.said.isEmpty()) {
            EXPECT_TRUE(started) << c.what;
            EXPECT_EQ(texts, QStringList()) << c.what;
            continue;
        }
        EXPECT_FALSE(started) << c.what;
        ASSERT_EQ(texts.size(), 1) << c.what << ": " << texts.join("|").toStdString();
        const QStringList lines = texts[0].split(QChar(13));
        ASSERT_EQ(lines.size(), 2) << c.what << ": " << texts[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.said)) << c.what << ": " << lines[0].toStdString();
        EXPECT_EQ(lines[1], c.said.startsWith(readOnly) ? "Дайте ему право на запись в таблицы базы и запустите Трапезар снова." : grant) << c.what;
    }
    execAdmin({"DROP ROLE " + role});
}

// A firm's kitchens on one server: a role limited to its points by the administrator's
// command reads and writes only their rows, whatever SQL it sends; the products stay shared.
TEST_F(ServerTest, ARoleLimitedToItsKitchensPointsNeverReachesAnothersRows)
{
    openSmallKitchen(); // points 1 «Столовая №1» and 2 «Буфет»
    const QString base = baseFile(paths().NameBase);
    execOn(base, {"INSERT INTO \"Menu\" (\"KodProd\", \"NameBl\", \"ID_Real\", \"NameMenu\", \"Date\") VALUES "
                  "(1, 'Борщ', 1, 'Основное меню', '01.09.2024'), (2, 'Каша', 2, 'Основное меню', '01.09.2024'), (3, 'Щи', 2, 'Основное меню', '01.09.2024')",
                  "INSERT INTO dt102 (\"KodProd\", \"ID_Real\", \"Nac\") VALUES (1, 1, 10), (1, 2, 20)",
                  // the stores and the eaters of the day are the kitchens' own too
                  "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"Doc\", \"Kind\", \"KodProd\", \"Qty\") VALUES "
                  "('2024-09-01', 1, 'Приход 1', 'Приход', 1, 10), ('2024-09-01', 2, 'Приход 2', 'Приход', 1, 5)",
                  "INSERT INTO \"Довольствующиеся\" (\"Date\", \"ID_Real\", \"Группа\", \"Количество\") VALUES "
                  "('01.09.2024', 1, 'Сотрудники', 10), ('01.09.2024', 2, 'Сотрудники', 4)"});
    db::Init_DB();
    const QString role = "buffet_" + engine::server().database;
    execAdmin({"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN"});
    const auto grant = [&](const QString& points) {
        QProcess p;
        p.start(TOOLS_DIR "/trapezar-import", {"--grant", role, "--points", points, "--host", "127.0.0.1", "--port", QString::number(serverPort()),
                                                "--sslmode", "require", "--user", "postgres", "--database", engine::server().database});
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // Refused, nothing changed: a point the base lacks, a role the server lacks.
    EXPECT_EQ(grant("2,9").first, 1);
    auto [rc, said] = grant("2");
    ASSERT_EQ(rc, 0) << said.toStdString();
    EXPECT_EQ(said, "Роль «" + role + "» на " + engine::server().describe() + ": точки реализации 2\n");

    // The role's own SQL, on a session of its own.
    engine::Server as = workstationServer(engine::server().database, role);
    const engine::Server admin = engine::server();
    engine::useServer(as);
    {
        EngineError e;
        QSqlDatabase d = engine::open(paths().NameBase, "buffet", &e);
        ASSERT_TRUE(d.isOpen()) << e.description.toStdString();
        const auto count = [&](const QString& sql) {
            QSqlQuery q(d);
            return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
        };
        EXPECT_EQ(count("SELECT count(*) FROM \"Menu\""), 2);
        EXPECT_EQ(count("SELECT count(*) FROM \"Menu\" WHERE \"ID_Real\" = 1"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM dt103"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM dt102 WHERE \"ID_Real\" IS NOT NULL"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM dt102 WHERE \"ID_Real\" IS NULL"), 3); // the supplies' prices are shared
        int hit = -1;
        EXPECT_TRUE(engine::exec(d, "UPDATE \"Menu\" SET \"NameBl\" = 'чужое' WHERE \"ID_Real\" = 1", {}, &e, &hit));
        EXPECT_EQ(hit, 0);
        EXPECT_TRUE(engine::exec(d, "DELETE FROM \"Menu\" WHERE \"ID_Real\" = 1", {}, &e, &hit));
        EXPECT_EQ(hit, 0);
        EXPECT_FALSE(engine::exec(d, "INSERT INTO \"Menu\" (\"KodProd\", \"ID_Real\") VALUES (9, 1)", {}, &e));
        EXPECT_FALSE(engine::exec(d, "UPDATE \"Menu\" SET \"ID_Real\" = 1 WHERE \"ID_Real\" = 2", {}, &e));
        EXPECT_FALSE(engine::exec(d, "INSERT INTO trapezar_points (role, point) VALUES (current_user, 1)", {}, &e));
        EXPECT_EQ(count("SELECT count(*) FROM \"Menu\" WHERE \"ID_Real\" = 2"), 2);
        EXPECT_EQ(count("SELECT sum(\"Qty\") FROM \"Склад\""), 5);
        EXPECT_FALSE(engine::exec(d, "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"KodProd\", \"Qty\") VALUES ('2024-09-02', 1, 1, -10)", {}, &e));
        EXPECT_EQ(count("SELECT sum(\"Количество\") FROM \"Довольствующиеся\""), 4);
        // Rows of no point would be every kitchen's: refused for a kitchen's role.
        EXPECT_FALSE(engine::exec(d, "INSERT INTO \"Menu\" (\"KodProd\", \"NameBl\", \"NameMenu\", \"Date\") VALUES (9, 'Ничьё', 'Основное меню', '01.09.2024')", {}, &e));
        EXPECT_FALSE(engine::exec(d, "INSERT INTO \"Склад\" (\"Date\", \"KodProd\", \"Qty\") VALUES ('2024-09-02', 1, 10)", {}, &e));
        EXPECT_TRUE(engine::exec(d, "INSERT INTO \"Склад\" (\"Date\", \"Store\", \"KodProd\", \"Qty\") VALUES ('2024-09-02', 2, 1, 1)", {}, &e))
            << e.description.toStdString();
        // The register numbers every kitchen's cards: added to, never changed nor emptied.
        EXPECT_TRUE(engine::exec(d, "INSERT INTO \"Реестр_Калькуляций\" (\"Код_Карты\", \"Имя_Карты\", \"Код_Калькуляции\") VALUES (7, 'Каша', 1)", {}, &e))
            << e.description.toStdString();
        for (const char* sql : {"UPDATE \"Реестр_Калькуляций\" SET \"Имя_Карты\" = 'чужое'", "DELETE FROM \"Реестр_Калькуляций\"",
                                "TRUNCATE \"Реестр_Калькуляций\"", "DELETE FROM \"Журнал_Склада\"", "UPDATE \"Журнал_Склада\" SET \"Who\" = 'никто'"})
            EXPECT_FALSE(engine::exec(d, sql, {}, &e)) << sql;
        EXPECT_EQ(count("SELECT count(*) FROM \"Реестр_Калькуляций\""), 1);
        d.close();
    }
    engine::close("buffet");
    // A dish base the owner makes after the grant is the kitchen's to read at once.
    engine::useServer(admin);
    openAll();
    {
        QString table, why;
        ASSERT_TRUE(recipes::Add_Base("Новая кухня", &table, &why)) << why.toStdString();
    }
    db::Init_DB();
    engine::useServer(as);
    // The program as that role: start-up passes, every list offers its point alone.
    EXPECT_TRUE(startup::Check_Base_Files());
    openAll();
    EXPECT_EQ(boxes->takeTexts(), QStringList());
    const QList<lists::Point> points = lists::Points();
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].name, "Буфет");
    EXPECT_EQ(kitchens::Own_Points(), QList<qint32>{2});
    db::Init_DB();
    db::engine::Forget_Later_Checks();

    // Rights are given by the bases' owner: a kitchen's role giving them is refused, the owner named.
    {
        QProcess p;
        p.start(TOOLS_DIR "/trapezar-import", {"--grant", role, "--points", "1", "--host", "127.0.0.1", "--port", QString::number(serverPort()),
                                                "--sslmode", "require", "--user", role, "--database", engine::server().database});
        EXPECT_TRUE(p.waitForFinished(60000));
        const QString refused = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(refused.contains("роль «" + role + "» не владеет базой")) << refused.toStdString();
    }
    // The limit lifted: every point again.
    engine::useServer(admin);
    std::tie(rc, said) = grant("all");
    EXPECT_EQ(rc, 0) << said.toStdString();
    engine::useServer(as);
    openAll();
    EXPECT_EQ(lists::Points().size(), 2);
    EXPECT_TRUE(kitchens::Own_Points().isEmpty());
    db::Init_DB();
    engine::useServer(admin);
    execOn(base, {"DROP OWNED BY " + role});
    execAdmin({"DROP ROLE " + role});
}
