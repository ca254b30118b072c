#pragma once
// The pages of a base file read whole on a thread of their own. At start-up a base is
// checked in all its tables but those that grow with the years (saved menus, the card
// register), so the window shows at once however old the base; those are read here
// meanwhile. Nothing is written to a file before its check has ended: a write waits for it
// (with progress) and is refused with the damaged base's message when it found damage.
// Files only: a server checks its own pages.
//
// A file whose whole check found it whole and which was then closed cleanly (Stamp_Checked_Bases
// at the program's end, no journal left beside it) is not read whole at the next start while
// nothing has touched it since: its identity (device, inode, size, change and modification
// times) is kept in a stamp beside the settings. An unclean end, another program's write, a
// copy put back from a backup change it, and the file is read whole again; so is one whose
// last whole read is older than [Data] WholeCheckDays days.

#include "core/data/engine.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace db::engine {

// Whether the file's stamp stands: closed cleanly after a whole read found it whole, and
// touched by nothing since (nor too long ago).
bool Stamped_Whole(const QString& path);
// Starts the whole check of a base file (once per file; nothing on the server).
void Check_Later(const QString& path);
// What the check of a file has found so far.
struct LaterOutcome {
    bool running = false;
    bool damaged = false;
    QString detail; // the engine's words
};
LaterOutcome Later_Outcome(const QString& path);
// The files whose check has ended with damage since last asked, each once (to be said).
QStringList Newly_Damaged();
// Whether any check still runs.
bool Later_Checks_Running();
// The message for a base found damaged (the start-up check says the same).
QString Damaged_Message(const QString& path);
// True when db may be written: its file's check has ended and found it whole (waited for
// while it runs); false with the damaged base's message in e.
bool Writable(const QSqlDatabase& db, EngineError* e);
// In a write begun on db (under its lock): the store's month closes made anew from the
// ledger when the check found them apart from it, once a run. False with why in e.
bool Closes_Made(const QSqlDatabase& db, EngineError* e);
// Forgets every check (a test's next case; bases closed).
void Forget_Later_Checks();
// Waits for every check to end: called before the bases are closed at the end, so that the
// program's own connection, not a check's that only reads, is the last to let a file go and
// takes its log with it.
void Finish_Later_Checks();
// At a clean end, the bases closed: each file checked and found whole (or unchanged since
// it last was) is stamped as it is now.
void Stamp_Checked_Bases();
// Whether this run reads the file whole (false: its stamp said it is as a whole read left it).
bool Read_Whole(const QString& path);

} // namespace db::engine
