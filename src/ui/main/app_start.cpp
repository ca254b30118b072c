#include "ui/main/app_start.h"
#include "core/app/spreadsheet.h"

#include <QTimer>
#include "core/data/changes.h"
#include "ui/shell/window_events.h"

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
    // The office starts while the user looks at the window: the first document does not wait.
    QTimer::singleShot(0, w, [] { docs::Warm_Office(); });
    Show_Changes_Elsewhere(w);
    if (!firstBases.isEmpty())
        prompts::status(QStringLiteral("Первый запуск: созданы демонстрационные базы в ") + firstBases);
    return w;
}

void Show_Changes_Elsewhere(QObject* owner)
{
    auto* listener = changes::Listener::Start(owner);
    if (!listener) return;
    QObject::connect(listener, &changes::Listener::changed, owner, [](changes::What what) {
        WindowEvents& events = WindowEvents::instance();
        switch (what) {
        case changes::What::Products: emit events.productsChanged(); break;
        case changes::What::Prices: emit events.pricesChanged(); break;
        case changes::What::Lists: emit events.listsChanged(); break;
        case changes::What::Menus: emit events.menusChanged(); break;
        case changes::What::Recipes: emit events.recipesChanged(); break;
        }
    });
}

} // namespace startup
