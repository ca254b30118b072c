#pragma once
// The demo bases, made from their text source (every table and cell in JSON): the three
// bases under BASES_DIR/DB and the templates folder. A base already there is left as it
// is, so a base a user has worked in is never replaced.

#include <QString>
#include <QStringList>

namespace demo {

// Makes the missing bases; made lists the files made. The recipe texts of the source are
// coded with codeOffset, stored in the settings when they hold no offset. False and error
// on the first failure; no half-made base is left behind.
bool Make_Demo_Bases(const QString& contentsFile, const QString& basesDir, const QString& codeOffset, QStringList* made,
                     QString* error);

} // namespace demo
