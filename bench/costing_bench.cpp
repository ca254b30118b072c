// Costing a dish of 30 product lines on file bases of realistic size, against the floor:
// the same lookups as bare prepared statements on the same files plus the register insert.
#include "bench_support.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/costing/costing.h"
#include "ui/menu/frm_menu.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/startup.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>
#include <random>

namespace {

constexpr int Lines = 30;

void exec(const QString& file, const QStringList& sql)
{
    db::EngineError e;
    {
        QSqlDatabase d = db::engine::open(file, "bench", &e);
        QSqlQuery q(d);
        q.exec("BEGIN");
        for (const QString& s : sql)
            if (!q.exec(s)) qFatal("%s", qPrintable(s));
        q.exec("COMMIT");
        d.close();
    }
    db::engine::close("bench");
}

// A bases folder with the given number of products, one supply row and one point rule each.
struct Bases {
    QTemporaryDir dir;
    int products;
    explicit Bases(int n) : products(n)
    {
        startup::Load_Paths(dir.path());
        Paths& p = paths();
        p.Bases_Dir = dir.path();
        QDir().mkpath(dir.filePath("DB"));
        db::EngineError e;
        schema::createBase(db::engine::baseFileFor(p.baseFile(p.NameBase)), schema::Base::Costing, p, {}, &e);
        schema::createBase(db::engine::baseFileFor(p.baseFile(p.dbProd)), schema::Base::Products, p, {}, &e);
        schema::createBase(db::engine::baseFileFor(p.baseFile(p.NameBlBase)), schema::Base::DishCatalogue, p, {"bl_001"}, &e);
        QStringList costing{"INSERT INTO dt105 (ID, Pref, Koef) VALUES (1, 'кг', 1), (2, 'г', 0.001)"};
        QStringList prods;
        for (int k = 1; k <= n; ++k) {
            costing << QString("INSERT INTO dt102 (KodProd, ID_Sel, Price, Nac, EdI) VALUES (%1, %2, %3, 10, %4)")
                           .arg(k).arg(1 + k % 3).arg(10 + k % 500).arg(1 + k % 2)
                    << QString("INSERT INTO dt102 (KodProd, ID_Sel, ID_Real, Nac) VALUES (%1, NULL, 1, 15)").arg(k);
            prods << QString("INSERT INTO dt010 (\"Код\", \"Имя\", \"Имя2\", l72, Out, \"Потери1\", \"Потери7\") "
                             "VALUES (%1, 'Продукт %1', 'Продукт номер %1', %2, 90, 75, 80)")
                         .arg(k).arg(k % 4 == 0 ? 1 : 0);
        }
        exec(db::engine::baseFileFor(p.baseFile(p.NameBase)), costing);
        exec(db::engine::baseFileFor(p.baseFile(p.dbProd)), prods);
        using recipe::Code_Str;
        QStringList recipes{"INSERT INTO Base_ID (BD_Name, BD_Table) VALUES ('Сборник', 'bl_001')"};
        std::mt19937 gen(1);
        // Some other dishes around the one costed, as a real base has.
        for (int d = 0; d < 200; ++d) {
            const QString name = Code_Str(d == 100 ? QString("Рагу овощное") : QString("Блюдо %1").arg(d));
            recipes << QString("INSERT INTO bl_001 (l1, l2, l13, l15) VALUES ('%1', '%2', '%3', '%4')")
                           .arg(name, Code_Str("250/50"), Code_Str("0"), Code_Str("bld"));
            for (int l = 0; l < Lines; ++l)
                recipes << QString("INSERT INTO bl_001 (l1, l14, l15, l17, l18, l20, l21) VALUES ('%1', '%2', '%3', '%4', '%5', '%6', '%7')")
                               .arg(name, Code_Str(QString::number(1 + gen() % n)), Code_Str("pro"), Code_Str("0,12"),
                                    Code_Str("0.1"), Code_Str("Прод."), Code_Str("Продукт"));
        }
        exec(db::engine::baseFileFor(p.baseFile(p.NameBlBase)), recipes);
        startup::Open_Bases();
    }
    ~Bases() { db::Init_DB(); }
};

std::map<int, std::unique_ptr<Bases>>& bases()
{
    static std::map<int, std::unique_ptr<Bases>> b;
    return b;
}
Bases& basesOf(int n)
{
    auto it = bases().find(n);
    if (it != bases().end()) return *it->second;
    bases().clear(); // one set of bases open at a time
    return *bases().emplace(n, std::make_unique<Bases>(n)).first->second;
}

void BM_Costing(benchmark::State& state)
{
    basesOf(int(state.range(0)));
    recipe::setCodingOffset(0);
    Menu_Names() = {"Основное меню"};
    Reset_Menu();
    int added = 0;
    for (auto _ : state) {
        double out = 100;
        Add_Bludo_To_Menu("Рагу овощное", "bl_001", out, 1, 1, "");
        if (++added % 500 == 0) Reset_Menu();
    }
}

// The same reads and the one insert, straight through SQLite.
void BM_Floor(benchmark::State& state)
{
    basesOf(int(state.range(0)));
    const Paths& p = paths();
    sqlite3 *costing = nullptr, *products = nullptr, *dishes = nullptr;
    sqlite3_open(db::engine::baseFileFor(p.baseFile(p.NameBase)).toUtf8(), &costing);
    sqlite3_open(db::engine::baseFileFor(p.baseFile(p.dbProd)).toUtf8(), &products);
    sqlite3_open(db::engine::baseFileFor(p.baseFile(p.NameBlBase)).toUtf8(), &dishes);
    auto prep = [](sqlite3* d, const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(d, sql, -1, &s, nullptr) != SQLITE_OK) qFatal("%s: %s", sql, sqlite3_errmsg(d));
        return s;
    };
    sqlite3_stmt* header = prep(dishes, "SELECT l1, l3, l2 FROM bl_001 WHERE l1 = ? AND l2 <> '' AND l13 = ?");
    sqlite3_stmt* rows = prep(dishes, "SELECT l2, l3, l14, l16, l17, l18, l20, l21 FROM bl_001 WHERE l1 = ? AND substr(l15, 1, 12) = ?");
    sqlite3_stmt* base = prep(dishes, "SELECT BD_Name FROM Base_ID WHERE BD_Table = ?");
    sqlite3_stmt* supply = prep(costing, "SELECT Price, Nac, EdI FROM dt102 WHERE KodProd = ? AND ID_Sel > 0");
    sqlite3_stmt* unit = prep(costing, "SELECT Koef FROM dt105 WHERE ID = ?");
    sqlite3_stmt* rule = prep(costing, "SELECT Nac FROM dt102 WHERE ID_Real = ? AND KodProd = ?");
    sqlite3_stmt* season = prep(products, "SELECT l72, \"Потери1\" FROM dt010 WHERE \"Код\" = ? LIMIT 1");
    sqlite3_stmt* regRows = prep(costing, "SELECT * FROM \"Реестр_Калькуляций\" WHERE \"Имя_Карты\" = ? COLLATE NOCASE");
    sqlite3_stmt* regAdd = prep(costing, "INSERT INTO \"Реестр_Калькуляций\" (\"Имя_Карты\", \"Дата\", \"Код_Карты\", \"Код_Калькуляции\") VALUES (?, ?, 1, 1)");
    const QByteArray name = recipe::Code_Str("Рагу овощное").toUtf8(), zero = recipe::Code_Str("0").toUtf8(),
                     pro = recipe::Code_Str("pro").toUtf8();
    auto run = [](sqlite3_stmt* s) {
        while (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(s, 0));
        sqlite3_reset(s);
    };
    for (auto _ : state) {
        sqlite3_bind_text(header, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(header, 2, zero, -1, SQLITE_STATIC);
        run(header);
        sqlite3_bind_text(rows, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(rows, 2, pro, -1, SQLITE_STATIC);
        std::vector<int> codes;
        while (sqlite3_step(rows) == SQLITE_ROW)
            codes.push_back(recipe::Set_Str(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)))).toInt());
        sqlite3_reset(rows);
        sqlite3_bind_text(base, 1, "bl_001", -1, SQLITE_STATIC);
        run(base);
        for (int kod : codes) {
            sqlite3_bind_int(supply, 1, kod);
            run(supply);
            sqlite3_bind_int(unit, 1, 1);
            run(unit);
            sqlite3_bind_int(rule, 1, 1);
            sqlite3_bind_int(rule, 2, kod);
            run(rule);
            sqlite3_bind_int(season, 1, kod);
            run(season);
        }
        sqlite3_bind_text(regRows, 1, "Рагу овощное", -1, SQLITE_STATIC);
        run(regRows);
        sqlite3_bind_text(regAdd, 1, "Рагу овощное", -1, SQLITE_STATIC);
        sqlite3_bind_text(regAdd, 2, "2026-12-22 10:00:00", -1, SQLITE_STATIC);
        run(regAdd);
    }
    for (sqlite3_stmt* s : {header, rows, base, supply, unit, rule, season, regRows, regAdd}) sqlite3_finalize(s);
    for (sqlite3* d : {costing, products, dishes}) sqlite3_close(d);
}

// A menu of 200 dishes over three variants, composed in the window as a user does it
// (the tree rebuilt after every add), then saved and loaded back.
struct MenuRun {
    std::unique_ptr<frmMenu> w;
    MenuRun()
    {
        basesOf(1000);
        recipe::setCodingOffset(0);
        exec(db::engine::baseFileFor(paths().baseFile(paths().NameBase)), {"INSERT INTO dt103 (l1) VALUES ('Столовая')"});
        Menu_Names() = {"Основное меню", "Диетическое меню", "Банкетное меню"};
        w = std::make_unique<frmMenu>();
        w->Form_Load();
        w->trvBl->Select(w->trvBl->NodeByKey("bbl00010001"));
    }
    void compose()
    {
        w->Clear_Menu(false);
        for (int d = 1; d <= 200; ++d) {
            w->trvBl->Select(w->trvBl->NodeByKey(QString("blu0001%1").arg(d, 4, 10, QChar('0'))));
            w->trvMenu->Select(w->trvMenu->NodeByKey(QString("mmn000%1").arg(1 + d % 3)));
            w->cmdAdd_Click();
        }
    }
};

void BM_MenuCompose(benchmark::State& state)
{
    MenuRun run;
    for (auto _ : state) run.compose();
    state.counters["dishes"] = 200;
}

void BM_MenuSave(benchmark::State& state)
{
    MenuRun run;
    run.compose();
    for (auto _ : state) run.w->Save_Menu();
    state.counters["rows"] = 200 * Lines;
}

// The floor of saving: the same rows as bare prepared inserts in one transaction.
void BM_MenuSaveFloor(benchmark::State& state)
{
    MenuRun run;
    run.compose();
    sqlite3* d = nullptr;
    sqlite3_open(db::engine::baseFileFor(paths().baseFile(paths().NameBase)).toUtf8(), &d);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(d,
                       "INSERT INTO Menu (KodProd, Out, NameBl, Kol, Price, Brutto, Netto, SN, FN, BaseName, Date, ID_Real, "
                       "Code_Dish, NameMenu, \"Реестр_Код\", \"Код_Карты\", \"Код_Калькуляции\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ins, nullptr);
    for (auto _ : state) {
        sqlite3_exec(d, "BEGIN IMMEDIATE; DELETE FROM Menu WHERE Date = '01.01.2000'", nullptr, nullptr, nullptr);
        for (int v = 1; v <= 3; ++v)
            for (const BludoRef& b : Menu_Rations().ration(v).bludo()) {
                const clsProds& dish = b->prods();
                const QByteArray name = dish.FullName.toUtf8();
                for (const BludoRef& l : Menu_Lines().at(dish.ID.toInt())) {
                    const clsProds& line = l->prods();
                    const QByteArray sn = line.ShortName.toUtf8(), fn = line.FullName.toUtf8(), base = line.ID.toUtf8();
                    int i = 1;
                    sqlite3_bind_int(ins, i++, line.Kod.toInt());
                    sqlite3_bind_double(ins, i++, dish.out.toDouble());
                    sqlite3_bind_text(ins, i++, name, -1, SQLITE_STATIC);
                    sqlite3_bind_double(ins, i++, dish.SV);
                    sqlite3_bind_double(ins, i++, line.En);
                    sqlite3_bind_double(ins, i++, line.Brutto);
                    sqlite3_bind_double(ins, i++, line.Netto);
                    sqlite3_bind_text(ins, i++, sn, -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, i++, fn, -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, i++, base, -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, i++, "01.01.2000", -1, SQLITE_STATIC);
                    sqlite3_bind_int(ins, i++, 1);
                    sqlite3_bind_null(ins, i++);
                    sqlite3_bind_text(ins, i++, "Основное меню", -1, SQLITE_STATIC);
                    sqlite3_bind_int(ins, i++, line.ID_MB);
                    sqlite3_bind_int(ins, i++, line.Num_Norm.toInt());
                    sqlite3_bind_int(ins, i++, line.Num_In_Base);
                    sqlite3_step(ins);
                    sqlite3_reset(ins);
                }
            }
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(ins);
    sqlite3_close(d);
    state.counters["rows"] = 200 * Lines;
}

void BM_MenuLoad(benchmark::State& state)
{
    MenuRun run;
    run.compose();
    run.w->Save_Menu();
    run.w->Load_Menu_Dates();
    run.w->cboMenu->setCurrentIndex(0);
    for (auto _ : state) run.w->cmdReadMenu_Click();
    state.counters["dishes"] = double(Menu_Rations().ration(1).bludo().Count() + Menu_Rations().ration(2).bludo().Count() +
                                      Menu_Rations().ration(3).bludo().Count());
}

BENCHMARK(BM_MenuCompose)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuSaveFloor)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuLoad)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Costing)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bases().clear();
    return 0;
}
