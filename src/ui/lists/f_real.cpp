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
    list->clear();
    m_points = lists::Points();
    if (m_points.isEmpty()) return;
    for (const lists::Point& p : m_points) list->addItem(p.unnamed ? QStringLiteral("(без имени)") : p.name);
    list->setCurrentRow(0);
}

void fReal::Rename(int row)
{
    if (row < 0 || row >= m_points.size()) return;
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Точки реализации"), list->item(row)->text());
    if (!answer || answer->isEmpty()) return;
    if (lists::Rename_Point(m_points[row], *answer)) {
        list->item(row)->setText(*answer);
        m_points[row].name = *answer;
        m_points[row].unnamed = false;
        return;
    }
    // Changed or deleted elsewhere: the list as it is now.
    Form_Load();
    list->setCurrentRow(qMin(row, list->count() - 1));
}

void fReal::Remove(int row)
{
    if (row < 0 || row >= m_points.size()) return;
    if (!prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    lists::Remove_Point(m_points[row]);
    m_points.removeAt(row);
    delete list->takeItem(row);
}

void fReal::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("точка реализации"));
    if (!answer || answer->isEmpty()) return;
    const qint32 id = lists::Add_Point(*answer);
    if (id < 0) return;
    m_points.append({id, *answer, false});
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
}
