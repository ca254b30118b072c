// import-recipes: recipes read from a table; dishes already there replaced only with --yes.
#include "commands.h"
#include "common.h"

#include "core/costing/recipes.h"
#include "core/costing/recipe_tables.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

// Hands the table to Import_Recipes along with an answer to its question about dishes that already
// exist, then prints the counts of what was added, replaced and kept. CSV and TXT files are read
// without the office; any other suffix starts it first.
int ImportRecipes(const Args& a)
{
    const QString file = a.files.value(0);
    if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt") && !startOffice()) return NoDocument;
    // Called with the names of the existing dishes. It only reports them and returns the --yes
    // flag, so nobody is asked at the keyboard and without the flag they are kept.
    const recipes::TableImport r = recipes::Import_Recipes(QFileInfo(file).absoluteFilePath(), [yes = a.yes](const QStringList& existing) {
        err((yes ? QStringLiteral("Заменяются: ") : QStringLiteral("Уже есть, оставлены (заменить: --yes): ")) + existing.join(QStringLiteral(", ")));
        return yes;
    });
    if (!r.stored) {
        err(QStringLiteral("Рецептуры не загружены: ") + r.error);
        return BadArguments;
    }
    if (!r.newBases.isEmpty()) out(QStringLiteral("Новые базы: ") + r.newBases.join(QStringLiteral(", ")));
    out(QStringLiteral("Добавлено: ") + QString::number(r.added.size()) + QStringLiteral(", заменено: ") + QString::number(r.replaced.size()) +
        QStringLiteral(", оставлено: ") + QString::number(r.kept.size()));
    return Done;
}

} // namespace cli
