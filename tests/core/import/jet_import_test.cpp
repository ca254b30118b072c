// The importer run as users and the program run it: a separate process on real Jet files,
// the result read back with SQLite itself.
#include "support/import_support.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <optional>
#include <random>

namespace {

// Gives the first test its expected side: an object keyed by file name, then by table name, whose
// "cols" hold name and type pairs and whose "rows" hold arrays of cells. If the file cannot be
// opened, the expectation fails but the function goes on, and the empty object it returns is
// stopped by the size check in the caller.
QJsonObject contents()
{
    QFile f(JetDir + QStringLiteral("/contents.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Taken before and after a run, equal hashes show that a file kept its bytes. A file that cannot
// be opened fails the expectation and yields the hash of empty data.
QByteArray hashOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The storage class a Jet column type must land in.
QString declaredFor(const QString& jetType)
{
    if (jetType == QLatin1String("COUNTER") || jetType == QLatin1String("LONG") || jetType == QLatin1String("INT"))
        return QStringLiteral("INTEGER");
    if (jetType == QLatin1String("DOUBLE")) return QStringLiteral("REAL");
    if (jetType == QLatin1String("TEXT")) return QStringLiteral("TEXT");
    if (jetType == QLatin1String("DATE")) return QStringLiteral("DATETIME");
    // An unlisted type becomes a name no column declares, such as "?MONEY" for MONEY, so the
    // comparison fails and its message shows which Jet type has no rule here.
    return QStringLiteral("?") + jetType;
}

} // namespace

TEST_F(ImportTest, EveryTableColumnAndCellOfTheDemoFilesComesAcross)
{
    const QJsonObject all = contents();
    ASSERT_EQ(all.size(), 3);
    int cells = 0;
    for (auto file = all.begin(); file != all.end(); ++file) {
        SCOPED_TRACE(file.key().toStdString());
        // Each source gets its own target, db101.mdb giving db101.sqlite, so no run meets the
        // output of an earlier one and is refused.
        const QString target = path(QFileInfo(file.key()).completeBaseName() + QStringLiteral(".sqlite"));
        const Outcome r = importer({JetDir + QLatin1Char('/') + file.key(), target});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        Base b(target);

        // Tables in the order of the file's catalogue.
        const QJsonObject tables = file.value().toObject();
        const QStringList order = b.column(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
        // QJsonObject hands out its keys sorted, not in file order, so both lists are sorted
        // before they are compared. The unsorted list is kept to walk the tables below.
        QStringList jsonTables = tables.keys();
        std::sort(jsonTables.begin(), jsonTables.end());
        QStringList got = order;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, jsonTables);

        for (const QString& table : order) {
            SCOPED_TRACE(table.toStdString());
            const QJsonArray cols = tables.value(table).toObject().value(QStringLiteral("cols")).toArray();
            const QJsonArray rows = tables.value(table).toObject().value(QStringLiteral("rows")).toArray();

            // Columns under their names, in order, of the right class; the counter is the key.
            const auto info = b.rows(QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1') WHERE name <> '_rowid_'")
                                         .arg(table));
            // The query leaves out the hidden _rowid_ column, which the JSON does not describe.
            // The sizes must match before the loop, because it uses one index for both lists.
            ASSERT_EQ(info.size(), cols.size());
            QStringList names;
            for (int c = 0; c < cols.size(); ++c) {
                const QJsonArray col = cols[c].toArray();
                EXPECT_EQ(info[c][0].text, col[0].toString());
                EXPECT_EQ(info[c][1].text, declaredFor(col[1].toString())) << col[0].toString().toStdString();
                // SQLite gives pk as the 1-based place of a column in the primary key and 0
                // outside it. A counter must therefore show 1 and other columns 0, even one that
                // serves as a key in Jet.
                EXPECT_EQ(info[c][2].i, col[1].toString() == QLatin1String("COUNTER") ? 1 : 0);
                // Quoted names let Cyrillic letters, spaces and keywords through. Naming the
                // columns instead of using * also keeps the hidden key out of the result, so
                // column c of a row is column c of the JSON.
                names.append(QLatin1Char('"') + col[0].toString() + QLatin1Char('"'));
            }

            // Rows in stored order, cell by cell.
            const auto stored = b.rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(names.join(u','), table));
            ASSERT_EQ(stored.size(), rows.size());
            for (int r = 0; r < rows.size(); ++r) {
                const QJsonArray row = rows[r].toArray();
                for (int c = 0; c < cols.size(); ++c, ++cells) {
                    const QString type = cols[c].toArray()[1].toString();
                    const QJsonValue want = row[c];
                    const Cell& have = stored[r][c];
                    const std::string where = QStringLiteral("row %1 column %2").arg(r + 1).arg(c + 1).toStdString();
                    // NULL is looked at before the type, since a column of any kind may hold it
                    // and the branches below expect a value.
                    if (want.isNull()) {
                        EXPECT_EQ(have.type, SQLITE_NULL) << where;
                    } else if (type == QLatin1String("DOUBLE")) {
                        ASSERT_EQ(have.type, SQLITE_FLOAT) << where;
                        const double w = want.toDouble();
                        // The bits are compared, not the values: a difference in the last digit
                        // fails, and so does 0.0 against -0.0, which == would accept.
                        EXPECT_EQ(std::memcmp(&have.d, &w, sizeof w), 0) << where << ": " << have.d << " vs " << w;
                    } else if (type == QLatin1String("DATE")) {
                        ASSERT_EQ(have.type, SQLITE_TEXT) << where;
                        // The JSON puts a T between date and time where the base has a space:
                        // 2020-06-17T00:00:00 must be stored as 2020-06-17 00:00:00.
                        EXPECT_EQ(have.text, want.toString().replace(u'T', u' ')) << where;
                    } else if (type == QLatin1String("TEXT")) {
                        // A zero-length text is a text, not a NULL.
                        ASSERT_EQ(have.type, SQLITE_TEXT) << where;
                        EXPECT_EQ(have.text, want.toString()) << where;
                    } else {
                        ASSERT_EQ(have.type, SQLITE_INTEGER) << where;
                        EXPECT_EQ(have.i, want.toInteger()) << where;
                    }
                }
            }
        }
    }
    // The total, NULL cells included, guards against a pass over too little data: two empty row
    // lists would agree with each other and check nothing.
    EXPECT_EQ(cells, 3916);
}

TEST_F(ImportTest, CountersGoOnWhereTheJetFileLeftThem)
{
    const QString costing = path(QStringLiteral("db101.sqlite"));
    ASSERT_EQ(importer({JetDir + QStringLiteral("/db101.mdb"), costing}).code, 0);
    Base b(costing);
    // The next value is the one the first new row must get. dt102, for one, arrives with 46 rows
    // and goes on at 47.
    const struct {
        const char* table;
        const char* column;
        qint64 next;
    } cases[] = {{"dt103", "l1", 6}, {"dt102", "KodProd", 47}, {"Menu", "NameBl", 38}, {"dt101", "l1", 4}};
    for (const auto& c : cases) {
        // A NULL put into an INTEGER PRIMARY KEY makes SQLite choose the number itself, and lastId
        // then reads it back. The insert uses that number up, so each table can be tried once per
        // import.
        ASSERT_TRUE(b.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (NULL)").arg(c.table, c.column))) << c.table;
        EXPECT_EQ(b.lastId(), c.next) << c.table;
    }
    // A table without a counter keeps its rows in stored order under a hidden key.
    EXPECT_EQ(b.column(QStringLiteral("SELECT Pref FROM dt105 ORDER BY rowid")),
              (QStringList{QStringLiteral("кг"), QStringLiteral("г"), QStringLiteral("л"), QStringLiteral("шт")}));
}

TEST_F(ImportTest, KeysThatAreNotCountersStayUnique)
{
    const QString products = path(QStringLiteral("db011.sqlite"));
    ASSERT_EQ(importer({JetDir + QStringLiteral("/db011.MDB"), products}).code, 0);
    Base b(products);
    // 35 must be refused as already taken. The same statement with the free 36 has to succeed,
    // which shows that the key caused the refusal and not a wrong table or column name.
    EXPECT_FALSE(b.exec(QStringLiteral("INSERT INTO dt010 (\"Код\") VALUES (35)")));
    EXPECT_TRUE(b.exec(QStringLiteral("INSERT INTO dt010 (\"Код\") VALUES (36)")));
}

TEST_F(ImportTest, Jet3FilesAreRead)
{
    const QString target = path(QStringLiteral("t97.sqlite"));
    const Outcome r = importer({JetDir + QStringLiteral("/jet3/testV1997.mdb"), target});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    Base b(target);
    EXPECT_EQ(b.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid")),
              (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(b.rows(QStringLiteral("SELECT * FROM Table2")).size(), 0);

    // The rows as mdb-export printed them, one text per cell.
    QFile csv(JetDir + QStringLiteral("/jet3/testV1997.Table1.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the final line break, which would otherwise count
    // as one row too many. The later split at commas relies on no cell holding a comma or a line
    // break.
    QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // takeFirst also removes the header, so from here on line r belongs to row r.
    ASSERT_EQ(lines.takeFirst(), QStringLiteral("A,B,C,D,E,F,G,H,I"));
    const auto rows = b.rows(QStringLiteral("SELECT A, B, C, D, E, F, G, H, I FROM Table1 ORDER BY rowid"));
    ASSERT_EQ(rows.size(), lines.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList want = lines[r].split(u',');
        // Texts and dates are quoted in the CSV; mid(1) drops the opening quote and chopped(1) the
        // closing one, so "abc" with its quotes becomes abc.
        EXPECT_EQ(rows[r][0].text, want[0].mid(1).chopped(1));
        EXPECT_EQ(rows[r][1].text, want[1].mid(1).chopped(1));
        for (int c : {2, 3, 4, 8}) {
            EXPECT_EQ(rows[r][c].type, SQLITE_INTEGER);
            EXPECT_EQ(rows[r][c].i, want[c].toLongLong()) << c;
        }
        EXPECT_EQ(rows[r][5].d, want[5].toDouble());
        EXPECT_EQ(rows[r][6].text, want[6].mid(1).chopped(1).replace(u'T', u' '));
        EXPECT_EQ(rows[r][7].type, SQLITE_FLOAT); // Currency
        EXPECT_EQ(rows[r][7].d, want[7].toDouble());
    }
}

TEST_F(ImportTest, Jet3TextsAreWindows1251)
{
    // The same Access 97 file with one text rewritten in place as a Russian kitchen's would be.
    QByteArray bytes = demoBytes(QStringLiteral("jet3/testV1997.mdb"));
    const QByteArray latin("abcdefg");
    // Seven bytes take the place of seven, so the offsets and lengths recorded elsewhere in the
    // file still hold. A text of another length would shift everything after it.
    const QByteArray cp1251("\xC1\xEE\xF0\xF9\x20\xB8\xE6", 7); // "Борщ ёж" in Windows-1251
    // Without this check a missing text would leave the file unchanged and the failure would show
    // only later, as a wrong cell.
    ASSERT_TRUE(bytes.contains(latin));
    bytes.replace(latin, cp1251);
    const QString source = write(QStringLiteral("ru97.mdb"), bytes);
    const QString target = path(QStringLiteral("ru97.sqlite"));
    ASSERT_EQ(importer({source, target}).code, 0);
    Base b(target);
    EXPECT_EQ(b.column(QStringLiteral("SELECT A FROM Table1 ORDER BY rowid")),
              (QStringList{QStringLiteral("a"), QStringLiteral("Борщ ёж")}));
}

TEST_F(ImportTest, FilesThatCannotBeImportedGiveAClearErrorAndNoFile)
{
    const QByteArray costing = demoBytes(QStringLiteral("db101.mdb"));
    QByteArray scrambled = costing;
    std::mt19937 gen(7);
    // The first 8192 bytes stay intact, so the file still begins as a Jet base and the damage is
    // met further in. The fixed seed gives the same bytes on each run.
    for (int i = 4096 * 2; i < scrambled.size(); i += 7) scrambled[i] = char(gen() & 0xff);
    // Rows whose offsets and lengths point outside their page.
    QByteArray badRows = costing;
    std::mt19937 gen2(1);
    // The damage starts only at byte 204800, so what lies before it can still be read and the
    // failure comes from a later stage than in the scrambled file.
    for (int i = 4096 * 50; i < badRows.size(); i += 13) badRows[i] = char(gen2() & 0xff);
    // The reason is a fragment that the last error line must contain. The SQLite header is given
    // with its length, 16, because a QByteArray made from the literal alone would stop before the
    // closing zero; with 4080 more zeros it fills 4096 bytes.
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // nothing: no such file
        const char* reason;
    } cases[] = {
        {"empty.mdb", QByteArray(), "файл пуст"},
        {"notes.mdb", QByteArray("Накладная №15 от 09.01.2024\n"), "не является базой Jet"},
        {"sqlite.mdb", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'), "не является базой Jet"},
        {"cut.mdb", costing.left(100000), "файл усечён"},
        {"cut-at-page.mdb", costing.left(65536), "повреждён каталог"},
        {"header-only.mdb", costing.left(8192), "повреждён"},
        {"scrambled.mdb", scrambled, "повреждён"},
        {"bad-rows.mdb", badRows, "повреждена"},
        {"missing.mdb", std::nullopt, "файл не найден"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty array is still a value, so empty.mdb is written with no bytes, while nullopt
        // only forms a path to a file that does not exist.
        const QString source = c.bytes ? write(QString::fromUtf8(c.name), *c.bytes) : path(QString::fromUtf8(c.name));
        // Listed after the source is written, so any difference at the end comes from the
        // importer, be it a half-made target or a temporary file.
        const QStringList before = files();
        const Outcome r = importer({source, path(QStringLiteral("out.sqlite"))});
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 2);
        // Only the last line has to carry the reason. Without trimmed() the final line break would
        // make the last piece empty.
        const QString last = r.err.trimmed().split(u'\n').last();
        EXPECT_TRUE(last.startsWith(QStringLiteral("trapezar-import: "))) << last.toStdString();
        EXPECT_TRUE(last.contains(QString::fromUtf8(c.reason))) << last.toStdString();
        EXPECT_TRUE(last.contains(source)) << last.toStdString();
        EXPECT_EQ(files(), before);
    }
    // A directory is not a base either.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.mdb"));
    EXPECT_EQ(importer({path(QStringLiteral("folder.mdb")), path(QStringLiteral("out.sqlite"))}).code, 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.sqlite"))));
}

TEST_F(ImportTest, AnExistingBaseIsReplacedOnlyWhenAskedAndTheSourceNeverChanges)
{
    const QString source = copyIn(JetDir + QStringLiteral("/db011.MDB"), QStringLiteral("db011.MDB"));
    QFile(source).setPermissions(QFile::ReadOwner); // read-only, as a copied archive may be
    const QByteArray sourceHash = hashOf(source);
    // The target need not be a base: whatever already stands there must survive byte for byte
    // until --force is given.
    const QString target = write(QStringLiteral("db011.sqlite"), QByteArray("a base someone works in"));

    Outcome r = importer({source, target});
    // Code 3 means the target exists, apart from the 2 given for a source that cannot be imported.
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("уже существует"))) << r.err.toStdString();
    EXPECT_EQ(hashOf(target), QCryptographicHash::hash("a base someone works in", QCryptographicHash::Sha256));

    r = importer({source, target, QStringLiteral("--force")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Base(target).rows(QStringLiteral("SELECT * FROM dt010")).size(), 33);
    EXPECT_EQ(hashOf(source), sourceHash);
    // The full listing also shows that the replacement left no temporary file or journal beside
    // the two.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("db011.MDB"), QStringLiteral("db011.sqlite")}));

    // Never over the source itself, --force or not.
    r = importer({source, source, QStringLiteral("--force")});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(hashOf(source), sourceHash);
}

TEST_F(ImportTest, ProgressIsReportedPerTableAndInTotal)
{
    Outcome r = importer({JetDir + QStringLiteral("/db101.mdb"), path(QStringLiteral("a.sqlite"))});
    ASSERT_EQ(r.code, 0);
    for (const char* line : {"dt102: 46 из 46 строк", "Menu: 37 из 37 строк", "dt105: 4 из 4 строк"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(r.out.contains(QStringLiteral("таблиц 6, строк 97"))) << r.out.toStdString();

    // A second target name is needed, as a.sqlite now exists and would be refused. With --progress
    // the output turns into @ lines meant for a program.
    r = importer({JetDir + QStringLiteral("/db101.mdb"), path(QStringLiteral("b.sqlite")), QStringLiteral("--progress")});
    ASSERT_EQ(r.code, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("@progress 0 97"));
    // Menu is the table with which the count reaches 97. The opening and closing lines are held to
    // their places, this one only has to be present.
    EXPECT_TRUE(lines.contains(QStringLiteral("@progress 97 97 Menu")));
    EXPECT_EQ(lines.last(), QStringLiteral("@done 6 97"));
}
