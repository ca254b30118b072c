#pragma once
// Everything that is particular to the database engine lives here: opening a base, the
// case-insensitive comparison, identifier quoting, natural order and row identity, the
// write lock, string search, the storage of dates, the SQL types of the column kinds, and
// reading a table's structure. Nothing outside this folder writes an engine's own syntax.
//
// Two engines: SQLite files (the default, one file per base) and a PostgreSQL server (one
// schema per base in one database, used by several workstations at once). Which one is
// in force is chosen once, at start, from the settings.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <QVariant>

struct pg_conn;

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// An engine failure: the engine's number and description.
struct EngineError {
    int number = 0;
    QString description; // in the user's words
    QString state;       // the server's SQLSTATE; empty for SQLite
    QString detail;      // the engine's own words where the description does not hold them
    bool isError() const { return number != 0 || !description.isEmpty(); }
};

namespace engine {

// The name under which a text comparison without regard to case (Cyrillic too) is
// registered on every connection: COLLATE UNOCASE.
inline constexpr const char* Collation = "UNOCASE";
// The key column given to a table that has no counter of its own; never shown as a field.
inline constexpr const char* HiddenKey = "_rowid_";
// The file extension of our own bases.
inline constexpr const char* BaseSuffix = "sqlite";

// The server the bases are on; a database left empty means the bases are files.
struct Server {
    QString host; // a name, an address, or a socket folder; empty: libpq's default
    int port = 0; // 0: libpq's default
    QString database;
    QString user;
    QString sslmode; // as libpq knows it: disable, allow, prefer, require, verify-ca, verify-full
    int connectTimeout = 10;    // seconds
    int statementTimeout = 120; // seconds; 0: none
    bool isSet() const { return !database.isEmpty(); }
    // How messages name it: "db.kitchen.local:5432/trapezar".
    QString describe() const;
};
// Puts a server in force (or the files, for an empty one). Connections opened before stay
// as they are.
void useServer(const Server& s);
const Server& server();
bool onServer();
// The password of this session (asked at start, never stored); empty: libpq finds its own.
void setPassword(const QString& password);
// True when a failed connection wants a password (none was found or it was wrong), as
// libpq's state says.
bool needsPassword(const EngineError& e);
// The sslmode values libpq takes.
bool validSslMode(const QString& mode);
// The server's schema of a base configured by file name: db101.mdb -> db101.
QString schemaFor(const QString& configuredPath);

// The file a base configured under a Jet name lives in: db101.mdb -> db101.sqlite beside it.
QString baseFileFor(const QString& configuredPath);

// How a base file keeps its writes: a write-ahead log beside it on a folder of this computer's
// own disks, the rollback journal on a network folder (the log's shared memory does not work
// across computers). Either way every commit is on the disk before it returns.
enum class Journal { Auto, Wal, Rollback };
// The journal files are opened with from then on; Auto chooses by the folder.
void setJournal(Journal j);
// The journal a base file in that folder is kept with.
Journal journalFor(const QString& path);
// Whether a folder lies on a file system of another computer (NFS, SMB/CIFS, a FUSE mount
// such as sshfs, 9p), by the file system's type.
bool networkFolder(const QString& path);
// The same by the type statfs gives (f_type).
bool networkFileSystem(qint64 fsType);

// What keeps a base file from being worked in, found without writing a byte to it.
enum class BaseState { Usable, Missing, Empty, NotADatabase, Damaged, Locked, ReadOnly, Unreachable, Denied };
// Checks a base file: there, not empty, as long as its header says, a database of ours that
// reads whole, writable, and not held by another program for longer than waitMs. detail:
// the engine's words. The tables named in later (and their indexes) are left to the whole
// check that follows on a thread of its own (page_check.h); "*" among them leaves every table.
BaseState checkBase(const QString& path, int waitMs, QString* detail, const QStringList& later = {});

// On the server: the base's schema is there (Missing when not); Unreachable with the
// cause in detail when the server cannot be reached; Denied when the role may not use the
// schema or read one of its tables, ReadOnly when it may not write one (or take its
// counters), the role and what it lacks in detail.

// Opens a connection to an existing base and makes sure it is one.
QSqlDatabase open(const QString& path, const QString& connectionName, EngineError* err);
// Creates a new, empty base (a file or schema that must not exist) and opens it.
QSqlDatabase create(const QString& path, const QString& connectionName, EngineError* err);
// A SQLite base file, whichever engine is in force (copying files onto the server).
QSqlDatabase openFile(const QString& path, const QString& connectionName, EngineError* err);
// The server's database itself, no base's schema first (copying onto it).
QSqlDatabase openDatabase(const QString& connectionName, EngineError* err);
// Makes a base's schema on the server with its collation, and works in it from then on.
bool makeSchema(QSqlDatabase& db, const QString& schemaName, EngineError* err);
// Registers the collation on a connection opened elsewhere.
bool registerCollation(QSqlDatabase& db);
void close(const QString& connectionName);

QString quoteId(const QString& name);
// The rows in the order they were stored, as a clause: " ORDER BY rowid"; after the
// columns first when given (" ORDER BY \"KodProd\", rowid"), which keep that order among equals.
QString orderNatural(const QString& first = QString());
// The column that orderNatural orders by, for a query that orders by it itself.
QString naturalKey();
// A condition that holds where the text of expr contains the value bound next.
QString containsBound(const QString& expr);
// A condition that holds where expr equals the value bound next without regard to case,
// Cyrillic included, as the old engine compared texts.
QString equalsNoCaseBound(const QString& expr);

// How a transaction begins: a read takes one snapshot; a write holds the base's write
// lock from its first statement, so that what it reads stays true until it commits.
enum class Lock { Read, Write };
// Begins one on a connection; a write waits up to waitMs for the lock.
bool begin(QSqlDatabase& db, Lock lock, int waitMs, EngineError* err);
// libpq's connection under a server's connection (nullptr for a file's).
pg_conn* serverHandle(QSqlDatabase& db);
// Commits. The server ends a transaction in which a statement failed with a rollback that
// it reports as done: such a commit is answered false, with why.
bool commit(QSqlDatabase& db, EngineError* err);
// True when a failure means another connection holds the lock (worth waiting for).
bool isBusy(const EngineError& e);
// True when the server refused for want of a right (a role that may only read).
bool isDenied(const EngineError& e);
// True when the connection to the server is gone (the error's state, from the connection's).
bool isLost(const EngineError& e);
// The day of a date column as text yyyy-mm-dd, for grouping by day.
QString dayOf(const QString& expr);
// A condition that holds where expr equals the value bound next, NULL equal to NULL.
QString sameAsBound(const QString& expr);
// A cheap number that changes whenever a column or table is added to the base.
QString structureVersionSql();
// After rows were stored with their counters given (a copy of a base): every counter goes
// on after the largest value stored (the files' counters do so by themselves).
bool resetCounters(QSqlDatabase& db, EngineError* err);
// A counter's next value made at least atLeast + 1 (a copy keeps its source's counter, which
// may be past the largest row left).
bool raiseCounter(QSqlDatabase& db, const QString& table, const QString& column, qint64 atLeast, EngineError* err);

struct ColumnInfo {
    QString name;
    QString declType;
    bool primaryKey = false;
};
QList<ColumnInfo> tableColumns(QSqlDatabase& db, const QString& table, EngineError* err);
QStringList tableNames(QSqlDatabase& db, EngineError* err);
// True when the base has an index of that name (making one needs the table's owner on the server).
bool indexExists(QSqlDatabase& db, const QString& name);
// The table each column of an executed query comes from (empty for an expression).
QStringList columnTables(QSqlDatabase& db, const class QSqlQuery& q);

// Values on their way into and out of the engine: dates as sortable text, flags as numbers.
QVariant toStorage(const QVariant& v);
QVariant fromStorage(const QVariant& v, const QString& declType);
bool isDateType(const QString& declType);

// The column definition of a column kind, as CREATE TABLE and ALTER TABLE take it.
enum class Kind { Counter, Integer, Real, Text, Date, Blob, Untyped };
QString columnSql(const QString& name, Kind kind, bool required, bool allowZeroLength);
QString hiddenKeySql();
// The hidden column of a table with a counter, where the engine needs one (empty if not).
QString hiddenCopySql(const QString& counter);

// Runs one statement with bound values; fills err and answers false on failure.
// changed, when given, receives how many rows the statement changed.
bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, EngineError* err, int* changed = nullptr);
// A query read row by row, each row's cells handed over as texts (NULL as a null QString);
// on SQLite through its own interface. False (with err) when the query fails.
bool eachRow(QSqlDatabase& db, const QString& sql, const std::function<void(const QStringList& cells)>& row, EngineError* err);
// A row of a query as eachRecord hands it: each cell by its place, in the type asked.
class Cells {
public:
    virtual ~Cells() = default;
    virtual int count() const = 0;
    virtual bool isNull(int c) const = 0;
    virtual double real(int c) const = 0;
    virtual qint64 integer(int c) const = 0;
    virtual QString text(int c) const = 0;
    // The cell as the driver gives it: a whole number, a double, a text, bytes, or a null text.
    virtual QVariant value(int c) const = 0;
};
// A query kept prepared on SQLite's own interface and run again and again, its rows read
// straight from it (on the server there is none: prepare answers null without an error).
class KeptQuery {
public:
    static std::shared_ptr<KeptQuery> prepare(QSqlDatabase& db, const QString& sql, EngineError* err);
    ~KeptQuery();
    KeptQuery(const KeptQuery&) = delete;
    KeptQuery& operator=(const KeptQuery&) = delete;
    bool run(const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err);

private:
    KeptQuery() = default;
    ::sqlite3* m_h = nullptr;
    ::sqlite3_stmt* m_st = nullptr;
};
// A query with bound values read row by row straight from the engine (on SQLite through its
// own interface): for reads of many rows that keep nothing of the driver's.
bool eachRecord(QSqlDatabase& db, const QString& sql, const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err);
// The same on a query the caller keeps prepared (on the server).
bool eachRecord(QSqlQuery& prepared, const QVariantList& binds, const std::function<void(const Cells&)>& row, EngineError* err);
// One statement prepared once and run for each row of values, in the caller's transaction;
// false at the first that fails; done: the rows stored before it.
bool execMany(QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows, EngineError* err, int* done = nullptr);
// Binds the values of one row of a statement run for many rows, by place from 0. A text is
// bound where it lies: it must live until the row is stored.
class Binder {
public:
    virtual ~Binder() = default;
    virtual void text(int at, const QString& v) = 0;
    virtual void real(int at, double v) = 0;
    virtual void integer(int at, qint64 v) = 0;
    virtual void value(int at, const QVariant& v) = 0;
};
// The same as execMany with each row's values bound by bind, straight from where they are kept.
bool execEach(QSqlDatabase& db, const QString& sql, int rows, const std::function<void(int row, Binder& b)>& bind, EngineError* err);
// The one writer of many rows: rows into table's columns (names as stored, quoted here), in
// the caller's transaction; false at the first that fails, done: the rows stored before it.
// On SQLite one statement prepared once, through its own interface; on the server hundreds
// of rows to a statement, the statement made from the columns, never read back from text.
bool insertRows(QSqlDatabase& db, const QString& table, const QStringList& columns, int rows, const std::function<void(int row, Binder& b)>& bind,
                EngineError* err, int* done = nullptr);
bool insertRows(QSqlDatabase& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows, EngineError* err,
                int* done = nullptr);

// The engine's error of a failed query or connection; a session the server ended is known by
// the connection's state, whatever its message says and in whatever language.
EngineError errorOf(const class QSqlQuery& q);
EngineError errorOf(const QSqlDatabase& db);
// The same where only the error is at hand; lost: the session is known to be gone.
EngineError errorOf(const class QSqlError& e, bool lost = false);

// The card register's next numbers taken and its row stored in one statement, under the
// base's write lock, on the server: a costing's one round trip to the register. The function
// it calls is put in the base's schema by installRegister where the role may create it.
struct Registered {
    qint64 row = 0, card = 0, costing = 0;
};
bool installRegister(QSqlDatabase& db, EngineError* err);
// Answers false with nothing done where the base has no such function (absent set) or a
// transaction is open on db (the caller's own path then), else the engine's answer.
bool registerInOne(QSqlDatabase& db, const QString& name, const QDateTime& at, const QString& key, int waitMs, Registered* out, bool* absent,
                   EngineError* err);

} // namespace engine
} // namespace db
