#include "core/costing/card_register.h"

#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"

#include <QDateTime>

#include <cstdio>
#include <optional>

using namespace db;

namespace {

const QString Register = QString::fromUtf8(schema::RegisterTable);
const QString NameColumn = QStringLiteral("Имя_Карты");
const QString CardColumn = QStringLiteral("Код_Карты");
const QString KeyColumn = QString::fromUtf8(schema::RegisterKey);

// The first row's first cell of a query, 0 where it has none or it is null.
qint64 scalar(const QString& sql, const QVariantList& binds)
{
    qint64 v = 0;
    bool first = true;
    Each_Row(sql, binds, [&](const engine::Cells& row) {
        if (first && !row.isNull(0)) v = row.value(0).toLongLong();
        first = false;
    });
    return v;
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

namespace {
// Whether the server's base has the register's own function, as found at a count of openings.
struct InOne {
    quint64 opened = 0;
    bool absent = false;
};

// The register's row in one round trip where the server can: empty when it cannot (the
// caller takes its own path), "failed" set when it tried and the server refused.
std::optional<engine::Registered> inOneTrip(const QString& name, const QString& key, bool* failed)
{
    *failed = false;
    if (!engine::onServer()) return std::nullopt;
    static InOne known;
    Layer& layer = Layer::global();
    if (known.absent && known.opened == layer.Opened_Count()) return std::nullopt;
    layer.Select_DB(db::Base::Costing);
    QSqlDatabase* d = layer.currentDatabase();
    if (!d || !d->isOpen()) return std::nullopt;
    engine::Registered r;
    EngineError e;
    bool absent = false;
    if (engine::registerInOne(*d, name, QDateTime::currentDateTime(), key, Transaction::writeWait(), &r, &absent, &e)) return r;
    if (absent || engine::isLost(e)) {
        // No function (an older base, a role that may not create it), or a session to renew:
        // the statements one by one, which the layer reconnects and reports.
        if (absent && e.isError()) known = {layer.Opened_Count(), true};
        if (engine::isLost(e) && !layer.Reconnect()) {
            notRecorded(name, e);
            *failed = true;
        }
        return std::nullopt;
    }
    notRecorded(name, e);
    *failed = true;
    return std::nullopt;
}
} // namespace

QString Save_Dishes_In_Reg(const QString& sNameD)
{
    {
        bool failed = false;
        if (const std::optional<engine::Registered> r = inOneTrip(sNameD, schema::foldedName(sNameD), &failed))
            return QString::number(r->card) + QStringLiteral("<Str>") + QString::number(r->costing) + QStringLiteral("<Str>") + QString::number(r->row);
        if (failed) return {};
    }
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
