#pragma once
// The whole start-up sequence, from the second-copy question to the main window shown.

#include <QString>
#include <QStringList>

class mdiMain;

namespace startup {

// Answers the main window, shown maximised, or nullptr when the program is to end
// (exitCode then says how).
mdiMain* Main(const QStringList& arguments, const QString& programDir, int* exitCode);

} // namespace startup
