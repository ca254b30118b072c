#include "ui/main/app_start.h"

#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/start/startup.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "ui/main/main_window.h"

namespace startup {

mdiMain* Main(const QStringList& arguments, const QString& programDir, int* exitCode)
{
    *exitCode = 0;
    if (!Second_Copy_Allowed()) return nullptr;
    Load_Paths(programDir);
    Parse_Cmd(arguments, programDir);
    if (!Connect_Server()) {
        *exitCode = 1;
        return nullptr;
    }
    QString firstBases, why;
    if (!Make_First_Bases(programDir, &firstBases, &why)) {
        prompts::report(QStringLiteral("Не удалось создать демонстрационные базы в ") + paths().Bases_Dir + QChar(13) + why,
                        QStringLiteral("Трапезар"), prompts::Icon::Critical);
        *exitCode = 1;
        return nullptr;
    }
    if (!Check_Bases() || !Import_Old_Bases()) {
        prompts::Err_Msg(QStringLiteral("Нет полного комплекта баз"), QStringLiteral("Start_UP"), QStringLiteral("Main"), 0);
        *exitCode = 1;
        return nullptr;
    }
    if (!Check_Base_Files()) {
        *exitCode = 1;
        return nullptr;
    }
    Load_Menu_Template();
    Open_Bases();
    Init_Menu_Names();
    recipe::Load_Code_Offset();
    recipe::Check_Code_Offset();
    Menu_Lines().makeFresh();

    auto* w = new mdiMain;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showMaximized();
    Watch_Later_Checks(w);
    if (!firstBases.isEmpty())
        prompts::status(QStringLiteral("Первый запуск: созданы демонстрационные базы в ") + firstBases);
    return w;
}

} // namespace startup
