#pragma once
// The one way the program spans several statements: a guard that begins a transaction
// on a connection of the layer and rolls it back unless it was committed. A write waits
// for the base's write lock (another workstation or copy may hold it) a bounded time,
// retrying with growing pauses; when the wait ends without the lock nothing is done and
// the caller is told why.

#include "core/data/bases.h"
#include "core/data/engine.h"

#include <QString>

class QSqlDatabase;

namespace db {

class Transaction {
public:
    enum Mode { Read, Write };

    // connection: the layer's connection number ("1" to "3"), which becomes the current one.
    Transaction(const QString& connection, Mode mode);
    Transaction(Base base, Mode mode) : Transaction(connectionOf(base), mode) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True while the transaction is open (begun, neither committed nor rolled back).
    bool active() const { return m_db != nullptr; }
    // Why it could not begin or commit.
    const EngineError& error() const { return m_error; }
    // Commits; on failure it is rolled back and false answered.
    bool commit();
    void rollback();

    // How long a write waits for the lock, in milliseconds (tests shorten it).
    static int writeWait();
    static void setWriteWait(int ms);

private:
    QSqlDatabase* m_db = nullptr;
    EngineError m_error;
};

// The message for a write that could not take the base's lock.
QString busyMessage();
// What a failed statement or transaction says to the user: the lock's message when the
// base was busy, else the engine's own words.
QString failureText(const EngineError& e);

} // namespace db
