#include "ui/lists/f_real.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

#include <QListWidget>

using namespace db;
using namespace settings;

fReal::fReal(QWidget* parent) : NameListWindow(QStringLiteral("Точки реализации"), parent)
{
    setObjectName(QStringLiteral("fReal"));
    list->setObjectName(QStringLiteral("lReal"));
}

void fReal::Activate_Base()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + engine::orderNatural());
}

void fReal::Form_Load()
{
    Activate_Base();
    const int n = Rec_Count();
    if (n < 1) return;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        const QVariant name = Fld(QStringLiteral("l1"));
        list->addItem(name.isNull() ? QStringLiteral("(без имени)") : name.toString());
    }
    list->setCurrentRow(0);
}

void fReal::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Точки реализации"), list->item(row)->text());
    if (!answer || answer->isEmpty()) return;
    list->item(row)->setText(*answer);
    Activate_Base();
    Move_To(row + 1, 1);
    Edit_Rec();
    Set_Fld(QStringLiteral("l1"), *answer);
    Update_Rec();
}

void fReal::Remove(int row)
{
    if (!prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    Activate_Base();
    Move_To(row + 1, 1);
    Del_Rec();
    delete list->takeItem(row);
}

void fReal::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("точка реализации"));
    if (!answer || answer->isEmpty()) return;
    Activate_Base();
    Add_Rec();
    Set_Fld(QStringLiteral("l1"), *answer);
    Update_Rec();
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
}
