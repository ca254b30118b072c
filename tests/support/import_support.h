#pragma once
// The importer run as users and the program run it, a process of its own, and what it
// wrote read back with SQLite itself.

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline const QString JetDir = QStringLiteral(TEST_DATA_DIR "/jet");

struct Outcome {
    int code = -1;
    bool crashed = false;
    bool finished = true;
    QString out, err;
};

// Runs trapezar-import with these arguments, for at most timeoutMs.
Outcome importer(const QStringList& args, int timeoutMs = 60000);

// A cell as SQLite holds it: its storage class and value.
struct Cell {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QString text;
};

class Base {
public:
    explicit Base(const QString& file);
    ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    bool isOpen() const { return m_db != nullptr; }
    // Every row of a query, each cell with its class.
    QList<QList<Cell>> rows(const QString& sql);
    QStringList column(const QString& sql);
    bool exec(const QString& sql);
    qint64 lastId();
    // The user tables in the order they were made.
    QStringList tables();

private:
    sqlite3* m_db = nullptr;
};

// A folder of its own for every case.
class ImportTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString copyIn(const QString& from, const QString& name)
    {
        const QString to = path(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(from, to));
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray demoBytes(const QString& file) const
    {
        QFile f(JetDir + QLatin1Char('/') + file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
};
