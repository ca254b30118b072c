// menus: the saved menus of a period, a line or a JSON object each.
#include "commands.h"
#include "common.h"

#include "core/menu/menu_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

// With --json the rows are gathered into one array, otherwise each menu is printed as a
// tab-separated line. An empty period ends in NothingToDo in both forms.
int Menus(const Args& a)
{
    const QDate from = dateOf(a, QStringLiteral("from"));
    // Without --to the period is the single day --from.
    const QDate to = a.has(QStringLiteral("to")) ? dateOf(a, QStringLiteral("to")) : from;
    if (to < from) throw Refused{QStringLiteral("--to раньше --from")};
    // The point may be left out; List then gets no id instead of a point's.
    const std::optional<lists::Point> point = pointOf(a, false);
    // The names are read once and looked up by id for each row. An id absent from the list prints
    // as its number in a line and as an empty name in JSON.
    QHash<qint32, QString> names;
    for (const lists::Point& p : lists::Points()) names.insert(p.id, p.name);
    const QList<menu_store::Summary> listed = menu_store::List(from, to, point ? std::optional<qint32>(point->id) : std::nullopt);
    if (a.has(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const menu_store::Summary& s : listed)
            rows.append(QJsonObject{{"date", s.day.toString(Qt::ISODate)},
                                    {"point", QJsonObject{{"id", s.point}, {"name", names.value(s.point)}}},
                                    {"variant", s.variant},
                                    {"dishes", s.dishes},
                                    {"total", s.total}});
        out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        for (const menu_store::Summary& s : listed)
            out(QStringList{s.day.toString(QStringLiteral("dd.MM.yyyy")), names.value(s.point, QString::number(s.point)), s.variant,
                            QStringLiteral("блюд: ") + QString::number(s.dishes), QStringLiteral("итого: ") + money(s.total)}
                    .join(QLatin1Char('\t')));
    }
    // With --json an empty array has been printed by now, so a reader of the output still gets
    // valid JSON beside this message.
    if (listed.isEmpty()) {
        err(QStringLiteral("Нет сохранённых меню с ") + from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") +
            to.toString(QStringLiteral("dd.MM.yyyy")) + (point ? QStringLiteral(" для «") + point->name + QStringLiteral("»") : QString()));
        return NothingToDo;
    }
    return Done;
}

} // namespace cli
