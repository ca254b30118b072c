/*
 * Shows the points of sale, stores each edit at once and follows changes announced by
 * WindowEvents. Row i of the list stands for m_points[i], and both are rebuilt together by
 * Form_Load. While Rename or Remove waits for an answer m_asking is set, and Lists_Changed puts
 * the reload off, so the row number they hold stays good.
 */
#include "ui/lists/points_window.h"

#include "core/app/prompts.h"
#include "core/model/reference_lists.h"
#include "ui/shell/window_events.h"

#include <QListWidget>
#include <QTimer>

fReal::fReal(QWidget* parent) : NameListWindow(QStringLiteral("Точки реализации"), parent)
{
    setObjectName(QStringLiteral("fReal"));
    list->setObjectName(QStringLiteral("lReal"));
    // Points changed on another workstation show here (an answer being typed waits in its box).
    connect(&WindowEvents::instance(), &WindowEvents::listsChanged, this, &fReal::Lists_Changed);
}

void fReal::Lists_Changed()
{
    // Not while the user answers a box about one of the rows: after it.
    if (m_asking) return QTimer::singleShot(300, this, &fReal::Lists_Changed);
    const int row = list->currentRow();
    Form_Load();
    // The selection stays by row number: row 5 of a list cut to four becomes row 3, and no row
    // stays no row.
    list->setCurrentRow(qMin(row, list->count() - 1));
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
    m_asking = true;
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Точки реализации"), list->item(row)->text());
    // Lowered straight after the box, before any return; left set, it would put off every later
    // reload.
    m_asking = false;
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
    m_asking = true;
    const bool yes = prompts::asked(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString());
    m_asking = false;
    if (!yes) return;
    // The store is told first, as the call needs the entry that the next line removes.
    lists::Remove_Point(m_points[row]);
    m_points.removeAt(row);
    delete list->takeItem(row);
}

void fReal::Insert()
{
    // No row number is held during this box, so m_asking is not set; the new point goes to the end
    // of the list as it then stands.
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("точка реализации"));
    if (!answer || answer->isEmpty()) return;
    const qint32 id = lists::Add_Point(*answer);
    if (id < 0) return;
    m_points.append({id, *answer, false});
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
}
