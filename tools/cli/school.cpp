// school: the day's file for the school's site, published when asked.
#include "commands.h"
#include "common.h"

#include "core/documents/menu_documents.h"
#include "core/documents/publish.h"
#include "core/model/menu_structures.h"
#include "core/documents/school_menu.h"
#include "core/menu/menu_store.h"
#include "core/school/cycle.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

// Reads the day's menu, settles its meals and sections, then checks them against the norms, saves
// them as the site's file, or does both. Publishing takes the saved file.
int School(const Args& a)
{
    const QDate day = dateOf(a, QStringLiteral("date"));
    const lists::Point point = *pointOf(a, true);
    const QString folder = a.value(QStringLiteral("out")).trimmed();
    const bool check = a.has(QStringLiteral("check"));
    // A check writes nothing, so --check alone needs no folder; with neither option there is
    // nothing to do.
    if (folder.isEmpty() && !check) throw Refused{QStringLiteral("нужен параметр --out (папка меню для сайта школы) или --check")};
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) throw Refused{QStringLiteral("нет папки ") + folder};
    const bool publish = a.has(QStringLiteral("publish"));
    // Tested before the menu is read, so a missing target is reported before any file is made.
    if (publish && docs::Publish_Target().isEmpty())
        throw Refused{QStringLiteral("--publish: в настройках не задано, куда публиковать ([Documents] SchoolPublish: папка, https:// или sftp://)")};
    // The group a check is by: the cycle's served that day, else the one asked for.
    QString group;
    // The cycle's group wins over --group, which is read only on a day when no cycle is served.
    // With neither the check has nothing to compare by and is refused.
    if (check) {
        group = cycle::Served_Group(point.id, day);
        if (group.isEmpty()) group = a.value(QStringLiteral("group")).trimmed();
        if (group.isEmpty())
            throw Refused{QStringLiteral("на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" не подан цикл: возрастную группу задайте --group")};
    }
    Menu menu;
    // A day that cannot be read ends the run here, before any meal is built from it.
    if (!readDay(menu, day, point)) return NothingToDo;
    QList<docs::SchoolMeal> meals = docs::Menu_School_Meals(menu);
    cycle::Cycle_Sections(point.id, day, meals);
    // Its answers are proposals, never the user's: none is kept.
    if (!docs::Resolve_School_Menu(meals, false)) {
        err(QStringLiteral("Файл меню не сделан: не у каждого варианта известен приём пищи и не у каждого блюда раздел"));
        return NoDocument;
    }
    if (check) {
        // Findings do not change the result: the run still ends in Done, and with --out the file
        // is made all the same. The line saying that the norms are met appears only when there are
        // no findings.
        const cycle::Report r = cycle::Check_Day(menu, meals, group, day);
        if (!r.note.isEmpty()) err(r.note);
        for (const QString& f : r.findings) out(f);
        if (r.findings.isEmpty())
            out(QStringLiteral("Меню на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" соответствует нормам «") + r.norms + QStringLiteral("» (") + group +
                QLatin1Char(')'));
        // A check alone stops before the office is started.
        if (folder.isEmpty()) return Done;
    }
    QString name, building;
    docs::School_Names(&name, &building, false);
    const QString file = QDir(folder).absoluteFilePath(docs::schoolFileName(day));
    if (!startOffice()) return NoDocument;
    QString why;
    if (!docs::Save_School_Menu(file, name, building, day, meals, &why)) {
        err(QStringLiteral("Меню для сайта не сохранено: ") + why);
        return NoDocument;
    }
    // Dishes left out and doubtful codes go through err, which keeps them apart from the file's
    // path.
    for (const QString& line : docs::School_Left_Out(meals) + menu_store::Code_Doubts()) err(line);
    out(file);
    if (!publish) return Done;
    const docs::Published p = docs::Publish_File(file, docs::Publish_Target());
    if (!p.done) {
        err(QStringLiteral("Меню не опубликовано: ") + p.why);
        return NoDocument;
    }
    // The sentence for a person goes through err and the bare place through out, so a script can
    // take the place without parsing text.
    err(QStringLiteral("Опубликовано: ") + p.where + QStringLiteral(" (") + QString::number(p.bytes) + QStringLiteral(" байт, проверено чтением с сайта)"));
    out(p.where);
    return Done;
}

} // namespace cli
