#pragma once
// The steps of start-up that need no window: the second-copy lock, the names in force,
// the bases checked, carried over from Jet files, opened and brought up to date.

#include "core/documents/menu_listing.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace startup {

// The layout of the menu listing is the listing's own (menu_listing.h); start-up reads it.
using docs::Load_Menu_Template;
using docs::MenuTemplate;
using docs::menuTemplate;

// The per-user lock that tells a second running copy; held until the program ends.
QString lockFile();
// Step 1: true when no other copy runs or the user lets this one go on.
bool Second_Copy_Allowed();
// Lets the lock go (the end of a run; tests start each case without it).
void Release_Copy_Lock();

// The bases folder: from the settings, else the program's own TP_Bases where there is
// one (a copy carried on a stick), else the user's own under the data folder.
void Load_Paths(const QString& programDir);
// $XDG_DATA_HOME/Трапезар/TP_Bases (~/.local/share/… by default).
QString User_Bases_Dir();
// Where the installed program keeps what it ships (the demo source and the templates):
// <program>/../share/trapezar.
QString Shared_Data_Dir(const QString& programDir);
// On the first start in the user's own bases folder, with no base in it: the demo bases
// and the templates are made there. Answers what was made ("" for nothing), or false
// with why in *error.
bool Make_First_Bases(const QString& programDir, QString* made, QString* error);
void Parse_Cmd(const QStringList& arguments, const QString& programDir);
// With a server named in the settings ([Server]), the bases are on it: it is put in force
// and reached, asking the password when libpq finds none (never stored). Without the
// section nothing changes. False (after saying why) ends start-up.
bool Connect_Server();
bool Check_Bases();
// Carries the bases still in the older program's Jet files over into bases of ours,
// with a progress window and one message naming what became what.
bool Import_Old_Bases();
void Upgrade_Menu_Table();
void Init_Menu_Names();

// Every configured base can be worked in: not empty, a base that reads whole, writable,
// not held by another program beyond a bounded wait, with the tables the settings name and
// every known table as the program reads it. The first that is not is named in one
// message, with its cause and what to do (also on standard error); false ends start-up.
bool Check_Base_Files();
// The tables part of it: a table the settings name and the base lacks (the setting named), a
// table whose columns are not as any version of the program made them (a damaged base).
bool Check_Base_Tables();
// Waits for the whole checks of the base files started at start-up and answers the message of
// the first base they found damaged (empty when none): a command line's last word.
QString Later_Damage();
// How long start-up waits for a base another program holds, in milliseconds.
int& Base_Wait_Ms();

// While the costing base's pages are read after the window shows: damage found is said at
// once, in one message, whatever the user is doing (a timer of owner's; an event loop runs).
void Watch_Later_Checks(QObject* owner);

// Opens the three bases as connections 1 (costing), 2 (products) and 3 (dish bases),
// and brings the costing base up to the columns and tables this version keeps.
void Open_Bases();

} // namespace startup
