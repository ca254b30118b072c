#include <algorithm>
#include "core/data/connection_layer.h"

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

namespace {

const QString kTitle = QString::fromUtf8(texts::MainTitle);

EngineError err(int number)
{
    switch (number) {
    case ErrInvalidArgument: return {number, QStringLiteral("Недопустимый аргумент.")};
    case ErrNoEditPending: return {number, QStringLiteral("Update или CancelUpdate без AddNew или Edit.")};
    case ErrNoCurrentRecord: return {number, QStringLiteral("Нет текущей записи.")};
    case ErrReadOnly:
        return {number, QStringLiteral("Невозможно обновить. База данных или объект доступны только для чтения.")};
    case ErrRecordDeleted: return {number, QStringLiteral("Запись удалена.")};
    case ErrTableInUse:
        return {number, QStringLiteral("Не удалось заблокировать таблицу: она уже используется.")};
    case ErrItemNotFound: return {number, QStringLiteral("Элемент не найден в этой коллекции.")};
    case ErrTypeConversion: return {number, QStringLiteral("Ошибка преобразования типа данных.")};
    case ErrFieldNotUpdatable: return {number, QStringLiteral("Поле не может быть обновлено.")};
    case ErrObjectInvalid: return {number, QStringLiteral("Объект недопустим или больше не задан.")};
    default: return {number, QStringLiteral("Ошибка ядра базы данных.")};
    }
}

bool isIntegerType(const QString& decl) { return decl.contains(QLatin1String("INT"), Qt::CaseInsensitive); }

bool isRealType(const QString& decl)
{
    return decl.contains(QLatin1String("REAL"), Qt::CaseInsensitive) ||
           decl.contains(QLatin1String("FLOA"), Qt::CaseInsensitive) ||
           decl.contains(QLatin1String("DOUB"), Qt::CaseInsensitive);
}

bool isTextType(const QString& decl)
{
    return decl.contains(QLatin1String("CHAR"), Qt::CaseInsensitive) ||
           decl.contains(QLatin1String("CLOB"), Qt::CaseInsensitive) ||
           decl.contains(QLatin1String("TEXT"), Qt::CaseInsensitive);
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// A value converted to the kind of its column, as the old engine did on assignment.
bool coerce(const QVariant& in, const QString& decl, QVariant* out)
{
    if (in.isNull() || !in.isValid()) {
        *out = QVariant();
        return true;
    }
    if (engine::isDateType(decl)) {
        if (in.typeId() == QMetaType::QDateTime || in.typeId() == QMetaType::QDate) {
            *out = in.toDateTime();
            return true;
        }
        if (in.typeId() == QMetaType::QString) {
            const QString t = in.toString().trimmed();
            for (const char* f : {"dd.MM.yyyy", "dd.MM.yyyy H:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
                QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
                if (dt.isValid()) {
                    dt.setTimeSpec(Qt::UTC);
                    *out = dt;
                    return true;
                }
            }
        }
        return false;
    }
    if (isIntegerType(decl) || isRealType(decl)) {
        double v = 0;
        if (in.typeId() == QMetaType::Bool) {
            v = in.toBool() ? -1 : 0;
        } else if (isNumber(in)) {
            if (isIntegerType(decl) && in.typeId() != QMetaType::Double && in.typeId() != QMetaType::Float) {
                *out = in.toLongLong();
                return true;
            }
            v = in.toDouble();
        } else if (in.typeId() == QMetaType::QString) {
            bool ok = false;
            v = helpers::Text_Num(in.toString(), &ok);
            if (!ok) return false;
        } else {
            return false;
        }
        if (isIntegerType(decl)) *out = static_cast<qlonglong>(std::nearbyint(v)); // ties to even
        else *out = v;
        return true;
    }
    if (isTextType(decl)) {
        if (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float) *out = helpers::Num_Text(in.toDouble());
        else if (in.typeId() == QMetaType::Bool) *out = in.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (in.typeId() == QMetaType::QDate) *out = in.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else *out = in.toString();
        return true;
    }
    *out = in;
    return true;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) == 0;
        return false;
    }
    if (isNumber(a) && isNumber(b)) return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) return a.toDateTime() == b.toDateTime();
    return a == b;
}

int g_layerIds = 0;

// INSERT INTO table (columns) VALUES (?, ...), every name quoted.
QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList cols, marks;
    for (const QString& col : columns) {
        cols.append(engine::quoteId(col));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO ") + engine::quoteId(table) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

// The rows of one query, with the position and edit state of the old recordsets.
struct Layer::Recordset {
    enum class State { Empty, Bof, Eof, Row, Deleted };
    enum class Editing { None, Edit, Add };

    QStringList names;
    QStringList declTypes;
    QSet<QString> sources; // tables the rows come from (lower case)
    QString sql;           // the query it was opened with
    QString table;         // the table an editable recordset writes to; empty when read-only
    QString keyColumn;     // that table's key
    int keyVisible = -1;   // index of the key among names, -1 when it is the hidden one
    QVector<QVector<QVariant>> rows;
    QVector<qint64> keys;

    State state = State::Empty;
    int cur = -1;
    Editing editing = Editing::None;
    QVector<QVariant> buffer;
    QVector<bool> changed;

    int count() const { return rows.size(); }
    int column(const QString& name) const { return names.indexOf(name, 0); }

    std::shared_ptr<const QHash<QString, int>> lookup; // folded names to places, shared by the statement's recordsets

    int columnCI(const QString& name) const
    {
        if (lookup) {
            const int exact = lookup->value(QLatin1Char('\x01') + name, -1);
            return exact >= 0 ? exact : lookup->value(name.toCaseFolded(), -1);
        }
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    // AbsolutePosition: the zero-based current row, -1 without one.
    int absolutePosition(EngineError* e) const
    {
        if (state == State::Row) return cur;
        if (state == State::Deleted) *e = err(ErrNoCurrentRecord);
        return -1;
    }

    void cancelEdit()
    {
        editing = Editing::None;
        buffer.clear();
        changed.clear();
    }

    void goTo(int i)
    {
        cancelEdit();
        if (rows.isEmpty()) {
            state = State::Empty;
            cur = -1;
        } else if (i < 0) {
            state = State::Bof;
            cur = -1;
        } else if (i >= rows.size()) {
            state = State::Eof;
            cur = -1;
        } else {
            state = State::Row;
            cur = i;
        }
    }

    EngineError moveFirst()
    {
        if (rows.isEmpty()) {
            goTo(0);
            return err(ErrNoCurrentRecord);
        }
        goTo(0);
        return {};
    }

    EngineError moveLast()
    {
        if (rows.isEmpty()) {
            goTo(0);
            return err(ErrNoCurrentRecord);
        }
        goTo(rows.size() - 1);
        return {};
    }

    EngineError moveNext()
    {
        switch (state) {
        case State::Row: goTo(cur + 1); return {};
        case State::Bof: goTo(0); return {};
        case State::Deleted: goTo(cur); return {}; // the row after the deleted one
        default: return err(ErrNoCurrentRecord);
        }
    }

    EngineError movePrev()
    {
        switch (state) {
        case State::Row: goTo(cur - 1); return {};
        case State::Eof: goTo(rows.size() - 1); return {};
        case State::Deleted: goTo(cur - 1); return {};
        default: return err(ErrNoCurrentRecord);
        }
    }

    EngineError move(int rowsBy)
    {
        if (state != State::Row) return err(ErrNoCurrentRecord);
        goTo(cur + rowsBy);
        return {};
    }

    EngineError setAbsolute(int p)
    {
        if (p < 0 || p >= rows.size()) return err(ErrInvalidArgument);
        goTo(p);
        return {};
    }
};

// How the rows of one statement look, worked out on its first run.
struct Shape {
    QStringList names, declTypes;
    QVector<bool> isDate;
    QVector<int> visible; // the record's columns shown, in order
    QSet<QString> sources;
    QString keyColumn, table;
    int keyIndex = -1, keyVisible = -1;
    qint64 version = -1;
    // Column names, folded, to their places.
    std::shared_ptr<const QHash<QString, int>> lookup() const
    {
        if (!m_lookup) {
            auto h = std::make_shared<QHash<QString, int>>();
            for (int i = int(names.size()) - 1; i >= 0; --i) {
                h->insert(names[i].toCaseFolded(), i);
                h->insert(QLatin1Char('\x01') + names[i], i); // as written, found without folding
            }
            m_lookup = h;
        }
        return m_lookup;
    }

private:
    mutable std::shared_ptr<const QHash<QString, int>> m_lookup;
};

struct Layer::Connection {
    QString name;
    QString path;
    QSqlDatabase db;
    std::unique_ptr<Recordset> rs;
    // What every query would otherwise ask again: the columns of a table (by its name in
    // lower case) and the prepared statements (by their text). Dropped on every change of
    // the structure made here; declared after db so they go before it.
    QHash<QString, QList<engine::ColumnInfo>> columns;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    QHash<QString, std::shared_ptr<Shape>> shapes;

    qint64 columnsVersion = -1;
    std::unique_ptr<QSqlQuery> versionQuery;

    // The prepared statement of a text, made on first use. Hold the answer while using it:
    // the cache may be emptied meanwhile.
    std::shared_ptr<QSqlQuery> prepared(const QString& sql, EngineError* e)
    {
        std::shared_ptr<QSqlQuery>& slot = statements[sql];
        if (slot) return slot;
        if (statements.size() > 256) {
            statements.clear(); // a program builds few distinct texts; this bounds the odd one
            shapes.clear();
            return prepared(sql, e);
        }
        auto fresh = std::make_shared<QSqlQuery>(db);
        // The server's driver reads a forward-only result row by row, and loses it when another
        // statement runs meanwhile (the columns' structure is read on the first run): it
        // takes its result whole, as the layer keeps it anyway.
        fresh->setForwardOnly(!engine::onServer());
        if (!fresh->prepare(sql)) {
            *e = engine::errorOf(*fresh);
            statements.remove(sql);
            return nullptr;
        }
        slot = fresh;
        return fresh;
    }

    void structureChanged()
    {
        statements.clear();
        shapes.clear();
        columns.clear();
        columnsVersion = -1;
        knownVersion = -1;
    }
    // Asked at most every half second: another copy changes the structure only when it
    // upgrades a base at its start, and a statement prepared before that is prepared again.
    QElapsedTimer versionAsked;
    qint64 knownVersion = -1;
    qint64 schemaVersion()
    {
        if (versionAsked.isValid() && versionAsked.elapsed() < 500 && knownVersion != -1) return knownVersion;
        versionAsked.start();
        knownVersion = askSchemaVersion();
        return knownVersion;
    }
    qint64 askSchemaVersion()
    {
        if (!versionQuery) {
            versionQuery = std::make_unique<QSqlQuery>(db);
            versionQuery->setForwardOnly(true);
            versionQuery->prepare(engine::structureVersionSql());
        }
        qint64 v = -2;
        if (versionQuery->exec() && versionQuery->next()) v = versionQuery->value(0).toLongLong();
        versionQuery->finish();
        return v;
    }
};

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

void Layer::report(const EngineError& e)
{
    if (engine::isLost(e)) m_lost = true;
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

Layer::Connection* Layer::current(bool reportMissing)
{
    if (m_lost) Reconnect();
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
    const QString full = engine::baseFileFor(paths().baseFile(file));
    // On the server the base is a schema, which opening it looks for.
    if (!engine::onServer() && !QFileInfo(full).isFile()) {
        DB_Err(QStringLiteral("Файл базы отсутствует в списке"));
        return;
    }
    if (connectionCount() == 0) {
        m_entries[0] = {full, QStringLiteral("1")};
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
    if (!openRecordset(conn, QStringLiteral("SELECT * FROM ") + Q(table) + QStringLiteral(" ORDER BY ") +
                                 engine::naturalOrder(),
                       {}, &e)) {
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
        *e = err(ErrObjectInvalid);
        return false;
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
    auto rs = std::make_unique<Recordset>();
    rs->sql = sql;
    rs->sources = sh.sources;
    rs->keyColumn = sh.keyColumn;
    rs->keyVisible = sh.keyVisible;
    rs->names = sh.names;
    rs->declTypes = sh.declTypes;
    rs->lookup = sh.lookup();
    const QVector<int>& visible = sh.visible;
    const int keyIndex = sh.keyIndex;
    const QString single = sh.table;
    const bool oneTable = !single.isEmpty();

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

    if (oneTable && keyIndex >= 0 && QSet<qint64>(rs->keys.begin(), rs->keys.end()).size() == rs->keys.size())
        rs->table = single;
    else
        rs->keys.clear();
    rs->goTo(0);
    c.rs = std::move(rs);
    return true;
}

void Layer::Open_Query(const QString& sql, const QVariantList& binds)
{
    Connection* c = current();
    if (!c) return;
    EngineError e;
    if (!openRecordset(*c, sql, binds, &e)) {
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

void Layer::Set_Fld(const QString& column, const QVariant& value)
{
    Recordset* r = currentRecordset();
    if (!r) return;
    Recordset& rs = *r;
    const int col = rs.columnCI(column);
    if (col < 0) return report(err(ErrItemNotFound));
    if (rs.editing == Recordset::Editing::None) return report(err(ErrNoEditPending));
    if (col == rs.keyVisible) return report(err(ErrFieldNotUpdatable)); // the counter is the engine's
    QVariant v;
    if (!coerce(value, rs.declTypes[col], &v)) return report(err(ErrTypeConversion));
    rs.buffer[col] = v;
    rs.changed[col] = true;
}

void Layer::Add_Rec()
{
    Recordset* r = currentRecordset();
    if (!r) return;
    Recordset& rs = *r;
    if (rs.table.isEmpty()) return report(err(ErrReadOnly));
    rs.editing = Recordset::Editing::Add;
    rs.buffer = QVector<QVariant>(rs.names.size());
    rs.changed = QVector<bool>(rs.names.size(), false);
}

void Layer::Edit_Rec()
{
    Recordset* r = currentRecordset();
    if (!r) return;
    Recordset& rs = *r;
    if (rs.table.isEmpty()) return report(err(ErrReadOnly));
    if (rs.state == Recordset::State::Deleted) return report(err(ErrRecordDeleted));
    if (rs.state != Recordset::State::Row) return report(err(ErrNoCurrentRecord));
    rs.editing = Recordset::Editing::Edit;
    rs.buffer = rs.rows[rs.cur];
    rs.changed = QVector<bool>(rs.names.size(), false);
}

namespace {
QString shownValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return QStringLiteral("(пусто)");
    if (v.typeId() == QMetaType::Double) return helpers::Num_Text(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

enum class Conflict { Keep, Overwrite, Gone };

// A row changed or deleted elsewhere since it was read: the user is shown what it holds now
// and decides; what is kept here is what the base holds.
Conflict resolveConflict(Layer::Connection& c, Layer::Recordset& rs, const QString& readBack, qint64 rowKey)
{
    QSqlQuery q(c.db);
    q.prepare(readBack);
    q.addBindValue(rowKey);
    if (!q.exec()) {
        DB_Err(engine::errorOf(q).description);
        return Conflict::Keep;
    }
    if (!q.next()) {
        DB_Err(QStringLiteral("Запись удалена на другом рабочем месте; изменение не записано."));
        rs.rows.remove(rs.cur);
        rs.keys.remove(rs.cur);
        rs.state = Layer::Recordset::State::Deleted;
        return Conflict::Gone;
    }
    QVector<QVariant> now;
    for (int i = 0; i < rs.names.size(); ++i) now.append(engine::fromStorage(q.value(i), rs.declTypes[i]));
    QStringList lines;
    for (int i = 0; i < rs.names.size(); ++i)
        if (rs.changed[i] && shownValue(now[i]) != shownValue(rs.rows[rs.cur][i]))
            lines.append(QStringLiteral("«") + rs.names[i] + QStringLiteral("»: было «") + shownValue(rs.rows[rs.cur][i]) +
                         QStringLiteral("», теперь «") + shownValue(now[i]) + QStringLiteral("», здесь введено «") +
                         shownValue(rs.buffer[i]) + QStringLiteral("»"));
    const QChar cr(13);
    const auto answer = prompts::message(QStringLiteral("Пока запись была открыта здесь, её изменили на другом рабочем месте:") + cr +
                                             lines.join(cr) + cr + QStringLiteral("Записать введённое здесь поверх?"),
                                         kTitle, prompts::Icon::Question, prompts::Yes | prompts::No);
    if (answer == prompts::Yes) return Conflict::Overwrite;
    rs.rows[rs.cur] = now;
    rs.cancelEdit();
    return Conflict::Keep;
}
} // namespace

void Layer::Update_Rec()
{
    Connection* c = current();
    if (!c) return;
    if (!c->rs) return report(err(ErrObjectInvalid));
    Recordset& rs = *c->rs;
    if (rs.editing == Recordset::Editing::None) return report(err(ErrNoEditPending));

    QStringList cols;
    QVariantList values;
    for (int i = 0; i < rs.names.size(); ++i) {
        if (!rs.changed[i]) continue;
        cols.append(Q(rs.names[i]));
        values.append(rs.buffer[i]);
    }
    const QString table = Q(rs.table);
    const QString key = Q(rs.keyColumn);
    EngineError e;
    qint64 rowKey = 0;
    QStringList names;
    for (const QString& n : rs.names) names.append(Q(n));
    const QString readBack = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
                             QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?");
    if (rs.editing == Recordset::Editing::Edit) {
        rowKey = rs.keys[rs.cur];
        if (!cols.isEmpty()) {
            // Written only where the cells still hold what was shown: another workstation
            // may have changed them since.
            QStringList sets, same;
            QVariantList shown;
            for (int i = 0, k = 0; i < rs.names.size(); ++i) {
                if (!rs.changed[i]) continue;
                sets.append(cols[k] + QStringLiteral(" = ?"));
                same.append(engine::sameAsBound(cols[k]));
                shown.append(rs.rows[rs.cur][i]);
                ++k;
            }
            const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                   QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?");
            int hit = 0;
            if (!engine::exec(c->db, update + QStringLiteral(" AND ") + same.join(QStringLiteral(" AND ")), values + QVariantList{rowKey} + shown,
                              &e, &hit))
                return report(e);
            if (hit == 0) {
                switch (resolveConflict(*c, rs, readBack, rowKey)) {
                case Conflict::Keep: return;
                case Conflict::Gone: rs.cancelEdit(); return;
                case Conflict::Overwrite:
                    if (!engine::exec(c->db, update, values + QVariantList{rowKey}, &e)) return report(e);
                    break;
                }
            }
        }
    } else {
        QString sql = QStringLiteral("INSERT INTO ") + table;
        if (cols.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks.append(QStringLiteral("?"));
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // The counter as the engine gave it to this row, not the last one given on the connection.
        sql += QStringLiteral(" RETURNING ") + key;
        const std::shared_ptr<QSqlQuery> q = c->prepared(sql, &e);
        if (!q) return report(e);
        for (const QVariant& v : values) q->addBindValue(engine::toStorage(v));
        if (!q->exec() || !q->next()) {
            const EngineError failed = q->lastError().isValid() ? engine::errorOf(*q) : err(ErrNoCurrentRecord);
            q->finish();
            return report(failed);
        }
        rowKey = q->value(0).toLongLong();
        q->finish();
    }

    // Read the stored row back: the engine's counter and its conversions are what counts.
    const std::shared_ptr<QSqlQuery> backRef = c->prepared(readBack, &e);
    if (!backRef) {
        rs.cancelEdit();
        return report(e);
    }
    QSqlQuery& back = *backRef;
    back.addBindValue(rowKey);
    if (!back.exec() || !back.next()) {
        const EngineError failed = back.lastError().isValid() ? engine::errorOf(back) : err(ErrNoCurrentRecord);
        back.finish();
        rs.cancelEdit();
        return report(failed);
    }
    QVector<QVariant> row;
    for (int i = 0; i < rs.names.size(); ++i) row.append(engine::fromStorage(back.value(i), rs.declTypes[i]));
    back.finish();

    if (rs.editing == Recordset::Editing::Edit) {
        rs.rows[rs.cur] = row;
    } else {
        // A new row joins the end; the record current before the addition stays current.
        rs.rows.append(row);
        rs.keys.append(rowKey);
        if (rs.state == Recordset::State::Empty) rs.state = Recordset::State::Eof;
    }
    rs.cancelEdit();
}

bool Layer::Refresh_Rec()
{
    Connection* c = current();
    if (!c || !c->rs) return false;
    Recordset& rs = *c->rs;
    if (rs.table.isEmpty() || rs.state != Recordset::State::Row || rs.editing != Recordset::Editing::None) return false;
    QStringList names;
    for (const QString& n : rs.names) names.append(Q(n));
    EngineError e;
    const std::shared_ptr<QSqlQuery> q = c->prepared(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                                         Q(rs.table) + QStringLiteral(" WHERE ") + Q(rs.keyColumn) + QStringLiteral(" = ?"),
                                                     &e);
    if (!q) return false;
    q->addBindValue(rs.keys[rs.cur]);
    const bool found = q->exec() && q->next();
    if (found)
        for (int i = 0; i < rs.names.size(); ++i) rs.rows[rs.cur][i] = engine::fromStorage(q->value(i), rs.declTypes[i]);
    q->finish();
    return found;
}

void Layer::Del_Rec()
{
    Connection* c = current();
    if (!c) return;
    if (!c->rs) return report(err(ErrObjectInvalid));
    Recordset& rs = *c->rs;
    if (rs.table.isEmpty()) return report(err(ErrReadOnly));
    if (rs.state == Recordset::State::Deleted) return report(err(ErrRecordDeleted));
    if (rs.state != Recordset::State::Row) return report(err(ErrNoCurrentRecord));
    rs.cancelEdit();
    EngineError e;
    if (!engine::exec(c->db,
                      QStringLiteral("DELETE FROM ") + Q(rs.table) + QStringLiteral(" WHERE ") + Q(rs.keyColumn) +
                          QStringLiteral(" = ?"),
                      {rs.keys[rs.cur]}, &e))
        return report(e);
    rs.rows.remove(rs.cur);
    rs.keys.remove(rs.cur);
    rs.state = Recordset::State::Deleted; // no current record until the next move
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
    if (engine::indexExists(c->db, schema::indexName(table, columns))) return;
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
    const QString name = schema::indexName(table, columns) + QStringLiteral("_unique");
    if (engine::indexExists(c->db, name)) return true;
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

int Layer::Append_Rows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows, EngineError* failure)
{
    // Said here, or handed to the caller who says it in words of its own.
    auto failed = [&](const EngineError& e) {
        if (failure) *failure = e;
        else report(e);
    };
    Connection* c = current();
    if (!c) return 0;
    if (!c->db.isOpen()) {
        failed(err(ErrObjectInvalid));
        return 0;
    }
    EngineError e;
    const std::shared_ptr<QSqlQuery> q = c->prepared(insertSql(table, columns), &e);
    if (!q) {
        failed(e);
        return 0;
    }
    int stored = 0;
    for (const QVariantList& row : rows) {
        for (const QVariant& v : row) q->addBindValue(engine::toStorage(v));
        if (!q->exec()) {
            const EngineError why = engine::errorOf(*q);
            q->finish();
            if (engine::isLost(why)) m_lost = true;
            failed(why);
            return stored;
        }
        ++stored;
    }
    q->finish();
    return stored;
}

qint64 Layer::Insert_Row(const QString& table, const QStringList& columns, const QVariantList& values, const QString& keyColumn,
                         EngineError* failure)
{
    auto failed = [&](const EngineError& e) {
        if (failure) *failure = e;
        else report(e);
    };
    Connection* c = current();
    if (!c) return -1;
    if (!c->db.isOpen()) {
        failed(err(ErrObjectInvalid));
        return -1;
    }
    EngineError e;
    const std::shared_ptr<QSqlQuery> q = c->prepared(insertSql(table, columns) + QStringLiteral(" RETURNING ") + Q(keyColumn), &e);
    if (!q) {
        failed(e);
        return -1;
    }
    for (const QVariant& v : values) q->addBindValue(engine::toStorage(v));
    if (!q->exec() || !q->next()) {
        const EngineError why = q->lastError().isValid() ? engine::errorOf(*q) : err(ErrNoCurrentRecord);
        q->finish();
        if (engine::isLost(why)) m_lost = true;
        failed(why);
        return -1;
    }
    const qint64 key = q->value(0).toLongLong();
    q->finish();
    return key;
}

bool Layer::flExist(const QString& column)
{
    if (blankReference("flExist")) return false;
    Connection* c = current();
    if (!c || !c->rs) return false;
    return c->rs->column(column) >= 0;
}

bool Layer::tbExist(const QString& table)
{
    if (blankReference("tbExist")) return false;
    Connection* c = current();
    if (!c || !c->db.isOpen()) return false;
    EngineError e;
    const QStringList names = engine::tableNames(c->db, &e);
    if (e.isError()) {
        report(e);
        return false;
    }
    return names.contains(table, Qt::CaseSensitive);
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
