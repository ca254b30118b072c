#include "core/data/page_check.h"

#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/data/schema.h"
#include "core/app/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QDate>
#include <QCryptographicHash>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <chrono>
#include <future>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

namespace db::engine {

namespace {

struct Found {
    bool damaged = false;
    QString detail;
    QString said;      // what the user is told, where the pages read whole but what they hold cannot be
    bool whole = true; // the pages were read in this run (false: the stamp stood for them)
    QDate wholeOn;     // when they last were read whole
    bool closesStale = false; // the store's month closes disagree with its ledger
};

struct Check {
    std::shared_future<Found> result;
    bool told = false;
    bool closesMade = false; // made anew from the ledger before the first write
};

// Touched from the program's own thread only; the checks themselves run on theirs.
QHash<QString, Check>& checks()
{
    static QHash<QString, Check> c;
    return c;
}

QString keyOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// ---- the stamps of files closed cleanly

QString stampsFile() { return QFileInfo(settings::settingsFile()).absolutePath() + QStringLiteral("/checked-bases.ini"); }
QString stampKey(const QString& key) { return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex()); }

// What tells a file from itself after any write, a copy over it or a restore.
QString identityOf(const QString& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(key).constData(), &st) != 0) return {};
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(st.st_ctim.tv_sec))
        .arg(qlonglong(st.st_ctim.tv_nsec))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec));
}

// A journal beside the file: a write not ended, or another program's connection.
bool journalBeside(const QString& key)
{
    return QFileInfo::exists(key + QStringLiteral("-wal")) || QFileInfo::exists(key + QStringLiteral("-journal"));
}

// What the last whole read found, when the stamp still stands for the file as it is: its day,
// and whether the store's month closes were apart from the ledger (made anew at the first write).
struct Stamp {
    QDate day;
    bool closesStale = false;
};
std::optional<Stamp> stampedWhole(const QString& key)
{
    QSettings stamps(stampsFile(), QSettings::IniFormat);
    // path, identity, day, and (since closes are kept) "closes stale" or nothing
    const QStringList kept = stamps.value(stampKey(key)).toStringList();
    if (kept.size() < 3 || kept.size() > 4 || kept[0] != key || kept[1] != identityOf(key) || journalBeside(key)) return std::nullopt;
    const QDate day = QDate::fromString(kept[2], Qt::ISODate);
    const int days = int(settings::keys::WholeCheckDays.number());
    if (!day.isValid() || days <= 0 || day.daysTo(QDate::currentDate()) >= days || day > QDate::currentDate()) return std::nullopt;
    return Stamp{day, kept.size() == 4 && kept[3] == QLatin1String("closes stale")};
}

// The first row's first column of a query, or nothing.
std::optional<QString> firstOf(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    std::optional<QString> out;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// A store's ledger whose pages read whole may still hold what no posting writes: a day that
// is no date (left out of every balance), or a balance below zero at some date (which the
// postings never allow). Named here, as the pages' damage is.
QString ledgerProblem(sqlite3* h)
{
    if (!firstOf(h, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Склад'")) return {};
    if (const auto bad = firstOf(h, "SELECT coalesce(\"Date\", 'NULL') FROM \"Склад\" WHERE \"Date\" IS NULL OR length(\"Date\") <> 10 OR "
                                    "date(\"Date\", '+0 days') IS NOT \"Date\" LIMIT 1"))
        return QStringLiteral("в таблице Склад есть строка с датой «") + *bad + QStringLiteral("», которая не дата");
    if (const auto low = firstOf(h, "SELECT \"KodProd\" || ' ' || \"Date\" FROM (SELECT \"KodProd\", \"Date\", sum(\"Qty\") OVER (PARTITION BY "
                                    "\"Store\", \"KodProd\" ORDER BY \"Date\", \"ID\") AS b FROM \"Склад\") WHERE b < -0.0005 LIMIT 1"))
        return QStringLiteral("в таблице Склад остаток продукта с кодом ") + low->section(QLatin1Char(' '), 0, 0) + QStringLiteral(" на ") +
               QDate::fromString(low->section(QLatin1Char(' '), 1), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy")) +
               QStringLiteral(" меньше нуля, чего проведение документов не допускает");
    return {};
}

Found wholeCheck(const QByteArray& file)
{
    Found f;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        f = {true, QString::fromUtf8(sqlite3_errmsg(h))};
        sqlite3_close(h);
        return f;
    }
    // A writer holding the file a moment is waited for; the program's own wait at the gate.
    sqlite3_busy_timeout(h, 60000);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (answer != QLatin1String("ok")) f = {true, answer};
    } else if ((rc & 0xff) != SQLITE_BUSY) {
        f = {true, QString::fromUtf8(sqlite3_errmsg(h))};
    }
    sqlite3_finalize(st);
    if (!f.damaged) f.said = ledgerProblem(h);
    if (!f.said.isEmpty()) f.damaged = true;
    // The closes are the ledger's sums kept: where they disagree (another program changed the
    // ledger), the ledger holds and they are made anew before anything is written.
    if (!f.damaged && firstOf(h, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Остатки_Склада'") &&
        firstOf(h, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Склад'"))
        f.closesStale = firstOf(h, schema::Store_Closes_Disagree().toUtf8().constData()).has_value();
    sqlite3_close(h);
    return f;
}

bool ready(const Check& c) { return c.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

} // namespace

bool Stamped_Whole(const QString& path) { return !onServer() && QFileInfo(path).isFile() && stampedWhole(keyOf(path)).has_value(); }

void Check_Later(const QString& path)
{
    if (onServer() || !QFileInfo(path).isFile()) return;
    const QString key = keyOf(path);
    if (checks().contains(key)) return;
    if (const std::optional<Stamp> stamp = stampedWhole(key)) {
        std::promise<Found> stood;
        Found f;
        f.whole = false;
        f.wholeOn = stamp->day;
        f.closesStale = stamp->closesStale;
        stood.set_value(f);
        checks().insert(key, {stood.get_future().share(), false});
        return;
    }
    checks().insert(key, {std::async(std::launch::async,
                                     [file = QFile::encodeName(key)] {
                                         Found f = wholeCheck(file);
                                         f.wholeOn = QDate::currentDate();
                                         return f;
                                     })
                              .share(),
                          false});
}

LaterOutcome Later_Outcome(const QString& path)
{
    const auto it = checks().constFind(keyOf(path));
    if (it == checks().constEnd()) return {};
    if (!ready(*it)) return {true, false, {}};
    const Found f = it->result.get();
    return {false, f.damaged, f.detail};
}

QStringList Newly_Damaged()
{
    QStringList out;
    for (auto it = checks().begin(); it != checks().end(); ++it) {
        if (it->told || !ready(*it) || !it->result.get().damaged) continue;
        it->told = true;
        out.append(it.key());
    }
    return out;
}

bool Later_Checks_Running()
{
    for (const Check& c : checks())
        if (!ready(c)) return true;
    return false;
}

QString Damaged_Message(const QString& path)
{
    const auto it = checks().constFind(keyOf(path));
    if (it != checks().constEnd() && ready(*it) && !it->result.get().said.isEmpty())
        return QStringLiteral("База ") + QDir::toNativeSeparators(path) + QStringLiteral(" повреждена: ") + it->result.get().said + QLatin1Char('.') + QChar(13) +
               QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
    return QStringLiteral("База ") + QDir::toNativeSeparators(path) + QStringLiteral(" повреждена: её страницы не читаются целиком.") + QChar(13) +
           QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
}

bool Writable(const QSqlDatabase& db, EngineError* e)
{
    if (checks().isEmpty() || db.driverName() != QLatin1String("QSQLITE")) return true;
    const auto it = checks().constFind(keyOf(db.databaseName()));
    if (it == checks().constEnd()) return true;
    if (!ready(*it)) {
        // The first write after start on a base of many years: its pages are still being read.
        const auto shown = prompts::progress(QString::fromUtf8(texts::ProgramTitle),
                                             QStringLiteral("Проверка базы ") + QDir::toNativeSeparators(it.key()) + QStringLiteral(" перед записью…"));
        while (it->result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) shown->cancelled();
    }
    const Found f = it->result.get();
    if (f.damaged) {
        if (e) *e = {SQLITE_CORRUPT, Damaged_Message(it.key()), QString(), f.detail};
        return false;
    }
    return true;
}

bool Read_Whole(const QString& path)
{
    const auto it = checks().constFind(keyOf(path));
    return it != checks().constEnd() && (!ready(*it) || it->result.get().whole);
}

bool Closes_Made(const QSqlDatabase& db, EngineError* e)
{
    if (checks().isEmpty() || db.driverName() != QLatin1String("QSQLITE")) return true;
    const auto it = checks().find(keyOf(db.databaseName()));
    if (it == checks().end() || !ready(*it) || !it->result.get().closesStale || it->closesMade) return true;
    sqlite3* h = nullptr;
    if (const QVariant v = db.driver()->handle(); v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) h = *static_cast<sqlite3* const*>(v.constData());
    if (!h) return true;
    // Committed on their own, whatever becomes of the write they came before; the write then
    // takes the lock again.
    QStringList steps = schema::Store_Closes_From_Ledger();
    steps << QStringLiteral("COMMIT");
    for (const QString& sql : steps)
        if (const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            if (e) *e = {rc, QStringLiteral("Остатки склада по месяцам не пересчитаны: ") + QString::fromUtf8(sqlite3_errmsg(h)), QString(), QString()};
            return false;
        }
    it->closesMade = true;
    if (const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        if (e) *e = {rc, QString::fromUtf8(sqlite3_errmsg(h)), QString(), QString()};
        return false;
    }
    return true;
}

void Finish_Later_Checks()
{
    for (const Check& c : checks()) c.result.wait();
}

void Stamp_Checked_Bases()
{
    QSettings stamps(stampsFile(), QSettings::IniFormat);
    for (auto it = checks().cbegin(); it != checks().cend(); ++it) {
        it->result.wait();
        const Found f = it->result.get();
        // Damaged or still held by a writer: the next start reads it whole. Closes found apart
        // from the ledger and not made anew in this run are kept with the stamp: the next run
        // makes them before its first write without reading the pages again.
        if (f.damaged || journalBeside(it.key())) {
            stamps.remove(stampKey(it.key()));
            continue;
        }
        QStringList stamp{it.key(), identityOf(it.key()), f.wholeOn.toString(Qt::ISODate)};
        if (f.closesStale && !it->closesMade) stamp.append(QStringLiteral("closes stale"));
        stamps.setValue(stampKey(it.key()), stamp);
    }
}

void Forget_Later_Checks()
{
    for (const Check& c : checks()) c.result.wait();
    checks().clear();
}

} // namespace db::engine
