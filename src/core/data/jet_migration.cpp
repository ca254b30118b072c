#include "core/data/jet_migration.h"

#include "core/data/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace db::migration {

namespace {
// What the importer prints before its own messages on stderr; the reader library it
// uses writes there too.
constexpr QLatin1String MessagePrefix("trapezar-import: ");
} // namespace

bool isJetName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("accdb"), Qt::CaseInsensitive) == 0;
}

QString findJetFile(const QString& configuredPath)
{
    const QFileInfo fi(configuredPath);
    if (fi.isFile()) return fi.filePath();
    const QDir dir = fi.dir();
    const QStringList candidates = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : candidates) {
        if (name.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    }
    return {};
}

QList<Pending> pendingImports(const QStringList& configuredPaths)
{
    QList<Pending> jobs;
    for (const QString& path : configuredPaths) {
        if (!isJetName(path)) continue;
        const QString base = engine::baseFileFor(path);
        if (QFileInfo::exists(base)) continue;
        const QString jet = findJetFile(path);
        if (!jet.isEmpty()) jobs.append({jet, base});
    }
    return jobs;
}

QString importerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/trapezar-import");
}

Outcome runImport(const QString& importer, const Pending& job, const Progress& progress)
{
    QProcess p;
    p.setProgram(importer);
    p.setArguments({job.jetFile, job.baseFile, QStringLiteral("--progress")});
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10000))
        return {false, QStringLiteral("не запускается программа переноса %1: %2").arg(importer, p.errorString())};

    QByteArray pending;
    bool cancelled = false;
    qint64 done = 0, total = 0;
    QString table;
    auto readLines = [&] {
        pending += p.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            if (!line.startsWith(QLatin1String("@progress "))) continue;
            const QStringList parts = line.mid(10).split(QLatin1Char(' '));
            if (parts.size() < 2) continue;
            done = parts[0].toLongLong();
            total = parts[1].toLongLong();
            table = parts.size() > 2 ? QStringList(parts.mid(2)).join(QLatin1Char(' ')) : QString();
        }
    };
    // Reported at least every tenth of a second, news or not, so a window showing it stays alive.
    while (p.state() != QProcess::NotRunning && !cancelled) {
        p.waitForReadyRead(100);
        readLines();
        if (progress && !progress(done, total, table)) cancelled = true;
    }
    if (cancelled) {
        p.terminate(); // the importer removes its half-written file on SIGTERM
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        // It may have finished before the request to stop reached it: then the base is whole.
        const bool finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (finished && QFileInfo::exists(job.baseFile)) return {true, {}};
        return {false, QStringLiteral("перенос прерван")};
    }
    p.waitForFinished(-1);
    readLines();

    if (p.exitStatus() == QProcess::CrashExit)
        return {false, QStringLiteral("программа переноса завершилась аварийно на этом файле")};
    if (p.exitCode() != 0) {
        QString reason;
        const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'));
        for (const QString& l : lines) {
            if (l.startsWith(MessagePrefix) && !l.mid(MessagePrefix.size()).startsWith(QLatin1String("предупреждение")))
                reason = l.mid(MessagePrefix.size()).trimmed();
        }
        if (reason.isEmpty()) reason = QStringLiteral("программа переноса завершилась с кодом %1").arg(p.exitCode());
        return {false, reason};
    }
    if (!QFileInfo::exists(job.baseFile)) return {false, QStringLiteral("новая база не появилась")};
    return {true, {}};
}

} // namespace db::migration
