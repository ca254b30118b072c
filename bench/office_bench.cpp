// Twenty calculation cards of 30 lines in one command, written into real LibreOffice
// (headless), against the floor: the same cells by bare UNO calls into the same template,
// plain values a rectangle at a time.
#include "bench_support.h"
#include "core/app/spreadsheet.h"
#include "ui/menu/menu_window.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/start/startup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>


// The menu the benchmarks compose and read, as the window or the command line owns one.
Menu& benchMenu()
{
    // Built on the first call, so it does not depend on the initialisation order of other globals;
    // each later call returns the same object.
    static Menu menu;
    return menu;
}

namespace {

// Both start far above a real time so that the first std::min takes the measurement; after the
// repetitions each holds the fastest run, and main divides one by the other.
double g_ours = 1e300, g_floor = 1e300; // ms

// Must match the struct in bench/lo_floor.cpp field for field: the array crosses to a function
// found by name, where no compiler compares the two layouts. The kinds are 1 number, 2 text, 3
// formula.
struct trapezar_lo_cell {
    int row, col, kind;
    double number;
    const char* text;
    int bold, italic;
};
using Replay = int (*)(docs::Spreadsheet*, const char*, const trapezar_lo_cell*, int, const char* const*, int);

constexpr int Cards = 20, Lines = 30;
QString g_module;
std::unique_ptr<frmMenu> g_window;

void makeMenu()
{
    Menu_Names() = {"Основное меню"};
    benchMenu().reset();
    for (int d = 1; d <= Cards; ++d) {
        // While lines is fresh, index 1 is used without growing; otherwise grow() supplies the
        // index. The dish keeps it as text in ID, and its thirty lines go under the same index.
        const int id = benchMenu().lines.isFresh() ? 1 : benchMenu().lines.grow();
        clsProds& dish = benchMenu().rations.ration(1).bludo().Add()->prods();
        dish.FullName = QString("Блюдо %1").arg(d);
        dish.ID = QString::number(id);
        dish.SV = 10;
        for (int l = 1; l <= Lines; ++l) {
            clsProds& line = benchMenu().lines.at(id).Add()->prods();
            line.FullName = QString("Продукт %1").arg(l);
            line.Brutto = 0.01 * l;
            line.En = 0.37 * l;
            line.NameND = dish.FullName;
            line.Num_Norm = QString::number(d);
            line.Num_In_Base = 1;
            line.out = "250";
        }
    }
}

// Both benchmarks go through this one routine, so the recorded cells come from the same calls as
// the timed ones, cards К-1 to К-20.
void cards()
{
    for (int d = 1; d <= Cards; ++d) g_window->Preview_Calc(d, QDate(2024, 1, 15), 10, QString("К-%1").arg(d));
}

void BM_Cards(benchmark::State& state)
{
    docs::Excel_Start(); // a fresh office each time, as the floor gets
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        cards();
        // Nanoseconds divided by 1e6 give milliseconds: 750000000 ns is 750 ms.
        g_ours = std::min(g_ours, double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["cards"] = Cards;
}

// Works in three steps: the cards run once against a recorder, the recording is flattened into
// plain arrays, and only the replay of those arrays in the real office is timed.
void BM_CardsFloor(benchmark::State& state)
{
    // The cells of the same twenty cards, taken from a recording of them.
    const docs::Factory real = docs::setFactory({});
    // Declared outside the factory because the factory and every Swap refer to it, and its
    // workbooks are read after the recording application has been replaced.
    docs::RecordingSheet recording;
    // The factory must give away a sheet it no longer owns, while the recording has to stay here
    // to be read; this forwards the calls to it through a pointer it does not own.
    struct Swap : docs::Spreadsheet {
        docs::RecordingSheet* r;
        bool Open(const QString& f, docs::Failure* e) override { return r->Open(f, e); }
        bool Range_Value(const QString& a, const QVariant& v, docs::Failure* e) override { return r->Range_Value(a, v, e); }
        bool Range_Bold(const QString& a, bool on, docs::Failure* e) override { return r->Range_Bold(a, on, e); }
        bool Cells_Value(int row, const QString& c, const QVariant& v, docs::Failure* e) override { return r->Cells_Value(row, c, v, e); }
        bool Cells_Bold(int row, const QString& c, bool on, docs::Failure* e) override { return r->Cells_Bold(row, c, on, e); }
        bool Cells_Italic(int row, const QString& c, bool on, docs::Failure* e) override { return r->Cells_Italic(row, c, on, e); }
        QString Cells_Address(int row, const QString& c, docs::Failure* e) override { return r->Cells_Address(row, c, e); }
        bool Select(const QString& a, docs::Failure* e) override { return r->Select(a, e); }
        bool Border_Outline(docs::Failure* e) override { return r->Border_Outline(e); }
        bool Border_Rows(docs::Failure* e) override { return r->Border_Rows(e); }
        void Visible() override {}
    };
    // Preview_Calc writes to docs::Application(): record through a swapped-in application.
    docs::setFactory([&recording](QString*) {
        auto s = std::make_unique<Swap>();
        s->r = &recording;
        return std::unique_ptr<docs::Spreadsheet>(std::move(s));
    });
    // Comes after setFactory so that the cards reach the recorder, just as the later start follows
    // the return of the real factory.
    docs::Excel_Start();
    cards();
    docs::setFactory(real);
    docs::Excel_Start(); // the real office again, for the floor

    QList<QList<trapezar_lo_cell>> all;
    // Owns the UTF-8 bytes that the cells' text pointers refer to, so it must live until the last
    // replay; ranges does the same for the outlined addresses.
    QList<QList<QByteArray>> texts;
    QList<QList<QByteArray>> ranges;
    for (const auto& wb : recording.workbooks) {
        QList<trapezar_lo_cell> cells;
        QList<QByteArray> t;
        for (auto it = wb.cells.begin(); it != wb.cells.end(); ++it) {
            int row = 0, col = 0;
            docs::parseAddress(it.key(), &row, &col);
            t.append(it->value.toString().toUtf8());
        }
        texts.append(t);
        int i = 0;
        // Walks the map in the same order as the pass above, so i picks the text belonging to this
        // cell.
        for (auto it = wb.cells.begin(); it != wb.cells.end(); ++it, ++i) {
            int row = 0, col = 0;
            docs::parseAddress(it.key(), &row, &col);
            // Whatever is neither number nor formula is replayed as text. Number and text are both
            // filled in, but the replay reads just the one its kind calls for.
            const int kind = it->kind == docs::RecordingSheet::Cell::Number ? 1 : it->kind == docs::RecordingSheet::Cell::Formula ? 3 : 2;
            cells.append({row, col, kind, it->value.toDouble(), texts.last()[i].constData(), it->bold ? 1 : 0, it->italic ? 1 : 0});
        }
        all.append(cells);
        QList<QByteArray> r;
        for (const QString& o : wb.outlined) r.append(o.toUtf8());
        ranges.append(r);
    }
    QLibrary lib(g_module);
    auto replay = reinterpret_cast<Replay>(lib.resolve("trapezar_lo_replay"));
    // Kept in a variable because constData() points into it throughout the timed loop.
    const QByteArray templ = paths().templateFile("calc.xlt").toUtf8();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < all.size(); ++c) {
            // Holds only pointers into ranges[c], in the array form that the replay's C interface
            // takes.
            std::vector<const char*> r;
            for (const QByteArray& b : ranges[c]) r.push_back(b.constData());
            replay(docs::Application(), templ.constData(), all[c].constData(), int(all[c].size()), r.data(), int(r.size()));
        }
        g_floor = std::min(g_floor, double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["cards"] = Cards;
    // Counts the first card alone, not all twenty; value(0) gives an empty list, hence 0, when
    // nothing was recorded.
    state.counters["cells"] = double(all.value(0).size());
}

// One command of twenty cards on a fresh office, repeated.
BENCHMARK(BM_Cards)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
// The office is started outside the timed loop, so a fresh one comes with each repetition, not
// each iteration; hence one iteration, repeated three times.
BENCHMARK(BM_CardsFloor)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before anything starts the office, so that the first start already finds it.
    qputenv("TRAPEZAR_OFFICE_HEADLESS", "1");
    BenchApp bench(argc, argv);
    QTemporaryDir& home = bench.home;
    startup::Load_Paths(home.path());
    // Replaces the folder just loaded, so templateFile looks for the templates in the temporary
    // home that the script below fills.
    paths().Bases_Dir = home.path();
    QProcess make;
    make.start("sh", {QStringLiteral(PROJECT_DIR "/scripts/make-templates.sh"), home.filePath("Шаблоны")});
    make.waitForFinished(120000);
    // The program's module built together with the floor's bare calls (bench/lo_floor.cpp).
    g_module = QCoreApplication::applicationDirPath() + "/libtrapezar_lo_floor.so";
    docs::setFactory(docs::officeFactory(g_module));
    QElapsedTimer t;
    t.start();
    QString why;
    // A trial start: without an office the run ends here with code 1, before a benchmark is
    // registered as run.
    if (!docs::Excel_Start(&why)) {
        qWarning("no office: %s", qPrintable(why));
        return 1;
    }
    printf("office started in %lld ms\n", t.elapsed());
    makeMenu();
    g_window = std::make_unique<frmMenu>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The best of the repetitions on both sides.
    std::printf("| %-40s | %9s | %9s | %6s | %-6s |\n", "work", "ours", "floor", "ratio", "goal");
    // The goal is printed, not enforced: 600 ms against 500 ms gives 1.20 and meets it, while a
    // higher ratio still exits with 0.
    std::printf("| %-40s | %6.0f ms | %6.0f ms | %6.2f | %-6s |\n", "20 cards of 30 lines in LibreOffice", g_ours, g_floor,
                g_ours / g_floor, "<= 1.2");
    // Being global, the window would otherwise outlive bench, which is local to main; it is
    // destroyed here while the application and the office still exist.
    g_window.reset();
    docs::Excel_Stop();
    return 0;
}
