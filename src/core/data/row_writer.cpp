// The connection layer's writes: a record's cells set, added, edited (written only where the
// cells still hold what was shown, else the user decides), deleted, and rows appended.
#include "core/data/connection_layer.h"
#include "core/data/statement_cache.h"
#include "core/data/page_check.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

using namespace layer;

// Changes only the edit buffer; the base is untouched until Update_Rec, which writes the cells
// flagged here. Add_Rec or Edit_Rec must come first. A refused value leaves the buffer and the
// pending edit as they were.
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
    // Flagged even when the value equals the old one, so the column still takes part in the write
    // and its comparison.
    rs.changed[col] = true;
}

// Starts a blank row in the buffer; the loaded rows stay as they are until Update_Rec has inserted
// it. An edit already pending is replaced and its values dropped.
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

// Copies the current row into the buffer and leaves the row itself alone: Update_Rec later
// compares the base with that untouched copy.
void Layer::Edit_Rec()
{
    Recordset* r = currentRecordset();
    if (!r) return;
    Recordset& rs = *r;
    if (rs.table.isEmpty()) return report(err(ErrReadOnly));
    // Tested before the general state check, which would otherwise answer for a deleted record
    // with the less exact error.
    if (rs.state == Recordset::State::Deleted) return report(err(ErrRecordDeleted));
    if (rs.state != Recordset::State::Row) return report(err(ErrNoCurrentRecord));
    rs.editing = Recordset::Editing::Edit;
    rs.buffer = rs.rows[rs.cur];
    rs.changed = QVector<bool>(rs.names.size(), false);
}

// Opens the edit, then puts the caller's displayed values in the loaded row, so that Update_Rec
// compares the base with what the user saw. If 5 was shown while the base holds 7, changing that
// cell to 6 looks for 5, hits no row and raises the conflict.
void Layer::Edit_Rec_As_Shown(const QList<QPair<QString, QVariant>>& shown)
{
    Edit_Rec();
    Recordset* r = currentRecordset();
    // Edit_Rec returns nothing, so its refusal is recognised by the editing state.
    if (!r || r->editing != Recordset::Editing::Edit) return;
    for (const auto& [column, value] : shown) {
        const int col = r->columnCI(column);
        if (col < 0) return report(err(ErrItemNotFound));
        QVariant v;
        if (!coerce(value, r->declTypes[col], &v)) return report(err(ErrTypeConversion));
        r->rows[r->cur][col] = v;
    }
}

namespace {
// Serves both the conflict message and the test of which cells differ. Dates give the day alone,
// so two times on one day read the same.
QString shownValue(const QVariant& v)
{
    // Comes before the type tests, since a null double would otherwise be shown as 0.
    if (v.isNull() || !v.isValid()) return QStringLiteral("(пусто)");
    if (v.typeId() == QMetaType::Double) return helpers::Num_Text(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

// Keep: nothing more is written. Overwrite: the caller repeats the update without the comparison.
// Gone: the row has already been taken out of the recordset.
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
        // The edit stays pending here with what was typed, unlike after the answer No, which
        // cancels it.
        return Conflict::Keep;
    }
    if (!q.next()) {
        DB_Err(QStringLiteral("Запись удалена на другом рабочем месте; изменение не записано."));
        // Rows and keys are parallel lists and must lose the same index. The position is not
        // moved, so the Deleted state has to mark that no record is current.
        rs.rows.remove(rs.cur);
        rs.keys.remove(rs.cur);
        rs.state = Layer::Recordset::State::Deleted;
        return Conflict::Gone;
    }
    QVector<QVariant> now;
    for (int i = 0; i < rs.names.size(); ++i) now.append(engine::fromStorage(q.value(i), rs.declTypes[i]));
    QStringList lines;
    // Lists only cells edited here whose text now differs: loaded 5, stored 7 and typed 6 show as
    // was 5, now 7, entered 6. Cells changed elsewhere but not edited here cause no conflict and
    // are not mentioned.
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
    // After No, the loaded row takes the stored values, so the next edit starts from them.
    rs.rows[rs.cur] = now;
    rs.cancelEdit();
    return Conflict::Keep;
}
} // namespace

// Gathers the changed cells, updates or inserts the row, then reads it back into the recordset.
// The outcome is Failed from the start, so an early return needs to set it only when it means
// something else.
void Layer::Update_Rec()
{
    m_lastWrite = Written::Failed;
    Connection* c = current();
    if (!c) return;
    if (!c->rs) return report(err(ErrObjectInvalid));
    Recordset& rs = *c->rs;
    if (rs.editing == Recordset::Editing::None) return report(err(ErrNoEditPending));
    if (EngineError closed; !engine::Writable(c->db, &closed)) {
        rs.cancelEdit();
        return report(closed);
    }

    QStringList cols;
    QVariantList values;
    // Names and values grow in step, so each placeholder meets its own value.
    for (int i = 0; i < rs.names.size(); ++i) {
        if (!rs.changed[i]) continue;
        cols.append(Q(rs.names[i]));
        values.append(rs.buffer[i]);
    }
    const QString table = Q(rs.table);
    const QString key = Q(rs.keyColumn);
    EngineError e;
    qint64 rowKey = 0;
    const QString readBack = readBackSql(rs.table, rs.names, rs.keyColumn);
    if (rs.editing == Recordset::Editing::Edit) {
        rowKey = rs.keys[rs.cur];
        // With no cell changed there is nothing to put after SET; the edit then goes straight to
        // the read-back and ends as Stored.
        if (!cols.isEmpty()) {
            // Written only where the cells still hold what was shown: another workstation
            // may have changed them since.
            QStringList sets, same;
            QVariantList shown;
            // i runs over all columns, k over the changed ones: with A and C changed out of A, B,
            // C, column C has i = 2 but k = 1.
            for (int i = 0, k = 0; i < rs.names.size(); ++i) {
                if (!rs.changed[i]) continue;
                sets.append(cols[k] + QStringLiteral(" = ?"));
                same.append(engine::sameAsBound(cols[k]));
                shown.append(rs.rows[rs.cur][i]);
                ++k;
            }
            // Ends at the key condition so that it can also run alone when the user chooses to
            // overwrite.
            const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                   QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?");
            int hit = 0;
            // Values are bound in the order of the placeholders: new cells, key, shown cells.
            // Changing 5 to 6 in the row with key 12 binds 6, 12, 5.
            if (!engine::exec(c->db, update + QStringLiteral(" AND ") + same.join(QStringLiteral(" AND ")), values + QVariantList{rowKey} + shown,
                              &e, &hit))
                return report(e);
            // No row hit means either a changed cell or a deleted row; the count cannot tell
            // which, so the row is read again.
            if (hit == 0) {
                switch (resolveConflict(*c, rs, readBack, rowKey)) {
                case Conflict::Keep: m_lastWrite = Written::Kept; return;
                case Conflict::Gone: rs.cancelEdit(); m_lastWrite = Written::Gone; return;
                case Conflict::Overwrite:
                    // The hit count is not asked for: if the row has vanished meanwhile, the
                    // read-back below finds nothing and reports it.
                    if (!engine::exec(c->db, update, values + QVariantList{rowKey}, &e)) return report(e);
                    break;
                }
            }
        }
    } else {
        QStringList named;
        for (int i = 0; i < rs.names.size(); ++i)
            if (rs.changed[i]) named.append(rs.names[i]);
        // The counter as the engine gave it to this row, not the last one given on the connection.
        const QString sql = insertSql(rs.table, named) + QStringLiteral(" RETURNING ") + key;
        const std::shared_ptr<QSqlQuery> q = c->prepared(sql, &e);
        if (!q) return report(e);
        for (const QVariant& v : values) q->addBindValue(engine::toStorage(v));
        if (!q->exec() || !q->next()) {
            // A statement that returns no row and no driver error still needs an error to report.
            const EngineError failed = q->lastError().isValid() ? engine::errorOf(*q) : err(ErrNoCurrentRecord);
            q->finish();
            return report(failed);
        }
        // The key must be taken before finish, which discards the result.
        rowKey = q->value(0).toLongLong();
        q->finish();
    }

    // Read the stored row back: the engine's counter and its conversions are what counts.
    const std::shared_ptr<QSqlQuery> backRef = c->prepared(readBack, &e);
    if (!backRef) {
        // The write has been made by now. An addition left pending could be inserted a second time
        // by another Update_Rec.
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

    // The editing mode decides where the row goes, so it is read before cancelEdit.
    if (rs.editing == Recordset::Editing::Edit) {
        rs.rows[rs.cur] = row;
    } else {
        // A new row joins the end; the record current before the addition stays current.
        rs.rows.append(row);
        rs.keys.append(rowKey);
        // The recordset now has a row but none is current, so Edit_Rec still refuses until a move.
        if (rs.state == Recordset::State::Empty) rs.state = Recordset::State::Eof;
    }
    rs.cancelEdit();
    m_lastWrite = Written::Stored;
}

// Rereads the current row in place by its key and reports nothing itself. False leaves the loaded
// values as they were, also when the row no longer exists. Refused during an edit, because it
// would replace the values Update_Rec compares with.
bool Layer::Refresh_Rec()
{
    Connection* c = current();
    if (!c || !c->rs) return false;
    Recordset& rs = *c->rs;
    if (rs.table.isEmpty() || rs.state != Recordset::State::Row || rs.editing != Recordset::Editing::None) return false;
    EngineError e;
    const std::shared_ptr<QSqlQuery> q = c->prepared(readBackSql(rs.table, rs.names, rs.keyColumn), &e);
    if (!q) return false;
    q->addBindValue(rs.keys[rs.cur]);
    const bool found = q->exec() && q->next();
    if (found)
        for (int i = 0; i < rs.names.size(); ++i) rs.rows[rs.cur][i] = engine::fromStorage(q->value(i), rs.declTypes[i]);
    q->finish();
    return found;
}

// Deletes by key alone, without comparing the cells with what was shown. A row already deleted
// elsewhere counts as deleted here too, since the number of rows hit is not asked.
void Layer::Del_Rec()
{
    Connection* c = current();
    if (!c) return;
    if (!c->rs) return report(err(ErrObjectInvalid));
    Recordset& rs = *c->rs;
    if (rs.table.isEmpty()) return report(err(ErrReadOnly));
    if (rs.state == Recordset::State::Deleted) return report(err(ErrRecordDeleted));
    if (rs.state != Recordset::State::Row) return report(err(ErrNoCurrentRecord));
    // A pending edit is dropped even if the deletion is then refused.
    rs.cancelEdit();
    EngineError e;
    if (!engine::Writable(c->db, &e)) return report(e);
    if (!engine::exec(c->db,
                      QStringLiteral("DELETE FROM ") + Q(rs.table) + QStringLiteral(" WHERE ") + Q(rs.keyColumn) +
                          QStringLiteral(" = ?"),
                      {rs.keys[rs.cur]}, &e))
        return report(e);
    // Done only after the engine has succeeded, so a failed deletion keeps the row and the
    // position.
    rs.rows.remove(rs.cur);
    rs.keys.remove(rs.cur);
    rs.state = Recordset::State::Deleted; // no current record until the next move
}

// Works on the connection, not on its open recordset, which does not gain the new rows. The count
// comes from insertRows and is returned after a failure too.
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
    if (!engine::Writable(c->db, &e)) {
        failed(e);
        return 0;
    }
    // On a file through SQLite's own interface, one statement for them all; on the server
    // hundreds of rows to a statement.
    int stored = 0;
    if (!engine::insertRows(c->db, table, columns, rows, &e, &stored)) {
        // Noted whether the failure is reported here or handed to the caller.
        if (engine::isLost(e)) m_lost = true;
        failed(e);
    }
    return stored;
}

// Returns the key the engine gave the row, or -1. Values must follow the order of the columns.
// Without a current connection, failure is left unset, so the result is what tells success.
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
    if (!engine::Writable(c->db, &e)) {
        failed(e);
        return -1;
    }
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

} // namespace db
