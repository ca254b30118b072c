/*
 * Joins the process-wide folder names into file paths, falling back to a shipped template when the
 * bases folder lacks one.
 */
#include "core/app/paths.h"

#include <QFileInfo>

QString Paths::baseFile(const QString& file) const
{
    return Bases_Dir + QLatin1Char('/') + Dir_of_Base + QLatin1Char('/') + file;
}

QString Paths::ownTemplateFile(const QString& name) const { return Bases_Dir + QLatin1Char('/') + Shablon_Folder + QLatin1Char('/') + name; }

QString Paths::templateFile(const QString& name) const
{
    const QString own = ownTemplateFile(name);
    if (name.isEmpty() || Shipped_Templates.isEmpty() || QFileInfo::exists(own)) return own;
    const QString shipped = Shipped_Templates + QLatin1Char('/') + name;
    // With the file in neither folder, the answer is still the bases folder's path.
    return QFileInfo::exists(shipped) ? shipped : own;
}

Paths& paths()
{
    static Paths p;
    return p;
}
