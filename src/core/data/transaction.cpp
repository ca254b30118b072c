#include "core/data/transaction.h"

#include "core/data/connection_layer.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace db {

namespace {
int g_writeWait = 30000;
} // namespace

int Transaction::writeWait() { return g_writeWait; }
void Transaction::setWriteWait(int ms) { g_writeWait = ms; }

QString failureText(const EngineError& e) { return engine::isBusy(e) ? busyMessage() : e.description; }

QString busyMessage()
{
    return QStringLiteral("База занята другой программой или рабочим местом, запись не выполнена.") + QChar(13) +
           QStringLiteral("Повторите действие позже.");
}

Transaction::Transaction(const QString& connection, Mode mode)
{
    Layer& l = Layer::global();
    l.Select_DB(connection);
    QSqlDatabase* d = l.currentDatabase();
    if (!d || !d->isOpen()) {
        m_error = {ErrObjectInvalid, QStringLiteral("нет подключения к базе ") + connection};
        return;
    }
    // The engine's own wait gives up after its timeout and does not queue the waiters:
    // under contention one can starve. Retry with growing, jittered pauses up to a bound.
    const QDeadlineTimer deadline(mode == Write ? g_writeWait : 0);
    int pause = 5;
    bool reconnected = false;
    for (;;) {
        EngineError e;
        if (engine::begin(*d, mode == Write ? engine::Lock::Write : engine::Lock::Read, int(qMax<qint64>(1, deadline.remainingTime())), &e)) {
            m_db = d;
            m_error = {};
            l.Hold();
            return;
        }
        m_error = e;
        // A session the server ended: once more on a new one, nothing having been written.
        if (engine::isLost(e) && !reconnected) {
            reconnected = true;
            if (l.Reconnect() && (d = l.currentDatabase()) && d->isOpen()) continue;
            return;
        }
        if (!engine::isBusy(e) || deadline.hasExpired()) return;
        QThread::msleep(pause + QRandomGenerator::global()->bounded(pause));
        pause = qMin(pause * 2, 200);
    }
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit()
{
    if (!m_db) return false;
    // A commit that finds readers still at the base stays open and may be tried again.
    const QDeadlineTimer deadline(g_writeWait);
    int pause = 5;
    for (;;) {
        EngineError e;
        if (engine::commit(*m_db, &e)) {
            m_db = nullptr;
            Layer::global().Release();
            return true;
        }
        m_error = e;
        if (engine::isLost(e)) Layer::global().Lost();
        if (!engine::isBusy(e) || deadline.hasExpired()) break;
        QThread::msleep(pause + QRandomGenerator::global()->bounded(pause));
        pause = qMin(pause * 2, 200);
    }
    rollback();
    return false;
}

void Transaction::rollback()
{
    if (!m_db) return;
    EngineError ignored;
    if (m_db->isOpen()) engine::exec(*m_db, QStringLiteral("ROLLBACK"), {}, &ignored);
    m_db = nullptr;
    Layer::global().Release();
}

} // namespace db
