/*
 * Gives each test a folder, settings, prompts and, when a test server is named in the environment,
 * a database of its own, and removes or resets them afterwards. Bases are made through the
 * program's schema code, while execOn() and the reading helpers work on short-lived named
 * connections outside the program's own. OwnServer serves tests that need to stop or restart a
 * server without touching the common one. The write lock and the refusing triggers let a test
 * bring about failures that other users or the base would cause.
 */
#include "support/test_env.h"
#include "core/data/page_check.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <functional>

QString TestEnv::serverDir() { return qEnvironmentVariable("TRAPEZAR_TEST_SERVER"); }
bool TestEnv::onServer() { return !serverDir().isEmpty(); }

int TestEnv::serverPort(const QString& dir)
{
    QFile f(dir + QStringLiteral("/port"));
    // Without a port file the usual PostgreSQL port is taken.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toInt() : 5432;
}

// Connects over TCP, as sslmode "require" has no effect on a local socket; the admin connections
// in this code use the socket instead.
db::engine::Server TestEnv::workstationServer(const QString& database, const QString& role, const QString& dir)
{
    db::engine::Server s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = serverPort(dir);
    s.sslmode = QStringLiteral("require");
    s.database = database;
    s.user = role;
    return s;
}

// The server in force is remembered before anything is started. The engine is switched to the new
// one only after its database has been created, so a failed start leaves the engine as it was.
TestEnv::OwnServer::OwnServer(const QString& dir) : m_dir(dir), m_before(db::engine::server())
{
    if (!run(QStringLiteral("start"))) return;
    const QString name = QStringLiteral("own-server-admin");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A host name that begins with a slash is taken by libpq as the folder of the server's
        // socket, so dir must be an absolute path.
        d.setHostName(dir);
        d.setPort(serverPort(dir));
        d.setDatabaseName(QStringLiteral("postgres"));
        d.setUserName(QStringLiteral("postgres"));
        // template0 lets the encoding be chosen whatever the server's default template uses.
        m_started = d.open() && QSqlQuery(d).exec(QStringLiteral("CREATE DATABASE own TEMPLATE template0 ENCODING 'UTF8'"));
        d.close();
    }
    // Called outside the block, once the handle and its query are gone; Qt warns that a connection
    // is still in use otherwise.
    QSqlDatabase::removeDatabase(name);
    if (m_started) db::engine::useServer(workstationServer(QStringLiteral("own"), QStringLiteral("postgres"), dir));
}

TestEnv::OwnServer::~OwnServer()
{
    // A restart still pending must end first, or it could bring the server up again after the
    // stop.
    waitRestarted();
    db::Init_DB();
    db::engine::useServer(m_before);
    run(QStringLiteral("stop"));
}

bool TestEnv::OwnServer::restart() { return run(QStringLiteral("restart")); }

void TestEnv::OwnServer::restartAfter(int ms)
{
    m_later = std::make_unique<QProcess>();
    // Returns at once, and the shell does the waiting: 1500 ms becomes "sleep 1.5". The arguments
    // after the command reach it as $0, the script, and $1, the folder, so paths need no quoting
    // of their own.
    m_later->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep %1; sh \"$0\" restart \"$1\"").arg(ms / 1000.0),
                                          QString::fromUtf8(TEST_DATA_DIR "/../support/pg_server.sh"), m_dir});
}

// True only if a restart was planned and went well. The process is dropped afterwards, so a second
// call returns false.
bool TestEnv::OwnServer::waitRestarted()
{
    if (!m_later) return false;
    const bool ok = m_later->waitForFinished(120000) && m_later->exitStatus() == QProcess::NormalExit && m_later->exitCode() == 0;
    m_later.reset();
    return ok;
}

bool TestEnv::OwnServer::run(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QString::fromUtf8(TEST_DATA_DIR "/../support/pg_server.sh"), command, m_dir});
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The script's own error text goes to stderr, since the caller learns only true or false.
    if (!ok) std::fprintf(stderr, "pg_server.sh %s: %s\n", qPrintable(command), p.readAllStandardError().constData());
    return ok;
}

// Works from the "postgres" database because a database cannot be dropped over a connection to
// itself. Statements are sent one by one, as CREATE and DROP DATABASE are refused inside a
// transaction.
void TestEnv::execAdmin(const QStringList& sql)
{
    const QString name = QStringLiteral("test-admin");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        d.setHostName(serverDir());
        d.setPort(serverPort());
        d.setDatabaseName(QStringLiteral("postgres"));
        d.setUserName(QStringLiteral("postgres"));
        ASSERT_TRUE(d.open()) << d.lastError().text().toStdString();
        for (const QString& s : sql) {
            QSqlQuery q(d);
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestEnv::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QFile::remove(settings::settingsFile());
    // The prompts stand before the paths are loaded, so a box shown while loading is recorded
    // instead of waiting for a click.
    boxes = std::make_unique<ScriptedPrompts>();
    db::Init_DB();
    startup::Load_Paths(m_dir.path());
    paths().Bases_Dir = basesDir();
    QDir().mkpath(dbDir());
    if (onServer()) {
        static int made = 0;
        // Process id and counter make names such as t_4711_1 and t_4711_2, so test programs
        // running side by side do not meet. The DROP clears what an earlier process with the same
        // id may have left.
        m_database = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        execAdmin({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database),
                   QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_database)});
        db::engine::useServer(workstationServer(m_database));
    }
}

void TestEnv::TearDown()
{
    startup::Release_Copy_Lock();
    db::Init_DB();
    db::engine::Forget_Later_Checks();
    // Destroying the prompts checks for unused answers and untaken boxes, so it comes after the
    // calls above, whose boxes would still be counted.
    boxes.reset();
    QFile::remove(settings::settingsFile());
    if (!m_database.isEmpty()) {
        // The engine leaves the test's database before it is dropped; FORCE ends sessions still
        // connected to it.
        db::engine::useServer({});
        execAdmin({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database)});
    }
}

QString TestEnv::baseFile(const QString& configured) const
{
    return db::engine::baseFileFor(paths().baseFile(configured));
}

// A failed assertion leaves only this method, not the test that called it, so later bases are not
// made but the caller goes on.
void TestEnv::makeBases()
{
    const Paths& p = paths();
    db::EngineError e;
    ASSERT_TRUE(schema::createBase(baseFile(p.NameBase), schema::Base::Costing, p, {}, &e)) << e.description.toStdString();
    ASSERT_TRUE(schema::createBase(baseFile(p.dbProd), schema::Base::Products, p, {}, &e)) << e.description.toStdString();
    ASSERT_TRUE(schema::createBase(baseFile(p.NameBlBase), schema::Base::DishCatalogue, p, {}, &e))
        << e.description.toStdString();
}

// Runs the statements in order on one connection and gives up at the first that fails.
void TestEnv::execOn(const QString& file, const QStringList& sql)
{
    const QString name = QStringLiteral("test-exec");
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(file, name, &e);
        ASSERT_FALSE(e.isError()) << e.description.toStdString();
        for (const QString& s : sql) {
            ASSERT_TRUE(db::engine::exec(d, s, {}, &e)) << s.toStdString() << ": " << e.description.toStdString();
        }
        // Rows given their counters by hand: the server's counters go on after them, as the files' do.
        if (onServer()) ASSERT_TRUE(db::engine::resetCounters(d, &e)) << e.description.toStdString();
        d.close();
    }
    db::engine::close(name);
}

namespace {
// A query on a base outside the layer, its rows handed to read.
void queryOn(const QString& file, const QString& sql, const std::function<void(QSqlQuery&)>& read)
{
    const QString name = QStringLiteral("test-query");
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(file, name, &e);
        QSqlQuery q(d);
        // A failed query never calls read, so the helpers below return their empty value: an
        // invalid QVariant, an empty string or an empty list.
        if (q.exec(sql)) read(q);
        q.finish();
        d.close();
    }
    db::engine::close(name);
}
} // namespace

QVariant TestEnv::scalarOn(const QString& file, const QString& sql)
{
    QVariant v;
    queryOn(file, sql, [&](QSqlQuery& q) {
        if (q.next()) v = q.value(0);
    });
    return v;
}

// Joins the first row into one string for comparison, such as "1|NULL|2.5". Doubles are written
// with six significant digits, so finer differences do not show. No row gives an empty string.
QString TestEnv::rowOn(const QString& file, const QString& sql)
{
    QStringList cells;
    queryOn(file, sql, [&](QSqlQuery& q) {
        if (!q.next()) return;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) cells.append(QStringLiteral("NULL"));
            else if (v.typeId() == QMetaType::Double) cells.append(QString::number(v.toDouble()));
            else if (v.typeId() == QMetaType::QDateTime) cells.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            else cells.append(v.toString());
        }
    });
    return cells.join(QLatin1Char('|'));
}

// Makes the base itself reject an operation on a table, with the message given. The condition is
// SQL put into the trigger's WHEN, so it can speak of NEW and OLD; left empty, every row is
// refused.
void TestEnv::refuse(const QString& file, const QString& table, const QString& op, const QString& condition, const QString& message)
{
    // A new name for each call, so several refusals can stand in one base.
    static int made = 0;
    const QString name = QStringLiteral("refuse_%1").arg(++made);
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN (") + condition + QStringLiteral(")");
    const QString said = QString(message).replace(QLatin1Char('\''), QStringLiteral("''"));
    // PostgreSQL triggers need a function to call, while SQLite keeps the body in the trigger.
    // They differ inside a transaction: SQLite's ABORT undoes just the failing statement, whereas
    // the PostgreSQL exception spoils the transaction up to a rollback.
    if (onServer())
        execOn(file, {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%2'; END $$")
                          .arg(name, said),
                      QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %1()")
                          .arg(name, op, db::engine::quoteId(table), when)});
    else
        execOn(file, {QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                          .arg(name, op, db::engine::quoteId(table), when, said)});
}

void TestEnv::holdWriteLock(const QString& file)
{
    db::EngineError e;
    // The local handle goes at the end of the method, but Qt keeps the connection under its name,
    // and with it the open transaction, until releaseWriteLock(). The fixed name allows one such
    // lock at a time.
    QSqlDatabase other = db::engine::open(file, QStringLiteral("other-workstation"), &e);
    ASSERT_TRUE(other.isOpen()) << e.description.toStdString();
    ASSERT_TRUE(db::engine::begin(other, db::engine::Lock::Write, 1000, &e)) << e.description.toStdString();
}

void TestEnv::releaseWriteLock()
{
    {
        // The false asks for the connection without opening it, so nothing is rolled back when no
        // lock is held.
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other-workstation"), false);
        if (other.isOpen()) QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    db::engine::close(QStringLiteral("other-workstation"));
}

// Moves the test to a database named in the environment, and does nothing without a server or that
// name. m_database keeps the test's own database, so TearDown drops that one and not the shared
// one.
void TestEnv::joinSharedBases()
{
    const QString shared = qEnvironmentVariable("TRAPEZAR_TEST_DATABASE");
    if (!onServer() || shared.isEmpty()) return;
    db::Init_DB();
    db::engine::Server s = db::engine::server();
    s.database = shared;
    db::engine::useServer(s);
}

// First column of all rows as text; a NULL becomes an empty string.
QStringList TestEnv::columnOn(const QString& file, const QString& sql)
{
    QStringList values;
    queryOn(file, sql, [&](QSqlQuery& q) {
        while (q.next()) values.append(q.value(0).toString());
    });
    return values;
}
