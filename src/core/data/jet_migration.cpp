#include "core/data/jet_migration.h"

#include "core/data/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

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

Outcome runImport(const QString& importer, const Pending& job, const Progress& progress, const Limits& limits)
{
    QProcess p;
    p.setProgram(importer);
    p.setArguments({job.jetFile, job.baseFile, QStringLiteral("--progress")});
    // A damaged file must not make the importer eat the machine: its address space is the
    // source (which it maps) and a bounded amount besides.
    const rlim_t memory = rlim_t(QFileInfo(job.jetFile).size() + limits.memoryBytes);
    const rlim_t cpu = rlim_t(limits.totalMs / 1000 + 1);
    p.setChildProcessModifier([memory, cpu] {
        const rlimit as{memory, memory};
        ::setrlimit(RLIMIT_AS, &as);
        const rlimit c{cpu, cpu + 5};
        ::setrlimit(RLIMIT_CPU, &c);
    });
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10000))
        return {false, QStringLiteral("не запускается программа переноса %1: %2").arg(importer, p.errorString())};

    QByteArray pending, errPending;
    QString lastMessage;
    bool cancelled = false, stalled = false, overtime = false;
    qint64 done = 0, total = 0;
    QString table;
    QElapsedTimer sinceNews, running;
    sinceNews.start();
    running.start();
    // Complete lines of a stream's buffer, the rest kept for the next read.
    auto eachLine = [](QByteArray& buffer, const auto& use) {
        qsizetype from = 0, nl;
        while ((nl = buffer.indexOf('\n', from)) >= 0) {
            use(QByteArrayView(buffer).sliced(from, nl - from));
            from = nl + 1;
        }
        buffer.remove(0, from);
        if (buffer.size() > 65536) buffer.clear(); // no line of ours is that long
    };
    auto readLines = [&] {
        const QByteArray out = p.readAllStandardOutput();
        if (!out.isEmpty()) sinceNews.restart();
        pending += out;
        eachLine(pending, [&](QByteArrayView bytes) {
            if (!bytes.startsWith("@progress ")) return;
            const QStringList parts = QString::fromUtf8(bytes.sliced(10)).split(QLatin1Char(' '));
            if (parts.size() < 2) return;
            done = parts[0].toLongLong();
            total = parts[1].toLongLong();
            table = parts.size() > 2 ? QStringList(parts.mid(2)).join(QLatin1Char(' ')) : QString();
        });
        // What it says on stderr is read as it comes; only its own last message is kept.
        QByteArray err = p.readAllStandardError();
        if (err.size() > 65536) {
            // A flood: only its last lines can hold the last message; the rest is not looked at.
            err = err.right(65536);
            err.remove(0, err.indexOf('\n') + 1);
            errPending.clear();
        }
        errPending += err;
        eachLine(errPending, [&](QByteArrayView bytes) {
            if (!bytes.startsWith(MessagePrefix.latin1())) return;
            const QString line = QString::fromUtf8(bytes.sliced(MessagePrefix.size()));
            if (!line.startsWith(QStringLiteral("предупреждение"))) lastMessage = line.trimmed();
        });
    };
    // Reported at least every tenth of a second, news or not, so a window showing it stays
    // alive; the short wait also bounds what a flood on the error stream piles up between reads.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(25);
        readLines();
        if (progress && !progress(done, total, table)) cancelled = true;
        else if (sinceNews.elapsed() > limits.stallMs) stalled = true;
        else if (running.elapsed() > limits.totalMs) overtime = true;
        if (cancelled || stalled || overtime) break;
    }
    if (cancelled || stalled || overtime) {
        p.terminate(); // the importer removes its half-written file on SIGTERM
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        // It may have finished before the request to stop reached it: then the base is whole.
        const bool finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (finished && QFileInfo::exists(job.baseFile)) return {true, {}};
        if (stalled)
            return {false, QStringLiteral("программа переноса не сообщала о ходе работы %1 с и была остановлена").arg(limits.stallMs / 1000)};
        if (overtime) return {false, QStringLiteral("перенос длился дольше %1 мин и был остановлен").arg(limits.totalMs / 60000)};
        return {false, QStringLiteral("перенос прерван")};
    }
    p.waitForFinished(-1);
    readLines();

    if (p.exitStatus() == QProcess::CrashExit)
        return {false, QStringLiteral("программа переноса завершилась аварийно на этом файле")};
    if (p.exitCode() != 0) {
        QString reason = lastMessage;
        if (reason.isEmpty()) reason = QStringLiteral("программа переноса завершилась с кодом %1").arg(p.exitCode());
        return {false, reason};
    }
    if (!QFileInfo::exists(job.baseFile)) return {false, QStringLiteral("новая база не появилась")};
    return {true, {}};
}

} // namespace db::migration
