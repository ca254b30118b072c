/*
 * Runs the start-up steps in a fixed order and returns at the first that fails, with the stage,
 * exit code and any message in Opened.
 */
#include "core/start/open.h"

#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/costing/recipe_coding.h"
#include "core/start/startup.h"

#include <QDir>

namespace startup {

namespace {
Opened ended(Ended where, int exitCode, const QString& message = QString())
{
    Opened o;
    o.ended = where;
    o.exitCode = exitCode;
    o.message = message;
    return o;
}
} // namespace

Opened Open(const Options& options)
{
    if (options.askSecondCopy && !Second_Copy_Allowed()) return ended(Ended::SecondCopy, 0);
    Load_Paths(options.programDir);
    // Runs after Load_Paths because the command line may name another bases folder, and before the
    // steps that use that folder.
    Parse_Cmd(options.arguments, options.programDir);
    if (!Connect_Server()) return ended(Ended::Server, 1);
    Opened o;
    if (options.makeFirstBases) {
        QString why;
        if (!Make_First_Bases(options.programDir, &o.firstBases, &why)) {
            const QString text = QStringLiteral("Не удалось создать демонстрационные базы в ") + paths().Bases_Dir + QChar(13) + why;
            prompts::report(text, QStringLiteral("Трапезар"), prompts::Icon::Critical);
            return ended(Ended::FirstBases, 1, text);
        }
    }
    // Import_Old_Bases is not run when Check_Bases fails. The message is only returned, since the
    // caller words this case.
    if (!Check_Bases() || !Import_Old_Bases())
        return ended(Ended::NoBases, 1, QStringLiteral("Нет полного комплекта баз в ") + QDir::toNativeSeparators(paths().Bases_Dir));
    if (!Check_Base_Files()) return ended(Ended::BaseFiles, 1);
    Load_Menu_Template();
    // No result is looked at from here on, so these steps cannot end start-up through a return
    // value.
    Open_Bases();
    Init_Menu_Names();
    recipe::Load_Code_Offset();
    recipe::Check_Code_Offset();
    o.done = true;
    return o;
}

} // namespace startup
