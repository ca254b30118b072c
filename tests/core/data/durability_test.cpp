// Whether a write the program said was stored survives the process being killed and the
// power being cut, in each of the journals a base may be kept with.
//
// A cut is made with a file layer of the tests' own under SQLite: it keeps, for every file,
// what the disk is sure to hold (the content at its last sync) and the writes since; at a
// cut it lays down what a disk could hold after losing power at that instant (what was
// synced, and any of the later writes), which is then opened as the program would open it.

#include "support/test_env.h"

#include "core/data/engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace db;

// ---- The power-cut file layer -------------------------------------------------------

struct Pending {
    enum Kind { Write, Truncate, Delete } kind;
    sqlite3_int64 offset;
    QByteArray data;
};
struct Track {
    std::optional<QByteArray> durable; // nothing: the file is not sure to exist
    std::vector<Pending> pending;
};
struct Cut {
    int stored; // commits the program had said were stored when the power went
    std::map<std::string, std::optional<QByteArray>> files;
};

struct CutLayer {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::map<std::string, Track> tracks;
    std::vector<Cut> cuts;
    std::mt19937 gen{7};
    int operations = 0, every = 1; // a cut at every so many writes and syncs
    int stored = 0;
    bool cutting = false;

    void cut()
    {
        if (!cutting || ++operations % every) return;
        Cut c{stored, {}};
        std::bernoulli_distribution kept(0.5);
        for (auto& [path, t] : tracks) {
            // Writes since the last sync may each be on the disk or not. An unlink not yet
            // on the disk leaves the old file under the name, and what came after it (a file
            // made anew under that name) is not seen: the folder's changes persist in order.
            std::optional<QByteArray> image = t.durable;
            for (const Pending& p : t.pending) {
                if (p.kind == Pending::Delete) {
                    if (!kept(gen)) break;
                    image.reset();
                    continue;
                }
                if (!kept(gen)) continue;
                if (!image) image = QByteArray();
                if (p.kind == Pending::Truncate) {
                    image->resize(qMin<qsizetype>(image->size(), p.offset));
                    continue;
                }
                if (image->size() < p.offset + p.data.size()) image->resize(p.offset + p.data.size(), '\0');
                std::memcpy(image->data() + p.offset, p.data.constData(), size_t(p.data.size()));
            }
            c.files[path] = image;
        }
        cuts.push_back(std::move(c));
    }
};
CutLayer g_layer;

struct CutFile {
    sqlite3_file base;
    std::string path;
    sqlite3_file* real;
    bool journal; // a journal or log: its sync syncs its folder too, as SQLite's own layer does
};

Track& trackOf(const std::string& path)
{
    auto found = g_layer.tracks.find(path);
    if (found != g_layer.tracks.end()) return found->second;
    Track t;
    // A file there before the layer saw it is taken as on the disk.
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) t.durable = f.readAll();
    return g_layer.tracks.emplace(path, std::move(t)).first->second;
}

QByteArray contentOf(sqlite3_file* f)
{
    sqlite3_int64 size = 0;
    f->pMethods->xFileSize(f, &size);
    QByteArray all(qsizetype(size), '\0');
    if (size > 0) f->pMethods->xRead(f, all.data(), int(size), 0);
    return all;
}

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<CutFile*>(f)->real; }

int cutClose(sqlite3_file* f)
{
    const int rc = realOf(f)->pMethods->xClose(realOf(f));
    reinterpret_cast<CutFile*>(f)->path.~basic_string();
    return rc;
}
int cutRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return realOf(f)->pMethods->xRead(realOf(f), p, n, at); }
int cutWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), p, n, at);
    if (rc == SQLITE_OK && !reinterpret_cast<CutFile*>(f)->path.empty()) {
        trackOf(reinterpret_cast<CutFile*>(f)->path).pending.push_back({Pending::Write, at, QByteArray(static_cast<const char*>(p), n)});
        g_layer.cut();
    }
    return rc;
}
int cutTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = realOf(f)->pMethods->xTruncate(realOf(f), size);
    if (rc == SQLITE_OK && !reinterpret_cast<CutFile*>(f)->path.empty()) {
        trackOf(reinterpret_cast<CutFile*>(f)->path).pending.push_back({Pending::Truncate, size, {}});
        g_layer.cut();
    }
    return rc;
}
int cutSync(sqlite3_file* f, int flags)
{
    g_layer.cut(); // the power may go before the sync
    const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
    auto* c = reinterpret_cast<CutFile*>(f);
    if (rc == SQLITE_OK && !c->path.empty()) {
        Track& t = trackOf(c->path);
        t.durable = contentOf(realOf(f));
        t.pending.clear();
        if (c->journal)
            for (auto& [path, other] : g_layer.tracks) {
                if (&other == &t || QFileInfo(QString::fromStdString(path)).path() != QFileInfo(QString::fromStdString(c->path)).path()) continue;
                // Unlinks in the folder are on the disk now; the files' own writes are not.
                std::optional<QByteArray> image = other.durable;
                std::vector<Pending> rest;
                for (const Pending& p : other.pending) {
                    if (p.kind == Pending::Delete) {
                        image.reset();
                        rest.clear();
                    } else {
                        rest.push_back(p);
                    }
                }
                other.durable = image;
                other.pending = rest;
            }
    }
    return rc;
}
int cutFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int cutLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int cutUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int cutCheckLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int cutControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int cutSector(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int cutDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int cutShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, p);
}
int cutShmLock(sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
void cutShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int cutShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }

// No memory mapping: every write of a page goes through the layer.
const sqlite3_io_methods CutMethods{2,          cutClose,     cutRead,      cutWrite,    cutTruncate,  cutSync,     cutFileSize,
                                    cutLock,    cutUnlock,    cutCheckLock, cutControl,  cutSector,    cutDevice,   cutShmMap,
                                    cutShmLock, cutShmBarrier, cutShmUnmap, nullptr,     nullptr};

int cutOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* c = reinterpret_cast<CutFile*>(f);
    c->base.pMethods = nullptr;
    c->real = reinterpret_cast<sqlite3_file*>(c + 1);
    const int rc = g_layer.real->xOpen(g_layer.real, name, c->real, flags, outFlags);
    if (rc != SQLITE_OK || !c->real->pMethods) return rc;
    new (&c->path) std::string(name ? name : "");
    c->journal = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL);
    if (name) trackOf(c->path);
    c->base.pMethods = &CutMethods;
    return rc;
}
int cutDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const int rc = g_layer.real->xDelete(g_layer.real, name, syncDir);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT) {
        Track& t = trackOf(name);
        // An unlink is on the disk only once its folder is synced.
        if (syncDir) {
            t.durable.reset();
            t.pending.clear();
        } else {
            t.pending.push_back({Pending::Delete, 0, {}});
        }
        g_layer.cut();
    }
    return rc;
}
int cutAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_layer.real->xAccess(g_layer.real, name, flags, out); }
int cutFullPath(sqlite3_vfs*, const char* name, int n, char* out) { return g_layer.real->xFullPathname(g_layer.real, name, n, out); }
int cutRandom(sqlite3_vfs*, int n, char* out) { return g_layer.real->xRandomness(g_layer.real, n, out); }
int cutSleep(sqlite3_vfs*, int us) { return g_layer.real->xSleep(g_layer.real, us); }
int cutTime(sqlite3_vfs*, double* t) { return g_layer.real->xCurrentTime(g_layer.real, t); }
int cutError(sqlite3_vfs*, int n, char* out) { return g_layer.real->xGetLastError(g_layer.real, n, out); }
int cutTime64(sqlite3_vfs*, sqlite3_int64* t) { return g_layer.real->xCurrentTimeInt64(g_layer.real, t); }

void installCutLayer()
{
    g_layer.real = sqlite3_vfs_find("unix");
    sqlite3_vfs& v = g_layer.vfs;
    v.iVersion = 2;
    v.szOsFile = int(sizeof(CutFile)) + g_layer.real->szOsFile;
    v.mxPathname = g_layer.real->mxPathname;
    v.zName = "power-cut";
    v.xOpen = cutOpen;
    v.xDelete = cutDelete;
    v.xAccess = cutAccess;
    v.xFullPathname = cutFullPath;
    v.xRandomness = cutRandom;
    v.xSleep = cutSleep;
    v.xCurrentTime = cutTime;
    v.xGetLastError = cutError;
    v.xCurrentTimeInt64 = cutTime64;
    sqlite3_vfs_register(&v, 1);
}
void removeCutLayer() { sqlite3_vfs_unregister(&g_layer.vfs); }

// ---- The writes -----------------------------------------------------------------------

constexpr int RowsPerCommit = 40;

// Stores one batch the program's way: its connection, its write transaction, the rows in
// one statement prepared once. True once the commit returned.
testing::AssertionResult storeBatch(QSqlDatabase& db, int batch)
{
    EngineError e;
    auto failed = [&] { return testing::AssertionFailure() << e.description.toStdString() << " (" << e.number << ")"; };
    if (!engine::begin(db, engine::Lock::Write, 5000, &e)) return failed();
    QList<QVariantList> rows;
    for (int r = 0; r < RowsPerCommit; ++r)
        rows.append({batch, r, QString("Блюдо %1, строка %2 ").arg(batch).arg(r).repeated(1 + (batch + r) % 7)});
    if (!engine::execMany(db, "INSERT INTO stored (batch, line, what) VALUES (?, ?, ?)", rows, &e)) return failed();
    if (!engine::commit(db, &e)) return failed();
    return testing::AssertionSuccess();
}

// What a base holds after it was cut off: whole ("ok"), and the batches in it, each with
// every row or with none.
struct Found {
    QString check;
    int batches = 0;
    bool whole = true;
};
Found readBack(const QString& file)
{
    Found f;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
        f.check = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_close(h);
        return f;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        f.check = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        f.check = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(h, "SELECT batch, count(*) FROM stored GROUP BY batch ORDER BY batch", -1, &st, nullptr) == SQLITE_OK) {
        int expect = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_int(st, 0) != expect++ || sqlite3_column_int(st, 1) != RowsPerCommit) f.whole = false;
            ++f.batches;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return f;
}

struct Journaled {
    const char* name;
    engine::Journal journal;
    const char* sync; // a setting put over the engine's (the harness's own check); empty: the engine's
    bool durable;     // whether every stored batch must survive a cut
};
const Journaled Journals[] = {
    {"log", engine::Journal::Wal, "", true},
    {"rollback", engine::Journal::Rollback, "", true},
    // Not a setting of ours: shows the cut finds batches lost when the log is not synced.
    {"log-unsynced", engine::Journal::Wal, "PRAGMA synchronous = NORMAL", false},
    {"rollback-folder-unsynced", engine::Journal::Rollback, "PRAGMA synchronous = FULL", false},
};

class DurabilityTest : public TestEnv, public testing::WithParamInterface<Journaled> {
protected:
    void TearDown() override
    {
        engine::setJournal(engine::Journal::Auto);
        TestEnv::TearDown();
    }
    QString base() const { return tempPath("kept.sqlite"); }
    void makeBase()
    {
        EngineError e;
        {
            QSqlDatabase db = engine::create(base(), "kept", &e);
            ASSERT_TRUE(db.isOpen()) << e.description.toStdString();
            ASSERT_TRUE(engine::exec(db, "CREATE TABLE stored (id INTEGER PRIMARY KEY, batch INTEGER, line INTEGER, what TEXT)", {}, &e));
        }
        engine::close("kept");
    }
};

// Cut at every write and sync of a run of commits: each cut base opens whole and holds
// every batch stored before the power went, each batch with all of its rows.
TEST_P(DurabilityTest, APowerCutKeepsEveryCommitSaidStored)
{
    const Journaled j = GetParam();
    engine::setJournal(j.journal);
    makeBase();
    g_layer = {};
    installCutLayer();
    int stored = 0;
    {
        EngineError e;
        QSqlDatabase db = engine::open(base(), "kept", &e);
        ASSERT_TRUE(db.isOpen()) << e.description.toStdString();
        if (*j.sync) engine::exec(db, j.sync, {}, &e);
        QSqlQuery mode(db);
        mode.exec("PRAGMA journal_mode");
        mode.next();
        EXPECT_EQ(mode.value(0).toString(), j.journal == engine::Journal::Wal ? "wal" : "delete");
        mode.finish();
        g_layer.cutting = true;
        for (int batch = 1; batch <= 30; ++batch) {
            ASSERT_TRUE(storeBatch(db, batch));
            g_layer.stored = ++stored;
        }
        g_layer.cutting = false;
    }
    engine::close("kept");
    removeCutLayer();
    ASSERT_GT(g_layer.cuts.size(), 100u);

    int lost = 0, cutNo = 0;
    for (const Cut& c : g_layer.cuts) {
        const QString dir = tempPath(QString("cut-%1").arg(cutNo++));
        QDir().mkpath(dir);
        for (const auto& [path, image] : c.files) {
            if (!image || !QString::fromStdString(path).startsWith(base())) continue;
            QFile f(dir + "/" + QFileInfo(QString::fromStdString(path)).fileName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*image);
        }
        const Found found = readBack(dir + "/kept.sqlite");
        EXPECT_EQ(found.check, "ok") << "cut " << cutNo - 1;
        EXPECT_TRUE(found.whole) << "cut " << cutNo - 1;
        EXPECT_LE(found.batches, c.stored + 1) << "cut " << cutNo - 1;
        if (found.batches < c.stored) ++lost;
        QDir(dir).removeRecursively();
    }
    if (j.durable) EXPECT_EQ(lost, 0) << "of " << g_layer.cuts.size() << " cuts";
    else EXPECT_GT(lost, 0) << "the cut must find what an unsynced journal loses";
}

// A writer in a process of its own, killed at once at a moment of its run: the base opens
// whole and holds every batch the writer said it had stored.
TEST_P(DurabilityTest, AKillKeepsEveryCommitSaidStored)
{
    const Journaled j = GetParam();
    if (!j.durable) GTEST_SKIP() << "a kill loses nothing the system has been handed";
    engine::setJournal(j.journal);
    makeBase();
    std::mt19937 gen(11);
    int said = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TRAPEZAR_DURABLE_BASE", base());
        env.insert("TRAPEZAR_DURABLE_FROM", QString::number(said + 1));
        env.insert("TRAPEZAR_DURABLE_JOURNAL", j.journal == engine::Journal::Wal ? "wal" : "rollback");
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DurabilityWorker.Writes"});
        ASSERT_TRUE(writer.waitForStarted());
        // Until the writer has stored a few batches, then at a moment within a commit or two.
        QByteArray out;
        while (out.count("stored ") < 3 && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(5000);
            out += writer.readAllStandardOutput();
        }
        QThread::usleep(std::uniform_int_distribution<int>(0, 20000)(gen));
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        out += writer.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("stored ")) said = qMax(said, line.mid(7).toInt());
        const Found found = readBack(base());
        ASSERT_EQ(found.check, "ok") << "round " << round;
        ASSERT_TRUE(found.whole) << "round " << round;
        ASSERT_GE(found.batches, said) << "round " << round;
        said = found.batches; // a batch done but not yet said counts from here on
    }
    EXPECT_GT(said, 18);
}

INSTANTIATE_TEST_SUITE_P(Journals, DurabilityTest, testing::ValuesIn(Journals),
                         [](const testing::TestParamInfo<Journaled>& i) { return QString(i.param.name).replace('-', '_').toStdString(); });

// The writer of the kill test: stores batches one after another and says each once stored.
TEST(DurabilityWorker, Writes)
{
    const QString file = qEnvironmentVariable("TRAPEZAR_DURABLE_BASE");
    if (file.isEmpty()) GTEST_SKIP() << "runs only inside the kill test";
    engine::setJournal(qEnvironmentVariable("TRAPEZAR_DURABLE_JOURNAL") == "wal" ? engine::Journal::Wal : engine::Journal::Rollback);
    EngineError e;
    QSqlDatabase db = engine::open(file, "writer", &e);
    ASSERT_TRUE(db.isOpen());
    for (int batch = qEnvironmentVariableIntValue("TRAPEZAR_DURABLE_FROM");; ++batch) {
        ASSERT_TRUE(storeBatch(db, batch));
        std::printf("stored %d\n", batch);
        std::fflush(stdout);
    }
}

// The journal by the folder's file system: a network folder keeps the rollback journal.
TEST(JournalChoice, NetworkFoldersKeepTheRollbackJournal)
{
    const struct {
        qint64 type;
        bool network;
    } cases[] = {{0xEF53, false} /* ext4 */, {0x58465342, false} /* xfs */, {0x9123683E, false} /* btrfs */, {0x01021994, false} /* tmpfs */,
                 {0x6969, true} /* NFS */,   {0xFF534D42, true} /* CIFS */, {0xFE534D42, true} /* SMB2 */, {0x517B, true} /* SMB */,
                 {0x65735546, true} /* FUSE */, {0x01021997, true} /* 9p */};
    for (const auto& c : cases) EXPECT_EQ(engine::networkFileSystem(c.type), c.network) << std::hex << c.type;
    // This machine's own disk: the log.
    EXPECT_FALSE(engine::networkFolder(QDir::tempPath()));
    EXPECT_EQ(engine::journalFor(QDir::tempPath() + "/x.sqlite"), engine::Journal::Wal);
}

} // namespace
