// trapezar-mkdemo CONTENTS.json BASES_DIR [--code-offset N]
// Makes the demo bases from their text source: BASES_DIR/DB with the three bases and
// BASES_DIR/Шаблоны. A base that is already there is left as it is, so a base a user
// has worked in is never replaced. The recipe texts of the source are coded with an
// offset; it is stored in the settings when they hold none.
#include "core/data/demo_bases.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {
void say(const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString offset;
    const int o = args.indexOf(QStringLiteral("--code-offset"));
    if (o >= 0 && o + 1 < args.size()) {
        offset = args[o + 1];
        args.remove(o, 2);
    }
    if (args.size() != 2) {
        say(QStringLiteral("usage: trapezar-mkdemo CONTENTS.json BASES_DIR [--code-offset N]"));
        return 2;
    }
    QStringList made;
    QString error;
    if (!demo::Make_Demo_Bases(args[0], args[1], offset, &made, &error)) {
        say(error);
        return 1;
    }
    for (const QString& m : made) say(QStringLiteral("demo base made: %1").arg(m));
    if (made.isEmpty()) say(QStringLiteral("demo bases are in place: %1").arg(QDir(args[1]).filePath(QStringLiteral("DB"))));
    return 0;
}
