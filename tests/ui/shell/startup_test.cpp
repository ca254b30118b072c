/*
 * Checks how the program starts: finding its folder and bases, making demo bases, refusing bases
 * or settings it cannot use, upgrading older bases and showing the main window. Smaller tests call
 * one step, such as Load_Paths or Upgrade_Menu_Table, while the others run the whole of Main and
 * look at the returned window, the exit code and the message boxes. The steps share state across
 * the process: paths(), the stored settings, the connection layer, the copy lock and the coding
 * offset. A test that starts the program repeatedly therefore clears what the previous start left,
 * above all the copy lock, and queues the answer to a question before calling Main.
 */
#include "support/test_env.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/transaction.h"
#include "core/data/page_check.h"
#include "core/model/menu_structures.h"
#include "ui/main/main_window.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"
#include "core/costing/card_register.h"
#include "core/costing/recipe_coding.h"
#include "ui/main/app_start.h"

#include <QDir>
#include <QTest>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <QFile>
#include <QLockFile>

using namespace startup;

class StartupTest : public TestEnv {
protected:
    // Gives the columns as "name type" pairs in table order. A column added by ALTER TABLE goes
    // last, so a test can check the end of this text to see what an upgrade added and in which
    // order.
    QString menuColumns()
    {
        return scalarOn(baseFile(paths().NameBase), "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('Menu')")
            .toString();
    }
    // A costing base as older versions left it: the saved-menu table without the four
    // columns and no register table.
    void makeOldCostingBase(const QStringList& keep = {})
    {
        // The Menu row goes in before the columns of keep are added, so it holds NULL in them, as
        // a row saved before those columns existed would.
        QStringList sql{"DROP TABLE Menu", "DROP TABLE \"Реестр_Калькуляций\"",
                        "CREATE TABLE Menu (ID INTEGER PRIMARY KEY AUTOINCREMENT, KodProd INTEGER, Out REAL, NameBl TEXT, "
                        "Kol REAL, Price REAL, Brutto REAL, Netto REAL, SN TEXT, FN TEXT, BaseName TEXT, Date TEXT, "
                        "ID_Real INTEGER, NameMenu TEXT)",
                        "INSERT INTO Menu (KodProd, NameBl, Date) VALUES (6, 'Котлеты рубленые', '15.01.2024')"};
        // Each entry is a full column definition, quoted where needed, because it is pasted into
        // the statement as it stands.
        for (const QString& k : keep) sql.append("ALTER TABLE Menu ADD COLUMN " + k);
        execOn(baseFile(paths().NameBase), sql);
    }
    // Opens the costing base, the product base and the recipe base in the order Main uses, without
    // its checks or window. Calling it again within a test stands for the next start.
    void openThree()
    {
        db::Init_DB();
        const Paths& p = paths();
        db::Open_DB(p.NameBase, p.tbNakl);
        db::Open_DB(p.dbProd, p.tbProd);
        db::Open_DB(p.NameBlBase, p.Table_Bl_Bases);
    }
};

TEST_F(StartupTest, LoadPathsReadsEveryNameWithItsDefault)
{
    // A program folder with TP_Bases beside the program (a copy carried around) uses it.
    QTemporaryDir program;
    // This folder alone decides the first half of the test: with it, the bases are looked for
    // beside the program. /opt/trapezar below falls back to the user's folder.
    ASSERT_TRUE(QDir(program.path()).mkdir("TP_Bases"));
    startup::Load_Paths(program.path());
    const Paths& p = paths();
    EXPECT_EQ(p.Bases_Dir, program.path() + "/TP_Bases");
    EXPECT_EQ(p.baseFile(p.NameBase), program.path() + "/TP_Bases/DB/db101.mdb");
    EXPECT_EQ(p.templateFile("calc.xlt"), program.path() + "/TP_Bases/Шаблоны/calc.xlt");
    EXPECT_EQ(QStringList({p.dbProd, p.NameBlBase, p.Table_Bl_Bases, p.Table_Client, p.tbProd, p.tbProdCalc, p.tbReal,
                           p.tbNakl, p.tbMenu, p.tbEDI}),
              QStringList({"db011.MDB", "bl_base.mdb", "Base_ID", "dt101", "dt010", "dt102", "dt103", "dt104", "Menu", "dt105"}));
    // A closing slash on the program folder must not give a doubled slash in the result, since
    // paths are compared as text.
    startup::Load_Paths(program.path() + "/");
    EXPECT_EQ(paths().Bases_Dir, program.path() + "/TP_Bases");
    // An installed program (no TP_Bases beside it): the user's own folder under the data folder.
    startup::Load_Paths("/opt/trapezar");
    EXPECT_EQ(paths().Bases_Dir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Трапезар/TP_Bases");
    EXPECT_EQ(paths().Bases_Dir, startup::User_Bases_Dir());
    // A stored Dir_book wins over the default folder. Nothing here creates /srv/Базы, so the path
    // is taken as given and whether bases are there is left to Check_Bases.
    settings::Reg_Save(settings::Data, "Dir_book", QStringLiteral("/srv/Базы"));
    settings::keys::tbProdCalc.save(QStringLiteral("Цены"));
    startup::Load_Paths("/opt/trapezar");
    EXPECT_EQ(paths().Bases_Dir, "/srv/Базы");
    EXPECT_EQ(paths().tbProdCalc, "Цены");
    // Only tbProdCalc was saved, yet tbReal follows it. With nothing stored the two differ, dt102
    // and dt103, so saving the one name changes both.
    EXPECT_EQ(paths().tbReal, "Цены");
}

TEST_F(StartupTest, TheFirstStartInTheUsersFolderMakesTheDemoBasesThere)
{
    // An installed layout: <prefix>/bin beside <prefix>/share/trapezar.
    QTemporaryDir prefix;
    const QString bin = prefix.path() + "/bin", shared = prefix.path() + "/share/trapezar";
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(shared + "/demo") && QDir().mkpath(shared + "/templates"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SOURCE), shared + "/demo/contents.json"));
    QFile t(shared + "/templates/calc.xlt");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("template");
    t.close();
    // The shared folder is worked out from the program folder: <prefix>/bin leads to
    // <prefix>/share/trapezar.
    EXPECT_EQ(startup::Shared_Data_Dir(bin), shared);

    QString made, why;
    // A folder given on the command line or in the settings is never filled.
    paths().Bases_Dir = basesDir();
    // Making nothing is still success: the call returns true and leaves made empty. A caller has
    // to look at made, not at the result, to learn whether demo bases appeared.
    ASSERT_TRUE(startup::Make_First_Bases(bin, &made, &why));
    EXPECT_EQ(made, "");
    EXPECT_FALSE(QFileInfo::exists(baseFile(paths().NameBase)));
    // The user's own folder, empty: made, templates copied.
    paths().Bases_Dir = startup::User_Bases_Dir();
    ASSERT_TRUE(startup::Make_First_Bases(bin, &made, &why)) << why.toStdString();
    EXPECT_EQ(made, startup::User_Bases_Dir());
    // The configured names end in .mdb, while the files on disk have another ending, so
    // baseFileFor has to turn one into the other before the check.
    for (const QString& f : {paths().NameBase, paths().dbProd, paths().NameBlBase})
        EXPECT_TRUE(QFileInfo::exists(db::engine::baseFileFor(paths().baseFile(f)))) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(paths().templateFile("calc.xlt")));
    // Making the demo bases also stores the coding offset, so that the next start reads their
    // recipes with the right one.
    EXPECT_EQ(settings::keys::Code_Offset.get(), "100");
    // Once there is any base, nothing more is made.
    ASSERT_TRUE(QFile::remove(db::engine::baseFileFor(paths().baseFile(paths().NameBase))));
    // made still holds the folder from the call before, so the empty text expected next also
    // proves that the function clears it.
    ASSERT_TRUE(startup::Make_First_Bases(bin, &made, &why));
    EXPECT_EQ(made, "");
    EXPECT_FALSE(QFileInfo::exists(db::engine::baseFileFor(paths().baseFile(paths().NameBase))));
    // The user's folder lies outside the temporary prefix and would outlive this test. The server
    // test below expects it not to exist.
    QDir(startup::User_Bases_Dir()).removeRecursively();
}

TEST_F(StartupTest, AServerSectionThatCannotBeUsedEndsTheStartAndMakesNothing)
{
    // An installed layout, so that a start on the user's own folder would make demo bases there.
    QTemporaryDir prefix;
    const QString bin = prefix.path() + "/bin", shared = prefix.path() + "/share/trapezar";
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(shared + "/demo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SOURCE), shared + "/demo/contents.json"));
    // The first three cases show that any of Host, User or Port without Database is refused, and
    // that the message repeats the keys given. The rest have a database but a bad number: 54x is
    // not a whole number, 70000 is above 65535, and zero is refused for ConnectTimeout though
    // StatementTimeout allows it as "no limit".
    const struct {
        QList<QPair<const char*, const char*>> keys;
        const char* says;
    } cases[] = {
        {{{"Host", "db.kitchen.local"}}, "в нём задан сервер (Host=db.kitchen.local), но не задана база на нём (Database)."},
        {{{"Host", "db.kitchen.local"}, {"User", "cook"}}, "в нём задан сервер (Host=db.kitchen.local, User=cook), но не задана база на нём (Database)."},
        {{{"Port", "5433"}}, "в нём задан сервер (Port=5433), но не задана база на нём (Database)."},
        {{{"Database", "kitchen"}, {"Port", "54x"}}, "порт Port=54x — не число от 1 до 65535."},
        {{{"Database", "kitchen"}, {"Port", "70000"}}, "порт Port=70000 — не число от 1 до 65535."},
        {{{"Database", "kitchen"}, {"ConnectTimeout", "0"}}, "ConnectTimeout=0 — не целое число секунд больше нуля."},
        {{{"Database", "kitchen"}, {"StatementTimeout", "две минуты"}}, "StatementTimeout=две минуты — не целое число секунд (0 — без предела)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // All six keys are cleared first. Otherwise the Database stored by a later case, or a bad
        // Port, would decide the outcome of the next one.
        for (const char* k : {"Host", "Port", "User", "Database", "ConnectTimeout", "StatementTimeout"}) settings::Reg_Del(settings::Server, k);
        for (const auto& [key, value] : c.keys) settings::Reg_Save(settings::Server, key, QString::fromUtf8(value));
        // Starts at a value Main does not return here, so the 1 checked below must have been set
        // by Main.
        int code = -1;
        std::unique_ptr<mdiMain> w(Main({}, bin, &code));
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(code, 1);
        const QStringList said = boxes->takeTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith("Раздел [Server] настроек (")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.says))) << said[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(startup::User_Bases_Dir())) << "no demo bases made";
        // A refused start still leaves the copy lock to be released. If it stayed held, the next
        // case would get the question about a second copy as an extra box.
        Release_Copy_Lock();
    }
    for (const char* k : {"Host", "Port", "User", "Database", "ConnectTimeout", "StatementTimeout"}) settings::Reg_Del(settings::Server, k);
    // The section is cleared above, and the engine gets an empty server description too, so that
    // no case's values reach later tests.
    db::engine::useServer({});
}

TEST_F(StartupTest, CommandLineSetsTheBasesFolder)
{
    // An empty value keeps the folder from the settings, and so does an argument without the exact
    // "/DIR:" form. The case of the letters does not matter, and the last of several wins. A
    // relative path is joined to the program folder. Just one closing slash is cut:
    // "/data/Bases//" becomes "/data/Bases/".
    const struct {
        QStringList args;
        const char* bases;
    } cases[] = {
        {{}, "/from/settings"},
        {{"/DIR:"}, "/from/settings"},
        {{"/dir:Bases"}, "/opt/prog/Bases"},
        {{"/DIR:/data/Bases/"}, "/data/Bases"},
        {{"/DIR:/data/Bases//"}, "/data/Bases/"},
        {{"/Dir:my bases"}, "/opt/prog/my bases"},
        {{"/DIR:/a", "-x", "/DIR:/b"}, "/b"},
        {{"DIR:/a", "/DIRX/a", "/DIR"}, "/from/settings"},
        {{"/DIR:Кухня/Базы"}, "/opt/prog/Кухня/Базы"},
    };
    for (const auto& c : cases) {
        // Parse_Cmd leaves the folder alone when no argument fits, so the value is put back each
        // time. Without that, a case expecting "/from/settings" would see the folder of the case
        // before.
        paths().Bases_Dir = "/from/settings";
        Parse_Cmd(c.args, "/opt/prog");
        EXPECT_EQ(paths().Bases_Dir, c.bases) << c.args.join(' ').toStdString();
    }
    paths().Bases_Dir = "/from/settings";
    // Both parts end in a slash here: the one on the program folder must not be doubled and the
    // one on the argument must go.
    Parse_Cmd({"/DIR:rel/"}, "/opt/prog/");
    EXPECT_EQ(paths().Bases_Dir, "/opt/prog/rel");
}

TEST_F(StartupTest, MenuNamesFromTheSettings)
{
    using settings::Calc;
    // Clears the whole range of 1 to 100 before storing, because a number left by an earlier case
    // would add a name to the list.
    const auto setMenus = [](const QMap<int, QString>& m) {
        for (int n = 1; n <= 100; ++n) settings::Reg_Del(Calc, settings::keys::menuKey(n));
        for (auto it = m.begin(); it != m.end(); ++it) settings::Reg_Save(Calc, settings::keys::menuKey(it.key()), it.value());
    };
    const QStringList defaults{"Основное меню", "Диетическое меню", "Банкетное меню"};
    // Menu1 decides. If it is empty, the three defaults are written over Menu1 to Menu3, so
    // "Детское" in Menu2 is lost while "Постное" in Menu5 stays as the fourth name. If Menu1 is
    // set, no defaults are used and empty numbers are passed over: 1, 2 (empty) and 5 give "Обед",
    // "Ужин".
    const struct {
        const char* what;
        QMap<int, QString> stored;
        QStringList names;
    } cases[] = {
        {"nothing stored", {}, defaults},
        {"Menu1 empty, Menu2 and Menu5 set", {{1, ""}, {2, "Детское"}, {5, "Постное"}}, defaults + QStringList{"Постное"}},
        {"gaps are skipped", {{1, "Обед"}, {2, ""}, {5, "Ужин"}}, {"Обед", "Ужин"}},
        {"the hundredth counts", {{1, "Обед"}, {100, "Последнее"}}, {"Обед", "Последнее"}},
        {"one name", {{1, "Обед"}}, {"Обед"}},
    };
    for (const auto& c : cases) {
        setMenus(c.stored);
        Init_Menu_Names();
        EXPECT_EQ(Menu_Names(), c.names) << c.what;
    }
    // The defaults were written where Menu1 was empty.
    setMenus({});
    Init_Menu_Names();
    EXPECT_EQ(settings::Reg_Get(Calc, "Menu3", ""), "Банкетное меню");
    EXPECT_FALSE(settings::Reg_Exists(Calc, "Menu4"));
}

TEST_F(StartupTest, MissingBasesEndTheStartWithTheCommonBox)
{
    makeBases();
    // One lost base out of three is enough to end the start. The other two are left in place to
    // show that the set is checked as a whole.
    QFile::remove(baseFile(paths().dbProd));
    int code = 0;
    mdiMain* w = Main({"/DIR:" + basesDir()}, tempPath("prog"), &code);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(code, 1);
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Нет полного комплекта баз", "Start_UP", "Main", "Код: 0"}));
    EXPECT_EQ(b[0].title, "Трапезар");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_EQ(b[0].buttons, prompts::Ok);
    // The refused start leaves no connection behind, not even to the two bases that are there.
    EXPECT_EQ(db::Layer::global().connectionCount(), 0);
}

TEST_F(StartupTest, CheckBasesLooksForTheThreeFiles)
{
    EXPECT_FALSE(Check_Bases());
    makeBases();
    EXPECT_TRUE(Check_Bases());
    // The configured Jet names are found as the files of the same stem.
    EXPECT_TRUE(QFile::exists(dbDir() + "/db011.sqlite"));
    // Check_Bases works from the current paths(), so changing the folder is enough to make it
    // fail; nothing is remembered from the successful call.
    paths().Bases_Dir = "/nonexistent/Базы";
    EXPECT_FALSE(Check_Bases());
}

TEST_F(StartupTest, SecondCopyIsAskedAbout)
{
    // QLockFile does not create the folder it is to lie in, so without this tryLock would fail for
    // the wrong reason.
    QDir().mkpath(QFileInfo(lockFile()).absolutePath());
    QLockFile other(lockFile());
    // A second lock object in this same process is enough to play the other copy. The zero means
    // that it does not wait for the lock.
    ASSERT_TRUE(other.tryLock(0));

    // The answer is queued first, because Main asks and goes on within the one call and the test
    // gets no turn in between.
    boxes->answer(prompts::No);
    int code = -1;
    EXPECT_EQ(Main({}, tempPath("prog"), &code), nullptr);
    // Declining the second copy is the user's choice, not a failure, so the exit code is 0;
    // missing bases give 1 below.
    EXPECT_EQ(code, 0);
    auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, "Программа уже запущена! Продолжить загрузку дополнительнй копии?");
    EXPECT_EQ(b[0].title, "Ошибка");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_EQ(b[0].buttons, prompts::Yes | prompts::No);

    // Yes goes on with the start (here to the missing bases).
    boxes->answer(prompts::Yes);
    EXPECT_EQ(Main({"/DIR:" + tempPath("none")}, tempPath("prog"), &code), nullptr);
    EXPECT_EQ(code, 1);
    b = boxes->take();
    ASSERT_EQ(b.size(), 2);
    // The lines of a box are parted by a carriage return, character 13, so this takes the first
    // line alone.
    EXPECT_EQ(b[1].text.section(QChar(13), 0, 0), "Нет полного комплекта баз");
}

TEST_F(StartupTest, UpgradeAddsWhatOlderBasesLackOnce)
{
    makeBases();
    makeOldCostingBase();
    openThree();
    Upgrade_Menu_Table();
    EXPECT_TRUE(boxes->take().isEmpty());
    const QString upgraded = menuColumns();
    // The order matters: this is the one in which the upgrade adds columns to a base that has none
    // of them.
    EXPECT_TRUE(upgraded.endsWith("NameMenu TEXT, Code_Dish TEXT, Реестр_Код INTEGER, Код_Карты INTEGER, Код_Калькуляции INTEGER, Порции INTEGER"))
        << upgraded.toStdString();
    // The register is created empty. The menu row already saved is not copied into it, and its new
    // Code_Dish stays NULL.
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT count(*) FROM \"Реестр_Калькуляций\"").toInt(), 0);
    EXPECT_TRUE(scalarOn(baseFile(paths().NameBase), "SELECT Code_Dish FROM Menu").isNull());

    // The next start changes nothing.
    const QString before = scalarOn(baseFile(paths().NameBase), "SELECT group_concat(sql, ';') FROM sqlite_master").toString();
    openThree();
    Upgrade_Menu_Table();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT group_concat(sql, ';') FROM sqlite_master").toString(), before);
}

TEST_F(StartupTest, UpgradeOfAPartlyUpgradedBaseAddsOnlyTheMissing)
{
    makeBases();
    // Two of the columns are already there, and not next to each other in the usual order. The
    // upgrade has to test for each column by name; stopping at the first one found would leave
    // gaps.
    makeOldCostingBase({"Code_Dish TEXT", "\"Код_Карты\" INTEGER"});
    execOn(baseFile(paths().NameBase), {"CREATE TABLE \"Реестр_Калькуляций\" (\"Код\" INTEGER PRIMARY KEY AUTOINCREMENT)"});
    openThree();
    Upgrade_Menu_Table();
    EXPECT_TRUE(boxes->take().isEmpty());
    // The missing columns follow those already present, so the column order of Menu depends on the
    // base's past. Code reading it should go by name, not by position.
    EXPECT_TRUE(menuColumns().endsWith("Code_Dish TEXT, Код_Карты INTEGER, Реестр_Код INTEGER, Код_Калькуляции INTEGER, Порции INTEGER"));
    // The register keeps what it has and gains the key its names are found by.
    EXPECT_EQ(scalarOn(baseFile(paths().NameBase), "SELECT group_concat(name, ',') FROM pragma_table_info('Реестр_Калькуляций')").toString(),
              "Код,Ключ_Имени");
}

TEST_F(StartupTest, RegisterRowsOfOlderBasesGetTheirKeyAndAreFound)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    // The key column is missing here. SQLite by itself folds the case of ASCII letters only, so
    // Cyrillic names differing in case are matched through a stored lower-case key, which the
    // upgrade must fill for old rows.
    execOn(costing, {"DROP TABLE \"Реестр_Калькуляций\"",
                     "CREATE TABLE \"Реестр_Калькуляций\" (\"Код\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Код_Карты\" INTEGER, "
                     "\"Дата\" DATETIME, \"Имя_Карты\" TEXT, \"Код_Калькуляции\" INTEGER)",
                     "INSERT INTO \"Реестр_Калькуляций\" (\"Код_Карты\", \"Имя_Карты\", \"Код_Калькуляции\") VALUES "
                     "(7, 'Борщ Украинский', 1), (7, 'Борщ Украинский', 2), (9, 'Ёжики', 1)"});
    openThree();
    Upgrade_Menu_Table();
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_EQ(scalarOn(costing, "SELECT group_concat(\"Ключ_Имени\", '|') FROM \"Реестр_Калькуляций\"").toString(),
              "борщ украинский|борщ украинский|ёжики");
    // The answer is the card, the number of its costing and the register row. "Борщ Украинский" is
    // card 7 with costings 1 and 2, so the next is 3, and three old rows make the new one 4.
    // "Ёжики" gets costing 2 of card 9 in row 5. "Щи" is new: the card after the highest, 10, with
    // costing 1 in row 6.
    EXPECT_EQ(Save_Dishes_In_Reg("БОРЩ украинский"), "7<Str>3<Str>4");
    EXPECT_EQ(Save_Dishes_In_Reg("ЁЖИКИ"), "9<Str>2<Str>5");
    EXPECT_EQ(Save_Dishes_In_Reg("Щи"), "10<Str>1<Str>6");
}

TEST_F(StartupTest, FullStartOpensTheThreeBasesInOrderAndShowsTheMainWindow)
{
    makeBases();
    makeOldCostingBase();
    // The folder comes from the settings here, not from /DIR as in most tests that run Main, so
    // this covers that way in as well.
    settings::Reg_Save(settings::Data, "Dir_book", basesDir());
    int code = -1;
    std::unique_ptr<mdiMain> w(Main({}, tempPath("prog"), &code));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxes->take().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->windowTitle(), "Ведорис");
    auto& layer = db::Layer::global();
    EXPECT_EQ(layer.connectionCount(), 3);
    const QStringList files{"db101.sqlite", "db011.sqlite", "bl_base.sqlite"};
    // Connections are chosen by number, counted in the order of opening. Changing that order in
    // Main would point code using "1", "2" or "3" at another base.
    for (int n = 1; n <= 3; ++n) {
        db::Select_DB(QString::number(n));
        EXPECT_EQ(QFileInfo(layer.Cur_DB()).fileName(), files[n - 1]);
    }
    // The old base gained its columns, so Main runs the upgrade by itself, and the three default
    // menu names are loaded with it.
    EXPECT_TRUE(menuColumns().contains("Код_Калькуляции"));
    EXPECT_EQ(Menu_Names().size(), 3);
}

TEST_F(StartupTest, ATableTheSettingsNameMustBeThereAndEveryKnownTableAsDeclared)
{
    // Each case on fresh bases: once said in Russian, naming what to mend; the start ends and
    // no base is written.
    enum Which { Costing, Catalogue };
    // The first two cases differ in what the message blames: a name nobody set is called the
    // default of the setting, a stored one is called the setting itself. The last two have every
    // table, but one with a DATETIME column where TEXT is declared and one with two columns
    // swapped. A null blBases leaves the setting alone.
    const struct {
        const char* what;
        Which base;
        QStringList sql;
        const char* blBases; // the setting Table_Bl_Bases, when set
        QString says;
    } cases[] = {
        {"a table of the default name missing", Costing, {"DROP TABLE dt104"}, nullptr,
         "нет таблицы «dt104»: так её называет по умолчанию настройка tbNakl раздела [Prod]."},
        {"a setting naming a table that is not there", Catalogue, {}, "nosuchtable",
         "нет таблицы «nosuchtable»: так её называет настройка Table_Bl_Bases раздела [Bl]."},
        {"a column of another kind", Catalogue,
         {"DROP TABLE Base_ID", "CREATE TABLE Base_ID (ID INTEGER PRIMARY KEY AUTOINCREMENT, BD_Name TEXT, BD_Table DATETIME)"}, nullptr,
         "повреждена: таблица Base_ID не такая, какой её знает программа (столбец BD_Table хранит даты, а должен хранить текст)."},
        {"columns in another order", Costing,
         {"DROP TABLE \"Реестр_Калькуляций\"", "CREATE TABLE \"Реестр_Калькуляций\" (\"Код\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "\"Дата\" DATETIME, \"Код_Карты\" INTEGER, \"Имя_Карты\" TEXT, \"Код_Калькуляции\" INTEGER)"},
         nullptr, "повреждена: таблица Реестр_Калькуляций не такая, какой её знает программа (столбцы Код_Карты и Дата стоят не в своём порядке)."},
    };
    const Paths names = paths();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Reg_Del(settings::Bl, "Table_Bl_Bases");
        // Main loads the settings into the shared paths, so after the second case "nosuchtable"
        // would still be the name in use when the next bases are made.
        paths() = names;
        for (const QString& f : {baseFile(paths().NameBase), baseFile(paths().dbProd), baseFile(paths().NameBlBase)}) QFile::remove(f);
        makeBases();
        if (!c.sql.isEmpty()) execOn(baseFile(c.base == Costing ? paths().NameBase : paths().NameBlBase), c.sql);
        if (c.blBases) settings::keys::Table_Bl_Bases.save(c.blBases);
        // Taken after the case's own changes and before Main, so any difference found later comes
        // from the start.
        QHash<QString, QByteArray> before;
        for (const QString& f : QDir(dbDir()).entryList(QDir::Files)) {
            QFile file(dbDir() + "/" + f);
            file.open(QIODevice::ReadOnly);
            before.insert(f, file.readAll());
        }
        int code = -1;
        std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(code, 1);
        const QStringList said = boxes->takeTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(c.says)) << said[0].toStdString();
        for (const QString& f : QDir(dbDir()).entryList(QDir::Files)) {
            // Any reader of a base kept with its log (the later check, still running) makes the
            // log's index and an empty log: nothing written.
            if (f.endsWith("-shm")) continue;
            QFile file(dbDir() + "/" + f);
            file.open(QIODevice::ReadOnly);
            // For a file that was not there before, value() gives an empty array. A new empty log
            // therefore passes, while a new file with anything in it fails.
            EXPECT_EQ(file.readAll(), before.value(f)) << f.toStdString();
        }
        // The connections are reset and the lock is given up before the next case removes and
        // remakes the files.
        db::Init_DB();
        Release_Copy_Lock();
    }
}

TEST_F(StartupTest, AnUnusableBaseEndsStartUpWithOneMessageAndIsNotWritten)
{
    // The three kinds of damage must be told apart in the message: a real base with its end gone,
    // an empty file, and 8192 bytes that do not begin with SQLite's header.
    const struct {
        const char* what;
        std::function<void(const QString& file)> damage;
        const char* says;
    } cases[] = {
        {"cut short", [](const QString& f) { QFile(f).resize(QFile(f).size() / 2); }, "повреждена"},
        {"zero bytes", [](const QString& f) { QFile(f).resize(0); }, "пуста (0 байт)"},
        {"not a database", [](const QString& f) {
             QFile x(f);
             x.open(QIODevice::WriteOnly);
             x.write(QByteArray(8192, 'x'));
         }, "не является базой программы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dbDir()).removeRecursively();
        QDir().mkpath(dbDir());
        makeBases();
        const QString costing = baseFile(paths().NameBase);
        // Enough tables that half the file is a real loss.
        QStringList many;
        // Each table has at least one page of its own in SQLite, so 40 of them put pages that are
        // in use into the half that is cut off.
        for (int i = 0; i < 40; ++i) many << QStringLiteral("CREATE TABLE filler%1 (a TEXT)").arg(i);
        execOn(costing, many);
        c.damage(costing);
        // Read after the damage is done: what must stay unchanged is the damaged file, so that it
        // can still be examined or repaired.
        const QByteArray before = [&] {
            QFile f(costing);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        int code = -1;
        EXPECT_EQ(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code), nullptr);
        EXPECT_EQ(code, 1);
        const auto b = boxes->take();
        ASSERT_EQ(b.size(), 1);
        EXPECT_TRUE(b[0].text.contains(costing)) << b[0].text.toStdString();
        EXPECT_TRUE(b[0].text.contains(QString::fromUtf8(c.says))) << b[0].text.toStdString();
        EXPECT_EQ(b[0].title, "Трапезар");
        EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
        QFile after(costing);
        after.open(QIODevice::ReadOnly);
        EXPECT_EQ(after.readAll(), before) << "the file was written";
        Release_Copy_Lock();
    }
}

TEST_F(StartupTest, ABaseAnotherProgramHoldsIsWaitedForThenReported)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(costing.toUtf8().constData(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first read or write
    // and hold nothing yet.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A short wait keeps the test quick. The time is checked against 600 to leave room for timer
    // error, and the message says 0 seconds because 700 ms is given in whole seconds.
    Base_Wait_Ms() = 700;
    QElapsedTimer took;
    took.start();
    int code = -1;
    EXPECT_EQ(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code), nullptr);
    EXPECT_GE(took.elapsed(), 600);
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"База " + costing + " занята другой программой: за 0 с она её не освободила.",
                                                        "Закройте программу, которая с ней работает, и запустите Трапезар снова."})});
    // Released within the wait, it is simply used.
    Release_Copy_Lock();
    Base_Wait_Ms() = 5000;
    // Main blocks this thread while it waits, so the lock has to be released from another one. 300
    // ms is well within the 5000 allowed, and the join comes before the close so that the
    // connection is not closed while COMMIT runs.
    std::thread release([&] {
        QThread::msleep(300);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    release.join();
    sqlite3_close(other);
    // The wait is shared by the whole process, so a long one is left for the tests that follow.
    Base_Wait_Ms() = 10000;
    EXPECT_NE(w, nullptr);
}

TEST_F(StartupTest, AReadOnlyBaseEndsStartUp)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    QFile::setPermissions(costing, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Root may write anything: an immutable file stands for a read-only disk then.
    const bool root = ::geteuid() == 0;
    // Permission bits do not stop root, but the immutable flag does. Setting it can fail, for
    // example on a file system without such flags, and then there is nothing to test.
    if (root && QProcess::execute("chattr", {"+i", costing}) != 0) GTEST_SKIP() << "root, and no chattr here";
    int code = -1;
    const auto w = Main({"/DIR:" + basesDir()}, tempPath("prog"), &code);
    // Undone before any check, and in this order: while the flag is set, the permissions cannot be
    // changed back and the temporary folder cannot be removed.
    if (root) QProcess::execute("chattr", {"-i", costing});
    QFile::setPermissions(costing, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(boxes->takeTexts(), QStringList{crLines({"База " + costing + " доступна только для чтения.",
                                                        "Дайте право на запись в файл и в его папку и запустите Трапезар снова."})});
}

TEST_F(StartupTest, MenuTemplateOptions)
{
    Load_Menu_Template();
    EXPECT_EQ(menuTemplate().firstRow, 10);
    EXPECT_EQ(menuTemplate().priceCol, 10);
    EXPECT_TRUE(menuTemplate().boldGroups);
    settings::keys::FirstRow.save(12);
    settings::keys::BoldGroups.save(false);
    // Settings reach menuTemplate() through this call, so it is repeated after saving. Before,
    // with nothing stored, it gave the defaults 10, 10 and true.
    Load_Menu_Template();
    EXPECT_EQ(menuTemplate().firstRow, 12);
    EXPECT_FALSE(menuTemplate().boldGroups);
}

TEST_F(StartupTest, AnOffsetThatReadsNoDishIsSaidOnceWithTheOneThatFits)
{
    makeBases();
    // Recipes coded at offset 100, the setting saying 0.
    const QString dishes = baseFile(paths().NameBlBase);
    // Only the columns the program reads (a recipe table without l4 to l12 opens).
    execOn(dishes, {"CREATE TABLE bl_001 (l1 TEXT, l2 TEXT, l3 TEXT, l13 TEXT, l14 TEXT, l15 TEXT, l16 TEXT, l17 TEXT, l18 TEXT, l19 TEXT, l20 TEXT, l21 TEXT)",
                    "INSERT INTO Base_ID (BD_Name, BD_Table) VALUES ('Сборник', 'bl_001')"});
    // Code_Str codes with the offset in force at the time, so all texts are made at 100 before it
    // goes back to 0. The stored recipes and the setting then disagree.
    recipe::setCodingOffset(100);
    const QString name = recipe::Code_Str("Щи"), zero = recipe::Code_Str("0"), bld = recipe::Code_Str("bld"), pro = recipe::Code_Str("pro");
    recipe::setCodingOffset(0);
    // One dish row and one product row, told apart by the label in l15, "bld" or "pro". The labels
    // are known words, so an offset at which they read correctly can be recognised, and here that
    // is 100.
    execOn(dishes, {QString("INSERT INTO bl_001 (l1, l2, l13, l15) VALUES ('%1', '%2', '%3', '%4')").arg(name, name, zero, bld),
                    QString("INSERT INTO bl_001 (l1, l14, l15) VALUES ('%1', '%1', '%2')").arg(name, pro)});
    settings::keys::Code_Offset.save(0);
    const QString question = crLines({"При смещении кодировки рецептур 0 (настройка «Code_Offset») в базах рецептур не читается ни одно блюдо,",
                                      "а их метки читаются при смещении 100.", "Использовать смещение 100?"});
    // No: kept, and not asked again.
    boxes->answer(prompts::No);
    int code = -1;
    std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    EXPECT_EQ(boxes->takeTexts(), QStringList{question});
    EXPECT_EQ(recipe::codingOffset(), 0);
    // The old window goes first, because w.reset(Main(...)) would run the whole new start while it
    // was still alive.
    w.reset();
    Release_Copy_Lock();
    w.reset(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    // The refusal is remembered in the settings, so a new start with the same mismatch stays
    // silent. Removing Code_Offset_Kept below brings the question back.
    EXPECT_TRUE(boxes->take().isEmpty());
    w.reset();
    Release_Copy_Lock();
    // Yes, once the choice is asked again: the offset found is used and stored.
    settings::Reg_Del(settings::keys::Code_Offset.section, "Code_Offset_Kept");
    boxes->answer(prompts::Yes);
    w.reset(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    EXPECT_EQ(boxes->takeTexts(), QStringList{question});
    EXPECT_EQ(recipe::codingOffset(), 100);
    EXPECT_EQ(settings::keys::Code_Offset.get(), "100");
    // The offset is held for the whole process; left at 100 it would change how later tests code
    // and read recipes.
    recipe::setCodingOffset(0);
}

TEST_F(StartupTest, ADamagedPageOfTheYearsTablesIsFoundAfterTheWindowShowsAndNothingIsWrittenToIt)
{
    makeBases();
    const QString costing = baseFile(paths().NameBase);
    if (db::engine::onServer()) GTEST_SKIP() << "a server checks its own pages";
    // A first start brings the base up to date (its indexes made); then years of saved menus.
    {
        int code = -1;
        std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
        ASSERT_TRUE(w);
        w.reset();
        db::Init_DB();
        Release_Copy_Lock();
        // Drops what is known from the first start's page check, so that the next start looks at
        // the file as it is after the damage.
        db::engine::Forget_Later_Checks();
    }
    // 4000 rows fill far more than the 21 leaf pages that the choice of a page below relies on.
    execOn(costing, {"INSERT INTO \"Menu\" (\"NameBl\", \"Date\", \"ID_Real\", \"NameMenu\", \"FN\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM n WHERE i < 4000) SELECT 'Блюдо ' || i, '15.01.2024', 1, 'Основное меню', 'Продукт ' || i FROM n"});
    // dbstat lists the pages of each table. The 21st leaf of Menu holds only rows, so the schema
    // and the upper pages of the table stay readable and the start can succeed.
    const int page = scalarOn(costing, "SELECT pageno FROM dbstat WHERE name = 'Menu' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 20").toInt();
    const int size = scalarOn(costing, "PRAGMA page_size").toInt();
    // Guards the write below: an empty answer reads as 0, which would give a negative position,
    // and page 1 holds the file header, whose loss would stop the start itself.
    ASSERT_GT(page, 1);
    {
        QFile f(costing);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are counted from 1, so page n begins at (n - 1) * size: page 30 of 4096 bytes
        // begins at 118784. One full page is overwritten, and the file keeps its length.
        f.seek(qint64(page - 1) * size);
        f.write(QByteArray(size, '\x5a'));
    }
    const QByteArray before = [&] {
        QFile f(costing);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // The start does not read the years' pages: the window shows; the check that follows says it.
    int code = -1;
    std::unique_ptr<mdiMain> w(Main({"/DIR:" + basesDir()}, tempPath("prog"), &code));
    ASSERT_TRUE(w);
    QStringList said;
    // The timer starts on the first pass, inside the condition. qWait runs the event loop, without
    // which a box raised by the later check could not appear; the loop ends at the first box or
    // after 20 seconds.
    for (QElapsedTimer t; said.isEmpty() && (t.isValid() || (t.start(), true)) && t.elapsed() < 20000;) {
        QTest::qWait(50);
        said = boxes->takeTexts();
    }
    ASSERT_EQ(said.size(), 1);
    // The empty last element puts a line break at the end of the expected beginning; the details
    // of the damage that follow it are not compared.
    EXPECT_TRUE(said[0].startsWith(crLines({"База " + costing + " повреждена: её страницы не читаются целиком.",
                                            "Восстановите её из резервной копии. Файл не изменён.", ""})))
        << said[0].toStdString();
    // Nothing goes into it: a write is refused with the same words, the file stays as it was.
    {
        // Asking for a write transaction is itself refused, before any statement runs, so code
        // must test active() and not wait for a later error.
        db::Transaction tx(db::Base::Costing, db::Transaction::Write);
        EXPECT_FALSE(tx.active());
        EXPECT_EQ(tx.error().description, db::engine::Damaged_Message(costing));
    }
    EXPECT_EQ(Save_Dishes_In_Reg("Борщ"), QString());
    EXPECT_EQ(boxes->takeTexts().size(), 1); // the register says it did not record the costing
    // Gives a repeated report time to arrive; checking at once would pass even if a second box
    // were on its way.
    QTest::qWait(300);
    EXPECT_TRUE(boxes->take().isEmpty()); // said once
    w.reset();
    // The window and the connections are closed before the comparison, so anything written on
    // closing would be caught too.
    db::Init_DB();
    QFile f(costing);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    Release_Copy_Lock();
}
