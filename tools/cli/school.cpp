// school: the day's file for the school's site, published when asked.
#include "commands.h"
#include "common.h"

#include "core/documents/menu_documents.h"
#include "core/documents/publish.h"
#include "core/model/menu_structures.h"
#include "core/documents/school_menu.h"
#include "core/menu/menu_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

int School(const Args& a)
{
    const QDate day = dateOf(a, QStringLiteral("date"));
    const lists::Point point = *pointOf(a, true);
    const QString folder = a.value(QStringLiteral("out")).trimmed();
    if (folder.isEmpty()) throw Refused{QStringLiteral("нужен параметр --out (папка меню для сайта школы)")};
    if (!QFileInfo(folder).isDir()) throw Refused{QStringLiteral("нет папки ") + folder};
    const bool publish = a.has(QStringLiteral("publish"));
    if (publish && docs::Publish_Target().isEmpty())
        throw Refused{QStringLiteral("--publish: в настройках не задано, куда публиковать ([Documents] SchoolPublish: папка, https:// или sftp://)")};
    Menu menu;
    if (!readDay(menu, day, point)) return NothingToDo;
    QList<docs::SchoolMeal> meals = docs::Menu_School_Meals(menu);
    // Its answers are proposals, never the user's: none is kept.
    if (!docs::Resolve_School_Menu(meals, false)) {
        err(QStringLiteral("Файл меню не сделан: не у каждого варианта известен приём пищи и не у каждого блюда раздел"));
        return NoDocument;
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
    for (const QString& line : docs::School_Left_Out(meals) + menu_store::Code_Doubts()) err(line);
    out(file);
    if (!publish) return Done;
    const docs::Published p = docs::Publish_File(file, docs::Publish_Target());
    if (!p.done) {
        err(QStringLiteral("Меню не опубликовано: ") + p.why);
        return NoDocument;
    }
    err(QStringLiteral("Опубликовано: ") + p.where + QStringLiteral(" (") + QString::number(p.bytes) + QStringLiteral(" байт, проверено чтением с сайта)"));
    out(p.where);
    return Done;
}

} // namespace cli
