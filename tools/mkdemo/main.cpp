// trapezar-mkdemo CONTENTS.json BASES_DIR [--code-offset N]
// Makes the demo bases from their text source: BASES_DIR/DB with the three bases and
// BASES_DIR/Шаблоны. A base that is already there is left as it is, so a base a user
// has worked in is never replaced. The recipe texts of the source are coded with an
// offset; it is stored in the settings when they hold none.
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

void say(const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); }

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
            for (int i = 0; i < types.size(); ++i) binds.append(cellValue(row.at(i), types[i]));
            db::EngineError e;
            if (!db::engine::exec(db, sql, binds, &e)) return it.key() + QStringLiteral(": ") + e.description;
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString offset;
    const int o = args.indexOf(QStringLiteral("--code-offset"));
    if (o >= 0 && o + 1 < args.size()) {
        offset = args[o + 1];
        args.remove(o, 2);
    }
    if (args.size() != 2) {
        say(QStringLiteral("usage: trapezar-mkdemo CONTENTS.json BASES_DIR [--code-offset N]"));
        return 2;
    }
    QFile f(args[0]);
    if (!f.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1: %2").arg(args[0], f.errorString()));
        return 1;
    }
    QJsonParseError pe;
    const QJsonObject source = QJsonDocument::fromJson(f.readAll(), &pe).object();
    if (pe.error != QJsonParseError::NoError) {
        say(QStringLiteral("%1: %2").arg(args[0], pe.errorString()));
        return 1;
    }

    // The demo uses the default names of every file and table.
    Paths p;
    p.Bases_Dir = args[1];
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
    int made = 0;
    for (const auto& b : bases) {
        const QString target = db::engine::baseFileFor(p.baseFile(b.file));
        if (QFileInfo::exists(target) || QFileInfo::exists(p.baseFile(b.file))) continue;
        const QJsonObject tables = source.value(b.file).toObject();
        if (tables.isEmpty()) {
            say(QStringLiteral("%1 holds no base %2").arg(args[0], b.file));
            return 1;
        }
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
            say(QStringLiteral("%1: %2").arg(temp, e.description));
            return 1;
        }
        QString error;
        {
            QSqlDatabase db = db::engine::open(temp, QStringLiteral("mkdemo"), &e);
            if (e.isError()) {
                error = e.description;
            } else {
                db.transaction();
                error = fill(db, tables, schema::tablesOf(b.kind, p, recipes));
                if (error.isEmpty() && !db.commit()) error = QStringLiteral("commit failed");
                db.close();
            }
        }
        db::engine::close(QStringLiteral("mkdemo"));
        if (!error.isEmpty() || !QFile::rename(temp, target)) {
            QFile::remove(temp);
            say(QStringLiteral("%1: %2").arg(target, error.isEmpty() ? QStringLiteral("cannot rename") : error));
            return 1;
        }
        say(QStringLiteral("demo base made: %1").arg(target));
        ++made;
    }

    if (!offset.isEmpty()) {
        const settings::Key& k = settings::keys::Code_Offset;
        if (!settings::Reg_Exists(k.section, QString::fromUtf8(k.name))) k.save(offset);
    }
    if (made == 0) say(QStringLiteral("demo bases are in place: %1").arg(p.baseFile(QString())));
    return 0;
}
