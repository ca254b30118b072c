#include "core/data/engine.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace db::engine {

namespace {

constexpr const char* StorageDateFormat = "yyyy-MM-dd HH:mm:ss";

int compareNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
    const int c = QString::compare(sa, sb, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

sqlite3* handleOf(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

QSqlDatabase openFile(const QString& path, const QString& name, EngineError* err)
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
    // SQLite opens anything lazily; reading the catalogue tells a database from other files.
    EngineError e;
    if (!exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &e)) {
        if (err) *err = e;
        db.close();
    }
    return db;
}

} // namespace

QString baseFileFor(const QString& configuredPath)
{
    const QFileInfo fi(configuredPath);
    const QString suffix = fi.suffix().toLower();
    if (suffix != QLatin1String("mdb") && suffix != QLatin1String("accdb")) return configuredPath;
    const QString dir = configuredPath.left(configuredPath.size() - fi.fileName().size());
    return dir + fi.completeBaseName() + QLatin1Char('.') + QLatin1String(BaseSuffix);
}

BaseState checkBase(const QString& path, int waitMs, QString* detail)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) return BaseState::Missing;
    if (fi.size() == 0) return BaseState::Empty;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (detail) *detail = f.errorString();
        return BaseState::ReadOnly;
    }
    if (f.read(16) != QByteArray("SQLite format 3\0", 16)) return BaseState::NotADatabase;
    f.close();
    // A base takes a journal beside it on every write: the folder must be writable too.
    if (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable()) return BaseState::ReadOnly;

    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (detail) *detail = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_close(h);
        return BaseState::Damaged;
    }
    sqlite3_busy_timeout(h, waitMs);
    BaseState state = BaseState::Usable;
    auto failed = [&](int rc) {
        if (detail) *detail = QString::fromUtf8(sqlite3_errmsg(h));
        const int primary = rc & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? BaseState::Locked
               : primary == SQLITE_READONLY                      ? BaseState::ReadOnly
                                                                 : BaseState::Damaged;
    };
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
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
    // The write lock, taken and given back at once: another program holding it is waited for.
    if (state == BaseState::Usable && (rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        state = failed(rc);
    else if (state == BaseState::Usable)
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return state;
}

QSqlDatabase open(const QString& path, const QString& connectionName, EngineError* err)
{
    if (!QFileInfo(path).isFile()) {
        if (err) *err = {14, QStringLiteral("unable to open database file")};
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    }
    return openFile(path, connectionName, err);
}

QSqlDatabase create(const QString& path, const QString& connectionName, EngineError* err)
{
    if (QFileInfo::exists(path)) {
        if (err) *err = {1, QStringLiteral("file exists: ") + path};
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    }
    return openFile(path, connectionName, err);
}

bool registerCollation(QSqlDatabase& db)
{
    sqlite3* h = handleOf(db);
    if (!h) return false;
    return sqlite3_create_collation_v2(h, Collation, SQLITE_UTF8, nullptr, compareNoCase, nullptr) == SQLITE_OK;
}

void close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString quoteId(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString naturalOrder() { return QStringLiteral("rowid"); }

QString orderNatural() { return QStringLiteral(" ORDER BY ") + naturalOrder(); }

QString containsBound(const QString& expr) { return QStringLiteral("instr(") + expr + QStringLiteral(", ?) > 0"); }

QString equalsNoCaseBound(const QString& expr)
{
    return expr + QStringLiteral(" = ? COLLATE ") + QLatin1String(Collation);
}

QString beginSql(Lock lock)
{
    return lock == Lock::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

bool isBusy(const EngineError& e)
{
    const int primary = e.number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QList<ColumnInfo> tableColumns(QSqlDatabase& db, const QString& table, EngineError* err)
{
    QList<ColumnInfo> cols;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"));
    q.addBindValue(table);
    if (!q.exec()) {
        if (err) *err = errorOf(q.lastError());
        return cols;
    }
    while (q.next()) cols.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1});
    return cols;
}

QStringList tableNames(QSqlDatabase& db, EngineError* err)
{
    QStringList names;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))) {
        if (err) *err = errorOf(q.lastError());
        return names;
    }
    while (q.next()) names.append(q.value(0).toString());
    return names;
}

bool isDateType(const QString& declType)
{
    const QString t = declType.toUpper();
    return t == QLatin1String("DATETIME") || t == QLatin1String("DATE");
}

QVariant toStorage(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().startOfDay(Qt::UTC).toString(QLatin1String(StorageDateFormat));
    case QMetaType::QDateTime: return v.toDateTime().toString(QLatin1String(StorageDateFormat));
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

QVariant fromStorage(const QVariant& v, const QString& declType)
{
    if (v.isNull() || !isDateType(declType) || v.typeId() != QMetaType::QString) return v;
    // Wall-clock dates: read without a time zone so that no day falls into a DST gap.
    QDateTime dt = QDateTime::fromString(v.toString(), QLatin1String(StorageDateFormat));
    if (!dt.isValid()) return v;
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

QString columnSql(const QString& name, Kind kind, bool required, bool allowZeroLength)
{
    QString sql = quoteId(name);
    switch (kind) {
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

QString hiddenKeySql() { return quoteId(QLatin1String(HiddenKey)) + QStringLiteral(" INTEGER PRIMARY KEY"); }

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, EngineError* err)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (err) *err = errorOf(q.lastError());
        return false;
    }
    for (const QVariant& b : binds) q.addBindValue(toStorage(b));
    if (!q.exec()) {
        if (err) *err = errorOf(q.lastError());
        return false;
    }
    return true;
}

EngineError errorOf(const QSqlError& e)
{
    EngineError r;
    bool ok = false;
    r.number = e.nativeErrorCode().toInt(&ok);
    if (!ok || r.number == 0) r.number = 1;
    r.description = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return r;
}

} // namespace db::engine
