#pragma once
// The one start-up sequence: the program, the command line, the tests' support and the
// benchmarks open the bases through it, each with the options that set them apart.

#include <QString>
#include <QStringList>

namespace startup {

struct Options {
    QStringList arguments;       // the command line: "/DIR:…" names the bases folder
    QString programDir;          // where the program lies (a TP_Bases beside it is used)
    bool askSecondCopy = true;   // the window asks before a second copy goes on; the command line never
    bool makeFirstBases = true;  // demo bases on the first start in the user's own folder
};

// Where start-up ended when it did not open the bases.
enum class Ended { Opened, SecondCopy, Server, FirstBases, NoBases, BaseFiles };

struct Opened {
    bool done = false;
    Ended ended = Ended::Opened;
    int exitCode = 0;       // what the program ends with when not done (0: the user chose to)
    QString message;        // said already through the prompts, except for NoBases, which the caller words
    QString firstBases;     // where demo bases were made on this start ("" none)
};

// Every step in order: the second-copy lock, the bases folder, the server, the first bases,
// the bases found or carried over from Jet files, each checked, opened, brought up to date,
// the menu names and the code offset read. Nothing is opened when a step fails.
Opened Open(const Options& options);

} // namespace startup
