// norms: the food norms kept in the costing base, a version a line; a new one read from a file.
#include "commands.h"
#include "common.h"

#include "core/school/norms.h"

#include <QFileInfo>

namespace cli {

int Norms(const Args& a)
{
    QString why;
    if (a.has(QStringLiteral("import"))) {
        const QString file = a.value(QStringLiteral("import"));
        if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
        QStringList faults;
        const std::optional<norms::Table> t = norms::Read_File(file, &faults);
        if (!t) throw Refused{QStringLiteral("нормы не загружены: ") + faults.join(QLatin1Char('\n'))};
        // The shipped version first, so that a successor never stands alone by accident.
        norms::In_Force(t->from);
        if (!norms::Store(*t, &why)) {
            err(QStringLiteral("Нормы не сохранены: ") + why);
            return NoDocument;
        }
        for (const QString& m : t->missing()) err(QStringLiteral("Нет цифры: ") + m);
    } else if (a.has(QStringLiteral("remove"))) {
        const QDate from = dateOf(a, QStringLiteral("remove"));
        bool kept = false;
        for (const norms::Table& t : norms::Versions()) kept = kept || t.from == from;
        if (!kept) throw Refused{QStringLiteral("нет норм, действующих с ") + from.toString(QStringLiteral("dd.MM.yyyy"))};
        if (!norms::Remove(from, &why)) {
            err(QStringLiteral("Нормы не удалены: ") + why);
            return NoDocument;
        }
    } else {
        norms::In_Force(QDate::currentDate()); // the shipped ones kept when the base has none
    }
    for (const norms::Table& t : norms::Versions())
        out(t.from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\t') +
            (t.until.isValid() ? t.until.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—")) + QLatin1Char('\t') + t.title + QLatin1Char('\t') +
            t.groups.join(QStringLiteral(", ")));
    return Done;
}

} // namespace cli
