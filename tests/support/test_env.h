#pragma once
// A fixture with a fresh settings file, a temporary bases folder laid out as the
// program expects it, scripted prompts and an empty connection registry.

#include "support/printers.h"
#include "support/scripted_prompts.h"

#include "core/data/schema.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class TestEnv : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The bases folder of this test (Bases_Dir); the database files are in its "DB".
    QString basesDir() const { return m_dir.path() + QStringLiteral("/TP_Bases"); }
    QString dbDir() const { return basesDir() + QStringLiteral("/DB"); }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    // Makes the three bases, empty, under the names in force.
    void makeBases();
    // The SQLite file of a configured base name.
    QString baseFile(const QString& configured) const;
    // Runs statements on a base file outside the layer (to set up or check a case).
    void execOn(const QString& file, const QStringList& sql);
    QVariant scalarOn(const QString& file, const QString& sql);
    // In a process a case started as another workstation: the case's own bases on the server
    // (TRAPEZAR_TEST_DATABASE), as on the files it is the case's folder.
    static void joinSharedBases();
    // Another workstation takes a base's write lock and keeps it until released.
    void holdWriteLock(const QString& file);
    void releaseWriteLock();
    // Makes the base refuse a change of a table (op: INSERT, UPDATE or DELETE) with the
    // message, where the row meets the condition (on NEW or OLD; empty: always): a disk
    // that fills up, a change the base does not allow.
    void refuse(const QString& file, const QString& table, const QString& op, const QString& condition, const QString& message);
    // The first column of every row of a query, as text.
    QStringList columnOn(const QString& file, const QString& sql);
    // The first row of a query as "a|b|c", the same on either engine: numbers at their
    // shortest, dates as yyyy-MM-dd HH:mm:ss, NULL as "NULL".
    QString rowOn(const QString& file, const QString& sql);

    std::unique_ptr<ScriptedPrompts> boxes;

    // The engine the tests run on: the files, or, with TRAPEZAR_TEST_SERVER naming the
    // socket folder of a server (tests/support/pg_server.sh), a database of its own there.
    static bool onServer();
    // The server's socket folder, or empty.
    static QString serverDir();
    // The port it listens on (over TLS on 127.0.0.1, and in its socket's name).
    static int serverPort(const QString& dir = serverDir());
    // The server as a workstation reaches it: over TCP with TLS required, as a given role
    // to a given database.
    static db::engine::Server workstationServer(const QString& database, const QString& role = QStringLiteral("postgres"),
                                                const QString& dir = serverDir());
    // A server of one case's own, for what would disturb the others (a restart): started
    // with a database in force, the fixture's server in force again and it gone at the end.
    class OwnServer {
    public:
        explicit OwnServer(const QString& dir);
        ~OwnServer();
        bool started() const { return m_started; }
        // As a crash would: an immediate stop, then a start.
        bool restart();
        // The same, begun after a pause while the case goes on; waitRestarted ends it.
        void restartAfter(int ms);
        bool waitRestarted();

    private:
        bool run(const QString& command);
        std::unique_ptr<QProcess> m_later;
        QString m_dir;
        db::engine::Server m_before;
        bool m_started = false;
    };
    // A statement run on the server's own "postgres" database (creating a role, say).
    static void execAdmin(const QStringList& sql);
    // Skips a case about files only.
    static bool filesOnly() { return !onServer(); }

private:
    QString m_database;
    QTemporaryDir m_dir;
};
