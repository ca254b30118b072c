#pragma once
// One open base of the connection layer with what it keeps so as not to ask again: the
// prepared statements by their text, the shape of each statement's rows, the columns of
// each table, and the structure's version that tells when they are stale (internal).

#include "core/data/recordset.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace db {

// How the rows of one statement look, worked out on its first run.
struct Shape {
    QStringList names, declTypes;
    QVector<bool> isDate;
    QVector<int> visible; // the record's columns shown, in order
    QSet<QString> sources;
    QString keyColumn, table;
    int keyIndex = -1, keyVisible = -1;
    qint64 version = -1;
    // Column names, folded, to their places.
    std::shared_ptr<const QHash<QString, int>> lookup() const
    {
        if (!m_lookup) {
            auto h = std::make_shared<QHash<QString, int>>();
            for (int i = int(names.size()) - 1; i >= 0; --i) {
                h->insert(names[i].toCaseFolded(), i);
                h->insert(QLatin1Char('\x01') + names[i], i); // as written, found without folding
            }
            m_lookup = h;
        }
        return m_lookup;
    }

private:
    mutable std::shared_ptr<const QHash<QString, int>> m_lookup;
};

struct Layer::Connection {
    QString name;
    QString path;
    QSqlDatabase db;
    std::unique_ptr<Recordset> rs;
    // What every query would otherwise ask again: the columns of a table (by its name in
    // lower case) and the prepared statements (by their text). Dropped on every change of
    // the structure made here; declared after db so they go before it.
    QHash<QString, QList<engine::ColumnInfo>> columns;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    QHash<QString, std::shared_ptr<Shape>> shapes;
    // A text run again on a file goes straight through SQLite's own interface.
    QHash<QString, std::shared_ptr<engine::KeptQuery>> kept;

    qint64 columnsVersion = -1;
    // The base's tables as last read, and the structure's version they were read at.
    QStringList tables;
    qint64 tablesVersion = -1;
    std::unique_ptr<QSqlQuery> versionQuery;

    // The prepared statement of a text, made on first use. Hold the answer while using it:
    // the cache may be emptied meanwhile.
    std::shared_ptr<QSqlQuery> prepared(const QString& sql, EngineError* e)
    {
        std::shared_ptr<QSqlQuery>& slot = statements[sql];
        if (slot) return slot;
        if (statements.size() > 256) {
            statements.clear(); // a program builds few distinct texts; this bounds the odd one
            shapes.clear();
            kept.clear();
            return prepared(sql, e);
        }
        auto fresh = std::make_shared<QSqlQuery>(db);
        // The server's driver reads a forward-only result row by row, and loses it when another
        // statement runs meanwhile (the columns' structure is read on the first run): it
        // takes its result whole, as the layer keeps it anyway.
        fresh->setForwardOnly(!engine::onServer());
        if (!fresh->prepare(sql)) {
            *e = engine::errorOf(*fresh);
            statements.remove(sql);
            return nullptr;
        }
        slot = fresh;
        return fresh;
    }

    void structureChanged()
    {
        kept.clear();
        statements.clear();
        shapes.clear();
        columns.clear();
        tablesVersion = -1;
        columnsVersion = -1;
        knownVersion = -1;
    }
    // Asked at most every half second: another copy changes the structure only when it
    // upgrades a base at its start, and a statement prepared before that is prepared again.
    QElapsedTimer versionAsked;
    qint64 knownVersion = -1;
    qint64 schemaVersion()
    {
        if (versionAsked.isValid() && versionAsked.elapsed() < 500 && knownVersion != -1) return knownVersion;
        versionAsked.start();
        knownVersion = askSchemaVersion();
        return knownVersion;
    }
    qint64 askSchemaVersion()
    {
        if (!versionQuery) {
            versionQuery = std::make_unique<QSqlQuery>(db);
            versionQuery->setForwardOnly(true);
            versionQuery->prepare(engine::structureVersionSql());
        }
        qint64 v = -2;
        if (versionQuery->exec() && versionQuery->next()) v = versionQuery->value(0).toLongLong();
        versionQuery->finish();
        return v;
    }
};

} // namespace db
