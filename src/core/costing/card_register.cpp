#include "core/costing/card_register.h"

#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QDateTime>

#include <cstdio>

using namespace db;

namespace {

const QString Register = QString::fromUtf8(schema::RegisterTable);
const QString NameColumn = QStringLiteral("Имя_Карты");
const QString CardColumn = QStringLiteral("Код_Карты");
const QString KeyColumn = QString::fromUtf8(schema::RegisterKey);

qint64 scalar(const QString& sql, const QVariantList& binds)
{
    Open_Query(sql, binds);
    if (Rec_Count() < 1) return 0;
    const QVariant v = Fld(QStringLiteral("v"));
    return v.isNull() || !v.isValid() ? 0 : v.toLongLong();
}

void notRecorded(const QString& name, const EngineError& e)
{
    // A costing the register cannot take is not made: the dish is not put on the menu.
    if (!e.detail.isEmpty()) std::fprintf(stderr, "trapezar: %s\n", e.detail.toLocal8Bit().constData());
    prompts::message(QStringLiteral("Калькуляция блюда «") + name + QStringLiteral("» не записана в реестр, блюдо не добавлено в меню.") + QChar(13) +
                         failureText(e),
                     QString::fromUtf8(texts::MainTitle), prompts::Icon::Critical, prompts::Ok);
}

} // namespace

qint64 Max_Card_Number()
{
    Select_DB(db::Base::Costing);
    return scalar(QStringLiteral("SELECT MAX(") + Q(CardColumn) + QStringLiteral(") AS v FROM ") + Q(Register), {});
}

QString Save_Dishes_In_Reg(const QString& sNameD)
{
    // From reading the numbers to storing the row, nobody else writes the register.
    Transaction lock(db::Base::Costing, Transaction::Write);
    if (!lock.active()) {
        notRecorded(sNameD, lock.error());
        return {};
    }
    // A number read wrong would be given twice: a failed read stops the costing.
    Failures unread;
    // Found by the folded name through its index, whatever the case the name was typed in.
    const QString key = schema::foldedName(sNameD);
    const QString byName = QStringLiteral(" FROM ") + Q(Register) + QStringLiteral(" WHERE ") + Q(KeyColumn) + QStringLiteral(" = ?");
    // The next costing of the name: one past its highest, read through the unique index of
    // name and costing, however long its history; a deleted row never makes a number given
    // twice (while none is deleted, it is the count of its costings plus one).
    const qint64 last = scalar(QStringLiteral("SELECT MAX(") + Q(QStringLiteral("Код_Калькуляции")) + QStringLiteral(") AS v") + byName, {key});
    const qint64 costing = last + 1;
    // A known name keeps the card of its latest costing; a new one takes the next card.
    const qint64 card = last > 0 ? scalar(QStringLiteral("SELECT ") + Q(CardColumn) + QStringLiteral(" AS v") + byName +
                                              engine::orderNatural() + QStringLiteral(" DESC LIMIT 1"),
                                          {key})
                                 : Max_Card_Number() + 1;

    if (unread.any()) {
        notRecorded(sNameD, unread.first());
        return {};
    }
    // The register grows for ever: the row is stored without reading it or any other back.
    Select_DB(db::Base::Costing);
    EngineError failed;
    const qint64 row = Insert_Row(Register, {NameColumn, QStringLiteral("Дата"), CardColumn, QStringLiteral("Код_Калькуляции"), KeyColumn},
                                  {sNameD, QDateTime::currentDateTime(), card, costing, key}, QStringLiteral("Код"), &failed);
    if (row < 0) {
        notRecorded(sNameD, failed); // the guard rolls back
        return {};
    }
    if (!lock.commit()) {
        notRecorded(sNameD, lock.error());
        return {};
    }
    return QString::number(card) + QStringLiteral("<Str>") + QString::number(costing) + QStringLiteral("<Str>") + QString::number(row);
}
