#pragma once
// The only way the program touches its bases. A registry of open base files
// (connections numbered from 1 in the order of opening), one current recordset per
// connection, one current connection and one position (Last_Pos) shared by all.
//
// A recordset holds its rows in memory with their keys, so counts and positions are
// exact. A recordset whose columns all come from one table and include that table's
// key column (SELECT * does) can be edited, deleted from and added to.
//
// Failures are reported where they occur, with the layer's own boxes titled "Ведорис";
// an operation that fails has no effect and answers 0, -1, false or nothing.

#include "core/data/bases.h"
#include "core/data/engine.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace db {

// The error numbers the layer speaks of, as the old engine numbered them.
enum ErrorNumber : int {
    ErrInvalidArgument = 3001,
    ErrNoEditPending = 3020,
    ErrNoCurrentRecord = 3021,
    ErrReadOnly = 3027,
    ErrRecordDeleted = 3167,
    ErrTableInUse = 3211,
    ErrItemNotFound = 3265,
    ErrFieldNotUpdatable = 3164,
    ErrObjectInvalid = 3420,
    ErrTypeConversion = 3421,
};

// Column types as the old engine coded them (Add_Field takes these).
enum DaoType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

class Failures;

class Layer {
public:
    Layer();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The layer the whole program uses.
    static Layer& global();

    void Init_DB();
    void Open_DB(const QString& file, const QString& table);
    // Grows whenever a base is opened or closed: what a caller keeps of a base's contents
    // for the session is kept with the count it was read at.
    quint64 Opened_Count() const { return m_openedCount; }
    void Select_DB(const QString& connection);
    void Select_DB(Base base) { Select_DB(connectionOf(base)); }
    void Open_Query(const QString& sql, const QVariantList& binds = {});
    // A query on the current base whose rows are handed over as they are read, leaving the
    // current recordset as it was: for lookups made many times a costing. False (and said)
    // when it failed.
    bool Each_Row(const QString& sql, const QVariantList& binds, const std::function<void(const engine::Cells&)>& row);
    int Rec_Count();
    int Cur_Pos();
    void Move_First();
    void Move_Last();
    void Move_Next();
    void Move_Prev();
    void Move_To(int position, int mode);
    // Makes the first record whose column equals value current; false when none does
    // (the current record then stays). Texts compare without regard to case.
    bool Find_First(const QString& column, const QVariant& value);
    // The value of a column of the current record (of the edit buffer while editing);
    // an invalid QVariant when it cannot be read, a null one for NULL.
    QVariant Fld(const QString& column);
    // The same by the column's place (Fld_Index: -1 when there is none), for reading many rows.
    int Fld_Index(const QString& column);
    QVariant Fld(int column);
    void Set_Fld(const QString& column, const QVariant& value);
    void Add_Rec();
    void Edit_Rec();
    // Edit_Rec for a row read again just before the write: what the user was shown of it is
    // what the write compares with (a cell changed elsewhere since is asked about, never
    // written over unasked).
    void Edit_Rec_As_Shown(const QList<QPair<QString, QVariant>>& shown);
    void Update_Rec();
    // How the last Update_Rec ended.
    enum class Written { Stored, Kept, Gone, Failed };
    Written Last_Write() const { return m_lastWrite; }
    void Del_Rec();
    // The current record read again from its base (another workstation may have changed
    // it); false, the record left as it was, when it cannot be (a query's rows, or gone).
    bool Refresh_Rec();
    bool flExist(const QString& column);
    bool tbExist(const QString& table);
    void Add_Field(const QString& column, const QString& table, int daoType, bool allowZeroLength);
    void Create_Table_Reg();
    // A plain index over columns of a table of the current connection, unless there is one.
    void Add_Index(const QString& table, const QStringList& columns);
    // A unique index the same way, said nothing of when the rows break it or the role may
    // not make it; answers whether it is there.
    bool Add_Unique_Index(const QString& table, const QStringList& columns);
    // Appends rows of values for the columns named to a table of the current connection,
    // without reading them back (saving a whole menu); answers how many were stored. The
    // first failure ends the appending: reported, or handed back in failure when given.
    int Append_Rows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows, EngineError* failure = nullptr);
    // Inserts one row into a table of the current connection and answers the value the
    // engine gave its key column (its counter), or -1 after reporting the failure (or
    // handing it back in failure).
    qint64 Insert_Row(const QString& table, const QStringList& columns, const QVariantList& values, const QString& keyColumn,
                      EngineError* failure = nullptr);

    // The query the current connection's recordset was opened with ("" when it has none):
    // a window sharing a connection can tell whether its rows are still the current ones.
    QString Current_Sql();

    // The current connection's file, and the position last observed.
    QString Cur_DB() const { return m_curDb; }
    int Last_Pos() const { return m_lastPos; }
    // The number of registered connections.
    int connectionCount() const;
    // The current connection's database, for the few callers that need a transaction.
    QSqlDatabase* currentDatabase();
    // The server went away (restarted, the network lost): every connection is opened again
    // before the next operation, the rows read kept. Reconnect does it at once and answers
    // whether every connection is open again.
    void Lost() { m_lost = true; }
    bool Reconnect();
    // The columns of a table of the current base, as the engine declares them: kept and asked
    // again only when the structure changed (as for the statements kept).
    QList<engine::ColumnInfo> Table_Columns(const QString& table);
    // This workstation changed the current base's structure (made or dropped a table): what
    // the layer knows of it is forgotten at once, not at its next look.
    void Structure_Changed();
    // A transaction is open: a session lost under it is not replaced (what it wrote would be
    // gone while the rest went on outside it) until it ends, and nothing read is tried again.
    void Hold() { ++m_held; }
    void Release() { m_held = qMax(0, m_held - 1); }

    struct Recordset;
    struct Connection;

private:
    quint64 m_openedCount = 0;
    Connection* current(bool reportMissing = true);
    // The current connection's recordset; a missing one is reported ("object invalid").
    Recordset* currentRecordset();
    Connection* findByPath(const QString& path);
    bool openRecordset(Connection& c, const QString& sql, const QVariantList& binds, EngineError* err);
    static std::unique_ptr<Recordset> emptyRecordset(const QString& sql, const struct Shape& shape);
    static std::unique_ptr<Recordset> finishRecordset(std::unique_ptr<Recordset> rs, const struct Shape& shape);
    void report(const EngineError& e);
    void reportNoCurrent();
    bool tableInUse(const QString& table) const;
    bool blankReference(const char* procedure);

    // Registry entries: path and number ("" for the blank entry of an empty registry).
    struct Entry {
        QString path;
        QString number;
    };
    QVector<Entry> m_entries;
    std::vector<std::unique_ptr<Connection>> m_slots;
    QString m_curDb;
    std::pair<QString, Connection*> m_curConn{QString(), nullptr};
    quint64 m_slotsVersion = 0, m_curSlotsVersion = 0;
    int m_lastPos = -1;
    int m_id;
    bool m_lost = false;
    int m_held = 0;
    Written m_lastWrite = Written::Stored;
    friend class Failures;
    Failures* m_failures = nullptr;
    // A read whose session the server ended, outside any transaction: a new session is
    // opened and the read may be made again (true), nothing having been written.
    bool againOnNewSession(const EngineError& e);
    EngineError closedError(const Connection& c);
    bool eachRow(Connection& c, const QString& sql, const QVariantList& binds, const std::function<void(const engine::Cells&)>& row,
                 EngineError* e);
};

// The layer's plain box: the message, OK, no icon, title "Ведорис".
void DB_Err(const QString& message);

// While one lives, a failure the layer would show in a box is kept instead (the first; the
// rest, mostly what follows from it, go to standard error): a piece of work of many reads
// stops and says once why, instead of a box a statement.
class Failures {
public:
    Failures();
    ~Failures();
    Failures(const Failures&) = delete;
    Failures& operator=(const Failures&) = delete;
    bool any() const { return m_any; }
    const EngineError& first() const { return m_first; }

private:
    friend class Layer;
    Failures* m_outer;
    bool m_any = false;
    EngineError m_first;
};

// The program's layer, operation by operation.
inline void Init_DB() { Layer::global().Init_DB(); }
inline void Open_DB(const QString& file, const QString& table) { Layer::global().Open_DB(file, table); }
inline void Select_DB(const QString& connection) { Layer::global().Select_DB(connection); }
inline void Select_DB(Base base) { Layer::global().Select_DB(connectionOf(base)); }
inline void Open_Query(const QString& sql, const QVariantList& binds = {}) { Layer::global().Open_Query(sql, binds); }
inline bool Each_Row(const QString& sql, const QVariantList& binds, const std::function<void(const engine::Cells&)>& row)
{
    return Layer::global().Each_Row(sql, binds, row);
}
inline int Rec_Count() { return Layer::global().Rec_Count(); }
inline int Cur_Pos() { return Layer::global().Cur_Pos(); }
inline void Move_First() { Layer::global().Move_First(); }
inline void Move_Last() { Layer::global().Move_Last(); }
inline void Move_Next() { Layer::global().Move_Next(); }
inline void Move_Prev() { Layer::global().Move_Prev(); }
inline void Move_To(int position, int mode) { Layer::global().Move_To(position, mode); }
inline bool Find_First(const QString& column, const QVariant& value) { return Layer::global().Find_First(column, value); }
inline QVariant Fld(const QString& column) { return Layer::global().Fld(column); }
inline QVariant Fld(int column) { return Layer::global().Fld(column); }
inline int Fld_Index(const QString& column) { return Layer::global().Fld_Index(column); }
inline void Set_Fld(const QString& column, const QVariant& value) { Layer::global().Set_Fld(column, value); }
inline void Add_Rec() { Layer::global().Add_Rec(); }
inline void Edit_Rec() { Layer::global().Edit_Rec(); }
inline void Edit_Rec_As_Shown(const QList<QPair<QString, QVariant>>& shown) { Layer::global().Edit_Rec_As_Shown(shown); }
inline void Update_Rec() { Layer::global().Update_Rec(); }
inline void Del_Rec() { Layer::global().Del_Rec(); }
inline bool Refresh_Rec() { return Layer::global().Refresh_Rec(); }
inline bool flExist(const QString& column) { return Layer::global().flExist(column); }
inline bool tbExist(const QString& table) { return Layer::global().tbExist(table); }
inline void Add_Field(const QString& column, const QString& table, int daoType, bool allowZeroLength)
{
    Layer::global().Add_Field(column, table, daoType, allowZeroLength);
}
inline void Create_Table_Reg() { Layer::global().Create_Table_Reg(); }
inline void Add_Index(const QString& table, const QStringList& columns) { Layer::global().Add_Index(table, columns); }
inline bool Add_Unique_Index(const QString& table, const QStringList& columns) { return Layer::global().Add_Unique_Index(table, columns); }
inline int Append_Rows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows, EngineError* failure = nullptr)
{
    return Layer::global().Append_Rows(table, columns, rows, failure);
}

inline qint64 Insert_Row(const QString& table, const QStringList& columns, const QVariantList& values, const QString& keyColumn,
                         EngineError* failure = nullptr)
{
    return Layer::global().Insert_Row(table, columns, values, keyColumn, failure);
}

// A table name from the settings, quoted for SQL.
inline QString Q(const QString& identifier) { return engine::quoteId(identifier); }

} // namespace db
