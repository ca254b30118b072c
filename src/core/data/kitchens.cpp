#include "core/data/kitchens.h"

#include "core/app/paths.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace kitchens {

namespace {
const QString Table = QStringLiteral("trapezar_points");

// The tables whose rows belong to a point, the column that says which, and whether a row of
// no point is everyone's (a supply's price) or must name one (a kitchen's menu or store).
struct PointTable {
    QString table, column;
    bool noPointShared;
};
QList<PointTable> pointTables()
{
    const Paths& p = paths();
    return {{p.tbMenu, QStringLiteral("ID_Real"), false},
            {QString::fromUtf8(schema::MenuNutritionTable), QStringLiteral("ID_Real"), false},
            {QString::fromUtf8(schema::EatersTable), QStringLiteral("ID_Real"), false},
            {QString::fromUtf8(schema::StoreTable), QStringLiteral("Store"), false},
            {QString::fromUtf8(schema::StoreJournalTable), QStringLiteral("Store"), false},
            {QString::fromUtf8(schema::StoreClosesTable), QStringLiteral("Store"), false},
            {QString::fromUtf8(schema::ClosedMonthsTable), QStringLiteral("Store"), false},
            {QString::fromUtf8(schema::OrdersTable), QStringLiteral("Store"), false},
            {QString::fromUtf8(schema::CyclesTable), QStringLiteral("ID_Real"), false},
            {QString::fromUtf8(schema::CycleDishesTable), QStringLiteral("ID_Real"), false},
            {QString::fromUtf8(schema::CycleDaysTable), QStringLiteral("ID_Real"), false},
            {p.tbProdCalc, QStringLiteral("ID_Real"), true},
            {p.tbReal, QStringLiteral("ID"), true}};
}
// Tables the kitchens add to and never change: the register numbers every kitchen's cards, the
// store's journal says who did what.
QStringList appendOnly() { return {QString::fromUtf8(schema::RegisterTable), QString::fromUtf8(schema::StoreJournalTable)}; }
} // namespace

bool Grant(const QString& role, const QList<qint32>& points, const Bases& bases, QString* why)
{
    using db::engine::quoteId;
    QString unsaid;
    if (!why) why = &unsaid;
    const QString name = QStringLiteral("trapezar-grant");
    bool ok = false;
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::openDatabase(name, &e);
        if (!d.isOpen()) {
            *why = e.description;
            db::engine::close(name);
            return false;
        }
        const auto fail = [&](const QString& said) {
            *why = said;
            QSqlQuery(d).exec(QStringLiteral("ROLLBACK"));
            return false;
        };
        const auto run = [&](const QString& sql, const QVariantList& binds = {}) {
            if (db::engine::exec(d, sql, binds, &e)) return true;
            *why = e.description;
            return false;
        };
        const auto scalar = [&](const QString& sql, const QVariantList& binds) {
            QSqlQuery q(d);
            q.prepare(sql);
            for (const QVariant& b : binds) q.addBindValue(b);
            return q.exec() && q.next() ? q.value(0) : QVariant();
        };
        ok = [&] {
            // The server's remarks on policies not there yet are no news to the administrator.
            if (!run(QStringLiteral("SET client_min_messages = warning")) || !run(QStringLiteral("BEGIN"))) return false;
            if (!scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}).isValid())
                return fail(QStringLiteral("на сервере нет роли «") + role + QStringLiteral("»"));
            // Rights on the bases are given by whoever owns them.
            const bool super = scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"), {}).toBool();
            for (const QString& schemaName : {bases.costing, bases.products, bases.recipes}) {
                const QString owner = scalar(QStringLiteral("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = ?"), {schemaName}).toString();
                const QString me = scalar(QStringLiteral("SELECT current_user"), {}).toString();
                if (owner.isEmpty()) return fail(QStringLiteral("на сервере нет базы ") + schemaName);
                if (!super && owner != me)
                    return fail(QStringLiteral("роль «") + me + QStringLiteral("» не владеет базой ") + schemaName + QStringLiteral(": права раздаёт её владелец «") + owner +
                                QStringLiteral("» (или суперпользователь сервера)"));
            }
            const QString c = quoteId(bases.costing);
            const QString points_ = c + QLatin1Char('.') + quoteId(Table);
            for (qint32 point : points)
                if (!scalar(QStringLiteral("SELECT 1 FROM ") + c + QLatin1Char('.') + quoteId(paths().tbReal) + QStringLiteral(" WHERE \"ID\" = ?"), {point})
                         .isValid())
                    return fail(QStringLiteral("в базе ") + bases.costing + QStringLiteral(" нет точки реализации с кодом ") + QString::number(point));
            // Whose the points are is the server's to keep; each role sees its own rows only.
            const QString mine = QStringLiteral("(SELECT k.point FROM ") + points_ + QStringLiteral(" k WHERE k.role = current_user)");
            if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + points_ + QStringLiteral(" (role name NOT NULL, point integer NOT NULL, PRIMARY KEY (role, point))")) ||
                !run(QStringLiteral("ALTER TABLE ") + points_ + QStringLiteral(" ENABLE ROW LEVEL SECURITY")) ||
                !run(QStringLiteral("DROP POLICY IF EXISTS own ON ") + points_) ||
                !run(QStringLiteral("CREATE POLICY own ON ") + points_ + QStringLiteral(" FOR SELECT USING (role = current_user)")) ||
                !run(QStringLiteral("GRANT SELECT ON ") + points_ + QStringLiteral(" TO PUBLIC")))
                return fail(*why);
            const QString allowed = QStringLiteral("NOT EXISTS ") + mine + QStringLiteral(" OR %1 IN ") + mine;
            for (const PointTable& pt : pointTables()) {
                if (!scalar(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND tablename = ?"), {bases.costing, pt.table}).isValid()) continue;
                const QString t = c + QLatin1Char('.') + quoteId(pt.table);
                // Rows of no point are seen by all (a supply's price; older rows); a kitchen
                // writes rows of its own points only, never of none, which every kitchen would see.
                const QString seen = QStringLiteral("(") + quoteId(pt.column) + QStringLiteral(" IS NULL OR ") + allowed.arg(quoteId(pt.column)) + QLatin1Char(')');
                const QString written = pt.noPointShared ? seen : QStringLiteral("(") + allowed.arg(quoteId(pt.column)) + QLatin1Char(')');
                if (!run(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ENABLE ROW LEVEL SECURITY")) ||
                    !run(QStringLiteral("DROP POLICY IF EXISTS kitchen ON ") + t) ||
                    !run(QStringLiteral("CREATE POLICY kitchen ON ") + t + QStringLiteral(" USING ") + seen + QStringLiteral(" WITH CHECK ") + written))
                    return fail(*why);
            }
            const QString r = quoteId(role);
            for (const QString& s : {bases.costing, bases.products, bases.recipes}) {
                const QString q = quoteId(s);
                const QString owner = quoteId(scalar(QStringLiteral("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = ?"), {s}).toString());
                // What the owner makes later (a new dish base) is open to the role as what is there now.
                if (!run(QStringLiteral("GRANT USAGE ON SCHEMA ") + q + QStringLiteral(" TO ") + r) ||
                    !run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + q + QStringLiteral(" TO ") + r) ||
                    !run(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA ") + q + QStringLiteral(" TO ") + r) ||
                    !run(QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE ") + owner + QStringLiteral(" IN SCHEMA ") + q +
                         QStringLiteral(" GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO ") + r) ||
                    !run(QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE ") + owner + QStringLiteral(" IN SCHEMA ") + q +
                         QStringLiteral(" GRANT USAGE ON SEQUENCES TO ") + r))
                    return fail(*why);
            }
            for (const QString& table : appendOnly())
                if (scalar(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND tablename = ?"), {bases.costing, table}).isValid() &&
                    !run(QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON ") + c + QLatin1Char('.') + quoteId(table) + QStringLiteral(" FROM ") + r))
                    return fail(*why);
            // Only the owner changes whose the points are.
            if (!run(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON ") + points_ + QStringLiteral(" FROM ") + r) ||
                !run(QStringLiteral("DELETE FROM ") + points_ + QStringLiteral(" WHERE role = ?"), {role}))
                return fail(*why);
            for (qint32 point : points)
                if (!run(QStringLiteral("INSERT INTO ") + points_ + QStringLiteral(" (role, point) VALUES (?, ?) ON CONFLICT DO NOTHING"), {role, point}))
                    return fail(*why);
            return run(QStringLiteral("COMMIT")) || fail(*why);
        }();
        d.close();
    }
    db::engine::close(name);
    return ok;
}

QString Role()
{
    if (!db::engine::onServer()) return {};
    db::Select_DB(db::Base::Costing);
    QString role;
    db::Each_Row(QStringLiteral("SELECT current_user"), {}, [&](const db::engine::Cells& c) { role = c.text(0); });
    return role;
}

QList<qint32> Own_Points()
{
    QList<qint32> points;
    if (!db::engine::onServer()) return points;
    db::Select_DB(db::Base::Costing);
    if (!db::tbExist(Table)) return points;
    db::Each_Row(QStringLiteral("SELECT point FROM ") + db::Q(Table) + QStringLiteral(" WHERE role = current_user ORDER BY point"), {},
                 [&](const db::engine::Cells& c) { points.append(qint32(c.integer(0))); });
    return points;
}

} // namespace kitchens
