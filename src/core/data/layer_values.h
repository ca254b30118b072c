#pragma once
// The connection layer's own helpers, shared by its files (not for the rest of the program).

#include "core/data/connection_layer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db::layer {

// The title of the layer's boxes.
extern const QString kTitle;
// The error of one of the layer's numbers, in words.
EngineError err(int number);
bool isIntegerType(const QString& decl);
bool isRealType(const QString& decl);
bool isTextType(const QString& decl);
bool isNumber(const QVariant& v);
// A value converted to the kind of its column (its declared type), as the old engine did on
// assignment; false when it cannot be.
bool coerce(const QVariant& in, const QString& decl, QVariant* out);
// Two values the same as a column holds them.
bool sameValue(const QVariant& a, const QVariant& b);
// INSERT INTO table (columns) VALUES (?, ...), every name quoted; DEFAULT VALUES for none.
QString insertSql(const QString& table, const QStringList& columns);
// SELECT columns FROM table WHERE keyColumn = ?: a row read back by its key.
QString readBackSql(const QString& table, const QStringList& columns, const QString& keyColumn);

} // namespace db::layer
