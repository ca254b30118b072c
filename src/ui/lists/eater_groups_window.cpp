/*
 * Keeps an editable list of group names, with the list widget as the working copy. Form_Load fills
 * it from the eaters functions; Rename, Remove and Insert change a row once the user has answered,
 * then call Save_Params, which writes the whole list back in row order.
 */
#include "ui/lists/eater_groups_window.h"

#include "core/app/prompts.h"
#include "core/store/eaters.h"

#include <QListWidget>

namespace {
const QString Title = QStringLiteral("Группы довольствующихся");
}

EaterGroupsWindow::EaterGroupsWindow(QWidget* parent) : NameListWindow(Title, parent)
{
    setObjectName(QStringLiteral("frmEaterGroups"));
    list->setObjectName(QStringLiteral("lGroups"));
}

void EaterGroupsWindow::Form_Load()
{
    list->clear();
    list->addItems(eaters::Group_Names());
    list->setCurrentRow(0);
}

void EaterGroupsWindow::Save_Params()
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names.append(list->item(i)->text());
    eaters::Save_Group_Names(names);
}

void EaterGroupsWindow::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), Title, list->item(row)->text());
    // A blank answer counts as a cancel, and the name is kept trimmed.
    if (!answer || answer->trimmed().isEmpty()) return;
    list->item(row)->setText(answer->trimmed());
    Save_Params();
}

void EaterGroupsWindow::Remove(int row)
{
    if (!prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    // takeItem gives up the list's ownership of the item, so it is deleted here.
    delete list->takeItem(row);
    Save_Params();
}

void EaterGroupsWindow::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), Title, QStringLiteral("(группа, например «Дети (3-7 лет), диета»)"));
    if (!answer || answer->trimmed().isEmpty()) return;
    list->addItem(answer->trimmed());
    list->setCurrentRow(list->count() - 1);
    Save_Params();
}
