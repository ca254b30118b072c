#pragma once
// Moving the bases onto the server: each SQLite base file becomes a schema of the server's
// database in force, every table, row, index and counter as the file has them. All bases
// go in one transaction: a failure leaves the server as it was.

#include <QList>
#include <QString>

#include <functional>

namespace db::copy {

struct Base {
    QString file;   // the SQLite file
    QString schema; // the schema it becomes
};

struct Outcome {
    bool ok = false;
    QString reason;
    qint64 rows = 0;
};

// progress(rows copied so far, table now) answers false to stop (nothing is then stored).
Outcome Copy_To_Server(const QList<Base>& bases, const std::function<bool(qint64, const QString&)>& progress = {});

} // namespace db::copy
