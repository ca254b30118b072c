// Values as the layer's columns take them, its error numbers in words, and the statements
// it builds from names (each text built in one place).
#include "core/data/layer_values.h"

#include "core/app/helpers.h"
#include "core/app/texts.h"

#include <QDateTime>

#include <cmath>

namespace db::layer {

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


QString insertSql(const QString& table, const QStringList& columns)
{
    if (columns.isEmpty()) return QStringLiteral("INSERT INTO ") + engine::quoteId(table) + QStringLiteral(" DEFAULT VALUES");
    QStringList cols, marks;
    for (const QString& col : columns) {
        cols.append(engine::quoteId(col));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO ") + engine::quoteId(table) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString readBackSql(const QString& table, const QStringList& columns, const QString& keyColumn)
{
    QStringList names;
    for (const QString& n : columns) names.append(engine::quoteId(n));
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + engine::quoteId(table) + QStringLiteral(" WHERE ") +
           engine::quoteId(keyColumn) + QStringLiteral(" = ?");
}

} // namespace db::layer
