/*
 * Rebuilds SQLite base files as PostgreSQL schemas, table by table, over one server connection and
 * inside one transaction. The structure is first read from the file into a list of table
 * descriptions, and the same list then drives the CREATE TABLE statements, the streaming of rows
 * through COPY, the indexes and the counters. That order matters: COPY needs the table, and the
 * indexes are built over rows already loaded. Each step reports failure through a shared error
 * text, which must be empty when a step begins, and a failure rolls back the whole transaction.
 */
#include "core/data/server_copy.h"
#include "core/data/changes.h"
#include "core/data/schema.h"

#include "core/data/engine.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace db::copy {

namespace {

using engine::quoteId;

struct SourceColumn {
    QString name, type;
    // nonEmpty means the file's table has a check that refuses an empty text in this column; the
    // server's column is declared to refuse it too.
    bool notNull = false, pk = false, nonEmpty = false;
    bool datesAsText = false; // a date column holding more than whole seconds
};

struct SourceTable {
    QString name, sql;
    QList<SourceColumn> columns;
    QString counter; // the column the engine numbers, if any
    // Set instead of counter when the integer key bears the engine's hidden name. Such a column is
    // declared by engine::hiddenKeySql() and its values are copied like the others.
    bool hiddenKey = false;
    qint64 sequence = 0; // the file's counter, which may be past the largest row left
};

// Leaves *why alone on success, as callers take an empty text for "no error".
bool query(QSqlQuery& q, const QString& sql, QString* why)
{
    if (q.exec(sql)) return true;
    *why = q.lastError().text();
    return false;
}

// An empty list is also the right answer for a file without tables, so the caller judges success
// by *why being empty and not by the list.
QList<SourceTable> readTables(QSqlDatabase& src, QString* why)
{
    QList<SourceTable> tables;
    QSqlQuery q(src);
    // In LIKE a bare underscore matches any character, so it is escaped: sqlite_sequence is left
    // out, while a table named sqliteX would still be copied.
    if (!query(q, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"), why))
        return {};
    while (q.next()) tables.append({q.value(0).toString(), q.value(1).toString(), {}, {}, false, 0});
    for (SourceTable& t : tables) {
        QSqlQuery c(src);
        c.prepare(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"));
        c.addBindValue(t.name);
        if (!c.exec()) return *why = c.lastError().text(), QList<SourceTable>();
        while (c.next()) {
            SourceColumn col{c.value(0).toString(), c.value(1).toString().toUpper(), c.value(2).toInt() == 1, c.value(3).toInt() == 1, false};
            // The check is found by its exact wording in the stored text, so this must stay the
            // same as the wording used when the files' tables are made.
            col.nonEmpty = t.sql.contains(QStringLiteral("CHECK (") + quoteId(col.name) + QStringLiteral(" <> '')"));
            if (col.pk && col.type == QLatin1String("INTEGER")) {
                if (col.name == QLatin1String(engine::HiddenKey)) t.hiddenKey = true;
                else t.counter = col.name;
            }
            t.columns.append(col);
        }
        // Dates with fractions of a second (the extended kind keeps ten-millionths) or in a form
        // of their own would lose something as the server's timestamps: they stay texts, as the
        // file keeps them.
        for (SourceColumn& col : t.columns) {
            if (!engine::isDateType(col.type)) continue;
            QSqlQuery f(src);
            // One row outside the pattern is enough to make the whole column text. GLOB matches
            // the entire value, so a time ending in :30 fits and one ending in :30.5 does not; a
            // value stored as a number fails on typeof.
            if (!f.exec(QStringLiteral("SELECT 1 FROM ") + quoteId(t.name) + QStringLiteral(" WHERE ") + quoteId(col.name) +
                        QStringLiteral(" IS NOT NULL AND (typeof(") + quoteId(col.name) + QStringLiteral(") <> 'text' OR ") + quoteId(col.name) +
                        QStringLiteral(" NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]') LIMIT 1")))
                return *why = f.lastError().text(), QList<SourceTable>();
            col.datesAsText = f.next();
        }
        // SQLite makes sqlite_sequence only once a table uses AUTOINCREMENT. A failure here is
        // therefore no error, and the sequence stays 0.
        QSqlQuery s(src);
        s.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
        s.addBindValue(t.name);
        if (s.exec() && s.next()) t.sequence = s.value(0).toLongLong();
    }
    return tables;
}

// The counter is tested first because its declared type is INTEGER as well and would otherwise be
// taken for a plain number.
engine::Kind kindOf(const SourceColumn& c, const SourceTable& t)
{
    if (c.name == t.counter) return engine::Kind::Counter;
    if (c.type == QLatin1String("INTEGER")) return engine::Kind::Integer;
    if (c.type == QLatin1String("REAL")) return engine::Kind::Real;
    if (c.type == QLatin1String("TEXT")) return engine::Kind::Text;
    if (engine::isDateType(c.type)) return c.datesAsText ? engine::Kind::Text : engine::Kind::Date;
    if (c.type == QLatin1String("BLOB")) return engine::Kind::Blob;
    return engine::Kind::Untyped;
}

// One value in COPY's text form.
void putValue(QByteArray& out, const QVariant& v, engine::Kind kind)
{
    // \N is COPY's mark for null. A text that really reads \N has its backslash doubled below, so
    // the two cannot be confused.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    // The shortest form that reads back as the same double: 0.1 goes as 0.1, with no digits lost
    // or added.
    case QMetaType::Double: text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1(); break;
    case QMetaType::LongLong:
    case QMetaType::Int: text = QByteArray::number(v.toLongLong()); break;
    case QMetaType::QByteArray:
        if (kind == engine::Kind::Blob) {
            // COPY itself takes one backslash away, so two are written: the bytes 01 FF go as
            // \\x01ff, and the server reads \x01ff, its hex form for bytes.
            out += "\\\\x" + v.toByteArray().toHex();
            return;
        }
        text = v.toByteArray();
        break;
    default: text = v.toString().toUtf8(); break;
    }
    // Tabs part the columns and line feeds part the rows, so inside a value they must be escaped.
    // A value of a, tab, b goes as a\tb and stays one column.
    for (char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}


// *rows runs on over all tables and bases and is not reset here. *why must be empty on entry,
// since the end of the function fills it only if nothing else has.
bool copyRows(QSqlDatabase& src, QSqlDatabase& dst, const SourceTable& t, qint64* rows,
              const std::function<bool(qint64, const QString&)>& progress, QString* why)
{
    // COPY is spoken through libpq directly, on the connection that dst's own queries use, so the
    // rows belong to the transaction begun there.
    PGconn* pg = engine::serverHandle(dst);
    if (!pg) return *why = QStringLiteral("нет связи с сервером"), false;
    QStringList cols, targets;
    QList<engine::Kind> kinds;
    for (const SourceColumn& c : t.columns) {
        cols.append(quoteId(c.name));
        kinds.append(kindOf(c, t));
    }
    // The columns are named because the server's table can have one definition more than the
    // file's: the hidden copy of the counter.
    const QByteArray copy = (QStringLiteral("COPY ") + quoteId(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                             QStringLiteral(") FROM STDIN")).toUtf8();
    PGresult* r = PQexec(pg, copy.constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    if (!started) *why = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    PQclear(r);
    if (!started) return false;

    // From here the connection is in copy mode and takes no other command until the copy is ended.
    // A failed read of the file must therefore not return early but run down to PQputCopyEnd.
    QSqlQuery q(src);
    q.setForwardOnly(true);
    bool ok = query(q, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteId(t.name) +
                           QStringLiteral(" ORDER BY rowid"),
                    why);
    QByteArray buf;
    auto flush = [&] {
        if (buf.isEmpty()) return true;
        const bool sent = PQputCopyData(pg, buf.constData(), int(buf.size())) == 1;
        buf.clear();
        return sent;
    };
    while (ok && q.next()) {
        for (int i = 0; i < cols.size(); ++i) {
            if (i) buf += '\t';
            putValue(buf, q.value(i), kinds[i]);
        }
        buf += '\n';
        ++*rows;
        // Rows are gathered to about a megabyte before sending, so memory stays bounded without a
        // call for each row.
        if (buf.size() > (1 << 20)) ok = flush();
        // The count is the running total, so a short table may pass unreported: 3000 rows after an
        // earlier 1000 end at 4000, before the first call at 5000.
        if (ok && progress && *rows % 5000 == 0 && !progress(*rows, t.name)) {
            *why = QStringLiteral("прервано");
            ok = false;
        }
    }
    if (ok) ok = flush();
    // A text in place of the null makes the server fail the COPY, so the rows already sent are
    // dropped.
    PQputCopyEnd(pg, ok ? nullptr : "stopped");
    // Values the server refuses come to light only here. The results must be read until null
    // before the connection takes another command; once ok is false, later errors do not replace
    // the first reason.
    while ((r = PQgetResult(pg))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && ok) {
            *why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            ok = false;
        }
        PQclear(r);
    }
    // A failed send sets no reason of its own; the connection's last message is used then.
    if (!ok && why->isEmpty()) *why = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return ok;
}

// Runs after the rows are in: one build over a full table is quicker than upkeep row by row, and a
// unique index still checks every row.
bool copyIndexes(QSqlDatabase& src, QSqlDatabase& dst, const SourceTable& t, QString* why)
{
    QSqlQuery l(src);
    l.prepare(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY seq"));
    l.addBindValue(t.name);
    if (!l.exec()) return *why = l.lastError().text(), false;
    QList<QPair<QString, bool>> indexes;
    while (l.next()) indexes.append({l.value(0).toString(), l.value(1).toInt() == 1});
    // The place serves to name the implicit indexes: one at place 0 of table T becomes T_0.
    for (int place = 0; place < indexes.size(); ++place) {
        const auto& ix = indexes[place];
        QSqlQuery c(src);
        c.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        c.addBindValue(ix.first);
        if (!c.exec()) return *why = c.lastError().text(), false;
        QStringList cols;
        while (c.next()) cols.append(quoteId(c.value(0).toString()));
        if (cols.isEmpty()) continue;
        // The files name their implicit indexes sqlite_autoindex_*: the server names its own.
        // A long name gets the form the program itself gives it on the server.
        const QString name = schema::fittedName(ix.first.startsWith(QLatin1String("sqlite_autoindex")) ? t.name + QLatin1Char('_') + QString::number(place) : ix.first);
        EngineError e;
        if (!engine::exec(dst, QStringLiteral("CREATE ") + (ix.second ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") +
                                   quoteId(name) + QStringLiteral(" ON ") + quoteId(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                                   QLatin1Char(')'),
                          {}, &e))
            return *why = e.description, false;
    }
    return true;
}

} // namespace

Outcome Copy_To_Server(const QList<Base>& bases, const std::function<bool(qint64, const QString&)>& progress)
{
    Outcome out;
    if (!engine::onServer()) return out.reason = QStringLiteral("сервер не задан"), out;
    const QString dstName = QStringLiteral("server-copy");
    QSqlDatabase dst;
    {
        // A plain connection to the database; each base's schema is set as it is made.
        EngineError e;
        dst = engine::openDatabase(dstName, &e);
        if (!dst.isOpen()) {
            out.reason = e.description;
            engine::close(dstName);
            return out;
        }
    }
    // Closed on every way out, after every query on it has gone (else Qt warns it is in use).
    struct Closer {
        QSqlDatabase& db;
        const QString& name;
        ~Closer()
        {
            db.close();
            // The local handle is let go first, so that it no longer holds the connection when its
            // name is closed.
            db = QSqlDatabase();
            engine::close(name);
        }
    } closer{dst, dstName};
    bool begun = false;
    // ROLLBACK is sent only once BEGIN has succeeded. As PostgreSQL makes schemas and tables
    // within the transaction, it takes those back too. out.rows keeps the count reached.
    auto fail = [&](const QString& why) {
        if (begun) QSqlQuery(dst).exec(QStringLiteral("ROLLBACK"));
        out.ok = false;
        out.reason = why;
        return out;
    };
    // Never over bases already there: the server's are the kitchen's, the files may be older.
    for (const Base& b : bases) {
        QSqlQuery q(dst);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
        q.addBindValue(b.schema);
        if (!q.exec()) return fail(q.lastError().text());
        if (q.next())
            return fail(QStringLiteral("на сервере ") + engine::server().describe() + QStringLiteral(" уже есть база ") + b.schema +
                        QStringLiteral("; ничего не перенесено"));
    }
    QString why;
    if (!QSqlQuery(dst).exec(QStringLiteral("BEGIN"))) return fail(dst.lastError().text());
    begun = true;
    for (const Base& b : bases) {
        // Every base is opened under this same name, so the inner block must end, and src with it,
        // before the name is closed and used for the next file.
        const QString srcName = QStringLiteral("server-copy-source");
        bool ok = true;
        {
            EngineError e;
            QSqlDatabase src = engine::openFile(b.file, srcName, &e);
            if (!src.isOpen()) {
                why = b.file + QStringLiteral(": ") + e.description;
                ok = false;
            }
            QList<SourceTable> tables;
            if (ok) tables = readTables(src, &why), ok = why.isEmpty();
            if (ok && !engine::makeSchema(dst, b.schema, &e)) why = e.description, ok = false;
            for (const SourceTable& t : tables) {
                if (!ok) break;
                QStringList defs;
                for (const SourceColumn& c : t.columns)
                    defs.append(t.hiddenKey && c.name == QLatin1String(engine::HiddenKey) ? engine::hiddenKeySql()
                                                                                          : engine::columnSql(c.name, kindOf(c, t), c.notNull, !c.nonEmpty));
                // A table with a visible counter gets this extra definition, which has no column
                // in the file.
                if (!t.counter.isEmpty()) defs.append(engine::hiddenCopySql(t.counter));
                if (!engine::exec(dst, QStringLiteral("CREATE TABLE ") + quoteId(t.name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'), {}, &e)) {
                    why = t.name + QStringLiteral(": ") + e.description;
                    ok = false;
                    break;
                }
                if (!copyRows(src, dst, t, &out.rows, progress, &why) || !copyIndexes(src, dst, t, &why)) {
                    why = b.schema + QLatin1Char('.') + t.name + QStringLiteral(": ") + why;
                    ok = false;
                    break;
                }
                // If the file has counted to 120 but its largest row left is 115, 120 is passed
                // on, so the numbers of deleted rows still count as given.
                if (!t.counter.isEmpty() && !engine::raiseCounter(dst, t.name, t.counter, t.sequence, &e)) why = e.description, ok = false;
            }
            if (ok && !engine::resetCounters(dst, &e)) why = e.description, ok = false;
            // Other workstations are told of every change to the base's tables.
            if (ok && !changes::Install(dst, &why)) ok = false;
            src.close();
        }
        engine::close(srcName);
        if (!ok) return fail(why);
    }
    {
        QSqlQuery commit(dst);
        // The only place where ok becomes true: until the commit succeeds, nothing copied is kept.
        out.ok = commit.exec(QStringLiteral("COMMIT"));
        if (!out.ok) out.reason = commit.lastError().text();
    }
    return out;
}

} // namespace db::copy
