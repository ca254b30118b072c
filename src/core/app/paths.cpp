#include "core/app/paths.h"

QString Paths::baseFile(const QString& file) const
{
    return Bases_Dir + QLatin1Char('/') + Dir_of_Base + QLatin1Char('/') + file;
}

QString Paths::templateFile(const QString& name) const
{
    return Bases_Dir + QLatin1Char('/') + Shablon_Folder + QLatin1Char('/') + name;
}

Paths& paths()
{
    static Paths p;
    return p;
}
