#pragma once
// The commands of the command line as one table: each one's name, parameters, help and
// handler. The parser, the help and the tests of the manual pages read it; a command is
// added here and in a file of its own.

#include "common.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace cli {

struct Command {
    QString name;
    QString usage;      // its parameters as the help and the manual pages write them
    QString summary;    // what it does, lines of the help
    QStringList valued; // the options that take a value
    QStringList flags;  // the options that take none
    int files = 0;      // how many file names follow the command
    std::function<int(const Args&)> run;
};

const QList<Command>& Commands();
const Command* Find(const QString& name);

// The commands that share one usage and summary, written as one line: "cards | op1 | listing
// --date ДАТА …", with that summary; in the table's order.
struct Synopsis {
    QString line;
    QString summary;
};
QList<Synopsis> Synopses();

// The handlers, a file each.
int Menus(const Args& a);
int Cost(const Args& a);
int Cycle(const Args& a);
int Norms(const Args& a);
int Month(const Args& a);
int Transfer(const Args& a);
int Invoice(const Args& a);
int Order(const Args& a);
int Count(const Args& a);
int WriteOff(const Args& a);
int Founder(const Args& a);
int School(const Args& a);
int Document(const Args& a); // cards, op1, listing, requisition
int Balances(const Args& a);
int ImportCompositions(const Args& a);
int ImportRecipes(const Args& a);

} // namespace cli
