/*
 * Keeps one changeable list, created on first use with a single empty name.
 */
#include "model/menu_structures.h"

QStringList& Menu_Names()
{
    static QStringList names{QString()};
    return names;
}
