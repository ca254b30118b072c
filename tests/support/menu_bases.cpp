/*
 * Builds the databases that menu and costing tests run on and opens them through the program's own
 * start-up. The small bases are created empty, given recipe tables and then filled by helpers that
 * each insert rows straight into a base file; the demo bases are imported from Jet files instead.
 * Both ways end in openAll(), which must succeed before a case uses the program's layer. Set-up
 * and tear-down also reset the coding offset and costing month, which outlive a single fixture.
 */
#include "support/menu_bases.h"

#include "core/data/server_copy.h"

#include "core/data/connection_layer.h"
#include "core/costing/costing.h"
#include "core/costing/recipe_coding.h"
#include "core/app/paths.h"
#include "core/data/engine.h"
#include "core/app/settings_store.h"
#include "core/start/open.h"
#include "core/start/startup.h"

#include <QFile>
#include <QFileInfo>

void MenuBases::SetUp()
{
    TestEnv::SetUp();
    recipe::setCodingOffset(0);
    setCostingMonth(0);
    Menu_Names() = {"Основное меню", "Диетическое меню", "Банкетное меню"};
    menu.reset();
}

void MenuBases::TearDown()
{
    setCostingMonth(0);
    recipe::setCodingOffset(0);
    TestEnv::TearDown();
}

void MenuBases::openSmallBases(const QStringList& tables, const QStringList& titles)
{
    makeBases();
    const Paths& p = paths();
    db::EngineError e;
    {
        // The inner block destroys this handle before the connection is closed by name below,
        // because Qt expects no live QSqlDatabase copy when a connection is removed.
        QSqlDatabase d = db::engine::open(baseFile(p.NameBlBase), "mk", &e);
        for (const QString& t : tables) ASSERT_TRUE(schema::createTable(d, {t, schema::recipe(), {}}, &e)) << e.description.toStdString();
        d.close();
    }
    db::engine::close("mk");
    // Each table is registered under the title at the same position; a table beyond the end of
    // titles gets an empty one.
    for (int i = 0; i < tables.size(); ++i)
        execOn(baseFile(p.NameBlBase),
               {QString("INSERT INTO \"Base_ID\" (\"BD_Name\", \"BD_Table\") VALUES ('%1', '%2')").arg(titles.value(i), tables[i])});
    openAll();
}

void MenuBases::openSmallKitchen()
{
    openSmallBases({"bl_001", "bl_002"}, {"Сборник рецептур", "Фирменные блюда"});
    pointOfSale("Столовая №1");
    pointOfSale("Буфет");
    unit(1, "кг", 1);
    // Values follow the column order in price(): products 1, 2 and 3 cost 80, 100 and 50. The
    // codes must match the product() calls and the first cell of each dish line.
    price("(1, 1, NULL, 80, NULL, 1), (2, 1, NULL, 100, NULL, 1), (3, 1, NULL, 50, NULL, 1)");
    product(1, "Картофель", 0);
    product(2, "Мясо", 0);
    product(3, "Капуста", 0);
    // Борщ costs 80 × 0.25 + 100 × 0.2 = 40 at its own output.
    dish("bl_001", "Борщ", "250/10", {{"1", "0,25", "0,2", "Картоф.", "Картофель"}, {"2", "0.2", "0.15", "Мясо", "Мясо говяжье"}});
    // By the same sum Щи costs 50 × 0.1 = 5, Каша 80 × 0.1 = 8 and Жаркое 100 × 0.3 = 30.
    dish("bl_001", "Щи", "250", {{"3", "0.1", "0.08", "Капуста", "Капуста свежая"}});
    dish("bl_001", "Каша", "200", {{"1", "0.1", "0.1", "Картоф.", "Картофель"}});
    dish("bl_002", "Жаркое", "300", {{"2", "0.3", "0.25", "Мясо", "Мясо говяжье"}});
}

void MenuBases::openAll()
{
    // As the command line opens them: no second-copy question, no demo bases; on a server,
    // the one in force, named in the settings as a workstation names it.
    if (db::engine::onServer()) {
        using namespace settings::keys;
        const db::engine::Server& s = db::engine::server();
        ServerHost.save(s.host);
        // Port 0 stands for none given and is saved as empty text rather than as "0".
        ServerPort.save(s.port ? QString::number(s.port) : QString());
        ServerDatabase.save(s.database);
        ServerUser.save(s.user);
        ServerSslMode.save(s.sslmode);
        ServerConnectTimeout.save(QString::number(s.connectTimeout));
        ServerStatementTimeout.save(QString::number(s.statementTimeout));
    }
    const startup::Opened opened = startup::Open({{QStringLiteral("/DIR:") + paths().Bases_Dir}, QFileInfo(basesDir()).path(), false, false});
    ASSERT_TRUE(opened.done) << opened.message.toStdString();
}

void MenuBases::openDemoBases()
{
    const QString jet = QStringLiteral(TEST_DATA_DIR "/jet");
    for (const char* f : {"db101.mdb", "db011.MDB", "bl_base.mdb"}) ASSERT_TRUE(QFile::copy(jet + "/" + f, dbDir() + "/" + f));
    // The Jet files become SQLite files first, whichever engine the case runs on.
    const db::engine::Server server = db::engine::server();
    db::engine::useServer({});
    // The result is held until the server is back in force: a failed ASSERT returns at once and
    // would otherwise leave the wrong engine set for later cases.
    const bool imported = startup::Import_Old_Bases();
    db::engine::useServer(server);
    ASSERT_TRUE(imported);
    // The message that the Jet files were carried over, the one start-up gives.
    const QStringList moved = boxes->takeTexts();
    // Exactly one message must have come, which also makes moved[0] below valid.
    ASSERT_EQ(moved.size(), 1);
    EXPECT_TRUE(moved[0].startsWith(crLines({"Базы прежней версии перенесены:", ""}))) << moved[0].toStdString();
    if (onServer()) {
        // On the server the bases are what the files became, copied as a kitchen moves them.
        QList<db::copy::Base> bases;
        for (const QString& f : {paths().NameBase, paths().dbProd, paths().NameBlBase})
            bases.append({baseFile(f), db::engine::schemaFor(f)});
        const db::copy::Outcome out = db::copy::Copy_To_Server(bases);
        ASSERT_TRUE(out.ok) << out.reason.toStdString();
    }
    openAll();
}

// Takes one or more whole parenthesised rows, comma-separated, and puts them into the statement
// unchanged.
void MenuBases::price(const QString& values)
{
    execOn(baseFile(paths().NameBase), {"INSERT INTO dt102 (\"KodProd\", \"ID_Sel\", \"ID_Real\", \"Price\", \"Nac\", \"EdI\") VALUES " + values});
}

void MenuBases::unit(int id, const QString& name, double koef)
{
    // arg() writes the double with a decimal point whatever the default locale, so 0.001 stays
    // valid SQL under the Russian one.
    execOn(baseFile(paths().NameBase), {QString("INSERT INTO dt105 (\"ID\", \"Pref\", \"Koef\") VALUES (%1, '%2', %3)").arg(id).arg(name).arg(koef)});
}

void MenuBases::pointOfSale(const QString& name)
{
    execOn(baseFile(paths().NameBase), {QString("INSERT INTO dt103 (l1) VALUES ('%1')").arg(name)});
}

// Cells pair with the columns by position, so a row needs all ten. Only the word "null" becomes
// NULL; an empty string is still coded and stored as text.
void MenuBases::recipeRow(const QStringList& cells, const QString& table)
{
    static const QStringList cols{"l1", "l2", "l3", "l13", "l14", "l15", "l17", "l18", "l20", "l21"};
    QStringList values;
    for (const QString& c : cells) values.append(c == "null" ? "NULL" : "'" + recipe::Code_Str(c) + "'");
    execOn(baseFile(paths().NameBlBase), {"INSERT INTO " + table + " (" + cols.join(',') + ") VALUES (" + values.join(',') + ")"});
}

// The header row goes in first, marked "bld" in l15, then one "pro" row per product; all share the
// dish name in l1. Each line must have its five cells.
void MenuBases::dish(const QString& table, const QString& name, const QString& out, const QList<QStringList>& lines)
{
    recipeRow({name, out, "null", "0", "null", "bld", "null", "null", "null", "null"}, table);
    for (const QStringList& l : lines) recipeRow({name, "null", "null", "", l[0], "pro", l[1], l[2], l[3], l[4]}, table);
}

void MenuBases::product(int kod, const QString& name, int seasonal, const QString& monthValues)
{
    QString cols = "\"Код\", \"Имя\", \"Имя2\", l72, \"Out\"";
    QString vals = QString("%1, '%2', '%2', %3, 100").arg(kod).arg(name).arg(seasonal);
    // Empty parts are dropped, so values close up: "5,,7" fills Потери1 with 5 and Потери2 with 7.
    // With no values, no loss column is named.
    const QStringList months = monthValues.split(',', Qt::SkipEmptyParts);
    for (int m = 0; m < months.size(); ++m) {
        cols += QString(", \"Потери%1\"").arg(m + 1);
        vals += ", " + months[m];
    }
    execOn(baseFile(paths().dbProd), {"INSERT INTO dt010 (" + cols + ") VALUES (" + vals + ")"});
}

// The index is the dish's id in the line arrays, not its place in the variant. Costs are added
// unrounded, with no portions or markup; for Борщ that is 20 + 20 = 40, and a dish without lines
// gives 0.
double MenuBases::rawCost(int index)
{
    double sum = 0;
    for (const BludoRef& b : dayMenu().lines.at(index)) sum += b->prods().En;
    return sum;
}
