#include <algorithm>
#include "core/data/connection_layer.h"
#include "core/data/statement_cache.h"

#include <cstdio>

#include "core/data/schema.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace db {

using namespace layer;

namespace {
int g_layerIds = 0;

// A statement that only reads (as Open_Query's are), by its first word.
bool isQuery(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}
} // namespace


Layer::Layer() : m_id(++g_layerIds) { Init_DB(); }

Layer::~Layer()
{
    for (auto& s : m_slots) {
        if (!s) continue;
        const QString name = s->name;
        s.reset();
        engine::close(name);
    }
}

Layer& Layer::global()
{
    static Layer layer;
    // The connections close with the application object, while Qt's registry of them still
    // exists: closing them later, from the static's destructor, would use it after its end.
    static const bool closesWithTheApplication = [] {
        if (QCoreApplication::instance()) qAddPostRoutine([] { Layer::global().Init_DB(); });
        return true;
    }();
    Q_UNUSED(closesWithTheApplication);
    return layer;
}

void DB_Err(const QString& message) { prompts::message(message, kTitle, prompts::Icon::None, prompts::Ok); }

Failures::Failures() : m_outer(Layer::global().m_failures) { Layer::global().m_failures = this; }
Failures::~Failures() { Layer::global().m_failures = m_outer; }

void Layer::report(const EngineError& e)
{
    if (engine::isLost(e)) m_lost = true;
    if (m_failures) {
        if (!m_failures->m_any) {
            m_failures->m_any = true;
            m_failures->m_first = e;
        } else {
            std::fprintf(stderr, "trapezar: %s\n", e.description.toLocal8Bit().constData());
        }
        if (!e.detail.isEmpty()) std::fprintf(stderr, "trapezar: %s\n", e.detail.toLocal8Bit().constData());
        return;
    }
    // The engine's own words, when the box says it in ours, for whoever looks into it.
    if (!e.detail.isEmpty()) std::fprintf(stderr, "trapezar: %s\n", e.detail.toLocal8Bit().constData());
    // A state of the disk or the base (full, failing, damaged, busy) met over and over, by
    // every row of a loop, is said once: the same words again within a few seconds go to
    // standard error only. A failed operation of the layer's own is said each time.
    static QString lastSaid;
    static QElapsedTimer saidAt;
    if (!e.detail.isEmpty() && e.description == lastSaid && saidAt.isValid() && saidAt.elapsed() < 3000) {
        std::fprintf(stderr, "trapezar: %s\n", e.description.toLocal8Bit().constData());
        saidAt.start();
        return;
    }
    lastSaid = e.description;
    saidAt.start();
    DB_Err(e.description);
}

bool Layer::Reconnect()
{
    ++m_openedCount;
    m_lost = false;
    bool all = true;
    for (auto& s : m_slots) {
        if (!s) continue;
        Connection& c = *s;
        // Statements of the session that is gone go with it.
        c.structureChanged();
        c.versionQuery.reset();
        c.db = QSqlDatabase();
        engine::close(c.name);
        EngineError e;
        c.db = engine::open(c.path, c.name, &e);
        if (!c.db.isOpen()) all = false;
    }
    if (!all) m_lost = true;
    return all;
}

void Layer::reportNoCurrent()
{
    prompts::message(QStringLiteral("Текущая база (результат выполнения запроса) не содержит записей"), kTitle,
                     prompts::Icon::None, prompts::Ok);
}

void Layer::Init_DB()
{
    ++m_openedCount;
    for (auto& s : m_slots) {
        if (!s) continue;
        const QString name = s->name;
        s.reset();
        engine::close(name);
    }
    m_slots.clear();
    ++m_slotsVersion;
    m_entries = {Entry{}};
    m_curDb.clear();
    m_lastPos = -1;
}

int Layer::connectionCount() const
{
    return (m_entries.size() == 1 && m_entries[0].number.isEmpty()) ? 0 : m_entries.size();
}

Layer::Connection* Layer::findByPath(const QString& path)
{
    for (const Entry& e : m_entries) {
        if (e.path == path && !e.number.isEmpty()) {
            const int n = e.number.toInt();
            if (n >= 1 && n <= int(m_slots.size())) return m_slots[n - 1].get();
        }
    }
    return nullptr;
}

EngineError Layer::closedError(const Connection& c)
{
    // The driver closes a server's session it found gone: that is a lost session, for a new
    // one to be opened, not an object the program forgot to open.
    if (engine::onServer() && !c.path.isEmpty()) return engine::errorOf(c.db.lastError(), true);
    return err(ErrObjectInvalid);
}

bool Layer::againOnNewSession(const EngineError& e)
{
    if (!engine::isLost(e) || m_held > 0) return false;
    return Reconnect();
}

Layer::Connection* Layer::current(bool reportMissing)
{
    if (m_lost && m_held == 0) Reconnect();
    // The connection of the current path, remembered until either changes.
    if (m_curConn.second && m_curConn.first == m_curDb && m_slotsVersion == m_curSlotsVersion) return m_curConn.second;
    Connection* c = findByPath(m_curDb);
    m_curConn = {m_curDb, c};
    m_curSlotsVersion = m_slotsVersion;
    if (!c && reportMissing) DB_Err(QStringLiteral("Нет такого подключения к базе"));
    return c;
}

Layer::Recordset* Layer::currentRecordset()
{
    Connection* c = current();
    if (!c) return nullptr;
    if (!c->rs) report(err(ErrObjectInvalid));
    return c->rs.get();
}

QSqlDatabase* Layer::currentDatabase()
{
    Connection* c = current();
    return c ? &c->db : nullptr;
}

bool Layer::tableInUse(const QString& table) const
{
    for (const auto& s : m_slots)
        if (s && s->rs && s->rs->sources.contains(table.toLower())) return true;
    return false;
}

void Layer::Open_DB(const QString& file, const QString& table)
{
    ++m_openedCount;
    const QString full = engine::baseFileFor(paths().baseFile(file));
    // On the server the base is a schema, which opening it looks for.
    if (!engine::onServer() && !QFileInfo(full).isFile()) {
        DB_Err(QStringLiteral("Файл базы отсутствует в списке"));
        return;
    }
    if (connectionCount() == 0) {
        m_entries[0] = {full, connectionOf(Base::Costing)};
    } else {
        for (const Entry& e : m_entries) {
            if (e.path == full) {
                DB_Err(QStringLiteral("К этой базе уже подключены"));
                return;
            }
        }
        m_entries.append({full, QString::number(m_entries.size() + 1)});
    }
    m_slots.resize(m_entries.size());
    ++m_slotsVersion;

    int n = 0;
    for (const Entry& e : m_entries) {
        if (e.path == full) {
            n = e.number.toInt();
            break;
        }
    }
    if (n < 1) {
        DB_Err(QStringLiteral("Нет базы в списке подключений"));
        return;
    }

    auto c = std::make_unique<Connection>();
    c->name = QStringLiteral("trapezar-%1-%2").arg(m_id).arg(n);
    c->path = full;
    EngineError e;
    c->db = engine::open(full, c->name, &e);
    Connection& conn = *c;
    m_slots[n - 1] = std::move(c);
    ++m_slotsVersion;
    if (e.isError()) {
        report(e);
        return;
    }
    const QString all = QStringLiteral("SELECT * FROM ") + Q(table) + engine::orderNatural();
    if (!openRecordset(conn, all, {}, &e) && !(againOnNewSession(e) && openRecordset(conn, all, {}, &e))) {
        report(e);
        return;
    }
    m_curDb = full;
    if (Rec_Count() != 0) {
        Move_First();
        Move_Last();
        Move_First();
    }
    EngineError ignored;
    m_lastPos = conn.rs->absolutePosition(&ignored);
}

void Layer::Select_DB(const QString& connection)
{
    bool numeric = false;
    const int n = connection.toInt(&numeric);
    if (numeric) {
        for (const Entry& e : m_entries) {
            if (!e.number.isEmpty() && e.number.toInt() == n) {
                m_curDb = e.path;
                return;
            }
        }
        DB_Err(QStringLiteral("Нет такого подключения к базе"));
        return;
    }
    if (!findByPath(connection)) {
        DB_Err(QStringLiteral("Нет такого подключения к базе"));
        return;
    }
    m_curDb = connection;
    Move_First();
    Move_Last();
}

bool Layer::openRecordset(Connection& c, const QString& sql, const QVariantList& binds, EngineError* e)
{
    if (!c.db.isOpen()) {
        *e = closedError(c);
        return false;
    }
    // A text run before on a file, whose rows' shape is known and current: its rows straight
    // from SQLite's own interface, without the driver's copies of every value.
    if (isQuery(sql)) {
        const auto known = c.shapes.constFind(sql);
        if (known != c.shapes.constEnd() && *known && (*known)->version == c.columnsVersion &&
            ((*known)->table.isEmpty() || c.schemaVersion() == c.columnsVersion)) {
            std::shared_ptr<engine::KeptQuery> kept = c.kept.value(sql);
            if (!kept) {
                EngineError notKept;
                kept = engine::KeptQuery::prepare(c.db, sql, &notKept);
                if (kept && c.kept.size() > 256) c.kept.clear();
                if (kept) c.kept.insert(sql, kept);
            }
            if (kept) {
                const std::shared_ptr<Shape> shape = *known;
                std::unique_ptr<Recordset> rs = emptyRecordset(sql, *shape);
                const QVector<int>& visible = shape->visible;
                const bool read = kept->run(
                    binds,
                    [&](const engine::Cells& cells) {
                        QVector<QVariant> row;
                        row.reserve(visible.size());
                        for (int k = 0; k < visible.size(); ++k) {
                            const QVariant v = cells.value(visible[k]);
                            row.append(shape->isDate[k] ? engine::fromStorage(v, rs->declTypes[k]) : v);
                        }
                        rs->rows.append(std::move(row));
                        if (shape->keyIndex >= 0) rs->keys.append(cells.integer(shape->keyIndex));
                    },
                    e);
                if (!read) return false;
                c.rs = finishRecordset(std::move(rs), *shape);
                return true;
            }
        }
    }
    const std::shared_ptr<QSqlQuery> cached = c.prepared(sql, e);
    if (!cached) return false;
    const std::shared_ptr<QSqlQuery> held = cached; // the cache may be cleared while it runs
    QSqlQuery& q = *held;
    q.finish();
    // The same text always comes with the same number of values.
    for (const QVariant& b : binds) q.addBindValue(engine::toStorage(b));
    if (!q.exec()) {
        *e = engine::errorOf(q);
        q.finish();
        return false;
    }

    // What the rows of this text look like is worked out once and kept with its statement:
    // names, declared types, the key, and whether one table's rows can be written back.
    std::shared_ptr<Shape>& shape = c.shapes[sql];
    // A table another copy changed is seen within half a second (the version is asked no oftener).
    if (shape && !shape->table.isEmpty() && c.schemaVersion() != c.columnsVersion) shape.reset();
    if (!shape || shape->version != c.columnsVersion) {
        auto fresh = std::make_shared<Shape>();
        const QSqlRecord rec = q.record();
        const QStringList tables = engine::columnTables(c.db, q);
        QString single;
        bool oneTable = rec.count() > 0;
        for (int i = 0; i < rec.count(); ++i) {
            const QString t = tables.value(i);
            if (!t.isEmpty()) fresh->sources.insert(t.toLower());
            if (t.isEmpty() || (!single.isEmpty() && t.compare(single, Qt::CaseInsensitive) != 0)) oneTable = false;
            if (single.isEmpty()) single = t;
        }
        // Declared types and the key of the one table the rows come from.
        QHash<QString, engine::ColumnInfo> info;
        if (oneTable) {
            // Someone else (another copy of the program) may have changed the structure meanwhile.
            const qint64 version = c.schemaVersion();
            if (version != c.columnsVersion) {
                c.columns.clear();
                c.statements.clear(); // prepared against the old structure (this one is held until it is read)
                c.columnsVersion = version;
            }
            QList<engine::ColumnInfo>* known = &c.columns[single.toLower()];
            if (known->isEmpty()) {
                EngineError ignored;
                *known = engine::tableColumns(c.db, single, &ignored);
            }
            for (const engine::ColumnInfo& ci : *known) {
                info.insert(ci.name.toLower(), ci);
                if (ci.primaryKey && ci.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    fresh->keyColumn = ci.name;
            }
        }
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            const bool isKey = !fresh->keyColumn.isEmpty() && name.compare(fresh->keyColumn, Qt::CaseInsensitive) == 0;
            if (isKey) fresh->keyIndex = i;
            if (name == QLatin1String(engine::HiddenKey)) continue;
            if (oneTable && !info.contains(name.toLower())) oneTable = false; // an alias or an expression
            if (isKey) fresh->keyVisible = int(fresh->visible.size());
            fresh->visible.append(i);
            fresh->names.append(name);
            fresh->declTypes.append(info.value(name.toLower()).declType);
            fresh->isDate.append(engine::isDateType(fresh->declTypes.last()));
        }
        fresh->table = oneTable && fresh->keyIndex >= 0 ? single : QString();
        fresh->version = c.columnsVersion;
        shape = fresh;
    }
    const std::shared_ptr<Shape> held2 = shape;
    const Shape& sh = *held2;
    std::unique_ptr<Recordset> rs = emptyRecordset(sql, sh);
    const QVector<int>& visible = sh.visible;
    const int keyIndex = sh.keyIndex;
    while (q.next()) {
        QVector<QVariant> row;
        row.reserve(visible.size());
        for (int k = 0; k < visible.size(); ++k) {
            const QVariant v = q.value(visible[k]);
            row.append(sh.isDate[k] ? engine::fromStorage(v, rs->declTypes[k]) : v);
        }
        rs->rows.append(row);
        if (keyIndex >= 0) rs->keys.append(q.value(keyIndex).toLongLong());
    }
    q.finish();
    c.rs = finishRecordset(std::move(rs), sh);
    return true;
}

std::unique_ptr<Layer::Recordset> Layer::emptyRecordset(const QString& sql, const Shape& sh)
{
    auto rs = std::make_unique<Recordset>();
    rs->sql = sql;
    rs->sources = sh.sources;
    rs->keyColumn = sh.keyColumn;
    rs->keyVisible = sh.keyVisible;
    rs->names = sh.names;
    rs->declTypes = sh.declTypes;
    rs->lookup = sh.lookup();
    return rs;
}

// The rows can be written back when they are one table's, each with its own key.
std::unique_ptr<Layer::Recordset> Layer::finishRecordset(std::unique_ptr<Recordset> rs, const Shape& sh)
{
    if (!sh.table.isEmpty() && sh.keyIndex >= 0 && QSet<qint64>(rs->keys.begin(), rs->keys.end()).size() == rs->keys.size())
        rs->table = sh.table;
    else
        rs->keys.clear();
    rs->goTo(0);
    return rs;
}

void Layer::Open_Query(const QString& sql, const QVariantList& binds)
{
    Connection* c = current();
    if (!c) return;
    EngineError e;
    if (!openRecordset(*c, sql, binds, &e) && !(againOnNewSession(e) && openRecordset(*c, sql, binds, &e))) {
        report(e);
        return;
    }
    if (c->rs->rows.isEmpty()) {
        m_lastPos = -1;
        return;
    }
    c->rs->moveLast();
    c->rs->moveFirst();
    m_lastPos = c->rs->absolutePosition(&e);
}

bool Layer::Each_Row(const QString& sql, const QVariantList& binds, const std::function<void(const engine::Cells&)>& row)
{
    Connection* c = current();
    if (!c) return false;
    EngineError e;
    // The rows come to the caller as they are read: a session lost before the first one is
    // tried again on a new one, never one lost part way.
    bool begun = false;
    const auto counted = [&](const engine::Cells& cells) {
        begun = true;
        row(cells);
    };
    if (eachRow(*c, sql, binds, counted, &e)) return true;
    if (!begun && againOnNewSession(e) && eachRow(*c, sql, binds, counted, &e)) return true;
    report(e);
    return false;
}

bool Layer::eachRow(Connection& c, const QString& sql, const QVariantList& binds, const std::function<void(const engine::Cells&)>& row,
                    EngineError* e)
{
    if (!c.db.isOpen()) {
        *e = closedError(c);
        return false;
    }
    *e = {}; // a try again after a lost session starts clean
    std::shared_ptr<engine::KeptQuery> kept = c.kept.value(sql);
    if (!kept && (kept = engine::KeptQuery::prepare(c.db, sql, e))) {
        if (c.kept.size() > 256) c.kept.clear(); // few distinct texts; this bounds the odd one
        c.kept.insert(sql, kept);
    }
    if (kept) return kept->run(binds, row, e);
    if (e->isError()) return false;
    // The server: the statement the layer keeps prepared for the text.
    const std::shared_ptr<QSqlQuery> q = c.prepared(sql, e);
    if (!q) return false;
    q->finish();
    const bool read = engine::eachRecord(*q, binds, row, e);
    q->finish();
    return read;
}

int Layer::Rec_Count()
{
    Connection* c = current();
    if (!c) return 0;
    if (m_lastPos == -1) return 0;
    if (!c->rs) {
        report(err(ErrObjectInvalid));
        return 0;
    }
    EngineError e;
    const int p = c->rs->absolutePosition(&e);
    if (e.number == ErrNoCurrentRecord) {
        reportNoCurrent();
        return -1;
    }
    m_lastPos = p;
    return c->rs->count();
}

int Layer::Cur_Pos()
{
    Connection* c = current();
    if (!c) return -1;
    if (!c->rs) {
        report(err(ErrObjectInvalid));
        return -1;
    }
    EngineError e;
    const int p = c->rs->absolutePosition(&e);
    if (e.number == ErrNoCurrentRecord) return -1;
    m_lastPos = p;
    return p + 1;
}

void Layer::Move_First()
{
    Connection* c = current();
    if (!c || !c->rs) return;
    c->rs->moveFirst(); // an empty recordset is no error here
    EngineError ignored;
    m_lastPos = c->rs->absolutePosition(&ignored);
}

namespace {
template <typename F>
void moveAndObserve(Layer::Recordset* rs, int* lastPos, F move, void (*reportFn)(const EngineError&))
{
    const EngineError e = move(*rs);
    if (e.isError()) {
        reportFn(e);
        return;
    }
    EngineError ignored;
    *lastPos = rs->absolutePosition(&ignored);
}
void reportPlain(const EngineError& e) { DB_Err(e.description); }
} // namespace

void Layer::Move_Last()
{
    Recordset* rs = currentRecordset();
    if (!rs) return;
    moveAndObserve(rs, &m_lastPos, [](Recordset& r) { return r.moveLast(); }, reportPlain);
}

void Layer::Move_Next()
{
    Recordset* rs = currentRecordset();
    if (!rs) return;
    moveAndObserve(rs, &m_lastPos, [](Recordset& r) { return r.moveNext(); }, reportPlain);
}

void Layer::Move_Prev()
{
    Recordset* rs = currentRecordset();
    if (!rs) return;
    moveAndObserve(rs, &m_lastPos, [](Recordset& r) { return r.movePrev(); }, reportPlain);
}

void Layer::Move_To(int position, int mode)
{
    Recordset* rs = currentRecordset();
    if (!rs) return;
    const EngineError e = mode == 1 ? rs->setAbsolute(position - 1) : rs->move(position - 1);
    if (e.isError()) report(e);
}

bool Layer::Find_First(const QString& column, const QVariant& value)
{
    Recordset* r = currentRecordset();
    if (!r) return false;
    Recordset& rs = *r;
    const int col = rs.columnCI(column);
    if (col < 0) {
        report(err(ErrItemNotFound));
        return false;
    }
    for (int i = 0; i < rs.count(); ++i) {
        if (sameValue(rs.rows[i][col], value)) {
            rs.goTo(i);
            return true;
        }
    }
    return false;
}

QVariant Layer::Fld(const QString& column)
{
    Recordset* r = currentRecordset();
    if (!r) return {};
    const int col = r->columnCI(column);
    if (col < 0) {
        report(err(ErrItemNotFound));
        return {};
    }
    return Fld(col);
}

int Layer::Fld_Index(const QString& column)
{
    Recordset* r = currentRecordset();
    return r ? r->columnCI(column) : -1;
}

QVariant Layer::Fld(int col)
{
    Recordset* r = currentRecordset();
    if (!r) return {};
    Recordset& rs = *r;
    if (col < 0 || col >= rs.names.size()) {
        report(err(ErrItemNotFound));
        return {};
    }
    if (rs.editing != Recordset::Editing::None) return rs.buffer[col];
    if (rs.state == Recordset::State::Deleted) {
        report(err(ErrRecordDeleted));
        return {};
    }
    if (rs.state != Recordset::State::Row) {
        report(err(ErrNoCurrentRecord));
        return {};
    }
    return rs.rows[rs.cur][col];
}

bool Layer::blankReference(const char* procedure)
{
    // The blank entry of an empty registry matches an empty current path.
    for (const Entry& e : m_entries) {
        if (e.path != m_curDb) continue;
        if (!e.number.isEmpty()) return false;
        prompts::Err_Msg(QStringLiteral("Ошибочная ссылка на базу!"), QStringLiteral("Работа_с_ДБ_новая"),
                         QString::fromUtf8(procedure), 0);
        return true;
    }
    return false;
}

void Layer::Add_Index(const QString& table, const QStringList& columns)
{
    Connection* c = current();
    if (!c) return;
    // Asked first: a workstation that may only read opens bases indexed already.
    for (const QString& name : QStringList{schema::indexName(table, columns)} + schema::earlierIndexNames(table, columns))
        if (engine::indexExists(c->db, name)) return;
    QStringList quoted;
    for (const QString& col : columns) quoted.append(Q(col));
    EngineError e;
    c->structureChanged();
    if (!engine::exec(c->db,
                      QStringLiteral("CREATE INDEX IF NOT EXISTS ") + Q(schema::indexName(table, columns)) + QStringLiteral(" ON ") +
                          Q(table) + QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')'),
                      {}, &e))
        report(e);
}

bool Layer::Add_Unique_Index(const QString& table, const QStringList& columns)
{
    Connection* c = current();
    if (!c) return false;
    const QString name = schema::indexName(table, columns, QStringLiteral("_unique"));
    for (const QString& made : QStringList{name} + schema::earlierIndexNames(table, columns, QStringLiteral("_unique")))
        if (engine::indexExists(c->db, made)) return true;
    QStringList quoted;
    for (const QString& col : columns) quoted.append(Q(col));
    EngineError e;
    c->structureChanged();
    return engine::exec(c->db,
                        QStringLiteral("CREATE UNIQUE INDEX ") + Q(name) + QStringLiteral(" ON ") + Q(table) + QStringLiteral(" (") +
                            quoted.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        {}, &e);
}

QString Layer::Current_Sql()
{
    Connection* c = current(false);
    return c && c->rs ? c->rs->sql : QString();
}

bool Layer::flExist(const QString& column)
{
    if (blankReference("flExist")) return false;
    Connection* c = current();
    if (!c || !c->rs) return false;
    return c->rs->column(column) >= 0;
}

QList<engine::ColumnInfo> Layer::Table_Columns(const QString& table)
{
    Connection* c = current();
    if (!c || !c->db.isOpen()) return {};
    const qint64 version = c->schemaVersion();
    if (version != c->columnsVersion) {
        c->columns.clear();
        c->statements.clear(); // prepared against the old structure
        c->columnsVersion = version;
    }
    QList<engine::ColumnInfo>& known = c->columns[table.toLower()];
    if (known.isEmpty()) {
        EngineError e;
        known = engine::tableColumns(c->db, table, &e);
    }
    return known;
}

void Layer::Structure_Changed()
{
    if (Connection* c = current(false)) c->structureChanged();
}

bool Layer::tbExist(const QString& table)
{
    if (blankReference("tbExist")) return false;
    Connection* c = current();
    if (!c || !c->db.isOpen()) return false;
    // The list is read again only when the structure changed, by this copy or another. On a
    // file its version is exact and cheap to ask; on the server it is asked at most every
    // half second, as for the statements kept (another workstation changes the structure
    // only when it upgrades a base at its start), never once a lookup over the network.
    const qint64 version = engine::onServer() ? c->schemaVersion() : c->askSchemaVersion();
    if (version < 0 || version != c->tablesVersion) {
        EngineError e;
        QStringList names = engine::tableNames(c->db, &e);
        if (e.isError()) {
            report(e);
            return false;
        }
        c->tables = std::move(names);
        c->tablesVersion = version;
    }
    return c->tables.contains(table, Qt::CaseSensitive);
}

void Layer::Add_Field(const QString& column, const QString& table, int daoType, bool allowZeroLength)
{
    Connection* c = current();
    if (!c) return;
    if (tableInUse(table)) return report(err(ErrTableInUse));
    EngineError e;
    const QString sql = QStringLiteral("ALTER TABLE ") + Q(table) + QStringLiteral(" ADD COLUMN ") +
                        engine::columnSql(column, schema::kindOfDao(daoType), false, allowZeroLength);
    c->structureChanged();
    if (!engine::exec(c->db, sql, {}, &e)) report(e);
}

void Layer::Create_Table_Reg()
{
    Connection* c = current();
    if (!c) return;
    EngineError e;
    c->structureChanged();
    if (!engine::exec(c->db, schema::createTableSql(QString::fromUtf8(schema::RegisterTable), schema::calcRegister()), {},
                      &e))
        prompts::Err_Msg(e.description, QStringLiteral("Работа_с_БД_Новая"), QStringLiteral("Create_Table_Reg"), e.number);
}

} // namespace db
