/*
 * Turns writes to server tables into Qt signals. Install gives a schema's tables a trigger that
 * sends their schema and name over a channel; a Listener hears that channel on its own session,
 * Classify sorts each payload into a kind, and changed passes the kind on. Start subscribes first,
 * then checks the session every five seconds and subscribes anew when it is gone.
 */
#include "core/data/changes.h"

#include "core/app/paths.h"
#include "core/data/engine.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>

namespace changes {

namespace {
// Install's SQL spells this name out again, so the two must stay the same.
const QString Channel = QStringLiteral("trapezar_changes");
} // namespace

bool Install(QSqlDatabase& db, QString* why)
{
    if (!db::engine::onServer()) return true;
    // Once a statement, not once a row: a saved menu of 2,000 rows is one notice.
    QSqlQuery q(db);
    // Can be run again: it adds only what is missing. Without the function and the right to create
    // it, the block returns before the loop, since a trigger cannot name a missing function.
    // Tables created later get their trigger at the next run.
    const QString sql = QStringLiteral(
        "DO $$ DECLARE t record; BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = current_schema() AND p.proname = 'trapezar_notice') AND has_schema_privilege(current_schema(), 'CREATE') THEN "
        "EXECUTE format('CREATE FUNCTION %I.trapezar_notice() RETURNS trigger LANGUAGE plpgsql AS "
        "$f$ BEGIN PERFORM pg_notify(''trapezar_changes'', TG_TABLE_SCHEMA || ''.'' || TG_TABLE_NAME); RETURN NULL; END $f$', current_schema()); "
        "END IF; "
        "IF NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = current_schema() AND p.proname = 'trapezar_notice') THEN RETURN; END IF; "
        "FOR t IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND pg_get_userbyid(c.relowner) = current_user "
        "AND NOT EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = 'trapezar_notice') LOOP "
        "EXECUTE format('CREATE TRIGGER trapezar_notice AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %I.%I "
        "FOR EACH STATEMENT EXECUTE FUNCTION %I.trapezar_notice()', current_schema(), t.relname, current_schema()); "
        "END LOOP; END $$");
    if (q.exec(sql)) return true;
    if (why) *why = db::engine::errorOf(q).description;
    return false;
}

bool Classify(const QString& payload, What* what)
{
    // Everything after the first point, so "base.menu.old" gives "menu.old".
    const QString table = payload.section(QLatin1Char('.'), 1);
    const Paths& p = paths();
    const auto is = [&](const QString& name) { return table.compare(name, Qt::CaseInsensitive) == 0; };
    // Table names are tried before the schema: a table matching one of them gets its kind in
    // whatever schema it stands, and only the rest of the NameBlBase schema counts as Recipes.
    if (is(p.tbProd)) *what = What::Products;
    else if (is(p.tbProdCalc) || is(p.tbNakl)) *what = What::Prices;
    else if (is(p.Table_Client) || is(p.tbReal) || is(p.tbEDI)) *what = What::Lists;
    else if (is(p.tbMenu)) *what = What::Menus;
    else if (payload.section(QLatin1Char('.'), 0, 0) == db::engine::schemaFor(p.NameBlBase)) *what = What::Recipes;
    else return false;
    return true;
}

Listener::Listener(QObject* parent) : QObject(parent), m_name(QStringLiteral("trapezar-changes")) {}

Listener::~Listener()
{
    {
        // The inner block drops this handle before the close by name, as Qt wants no copies left
        // when a connection is removed.
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        if (d.isOpen()) d.close();
    }
    db::engine::close(m_name);
}

bool Listener::listen()
{
    db::EngineError e;
    QSqlDatabase d = db::engine::open(paths().NameBase, m_name, &e);
    if (!d.isOpen()) return false;
    QObject::connect(d.driver(), &QSqlDriver::notification, this, [this](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
        What what;
        if (name == Channel && Classify(payload.toString(), &what)) emit changed(what);
    });
    return d.driver()->subscribeToNotification(Channel);
}

Listener* Listener::Start(QObject* parent)
{
    if (!db::engine::onServer()) return nullptr;
    auto* l = new Listener(parent);
    if (!l->listen()) {
        delete l;
        return nullptr;
    }
    // A session the server ended (restarted, the network gone) is opened again, and what
    // changed meanwhile is taken as changed.
    auto* watch = new QTimer(l);
    QObject::connect(watch, &QTimer::timeout, l, [l] {
        // With false, Qt does not quietly reopen a closed connection, which would come back
        // without its subscription.
        QSqlDatabase d = QSqlDatabase::database(l->m_name, false);
        QSqlQuery alive(d);
        if (d.isOpen() && alive.exec(QStringLiteral("SELECT 1"))) return;
        // The query goes before the handle, and both before the close, because each keeps the old
        // connection in use.
        alive = QSqlQuery();
        d = QSqlDatabase();
        db::engine::close(l->m_name);
        if (!l->listen()) return;
        // PostgreSQL keeps no notices for a session that was not listening, so every kind is
        // announced.
        for (What w : {What::Products, What::Prices, What::Lists, What::Menus, What::Recipes}) emit l->changed(w);
    });
    watch->start(5000);
    return l;
}

} // namespace changes
