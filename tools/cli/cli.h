#pragma once
// The command line over the same settings and bases as the program: saved menus listed,
// a dish costed, the day's documents made, compositions and recipes read from files. It
// never waits for an answer: a question takes its default (or Yes with --yes), messages go
// to standard error in Russian, results to standard output.

#include <QString>
#include <QStringList>

namespace cli {

enum Exit {
    Done = 0,
    NothingToDo = 1,  // no saved menu for that day, say
    BadArguments = 2, // also a point, base, dish or file that is not there
    NoBase = 3,       // a base cannot be opened or written
    NoDocument = 4,   // LibreOffice missing or failing, a printer that refuses, a file not to be written
    NoOutput = 5,     // the result could not be written to standard output (closed, a full disk)
};

// Runs one command line (without the program's name); answers the exit code.
int Run(const QStringList& arguments, const QString& programDir);

// The help, in Russian.
QString Help();

} // namespace cli
