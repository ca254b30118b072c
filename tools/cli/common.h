#pragma once
// What every command of the command line shares: the parsed arguments, the refusal of a
// bad one, the two streams, the date and point arguments read as a user types them.

#include "cli.h"

#include "core/model/reference_lists.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct Menu;

namespace cli {

extern const QString Title;

// A message on standard error, in the program's words.
void err(const QString& text);
// A result on standard output; a result that could not be written is remembered.
void out(const QString& text);
bool outFailed();

struct Args {
    QString command;
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList files;
    QString value(const QString& name) const { return values.value(name); }
    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
    bool yes = false; // --yes: questions answered Yes, proposals taken
};

struct Refused {
    QString why;
};


// A date argument: ДД.ММ.ГГГГ, ГГГГ-ММ-ДД, today, tomorrow or next-school-day; an invalid
// date when it is not required and not given.
QDate dateOf(const Args& a, const QString& name, bool required = true);
// A point of sale by its name (case aside) or its code; with one point only, it may go unsaid.
std::optional<lists::Point> pointOf(const Args& a, bool required);
// The same of another option naming a point ("from", "to").
std::optional<lists::Point> pointOf(const Args& a, const QString& option, bool required);
QString pointsText(const QList<lists::Point>& points);
QString money(double v);
// The saved menu of the day read into menu; false (said) when there is none.
bool readDay(Menu& menu, const QDate& day, const lists::Point& point);
// The office, started without a window; false (said) when it cannot be.
bool startOffice();

} // namespace cli
