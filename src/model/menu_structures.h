#pragma once
// The process-wide menu state shared by the menu window and the documents.

#include <QStringList>

// The names of the menu variants, in order; the first name is variant 1.
QStringList& Menu_Names();
