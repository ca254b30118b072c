#pragma once
// Everything that is particular to the database engine (SQLite today) lives here:
// opening a file, the case-insensitive comparison, identifier quoting, natural order and
// row identity, the write lock, string search, the storage of dates, the SQL types of
// the column kinds, and reading a table's structure. Nothing outside this folder writes
// the engine's own syntax.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace db {

// An engine failure: the engine's number and description.
struct EngineError {
    int number = 0;
    QString description;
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

// The file a base configured under a Jet name lives in: db101.mdb -> db101.sqlite beside it.
QString baseFileFor(const QString& configuredPath);

// What keeps a base file from being worked in, found without writing a byte to it.
enum class BaseState { Usable, Missing, Empty, NotADatabase, Damaged, Locked, ReadOnly };
// Checks a base file: there, not empty, a database of ours that reads whole, writable,
// and not held by another program for longer than waitMs. detail: the engine's words.
BaseState checkBase(const QString& path, int waitMs, QString* detail);

// Opens a connection to an existing database file and makes sure it is one.
QSqlDatabase open(const QString& path, const QString& connectionName, EngineError* err);
// Creates a new, empty database file (it must not exist) and opens it.
QSqlDatabase create(const QString& path, const QString& connectionName, EngineError* err);
// Registers the collation on a connection opened elsewhere.
bool registerCollation(QSqlDatabase& db);
void close(const QString& connectionName);

QString quoteId(const QString& name);
// The column by which a table's rows come in the order they were stored.
QString naturalOrder();
// That order as a clause: " ORDER BY rowid".
QString orderNatural();
// A condition that holds where the text of expr contains the value bound next.
QString containsBound(const QString& expr);
// A condition that holds where expr equals the value bound next without regard to case,
// Cyrillic included, as the old engine compared texts.
QString equalsNoCaseBound(const QString& expr);

// How a transaction begins: a read takes one snapshot; a write holds the base's write
// lock from its first statement, so that what it reads stays true until it commits.
enum class Lock { Read, Write };
QString beginSql(Lock lock);
// True when a failure means another connection holds the lock (worth waiting for).
bool isBusy(const EngineError& e);

struct ColumnInfo {
    QString name;
    QString declType;
    bool primaryKey = false;
};
QList<ColumnInfo> tableColumns(QSqlDatabase& db, const QString& table, EngineError* err);
QStringList tableNames(QSqlDatabase& db, EngineError* err);

// Values on their way into and out of the engine: dates as sortable text, flags as numbers.
QVariant toStorage(const QVariant& v);
QVariant fromStorage(const QVariant& v, const QString& declType);
bool isDateType(const QString& declType);

// The column definition of a column kind, as CREATE TABLE and ALTER TABLE take it.
enum class Kind { Counter, Integer, Real, Text, Date, Blob, Untyped };
QString columnSql(const QString& name, Kind kind, bool required, bool allowZeroLength);
QString hiddenKeySql();

// Runs one statement with bound values; fills err and answers false on failure.
bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, EngineError* err);

// The engine's error of a failed query.
EngineError errorOf(const class QSqlError& e);

} // namespace engine
} // namespace db
