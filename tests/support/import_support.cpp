/*
 * Runs the importer as a child process and gathers how it ended and what it printed, then lets a
 * test open the resulting file through the SQLite C interface. The query helpers rest on rows(),
 * which keeps each value under the storage class SQLite reports.
 */
#include "support/import_support.h"

#include <gtest/gtest.h>

#include <QProcess>

Outcome importer(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(TOOLS_DIR "/trapezar-import"), args);
    Outcome o;
    // False on a timeout, and also when the program could not be started.
    o.finished = p.waitForFinished(timeoutMs);
    if (!o.finished) {
        p.kill();
        // Waits for the killed process to end, so that its exit status and last output can be read
        // below.
        p.waitForFinished(5000);
    }
    o.code = p.exitCode();
    o.crashed = p.exitStatus() == QProcess::CrashExit;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

Base::Base(const QString& file)
{
    // Without the CREATE flag a missing file is an error instead of a new empty base.
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file.toStdString();
        // SQLite gives out a handle even when opening fails, and it has to be closed. The null
        // left after it makes isOpen() false, and closing null in the destructor does nothing.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

Base::~Base() { sqlite3_close(m_db); }

QList<QList<Cell>> Base::rows(const QString& sql)
{
    QList<QList<Cell>> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
        return out;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        QList<Cell> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            Cell cell;
            // The class is asked for before any value, since reading a value as another type may
            // convert it.
            cell.type = sqlite3_column_type(s, c);
            if (cell.type == SQLITE_INTEGER) cell.i = sqlite3_column_int64(s, c);
            if (cell.type == SQLITE_FLOAT) cell.d = sqlite3_column_double(s, c);
            if (cell.type == SQLITE_TEXT)
                cell.text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
            row.append(cell);
        }
        out.append(row);
    }
    sqlite3_finalize(s);
    return out;
}

// Only text cells carry text, so a number or NULL in the first column comes out as an empty
// string.
QStringList Base::column(const QString& sql)
{
    QStringList out;
    for (const auto& r : rows(sql)) out.append(r.value(0).text);
    return out;
}

bool Base::exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

qint64 Base::lastId() { return sqlite3_last_insert_rowid(m_db); }

QStringList Base::tables()
{
    // The name filter drops SQLite's own tables, such as sqlite_sequence.
    return column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
}
