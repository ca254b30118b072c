/*
 * Edits the menu variant names, stored one per numbered key from 1 to MenuKeyCount. Form_Load
 * reads them into the list widget, which is then the working copy. Rename, Remove and Insert
 * change the list and call Save_Params, which rewrites the keys, refreshes the names the program
 * holds and tells the other windows.
 */
#include "ui/lists/menu_variants_window.h"
#include "ui/shell/window_events.h"

#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QListWidget>

using namespace settings;

frmRenameMenu::frmRenameMenu(QWidget* parent) : NameListWindow(QStringLiteral("Варианты меню"), parent)
{
    setObjectName(QStringLiteral("frmRenameMenu"));
    list->setObjectName(QStringLiteral("lMenu"));
}

void frmRenameMenu::Form_Load()
{
    list->clear();
    for (int n = 1; n <= keys::MenuKeyCount; ++n) {
        const QString v = Reg_Get(Calc, keys::menuKey(n), QString());
        // Empty keys are skipped, so a row's number can differ from its key's number.
        if (!v.isEmpty()) {
            list->addItem(v);
        } else if (n == 1) {
            // Key 1 alone decides whether the three defaults are written. Setting n to 0 below
            // makes the loop's increment start again at 1.
            const QStringList defaults{QStringLiteral("Основное меню"), QStringLiteral("Диетическое меню"), QStringLiteral("Банкетное меню")};
            for (int i = 0; i < defaults.size(); ++i) Reg_Save(Calc, keys::menuKey(i + 1), defaults[i]);
            if (Reg_Get(Calc, keys::menuKey(1), QString()).isEmpty()) break; // a store that cannot be written
            n = 0; // read again from the start
        }
    }
    list->setCurrentRow(0);
}

void frmRenameMenu::Save_Params()
{
    // The old keys are cleared before the rows are written from 1 up. Otherwise going from four
    // names to three would leave the fourth key behind.
    for (int n = 1; n <= keys::MenuKeyCount; ++n)
        if (!Reg_Get(Calc, keys::menuKey(n), QString()).isEmpty()) Reg_Del(Calc, keys::menuKey(n));
    for (int p = 0; p < list->count(); ++p) Reg_Save(Calc, keys::menuKey(p + 1), list->item(p)->text());
    // The names are refreshed before the signal, so that its receivers find the new ones.
    startup::Init_Menu_Names();
    emit WindowEvents::instance().menuVariantsChanged();
}

void frmRenameMenu::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Меню"), list->item(row)->text());
    if (!answer || answer->isEmpty()) return;
    list->item(row)->setText(*answer);
    Save_Params();
}

void frmRenameMenu::Remove(int row)
{
    if (!prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    delete list->takeItem(row);
    Save_Params();
}

void frmRenameMenu::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("(наименование меню)"));
    if (!answer || answer->isEmpty()) return;
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
    Save_Params();
}
