// Damaged Jet files: every one is refused in good time with a message and no new base, or,
// where the damage leaves the data whole, read with every table and row; nothing crashes,
// runs on or eats memory. The fuzz case makes its mutants from a fixed seed, so a failure
// comes back on every run; `make fuzz` runs many more from a seed of its own.
#include "support/import_support.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

uint32_t u32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put32(QByteArray& b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

// What a good file is made of, page by page.
struct Layout {
    int pageSize = 4096;
    int pages = 0;
    int rowCount = 12;             // where a data page keeps its number of rows
    std::set<int> catalog;         // the catalogue's definition and data pages
    std::vector<int> definitions;  // table definition pages
    std::vector<int> data;         // data pages
    std::vector<int> longValues;   // pages of long values
};

Layout layoutOf(const QByteArray& b)
{
    Layout l;
    const bool jet3 = b[0x14] == 0;
    l.pageSize = jet3 ? 2048 : 4096;
    l.rowCount = jet3 ? 8 : 12;
    l.pages = int(b.size() / l.pageSize);
    for (int pg = 1; pg < l.pages; ++pg) {
        const qsizetype at = qsizetype(pg) * l.pageSize;
        if (b[at] == 2) l.definitions.push_back(pg);
        if (b[at] != 1) continue;
        if (b.mid(at + 4, 4) == "LVAL") l.longValues.push_back(pg);
        else l.data.push_back(pg);
        if (u32(b, at + 4) == 2) l.catalog.insert(pg);
    }
    for (uint32_t pg = 2; pg && int(pg) < l.pages && !l.catalog.count(int(pg)); pg = u32(b, qsizetype(pg) * l.pageSize + 4))
        l.catalog.insert(int(pg));
    return l;
}

struct Mutant {
    QString name;
    QByteArray bytes;
    QString from;           // the good file it was made from
    bool catalogue = false; // the damage touched the catalogue: which tables there are may change
};

// Mutants of one good file, of every family, from a seed.
std::vector<Mutant> mutantsOf(const QString& from, const QByteArray& good, int count, uint32_t seed)
{
    const Layout l = layoutOf(good);
    std::mt19937 gen(seed);
    auto pick = [&](const std::vector<int>& v) { return v.empty() ? 1 + int(gen() % uint32_t(l.pages - 1)) : v[gen() % v.size()]; };
    auto anyPage = [&] { return 1 + int(gen() % uint32_t(l.pages - 1)); };
    std::vector<Mutant> out;
    for (int i = 0; i < count; ++i) {
        Mutant m{QStringLiteral("%1-%2").arg(QFileInfo(from).completeBaseName()).arg(i), good, from};
        QByteArray& b = m.bytes;
        int touched = -1;
        QString what;
        switch (i % 12) {
        case 0: { // a bit flipped in a page header
            touched = pick(gen() % 2 ? l.definitions : l.data);
            const qsizetype at = qsizetype(touched) * l.pageSize + qsizetype(gen() % 24);
            b[at] = char(b[at] ^ (1 << (gen() % 8)));
            what = "header-bit";
            break;
        }
        case 1:
        case 2: { // bits flipped in the body of a data or definition page
            touched = pick(i % 2 ? l.data : l.definitions);
            for (int k = 0, n = 1 + int(gen() % 4); k < n; ++k) {
                const qsizetype at = qsizetype(touched) * l.pageSize + 8 + qsizetype(gen() % uint32_t(l.pageSize - 8));
                b[at] = char(b[at] ^ (1 << (gen() % 8)));
            }
            what = "body-bits";
            break;
        }
        case 3: { // cut at a page boundary
            const int keep = 2 + int(gen() % uint32_t(l.pages - 2));
            b.truncate(qsizetype(keep) * l.pageSize);
            touched = keep; // everything after is gone
            if (*l.catalog.rbegin() >= keep) m.catalogue = true;
            what = "cut";
            break;
        }
        case 4: { // cut between boundaries
            b.truncate(qsizetype(l.pageSize) * 2 + qsizetype(gen() % uint32_t(b.size() - l.pageSize * 2)));
            what = "cut-between";
            m.catalogue = true;
            break;
        }
        case 5: { // a page zeroed
            touched = anyPage();
            b.replace(qsizetype(touched) * l.pageSize, l.pageSize, QByteArray(l.pageSize, '\0'));
            what = "zeroed";
            break;
        }
        case 6: { // two pages swapped
            const int a = anyPage(), c = anyPage();
            const QByteArray pa = b.mid(qsizetype(a) * l.pageSize, l.pageSize), pc = b.mid(qsizetype(c) * l.pageSize, l.pageSize);
            b.replace(qsizetype(a) * l.pageSize, l.pageSize, pc);
            b.replace(qsizetype(c) * l.pageSize, l.pageSize, pa);
            if (l.catalog.count(a) || l.catalog.count(c)) m.catalogue = true;
            touched = a;
            what = "swapped";
            break;
        }
        case 7: { // a page of random bytes
            touched = anyPage();
            for (int k = 0; k < l.pageSize; ++k) b[qsizetype(touched) * l.pageSize + k] = char(gen() & 0xff);
            what = "random";
            break;
        }
        case 8: { // huge counts: rows of a data page, columns and indexes of a definition
            if (gen() % 2 && !l.data.empty()) {
                touched = pick(l.data);
                b[qsizetype(touched) * l.pageSize + l.rowCount] = char(0xff);
                b[qsizetype(touched) * l.pageSize + l.rowCount + 1] = char(0xff);
            } else {
                touched = pick(l.definitions);
                const int offsets[] = {l.pageSize == 2048 ? 25 : 45, l.pageSize == 2048 ? 27 : 47, l.pageSize == 2048 ? 31 : 51};
                put32(b, qsizetype(touched) * l.pageSize + offsets[gen() % 3], 0x7fffffff);
            }
            what = "huge-count";
            break;
        }
        case 9: { // a definition that continues on itself
            touched = pick(l.definitions);
            put32(b, qsizetype(touched) * l.pageSize + 4, uint32_t(touched));
            what = "definition-loop";
            break;
        }
        case 10: { // a long value whose chain points at itself, or somewhere else
            touched = pick(l.longValues);
            const qsizetype at = qsizetype(touched) * l.pageSize;
            const int rows = uint8_t(b[at + l.rowCount]) | (uint8_t(b[at + l.rowCount + 1]) << 8);
            if (rows > 0 && rows < 200) {
                const int row = int(gen() % uint32_t(rows));
                const int start = (uint8_t(b[at + l.rowCount + 2 + 2 * row]) | (uint8_t(b[at + l.rowCount + 3 + 2 * row]) << 8)) & 0x1fff;
                if (start + 4 <= l.pageSize)
                    put32(b, at + start, gen() % 2 ? (uint32_t(touched) << 8) | uint32_t(row) : uint32_t(gen()));
            }
            what = "long-value-chain";
            break;
        }
        default: { // a row offset of a data page moved or flagged
            touched = pick(l.data);
            const qsizetype at = qsizetype(touched) * l.pageSize;
            const int rows = uint8_t(b[at + l.rowCount]) | (uint8_t(b[at + l.rowCount + 1]) << 8);
            if (rows > 0 && rows < 2000) {
                const qsizetype slot = at + l.rowCount + 2 + 2 * qsizetype(gen() % uint32_t(rows));
                b[slot + (gen() % 2)] = char(gen() & 0xff);
            }
            what = "row-offset";
            break;
        }
        }
        if (touched >= 0 && l.catalog.count(touched)) m.catalogue = true;
        m.name += QLatin1Char('-') + what;
        out.push_back(std::move(m));
    }
    return out;
}

struct Original {
    QStringList tables;
    QList<int> rows;
};

Original readBase(const QString& base)
{
    Original o;
    Base b(base);
    o.tables = b.tables();
    for (const QString& t : o.tables) o.rows.append(int(b.rows(QStringLiteral("SELECT 1 FROM \"%1\"").arg(t)).size()));
    return o;
}

} // namespace

TEST_F(ImportTest, TheDamagedFilesAreRefused)
{
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"db101-index-count.mdb", "повреждено описание таблицы dt104"},
        {"db011-index-count.mdb", "повреждено описание таблицы dt010"},
        {"bl_base-flipped-definition.mdb", "повреждено описание таблицы bl_002"},
        {"jet3-query-index-count.mdb", "повреждено описание таблицы Table1"},
        {"jet3-cut-46-pages.mdb", "повреждён каталог базы"},
        {"jet3-pages-swapped.mdb", "повреждён каталог базы"},
        {"jet3-garbage-page.mdb", "повреждён каталог базы"},
        {"db101-cut-6-pages.mdb", "повреждён каталог базы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = copyIn(JetDir + "/damaged/" + c.file, QString::fromUtf8(c.file));
        const QStringList before = files();
        const Outcome r = importer({source, path("out.sqlite")}, 10000);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 2);
        const QString last = r.err.trimmed().split(u'\n').last();
        EXPECT_TRUE(last.startsWith("trapezar-import: " + source + ": " + c.reason)) << last.toStdString();
        EXPECT_EQ(files(), before);
    }
}

TEST_F(ImportTest, AKnownTableWhoseDefinitionNoVersionMadeIsNamed)
{
    // Read whole (Jet has no checksums), but not as any version of the program made them:
    // carried as they are, and named, so that the program refuses them when it opens the base.
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"bl_base-text-as-date.mdb", "таблица Base_ID не такая, какой её знает программа (описание столбца BD_Table противоречиво: его вид не "
                                     "совпадает с длиной значений (128 байт))"},
        {"db101-columns-renumbered.mdb", "таблица dt102 не такая, какой её знает программа (столбцы KodProd и ID_Sel стоят не в своём порядке)"},
        {"db101-column-renamed.mdb", "таблица Menu не такая, какой её знает программа (нет столбца NameMenu)"},
        {"db011-loss-retyped.mdb", "таблица dt010 не такая, какой её знает программа (описание столбца Потери2 противоречиво: его вид не "
                                   "совпадает с длиной значений (8 байт))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = path("known.sqlite");
        QFile::remove(target);
        const Outcome r = importer({JetDir + "/damaged/" + c.file, target});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("trapezar-import: предупреждение: " + QString::fromUtf8(c.warning))) << r.err.toStdString();
    }
    // The good files say nothing of the kind, nor an older version's saved menus dated as dates.
    for (const char* good : {"db101.mdb", "db011.MDB", "bl_base.mdb", "older/db101-date-menu.mdb"}) {
        QFile::remove(path("good.sqlite"));
        const Outcome r = importer({JetDir + "/" + good, path("good.sqlite")});
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.err.contains("не такая")) << good << r.err.toStdString();
    }
}

TEST_F(ImportTest, RowsThatBreakTheirOwnKeysAreADamagedSource)
{
    const struct {
        const char* file;
        QByteArray row, damaged; // the start of a row as stored, and with its key changed
        const char* said;
    } cases[] = {
        // The sixth price row given the counter of the fifth.
        {"db101.mdb", QByteArray::fromHex("09000600000001000000"), QByteArray::fromHex("09000500000001000000"),
         "таблица dt102, строка 6: значение 5 ключа ID уже есть в одной из строк выше — строки файла нарушают ключ таблицы"},
        // The second product given the first one's code, which its unique index forbids.
        {"db011.MDB", QByteArray::fromHex("1d0002000000"), QByteArray::fromHex("1d0001000000"),
         "таблица dt010: строки с одинаковым значением (Код = 1) нарушают уникальный индекс"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes = demoBytes(QString::fromUtf8(c.file));
        ASSERT_EQ(bytes.count(c.row), 1);
        bytes.replace(c.row, c.damaged);
        const QString source = write(QStringLiteral("keys-") + QString::fromUtf8(c.file), bytes);
        const QStringList before = files();
        const Outcome r = importer({source, path("keys.sqlite")});
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        const QString last = r.err.trimmed().split(u'\n').last();
        EXPECT_TRUE(last.startsWith("trapezar-import: " + source + ": " + QString::fromUtf8(c.said))) << last.toStdString();
        EXPECT_EQ(files(), before);
    }
}

TEST_F(ImportTest, ADamagedSourceAndAFailedWriteExitDifferently)
{
    // The same good file into a folder that cannot be written.
    QDir(m_dir.path()).mkdir("locked");
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    Outcome r = importer({JetDir + "/db101.mdb", path("locked/out.sqlite")});
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(r.code, 4) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("не удаётся создать файл рядом с")) << r.err.toStdString();
    }
    // A damaged one into a good folder.
    r = importer({JetDir + "/damaged/db101-index-count.mdb", path("out.sqlite")});
    EXPECT_EQ(r.code, 2);
}

TEST_F(ImportTest, WhatAKilledImportLeftIsRemovedByTheNext)
{
    // One left by an import killed outright, one held by an import still running.
    write("out.sqlite.Xq3f9a", "half a base");
    const QString alive = write("out.sqlite.Rt81bb", "being written");
    const int fd = ::open(alive.toUtf8().constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const Outcome r = importer({JetDir + "/db011.MDB", path("out.sqlite")});
    ::close(fd);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(files(), (QStringList{"out.sqlite", "out.sqlite.Rt81bb"}));
}

TEST_F(ImportTest, FuzzedFilesAreReadWholeOrRefused)
{
    const int perFile = qEnvironmentVariableIsSet("TRAPEZAR_FUZZ_MUTANTS") ? qEnvironmentVariableIntValue("TRAPEZAR_FUZZ_MUTANTS") : 60;
    const uint32_t seed = qEnvironmentVariableIsSet("TRAPEZAR_FUZZ_SEED") ? uint32_t(qEnvironmentVariableIntValue("TRAPEZAR_FUZZ_SEED")) : 20261222;
    const QStringList sources{"db101.mdb", "db011.MDB", "bl_base.mdb", "jet3/testV1997.mdb", "jet3/queryTestV1997.mdb",
                              "peer/calcFieldTestV2010.accdb", "peer/testEmoticonsV2010.accdb"};
    std::vector<Mutant> all;
    QHash<QString, Original> originals;
    for (int s = 0; s < sources.size(); ++s) {
        const QString target = path(QStringLiteral("good%1.sqlite").arg(s));
        ASSERT_EQ(importer({JetDir + '/' + sources[s], target}).code, 0) << sources[s].toStdString();
        originals.insert(sources[s], readBase(target));
        QFile::remove(target);
        auto m = mutantsOf(sources[s], demoBytes(sources[s]), perFile, seed + uint32_t(s));
        std::move(m.begin(), m.end(), std::back_inserter(all));
    }
    std::cout << "seed " << seed << ", " << all.size() << " mutants\n";

    // Several at a time, each in a folder of its own and under the memory bound the program sets.
    QDir(m_dir.path()).mkdir("runs");
    int refused = 0, read = 0;
    qint64 slowest = 0;
    struct Running {
        QProcess* p;
        size_t index;
        QElapsedTimer took;
    };
    std::vector<Running> running;
    size_t next = 0;
    auto failures = [] { return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    auto check = [&](Running& run) {
        const int failedBefore = failures();
        const Mutant& m = all[run.index];
        SCOPED_TRACE(m.name.toStdString());
        QProcess& p = *run.p;
        const QString dir = path("runs/" + m.name);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        slowest = std::max(slowest, run.took.elapsed());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 2) << p.exitCode() << err.toStdString();
        EXPECT_FALSE(err.contains("bad_alloc")) << err.toStdString();
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (p.exitCode() != 0) {
            ++refused;
            const QString last = err.trimmed().split(u'\n').last();
            EXPECT_TRUE(last.startsWith("trapezar-import: ")) << last.toStdString();
            EXPECT_EQ(left, QStringList{"in.mdb"});
        } else {
            ++read;
            EXPECT_EQ(left, (QStringList{"in.mdb", "out.sqlite"}));
            if (!m.catalogue) {
                // Every table of the good file, with no fewer rows.
                const Original want = originals.value(m.from), have = readBase(dir + "/out.sqlite");
                EXPECT_EQ(have.tables, want.tables);
                for (int t = 0; t < want.tables.size() && t < have.rows.size(); ++t)
                    EXPECT_GE(have.rows[t], want.rows[t]) << want.tables[t].toStdString();
            }
        }
        // A mutant that failed is kept for a closer look where asked (`make fuzz` asks).
        const QString keep = qEnvironmentVariable("TRAPEZAR_FUZZ_KEEP");
        if (!keep.isEmpty() && failures() > failedBefore) {
            QDir().mkpath(keep);
            QFile::copy(dir + "/in.mdb", keep + '/' + m.name + ".mdb");
        }
        QDir(dir).removeRecursively();
        delete run.p;
    };
    while (next < all.size() || !running.empty()) {
        while (running.size() < 8 && next < all.size()) {
            const Mutant& m = all[next];
            const QString dir = path("runs/" + m.name);
            QDir().mkpath(dir);
            QFile f(dir + "/in.mdb");
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(m.bytes);
            f.close();
            auto* p = new QProcess;
            p->setChildProcessModifier([] {
                const rlimit as{rlim_t(1) << 30, rlim_t(1) << 30};
                ::setrlimit(RLIMIT_AS, &as);
            });
            p->start(QStringLiteral(TOOLS_DIR "/trapezar-import"), {dir + "/in.mdb", dir + "/out.sqlite"});
            running.push_back({p, next++, {}});
            running.back().took.start();
        }
        for (size_t i = 0; i < running.size();) {
            Running& r = running[i];
            if (r.p->state() == QProcess::NotRunning || r.p->waitForFinished(5)) {
                check(r);
                running.erase(running.begin() + long(i));
            } else if (r.took.elapsed() > 10000) {
                ADD_FAILURE() << all[r.index].name.toStdString() << " runs on after 10 s";
                r.p->kill();
                r.p->waitForFinished(5000);
                delete r.p;
                running.erase(running.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    std::cout << "refused " << refused << ", read whole " << read << ", slowest " << slowest << " ms\n";
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}
