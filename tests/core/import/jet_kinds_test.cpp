// Column kinds the kitchens' own files do not hold, read from files Access and another
// reader made: every value as stored, and what could not be carried named in the report.
#include "support/import_support.h"
#include "support/printers.h"

#include <QFileInfo>

namespace {

const QString PeerDir = JetDir + QStringLiteral("/peer");

// One cell to look up after the import. The type is an SQLite storage class and decides how the
// value is read; for SQLITE_NULL the value is left empty and not compared.
struct Want {
    const char* table;
    const char* column;
    int row; // 1-based, in stored order
    int type;
    QVariant value;
};

} // namespace

TEST_F(ImportTest, EveryKindOfColumnArrivesAsStored)
{
    // Cells are samples, not whole tables, and an empty warnings list does not forbid warnings.
    // The first emoji literal is split before its last "a" because a \x escape takes every hex
    // digit that follows and would swallow the letter; \U takes exactly eight digits and needs no
    // split.
    const struct {
        const char* file;
        QList<Want> cells;
        QStringList warnings; // each must be in the report
    } cases[] = {
        {"fixedNumericTestV2000.mdb",
         {{"test", "col2", 1, SQLITE_INTEGER, 1}, {"test", "col3", 1, SQLITE_INTEGER, 0}, {"test", "col4", 1, SQLITE_INTEGER, 0},
          {"test", "col5", 1, SQLITE_INTEGER, 4}, {"test", "col6", 1, SQLITE_INTEGER, -1}, {"test", "col7", 1, SQLITE_INTEGER, 1}},
         {}},
        {"fixedNumericTestV2010.accdb",
         {{"test", "col2", 1, SQLITE_INTEGER, 1}, {"test", "col6", 1, SQLITE_INTEGER, -1}, {"test", "col7", 1, SQLITE_INTEGER, 1}},
         {}},
        {"testEmoticonsV2010.accdb",
         {{"data", "data", 1, SQLITE_TEXT, QString::fromUtf8("a\xF0\x9F\x98\x80" "a")},
          {"data", "data", 80, SQLITE_TEXT, QString::fromUcs4(U"a\U0001F64Fa")}},
         {}},
        {"extDateTestV2019.accdb",
         {{"Table1", "DateExt", 1, SQLITE_TEXT, "2020-06-17 00:00:00"},
          {"Table1", "DateExt", 3, SQLITE_TEXT, "2021-06-14 12:45:00"},
          {"Table1", "DateNormalCalc", 1, SQLITE_TEXT, "2020-06-17 00:00:00"},
          {"Table1", "DateNormalCalc", 5, SQLITE_NULL, {}}},
         {"столбец DateNormalCalc таблицы Table1 вычисляемый"}},
        {"calcFieldTestV2010.accdb",
         // Decimals beyond a double's precision keep their exact digits as text.
         {{"Table1", "BigNumTest", 1, SQLITE_TEXT, "56505085819.424791296572280180"},
          {"Table1", "Popularity", 4, SQLITE_TEXT, "102030405060.654321"},
          {"Table1", "WeeklySalary", 1, SQLITE_TEXT, "19230.7692307692"},
          {"Table1", "MonthlySalary", 1, SQLITE_FLOAT, 83333.3333},
          {"Table1", "LastFirst", 2, SQLITE_TEXT, "Simpson, Bart"},
          {"Table1", "AllNames", 1, SQLITE_TEXT, "Wayne, Bruce=Wayne, Bruce"},
          {"Table1", "AllNames", 3, SQLITE_NULL, {}},
          {"Table1", "IsRich", 1, SQLITE_INTEGER, 1},
          {"Table1", "LastFirstLen", 3, SQLITE_INTEGER, 9},
          {"Table1", "City", 4, SQLITE_TEXT, "Hockessin"}},
         {"в таблице Table1 прочитано строк 4, а в её описании записано 3; перенесены все прочитанные",
          "столбец BigNumTest таблицы Table1 десятичный: числа перенесены точным текстом"}},
        {"testIndexCodesV1997.mdb",
         {{"Table13", "data", 1, SQLITE_TEXT, "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
          {"Table13", "data", 2, SQLITE_TEXT, "{BDBB72AF-4C87-4904-9FEA-DF6DC89BF23D}"}},
         {}},
        // A long row of an Access 97 file whose last jump of the offsets table is one no offset needs.
        {"test2V1997.mdb",
         {{"MSP_PROJECTS", "PROJ_ID", 1, SQLITE_INTEGER, 1},
          {"MSP_PROJECTS", "PROJ_NAME", 1, SQLITE_TEXT, "Project1"},
          {"MSP_PROJECTS", "PROJ_PROP_COMPANY", 1, SQLITE_TEXT, "T"}},
         {}},
        {"linkerTestV2007.accdb",
         {{"Table1", "ID", 1, SQLITE_INTEGER, 1}},
         {"связанная таблица Table2 хранится в другом файле (Z:\\jackcess_test\\linkeeTest.accdb (Table1)) и не перенесена"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The targets share one folder, so the base names in the list must differ: a repeated one
        // would meet an existing file and the importer would refuse it.
        const QString target = path(QFileInfo(QString::fromUtf8(c.file)).completeBaseName() + ".sqlite");
        const Outcome r = importer({PeerDir + QLatin1Char('/') + c.file, target});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Warnings go to the error stream although the exit code is 0. Each is searched for on its
        // own, so their order and any further lines do not matter.
        for (const QString& w : c.warnings) EXPECT_TRUE(r.err.contains("trapezar-import: предупреждение: " + w)) << r.err.toStdString();
        Base b(target);
        for (const Want& w : c.cells) {
            SCOPED_TRACE(QStringLiteral("%1.%2 row %3").arg(w.table, w.column).arg(w.row).toStdString());
            const auto rows = b.rows(QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(w.column, w.table));
            // Guards the index below: the sample in row 80 of the emoji file needs at least 80
            // rows. Rows count from 1 in the list and from 0 in the result.
            ASSERT_GE(rows.size(), w.row);
            const Cell& have = rows[w.row - 1][0];
            // The class is settled first and a mismatch ends the test, so an integer 1 cannot pass
            // for the text "1". For a NULL this is the whole check.
            ASSERT_EQ(have.type, w.type);
            if (w.type == SQLITE_INTEGER) EXPECT_EQ(have.i, w.value.toLongLong());
            // Exact equality is meant: the stored number must be the very double that the literal
            // 83333.3333 gives, with no rounding on the way.
            if (w.type == SQLITE_FLOAT) EXPECT_EQ(have.d, w.value.toDouble());
            if (w.type == SQLITE_TEXT) EXPECT_EQ(have.text, w.value.toString());
        }
    }
}

TEST_F(ImportTest, WholeTablesOfNewKindsAndTheirRowCounts)
{
    // calcFieldTestV2010 expects the 4 rows really read, not the 3 its own description records,
    // which the test above wants reported as a warning.
    const struct {
        const char* file;
        const char* table;
        int rows;
    } cases[] = {{"testEmoticonsV2010.accdb", "data", 80}, {"extDateTestV2019.accdb", "Table1", 9}, {"calcFieldTestV2010.accdb", "Table1", 4},
                 // Its definition still counts the variable-length columns deleted from it.
                 {"bigIndexTestV2000.mdb", "Table1", 0}, {"test2V1997.mdb", "MSP_PROJECTS", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = path("whole.sqlite");
        // All cases use one target name, so the previous result has to go first; without --force
        // the importer would refuse the second file. On the first pass there is nothing to remove
        // and the false result is ignored.
        QFile::remove(target);
        ASSERT_EQ(importer({PeerDir + QLatin1Char('/') + c.file, target}).code, 0);
        Base b(target);
        // The table named data is searched once more below. In LIKE only % and _ are wildcards, so
        // the ? there matches a real question mark.
        EXPECT_EQ(b.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(c.table)).size(), c.rows);
        // No character became a question mark on the way.
        if (QString::fromUtf8(c.table) == QLatin1String("data"))
            EXPECT_TRUE(b.rows(QStringLiteral("SELECT 1 FROM data WHERE data LIKE '%?%'")).isEmpty());
    }
}

TEST_F(ImportTest, AJet3ByteWithoutACharacterIsShownAndCounted)
{
    // 0x98 has no character in Windows-1251: it must not pass for a real "?".
    QByteArray bytes = demoBytes(QStringLiteral("jet3/testV1997.mdb"));
    const QByteArray latin("abcdefg");
    ASSERT_TRUE(bytes.contains(latin));
    // Seven bytes again replace seven, keeping the file's offsets valid. 0x98 stands in the second
    // and fourth places, between letters that do have a character, so one cell shows both cases
    // side by side.
    bytes.replace(latin, QByteArray("\xC1\x98\xF0\x98\x20\xB8\xE6", 7));
    const QString source = write(QStringLiteral("odd97.mdb"), bytes);
    const QString target = path(QStringLiteral("odd97.sqlite"));
    const Outcome r = importer({source, target});
    // A byte without a character does not stop the import: the row is kept and the loss is only
    // reported.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The count is of characters, not of cells or rows: both stand in one text, and the report
    // must say 2.
    EXPECT_TRUE(r.err.contains(QStringLiteral("предупреждение: символов без соответствия в кодовой странице Windows-1251: 2")))
        << r.err.toStdString();
    Base b(target);
    // The bytes EF BF BD are U+FFFD, the replacement character, expected once for each 0x98 while
    // the letters around it stay right. value(1) takes the second row and gives an empty string if
    // there is none, so a short result fails the comparison instead of reading past the end.
    EXPECT_EQ(b.column(QStringLiteral("SELECT A FROM Table1 ORDER BY rowid")).value(1), QString::fromUtf8("Б\xEF\xBF\xBDр\xEF\xBF\xBD ёж"));
}
