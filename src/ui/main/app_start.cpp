#include "ui/main/app_start.h"
#include "core/app/spreadsheet.h"

#include <QTimer>
#include "core/data/changes.h"
#include "core/costing/recipe_coding.h"
#include "ui/shell/window_events.h"

#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/start/open.h"
#include "core/start/startup.h"
#include "ui/main/main_window.h"

namespace startup {

mdiMain* Main(const QStringList& arguments, const QString& programDir, int* exitCode)
{
    const Opened opened = Open({arguments, programDir, true, true});
    *exitCode = opened.exitCode;
    if (!opened.done) {
        if (opened.ended == Ended::NoBases)
            prompts::Err_Msg(QStringLiteral("Нет полного комплекта баз"), QStringLiteral("Start_UP"), QStringLiteral("Main"), 0);
        return nullptr;
    }
    const QString firstBases = opened.firstBases;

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
        case changes::What::Recipes:
            recipe::Forget_Base_Names(); // a base renamed on another workstation
            emit events.recipesChanged();
            break;
        }
    });
}

} // namespace startup
