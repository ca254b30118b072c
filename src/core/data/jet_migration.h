#pragma once
// Bases of the older program are Jet files. Each is copied once, by the importer in a
// process of its own, into a base of ours beside it; from then on only that base is used
// and the Jet file stays as it was.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db::migration {

// The Jet file a configured base name stands for. Windows did not mind the case of file
// names, so a folder copied from there may hold "DB011.MDB" for "db011.mdb".
QString findJetFile(const QString& configuredPath);
bool isJetName(const QString& path);

struct Pending {
    QString jetFile;  // the file to read
    QString baseFile; // our base to be made beside it
};
// The configured bases (full paths) that exist only as Jet files so far.
QList<Pending> pendingImports(const QStringList& configuredPaths);

// done and total count rows over the whole file; answering false stops the import.
using Progress = std::function<bool(qint64 done, qint64 total, const QString& table)>;

struct Outcome {
    bool ok = false;
    QString reason; // why not, in words for the user
};

// What the importer may take: it is ended when it says nothing new for stallMs, runs
// longer than totalMs, or wants more memory than the source file's size and memoryBytes.
struct Limits {
    int stallMs = 120000;
    qint64 totalMs = 4LL * 3600 * 1000;
    qint64 memoryBytes = 2LL << 30;
};

// The importer program: beside the running program.
QString importerPath();
Outcome runImport(const QString& importer, const Pending& job, const Progress& progress, const Limits& limits = {});

} // namespace db::migration
