#pragma once
// The whole start-up sequence, from the second-copy question to the main window shown.

#include <QString>
#include <QStringList>

class mdiMain;
class QObject;

namespace startup {

// Answers the main window, shown maximised, or nullptr when the program is to end
// (exitCode then says how).
mdiMain* Main(const QStringList& arguments, const QString& programDir, int* exitCode);

// On the server: what other workstations change is told to the open windows (WindowEvents)
// while owner lives.
void Show_Changes_Elsewhere(QObject* owner);

} // namespace startup
