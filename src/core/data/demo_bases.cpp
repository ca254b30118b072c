/*
 * Builds up to three database files from one JSON document whose top-level keys are base file
 * names and whose tables carry a column list and rows. Make_Demo_Bases skips the bases already
 * present, creates each missing one under a temporary name, lets fill() insert its rows in one
 * transaction, and renames the file into place once it is closed. fill() checks each table and
 * column against the declared schema and takes from there the type by which cellValue() converts a
 * cell. The work stops at the first failure, but bases finished before it stay and remain listed
 * in made.
 */
#include "core/data/demo_bases.h"

#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/data/engine.h"
#include "core/data/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo {

namespace {

QVariant cellValue(const QJsonValue& v, schema::Type type)
{
    if (v.isNull()) return {};
    switch (type) {
    case schema::Type::Counter:
    case schema::Type::Long:
    case schema::Type::Integer:
    case schema::Type::Byte:
    case schema::Type::Boolean: return static_cast<qlonglong>(v.toDouble());
    case schema::Type::Double:
    case schema::Type::Single:
    case schema::Type::Currency: return v.toDouble();
    case schema::Type::Date: return QDateTime::fromString(v.toString(), Qt::ISODate);
    default: return v.toString();
    }
}

// Fills one new base from the tables of the source; answers an error text or nothing.
QString fill(QSqlDatabase& db, const QJsonObject& tables, const QList<schema::Table>& declared)
{
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const schema::Table* table = nullptr;
        for (const schema::Table& t : declared)
            if (t.name == it.key()) table = &t;
        // An undeclared table or column ends the filling with a message rather than being skipped,
        // so a misspelt name in the source cannot silently lose data.
        if (!table) return QStringLiteral("table %1 is not one of this base").arg(it.key());

        const QJsonObject src = it.value().toObject();
        QList<schema::Type> types;
        QStringList names, marks;
        for (const QJsonValue& c : src.value(QStringLiteral("cols")).toArray()) {
            const QString name = c.toArray().at(0).toString();
            const schema::Column* col = nullptr;
            for (const schema::Column& d : table->columns)
                if (d.qname() == name) col = &d;
            if (!col) return QStringLiteral("column %1.%2 is not declared").arg(it.key(), name);
            types.append(col->type);
            names.append(db::engine::quoteId(name));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = QStringLiteral("INSERT INTO ") + db::engine::quoteId(it.key()) + QStringLiteral(" (") +
                            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        for (const QJsonValue& r : src.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = r.toArray();
            QVariantList binds;
            // Cells and columns are paired by position. A row shorter than the column list reads
            // as undefined, which is not null, so the missing cells become 0 or an empty text
            // instead of NULL.
            for (int i = 0; i < types.size(); ++i) binds.append(cellValue(row.at(i), types[i]));
            db::EngineError e;
            if (!db::engine::exec(db, sql, binds, &e)) return it.key() + QStringLiteral(": ") + e.description;
        }
    }
    return {};
}

} // namespace

bool Make_Demo_Bases(const QString& contentsFile, const QString& basesDir, const QString& codeOffset, QStringList* made,
                     QString* error)
{
    QFile f(contentsFile);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(contentsFile, f.errorString());
        return false;
    }
    // Valid JSON that is not an object gives an empty object here; it is then reported below as
    // holding no base.
    QJsonParseError pe;
    const QJsonObject source = QJsonDocument::fromJson(f.readAll(), &pe).object();
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(contentsFile, pe.errorString());
        return false;
    }

    // The demo uses the default names of every file and table.
    Paths p;
    p.Bases_Dir = basesDir;
    p.Dir_of_Base = QString::fromUtf8(settings::keys::Dir_of_Base.def);
    p.Shablon_Folder = QString::fromUtf8(settings::keys::Shablon_Folder.def);
    p.NameBase = QString::fromUtf8(settings::keys::NameBase.def);
    p.dbProd = QString::fromUtf8(settings::keys::dbProd.def);
    p.NameBlBase = QString::fromUtf8(settings::keys::NameBlBase.def);
    p.Table_Bl_Bases = QString::fromUtf8(settings::keys::Table_Bl_Bases.def);
    p.Table_Client = QString::fromUtf8(settings::keys::Table_Client.def);
    p.tbProd = QString::fromUtf8(settings::keys::tbProd.def);
    p.tbProdCalc = QString::fromUtf8(settings::keys::tbProdCalc.def);
    p.tbReal = QString::fromUtf8(settings::keys::tbReal.def);
    p.tbNakl = QString::fromUtf8(settings::keys::tbNakl.def);
    p.tbMenu = QString::fromUtf8(settings::keys::tbMenu.def);
    p.tbEDI = QString::fromUtf8(settings::keys::tbEDI.def);

    QDir().mkpath(p.baseFile(QString()));
    QDir().mkpath(p.templateFile(QString()));

    const struct {
        QString file;
        schema::Base kind;
    } bases[] = {{p.NameBase, schema::Base::Costing},
                 {p.dbProd, schema::Base::Products},
                 {p.NameBlBase, schema::Base::DishCatalogue}};
    for (const auto& b : bases) {
        const QString target = db::engine::baseFileFor(p.baseFile(b.file));
        // Both names are looked at: a base still lying under its configured name, say with an mdb
        // suffix, blocks the making as much as one under the converted name.
        if (QFileInfo::exists(target) || QFileInfo::exists(p.baseFile(b.file))) continue;
        // The key in the source is the configured file name, not the name baseFileFor() made of
        // it.
        const QJsonObject tables = source.value(b.file).toObject();
        if (tables.isEmpty()) {
            *error = QStringLiteral("%1 holds no base %2").arg(contentsFile, b.file);
            return false;
        }
        // The third cell of each catalogue row goes into this list, which is given to createBase
        // and to tablesOf alike, so the tables made and the tables fill() accepts come from the
        // same names.
        QStringList recipes;
        if (b.kind == schema::Base::DishCatalogue) {
            for (const QJsonValue& r : tables.value(p.Table_Bl_Bases).toObject().value(QStringLiteral("rows")).toArray())
                recipes.append(r.toArray().at(2).toString());
        }
        // Built under a temporary name: an interrupted run leaves no half base behind.
        const QString temp = target + QStringLiteral(".part");
        QFile::remove(temp);
        db::EngineError e;
        if (!schema::createBase(temp, b.kind, p, recipes, &e)) {
            *error = QStringLiteral("%1: %2").arg(temp, e.description);
            return false;
        }
        QString failure;
        {
            // The handle lives in its own block because close() below removes the connection by
            // name, which Qt wants done after the last copy is gone.
            QSqlDatabase db = db::engine::open(temp, QStringLiteral("mkdemo"), &e);
            if (e.isError()) {
                failure = e.description;
            } else {
                // One transaction for the whole base spares a disk sync per inserted row.
                db.transaction();
                failure = fill(db, tables, schema::tablesOf(b.kind, p, recipes));
                if (failure.isEmpty() && !db.commit()) failure = QStringLiteral("commit failed");
                db.close();
            }
        }
        // Runs even when the opening failed, since the name is registered either way and the next
        // base uses it again.
        db::engine::close(QStringLiteral("mkdemo"));
        // QFile::rename does not overwrite, so a target that appeared in the meantime makes this
        // fail and is kept.
        if (!failure.isEmpty() || !QFile::rename(temp, target)) {
            QFile::remove(temp);
            *error = QStringLiteral("%1: %2").arg(target, failure.isEmpty() ? QStringLiteral("cannot rename") : failure);
            return false;
        }
        made->append(target);
    }

    // Reached once the bases are all there; an offset already in the settings wins over the one
    // given.
    if (!codeOffset.isEmpty()) {
        const settings::Key& k = settings::keys::Code_Offset;
        if (!settings::Reg_Exists(k.section, QString::fromUtf8(k.name))) k.save(codeOffset);
    }
    return true;
}

} // namespace demo
