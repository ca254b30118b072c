#include "support/test_env.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/app/startup.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

void TestEnv::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QFile::remove(settings::settingsFile());
    boxes = std::make_unique<ScriptedPrompts>();
    db::Init_DB();
    startup::Load_Paths(m_dir.path());
    paths().Bases_Dir = basesDir();
    QDir().mkpath(dbDir());
}

void TestEnv::TearDown()
{
    startup::Release_Copy_Lock();
    db::Init_DB();
    boxes.reset();
    QFile::remove(settings::settingsFile());
}

QString TestEnv::baseFile(const QString& configured) const
{
    return db::engine::baseFileFor(paths().baseFile(configured));
}

void TestEnv::makeBases()
{
    const Paths& p = paths();
    db::EngineError e;
    ASSERT_TRUE(schema::createBase(baseFile(p.NameBase), schema::Base::Costing, p, {}, &e)) << e.description.toStdString();
    ASSERT_TRUE(schema::createBase(baseFile(p.dbProd), schema::Base::Products, p, {}, &e)) << e.description.toStdString();
    ASSERT_TRUE(schema::createBase(baseFile(p.NameBlBase), schema::Base::DishCatalogue, p, {}, &e))
        << e.description.toStdString();
}

void TestEnv::execOn(const QString& file, const QStringList& sql)
{
    const QString name = QStringLiteral("test-exec");
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(file, name, &e);
        ASSERT_FALSE(e.isError()) << e.description.toStdString();
        for (const QString& s : sql) {
            ASSERT_TRUE(db::engine::exec(d, s, {}, &e)) << s.toStdString() << ": " << e.description.toStdString();
        }
        d.close();
    }
    db::engine::close(name);
}

QVariant TestEnv::scalarOn(const QString& file, const QString& sql)
{
    const QString name = QStringLiteral("test-scalar");
    QVariant v;
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(file, name, &e);
        QSqlQuery q(d);
        if (q.exec(sql) && q.next()) v = q.value(0);
        q.finish();
        d.close();
    }
    db::engine::close(name);
    return v;
}
