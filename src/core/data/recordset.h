#pragma once
// The connection layer's cursor: the rows of one query held with their keys, the position
// and the edit state of the old recordsets (internal to the layer).

#include "core/data/layer_values.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>

namespace db {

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
        // A name as the query wrote it is found without making a text.
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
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
        if (state == State::Deleted) *e = layer::err(ErrNoCurrentRecord);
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
            return layer::err(ErrNoCurrentRecord);
        }
        goTo(0);
        return {};
    }

    EngineError moveLast()
    {
        if (rows.isEmpty()) {
            goTo(0);
            return layer::err(ErrNoCurrentRecord);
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
        default: return layer::err(ErrNoCurrentRecord);
        }
    }

    EngineError movePrev()
    {
        switch (state) {
        case State::Row: goTo(cur - 1); return {};
        case State::Eof: goTo(rows.size() - 1); return {};
        case State::Deleted: goTo(cur - 1); return {};
        default: return layer::err(ErrNoCurrentRecord);
        }
    }

    EngineError move(int rowsBy)
    {
        if (state != State::Row) return layer::err(ErrNoCurrentRecord);
        goTo(cur + rowsBy);
        return {};
    }

    EngineError setAbsolute(int p)
    {
        if (p < 0 || p >= rows.size()) return layer::err(ErrInvalidArgument);
        goTo(p);
        return {};
    }
};

} // namespace db
