#pragma once
// The start-up sequence: from the second-copy question to the main window shown.

#include <QString>
#include <QStringList>

class mdiMain;

namespace startup {

// The layout of the menu listing, read once at start-up.
struct MenuTemplate {
    int firstRow = 10;
    int firstCol = 1;
    int nameCol = 2;
    int outCol = 9;
    int priceCol = 10;
    bool boldGroups = true;
};
MenuTemplate& menuTemplate();

// The per-user lock that tells a second running copy; held until the program ends.
QString lockFile();
// Step 1: true when no other copy runs or the user lets this one go on.
bool Second_Copy_Allowed();
// Lets the lock go (the end of a run; tests start each case without it).
void Release_Copy_Lock();

void Load_Paths(const QString& programDir);
void Parse_Cmd(const QStringList& arguments, const QString& programDir);
bool Check_Bases();
// Carries the bases still in the older program's Jet files over into bases of ours,
// with a progress window and one message naming what became what.
bool Import_Old_Bases();
void Load_Menu_Template();
void Upgrade_Menu_Table();
void Init_Menu_Names();

// The whole sequence. Answers the main window, shown maximised, or nullptr when the
// program is to end (exitCode then says how).
mdiMain* Main(const QStringList& arguments, const QString& programDir, int* exitCode);

} // namespace startup
