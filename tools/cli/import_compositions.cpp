// import-compositions: the products' compositions read from a table.
#include "commands.h"
#include "common.h"

#include "core/costing/nutrition.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

int ImportCompositions(const Args& a)
{
    const QString file = a.files.value(0);
    if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
    // A workbook is read through the office; CSV text without it.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt") && !startOffice()) return NoDocument;
    const nutrition::ImportReport r = nutrition::Import_Compositions(QFileInfo(file).absoluteFilePath());
    if (!r.stored) {
        err(QStringLiteral("Состав продуктов не загружен: ") + r.error);
        return BadArguments;
    }
    out(QStringLiteral("Загружен состав продуктов: ") + QString::number(r.matched.size()));
    for (const QString& m : r.unmatched) err(m);
    return Done;
}

} // namespace cli
