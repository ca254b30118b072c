/*
 * Runs the data layer's SQL on either of two stores: a SQLite file, or a schema of one PostgreSQL
 * database when g_server names a server. A base is opened by its configured path, which is the
 * file itself on disk and gives the schema's name on the server. A caller opens or creates a
 * connection, begins a transaction, runs statements or row batches and commits. The row functions
 * go to the SQLite or libpq handle beneath Qt's driver when they can get it, and to QSqlQuery
 * otherwise. Failures are worded by errorOf, and its state and number are what isBusy, isDenied
 * and isLost read.
 */
#include "core/data/engine.h"

#include <cstring>
#include <optional>
#include "core/data/page_check.h"
#include "core/data/schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

#include <sys/vfs.h>

#include <QHash>
#include <QSqlResult>

namespace db::engine {

namespace {

// Fixed width with the largest unit first, so stored texts sort in time order as plain strings,
// and dayOf can take the day as the first ten characters: "2024-03-05 14:30:00" gives
// "2024-03-05".
constexpr const char* StorageDateFormat = "yyyy-MM-dd HH:mm:ss";

// Shared by the whole process and read at each open, so useServer has to come before the first
// connection. Whether it is set also decides which SQL dialect the text builders below produce.
Server g_server;
// Kept apart from g_server, so server() and describe() do not give it out. When it is empty no
// password is passed at all, which leaves libpq its own sources, such as a password file.
QString g_password;
// Auto leaves the choice to journalFor, which looks at the file system under the base; any other
// value is taken as it is.
Journal g_journal = Journal::Auto;

// The server's SQLSTATE classes and codes we act on.
bool stateIs(const EngineError& e, std::initializer_list<const char*> codes)
{
    for (const char* c : codes)
        if (e.state == QLatin1String(c)) return true;
    return false;
}

// Sends the text as it stands, without binds and without the Writable check that exec makes. err
// is written only on failure, so callers can chain calls with && and keep the error of the first
// one that failed.
bool run(QSqlDatabase& db, const QString& sql, EngineError* err)
{
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    if (err) *err = errorOf(q);
    return false;
}

// Whether the server asked a password that was not there or not taken: libpq's own
// verdict on a connection of the same parameters, not the words of its message.
bool wantsPassword(const Server& s)
{
    // These are named locals because the list built below holds bare pointers into them; they have
    // to live until the last connection attempt. The timeout is at least 1, since libpq takes 0 as
    // waiting without end.
    const QByteArray host = s.host.toUtf8(), port = s.port > 0 ? QByteArray::number(s.port) : QByteArray(), dbname = s.database.toUtf8(),
                     user = s.user.toUtf8(), password = g_password.toUtf8(), sslmode = validSslMode(s.sslmode) ? s.sslmode.toUtf8() : QByteArray(),
                     timeout = QByteArray::number(qMax(1, s.connectTimeout));
    QList<const char*> keys, values;
    auto add = [&](const char* k, const QByteArray& v) {
        // A setting left empty is not sent, so libpq uses its own default for it.
        if (v.isEmpty()) return;
        keys.append(k);
        values.append(v.constData());
    };
    add("host", host);
    add("port", port);
    add("dbname", dbname);
    add("user", user);
    add("password", password);
    add("sslmode", sslmode);
    add("connect_timeout", timeout);
    // libpq reads the two lists in parallel and stops at a null keyword.
    keys.append(nullptr);
    values.append(nullptr);
    PGconn* c = PQconnectdbParams(keys.constData(), values.constData(), 0);
    // Two cases count: the server asked for a password and none was at hand, or one was used and
    // the connection still failed. A failure before authentication, such as a host that does not
    // answer, is neither.
    bool wants = c && PQstatus(c) == CONNECTION_BAD && (PQconnectionNeedsPassword(c) || PQconnectionUsedPassword(c));
    // True only when a password was sent. Where none was available the verdict is already certain
    // and no second connection is made.
    const bool used = wants && !PQconnectionNeedsPassword(c);
    // A failed connection is still an allocated object, so it is finished on this path too.
    PQfinish(c);
    if (used) {
        // A password given and the connection refused all the same: the same role and password
        // on the server's own database tell a wrong password from a database that is not there.
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i] && std::strcmp(keys[i], "dbname") == 0) values[i] = "postgres";
        PGconn* probe = PQconnectdbParams(keys.constData(), values.constData(), 0);
        // The same role and password were accepted here, so the first refusal was about something
        // else, such as the database's name, and asking the user for a password would not help.
        if (probe && PQstatus(probe) == CONNECTION_OK) wants = false;
        PQfinish(probe);
    }
    return wants;
}

// Whether the server has the database the settings name, asked over its own database with the
// same role; nothing where that cannot be asked.
std::optional<bool> databaseThere(const Server& s)
{
    const QByteArray host = s.host.toUtf8(), port = s.port > 0 ? QByteArray::number(s.port) : QByteArray(), user = s.user.toUtf8(),
                     password = g_password.toUtf8(), sslmode = validSslMode(s.sslmode) ? s.sslmode.toUtf8() : QByteArray(),
                     timeout = QByteArray::number(qMax(1, s.connectTimeout));
    QList<const char*> keys, values;
    auto add = [&](const char* k, const QByteArray& v) {
        if (v.isEmpty()) return;
        keys.append(k);
        values.append(v.constData());
    };
    add("host", host);
    add("port", port);
    // The database asked about may be the very one missing, so the question goes through another
    // one.
    add("dbname", QByteArrayLiteral("postgres"));
    add("user", user);
    add("password", password);
    add("sslmode", sslmode);
    add("connect_timeout", timeout);
    keys.append(nullptr);
    values.append(nullptr);
    PGconn* c = PQconnectdbParams(keys.constData(), values.constData(), 0);
    // Three answers: true, false, and empty when the connection or the query failed. The caller
    // acts only on a definite false.
    std::optional<bool> there;
    if (c && PQstatus(c) == CONNECTION_OK) {
        const QByteArray name = s.database.toUtf8();
        const char* params[1] = {name.constData()};
        PGresult* r = PQexecParams(c, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, params, nullptr, nullptr, 0);
        // No row is a definite no, while a failed query leaves the answer empty.
        if (PQresultStatus(r) == PGRES_TUPLES_OK) there = PQntuples(r) > 0;
        PQclear(r);
    }
    PQfinish(c);
    return there;
}

// A connection to the server with the base's schema first in the search path. The
// statement timeout bounds every statement; the keepalives notice a server gone away.
QSqlDatabase openServer(const QString& schemaName, const QString& name, bool mustExist, EngineError* err)
{
    // The connection is registered under this name whatever happens next. On failure the returned
    // object is simply not open, and the name stays taken until close(name) removes it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const Server& s = g_server;
    if (!s.host.isEmpty()) db.setHostName(s.host);
    if (s.port > 0) db.setPort(s.port);
    db.setDatabaseName(s.database);
    if (!s.user.isEmpty()) db.setUserName(s.user);
    if (!g_password.isEmpty()) db.setPassword(g_password);
    // The driver quotes the names above; these options go into the connection string as
    // they are, so only checked values are put there.
    QStringList opts{QStringLiteral("connect_timeout=%1").arg(qMax(1, s.connectTimeout)),
                     QStringLiteral("application_name=trapezar"), QStringLiteral("keepalives_idle=30"),
                     QStringLiteral("keepalives_interval=10"), QStringLiteral("keepalives_count=3")};
    // An unknown mode is dropped rather than passed on, because a semicolon or a space inside it
    // would change the meaning of the option string.
    if (validSslMode(s.sslmode)) opts.append(QStringLiteral("sslmode=") + s.sslmode);
    db.setConnectOptions(opts.join(QLatin1Char(';')));
    // An open can fail for many reasons, so two more questions are asked to tell a password
    // problem from a missing database. Both may open further connections, each waiting up to the
    // connect timeout.
    if (!db.open()) {
        if (err) {
            *err = errorOf(db.lastError());
            err->description = QStringLiteral("Нет связи с сервером баз ") + s.describe() + QStringLiteral(": ") +
                               db.lastError().databaseText().trimmed();
            // Whether a password is what it lacks, libpq says by its state, in any language.
            if (wantsPassword(s)) err->state = QStringLiteral("28P01");
            else if (databaseThere(s) == false) {
                // Reached only when databaseThere gave a definite false: an empty optional does
                // not compare equal to false, so an unanswered question keeps the driver's own
                // error.
                err->state = QStringLiteral("3D000");
                err->description = QStringLiteral("На сервере ") + s.describe() + QStringLiteral(" нет базы данных «") + s.database +
                                   QStringLiteral("»: создайте её (createdb) или исправьте Database в разделе [Server] настроек");
            }
        }
        return db;
    }
    // Numbers come back as doubles rather than as text that would have to be parsed again.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    EngineError e;
    // Each setting runs only if the one before it succeeded. The timeout is configured in seconds
    // and sent in milliseconds, so 30 becomes 30000, while 0 or less becomes 0, which turns the
    // limit off.
    bool ok = run(db, QStringLiteral("SET search_path TO ") + quoteId(schemaName), &e) &&
              run(db, QStringLiteral("SET statement_timeout = %1").arg(qMax(0, s.statementTimeout) * 1000), &e) &&
              // Doubles leave the server in their shortest exact form, read back bit for bit.
              run(db, QStringLiteral("SET extra_float_digits = 1"), &e) &&
              run(db, QStringLiteral("SET client_encoding = 'UTF8'"), &e);
    // PostgreSQL accepts a search path that names a schema that does not exist, so the catalogue
    // has to be asked. create passes false, since it makes the schema after connecting.
    if (ok && mustExist) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
        q.addBindValue(schemaName);
        if (!q.exec()) {
            e = errorOf(q);
            ok = false;
        } else if (!q.next()) {
            // The number matches SQLite's code for a file that cannot be opened, as open() reports
            // for a missing file. The state 3F000 is what checkBase turns into Missing.
            e = {14, QStringLiteral("На сервере ") + s.describe() + QStringLiteral(" нет базы ") + schemaName,
                 QStringLiteral("3F000")};
            ok = false;
        }
    }
    // A session only partly set up is closed, so that no statement runs with the wrong schema or
    // without a timeout.
    if (!ok) {
        if (err) *err = e;
        db.close();
    }
    return db;
}

// SQLite passes lengths in bytes and texts without a closing zero, so the lengths must be used. Qt
// folds case for all of Unicode, where SQLite's own NOCASE folds only ASCII letters. The result is
// brought down to -1, 0 or 1.
int compareNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
    const int c = QString::compare(sa, sb, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Null for a driver that is not SQLite, which other functions use as the test for which path to
// take. The pointer still belongs to the driver: it must not be closed here, and it is of no use
// once the connection is closed.
sqlite3* handleOf(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// The journal the file is kept with, and every commit on the disk before it returns. A mode that
// cannot be had now (another copy has the base open) stays as it is: both are durable.
void keepWrites(QSqlDatabase& db, const QString& path)
{
    sqlite3* h = handleOf(db);
    if (!h) return;
    // The log is synced at each commit; the rollback journal's commit is its unlink, on the
    // disk only once the folder is synced too.
    if (journalFor(path) == Journal::Wal) {
        sqlite3_exec(h, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(h, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    }
}

// SQLite creates a missing file when it opens it, so callers that expect an existing base check
// for the file first. The collation is registered before any query can name it, and the journal is
// set before the caller gets the connection.
QSqlDatabase openSqliteFile(const QString& path, const QString& name, EngineError* err)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Two running copies share the files: wait for a lock rather than fail at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (err) *err = errorOf(db.lastError());
        return db;
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble); // doubles bit-exact, never via text
    registerCollation(db);
    keepWrites(db, path);
    // SQLite opens anything lazily; reading the catalogue tells a database from other files.
    EngineError e;
    // Passes exec's Writable check without being asked, because the text starts with SELECT. A
    // file that is not a database fails here, and the connection is returned closed with the error
    // set.
    if (!exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &e)) {
        if (err) *err = e;
        db.close();
    }
    return db;
}

} // namespace

// An empty host is shown as localhost: with port 5433 and database "kitchen" the result is
// "localhost:5433/kitchen". It goes into messages only and is not a connection string.
QString Server::describe() const
{
    QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0) where += QLatin1Char(':') + QString::number(port);
    return where + QLatin1Char('/') + database;
}

void useServer(const Server& s) { g_server = s; }
const Server& server() { return g_server; }
bool onServer() { return g_server.isSet(); }
void setPassword(const QString& password) { g_password = password; }

// openServer sets this state itself after asking libpq, so the test also holds where the driver
// gave no code of its own.
bool needsPassword(const EngineError& e) { return e.state == QLatin1String("28P01"); }

// An exact, case-sensitive match against libpq's own words. Callers put the value into connection
// options only after this check.
bool validSslMode(const QString& mode)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

void setJournal(Journal j) { g_journal = j; }

// The cast keeps the low 32 bits, so a number widened with its sign still matches: -11317950
// becomes 0xFF534D42 again. Types that are not listed count as local.
bool networkFileSystem(qint64 fsType)
{
    switch (quint32(fsType)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs, gvfs and the like)
    case 0x01021997: // 9p
    case 0x564C:     // NCP
    case 0x73757245: // Coda
    case 0x6B414653: // AFS
    case 0x5346414F: // OpenAFS
    case 0x47504653: // GPFS
    case 0x00C36400: // Ceph
    case 0x0BD00BD0: // Lustre
        return true;
    default: return false;
    }
}

// For a path that is not a folder the folder above it is asked, so this also works for a base that
// has not been made yet. If the system cannot answer, the folder counts as local.
bool networkFolder(const QString& path)
{
    QFileInfo fi(path);
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    struct statfs st {};
    if (statfs(QFile::encodeName(folder).constData(), &st) != 0) return false;
    return networkFileSystem(qint64(st.f_type));
}

// The write-ahead log needs memory shared between the programs that have the file open, which a
// network file system does not give, so such folders get the rollback journal.
Journal journalFor(const QString& path)
{
    if (g_journal != Journal::Auto) return g_journal;
    return networkFolder(path) ? Journal::Rollback : Journal::Wal;
}

// Only the last suffix is cut off: "/data/Menu.2.mdb" gives the schema "Menu.2". Two paths with
// the same file name in different folders therefore mean the same schema.
QString schemaFor(const QString& configuredPath) { return QFileInfo(configuredPath).completeBaseName(); }

// Settings that name an mdb or accdb file, in any letter case, are pointed to a file of the same
// name with BaseSuffix. The folder part is cut from the text as written, so a relative path stays
// relative. Paths with other suffixes come back unchanged.
QString baseFileFor(const QString& configuredPath)
{
    const QFileInfo fi(configuredPath);
    const QString suffix = fi.suffix().toLower();
    if (suffix != QLatin1String("mdb") && suffix != QLatin1String("accdb")) return configuredPath;
    const QString dir = configuredPath.left(configuredPath.size() - fi.fileName().size());
    return dir + fi.completeBaseName() + QLatin1Char('.') + QLatin1String(BaseSuffix);
}

namespace {
// What the session's role may do in a base's schema: use it, read and write every table, take
// every counter. detail: "«role»|what it lacks".
BaseState serverRights(QSqlDatabase& db, const QString& schemaName, QString* detail)
{
    // Everything is asked in one query that gives one row: the role, the schema right, then three
    // lists of names that are NULL when nothing is lacking. The CASE makes sure that
    // has_sequence_privilege is called for sequences only, since it raises an error for other
    // relations.
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT current_user, has_schema_privilege(n.oid, 'USAGE'), "
        "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p') "
        "AND NOT has_table_privilege(c.oid, 'SELECT')), "
        "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p') "
        "AND c.relname <> 'trapezar_points' " // whose the points are: the owner's to write
        // the register and the store's journal a kitchen adds to only
        "AND NOT (has_table_privilege(c.oid, 'INSERT') AND ((c.relname IN ('Реестр_Калькуляций', 'Журнал_Склада') AND "
        "NOT pg_has_role(c.relowner, 'USAGE')) OR (has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE'))))), "
        "(SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c WHERE c.relnamespace = n.oid "
        "AND CASE WHEN c.relkind = 'S' THEN NOT has_sequence_privilege(c.oid, 'USAGE') ELSE false END) "
        "FROM pg_namespace n WHERE n.nspname = ?"));
    q.addBindValue(schemaName);
    // A failed query and an answer without a row are treated alike, as nothing can be said about
    // the rights in either case.
    if (!q.exec() || !q.next()) {
        if (detail) *detail = errorOf(q).description;
        return BaseState::Unreachable;
    }
    const QString role = q.value(0).toString();
    const auto lacks = [&](BaseState state, const QString& what) {
        if (detail) *detail = role + QLatin1Char('|') + what;
        return state;
    };
    // The gravest lack is reported first: without USAGE or with unreadable tables the base is
    // Denied, while missing write or sequence rights leave it ReadOnly. Only the first one found
    // goes into detail.
    if (!q.value(1).toBool()) return lacks(BaseState::Denied, QStringLiteral("нет права на её схему (USAGE)"));
    // An aggregate over no rows is NULL, which toString turns into an empty text, so empty means
    // that no table is lacking.
    if (const QString unread = q.value(2).toString(); !unread.isEmpty())
        return lacks(BaseState::Denied, QStringLiteral("нет права читать таблицы ") + unread);
    if (const QString unwritten = q.value(3).toString(); !unwritten.isEmpty())
        return lacks(BaseState::ReadOnly, QStringLiteral("нет права писать в таблицы ") + unwritten);
    if (const QString counters = q.value(4).toString(); !counters.isEmpty())
        return lacks(BaseState::ReadOnly, QStringLiteral("нет права брать номера новых строк (USAGE) из ") + counters);
    return BaseState::Usable;
}
} // namespace

// Goes from cheap tests to costly ones and stops at the first that fails: file present, size,
// header, length against the page count, writability, then the pages and the write lock. later
// names tables whose pages are not checked now, and "*" skips them all. waitMs is how long a lock
// is waited for on a file; on the server it is not used.
BaseState checkBase(const QString& path, int waitMs, QString* detail, const QStringList& later)
{
    if (onServer()) {
        Q_UNUSED(waitMs);
        const QString name = QStringLiteral("trapezar-check");
        BaseState state = BaseState::Usable;
        {
            // The inner block ends the life of this connection object before close(name) removes
            // the connection, since Qt warns when a connection is removed while a copy is still
            // held.
            EngineError e;
            QSqlDatabase db = openServer(schemaFor(path), name, true, &e);
            if (e.isError()) {
                if (detail) *detail = e.description;
                // Only the state for a missing schema means that the base is missing. Any other
                // failure, a refused password included, says nothing about the base and counts as
                // Unreachable.
                state = e.state == QLatin1String("3F000") ? BaseState::Missing : BaseState::Unreachable;
            } else {
                state = serverRights(db, schemaFor(path), detail);
            }
            db.close();
        }
        close(name);
        return state;
    }
    const QFileInfo fi(path);
    if (!fi.isFile()) return BaseState::Missing;
    // Told apart from a missing file, and caught here because SQLite would open an empty file as a
    // new database without complaint.
    if (fi.size() == 0) return BaseState::Empty;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (detail) *detail = f.errorString();
        return BaseState::ReadOnly;
    }
    // The SQLite header is 100 bytes long. A shorter file still gets the signature test, but the
    // length test below needs the whole header.
    const QByteArray header = f.read(100);
    // The length of 16 takes in the closing zero, which is part of the signature.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16))) return BaseState::NotADatabase;
    f.close();
    // A file cut short: shorter than the pages its header counts (where that count holds).
    if (header.size() == 100) {
        // Header numbers are stored with the highest byte first. Each char goes through quint8, or
        // a byte above 127 would be widened as a negative number and spoil the higher bits.
        const auto be32 = [&](int at) {
            return quint32(quint8(header[at])) << 24 | quint32(quint8(header[at + 1])) << 16 | quint32(quint8(header[at + 2])) << 8 | quint8(header[at + 3]);
        };
        // The page size has two bytes, which cannot hold 65536, so the format writes 1 for it.
        // Bytes 0x10 0x00 give 4096.
        const quint32 size = quint32(quint8(header[16])) << 8 | quint8(header[17]);
        const qint64 pageSize = size == 1 ? 65536 : size;
        const quint32 pages = be32(28);
        // A base kept with a log: its header is the last checkpoint's, the log holds the rest.
        const bool logged = quint8(header[18]) == 2 && QFileInfo(path + QStringLiteral("-wal")).size() > 0;
        // The page count holds only when the change counter at 24 equals the one at 92, which is
        // stored with the count. With pages of 4096 and a count of 10 the file must have at least
        // 40960 bytes; one of 36864 is reported as Damaged. A longer file passes.
        if (!logged && pages > 0 && be32(24) == be32(92) && fi.size() < pageSize * qint64(pages)) {
            if (detail) *detail = QStringLiteral("file is %1 bytes, its header counts %2 pages of %3").arg(fi.size()).arg(pages).arg(pageSize);
            return BaseState::Damaged;
        }
    }
    // A base takes a journal beside it on every write: the folder must be writable too.
    if (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable()) return BaseState::ReadOnly;

    // Opened through SQLite's own interface, so no Qt connection name is taken. Without the CREATE
    // flag, a file that has vanished since the tests above is not made anew.
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (detail) *detail = QString::fromUtf8(sqlite3_errmsg(h));
        // SQLite usually hands back a handle even when the open fails; the message is read from it
        // first and then it is released.
        sqlite3_close(h);
        return BaseState::Damaged;
    }
    sqlite3_busy_timeout(h, waitMs);
    BaseState state = BaseState::Usable;
    // Extended codes carry the primary code in their low byte: 517 & 0xff is 5, SQLITE_BUSY. The
    // message belongs to the last call on the handle, so this has to run before another call
    // replaces it.
    auto failed = [&](int rc) {
        if (detail) *detail = QString::fromUtf8(sqlite3_errmsg(h));
        const int primary = rc & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? BaseState::Locked
               : primary == SQLITE_READONLY                      ? BaseState::ReadOnly
                                                                 : BaseState::Damaged;
    };
    // Every page of the tables checked now; with later, table by table without those.
    QList<QByteArray> checks;
    if (later.contains(QStringLiteral("*"))) {
        // Every table left to the whole check: a stamp says nothing has touched the file since one.
    } else if (later.isEmpty()) {
        // With no table put off, one check covers the whole file, and the argument 1 stops it at
        // the first problem.
        checks.append("PRAGMA quick_check(1)");
    } else {
        sqlite3_stmt* names = nullptr;
        int rc = sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &names, nullptr);
        // rc serves as both loop condition and result: it is set back to SQLITE_OK after each row,
        // so the loop ends with SQLITE_DONE after the last name or with the error that stopped it.
        while (rc == SQLITE_OK && (rc = sqlite3_step(names)) == SQLITE_ROW) {
            const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
            if (!later.contains(table, Qt::CaseInsensitive))
                checks.append("PRAGMA quick_check('" + QString(table).replace(QLatin1Char('\''), QStringLiteral("''")).toUtf8() + "')");
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) state = failed(rc);
        sqlite3_finalize(names);
    }
    int rc = SQLITE_OK;
    for (const QByteArray& sql : checks) {
        // After the first failure the remaining checks are skipped, so state and detail describe
        // that first one.
        if (state != BaseState::Usable) break;
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        // The check answers with rows: a single "ok", or a description of what is wrong. A step
        // that gives no row is an error of the check itself, for example a locked file, and is
        // sorted by failed.
        if (rc == SQLITE_ROW) {
            const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (answer != QLatin1String("ok")) {
                if (detail) *detail = answer;
                state = BaseState::Damaged;
            }
        } else {
            state = failed(rc);
        }
        sqlite3_finalize(st);
    }
    // The write lock, taken and given back at once: another program holding it is waited for.
    if (state == BaseState::Usable && (rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        state = failed(rc);
    else if (state == BaseState::Usable)
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return state;
}

// The path must lead to an existing base on either store. On failure the connection comes back
// closed but registered, so the caller still has to release its name with close().
QSqlDatabase open(const QString& path, const QString& connectionName, EngineError* err)
{
    if (onServer()) return openServer(schemaFor(path), connectionName, true, err);
    if (!QFileInfo(path).isFile()) {
        if (err) *err = {14, QStringLiteral("unable to open database file")};
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    }
    return openSqliteFile(path, connectionName, err);
}

// The opposite condition of open(): on a file it refuses a path that already exists, so nothing is
// overwritten; on the server CREATE SCHEMA fails if the name is taken. The base made has no tables
// yet.
QSqlDatabase create(const QString& path, const QString& connectionName, EngineError* err)
{
    if (onServer()) {
        const QString schemaName = schemaFor(path);
        QSqlDatabase db = openServer(schemaName, connectionName, false, err);
        // The open succeeded but the schema was not made, so the connection is closed and isOpen()
        // tells the caller of the failure in both cases.
        if (db.isOpen() && !makeSchema(db, schemaName, err)) db.close();
        return db;
    }
    if (QFileInfo::exists(path)) {
        if (err) *err = {1, QStringLiteral("file exists: ") + path};
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    }
    return openSqliteFile(path, connectionName, err);
}

// Opens a file even while a server is in use, which open() does not do.
QSqlDatabase openFile(const QString& path, const QString& connectionName, EngineError* err)
{
    if (!QFileInfo(path).isFile()) {
        if (err) *err = {14, QStringLiteral("unable to open database file")};
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    }
    return openSqliteFile(path, connectionName, err);
}

// Connects to the server's database without naming a base, so it works before any base's schema
// exists.
QSqlDatabase openDatabase(const QString& connectionName, EngineError* err)
{
    return openServer(QStringLiteral("public"), connectionName, false, err);
}

// The collation lives in the base's own schema under the name that SQLite knows too, so
// equalsNoCaseBound can name it on both stores. Level 2 ignores case but keeps accents apart, and
// deterministic = false lets texts of different bytes be equal. The last step sets the path for a
// connection that was opened on another schema.
bool makeSchema(QSqlDatabase& db, const QString& schemaName, EngineError* err)
{
    // Texts compared without regard to case, Cyrillic too, as on the files.
    return run(db, QStringLiteral("CREATE SCHEMA ") + quoteId(schemaName), err) &&
           run(db, QStringLiteral("CREATE COLLATION ") + quoteId(schemaName) + QLatin1Char('.') + quoteId(QLatin1String(Collation)) +
                       QStringLiteral(" (provider = icu, locale = 'und-u-ks-level2', deterministic = false)"),
               err) &&
           run(db, QStringLiteral("SET search_path TO ") + quoteId(schemaName), err);
}

// SQLite keeps collations per connection and not in the file, so each new connection needs this
// before a statement names the collation. The server has it in the schema, so there is nothing to
// do and the answer is true.
bool registerCollation(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE")) return true;
    sqlite3* h = handleOf(db);
    if (!h) return false;
    return sqlite3_create_collation_v2(h, Collation, SQLITE_UTF8, nullptr, compareNoCase, nullptr) == SQLITE_OK;
}

void close(const QString& connectionName)
{
    // An unknown name is ignored, so closing twice does no harm.
    if (!QSqlDatabase::contains(connectionName)) return;
    {
        // The false keeps Qt from reopening a connection that is already closed. The object must
        // be gone before removeDatabase, hence the block; callers have to let go of their own
        // copies and queries first as well.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// Double quotes around the name keep its letter case and allow any letters in it, on both stores.
// A quote inside is doubled: a"b becomes "a""b".
QString quoteId(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// On the server every table has the hidden column: the key of a table without a counter,
// a copy of the counter in one with it.
QString naturalKey() { return onServer() ? quoteId(QLatin1String(HiddenKey)) : QStringLiteral("rowid"); }

// The key at the end gives rows with equal sort values a fixed order. first is SQL text that must
// already be quoted: "Дата" on a file gives ORDER BY "Дата", rowid. The result starts with a
// space, ready to be appended.
QString orderNatural(const QString& first)
{
    const QString key = naturalKey();
    return QStringLiteral(" ORDER BY ") + (first.isEmpty() ? key : first + QStringLiteral(", ") + key);
}

// Both functions give a position counted from 1, or 0 when the text is not found. The bound text
// is taken literally and with regard to case, whereas LIKE would read % and _ in it as wildcards.
QString containsBound(const QString& expr)
{
    if (onServer()) return QStringLiteral("strpos(") + expr + QStringLiteral(", CAST(? AS text)) > 0");
    return QStringLiteral("instr(") + expr + QStringLiteral(", ?) > 0");
}

// The cast tells the server the type of the mark. The collation is named in the comparison itself,
// so it applies whatever collation the column was made with.
QString equalsNoCaseBound(const QString& expr)
{
    if (onServer()) return expr + QStringLiteral(" = CAST(? AS text) COLLATE ") + quoteId(QLatin1String(Collation));
    return expr + QStringLiteral(" = ? COLLATE ") + QLatin1String(Collation);
}

// Both forms give the day as yyyy-MM-dd, so results from a file and from the server can be
// compared as texts. A NULL stays NULL.
QString dayOf(const QString& expr)
{
    if (onServer()) return QStringLiteral("to_char(") + expr + QStringLiteral(", 'YYYY-MM-DD')");
    return QStringLiteral("substr(") + expr + QStringLiteral(", 1, 10)");
}

// Unlike =, this is true when both sides are NULL and false when only one is, so one statement
// serves a bound value and a bound NULL.
QString sameAsBound(const QString& expr)
{
    if (onServer()) return expr + QStringLiteral(" IS NOT DISTINCT FROM ?");
    return expr + QStringLiteral(" IS ?");
}

// Gives a single number to compare with an earlier one on the same store. SQLite counts changes of
// its schema; on the server the live columns of the schema's relations are counted, indexes
// included. The two numbers have nothing to do with each other.
QString structureVersionSql()
{
    if (onServer())
        return QStringLiteral("SELECT count(*) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                              "WHERE c.relnamespace = current_schema()::regnamespace AND a.attnum > 0 AND NOT a.attisdropped");
    return QStringLiteral("PRAGMA schema_version");
}

namespace {
// Values as libpq takes them: text (bytes as bytes), NULL as no value, as the driver binds
// them (a null text is NULL, an empty one ""; doubles to the last bit).
// A value the driver binds as NULL: none, or a null text, bytes, date, time or moment.
bool nullValue(const QVariant& v)
{
    // A QVariant that holds a null QString is not itself null in Qt 6, so the value inside has to
    // be looked at by type.
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(v.constData())->isNull();
    default: return false;
    }
}

// Four parallel arrays in the shape libpq asks for. params points into texts, so the object must
// stay in place until the call that sends it has returned; the arrays get their full size at once
// and do not grow.
struct PgValues {
    std::vector<QByteArray> texts;
    std::vector<const char*> params;
    std::vector<int> lengths, formats;
    PgValues(const QVariant* values, size_t count) : texts(count), params(count, nullptr), lengths(count, 0), formats(count, 0)
    {
        for (size_t k = 0; k < count; ++k) {
            const QVariant& given = values[k];
            // The pointer stays null, which libpq sends as NULL. An empty text gets a pointer to
            // an empty string and stays "".
            if (nullValue(given)) continue;
            // Texts are the common case and need no toStorage, so they are encoded directly,
            // without a copy of the variant.
            if (given.typeId() == QMetaType::QString) {
                texts[k] = static_cast<const QString*>(given.constData())->toUtf8();
            } else {
                const QVariant v = toStorage(given);
                switch (v.typeId()) {
                case QMetaType::Double:
                // Seventeen significant digits bring any double back to the same bits: 0.1 is sent
                // as 0.10000000000000001.
                case QMetaType::Float: texts[k] = QByteArray::number(v.toDouble(), 'g', 17); break;
                case QMetaType::QByteArray:
                    texts[k] = v.toByteArray();
                    // Format 1 marks the value as binary. The bytes go unescaped and libpq needs
                    // the length below, since a zero byte may stand inside; for text values it
                    // does not use the length.
                    formats[k] = 1;
                    break;
                default: texts[k] = v.toString().toUtf8(); break;
                }
            }
            params[k] = texts[k].constData();
            lengths[k] = int(texts[k].size());
        }
    }
};

// The statement with libpq's numbered marks for the ?s outside quotes.
QByteArray numberedMarks(const QString& sql)
{
    QByteArray out;
    const QByteArray in = sql.toUtf8();
    out.reserve(in.size() + 16);
    int n = 0;
    char quote = 0;
    // For example, a = ? AND b = '?' AND c = ? becomes a = $1 AND b = '?' AND c = $2. A doubled
    // quote closes and reopens the text, so it needs no case of its own. Going byte by byte is
    // sound for UTF-8, because no byte of a longer character equals an ASCII one.
    for (char c : in) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A failed libpq result as the driver's error would say it, for errorOf to word.
EngineError pgFailure(PGconn* pg, const PGresult* r)
{
    // A null result means that libpq had none to give, for example for want of memory or on a lost
    // connection; the connection's own message is used then. Call this before PQclear, since these
    // pointers lead into the result.
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed();
    return errorOf(QSqlError(text, text, QSqlError::StatementError, QString::fromLatin1(state ? state : "")), PQstatus(pg) == CONNECTION_BAD);
}
} // namespace

// After false no transaction is left open, so the caller has nothing to roll back; after true it
// must end the transaction itself. On a file waitMs is not used: the busy timeout set when the
// file was opened governs the wait.
bool begin(QSqlDatabase& db, Lock lock, int waitMs, EngineError* err)
{
    // Nothing is written to a file whose pages are still being checked, or were found damaged.
    if (lock == Lock::Write && !Writable(db, err)) return false;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // IMMEDIATE takes the write lock at once. A plain BEGIN would take it at the first write,
        // which can then fail after the transaction has already read.
        if (!run(db, lock == Lock::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), err)) return false;
        // Sums kept beside the ledger that another program's change left behind: made anew
        // under this write's lock, before it reads them.
        if (lock == Lock::Write && !Closes_Made(db, err)) {
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
        return true;
    }
    // A read sees one snapshot. A write takes the base's lock, held to its end, so that
    // writers of one base follow one another as they do on a file: what a write reads (the
    // register's last number, whether a menu is saved) stays true until it commits.
    if (lock == Lock::Write)
        if (PGconn* pg = serverHandle(db)) {
            // The three in one round trip: over a network each costs one.
            const QByteArray sql = "BEGIN; SET LOCAL lock_timeout = " + QByteArray::number(qMax(1, waitMs)) +
                                   "; SELECT pg_advisory_xact_lock(hashtext(current_schema()))";
            // For a text of several statements PQexec returns the last result, or the one that
            // failed. Rows therefore mean that the lock query at the end was reached and BEGIN and
            // SET passed. The wait is at least 1 ms, as 0 would switch the limit off, and the
            // lock's number comes from the schema's name, so different bases normally do not wait
            // for each other.
            PGresult* r = PQexec(pg, sql.constData());
            const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok && err) *err = pgFailure(pg, r);
            PQclear(r);
            // When the lock is not had in time BEGIN has already taken effect and the session sits
            // in a failed transaction, which would refuse every statement until this ROLLBACK.
            if (!ok && PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) != PQTRANS_IDLE) PQclear(PQexec(pg, "ROLLBACK"));
            return ok;
        }
    // Reads come this way, and so does a write whose driver gives no libpq handle; the latter
    // takes the same steps one at a time.
    if (!run(db, lock == Lock::Write ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"), err))
        return false;
    if (lock == Lock::Read) return true;
    if (run(db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, waitMs)), err) &&
        run(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema()))"), err))
        return true;
    EngineError ignored;
    run(db, QStringLiteral("ROLLBACK"), &ignored);
    return false;
}

// Gives the libpq connection under Qt's driver, or null for SQLite or a handle of an unknown type.
// Both spellings of the type name are accepted, since they are the same type. The driver keeps
// ownership, so the pointer must not be finished.
pg_conn* serverHandle(QSqlDatabase& db)
{
    if (db.driverName() == QLatin1String("QSQLITE")) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

bool commit(QSqlDatabase& db, EngineError* err)
{
    {
        PGconn* pg = serverHandle(db);
        // PostgreSQL answers COMMIT in a failed transaction with a rollback and reports no error,
        // so a plain COMMIT would look like a success. The state is checked first, and the caller
        // hears that nothing was stored.
        if (pg && PQtransactionStatus(pg) == PQTRANS_INERROR) {
            EngineError ignored;
            run(db, QStringLiteral("ROLLBACK"), &ignored);
            if (err) *err = {1, QStringLiteral("Изменение не записано: в нём не выполнилась одна из команд, сервер отменил всё."), QStringLiteral("25P02")};
            return false;
        }
    }
    return run(db, QStringLiteral("COMMIT"), err);
}

// True where trying again may help: a lock not had in time, a serialization failure or a deadlock.
// The state is looked at first, because for a server error the number is either 1 or the digits of
// the state and says nothing in SQLite's terms.
bool isBusy(const EngineError& e)
{
    if (!e.state.isEmpty()) return stateIs(e, {"55P03", "40001", "40P01"});
    const int primary = e.number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// On the server this is a missing privilege or a read-only transaction; on a file, SQLite's
// read-only code in the low byte.
bool isDenied(const EngineError& e)
{
    if (!e.state.isEmpty()) return stateIs(e, {"42501", "25006"});
    return (e.number & 0xff) == SQLITE_READONLY;
}

// Class 08 holds the connection errors, and 57P01 is a session ended by the server's
// administrator. errorOf gives 08006 to a lost session that came without such a code.
bool isLost(const EngineError& e) { return e.state.startsWith(QLatin1String("08")) || e.state == QLatin1String("57P01"); }

// Rows inserted with keys of their own do not move an identity's sequence, so the next generated
// key could collide. Each sequence goes to the larger of the highest key and its last value: 120
// and 95 give 120, so the next key is 121; 120 and 130 stay at 130. Empty tables are passed over.
// SQLite keeps its counters up to date itself.
bool resetCounters(QSqlDatabase& db, EngineError* err)
{
    if (db.driverName() == QLatin1String("QSQLITE")) return true;
    return run(db,
               QStringLiteral("DO $$ DECLARE r record; m bigint; s text; BEGIN "
                              "FOR r IN SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                              "WHERE c.relnamespace = current_schema()::regnamespace AND a.attidentity <> '' LOOP "
                              "EXECUTE format('SELECT max(%I) FROM %I', r.attname, r.relname) INTO m; "
                              "s := pg_get_serial_sequence(format('%I', r.relname), r.attname); "
                              "IF m IS NOT NULL THEN PERFORM setval(s, greatest(m, coalesce(pg_sequence_last_value(s::regclass), 0))); END IF; "
                              "END LOOP; END $$"),
               err);
}

// Makes generated keys start above atLeast: with 50 asked for and a highest key of 40, the
// server's counter is set to 50 and the next key is 51. Zero or less asks for nothing and
// succeeds.
bool raiseCounter(QSqlDatabase& db, const QString& table, const QString& column, qint64 atLeast, EngineError* err)
{
    if (atLeast <= 0) return true;
    if (db.driverName() == QLatin1String("QSQLITE"))
        return exec(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {atLeast, table}, err);
    // pg_get_serial_sequence reads its first argument as an identifier, so the table is bound with
    // its quotes, but takes the second as a plain name, so the column is bound without them.
    return exec(db,
                QStringLiteral("SELECT setval(pg_get_serial_sequence(CAST(? AS text), CAST(? AS text)), greatest(CAST(? AS bigint), "
                               "(SELECT coalesce(max(") +
                    quoteId(column) + QStringLiteral("), 1) FROM ") + quoteId(table) + QStringLiteral(")))"),
                {quoteId(table), column, atLeast}, err);
}

namespace {
// The server's types under the names the layer knows from the files.
QString fileTypeOf(const QString& serverType)
{
    // The names are those of format_type without a length, such as "timestamp without time zone",
    // hence the tests by prefix. A type not listed gives a null text, and isDateType says no to
    // it.
    if (serverType == QLatin1String("bigint") || serverType == QLatin1String("integer") || serverType == QLatin1String("smallint"))
        return QStringLiteral("INTEGER");
    if (serverType == QLatin1String("double precision") || serverType == QLatin1String("real")) return QStringLiteral("REAL");
    if (serverType.startsWith(QLatin1String("timestamp")) || serverType == QLatin1String("date")) return QStringLiteral("DATETIME");
    if (serverType == QLatin1String("bytea")) return QStringLiteral("BLOB");
    if (serverType == QLatin1String("text") || serverType.startsWith(QLatin1String("character"))) return QStringLiteral("TEXT");
    return QString();
}
} // namespace

// Columns come in the order they were declared. A table that does not exist gives an empty list
// and no error, so err has to be looked at to tell it from a failed query.
QList<ColumnInfo> tableColumns(QSqlDatabase& db, const QString& table, EngineError* err)
{
    QList<ColumnInfo> cols;
    QSqlQuery q(db);
    if (db.driverName() != QLatin1String("QSQLITE")) {
        // One round trip: asked at every read of a saved menu.
        eachRecord(db,
                   QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL), "
                                  "coalesce((SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY(i.indkey)), 0) "
                                  "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                  "WHERE c.relnamespace = current_schema()::regnamespace AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
                                  "ORDER BY a.attnum"),
                   {table}, [&](const Cells& c) { cols.append({c.text(0), fileTypeOf(c.text(1)), c.integer(2) == 1}); }, err);
        return cols;
    }
    q.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"));
    q.addBindValue(table);
    if (!q.exec()) {
        if (err) *err = errorOf(q);
        return cols;
    }
    while (q.next()) cols.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1});
    return cols;
}

QStringList tableNames(QSqlDatabase& db, EngineError* err)
{
    // Tables are listed by their number in the catalogue and not by name. On a file SQLite's own
    // tables are left out; the escaped underscore matches only itself, so a table named "sqliteX"
    // would still be listed.
    QStringList names;
    QSqlQuery q(db);
    if (db.driverName() != QLatin1String("QSQLITE")) {
        if (!q.exec(QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
                                   "AND relkind = 'r' ORDER BY oid"))) {
            if (err) *err = errorOf(q);
            return names;
        }
        while (q.next()) names.append(q.value(0).toString());
        return names;
    }
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))) {
        if (err) *err = errorOf(q);
        return names;
    }
    while (q.next()) names.append(q.value(0).toString());
    return names;
}

// A query that fails also gives false, so the answer means "seen to exist" and not "known to be
// absent".
bool indexExists(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(db.driverName() == QLatin1String("QSQLITE")
                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?")
                  : QStringLiteral("SELECT 1 FROM pg_class WHERE relnamespace = current_schema()::regnamespace AND relkind = 'i' AND relname = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

QStringList columnTables(QSqlDatabase& db, const QSqlQuery& q)
{
    // One entry for each result column, in order. A column that comes from an expression and not
    // from a table gets an empty name.
    const QSqlRecord rec = q.record();
    QStringList tables;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        for (int i = 0; i < rec.count(); ++i) tables.append(rec.field(i).tableName());
        return tables;
    }
    // Qt's driver does not say; libpq does, by the table's number.
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    const PGresult* res = h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 || qstrcmp(h.typeName(), "pg_result*") == 0) ? *static_cast<PGresult* const*>(h.constData()) : nullptr;
    // Kept for the life of the process, so a table's number is looked up once and not at each
    // query. Host and database name form the key, because the same number can mean different
    // tables in two databases.
    static QHash<QString, QHash<Oid, QString>> known; // by database, as table numbers are
    QHash<Oid, QString>& names = known[db.hostName() + QLatin1Char('/') + db.databaseName()];
    for (int i = 0; i < rec.count(); ++i) {
        // Without a libpq result, or beyond its columns, no table is known. libpq also gives
        // InvalidOid for a computed column.
        const Oid oid = res && i < PQnfields(res) ? PQftable(res, i) : InvalidOid;
        if (oid == InvalidOid) {
            tables.append(QString());
            continue;
        }
        auto it = names.find(oid);
        if (it == names.end()) {
            QSqlQuery n(db);
            n.prepare(QStringLiteral("SELECT relname FROM pg_class WHERE oid = CAST(? AS oid)"));
            n.addBindValue(qint64(oid));
            it = names.insert(oid, n.exec() && n.next() ? n.value(0).toString() : QString());
        }
        tables.append(*it);
    }
    return tables;
}

// Takes declared types of a file as well as the names fileTypeOf gives for the server, in any
// letter case.
bool isDateType(const QString& declType)
{
    const QString t = declType.toUpper();
    return t == QLatin1String("DATETIME") || t == QLatin1String("DATE");
}

// Values of other types pass unchanged. A date becomes midnight of that day, 2024-03-05 to
// "2024-03-05 00:00:00", taken in UTC because in some zones a day has no midnight when the clocks
// change. A moment is written with its own clock time and loses fractions of a second; true and
// false become 1 and 0.
QVariant toStorage(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().startOfDay(Qt::UTC).toString(QLatin1String(StorageDateFormat));
    case QMetaType::QDateTime: return v.toDateTime().toString(QLatin1String(StorageDateFormat));
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

// The way back from toStorage. Only a text in a column declared as a date is read as one; other
// values, NULL included, come back as they are.
QVariant fromStorage(const QVariant& v, const QString& declType)
{
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        // The server's timestamps are wall-clock times, as the files' texts are.
        const QDateTime local = v.toDateTime();
        // The date and the hour are taken over and only labelled UTC, not converted: 14:30 stays
        // 14:30 whatever zone the computer is set to.
        return QDateTime(local.date(), local.time(), Qt::UTC);
    }
    if (v.isNull() || !isDateType(declType) || v.typeId() != QMetaType::QString) return v;
    // Wall-clock dates: read without a time zone so that no day falls into a DST gap.
    QDateTime dt = QDateTime::fromString(v.toString(), QLatin1String(StorageDateFormat));
    // A text in another form is returned as it stands, so a value that cannot be read as a date is
    // still seen by the caller.
    if (!dt.isValid()) return v;
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

// Builds one column of a CREATE TABLE for the store in use. A Counter returns at once, so required
// and allowZeroLength have no effect on it. A required Text without empty values gives on a file
// "Имя" TEXT NOT NULL CHECK ("Имя" <> ''). The check alone still lets NULL through, because a
// comparison with NULL is not false.
QString columnSql(const QString& name, Kind kind, bool required, bool allowZeroLength)
{
    QString sql = quoteId(name);
    if (onServer()) {
        switch (kind) {
        case Kind::Counter:
            return sql + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case Kind::Integer: sql += QStringLiteral(" bigint"); break;
        case Kind::Real: sql += QStringLiteral(" double precision"); break;
        // Byte order, as the files compare and sort texts, whatever the database's locale.
        case Kind::Text:
        case Kind::Untyped: sql += QStringLiteral(" text COLLATE \"C\""); break;
        case Kind::Date: sql += QStringLiteral(" timestamp(0)"); break;
        case Kind::Blob: sql += QStringLiteral(" bytea"); break;
        }
        if (required) sql += QStringLiteral(" NOT NULL");
        if (kind == Kind::Text && !allowZeroLength) sql += QStringLiteral(" CHECK (") + quoteId(name) + QStringLiteral(" <> '')");
        return sql;
    }
    switch (kind) {
    // AUTOINCREMENT keeps the numbers of deleted rows from being used again, and creates the row
    // in sqlite_sequence that raiseCounter updates.
    case Kind::Counter: return sql + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case Kind::Integer: sql += QStringLiteral(" INTEGER"); break;
    case Kind::Real: sql += QStringLiteral(" REAL"); break;
    case Kind::Text: sql += QStringLiteral(" TEXT"); break;
    case Kind::Date: sql += QStringLiteral(" DATETIME"); break;
    case Kind::Blob: sql += QStringLiteral(" BLOB"); break;
    case Kind::Untyped: break;
    }
    if (required) sql += QStringLiteral(" NOT NULL");
    if (kind == Kind::Text && !allowZeroLength) sql += QStringLiteral(" CHECK (") + quoteId(name) + QStringLiteral(" <> '')");
    return sql;
}

// The server computes this column from the counter, so it cannot drift from it and must not be
// named in an insert. An empty result means that no column is to be added, and the caller has to
// leave out its comma too.
QString hiddenCopySql(const QString& counter)
{
    if (!onServer()) return QString(); // the counter is the row's own number already
    return quoteId(QLatin1String(HiddenKey)) + QStringLiteral(" bigint GENERATED ALWAYS AS (") + quoteId(counter) + QStringLiteral(") STORED");
}

QString hiddenKeySql()
{
    if (onServer()) return quoteId(QLatin1String(HiddenKey)) + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    // In SQLite an INTEGER PRIMARY KEY is another name for the rowid, so naturalKey can go on
    // using rowid with this column present.
    return quoteId(QLatin1String(HiddenKey)) + QStringLiteral(" INTEGER PRIMARY KEY");
}

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, EngineError* err, int* changed)
{
    // Decided by the first word alone: a text starting with anything but SELECT counts as a change
    // and needs Writable, even if it only reads.
    if (!sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !Writable(db, err)) return false;
    // Without values the statement goes as it is: the server prepares only queries and
    // changes of rows, not changes of structure.
    if (binds.isEmpty() && !changed) return run(db, sql, err);
    // On the server in one round trip: the driver would prepare, run and let go of it in three.
    if (PGconn* pg = serverHandle(db)) {
        const PgValues pv(binds.constData(), size_t(binds.size()));
        PGresult* r = PQexecParams(pg, numberedMarks(sql).constData(), int(binds.size()), nullptr, pv.params.data(), pv.lengths.data(),
                                   pv.formats.data(), 0);
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        // libpq gives the number of rows as text, which is empty for statements that have none and
        // then becomes 0.
        if (ok && changed) *changed = QByteArray(PQcmdTuples(r)).toInt();
        if (!ok && err) *err = pgFailure(pg, r);
        PQclear(r);
        return ok;
    }
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (err) *err = errorOf(q);
        return false;
    }
    for (const QVariant& b : binds) q.addBindValue(toStorage(b));
    if (!q.exec()) {
        if (err) *err = errorOf(q);
        return false;
    }
    if (changed) *changed = q.numRowsAffected();
    return true;
}

namespace {
// What SQLite said of a failed step on its own interface, as the driver's errors are worded.
EngineError sqliteError(sqlite3* h, int code)
{
    // Wrapping the code in a QSqlError lets errorOf word it like a driver's error. The message is
    // read from the handle, so this must come before any further call on it.
    return errorOf(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError, QString::number(code)), false);
}

// Binds one value. A text is bound where it lies: the values outlive the step that reads it.
int bindSqlite(sqlite3_stmt* st, int at, const QVariant& value)
{
    // Places are counted from 1, as SQLite does. Texts take the short way without toStorage. The
    // length is in bytes, two for each UTF-16 unit.
    if (value.typeId() == QMetaType::QString) {
        // A null text is NULL, as the driver binds it; an empty one is "".
        const QString* text = static_cast<const QString*>(value.constData());
        if (text->isNull()) return sqlite3_bind_null(st, at);
        return sqlite3_bind_text16(st, at, text->utf16(), int(text->size() * sizeof(char16_t)), SQLITE_STATIC);
    }
    if (nullValue(value)) return sqlite3_bind_null(st, at);
    const QVariant v = toStorage(value);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short: return sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(st, at, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // Unlike the text above, this array is a local that ends with the function, so SQLite is
        // told to make its own copy. The same goes for the text below.
        return sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        return sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

// One list is filled anew for each row, so a callback that keeps the cells must copy them. NULL
// comes as a null text, which isNull() tells from an empty one.
bool eachRow(QSqlDatabase& db, const QString& sql, const std::function<void(const QStringList& cells)>& row, EngineError* err)
{
    QStringList cells;
    bool sized = false;
    return eachRecord(
        db, sql, {},
        [&](const Cells& c) {
            if (!sized) cells.resize(c.count()), sized = true;
            for (int i = 0; i < cells.size(); ++i) cells[i] = c.text(i);
            row(cells);
        },
        err);
}

namespace {
// A view of the statement's current row and not a copy. It is good only until the next step, so a
// callback must take what it needs before it returns.
class SqliteCells final : public Cells {
public:
    explicit SqliteCells(sqlite3_stmt* st) : m_st(st) {}
    int count() const override { return sqlite3_column_count(m_st); }
    bool isNull(int c) const override { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    double real(int c) const override { return sqlite3_column_double(m_st, c); }
    qint64 integer(int c) const override { return sqlite3_column_int64(m_st, c); }
    QString text(int c) const override
    {
        // The length is asked after the text, because the first call may convert the value to
        // UTF-16 and only then is the byte count right. Two bytes make one QChar.
        const void* t = sqlite3_column_text16(m_st, c);
        return t ? QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(m_st, c) / 2) : QString();
    }
    QVariant value(int c) const override
    {
        switch (sqlite3_column_type(m_st, c)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(integer(c)));
        case SQLITE_FLOAT: return QVariant(real(c));
        // A null of text type, so the variant is valid but null.
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_st, c)), sqlite3_column_bytes(m_st, c));
        default: return text(c);
        }
    }

private:
    sqlite3_stmt* m_st;
};

// The same view over a Qt query, which has to outlive it and stand on a row when a cell is read.
class QueryCells final : public Cells {
public:
    explicit QueryCells(const QSqlQuery& q) : m_q(q) {}
    int count() const override { return m_q.record().count(); }
    bool isNull(int c) const override { return m_q.isNull(c); }
    double real(int c) const override { return m_q.value(c).toDouble(); }
    qint64 integer(int c) const override { return m_q.value(c).toLongLong(); }
    QString text(int c) const override { return m_q.isNull(c) ? QString() : m_q.value(c).toString(); }
    QVariant value(int c) const override { return m_q.value(c); }

private:
    const QSqlQuery& m_q;
};
} // namespace

// Keeps a compiled SQLite statement for repeated runs. For another driver the answer is null with
// err untouched, so the caller has to take a different path; on a faulty statement it is null with
// err set. The handle is borrowed from the connection.
std::shared_ptr<KeptQuery> KeptQuery::prepare(QSqlDatabase& db, const QString& sql, EngineError* err)
{
    sqlite3* h = handleOf(db);
    if (!h) return nullptr;
    std::shared_ptr<KeptQuery> k(new KeptQuery);
    k->m_h = h;
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &k->m_st, nullptr); rc != SQLITE_OK) {
        if (err) *err = sqliteError(h, rc);
        return nullptr;
    }
    return k;
}

// An unfinished statement keeps SQLite from closing its file fully, so the last holder has to let
// go before the connection is closed.
KeptQuery::~KeptQuery() { sqlite3_finalize(m_st); }

// Can be called again and again, since every way out resets the statement and clears its values.
// Rows seen before an error have already been given to the callback. The callback must not run
// this same query again, as both runs would step one statement.
bool KeptQuery::run(const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err)
{
    auto fail = [&](int code) {
        if (err) *err = sqliteError(m_h, code);
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        return false;
    };
    // Marks beyond the given values stay NULL, because the run before this one cleared its
    // bindings.
    for (int i = 0; i < binds.size(); ++i)
        if (const int rc = bindSqlite(m_st, i + 1, binds[i]); rc != SQLITE_OK) return fail(rc);
    const SqliteCells cells(m_st);
    for (int rc = sqlite3_step(m_st);; rc = sqlite3_step(m_st)) {
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return fail(sqlite3_extended_errcode(m_h));
        row(cells);
    }
    sqlite3_reset(m_st); // the read ends here, not when the statement is next run
    sqlite3_clear_bindings(m_st); // the texts were bound where they lie, in the caller's values
    return true;
}

namespace {
// A row of a libpq result, its cells typed as the driver types them.
class PgCells final : public Cells {
public:
    // Holds the result without owning it: the result must not be cleared while the cells are in
    // use. at() picks the row before cells are read.
    PgCells(const PGresult* r) : m_r(r) {}
    void at(int row) { m_row = row; }
    int count() const override { return PQnfields(m_r); }
    bool isNull(int c) const override { return PQgetisnull(m_r, m_row, c); }
    double real(int c) const override { return value(c).toDouble(); }
    qint64 integer(int c) const override { return value(c).toLongLong(); }
    QString text(int c) const override
    {
        if (isNull(c)) return {};
        // Text columns are decoded directly, without the detour through a variant; other types go
        // through value() so that they look as the driver would show them.
        return textual(PQftype(m_r, c)) ? raw(c) : value(c).toString();
    }
    QVariant value(int c) const override
    {
        const Oid type = PQftype(m_r, c);
        // NULL still carries its column's type, so typeOf has to name the same type for each
        // number as the switch below builds.
        if (isNull(c)) return textual(type) ? QVariant(QString()) : QVariant(QMetaType(typeOf(type)));
        const char* v = PQgetvalue(m_r, m_row, c);
        switch (type) {
        case 16: return QVariant(v[0] == 't');
        case 20: return QVariant(qlonglong(std::strtoll(v, nullptr, 10)));
        case 21:
        case 23: return QVariant(int(std::strtol(v, nullptr, 10)));
        case 700:
        case 701:
        case 1700: return QVariant(QString::fromLatin1(v).toDouble());
        case 1082: return QVariant(QDate::fromString(QString::fromLatin1(v), Qt::ISODate));
        case 1083: return QVariant(QTime::fromString(QString::fromLatin1(v), Qt::ISODate));
        case 1114:
        case 1184: return QVariant(QDateTime::fromString(QString::fromLatin1(v), Qt::ISODate));
        case 17: {
            size_t n = 0;
            // libpq allocates the decoded bytes, so they are copied first and then released with
            // its own function.
            unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            const QByteArray bytes(reinterpret_cast<const char*>(b), qsizetype(n));
            PQfreemem(b);
            return QVariant(bytes);
        }
        default: return QVariant(raw(c));
        }
    }

private:
    static bool textual(Oid type) { return type == 25 || type == 1043 || type == 1042 || type == 19; }
    static int typeOf(Oid type)
    {
        switch (type) {
        case 16: return QMetaType::Bool;
        case 20: return QMetaType::LongLong;
        case 21:
        case 23: return QMetaType::Int;
        case 700:
        case 701:
        case 1700: return QMetaType::Double;
        case 1082: return QMetaType::QDate;
        case 1083: return QMetaType::QTime;
        case 1114:
        case 1184: return QMetaType::QDateTime;
        case 17: return QMetaType::QByteArray;
        default: return QMetaType::QString;
        }
    }
    // Uses the length libpq knows, so the closing zero need not be searched for.
    QString raw(int c) const { return QString::fromUtf8(PQgetvalue(m_r, m_row, c), PQgetlength(m_r, m_row, c)); }
    const PGresult* m_r;
    int m_row = 0;
};
} // namespace

// Tries SQLite's handle, then libpq's, then a plain query. SQLite gives rows as it reads them, so
// some may have reached the callback before a failure; libpq has the whole result in memory first,
// so on failure the callback has seen nothing.
bool eachRecord(QSqlDatabase& db, const QString& sql, const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err)
{
    if (handleOf(db)) {
        const std::shared_ptr<KeptQuery> k = KeptQuery::prepare(db, sql, err);
        return k && k->run(binds, row, err);
    }
    // On the server in one round trip: the driver would prepare, run and let go of it in three.
    if (PGconn* pg = serverHandle(db)) {
        const PgValues pv(binds.constData(), size_t(binds.size()));
        PGresult* r = PQexecParams(pg, numberedMarks(sql).constData(), int(binds.size()), nullptr, pv.params.data(), pv.lengths.data(),
                                   pv.formats.data(), 0);
        // Only a result with rows counts, even if there are none in it. A statement that returns
        // no result set is reported as a failure here and belongs to exec.
        const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) {
            if (err) *err = pgFailure(pg, r);
            PQclear(r);
            return false;
        }
        PgCells cells(r);
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            cells.at(i);
            row(cells);
        }
        PQclear(r);
        return true;
    }
    QSqlQuery q(db);
    // Lets the driver drop rows already passed, since they are read once from first to last.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        if (err) *err = errorOf(q);
        return false;
    }
    return eachRecord(q, binds, row, err);
}

// For a query the caller has prepared and may run many times. Places are counted from 0 here, as
// Qt does.
bool eachRecord(QSqlQuery& q, const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err)
{
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, toStorage(binds[i]));
    if (!q.exec()) {
        if (err) *err = errorOf(q);
        return false;
    }
    const QueryCells cells(q);
    while (q.next()) row(cells);
    // next() gives false at the end and on an error alike; only lastError tells a full read from a
    // broken one.
    if (q.lastError().isValid()) {
        if (err) *err = errorOf(q);
        return false;
    }
    return true;
}

namespace {
// Callers count places from 0 and SQLite from 1, hence at + 1. Texts are bound where they lie, so
// a bind callback must pass values that live until the row has been stepped, not a temporary
// QString.
class SqliteBinder final : public Binder {
public:
    explicit SqliteBinder(sqlite3_stmt* st) : m_st(st) {}
    void text(int at, const QString& v) override
    {
        check(v.isNull() ? sqlite3_bind_null(m_st, at + 1) : sqlite3_bind_text16(m_st, at + 1, v.utf16(), int(v.size() * sizeof(char16_t)), SQLITE_STATIC));
    }
    void real(int at, double v) override { check(sqlite3_bind_double(m_st, at + 1, v)); }
    void integer(int at, qint64 v) override { check(sqlite3_bind_int64(m_st, at + 1, v)); }
    void value(int at, const QVariant& v) override { check(bindSqlite(m_st, at + 1, v)); }
    // The first failure of a row, kept because the bind calls return nothing; execRows looks at it
    // before running the row.
    int rc = SQLITE_OK;

private:
    void check(int r)
    {
        if (rc == SQLITE_OK) rc = r;
    }
    sqlite3_stmt* m_st;
};

class QueryBinder final : public Binder {
public:
    explicit QueryBinder(QSqlQuery& q) : m_q(q) {}
    void text(int at, const QString& v) override { m_q.bindValue(at, v); }
    void real(int at, double v) override { m_q.bindValue(at, v); }
    void integer(int at, qint64 v) override { m_q.bindValue(at, qlonglong(v)); }
    void value(int at, const QVariant& v) override { m_q.bindValue(at, toStorage(v)); }

private:
    QSqlQuery& m_q;
};
} // namespace

namespace {
// A row's values kept as given, for libpq to send.
class CollectBinder final : public Binder {
public:
    // Puts a row's values into its part of one flat list: with 5 columns row 2 starts at offset
    // 10, and its value 3 goes to slot 13. The values are copied here.
    CollectBinder(std::vector<QVariant>& into, size_t offset) : m_into(into), m_offset(offset) {}
    void text(int at, const QString& v) override { m_into[m_offset + size_t(at)] = v; }
    void real(int at, double v) override { m_into[m_offset + size_t(at)] = v; }
    void integer(int at, qint64 v) override { m_into[m_offset + size_t(at)] = qlonglong(v); }
    void value(int at, const QVariant& v) override { m_into[m_offset + size_t(at)] = v; }

private:
    std::vector<QVariant>& m_into;
    size_t m_offset;
};

// A statement of many rows prepared once a session: the server plans it once, not at every
// batch. The name it has on that session, or empty when it could not be prepared.
QByteArray preparedOn(PGconn* pg, const QByteArray& sql, int params)
{
    // A session is its connection and its server process: a new one may reuse the address.
    static QHash<QPair<quintptr, int>, QHash<QByteArray, QByteArray>> sessions;
    // The process number sets a new session apart from an old one at the same address, whose
    // prepared names the new session does not know.
    const QPair<quintptr, int> session{quintptr(pg), PQbackendPID(pg)};
    QHash<QByteArray, QByteArray>& named = sessions[session];
    if (const auto it = named.constFind(sql); it != named.constEnd()) return *it;
    if (named.size() > 64) return {}; // few shapes of rows are saved; this bounds the odd one
    // Counting from the number already stored gives trapezar_rows_1, trapezar_rows_2 and so on,
    // unique within the session because entries are not removed. A failed prepare stores nothing,
    // and the caller sends the statement unprepared.
    const QByteArray name = "trapezar_rows_" + QByteArray::number(named.size() + 1);
    PGresult* r = PQprepare(pg, name.constData(), sql.constData(), params, nullptr);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) return {};
    named.insert(sql, name);
    return name;
}

// The rows straight through libpq, the values as text (bytes as bytes): the driver would
// spell every value into the statement's text for the server to parse again.
bool insertBatchedPg(PGconn* pg, const QString& head, int marks, int rows, const std::function<void(int row, Binder& b)>& bind,
                     EngineError* err, int* done)
{
    // Keeps the number of marks under the protocol's 65535 and the rows at 500 at most: 10 columns
    // give 500 rows, 100 columns give 300 rows and 30000 marks. marks must be above 0 for the
    // division.
    const int perStatement = qBound(1, 30000 / marks, 500);
    QByteArray prefix = head.toUtf8();
    std::vector<QVariant> values;
    for (int first = 0; first < rows;) {
        const int n = qMin(perStatement, rows - first);
        // Marks are numbered on through the rows: two rows of three columns end in ($1, $2, $3),
        // ($4, $5, $6). The text depends only on table, columns and row count, so full batches
        // share one prepared statement, and a shorter last batch has its own.
        QByteArray sql = prefix;
        int number = 0;
        for (int i = 0; i < n; ++i) {
            sql += i ? ", (" : "(";
            for (int m = 0; m < marks; ++m) sql += (m ? ", $" : "$") + QByteArray::number(++number);
            sql += ')';
        }
        const size_t count = size_t(n) * size_t(marks);
        // Clears what the batch before left, so a column that bind does not set is sent as NULL
        // and not as an old value.
        values.assign(count, QVariant());
        for (int i = 0; i < n; ++i) {
            CollectBinder b(values, size_t(i) * size_t(marks));
            bind(first + i, b);
        }
        // Makes its own encoded copies, which must live until the result is back.
        PgValues pv(values.data(), count);
        PGresult* r = nullptr;
        if (const QByteArray name = preparedOn(pg, sql, int(count)); !name.isEmpty())
            r = PQexecPrepared(pg, name.constData(), int(count), pv.params.data(), pv.lengths.data(), pv.formats.data(), 0);
        else
            r = PQexecParams(pg, sql.constData(), int(count), nullptr, pv.params.data(), pv.lengths.data(), pv.formats.data(), 0);
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok && err) *err = pgFailure(pg, r);
        PQclear(r);
        if (!ok) return false;
        // A failed statement stores none of its rows, so done grows by whole batches: after a
        // failure it is the number of rows in the batches that passed.
        first += n;
        if (done) *done += n;
    }
    return true;
}

} // namespace

namespace {
// Rows bound one by one (bind(row, binder)) into a statement prepared once: on SQLite through
// its own interface; on the server, the rows of an insert (insert: its table and columns) many
// to a statement. done counts the rows stored.
struct InsertShape {
    QString head; // "INSERT INTO t (a, b) VALUES "
    int columns = 0;
};
// Opens no transaction of its own: when a row fails, the rows before it stay unless the caller
// rolls back, and done tells how many there were. Without insert, the rows go to the server one
// statement at a time.
bool execRows(QSqlDatabase& db, const QString& sql, int rows, const std::function<void(int row, Binder& b)>& bind, EngineError* err, int* done,
              const InsertShape* insert = nullptr)
{
    // Set to zero before any return, so the count is right even when nothing was run.
    if (done) *done = 0;
    if (rows < 1) return true;
    if (!Writable(db, err)) return false;
    if (sqlite3* h = handleOf(db)) {
        auto fail = [&](int code) {
            if (err) *err = sqliteError(h, code);
            return false;
        };
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr); rc != SQLITE_OK) return fail(rc);
        // Releases the statement on each of the returns below.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(st, sqlite3_finalize);
        for (int r = 0; r < rows; ++r) {
            SqliteBinder b(st);
            bind(r, b);
            if (b.rc != SQLITE_OK) return fail(b.rc);
            const int rc = sqlite3_step(st);
            // A row is accepted as success too, for statements that return something; the row
            // itself is not read.
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(sqlite3_extended_errcode(h));
            // SQLite does not take new values on a statement that has not been reset. Clearing
            // afterwards drops the pointers into this row's texts and leaves NULL for whatever the
            // next row does not set.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (done) ++*done;
        }
        return true;
    }
    // On the server, an insert's rows go many to a statement: one round trip for hundreds.
    if (PGconn* pg = serverHandle(db); pg && insert)
        return insertBatchedPg(pg, insert->head, insert->columns, rows, bind, err, done);
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (err) *err = errorOf(q);
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        QueryBinder b(q);
        bind(r, b);
        if (!q.exec()) {
            if (err) *err = errorOf(q);
            return false;
        }
        if (done) ++*done;
    }
    return true;
}
} // namespace

// Passes no insert shape, so on the server each row is a round trip; for plain inserts insertRows
// is the quicker way there.
bool execEach(QSqlDatabase& db, const QString& sql, int rows, const std::function<void(int row, Binder& b)>& bind, EngineError* err)
{
    return execRows(db, sql, rows, bind, err, nullptr);
}

namespace {
// The insert of one row, and its part before the row's values.
InsertShape insertShape(const QString& table, const QStringList& columns)
{
    // Table and columns are quoted here, so callers pass plain names. The head ends right before
    // the values, where either one row of marks or many can follow.
    QStringList quoted;
    for (const QString& c : columns) quoted.append(quoteId(c));
    return {QStringLiteral("INSERT INTO ") + quoteId(table) + QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES "),
            int(columns.size())};
}
QString oneRow(const InsertShape& s)
{
    // Three columns give (?, ?, ?) after the head: the form for one row, used wherever rows are
    // not sent in batches.
    QStringList marks;
    for (int i = 0; i < s.columns; ++i) marks.append(QStringLiteral("?"));
    return s.head + QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}
} // namespace

bool insertRows(QSqlDatabase& db, const QString& table, const QStringList& columns, int rows, const std::function<void(int row, Binder& b)>& bind,
                EngineError* err, int* done)
{
    // Both forms are handed over: the one-row statement for SQLite or the driver, and the shape
    // for libpq's batches. With batches bind is called for up to 500 rows before any is sent, so
    // it must not rely on the row before being stored already.
    const InsertShape shape = insertShape(table, columns);
    return execRows(db, oneRow(shape), rows, bind, err, done, &shape);
}

// Values are placed by their index, so a row may hold no more of them than there are columns. In a
// shorter row the remaining columns are left unset.
bool insertRows(QSqlDatabase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows, EngineError* err, int* done)
{
    return insertRows(
        db, table, columns, int(rows.size()),
        [&](int r, Binder& b) {
            const QVariantList& row = rows[r];
            for (int i = 0; i < row.size(); ++i) b.value(i, row[i]);
        },
        err, done);
}

// Like insertRows, but for any statement, so on the server it goes row by row.
bool execMany(QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows, EngineError* err, int* done)
{
    return execRows(
        db, sql, int(rows.size()),
        [&](int r, Binder& b) {
            const QVariantList& row = rows[r];
            for (int i = 0; i < row.size(); ++i) b.value(i, row[i]);
        },
        err, done);
}

namespace {
// A session the server or the network ended, as libpq's state of it says.
bool sessionGone(const QSqlDriver* driver)
{
    // Asks the connection's state instead of reading the message, which may be in any language.
    // Drivers other than PostgreSQL have no session to lose.
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL) return false;
    const QVariant h = driver->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return false;
    PGconn* pg = *static_cast<PGconn* const*>(h.constData());
    return !pg || PQstatus(pg) == CONNECTION_BAD;
}
} // namespace

EngineError errorOf(const QSqlQuery& q) { return errorOf(q.lastError(), sessionGone(q.driver())); }

EngineError errorOf(const QSqlDatabase& db) { return errorOf(db.lastError(), sessionGone(db.driver())); }

namespace {
// libpq's own words on a lost session (a socket's, TLS's, in whatever language) tell the user
// nothing more: they are kept as the detail.
void lostSession(EngineError& r)
{
    // The old words are saved before the description is replaced, so the order of these two
    // statements matters.
    r.detail = r.description.trimmed();
    r.description = QStringLiteral("Связь с сервером баз ") + g_server.describe() +
                    QStringLiteral(" потеряна. Изменение не записано; повторите его, когда сервер будет доступен.");
}
} // namespace

// Fills state and number from the driver's code and then puts the description into words for the
// user, keeping the engine's own words in the detail or in brackets. lost says that the caller
// found the session broken, which the code alone may not show.
EngineError errorOf(const QSqlError& e, bool lost)
{
    EngineError r;
    bool ok = false;
    const QString code = e.nativeErrorCode();
    // The server's codes are five characters (SQLSTATE), SQLite's are numbers.
    if (code.size() == 5) r.state = code;
    // A code that already means a lost session is kept, as it says more than the general one.
    if (lost && !isLost(r)) r.state = QStringLiteral("08006");
    // A state with letters, such as 28P01, does not convert and ends as 1; one of digits, such as
    // 42501, becomes that number. The tests above therefore look at the state before the number.
    r.number = code.toInt(&ok);
    if (!ok || r.number == 0) r.number = 1;
    r.description = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (!r.state.isEmpty()) {
        // The server's first line says it; the rest repeats the statement and the code.
        if (r.description.startsWith(QLatin1String("ERROR:"))) r.description = r.description.mid(6);
        r.description = r.description.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        const QString where = g_server.describe();
        // The cases exclude one another and are tried in order. A state that is none of these
        // keeps the server's first line as its description.
        if (isDenied(r))
            r.description = QStringLiteral("Нет права на запись: пользователь ") +
                            (g_server.user.isEmpty() ? QStringLiteral("этого рабочего места") : QStringLiteral("«") + g_server.user + QStringLiteral("»")) +
                            QStringLiteral(" может на сервере ") + where + QStringLiteral(" только читать. Изменение не записано (") + r.description +
                            QLatin1Char(')');
        else if (r.state == QLatin1String("57014"))
            r.description = QStringLiteral("Сервер ") + where + QStringLiteral(" не ответил за %1 с; изменение не записано (").arg(g_server.statementTimeout) +
                            r.description + QLatin1Char(')');
        else if (isLost(r))
            lostSession(r);
    } else if (isLost(r)) {
        lostSession(r);
    } else if (!code.isEmpty()) {
        // SQLite speaks English only: the user reads what happened in Russian, the engine's
        // words are kept as the detail (or beside ours, where they name what is wrong).
        const QString raw = r.description.trimmed();
        auto plain = [&](const QString& said) {
            r.detail = raw;
            r.description = said;
        };
        // The low byte is the primary code, so detailed codes fall under their group: 2067, a
        // broken UNIQUE rule, gives 19, SQLITE_CONSTRAINT. That case and the default keep the
        // engine's words in the text, since they name the column or the fault.
        switch (r.number & 0xff) {
        case SQLITE_FULL: plain(QStringLiteral("Нет места на диске с базами: изменение не записано. Освободите место на диске и повторите.")); break;
        case SQLITE_IOERR: plain(QStringLiteral("Диск с базами не читается или не пишется: действие не выполнено. Проверьте диск и повторите.")); break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            plain(QStringLiteral("База повреждена: файл не читается как база. Закройте программу и восстановите базу из резервной копии."));
            break;
        case SQLITE_READONLY: plain(QStringLiteral("База доступна только для чтения: изменение не записано.")); break;
        case SQLITE_CANTOPEN: plain(QStringLiteral("Файл базы не открывается: действие не выполнено.")); break;
        case SQLITE_NOMEM: plain(QStringLiteral("Не хватает памяти: действие не выполнено.")); break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: plain(QStringLiteral("База занята другой программой или рабочим местом: действие не выполнено.")); break;
        case SQLITE_CONSTRAINT: r.description = QStringLiteral("База не допускает это изменение (") + raw + QStringLiteral(")."); break;
        default: r.description = QStringLiteral("Ошибка базы данных (") + raw + QStringLiteral(")."); break;
        }
    }
    return r;
}

} // namespace db::engine

namespace db::engine {

namespace {
// installRegister checks for this name only, so a function already made under it is not replaced;
// a changed body takes effect on existing bases only under a new name.
const char* RegisterFunction = "trapezar_register_1";
} // namespace

bool installRegister(QSqlDatabase& db, EngineError* err)
{
    if (db.driverName() == QLatin1String("QSQLITE")) return true;
    // The function numbers a new register row under the base's lock. A key whose last row has card
    // 12 and whose highest costing is 3 gets card 12 and costing 4. A new key in a register whose
    // highest card is 40 gets card 41 and costing 1, and in an empty register card 1.
    const QString reg = quoteId(QString::fromUtf8(schema::RegisterTable));
    // The statements the workstation's own path runs, in its order, after the lock it takes.
    const QString body = QStringLiteral(
                             "DECLARE last bigint; c bigint; r bigint; BEGIN "
                             "PERFORM set_config('lock_timeout', p_wait::text, true); "
                             "PERFORM pg_advisory_xact_lock(hashtext(current_schema())); "
                             "SELECT max(\"Код_Калькуляции\") INTO last FROM %1 WHERE \"Ключ_Имени\" = p_key; "
                             "last := coalesce(last, 0); "
                             "IF last > 0 THEN SELECT \"Код_Карты\" INTO c FROM %1 WHERE \"Ключ_Имени\" = p_key ORDER BY %2 DESC LIMIT 1; "
                             "ELSE SELECT max(\"Код_Карты\") + 1 INTO c FROM %1; END IF; "
                             "c := coalesce(c, CASE WHEN last > 0 THEN 0 ELSE 1 END); "
                             "INSERT INTO %1 (\"Имя_Карты\", \"Дата\", \"Код_Карты\", \"Код_Калькуляции\", \"Ключ_Имени\") "
                             "VALUES (p_name, p_at, c, last + 1, p_key) RETURNING \"Код\" INTO r; "
                             "RETURN QUERY SELECT r, c, last + 1; END")
                             .arg(reg, quoteId(QLatin1String(HiddenKey)));
    // The body ends up inside a quoted text given to format(), so its own quotes are doubled:
    // 'lock_timeout' becomes ''lock_timeout''.
    QString escaped = body;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    // Made once, by a role that may create in the schema; the others use it or go without.
    const QString sql = QStringLiteral("DO $$ BEGIN "
                                       "IF NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE n.nspname = current_schema() AND p.proname = '%1') AND has_schema_privilege(current_schema(), 'CREATE') "
                                       "AND to_regclass(format('%I.%I', current_schema(), '%2')) IS NOT NULL THEN "
                                       "EXECUTE format('CREATE FUNCTION %I.%1(p_name text, p_at timestamp, p_key text, p_wait integer) "
                                       "RETURNS TABLE (row_id bigint, card bigint, costing bigint) LANGUAGE plpgsql AS $f$ %3 $f$', current_schema()); "
                                       "END IF; END $$")
                            .arg(QLatin1String(RegisterFunction), QString::fromUtf8(schema::RegisterTable), escaped);
    // Also true when nothing was made, because the function exists, the role may not create it or
    // the register table is missing. registerInOne finds out at the call.
    return run(db, sql, err);
}

// Adds a register row in one round trip. When absent is true nothing was written and the caller
// has to go its own way; false without absent is a real failure. absent, out and err must all be
// given, as they are used without a check.
bool registerInOne(QSqlDatabase& db, const QString& name, const QDateTime& at, const QString& key, int waitMs, Registered* out, bool* absent,
                   EngineError* err)
{
    *absent = false;
    PGconn* pg = serverHandle(db);
    if (!pg) return *absent = true, false;
    // A failed call, for instance to a function that does not exist, would abort the whole
    // transaction the caller is in. Outside one, the call is its own transaction, so the row is
    // stored and the lock released when it returns.
    if (PQtransactionStatus(pg) != PQTRANS_IDLE) return *absent = true, false; // inside a caller's transaction
    bool got = false;
    const bool ok = eachRecord(db, QStringLiteral("SELECT row_id, card, costing FROM ") + QLatin1String(RegisterFunction) + QStringLiteral("(?, ?, ?, ?)"),
                               {name, at, key, qMax(1, waitMs)}, [&](const Cells& row) {
                                   out->row = row.integer(0);
                                   out->card = row.integer(1);
                                   out->costing = row.integer(2);
                                   got = true;
                               },
                               err);
    // 42883 is the server's code for an unknown function, so the base is without it and this is
    // not an error of the data.
    if (!ok && err->state == QLatin1String("42883")) *absent = true;
    // An answer without a row leaves out unfilled, so it does not count as a success.
    return ok && got;
}

} // namespace db::engine
