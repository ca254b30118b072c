// A bases folder copied over from the older program: Jet files only.
#include "support/test_env.h"

#include "core/data/connection_layer.h"
#include "core/data/jet_migration.h"
#include "core/model/menu_structures.h"
#include "ui/main/main_window.h"
#include "core/app/paths.h"
#include "core/start/startup.h"
#include "ui/main/app_start.h"
#include "ui/menu/menu_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace startup;

namespace {

const QString JetDir = QStringLiteral(TEST_DATA_DIR "/jet");

QByteArray hashOf(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class OldBasesTest : public TestEnv {
protected:
    // The three files of the older program, under the names given (as a Windows folder may hold them).
    void copyJetFiles(const QString& costing = QStringLiteral("db101.mdb"), const QString& products = QStringLiteral("db011.MDB"),
                      const QString& dishes = QStringLiteral("bl_base.mdb"))
    {
        const QList<QPair<QString, QString>> files{
            {QStringLiteral("db101.mdb"), costing}, {QStringLiteral("db011.MDB"), products}, {QStringLiteral("bl_base.mdb"), dishes}};
        for (const auto& f : files) {
            ASSERT_TRUE(QFile::copy(JetDir + QLatin1Char('/') + f.first, dbDir() + QLatin1Char('/') + f.second));
            QFile(dbDir() + QLatin1Char('/') + f.second).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    // The bases' files; the log and its index beside an open base come and go with it.
    QStringList dbFiles() const
    {
        QStringList files;
        for (const QString& f : QDir(dbDir()).entryList(QDir::Files, QDir::Name))
            if (!f.endsWith("-wal") && !f.endsWith("-shm")) files.append(f);
        return files;
    }
    // A stand-in importer: a shell script that behaves as the real one must be survived.
    QString script(const QString& name, const QByteArray& body)
    {
        QFile s(tempPath(name));
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\n" + body);
        s.close();
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return s.fileName();
    }
    db::migration::Pending costingJob() const { return {dbDir() + "/db101.mdb", dbDir() + "/db101.sqlite"}; }
};

} // namespace

TEST_F(OldBasesTest, AJetFileWhoseTablesNoVersionMadeIsCarriedThenRefusedAsDamaged)
{
    const struct {
        const char* damaged;
        const char* as; // the name it takes in the folder
        const char* says;
    } cases[] = {
        {"bl_base-text-as-date.mdb", "bl_base.mdb", "/bl_base.sqlite повреждена: таблица Base_ID не такая, какой её знает программа"},
        {"db101-columns-renumbered.mdb", "db101.mdb", "/db101.sqlite повреждена: таблица dt102 не такая, какой её знает программа"},
        {"db101-column-renamed.mdb", "db101.mdb", "/db101.sqlite повреждена: таблица Menu не такая, какой её знает программа (нет столбца NameMenu"},
        {"db011-loss-retyped.mdb", "db011.MDB", "/db011.sqlite повреждена: таблица dt010 не такая, какой её знает программа (описание столбца Потери2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        for (const QString& f : dbFiles()) QFile::remove(dbDir() + "/" + f);
        copyJetFiles();
        QFile::remove(dbDir() + "/" + c.as);
        ASSERT_TRUE(QFile::copy(JetDir + "/damaged/" + c.damaged, dbDir() + "/" + c.as));
        int code = -1;
        std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(code, 1);
        const QStringList said = boxes->takeTexts();
        ASSERT_EQ(said.size(), 2); // carried over, then refused
        EXPECT_TRUE(said[0].startsWith("Базы прежней версии перенесены:"));
        EXPECT_TRUE(said[1].contains(QString::fromUtf8(c.says))) << said[1].toStdString();
        EXPECT_TRUE(said[1].endsWith("Восстановите её из резервной копии. Файл не изменён."));
        db::Init_DB();
        Release_Copy_Lock();
    }
}

TEST_F(OldBasesTest, TheProgramStartsOnJetFilesAndCarriesThemOverOnce)
{
    copyJetFiles();
    const QByteArray costingHash = hashOf(dbDir() + "/db101.mdb");
    EXPECT_TRUE(Check_Bases());

    int code = -1;
    std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(code, 0);
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].title, "Трапезар");
    EXPECT_EQ(b[0].icon, prompts::Icon::Information);
    const QString d = dbDir();
    EXPECT_EQ(b[0].text, crLines({"Базы прежней версии перенесены:", d + "/db101.mdb → " + d + "/db101.sqlite",
                                  d + "/db011.MDB → " + d + "/db011.sqlite", d + "/bl_base.mdb → " + d + "/bl_base.sqlite",
                                  "Дальше программа работает с новыми файлами; файлы .mdb не изменены."}));
    EXPECT_EQ(dbFiles(), (QStringList{"bl_base.mdb", "bl_base.sqlite", "db011.MDB", "db011.sqlite", "db101.mdb", "db101.sqlite"}));
    EXPECT_EQ(hashOf(dbDir() + "/db101.mdb"), costingHash);

    // The three connections are open on the new files, and the old saved-menu table was upgraded.
    EXPECT_EQ(db::Layer::global().connectionCount(), 3);
    const QString costing = baseFile(paths().NameBase);
    for (const char* column : {"Code_Dish", "Реестр_Код", "Код_Карты", "Код_Калькуляции"})
        EXPECT_EQ(scalarOn(costing, QStringLiteral("SELECT count(*) FROM pragma_table_info('Menu') WHERE name = '%1'")
                                        .arg(QString::fromUtf8(column)))
                      .toInt(),
                  1)
            << column;
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM Menu WHERE Code_Dish IS NULL").toInt(), 37);
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);
    // Saved menus are looked up by date, point of sale and variant: indexed from now on.
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'Menu_Date_ID_Real_NameMenu'").toInt(), 1);
    EXPECT_EQ(scalarOn(costing, "SELECT l1 FROM dt103 WHERE ID = 4").toString(), "Кафе «Лето»");
    // What later versions keep beside them: the tables of the store's closed months and of the
    // schools' norms and cycles, the nutrients the norms name, a product's bar from children's food.
    for (const char* table : {"Закрытые_Месяцы", "Нормы_Питания", "Циклы_Меню", "Цикл_Блюда", "Цикл_Календарь", "Выходные_Дни", "Сопоставления_Поставщиков", "Условия_Заказа", "Заказы"})
        EXPECT_EQ(scalarOn(costing, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(QString::fromUtf8(table))).toInt(),
                  1)
            << table;
    for (const char* column : {"D", "K", "I", "Se", "F"}) {
        EXPECT_EQ(scalarOn(costing, QStringLiteral("SELECT count(*) FROM pragma_table_info('Пищевая_Ценность_Меню') WHERE name = '%1'").arg(column)).toInt(), 1)
            << column;
        EXPECT_EQ(scalarOn(baseFile(paths().dbProd), QStringLiteral("SELECT count(*) FROM pragma_table_info('Состав_Продуктов') WHERE name = '%1'").arg(column))
                      .toInt(),
                  1)
            << column;
    }
    for (const char* column : {"Запрет_Детям", "Группа_Продуктов"})
        EXPECT_EQ(scalarOn(baseFile(paths().dbProd), QStringLiteral("SELECT count(*) FROM pragma_table_info('dt010') WHERE name = '%1'").arg(QString::fromUtf8(column)))
                      .toInt(),
                  1)
            << column;
    w.reset();
    db::Init_DB();
    Release_Copy_Lock();

    // The second start finds our bases and asks nothing, whatever the .mdb files do meanwhile.
    QFile::remove(dbDir() + "/db011.MDB");
    w.reset(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(scalarOn(baseFile(paths().dbProd), "SELECT count(*) FROM dt010").toInt(), 33);
}

TEST_F(OldBasesTest, JetNamesAreFoundWhateverTheirCase)
{
    copyJetFiles(QStringLiteral("DB101.MDB"), QStringLiteral("db011.mdb"), QStringLiteral("Bl_Base.MDB"));
    EXPECT_TRUE(Check_Bases());
    const auto jobs = db::migration::pendingImports({paths().baseFile(paths().NameBase), paths().baseFile(paths().dbProd),
                                                     paths().baseFile(paths().NameBlBase)});
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].jetFile, dbDir() + "/DB101.MDB");
    EXPECT_EQ(jobs[0].baseFile, dbDir() + "/db101.sqlite"); // under the configured name
    EXPECT_EQ(jobs[1].jetFile, dbDir() + "/db011.mdb");
    EXPECT_EQ(jobs[2].jetFile, dbDir() + "/Bl_Base.MDB");

    QFile::remove(dbDir() + "/db011.mdb");
    EXPECT_FALSE(Check_Bases());
}

TEST_F(OldBasesTest, AFileThatCannotBeCarriedOverEndsTheStartAsAMissingBase)
{
    copyJetFiles();
    // The product base cut short, as a failed copy from a flash drive leaves it.
    QFile f(dbDir() + "/db011.MDB");
    ASSERT_TRUE(f.resize(50000));

    int code = -1;
    EXPECT_EQ(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code), nullptr);
    EXPECT_EQ(code, 1);
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_EQ(b[0].text.section(QChar(13), 0, 0), "Не удалось перенести базу " + dbDir() + "/db011.MDB");
    EXPECT_TRUE(b[0].text.section(QChar(13), 1).contains("файл усечён")) << b[0].text.toStdString();
    EXPECT_EQ(b[1].text.section(QChar(13), 0, 0), "Нет полного комплекта баз");
    // The base that went well stays; the broken one has no half-made base beside it.
    EXPECT_TRUE(QFile::exists(dbDir() + "/db101.sqlite"));
    EXPECT_FALSE(QFile::exists(dbDir() + "/db011.sqlite"));
    EXPECT_EQ(dbFiles(), (QStringList{"bl_base.mdb", "db011.MDB", "db101.mdb", "db101.sqlite"}));
    EXPECT_EQ(db::Layer::global().connectionCount(), 0);
}

TEST_F(OldBasesTest, AnImporterThatDiesIsReportedAndLeavesTheProgramRunning)
{
    copyJetFiles();
    // An importer that crashes the way a reader library may on a malformed file.
    const QString crashing = script("crashing-import", "echo '@progress 0 97'\nkill -SEGV $$\n");
    const auto job = costingJob();
    qint64 lastTotal = 0;
    const auto outcome = db::migration::runImport(crashing, job, [&](qint64, qint64 total, const QString&) {
        lastTotal = total;
        return true;
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "программа переноса завершилась аварийно на этом файле");
    EXPECT_EQ(lastTotal, 97);
    EXPECT_FALSE(QFile::exists(job.baseFile));

    const auto missing = db::migration::runImport(tempPath("no-such-program"), job, {});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.reason.startsWith("не запускается программа переноса")) << missing.reason.toStdString();
}

TEST_F(OldBasesTest, StoppingTheImportStopsTheImporter)
{
    copyJetFiles();
    // An importer on a file so big it would take minutes.
    const QString slow = script("slow-import", "echo '@progress 10 1000000 dt102'\nexec sleep 60\n");
    const auto job = costingJob();
    QElapsedTimer took;
    took.start();
    int calls = 0;
    const auto outcome = db::migration::runImport(slow, job, [&](qint64 done, qint64, const QString& table) {
        return ++calls < 3 || done == 0 || table.isEmpty(); // the user presses Cancel once it is under way
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "перенос прерван");
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_EQ(dbFiles(), (QStringList{"bl_base.mdb", "db011.MDB", "db101.mdb"}));
}

namespace {
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

TEST_F(OldBasesTest, AnImporterThatRunsOnIsStoppedAndItsChatterIsNotHoarded)
{
    copyJetFiles();
    // An importer lost on a damaged file: it says the same thing for ever and gets nowhere.
    const QString lost = script("lost-import", "echo '@progress 0 97'\nexec yes 'reading page 12 failed' >&2\n");
    const auto job = costingJob();
    const qint64 before = residentKb();
    QElapsedTimer took;
    took.start();
    db::migration::Limits limits;
    limits.stallMs = 1500;
    int calls = 0;
    const auto outcome = db::migration::runImport(lost, job, [&](qint64, qint64, const QString&) { return ++calls > 0; }, limits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "программа переноса не сообщала о ходе работы 1 с и была остановлена");
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_GT(calls, 5) << took.elapsed() << " ms"; // the window showing it stayed alive meanwhile
    EXPECT_LT(residentKb() - before, 64 * 1024) << "kB kept of what it said";
    EXPECT_EQ(dbFiles(), (QStringList{"bl_base.mdb", "db011.MDB", "db101.mdb"}));

    // One that runs out of memory is ended by its bound and reported.
    const QString greedy = script("greedy-import", "echo '@progress 0 97'\nexec python3 -c 'x = bytearray(3 << 30)'\n");
    limits = {};
    limits.memoryBytes = 256LL << 20;
    const auto ended = db::migration::runImport(greedy, job, {}, limits);
    EXPECT_FALSE(ended.ok);
    EXPECT_FALSE(QFile::exists(job.baseFile));
}

// Some versions of the older program kept the saved menus' Date as a date, not as the text
// dd.mm.yyyy: such a base is carried over cell for cell, opens at every start, and its menus
// are read, composed, saved and read again, the new rows dated as the column keeps dates.
TEST_F(OldBasesTest, AnOlderVersionsMenusDatedAsDatesOpenAndAreWorkedOn)
{
    copyJetFiles();
    QFile::remove(dbDir() + "/db101.mdb");
    ASSERT_TRUE(QFile::copy(JetDir + "/older/db101-date-menu.mdb", dbDir() + "/db101.mdb"));
    QFile(dbDir() + "/db101.mdb").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    int code = -1;
    std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(code, 0);
    const QStringList said = boxes->takeTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("Базы прежней версии перенесены:")) << said[0].toStdString();
    const QString costing = baseFile(paths().NameBase);
    EXPECT_EQ(scalarOn(costing, "SELECT type FROM pragma_table_info('Menu') WHERE name = 'Date'").toString(), "DATETIME");
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM Menu WHERE Date = '2024-01-15 00:00:00'").toInt(), 37);

    w->menu_Click();
    frmMenu* m = nullptr;
    for (QMdiSubWindow* s : w->workspace()->subWindowList())
        if (auto* f = qobject_cast<frmMenu*>(s)) m = f;
    ASSERT_NE(m, nullptr);
    m->Load_Menu_Dates();
    ASSERT_GE(m->cboMenu->count(), 1);
    EXPECT_EQ(m->cboMenu->itemText(0), "15.01.2024");
    // The older program's day read back: its five dishes of the first variant.
    m->cboMenu->setCurrentIndex(0);
    m->cmdReadMenu->click();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(m->Day_Menu().rations.ration(1).bludo().Count(), 5);

    // A dish added, the day saved under another date, cleared and read again.
    m->trvBl->Select(m->trvBl->NodeByKey("bbl00010001"));
    m->trvBl->Select(m->trvBl->NodeByKey("blu00010002"));
    m->trvMenu->Select(m->trvMenu->NodeByKey("mmn0001"));
    m->txtOut->setText("200");
    m->cmdAdd->click();
    EXPECT_TRUE(boxes->take().isEmpty());
    ASSERT_EQ(m->Day_Menu().rations.ration(1).bludo().Count(), 6);
    m->dtpDate->setDate(QDate(2024, 2, 1));
    m->cPMenu_Click(1);
    const QStringList saved = boxes->takeTexts();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.last().startsWith(crLines({"Сохранено на 01.02.2024: Основное меню"}))) << saved.last().toStdString();
    // Stored as the column stores days, never as a text beside the dates.
    EXPECT_EQ(scalarOn(costing, "SELECT count(*) FROM Menu WHERE Date LIKE '%.%'").toInt(), 0);
    EXPECT_GT(scalarOn(costing, "SELECT count(*) FROM Menu WHERE date(Date) = '2024-02-01'").toInt(), 0);
    m->Load_Menu_Dates();
    QStringList dates;
    for (int i = 0; i < m->cboMenu->count(); ++i) dates.append(m->cboMenu->itemText(i));
    EXPECT_EQ(dates, (QStringList{"15.01.2024", "01.02.2024"})); // in the order of time
    boxes->answer(prompts::Yes);
    m->cPMenu_Click(5); // Очистить
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"Активное меню удалится,", "продолжить?"})});
    EXPECT_EQ(m->Day_Menu().rations.ration(1).bludo().Count(), 0);
    m->cboMenu->setCurrentIndex(1); // the day is read as the saved days' list names it
    m->cmdReadMenu->click();
    EXPECT_TRUE(boxes->take().isEmpty());
    ASSERT_EQ(m->Day_Menu().rations.ration(1).bludo().Count(), 6);
    QStringList read;
    for (const BludoRef& b : m->Day_Menu().rations.ration(1).bludo()) read.append(b->prods().FullName);
    EXPECT_TRUE(read.contains("Каша гречневая рассыпчатая")) << read.join(", ").toStdString();
    w.reset();
    db::Init_DB();
    Release_Copy_Lock();

    // And the next start opens it again, asking nothing.
    w.reset(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxes->take().isEmpty());
}
