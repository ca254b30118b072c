/*
 * Carries a start from the command line to three opened, current bases: costing, products and dish
 * catalogue. Load_Paths fills the shared paths() and Parse_Cmd may then override the bases'
 * folder, while Connect_Server settles whether the engine works with files or a server; the steps
 * after it branch on that choice, so it has to be made first. The checking steps answer false when
 * the start cannot go on. Check_Base_Files reads the bases and their table layouts before
 * Open_Bases adds missing tables, columns and indexes. Reading put off for speed is collected by
 * Later_Damage, which waits, or Watch_Later_Checks, which polls from a timer.
 */
#include "core/start/startup.h"
#include "core/data/changes.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include "core/data/demo_bases.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/data/page_check.h"
#include "core/data/jet_migration.h"
#include "core/data/schema.h"
#include "core/data/transaction.h"
#include "core/costing/recipe_coding.h"
#include "core/model/menu_structures.h"
#include "core/store/ledger.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/app/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>

#include <memory>

namespace startup {

using namespace settings;


// The lock stands beside the settings file, so copies that share their settings compete for one
// lock, wherever their programs are installed.
QString lockFile() { return QFileInfo(settingsFile()).absolutePath() + QStringLiteral("/trapezar.lock"); }

namespace {
// Owns the lock for the whole process. QLockFile unlocks when it is destroyed, so the object has
// to outlive Second_Copy_Allowed; a local one would let go as soon as that function returned.
std::unique_ptr<QLockFile>& heldLock()
{
    static std::unique_ptr<QLockFile> held;
    return held;
}
} // namespace

// Destroying the QLockFile unlocks it, after which another copy can take the lock without a
// question. With no lock held the pointer is null and the reset does nothing.
void Release_Copy_Lock() { heldLock().reset(); }

// Answers true in three cases: the lock was taken, no lock can be made at all, or the user agreed
// to one more copy. Only the first stores anything in heldLock(), so in the other two this copy
// runs without a lock of its own.
bool Second_Copy_Allowed()
{
    auto& held = heldLock();
    // QLockFile does not create missing folders, and on a first run the settings folder may not
    // exist yet.
    QDir().mkpath(QFileInfo(lockFile()).absolutePath());
    auto lock = std::make_unique<QLockFile>(lockFile());
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    // A wait of 0 tries once and comes back at once, so a second start gets its question without
    // delay.
    if (lock->tryLock(0)) {
        held = std::move(lock);
        return true;
    }
    // LockFailedError means that another process holds the lock. Other errors, such as a folder
    // without write permission, say nothing about a second copy, so the start goes on.
    if (lock->error() != QLockFile::LockFailedError) return true; // no lock to be had: nothing to ask
    const auto answer = prompts::message(QStringLiteral("Программа уже запущена! ") +
                                             QStringLiteral("Продолжить загрузку дополнительнй копии?"),
                                         QStringLiteral("Ошибка"), prompts::Icon::Critical, prompts::Yes | prompts::No);
    return answer == prompts::Yes;
}

// Fills the shared paths() from the settings. It sets Bases_Dir itself, so Parse_Cmd has to run
// after it, or a folder given on the command line would be overwritten here.
void Load_Paths(const QString& programDir)
{
    Paths& p = paths();
    p.Shipped_Templates = Shared_Data_Dir(programDir) + QStringLiteral("/templates");
    p.Shipped_Norms = Shared_Data_Dir(programDir) + QStringLiteral("/norms");
    // The slash is added only where it is lacking: "/opt/t/" and "/opt/t" both give
    // "/opt/t/TP_Bases".
    QString defBases = programDir + (programDir.endsWith(QLatin1Char('/')) ? QStringLiteral("TP_Bases")
                                                                             : QStringLiteral("/TP_Bases"));
    // An installed program's folder is no place a user writes to.
    if (!QFileInfo(defBases).isDir()) defBases = User_Bases_Dir();
    // The folder worked out above is only the fallback handed to the settings lookup: TP_Bases
    // beside the program if that folder exists, otherwise the user's own.
    p.Bases_Dir = Reg_Get(Data, QString::fromUtf8(keys::Dir_book.name), defBases);
    p.Dir_of_Base = keys::Dir_of_Base.get();
    p.NameBlBase = keys::NameBlBase.get();
    p.Shablon_Folder = keys::Shablon_Folder.get();
    p.Table_Bl_Bases = keys::Table_Bl_Bases.get();
    p.NameBase = keys::NameBase.get();
    p.Table_Client = keys::Table_Client.get();
    p.dbProd = keys::dbProd.get();
    p.tbProd = keys::tbProd.get();
    p.tbProdCalc = keys::tbProdCalc.get();
    p.tbReal = keys::tbReal.get();
    p.tbNakl = keys::tbNakl.get();
    p.tbMenu = keys::tbMenu.get();
    p.tbEDI = keys::tbEDI.get();
}

// GenericDataLocation is the user's own data folder, on Linux by default ~/.local/share.
// Make_First_Bases compares Bases_Dir with this same path to learn whether the default folder is
// in use, so both have to come from here.
QString User_Bases_Dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Трапезар/TP_Bases");
}

// The shared data is found relative to the program, and cleanPath folds the "..": a program in
// "/usr/bin" gets "/usr/share/trapezar".
QString Shared_Data_Dir(const QString& programDir)
{
    return QDir::cleanPath(programDir + QStringLiteral("/../share/trapezar"));
}

// Fills an empty default folder with demonstration bases and templates. False means only that
// making the bases failed; true also covers the cases where there was nothing to do, so a caller
// tells them apart by "made", which is non-empty only after bases were made.
bool Make_First_Bases(const QString& programDir, QString* made, QString* error)
{
    made->clear();
    if (db::engine::onServer()) return true; // the server's bases are the kitchen's
    const Paths& p = paths();
    // Only the user's default folder is ever filled; one chosen by a setting or by /DIR: is left
    // as it is. Both sides are cleaned first, so a trailing slash or a ".." does not make equal
    // folders look different.
    if (QDir::cleanPath(p.Bases_Dir) != QDir::cleanPath(User_Bases_Dir())) return true;
    // Any base there, in either form, means the folder is the user's: nothing is made.
    for (const QString& f : {p.baseFile(p.NameBase), p.baseFile(p.dbProd), p.baseFile(p.NameBlBase)})
        if (QFileInfo::exists(f) || QFileInfo::exists(db::engine::baseFileFor(f))) return true;
    const QString shared = Shared_Data_Dir(programDir);
    const QString source = shared + QStringLiteral("/demo/contents.json");
    if (!QFileInfo::exists(source)) return true; // nothing shipped: the usual message on missing bases follows
    QStringList files;
    if (!demo::Make_Demo_Bases(source, p.Bases_Dir, QStringLiteral("100"), &files, error)) return false;
    const QDir templates(shared + QStringLiteral("/templates"));
    // QFile::copy does not create folders, so the target folder has to be there before the loop.
    QDir().mkpath(p.ownTemplateFile(QString()));
    // A template the user already has under the same name is kept, and the shipped one is not
    // copied over it.
    for (const QString& t : templates.entryList({QStringLiteral("*.xlt")}, QDir::Files))
        if (!QFileInfo::exists(p.ownTemplateFile(t))) QFile::copy(templates.filePath(t), p.ownTemplateFile(t));
    *made = p.Bases_Dir;
    return true;
}

// Looks for /DIR: arguments in any letter case and passes over the rest. Each one found overwrites
// Bases_Dir, so the last one wins.
void Parse_Cmd(const QStringList& arguments, const QString& programDir)
{
    // The shell has already split the command line: each argument is one piece.
    for (const QString& piece : arguments) {
        // The prefix is five characters long, so a bare "/DIR:" has size 5 and is skipped, leaving
        // the folder from the settings in force.
        if (piece.size() <= 5 || piece.left(5).toUpper() != QLatin1String("/DIR:")) continue;
        QString dir = piece.mid(5);
        // A relative folder is taken from the program's folder, not from the current one: with the
        // program in "/opt/t", "/DIR:Kitchen" gives "/opt/t/Kitchen".
        if (!dir.startsWith(QLatin1Char('/')))
            dir = programDir + (programDir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + dir;
        if (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
        paths().Bases_Dir = dir;
    }
}

namespace {
// The bases as the settings name them, before baseFileFor turns each into the file really opened.
// The list is built anew from paths() on each call, so it follows a folder changed by Parse_Cmd.
// The costing base comes first, and callers that stop at the first trouble therefore report it
// first.
QStringList configuredBases()
{
    const Paths& p = paths();
    return {p.baseFile(p.NameBase), p.baseFile(p.dbProd), p.baseFile(p.NameBlBase)};
}
} // namespace

// Chooses between bases in files and bases on a server. An empty section chooses files and answers
// true; otherwise the settings are checked one by one and a trial connection has to succeed. Each
// false answer comes after a message to the user, so the caller need not add one.
bool Connect_Server()
{
    using namespace keys;
    const QString title = QString::fromUtf8(texts::ProgramTitle);
    const QChar cr(13);
    // A section that names a server but cannot be used is said and ends the start: the data
    // is never silently looked for somewhere else (the files) instead.
    auto refuse = [&](const QString& why) {
        // Says what is wrong and answers false, so that a check below can report and leave in one
        // "return refuse(...)".
        prompts::report(QStringLiteral("Раздел [Server] настроек (") + QDir::toNativeSeparators(settingsFile()) + QStringLiteral(") не годится: ") + why + cr +
                            QStringLiteral("Исправьте его или удалите весь раздел, чтобы работать с базами в файлах."),
                        title, prompts::Icon::Critical, prompts::Ok);
        return false;
    };
    db::engine::Server s;
    s.database = ServerDatabase.get().trimmed();
    s.host = ServerHost.get().trimmed();
    s.user = ServerUser.get().trimmed();
    s.sslmode = ServerSslMode.get().trimmed();
    const QString port = ServerPort.get().trimmed();
    // The database name alone decides that a server is meant. If it is empty while a host, port,
    // user or SSL mode is given, the section is half filled and is refused with those settings
    // listed. The two timeouts are not looked at here, so they alone still leave the program with
    // files.
    if (s.database.isEmpty()) {
        QStringList named;
        for (const Key* k : {&ServerHost, &ServerPort, &ServerUser, &ServerSslMode})
            if (!k->get().trimmed().isEmpty()) named.append(QString::fromUtf8(k->name) + QLatin1Char('=') + k->get().trimmed());
        if (!named.isEmpty())
            return refuse(QStringLiteral("в нём задан сервер (") + named.join(QStringLiteral(", ")) +
                          QStringLiteral("), но не задана база на нём (Database)."));
        // An empty Server is set explicitly, so that file mode does not depend on what the engine
        // held before.
        db::engine::useServer({});
        return true;
    }
    // An empty port is allowed and leaves s.port at its initial value. Anything else has to be a
    // whole number in range: "5432" passes, while "0", "70000" and "54a" are refused.
    if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port < 1 || s.port > 65535) return refuse(QStringLiteral("порт Port=") + port + QStringLiteral(" — не число от 1 до 65535."));
    }
    // One loop checks both waits, each with its own least value: a connect timeout of 0 is
    // refused, but a statement timeout of 0 is accepted as "no limit". Empty text does not convert
    // to a number, so both settings have to yield a value.
    const struct {
        const Key& key;
        int* into;
        int least;
    } waits[] = {{ServerConnectTimeout, &s.connectTimeout, 1}, {ServerStatementTimeout, &s.statementTimeout, 0}};
    for (const auto& w : waits) {
        const QString text = w.key.get().trimmed();
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < w.least)
            return refuse(QString::fromUtf8(w.key.name) + QLatin1Char('=') + text + QStringLiteral(" — не целое число секунд") +
                          (w.least > 0 ? QStringLiteral(" больше нуля.") : QStringLiteral(" (0 — без предела).")));
        *w.into = v;
    }
    // An empty mode counts as not set and passes; only a mode that was written down is compared
    // with the known ones.
    if (!s.sslmode.isEmpty() && !db::engine::validSslMode(s.sslmode)) {
        prompts::report(QStringLiteral("Неизвестный режим SslMode «") + s.sslmode + QStringLiteral("» в разделе [Server] настроек.") + QChar(13) +
                            QStringLiteral("Возможны: disable, allow, prefer, require, verify-ca, verify-full."),
                        title, prompts::Icon::Critical, prompts::Ok);
        return false;
    }
    db::engine::useServer(s);
    // The first attempt goes without a typed password, so a server that wants none, or one whose
    // password libpq finds by itself, never causes a prompt.
    db::engine::setPassword({});
    // From here on a password (typed, or read by libpq from ~/.pgpass) is in the process's
    // memory: no core dump is to carry it off.
    ::prctl(PR_SET_DUMPABLE, 0);
    // Both the soft and the hard limit become 0. A process without privileges cannot raise a hard
    // limit again, so core dumps stay off until the program ends.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // The loop ends only through a return. A password may be asked for at attempts 0, 1 and 2,
    // which makes at most three prompts and four connections; after the fourth failure the error
    // is reported.
    for (int attempt = 0;; ++attempt) {
        db::EngineError e;
        {
            // The QSqlDatabase lives in a block of its own because Qt wants no handle left when a
            // named connection is removed, and the connection is closed by name right after the
            // block.
            QSqlDatabase d = db::engine::openDatabase(QStringLiteral("trapezar-connect"), &e);
            d.close();
        }
        db::engine::close(QStringLiteral("trapezar-connect"));
        if (!e.isError()) return true;
        if (db::engine::needsPassword(e) && attempt < 3) {
            const auto typed = prompts::password(QStringLiteral("Пароль пользователя «") +
                                                     (s.user.isEmpty() ? qEnvironmentVariable("USER") : s.user) +
                                                     QStringLiteral("» на сервере ") + s.describe() + QStringLiteral(":"),
                                                 title);
            // A typed password is stored and the loop tries again. Without one, control falls
            // through to the report of the connection error and the start ends.
            if (typed) {
                db::engine::setPassword(*typed);
                continue;
            }
        }
        prompts::report(e.description, title, prompts::Icon::Critical, prompts::Ok);
        return false;
    }
}

// Looks only at whether the bases exist; their contents are left to Check_Base_Files. It shows no
// message of its own, so a false answer has to be explained by the caller.
bool Check_Bases()
{
    const Paths& p = paths();
    if (p.NameBase.isEmpty() || p.dbProd.isEmpty() || p.NameBlBase.isEmpty()) return false;
    if (db::engine::onServer()) return true; // each base's schema is looked for next
    for (const QString& file : configuredBases()) {
        // A base of the older program still counts: it is carried over before it is opened.
        const bool ours = QFileInfo(db::engine::baseFileFor(file)).isFile();
        // A base is missing only if both forms are: no file in the present format, and no Jet file
        // from which Import_Old_Bases could make one.
        if (!ours && (!db::migration::isJetName(file) || db::migration::findJetFile(file).isEmpty())) return false;
    }
    return true;
}

// Carries Jet files over into the present format. It has to run before Check_Base_Files, which
// looks only for the new files and would call a base still waiting in its old form missing. The
// first failure ends the work with a message and false; with nothing pending it answers true
// silently.
bool Import_Old_Bases()
{
    if (db::engine::onServer()) return true; // moved with trapezar-import --to-server
    const QList<db::migration::Pending> jobs = db::migration::pendingImports(configuredBases());
    if (jobs.isEmpty()) return true;

    const QString title = QString::fromUtf8(texts::ProgramTitle);
    QStringList done;
    for (const db::migration::Pending& job : jobs) {
        // Each base gets a progress window of its own, closed with the pointer at the end of the
        // pass. The callback holds a reference to that pointer, so it must not be called after the
        // pass is over.
        const auto shown = prompts::progress(title, QStringLiteral("Перенос базы %1…").arg(QDir::toNativeSeparators(job.jetFile)));
        const auto outcome = db::migration::runImport(
            db::migration::importerPath(), job, [&shown](qint64 rows, qint64 total, const QString& table) {
                // Without a known total the bar is left as it was, since it would have no scale to
                // show the rows on.
                if (total > 0) {
                    shown->setMaximum(total);
                    shown->setValue(rows);
                }
                if (!table.isEmpty()) shown->setLabel(QStringLiteral("Перенос таблицы %1…").arg(table));
                // The answer tells the import whether to go on: it turns false once the user has
                // cancelled.
                return !shown->cancelled();
            });
        if (!outcome.ok) {
            prompts::report(QStringLiteral("Не удалось перенести базу ") + job.jetFile + QChar(13) + outcome.reason, title,
                            prompts::Icon::Critical, prompts::Ok);
            return false;
        }
        done.append(job.jetFile + QStringLiteral(" → ") + job.baseFile);
    }
    prompts::message(QStringLiteral("Базы прежней версии перенесены:") + QChar(13) + done.join(QChar(13)) + QChar(13) +
                         QStringLiteral("Дальше программа работает с новыми файлами; файлы .mdb не изменены."),
                     title, prompts::Icon::Information, prompts::Ok);
    return true;
}

// Brings the saved-menu table and the register up to the current schema, then makes the indexes
// for lookups. It runs at every start, so each change first checks whether it is still needed. The
// bases have to be open already, because it works through the db layer's current recordset.
void Upgrade_Menu_Table()
{
    const Paths& p = paths();
    db::Select_DB(db::Base::Costing);
    // Its columns are what counts, not its rows (a year of menus is a million of them).
    db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(p.tbMenu) + QStringLiteral(" LIMIT 0"));
    const schema::Columns added = schema::savedMenuUpgrade();
    // flExist asks about the recordset that is open now. All answers are therefore collected
    // before the next query replaces it; asked later, they would be about the columns of another
    // table.
    QList<bool> present;
    for (const schema::Column& c : added) present.append(db::flExist(c.qname()));
    // No recordset of connection 1 may hold the saved-menu table while it changes.
    db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(p.tbReal) + QStringLiteral(" LIMIT 0"));
    for (int i = 0; i < added.size(); ++i) {
        if (present[i]) continue;
        db::Add_Field(added[i].qname(), p.tbMenu, schema::daoTypeOf(added[i].type), added[i].allowZeroLength);
    }
    const QString reg = QString::fromUtf8(schema::RegisterTable), key = QString::fromUtf8(schema::RegisterKey);
    if (!db::tbExist(reg)) {
        db::Create_Table_Reg();
    } else {
        // The same order as for the menu table: look at the columns through an empty recordset,
        // move the recordset to another table, and only then change the register.
        db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(reg) + QStringLiteral(" LIMIT 0"));
        const bool keyed = db::flExist(key);
        db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(p.tbReal) + QStringLiteral(" LIMIT 0"));
        if (!keyed) db::Add_Field(key, reg, db::dbText, true);
        // Rows written before the key existed get theirs, once.
        db::Open_Query(QStringLiteral("SELECT ") + db::Q(QStringLiteral("Код")) + QStringLiteral(", ") + db::Q(QStringLiteral("Имя_Карты")) +
                       QStringLiteral(" FROM ") + db::Q(reg) + QStringLiteral(" WHERE ") + db::Q(key) + QStringLiteral(" IS NULL"));
        // The rows are copied into a list first, so that the recordset can leave the register
        // before the updates begin. Move_To counts from 1, hence i + 1.
        QList<QPair<QVariant, QString>> unkeyed;
        for (int i = 0, n = db::Rec_Count(); i < n; ++i) {
            db::Move_To(i + 1, 1);
            unkeyed.append({db::Fld(QStringLiteral("Код")), db::Fld(QStringLiteral("Имя_Карты")).toString()});
        }
        db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(p.tbReal) + QStringLiteral(" LIMIT 0"));
        if (!unkeyed.isEmpty()) {
            // All the keys are written in one transaction. The first failing update leaves the
            // loop with the error set, and then commit is not reached. A row left with an empty
            // key is picked up again by the IS NULL query at the next start.
            db::Transaction tx(db::Base::Costing, db::Transaction::Write);
            db::EngineError e;
            for (const auto& row : unkeyed)
                if (tx.active() && !db::engine::exec(*db::Layer::global().currentDatabase(),
                                                     QStringLiteral("UPDATE ") + db::Q(reg) + QStringLiteral(" SET ") + db::Q(key) +
                                                         QStringLiteral(" = ? WHERE ") + db::Q(QStringLiteral("Код")) + QStringLiteral(" = ?"),
                                                     {schema::foldedName(row.second), row.first}, &e))
                    break;
            if (!e.isError()) tx.commit();
        }
    }
    // Where lookups go: saved menus by day, point and variant; the register by name and
    // card; prices by product.
    db::Select_DB(db::Base::Costing);
    // The indexes come last, because an index over a column added above could not be made before
    // that column exists.
    db::Add_Index(p.tbMenu, schema::savedMenuKey());
    for (const QStringList& cols : schema::registerIndexes()) db::Add_Index(reg, cols);
    db::Add_Unique_Index(reg, schema::registerUniqueKey());
    db::Add_Index(p.tbProdCalc, {QStringLiteral("KodProd")});
}

namespace {
// Answers false when "Menu1" is empty and the scan stopped there.
bool scanMenuNames()
{
    // The list begins with one empty place, which the first name fills; later names are appended.
    // Empty keys are skipped, so a position in the list need not match the key's number: "A" in
    // the first key, nothing in the second and "B" in the third give {"A", "B"}.
    QStringList names{QString()};
    for (int n = 1; n <= keys::MenuKeyCount; ++n) {
        const QString v = Reg_Get(Calc, keys::menuKey(n), QString());
        if (v.isEmpty()) {
            if (n == 1) return false;
            continue;
        }
        if (names.size() == 1 && names[0].isEmpty()) names[0] = v;
        else names.append(v);
    }
    // The shared list is replaced only after a full scan; when the first key is empty it stays
    // untouched.
    Menu_Names() = names;
    return true;
}
} // namespace

// Loads the menu names, and writes three default ones when the first key is empty. The defaults go
// into the first three keys, replacing whatever the second and third held. The second scan then
// reads everything back, so names kept under later keys come along too.
void Init_Menu_Names()
{
    if (scanMenuNames()) return;
    const QStringList defaults{QStringLiteral("Основное меню"), QStringLiteral("Диетическое меню"),
                               QStringLiteral("Банкетное меню")};
    for (int i = 0; i < defaults.size(); ++i) Reg_Save(Calc, keys::menuKey(i + 1), defaults[i]);
    // A store that cannot be written would make the scan find "Menu1" empty for ever.
    if (!scanMenuNames()) Menu_Names() = defaults;
}

// Handed out by reference, so a caller can change how long a busy base is waited for; the change
// has to come before Check_Base_Files. The value is in milliseconds: the default 10000 appears in
// the message for a locked base as 10 seconds.
int& Base_Wait_Ms()
{
    static int ms = 10000;
    return ms;
}

// Checks each base in turn and stops with a message at the first that cannot be used. Only when
// all three can be read does it go on to compare their tables with the schema.
bool Check_Base_Files()
{
    using db::engine::BaseState;
    for (const QString& configured : configuredBases()) {
        const QString file = db::engine::baseFileFor(configured);
        QString detail;
        // The costing base's tables of the years (saved menus, their nutrition, the register,
        // the store's ledger and what follows it, the eaters, the prices' history) are read
        // whole after the window shows; nothing is written to it before that. A base whose
        // stamp says a whole read found it whole and nothing has touched it since is not read
        // at all before the window.
        const Paths& p = paths();
        // Names what checkBase may leave for later. It stays empty for products and the dish
        // catalogue, which are thus read in full here. For the costing base it is "*", meaning
        // everything, when the stamp vouches for the file, and otherwise just the tables listed
        // below.
        QStringList later;
        if (configured == p.baseFile(p.NameBase)) {
            if (db::engine::Stamped_Whole(file)) later = QStringList{QStringLiteral("*")};
            else
                for (const QString& t : {p.tbMenu, QString::fromUtf8(schema::MenuNutritionTable), QString::fromUtf8(schema::RegisterTable),
                                         QString::fromUtf8(schema::StoreTable), QString::fromUtf8(schema::StoreClosesTable),
                                         QString::fromUtf8(schema::StoreJournalTable), QString::fromUtf8(schema::EatersTable),
                                         QString::fromUtf8(schema::PriceHistoryTable)})
                    later.append(t);
        }
        const BaseState state = db::engine::checkBase(file, Base_Wait_Ms(), &detail, later);
        // What was skipped has to be read some time, so a usable base with anything put off is
        // handed to the later check. Its outcome reaches the user through Later_Damage or
        // Watch_Later_Checks.
        if (state == BaseState::Usable && !later.isEmpty()) db::engine::Check_Later(file);
        const QString name = QDir::toNativeSeparators(file);
        const QChar cr(13);
        QString text;
        // In the Usable case "continue" belongs to the loop over the bases and moves on to the
        // next one. The other states only compose their text and share the report and the false
        // answer after the switch.
        switch (state) {
        case BaseState::Usable: continue;
        case BaseState::Unreachable: text = detail; break;
        case BaseState::Missing:
            if (db::engine::onServer())
                text = QStringLiteral("На сервере ") + db::engine::server().describe() + QStringLiteral(" нет базы ") + db::engine::schemaFor(configured) +
                       QLatin1Char('.') + cr + QStringLiteral("Перенесите базы на сервер командой trapezar-import --to-server.");
            else
                text = QStringLiteral("Нет базы ") + name + QLatin1Char('.') + cr + QStringLiteral("Проверьте папку баз в настройках или параметр /DIR:.");
            break;
        case BaseState::Empty:
            text = QStringLiteral("База ") + name + QStringLiteral(" пуста (0 байт): в ней нет ни одной таблицы.") + cr +
                   QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
            break;
        case BaseState::NotADatabase:
            text = QStringLiteral("Файл ") + name + QStringLiteral(" не является базой программы.") + cr +
                   QStringLiteral("Проверьте, тот ли это файл, или восстановите базу из резервной копии. Файл не изменён.");
            break;
        case BaseState::Damaged:
            // The engine's own words go to standard error for whoever mends it; the user reads Russian.
            if (!detail.isEmpty()) std::fprintf(stderr, "trapezar: %s: %s\n", qPrintable(name), detail.toLocal8Bit().constData());
            text = db::engine::Damaged_Message(file);
            break;
        case BaseState::Locked:
            text = QStringLiteral("База ") + name + QStringLiteral(" занята другой программой: за %1 с она её не освободила.").arg(Base_Wait_Ms() / 1000) + cr +
                   QStringLiteral("Закройте программу, которая с ней работает, и запустите Трапезар снова.");
            break;
        case BaseState::ReadOnly:
            // On a server, detail carries the user and the reason joined by a bar. Section 0 is
            // the user, and everything from section 1 on is the reason, so further bars survive:
            // "cook|no right|x" gives "cook" and "no right|x". The Denied case splits it the same
            // way.
            if (db::engine::onServer())
                text = QStringLiteral("База ") + db::engine::schemaFor(configured) + QStringLiteral(" на сервере ") + db::engine::server().describe() +
                       QStringLiteral(" доступна пользователю «") + detail.section(QLatin1Char('|'), 0, 0) + QStringLiteral("» только для чтения: ") +
                       detail.section(QLatin1Char('|'), 1) + QLatin1Char('.') + cr +
                       QStringLiteral("Дайте ему право на запись в таблицы базы и запустите Трапезар снова.");
            else
                text = QStringLiteral("База ") + name + QStringLiteral(" доступна только для чтения.") + cr +
                       QStringLiteral("Дайте право на запись в файл и в его папку и запустите Трапезар снова.");
            break;
        case BaseState::Denied:
            text = QStringLiteral("Пользователю «") + detail.section(QLatin1Char('|'), 0, 0) + QStringLiteral("» нельзя работать с базой ") +
                   db::engine::schemaFor(configured) + QStringLiteral(" на сервере ") + db::engine::server().describe() + QStringLiteral(": ") +
                   detail.section(QLatin1Char('|'), 1) + QLatin1Char('.') + cr +
                   QStringLiteral("Дайте ему права на схему базы и её таблицы и запустите Трапезар снова.");
            break;
        }
        prompts::report(text, QString::fromUtf8(texts::ProgramTitle), prompts::Icon::Critical, prompts::Ok);
        return false;
    }
    return Check_Base_Tables();
}

namespace {
// The setting that names each table the settings name, for saying which one to mend.
const settings::Key* keyOfTable(const Paths& p, const QString& table)
{
    // The rows hold references, so the names are those in force now and the address returned is
    // that of the lasting key, not of this local table. A table that no setting names gives
    // nullptr, which tablesProblem takes as "no setting to mend" and passes over.
    const struct {
        const QString& name;
        const Key& key;
    } named[] = {{p.tbNakl, keys::tbNakl},     {p.tbProdCalc, keys::tbProdCalc}, {p.tbReal, keys::tbReal},
                 {p.Table_Client, keys::Table_Client}, {p.tbEDI, keys::tbEDI},   {p.tbMenu, keys::tbMenu},
                 {p.tbProd, keys::tbProd},     {p.Table_Bl_Bases, keys::Table_Bl_Bases}};
    for (const auto& n : named)
        if (n.name == table) return &n.key;
    return nullptr;
}

// The recipe tables the catalogue names, read only where its table is as declared.
QStringList recipeTablesOf(QSqlDatabase& db, const QString& catalogue)
{
    // If the query fails the list stays empty, and the caller then checks no recipe tables.
    // Trimming serves only to drop blank names; the others are returned exactly as stored.
    QStringList tables;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ") + db::engine::quoteId(QStringLiteral("BD_Table")) + QStringLiteral(" FROM ") + db::engine::quoteId(catalogue)))
        return tables;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty()) tables.append(q.value(0).toString());
    return tables;
}

// Why one base's tables cannot be worked with ("" when they can).
QString tablesProblem(const QString& configured, schema::Base base)
{
    // Works on a connection of its own and changes nothing. It compares each expected table with
    // the schema, then the store's journal with its ledger, and stops at the first trouble found.
    // An engine error ends the comparison early and becomes a message of its own at the end.
    const Paths& p = paths();
    const QString file = db::engine::baseFileFor(p.baseFile(configured));
    const QString name = QDir::toNativeSeparators(file);
    const QString connection = QStringLiteral("trapezar-tables");
    const QChar cr(13);
    QString why;
    {
        db::EngineError e;
        QSqlDatabase d = db::engine::open(file, connection, &e);
        // A failed opening gives an empty list of names, but the error stays in e. The checks
        // below look at e first, so an unreadable base is not mistaken for one whose tables are
        // all missing.
        QStringList names = e.isError() ? QStringList() : db::engine::tableNames(d, &e);
        // A file compares table names without regard to case, as the older engine did.
        const Qt::CaseSensitivity cs = db::engine::onServer() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Gives the table's name as the base spells it, or an empty string if there is none.
        // Queries below use the stored spelling. In a file a search for "Store" finds "store"; on
        // a server it does not.
        auto present = [&](const QString& t) {
            for (const QString& n : names)
                if (n.compare(t, cs) == 0) return n;
            return QString();
        };
        QStringList recipes;
        if (base == schema::Base::DishCatalogue && !present(p.Table_Bl_Bases).isEmpty()) recipes = recipeTablesOf(d, present(p.Table_Bl_Bases));
        // What the importer found damaged in the file it carried over.
        QHash<QString, QString> remarks;
        // Remarks are keyed by the case-folded table name, and the lookup below folds the stored
        // name too, so a difference in letter case does not hide one.
        if (const QString r = present(QString::fromUtf8(schema::ImportRemarksTable)); !r.isEmpty() && !e.isError()) {
            QSqlQuery q(d);
            if (q.exec(QStringLiteral("SELECT \"Таблица\", \"Замечание\" FROM ") + db::engine::quoteId(r)))
                while (q.next()) remarks.insert(q.value(0).toString().toCaseFolded(), q.value(1).toString());
        }
        for (const schema::Table& t : schema::tablesOf(base, p, recipes)) {
            if (e.isError() || !why.isEmpty()) break;
            const QString stored = present(t.name);
            if (stored.isEmpty()) {
                const Key* key = keyOfTable(p, t.name);
                // The program's own tables are made where they are missing; a recipe table the
                // catalogue names and the base lacks is said when its dishes are looked at.
                if (schema::madeByTheProgram(t.name) || !key) continue;
                // Compares the table's name with the setting's built-in default, so that the
                // message can say whether the name comes from the default or was set differently
                // by the user.
                const bool byDefault = t.name == QString::fromUtf8(key->def);
                why = QStringLiteral("В базе ") + name + QStringLiteral(" нет таблицы «") + t.name + QStringLiteral("»: ") +
                      (byDefault ? QStringLiteral("так её называет по умолчанию настройка ") : QStringLiteral("так её называет настройка ")) +
                      QString::fromUtf8(key->name) + QStringLiteral(" раздела [") + sectionName(key->section) + QStringLiteral("].") + cr +
                      QStringLiteral("Исправьте настройку в файле ") + QDir::toNativeSeparators(settingsFile()) +
                      QStringLiteral(" или восстановите базу из резервной копии. Базы не изменены.");
                break;
            }
            // A remark left by the import is reported before the columns are looked at, since
            // damage found then need not show in the table's present layout.
            QString problem = remarks.value(stored.toCaseFolded());
            if (!problem.isEmpty()) {
                why = QStringLiteral("База ") + name + QStringLiteral(" повреждена: таблица ") + stored + QStringLiteral(" не такая, какой её знает программа (") +
                      problem + QStringLiteral("; это найдено при её переносе из файла Jet).") + cr +
                      QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
                break;
            }
            // The engine's hidden key column is dropped, so that only the table's own columns are
            // compared with the declared ones.
            QList<schema::StoredColumn> columns;
            for (const db::engine::ColumnInfo& c : db::engine::tableColumns(d, stored, &e))
                if (c.name != QLatin1String(db::engine::HiddenKey)) columns.append({c.name, schema::kindOfDecl(c.declType)});
            // Leaves before the comparison: after a read error the column list may be incomplete,
            // and a sound table would be called damaged.
            if (e.isError()) break;
            if (problem = schema::fitProblem(t.columns, columns); !problem.isEmpty())
                why = QStringLiteral("База ") + name + QStringLiteral(" повреждена: таблица ") + stored + QStringLiteral(" не такая, какой её знает программа (") +
                      problem + QStringLiteral(").") + cr + QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
        }
        // The store's ledger and its journal tell one story: a posting the journal names is in
        // the ledger (a ledger dropped, or emptied, is damage, never a fresh store).
        if (base == schema::Base::Costing && why.isEmpty() && !e.isError()) {
            const QString ledger = present(QString::fromUtf8(schema::StoreTable)), journal = present(QString::fromUtf8(schema::StoreJournalTable));
            QString lost;
            if (!journal.isEmpty()) {
                QSqlQuery q(d);
                const QString j = db::engine::quoteId(journal);
                // Without a ledger, a single posting in the journal is proof of loss. With one,
                // only the latest entry of each store and document counts. If a document has a
                // posting under ID 5 and another action under ID 9, entry 9 decides and no ledger
                // row is expected; with entry 5 alone, a missing row is damage.
                const QString sql =
                    ledger.isEmpty()
                        ? QStringLiteral("SELECT \"Doc\" FROM ") + j + QStringLiteral(" WHERE \"Action\" = 'проведён' LIMIT 1")
                        : QStringLiteral("SELECT a.\"Doc\" FROM ") + j + QStringLiteral(" a WHERE a.\"Action\" = 'проведён' AND a.\"ID\" = (SELECT max(b.\"ID\") FROM ") + j +
                              QStringLiteral(" b WHERE b.\"Store\" = a.\"Store\" AND b.\"Doc\" = a.\"Doc\") AND NOT EXISTS (SELECT 1 FROM ") +
                              db::engine::quoteId(ledger) + QStringLiteral(" s WHERE s.\"Store\" = a.\"Store\" AND s.\"Doc\" = a.\"Doc\") LIMIT 1");
                if (q.exec(sql) && q.next()) lost = q.value(0).toString();
            }
            if (!lost.isEmpty())
                why = QStringLiteral("База ") + name + QStringLiteral(" повреждена: ") +
                      (ledger.isEmpty() ? QStringLiteral("таблицы Склад в ней нет, а журнал склада называет проведённые документы («")
                                        : QStringLiteral("журнал склада называет проведённый документ, которого нет в таблице Склад («")) +
                      lost + QStringLiteral("»).") + cr + QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
        }
        // Reached with an error only when no more exact cause was found. The engine's own words go
        // to standard error, and the user gets the general message.
        if (e.isError() && why.isEmpty()) {
            std::fprintf(stderr, "trapezar: %s: %s\n", qPrintable(name), e.description.toLocal8Bit().constData());
            why = QStringLiteral("База ") + name + QStringLiteral(" не читается: не удаётся прочитать описание её таблиц.") + cr +
                  QStringLiteral("Восстановите её из резервной копии. Файл не изменён.");
        }
        // The handle is closed and leaves its block before the named connection is closed below.
        // The text in "why" is declared outside the block so that it survives it.
        d.close();
    }
    db::engine::close(connection);
    return why;
}

// A table the schema declares for a base, made where an older base lacks it; a failure is
// said and start-up goes on (what needs the table then says so itself).
void addMissingTable(schema::Base base, const char* name, const QString& what)
{
    // The selected base stays current after the return, so code that follows has to select its
    // own. A table already there ends the call at once, which makes it harmless to repeat at every
    // start.
    db::Select_DB(base);
    const QString table = QString::fromUtf8(name);
    if (db::tbExist(table)) return;
    for (const schema::Table& t : schema::tablesOf(base, paths(), {})) {
        if (t.name != table) continue;
        db::EngineError e;
        const bool made = schema::createTable(*db::Layer::global().currentDatabase(), t, &e);
        // The layer is told before anything asks it about tables again, whether or not the
        // creation succeeded.
        db::Layer::global().Structure_Changed();
        if (!made)
            prompts::report(QStringLiteral("Не создана таблица ") + what + QStringLiteral(": ") + e.description, QString::fromUtf8(texts::MainTitle),
                            prompts::Icon::Warning);
        return;
    }
}
// The columns of later versions a table of an older base lacks, added to it.
void addMissingColumns(schema::Base base, const QString& table)
{
    // Adds only columns the schema marks as added later; the absence of any other column is not
    // mended here. A missing table is passed over, so where a table may have to be made,
    // addMissingTable comes first.
    db::Select_DB(base);
    if (!db::tbExist(table)) return;
    for (const schema::Table& t : schema::tablesOf(base, paths(), {})) {
        if (t.name != table) continue;
        db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(table) + QStringLiteral(" LIMIT 0"));
        // The lacking columns are all collected before the first is added, because flExist needs
        // the recordset on this table while Add_Field needs it gone.
        QList<schema::Column> lacking;
        for (const schema::Column& c : t.columns)
            if (c.addedLater && !db::flExist(c.qname())) lacking.append(c);
        if (lacking.isEmpty()) return;
        // No recordset may hold the table while it changes.
        db::Open_Query(QStringLiteral("SELECT 1"));
        for (const schema::Column& c : lacking) db::Add_Field(c.qname(), table, schema::daoTypeOf(c.type), c.allowZeroLength);
        return;
    }
}
} // namespace

// Takes the bases in a fixed order and reports only the first problem, so one message is shown per
// start. The configured names are passed on as they are; tablesProblem builds the file path from
// them.
bool Check_Base_Tables()
{
    const Paths& p = paths();
    const struct {
        const QString& configured;
        schema::Base base;
    } bases[] = {{p.NameBase, schema::Base::Costing}, {p.dbProd, schema::Base::Products}, {p.NameBlBase, schema::Base::DishCatalogue}};
    for (const auto& b : bases) {
        const QString why = tablesProblem(b.configured, b.base);
        if (why.isEmpty()) continue;
        prompts::report(why, QString::fromUtf8(texts::ProgramTitle), prompts::Icon::Critical, prompts::Ok);
        return false;
    }
    return true;
}

// Opens the bases and brings older ones up to date. It writes to them, so it belongs after
// Check_Base_Files, whose messages tell the user that nothing was changed. The order inside
// matters too: tables come before their later columns, the store's tables before Keep_Closes, and
// the change notices on a server last, so that they cover the tables just made.
void Open_Bases()
{
    const Paths& p = paths();
    db::Init_DB();
    db::Open_DB(p.NameBase, p.tbNakl);
    db::Open_DB(p.dbProd, p.tbProd);
    db::Open_DB(p.NameBlBase, p.Table_Bl_Bases);
    Upgrade_Menu_Table();
    // Bases made before supplies were entered here, or before nutrition, lack these tables.
    addMissingTable(schema::Base::Costing, schema::PriceHistoryTable, QStringLiteral("истории цен"));
    addMissingTable(schema::Base::Costing, schema::MenuNutritionTable, QStringLiteral("пищевой ценности меню"));
    addMissingTable(schema::Base::Costing, schema::EatersTable, QStringLiteral("довольствующихся"));
    addMissingTable(schema::Base::Costing, schema::StoreTable, QStringLiteral("склада"));
    addMissingTable(schema::Base::Costing, schema::StoreJournalTable, QStringLiteral("журнала склада"));
    addMissingTable(schema::Base::Costing, schema::StoreClosesTable, QStringLiteral("остатков склада по месяцам"));
    addMissingTable(schema::Base::Costing, schema::ClosedMonthsTable, QStringLiteral("закрытых месяцев склада"));
    addMissingTable(schema::Base::Costing, schema::SupplierMatchesTable, QStringLiteral("сопоставлений строк поставщиков"));
    addMissingTable(schema::Base::Costing, schema::OrderTermsTable, QStringLiteral("условий заказа"));
    addMissingTable(schema::Base::Costing, schema::OrdersTable, QStringLiteral("заказов поставщикам"));
    addMissingColumns(schema::Base::Costing, p.Table_Client); // the suppliers' tax numbers
    // A store table made a moment ago already has these columns, since it is created from the same
    // declaration; only an older table gains any here.
    addMissingColumns(schema::Base::Costing, QString::fromUtf8(schema::StoreTable)); // the receipts' batches
    // A school's norms and cycle menus, since this version.
    addMissingTable(schema::Base::Costing, schema::NormsTable, QStringLiteral("норм питания"));
    addMissingTable(schema::Base::Costing, schema::CyclesTable, QStringLiteral("цикличных меню"));
    addMissingTable(schema::Base::Costing, schema::CycleDishesTable, QStringLiteral("блюд цикличных меню"));
    addMissingTable(schema::Base::Costing, schema::CycleDaysTable, QStringLiteral("календаря цикличных меню"));
    addMissingTable(schema::Base::Costing, schema::HolidaysTable, QStringLiteral("выходных дней"));
    // The saved menus' values of the nutrients kept since.
    addMissingColumns(schema::Base::Costing, QString::fromUtf8(schema::MenuNutritionTable));
    // A base of a version before them, or whose ledger another program changed: made from the ledger.
    store::Keep_Closes();
    addMissingTable(schema::Base::Products, schema::NutritionTable, QStringLiteral("состава продуктов"));
    addMissingColumns(schema::Base::Products, QString::fromUtf8(schema::NutritionTable));
    addMissingColumns(schema::Base::Products, p.tbProd); // a product not for children
    addMissingTable(schema::Base::DishCatalogue, schema::DishTextsTable, QStringLiteral("текстов блюд"));
    // The recipe tables are read by dish name.
    db::Select_DB(db::Base::DishCatalogue);
    db::Open_Query(QStringLiteral("SELECT ") + db::Q(QStringLiteral("BD_Table")) + QStringLiteral(" FROM ") + db::Q(p.Table_Bl_Bases));
    // The names are read out in full first, because the recordset holding them is replaced before
    // the indexes are made.
    QStringList recipes;
    for (int i = 0, n = db::Rec_Count(); i < n; ++i) {
        db::Move_To(i + 1, 1);
        recipes.append(db::Fld(QStringLiteral("BD_Table")).toString());
    }
    db::Open_Query(QStringLiteral("SELECT * FROM ") + db::Q(p.Table_Bl_Bases) + QStringLiteral(" LIMIT 0"));
    // The catalogue may name a recipe table the base does not have. Such a name is skipped here,
    // as is an empty one, and the start goes on.
    for (const QString& table : recipes)
        if (!table.isEmpty() && db::tbExist(table)) db::Add_Index(table, schema::recipeKey());
    // On the server, tables made since the bases were moved tell other workstations of changes too.
    if (db::engine::onServer())
        for (const db::Base base : {db::Base::Costing, db::Base::Products, db::Base::DishCatalogue}) {
            // currentDatabase answers for the base selected last, so each base has to be selected
            // before its notices are installed.
            db::Select_DB(base);
            QString why;
            // A failure here goes to standard error only and does not stop the start.
            if (QSqlDatabase* d = db::Layer::global().currentDatabase(); d && !changes::Install(*d, &why))
                std::fprintf(stderr, "trapezar: %s\n", why.toLocal8Bit().constData());
            // The register's function: a costing's one round trip to it.
            db::EngineError e;
            if (QSqlDatabase* d = db::Layer::global().currentDatabase(); base == db::Base::Costing && d && !db::engine::installRegister(*d, &e))
                std::fprintf(stderr, "trapezar: %s\n", e.description.toLocal8Bit().constData());
        }
}

// Waits for the put-off checks and gives the message for the first damaged base, or an empty
// string if none is damaged. It blocks the calling thread until each check it reaches has
// finished; Watch_Later_Checks is the way that does not wait.
QString Later_Damage()
{
    for (const QString& configured : configuredBases()) {
        const QString file = db::engine::baseFileFor(configured);
        db::engine::LaterOutcome o = db::engine::Later_Outcome(file);
        // Asks again every 20 ms, so the end of a check is noticed quickly without keeping a
        // processor busy.
        while (o.running) {
            QThread::msleep(20);
            o = db::engine::Later_Outcome(file);
        }
        if (o.damaged) return db::engine::Damaged_Message(file);
    }
    return {};
}

// Reports damage while the program is already in use. The owner is both the timer's parent and the
// context of the connection, so destroying it ends the watch, and no call can arrive afterwards.
void Watch_Later_Checks(QObject* owner)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer] {
        for (const QString& file : db::engine::Newly_Damaged())
            prompts::report(db::engine::Damaged_Message(file) + QChar(13) + QStringLiteral("Пока её не восстановят, в неё ничего не записывается."),
                            QString::fromUtf8(texts::ProgramTitle), prompts::Icon::Critical, prompts::Ok);
        // Once no check is running the timer removes itself. It does so through deleteLater
        // because this code runs inside the timer's own signal, where deleting it directly would
        // destroy the sender in mid-call.
        if (!db::engine::Later_Checks_Running()) timer->deleteLater();
    });
    // The first look comes after 200 ms, so the checks have to be handed over before this call:
    // with none running by then, the watch ends at its first tick.
    timer->start(200);
}

} // namespace startup
