#include "ui/lists/f_real.h"

#include "core/app/prompts.h"
#include "core/model/reference_lists.h"

#include <QListWidget>

fReal::fReal(QWidget* parent) : NameListWindow(QStringLiteral("Точки реализации"), parent)
{
    setObjectName(QStringLiteral("fReal"));
    list->setObjectName(QStringLiteral("lReal"));
}

void fReal::Form_Load()
{
    const QList<lists::Point> points = lists::Points();
    if (points.isEmpty()) return;
    for (const lists::Point& p : points) list->addItem(p.unnamed ? QStringLiteral("(без имени)") : p.name);
    list->setCurrentRow(0);
}

void fReal::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Точки реализации"), list->item(row)->text());
    if (!answer || answer->isEmpty()) return;
    list->item(row)->setText(*answer);
    lists::Rename_Point(row + 1, *answer);
}

void fReal::Remove(int row)
{
    if (!prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    lists::Remove_Point(row + 1);
    delete list->takeItem(row);
}

void fReal::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("точка реализации"));
    if (!answer || answer->isEmpty()) return;
    lists::Add_Point(*answer);
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
}
