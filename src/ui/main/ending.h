#pragma once
// The end the system asks for (SIGTERM at logout or shutdown, SIGHUP when the terminal goes,
// SIGINT from it): the program closes as when its window is closed, the windows' settings
// kept and the bases, the documents' office and the second-copy lock let go, within a
// moment. Nobody may be there to answer: a question about unsaved work takes "No" (nothing is
// written unasked) and is written to standard error with every other box.

class QWidget;

namespace ending {

// From now on those signals close main (then the application). Once, before exec().
void closeOnSignals(QWidget* main);

} // namespace ending
