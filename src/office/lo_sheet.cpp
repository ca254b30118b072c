// LibreOffice Calc behind the spreadsheet adapter: an office of our own started over a
// pipe, a new untitled workbook per template, and the workbooks shown at the end.
// Built as a module of its own and loaded when a document is first asked for, so the
// program runs where LibreOffice is not installed.
#include "lo_sheet.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <QCoreApplication>
#include <QLocale>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <unistd.h>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Goes through UTF-8 with the byte count given, so Cyrillic text arrives whole and the length does
// not hang on a terminating zero.
OUString ou(const QString& s)
{
    const QByteArray u = s.toUtf8();
    return OUString(u.constData(), u.size(), RTL_TEXTENCODING_UTF8);
}

// Both string classes hold UTF-16, so the units are copied as they are and the length is counted
// in units, not characters.
QString qs(const OUString& s) { return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength()); }

// Some office exceptions carry no message; the fallback text keeps a failure from reaching the
// user as an empty string.
QString described(const uno::Exception& e) { return qs(e.Message).isEmpty() ? QStringLiteral("ошибка LibreOffice") : qs(e.Message); }

// One named argument for a load or store call. The name must be plain ASCII, as createFromAscii
// takes nothing else.
beans::PropertyValue prop(const char* name, const uno::Any& value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. The test for a
// positive pid comes first because kill() with 0 would address our own process group. A process we
// may not signal counts as not alive.
bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

} // namespace

namespace lo {

// Three endings, chosen by how start() got the office: a kept one loses this run's documents and
// goes on, a visible one is ended only when it is unused and empty, a headless one is closed,
// asked to end and at last killed. Exceptions are swallowed throughout, since the office may
// already be gone and a destructor must not throw.
LoSheet::~LoSheet()
{
    // A kept office goes on for the next run; its watch ends it once no run has used it a while.
    if (m_kept) {
        // The documents are closed even though the office stays, or the hidden workbooks of run
        // after run would pile up in it.
        closeSources();
        try {
            for (const auto& m : m_all) {
                Reference<util::XCloseable> c(m, UNO_QUERY);
                if (c.is()) c->close(true);
            }
        } catch (const uno::Exception&) {
        }
        // Opening with Truncate is enough to renew the file's modification time, which is what the
        // watch reads. The idle time is thus counted from the end of this run, not from its start.
        QFile(m_stamp).open(QIODevice::WriteOnly | QIODevice::Truncate);
        return;
    }
    // The user's office with the cards in it stays open; only a headless one of ours ends,
    // and one we started (ahead, say) that never showed anything and holds no document.
    if (!alive(m_pid)) return;
    // Reached only while the process we launched still lives. Where an office already running took
    // our request over, that process has ended and the check above has left the user's office
    // alone.
    if (!m_headless) {
        // Once Visible() has been called the office belongs to the user. Otherwise it is asked for
        // its open documents, and a single one, ours or the user's, is enough to leave it running.
        if (m_shown) return;
        try {
            if (!m_desktop.is()) return;
            Reference<container::XEnumerationAccess> open(m_desktop->getComponents(), UNO_QUERY);
            if (open.is() && open->createEnumeration()->hasMoreElements()) return;
            // Asked to end, it ends by itself: the program closing does not wait for it.
            m_desktop->terminate();
        } catch (const uno::Exception&) {
        }
        return;
    }
    // Documents go before the office: an open one could hold up the request to terminate. Each
    // close(true) hands ownership to whoever objects to the closing, so it need not be repeated
    // here.
    closeSources();
    try {
        for (const auto& m : m_all) {
            Reference<util::XCloseable> c(m, UNO_QUERY);
            if (c.is()) c->close(true);
        }
        if (m_desktop.is()) m_desktop->terminate();
    } catch (const uno::Exception&) {
    }
    // terminate() only asks. The process gets up to five seconds, looked at every 50 ms, to leave
    // by itself before it is killed.
    QElapsedTimer t;
    t.start();
    while (alive(m_pid) && t.elapsed() < 5000) QThread::msleep(50);
    // A negative number addresses a process group. The group bears the office's pid because
    // start() runs it through setsid.
    if (alive(m_pid)) ::kill(-pid_t(m_pid), SIGKILL); // soffice forks soffice.bin: the whole group
}

// The quick probe for a kept office, for start() to try before it launches one. On success m_ctx
// and m_desktop are both set; on failure m_ctx is left empty, which matters because the waiting
// loop in start() runs only while it is empty.
bool LoSheet::connectTo(const QString& pipe, int tries)
{
    try {
        // Must be in the environment before the bootstrap call on the next line, which reads it.
        qputenv("URE_BOOTSTRAP", QByteArrayLiteral("vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc"));
        Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        const OUString url = ou(QStringLiteral("uno:pipe,name=") + pipe + QStringLiteral(";urp;StarOffice.ComponentContext"));
        // Resolving throws while nobody listens at the pipe, so a failure here is the ordinary
        // answer "not there". With 3 tries the sleeping adds up to about 90 ms, a small price for
        // a first run that finds no office.
        for (int i = 0; i < tries && !m_ctx.is(); ++i) {
            try {
                m_ctx.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const uno::Exception&) {
                QThread::msleep(30);
            }
        }
        if (!m_ctx.is()) return false;
        m_desktop = frame::Desktop::create(m_ctx);
        return true;
    } catch (const uno::Exception&) {
        // The link may have been made and the desktop still refused; dropping the context lets
        // start() begin afresh instead of taking the half-made link for a ready one.
        m_ctx.clear();
        return false;
    }
}

// Finds soffice, decides between a visible, a headless and a kept office, launches it with a pipe
// to listen at, and waits until it answers there. False comes with the reason in *why; an office
// launched by then is left for the destructor to deal with, except on a cancel, where it is killed
// here.
bool LoSheet::start(QString* why)
{
    // TRAPEZAR_SOFFICE names another soffice (a second LibreOffice, or a test's missing one).
    const QString soffice = qEnvironmentVariable("TRAPEZAR_SOFFICE", QStandardPaths::findExecutable(QStringLiteral("soffice")));
    // The default from PATH is taken only when the variable is unset, so a variable set to an
    // empty text ends here too. QFileInfo does not search PATH: the variable needs a path to the
    // program, not its bare name.
    if (soffice.isEmpty() || !QFileInfo(soffice).isExecutable()) {
        *why = QStringLiteral("не найдена программа soffice (пакет libreoffice-calc)");
        return false;
    }
    // Only the presence of the variable counts: "0" or an empty value turns the headless mode on
    // as well.
    m_headless = qEnvironmentVariableIsSet("TRAPEZAR_OFFICE_HEADLESS");
    // The command line keeps one office for the runs of a batch: a run finds the one kept
    // before by its pipe, and the first starts it with a watch that ends it when idle.
    const int keep = m_headless ? qEnvironmentVariableIntValue("TRAPEZAR_OFFICE_KEEP") : 0;
    // Holds the stamp and the profile of the kept office, both of which must outlive a run.
    const QString keptDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/office");
    // Keeping needs a positive number of seconds and a folder that can be made; failing either,
    // the run gets an office for itself. The choice also decides the pipe's name: a kept office
    // needs one that the next run can work out again, hence the user id and a hash of the folder,
    // while a random UUID keeps other offices apart.
    m_kept = keep > 0 && QDir().mkpath(keptDir);
    // One kept office a user and cache folder (a second user, or a test's own home, has its own).
    const QString pipe = m_kept ? QStringLiteral("trapezar-kept-") + QString::number(::getuid()) + QLatin1Char('-') +
                                      QString::fromLatin1(QCryptographicHash::hash(keptDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(12))
                                : QStringLiteral("trapezar-") + QUuid::createUuid().toString(QUuid::Id128);
    if (m_kept) {
        m_stamp = keptDir + QStringLiteral("/used");
        // Renewed before connecting, so that the watch does not find the office idle just as this
        // run joins it. The file must also exist before a new watch starts: for a missing stamp
        // the script takes the time 0, and the age would exceed the limit at once.
        QFile(m_stamp).open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Success skips both the launch and the watch, as the run that started this office also
        // started its watch. m_pid is not set on this path.
        if (connectTo(pipe, 3)) return true; // the office a run before left
    }
    // The pipe name given to --accept must be the very one in the URL resolved below, or the
    // office would start and the loop would wait for it in vain.
    QStringList args{QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("--accept=pipe,name=") + pipe + QStringLiteral(";urp;StarOffice.ComponentContext")};
    if (m_headless) {
        // A profile of its own: two offices on one profile get in each other's way.
        m_profile = m_kept ? nullptr : std::make_unique<QTemporaryDir>();
        // A kept profile stays in the cache folder. A temporary one is removed with m_profile,
        // which as a member is destroyed after the destructor's body, so the office has been ended
        // before its folder goes.
        const QString profile = m_kept ? keptDir + QStringLiteral("/profile") : m_profile->path();
        // QFile makes no folders, so the one for the settings has to exist before the seed is
        // opened.
        QDir().mkpath(profile + QStringLiteral("/user"));
        // A profile that says the first run is over, so that a headless office does not begin with
        // first-run steps. It is written anew at each launch, over whatever a kept profile held in
        // this file; if it cannot be opened, the office starts on the profile without it.
        QFile seed(profile + QStringLiteral("/user/registrymodifications.xcu"));
        if (seed.open(QIODevice::WriteOnly))
            seed.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                       "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                       "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
                       "<value>7.4</value></prop></item>\n"
                       "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
                       "<value>false</value></prop></item>\n</oor:items>\n");
        // Closed, and so flushed to disk, before the office that reads it is launched.
        seed.close();
        // The office wants a URL here, not a path; fromLocalFile also takes care of spaces and
        // Cyrillic letters in the folder's name.
        args << QStringLiteral("--headless") << QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString();
    }
    // Detached, so that closing the program leaves the user's office and cards open; setsid
    // gives it a process group of its own.
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    // Without setsid on the system the office is started directly. With it, soffice moves to the
    // first argument and its own arguments follow: "setsid /usr/bin/soffice --nologo ...".
    QProcess office;
    office.setProgram(setsid.isEmpty() ? soffice : setsid);
    office.setArguments(setsid.isEmpty() ? args : QStringList{soffice} + args);
    // The bases folder and the templates have Cyrillic names: an office started under a
    // locale that is not UTF-8 ("C", or none set) cannot open them. It gets a UTF-8 one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The nesting follows the order in which the system itself looks: LC_ALL over LC_CTYPE over
    // LANG. With LC_ALL unset, LC_CTYPE=ru_RU.UTF-8 and LANG=C the result is ru_RU.UTF-8 and the
    // environment stays as it is.
    const QString ctype = env.value(QStringLiteral("LC_ALL"), env.value(QStringLiteral("LC_CTYPE"), env.value(QStringLiteral("LANG"))));
    if (!ctype.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive) && !ctype.contains(QLatin1String("utf8"), Qt::CaseInsensitive)) {
        // LC_ALL would override the LC_CTYPE set next, so it has to go first. LANG is filled only
        // when missing: a language chosen there still serves for everything but the character set.
        env.remove(QStringLiteral("LC_ALL"));
        env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        if (!env.contains(QStringLiteral("LANG"))) env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    }
    // Only the office gets the changed environment; the program's own locale variables stay as
    // they were.
    office.setProcessEnvironment(env);
    // The office's chatter on its own streams ("failed to launch javaldx") goes to a log of its
    // own, unless asked for.
    if (!docs::Verbose()) {
        // Both streams share one log, and both are opened for appending, so neither wipes what the
        // other or an earlier launch wrote. Where the folder cannot be made, the output is dropped
        // rather than left on the program's terminal.
        const QString logs = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (QDir().mkpath(logs)) {
            office.setStandardOutputFile(logs + QStringLiteral("/soffice.log"), QIODevice::Append);
            office.setStandardErrorFile(logs + QStringLiteral("/soffice.log"), QIODevice::Append);
        } else {
            office.setStandardOutputFile(QProcess::nullDevice());
            office.setStandardErrorFile(QProcess::nullDevice());
        }
    }
    // Success means only that the process was launched; whether it answers is found out by the
    // loop below. The pid stored here is what alive(), the kill of the group and the watch script
    // go by.
    const bool started = office.startDetached(&m_pid);
    if (!started) {
        *why = QStringLiteral("не запускается ") + soffice;
        return false;
    }
    // Only the run that launches the kept office comes here. The watch is a detached shell of its
    // own, since it has to outlast the program.
    if (m_kept) {
        // The watch: while the office lives, it ends it once the stamp is older than keep.
        QProcess watch;
        watch.setProgram(setsid.isEmpty() ? QStringLiteral("sh") : setsid);
        // Every two seconds the script compares the present time with the stamp's. With keep = 60
        // and a stamp set at second 1000, a look at 1060 gives 60 and does nothing, one at 1062
        // gives 62 and sends TERM to the whole group. The loop itself ends when the office's pid
        // no longer answers. The first arg() fills both places of %1, the second fills %2; %s and
        // %Y are no place marks for QString and reach the shell as written.
        const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 2; "
                                              "age=$(( $(date +%s) - $(stat -c %Y \"$0\" 2>/dev/null || echo 0) )); "
                                              "[ \"$age\" -gt %2 ] && kill -TERM -%1 2>/dev/null; done")
                                   .arg(m_pid)
                                   .arg(keep);
        // After "sh -c script" the next argument becomes $0, so the stamp's path reaches the
        // script quoted and needs no escaping inside its text.
        const QStringList watchArgs{QStringLiteral("-c"), script, m_stamp};
        watch.setArguments(setsid.isEmpty() ? watchArgs : QStringList{QStringLiteral("sh")} + watchArgs);
        watch.setStandardOutputFile(QProcess::nullDevice());
        watch.setStandardErrorFile(QProcess::nullDevice());
        watch.startDetached();
    }
    // Any UNO failure outside the single tries, such as a bootstrap that does not work, ends in
    // the catch at the bottom and is reported as no connection.
    try {
        // The local end needs the office's type library to speak to it.
        qputenv("URE_BOOTSTRAP", QByteArrayLiteral("vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc"));
        Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        const OUString url = ou(QStringLiteral("uno:pipe,name=") + pipe + QStringLiteral(";urp;StarOffice.ComponentContext"));
        QElapsedTimer waited;
        waited.start();
        // Until the office listens, each try throws, and the catch decides whether waiting still
        // makes sense: first whether our process has died, then the 30 seconds, then a cancel, and
        // only then a pause of 50 ms.
        while (!m_ctx.is()) {
            try {
                m_ctx.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const uno::Exception&) {
                // A user's office already running takes the request over and the new process
                // ends at once; only our own headless one must stay (a kept one started by
                // another run at the same moment takes it over too).
                if (m_headless && !m_kept && !alive(m_pid)) {
                    *why = QStringLiteral("LibreOffice завершился при запуске");
                    return false;
                }
                // The time limit is for the cases the check above lets through: a process that
                // lives but does not open its pipe, or a request handed to an office that does not
                // take it up.
                if (waited.elapsed() > 30000) {
                    *why = QStringLiteral("LibreOffice не ответил за 30 секунд");
                    return false;
                }
                // The program ends while its office is still starting ahead: not waited for.
                if (qEnvironmentVariableIsSet("TRAPEZAR_OFFICE_CANCEL")) {
                    // The whole group is killed, as in the destructor. Where a running office took
                    // the request over, our process is gone and the user's office is not touched.
                    if (alive(m_pid)) ::kill(-pid_t(m_pid), SIGKILL);
                    *why = QStringLiteral("прервано");
                    return false;
                }
                QThread::msleep(50);
            }
        }
        // Made only once the context is there; loading, listing the open documents and ending the
        // office go through this object.
        m_desktop = frame::Desktop::create(m_ctx);
    } catch (const uno::Exception& e) {
        *why = QStringLiteral("нет связи с LibreOffice: ") + described(e);
        return false;
    }
    return true;
}

// The parameter "how" is the name of a load option that is switched on: the callers pass
// "AsTemplate" for a workbook to fill in and "ReadOnly" for a file to read. The result can be an
// empty reference, so the callers query it for the interface they need and check that.
Reference<lang::XComponent> LoSheet::load(const QString& file, const char* how)
{
    // Hidden, and as a new untitled workbook from a template or read only.
    Reference<frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0] = prop(how, uno::Any(true));
    args.getArray()[1] = prop("Hidden", uno::Any(true));
    return loader->loadComponentFromURL(ou(QUrl::fromLocalFile(file).toString()), OUString::createFromAscii("_blank"), 0, args);
}

// Makes a hidden workbook from the template and turns its active sheet into the one the cell
// methods work on. Nothing is shown until Visible(). On failure the members keep what they held,
// since they are set after the last call that can throw.
bool LoSheet::Open(const QString& file, docs::Failure* f)
{
    // Checked beforehand so that the message names the file, which the office's own error might
    // not do.
    if (!QFileInfo(file).isFile()) {
        f->description = QStringLiteral("Не найден файл ") + file;
        return false;
    }
    try {
        Reference<frame::XModel> model(load(file, "AsTemplate"), UNO_QUERY_THROW);
        // The workbook speaks Russian whatever the office's language: a number in a cell of
        // the general format shows a decimal comma, as the program's own texts do.
        lang::Locale ru;
        ru.Language = OUString::createFromAscii("ru");
        ru.Country = OUString::createFromAscii("RU");
        Reference<beans::XPropertySet>(model, UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii("CharLocale"), uno::Any(ru));
        Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
        // The sheet that was active when the template was saved, which need not be the first.
        m_sheet = view->getActiveSheet();
        // The cache is keyed by row and column alone, so cells of the sheet before would be found
        // under the same keys.
        m_cells.clear();
        // The book goes into two lists: m_unshown is what Visible() shows or Discard() throws
        // away, m_all is what the destructor closes, and its last entry is the book that saving,
        // number formats and page settings work on.
        m_unshown.append(model);
        m_all.append(model);
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// Adds a further card to the book opened last. With no book yet, the template itself becomes the
// book and its sheet is only renamed; afterwards the first sheet of the template is copied to the
// end of that book and becomes the current one.
bool LoSheet::Add_Sheet(const QString& file, const QString& name, docs::Failure* f)
{
    if (m_all.isEmpty()) return Open(file, f) && Name_Sheet(name, f);
    if (!QFileInfo(file).isFile()) {
        f->description = QStringLiteral("Не найден файл ") + file;
        return false;
    }
    try {
        // A template is loaded once for each path and kept hidden, so a batch of fifty cards from
        // one template costs one load beyond the first book. closeSources() lets these copies go.
        Reference<frame::XModel> source = m_sources.value(file);
        if (!source.is()) {
            source.set(load(file, "AsTemplate"), UNO_QUERY_THROW);
            m_sources.insert(file, source);
        }
        Reference<sheet::XSpreadsheetDocument> from(source, UNO_QUERY_THROW);
        const uno::Sequence<OUString> names = from->getSheets()->getElementNames();
        // Thrown to the catch below, so this case is reported in the same way as a refusal by the
        // office.
        if (names.getLength() < 1) throw uno::RuntimeException(ou(QStringLiteral("в шаблоне нет листов")), nullptr);
        Reference<sheet::XSpreadsheetDocument> to(m_all.last(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheets2> sheets(to->getSheets(), UNO_QUERY_THROW);
        Reference<container::XIndexAccess> byIndex(to->getSheets(), UNO_QUERY_THROW);
        // Copied with its styles, widths and print ranges, after the sheets already there.
        const sal_Int32 at = sheets->importSheet(from, names[0], byIndex->getCount());
        // importSheet answers with the index the copy got; the sheet is fetched by it because its
        // name may differ from the one in the template.
        m_sheet.set(byIndex->getByIndex(at), UNO_QUERY_THROW);
        // The copy's page style comes over under another name, without its fit to one page:
        // it takes the first sheet's, so each card prints as the first does.
        Reference<beans::XPropertySet> first(byIndex->getByIndex(0), UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(m_sheet, UNO_QUERY_THROW)
            ->setPropertyValue(OUString::createFromAscii("PageStyle"), first->getPropertyValue(OUString::createFromAscii("PageStyle")));
        m_cells.clear();
        return Name_Sheet(name, f);
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// With no sheet or an empty name there is nothing to do and the answer is success, so a caller
// with no name for the sheet simply keeps the template's. A name the office refuses comes back as
// a failure with its message.
bool LoSheet::Name_Sheet(const QString& name, docs::Failure* f)
{
    if (!m_sheet.is() || name.isEmpty()) return true;
    try {
        Reference<container::XNamed>(m_sheet, UNO_QUERY_THROW)->setName(ou(name));
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// The templates kept by Add_Sheet() serve only as sources for copying, so they may go as soon as
// no more sheets are wanted; a later Add_Sheet() loads its template again. Each closing has its
// own try, so one that fails does not leave the rest open.
void LoSheet::closeSources()
{
    for (const auto& m : std::as_const(m_sources)) {
        try {
            Reference<util::XCloseable> c(m, UNO_QUERY);
            if (c.is()) c->close(true);
        } catch (const uno::Exception&) {
        }
    }
    m_sources.clear();
}

// Row and column count from 1 here and from 0 in the office, which also takes the column first.
// There is no check of the sheet or the numbers: byRef() and byCell() see to the sheet before they
// call.
Reference<table::XCell> LoSheet::cellAt(int row, int col)
{
    // The column takes the low 20 bits, ample for the 16384 columns of a sheet, so two cells
    // cannot share a key. Row 3, column 2 gives 3 * 1048576 + 2 = 3145730.
    const qint64 key = (qint64(row) << 20) | col;
    auto it = m_cells.find(key);
    if (it != m_cells.end()) return *it;
    // A call to another process, and the reason for the cache: a cell that is written and then
    // formatted is asked for once.
    Reference<table::XCell> c = m_sheet->getCellByPosition(col - 1, row - 1);
    m_cells.insert(key, c);
    return c;
}

// Answers an empty reference with the reason in f. The callers hand that reference straight on to
// write() or setProp(), which then return false and leave the reason as it is.
Reference<table::XCell> LoSheet::byRef(const QString& ref, docs::Failure* f)
{
    if (!m_sheet.is()) {
        f->description = QStringLiteral("Нет открытой книги");
        return {};
    }
    int row = 0, col = 0;
    try {
        // A plain address is reached directly; names defined in the template by the office.
        if (docs::parseAddress(ref, &row, &col)) return cellAt(row, col);
        // A name may stand for a range of several cells; its top left cell is the one used.
        Reference<table::XCellRange> r = m_sheet->getCellRangeByName(ou(ref.trimmed()));
        return r->getCellByPosition(0, 0);
    } catch (const uno::Exception& e) {
        f->description = QStringLiteral("Неверная ссылка на ячейку: ") + ref;
        return {};
    }
}

// The same contract as byRef(), for a row number and a column given as text. Numbers below 1 are
// refused here, before they would turn negative on the way to the office; numbers beyond the
// sheet's end are left to the office, whose exception is caught.
Reference<table::XCell> LoSheet::byCell(int row, const QString& column, docs::Failure* f)
{
    const int col = docs::columnNumber(column);
    if (!m_sheet.is() || row < 1 || col < 1) {
        f->description = QStringLiteral("Неверный номер строки или столбца: %1, %2").arg(row).arg(column);
        return {};
    }
    try {
        return cellAt(row, col);
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return {};
    }
}

// The type of the value decides, not its look: a number is stored as a number, a text beginning
// with "=" as a formula, anything else as text. The text "007" therefore keeps its zeros, and an
// invalid QVariant, whose text is empty, leaves an empty cell.
bool LoSheet::write(const Reference<table::XCell>& cell, const QVariant& value, docs::Failure* f)
{
    // The lookup has already put its reason into f, so nothing is written over it.
    if (!cell.is()) return false;
    try {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: cell->setValue(value.toDouble()); break;
        default: {
            const QString text = value.toString();
            if (text.startsWith(QLatin1Char('='))) cell->setFormula(ou(text));
            else Reference<text::XText>(cell, UNO_QUERY_THROW)->setString(ou(text)); // never parsed
        }
        }
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// The common end of the bold, italic, wrap and number format methods; like write(), it takes an
// empty cell as a failure already explained.
bool LoSheet::setProp(const Reference<table::XCell>& cell, const char* name, const uno::Any& v, docs::Failure* f)
{
    if (!cell.is()) return false;
    try {
        Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii(name), v);
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

bool LoSheet::Range_Value(const QString& ref, const QVariant& value, docs::Failure* f) { return write(byRef(ref, f), value, f); }
bool LoSheet::Cells_Value(int row, const QString& column, const QVariant& value, docs::Failure* f)
{
    return write(byCell(row, column, f), value, f);
}
// Row and column, both from 1, are the top left corner, and "rows" holds the values line by line.
// Both ways of writing treat text and numbers alike; the fast one only spares a remote call for
// each cell.
bool LoSheet::Cells_Block(int row, int column, const QList<QVariantList>& rows, docs::Failure* f)
{
    // One remote call for the whole rectangle where every cell is a plain number or text;
    // anything else (a hole, a formula) cell by cell.
    int width = 0;
    // An empty list is not plain either, so the base class decides what writing nothing means.
    bool plain = !rows.isEmpty();
    for (const QVariantList& r : rows) {
        width = qMax(width, int(r.size()));
        for (const QVariant& v : r)
            if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().startsWith(QLatin1Char('=')))) plain = false;
    }
    // A second pass, as the width is known only after the first: rows of 2 and 1 values give width
    // 2, the second row falls short, and the block goes cell by cell.
    for (const QVariantList& r : rows)
        if (r.size() != width) plain = false;
    // Positions below 1 and a missing sheet go the slow way too, where they are refused with the
    // usual messages instead of being turned into a wrong range.
    if (!plain || width == 0 || !m_sheet.is() || row < 1 || column < 1) return Spreadsheet::Cells_Block(row, column, rows, f);
    try {
        uno::Sequence<uno::Sequence<uno::Any>> data(rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            uno::Sequence<uno::Any> line(width);
            for (int c = 0; c < width; ++c) {
                const QVariant& v = rows[r][c];
                // The same choice of types as in write(). Formulas cannot turn up here, having
                // been sorted out above.
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Double: line.getArray()[c] = uno::Any(v.toDouble()); break;
                default: line.getArray()[c] = uno::Any(ou(v.toString())); // a text, never parsed
                }
            }
            data.getArray()[r] = line;
        }
        // The last column and row are inclusive and count from 0, hence the minus 2. Three columns
        // and four rows from column 2, row 5 give columns 1 to 3 and rows 4 to 7, which is B5:D8.
        // setDataArray() demands a range of exactly the size of the data.
        Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(column - 1, row - 1, column - 2 + width, row - 2 + int(rows.size()));
        Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

bool LoSheet::Range_Bold(const QString& ref, bool on, docs::Failure* f)
{
    return setProp(byRef(ref, f), "CharWeight", uno::Any(on ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL), f);
}
bool LoSheet::Cells_Bold(int row, const QString& column, bool on, docs::Failure* f)
{
    return setProp(byCell(row, column, f), "CharWeight", uno::Any(on ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL), f);
}
bool LoSheet::Cells_Italic(int row, const QString& column, bool on, docs::Failure* f)
{
    return setProp(byCell(row, column, f), "CharPosture", uno::Any(on ? awt::FontSlant_ITALIC : awt::FontSlant_NONE), f);
}

bool LoSheet::Cells_Wrap(int row, const QString& column, bool on, docs::Failure* f)
{
    return setProp(byCell(row, column, f), "IsTextWrapped", uno::Any(on), f);
}

// Like Cells_Format(), but the format is not tied to Russian. If the office will not take the code
// this way, the call falls back to Cells_Format(), so a failure is reported only when that one
// fails as well.
bool LoSheet::Cells_Plain_Format(int row, const QString& column, const QString& format, docs::Failure* f)
{
    const Reference<table::XCell> cell = byCell(row, column, f);
    if (!cell.is() || m_all.isEmpty()) return false;
    sal_Int32 key = -1;
    try {
        // An empty locale is the office's own: a code kept in it is saved without "[$-419]".
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(m_all.last(), UNO_QUERY_THROW)->getNumberFormats();
        // "own" is left empty on purpose, "en" tells in which notation the code is written.
        lang::Locale own, en;
        en.Language = OUString::createFromAscii("en");
        en.Country = OUString::createFromAscii("US");
        key = formats->addNewConverted(ou(format), en, own);
    } catch (const uno::Exception&) {
        // No message is set, because the fallback below still may succeed and will give its own
        // reason if it does not.
        key = -1;
    }
    if (key < 0) return Cells_Format(row, column, format, f);
    return setProp(cell, "NumberFormat", uno::Any(key), f);
}

bool LoSheet::Cells_Format(int row, const QString& column, const QString& format, docs::Failure* f)
{
    const Reference<table::XCell> cell = byCell(row, column, f);
    if (!cell.is() || m_all.isEmpty()) return false;
    try {
        // The code is given as written in English ("0.00") and kept in the Russian locale,
        // so the sheet shows a decimal comma whatever the office's own language.
        Reference<util::XNumberFormats> formats =
            Reference<util::XNumberFormatsSupplier>(m_all.last(), UNO_QUERY_THROW)->getNumberFormats();
        lang::Locale ru, en;
        ru.Language = OUString::createFromAscii("ru");
        ru.Country = OUString::createFromAscii("RU");
        en.Language = OUString::createFromAscii("en");
        en.Country = OUString::createFromAscii("US");
        // The comma form is needed only for the lookup: "0.00" is searched for as "0,00", the way
        // a Russian format is kept. If it is not found, the code as given is handed over and the
        // office converts it itself.
        QString local = format;
        local.replace(QLatin1Char('.'), QLatin1Char(','));
        // Asked first so that a format used in many cells is added to the workbook once; -1 means
        // it is not there yet.
        sal_Int32 key = formats->queryKey(ou(local), ru, false);
        if (key == -1) key = formats->addNewConverted(ou(format), en, ru);
        return setProp(cell, "NumberFormat", uno::Any(key), f);
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// The limits are the size of a sheet, 16384 columns by 1048576 rows. They have to be checked here
// because the address is put together from text and no call to the office would catch a cell that
// does not exist.
QString LoSheet::Cells_Address(int row, const QString& column, docs::Failure* f)
{
    const int col = docs::columnNumber(column);
    if (!m_sheet.is() || row < 1 || col < 1 || col > 16384 || row > 1048576) {
        f->description = QStringLiteral("Неверный номер строки или столбца: %1, %2").arg(row).arg(column);
        return {};
    }
    // The sheet's own absolute form, $A$8, known without asking it.
    return QLatin1Char('$') + docs::columnLetters(col) + QLatin1Char('$') + QString::number(row);
}

bool LoSheet::Merge(const QString& range, docs::Failure* f)
{
    try {
        // An exception without a message serves as a jump to the catch below, so a missing sheet
        // and a bad range end in the same text. The layout methods that follow do likewise.
        if (!m_sheet.is()) throw uno::RuntimeException();
        Reference<util::XMergeable>(m_sheet->getCellRangeByName(ou(range)), UNO_QUERY_THROW)->merge(true);
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("Неверный диапазон: ") + range;
        return false;
    }
}

namespace {
// Takes a column counted from 1. It throws on failure and is therefore to be called inside a try,
// as its two users do.
Reference<beans::XPropertySet> columnOf(const Reference<sheet::XSpreadsheet>& sheet, int column)
{
    Reference<table::XColumnRowRange> crr(sheet, UNO_QUERY_THROW);
    return Reference<beans::XPropertySet>(crr->getColumns()->getByIndex(column - 1), UNO_QUERY_THROW);
}
} // namespace

// Widens columns whose contents need more room and leaves the others at the template's width. An
// empty span, with the last column before the first, does nothing and counts as success.
bool LoSheet::Widen_To_Fit(int firstColumn, int lastColumn, docs::Failure* f)
{
    try {
        if (!m_sheet.is() || firstColumn < 1) throw uno::RuntimeException();
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const Reference<beans::XPropertySet> col = columnOf(m_sheet, c);
            sal_Int32 before = 0, after = 0;
            col->getPropertyValue(OUString::createFromAscii("Width")) >>= before;
            // Setting the optimal width can also narrow a column, so the width is read before and
            // after. From 3000 to 4100 the new one stays; from 3000 to 2200 the old one is put
            // back.
            col->setPropertyValue(OUString::createFromAscii("OptimalWidth"), uno::Any(true));
            col->getPropertyValue(OUString::createFromAscii("Width")) >>= after;
            if (after < before) col->setPropertyValue(OUString::createFromAscii("Width"), uno::Any(before));
        }
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось подогнать ширину столбцов");
        return false;
    }
}

bool LoSheet::Column_Width(int column, double mm, docs::Failure* f)
{
    try {
        if (!m_sheet.is() || column < 1) throw uno::RuntimeException();
        // The office counts in hundredths of a millimetre: 12.5 mm becomes 1250. Rounding matters
        // because a product such as 0.29 * 100 falls just short of 29 in floating point and would
        // be cut down to 28.
        columnOf(m_sheet, column)->setPropertyValue(OUString::createFromAscii("Width"), uno::Any(sal_Int32(std::lround(mm * 100))));
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось задать ширину столбца");
        return false;
    }
}

bool LoSheet::Fit_Rows(int firstRow, int lastRow, docs::Failure* f)
{
    try {
        // Unlike Widen_To_Fit(), a span that ends before it begins is a failure here.
        if (!m_sheet.is() || firstRow < 1 || lastRow < firstRow) throw uno::RuntimeException();
        Reference<table::XColumnRowRange> crr(m_sheet, UNO_QUERY_THROW);
        Reference<container::XIndexAccess> rows(crr->getRows(), UNO_QUERY_THROW);
        for (int r = firstRow; r <= lastRow; ++r)
            Reference<beans::XPropertySet>(rows->getByIndex(r - 1), UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii("OptimalHeight"), uno::Any(true));
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось подогнать высоту строк");
        return false;
    }
}

// The given row becomes the first of the new page: with row 41 the page before ends at row 40.
bool LoSheet::Page_Break(int row, docs::Failure* f)
{
    try {
        if (!m_sheet.is() || row < 1) throw uno::RuntimeException();
        Reference<table::XColumnRowRange> crr(m_sheet, UNO_QUERY_THROW);
        Reference<beans::XPropertySet> r(crr->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        r->setPropertyValue(OUString::createFromAscii("IsStartOfNewPage"), uno::Any(true));
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось начать новую страницу");
        return false;
    }
}

// Paper settings belong to a page style, not to the sheet, so the sheet's style is looked up by
// name in the workbook and changed there. Every sheet on that style changes with it, and
// Add_Sheet() gives its copies the style of the first sheet.
bool LoSheet::Page_Setup(bool landscape, int pagesWide, docs::Failure* f)
{
    try {
        if (!m_sheet.is() || m_all.isEmpty()) throw uno::RuntimeException();
        OUString styleName;
        Reference<beans::XPropertySet>(m_sheet, UNO_QUERY_THROW)->getPropertyValue(OUString::createFromAscii("PageStyle")) >>= styleName;
        Reference<style::XStyleFamiliesSupplier> families(m_all.last(), UNO_QUERY_THROW);
        Reference<container::XNameAccess> pages(families->getStyleFamilies()->getByName(OUString::createFromAscii("PageStyles")), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> page(pages->getByName(styleName), UNO_QUERY_THROW);
        sal_Int32 width = 0, height = 0;
        page->getPropertyValue(OUString::createFromAscii("Width")) >>= width;
        page->getPropertyValue(OUString::createFromAscii("Height")) >>= height;
        // The sides are swapped only when the paper does not lie as asked. A sheet of 21000 by
        // 29700 asked for as landscape becomes 29700 by 21000, and a second call finds it right
        // and leaves it. The IsLandscape mark alone does not turn the sides, so both are set.
        if ((width > height) != landscape) {
            page->setPropertyValue(OUString::createFromAscii("Width"), uno::Any(height));
            page->setPropertyValue(OUString::createFromAscii("Height"), uno::Any(width));
        }
        page->setPropertyValue(OUString::createFromAscii("IsLandscape"), uno::Any(landscape));
        // Zero or less leaves the template's scaling alone. Otherwise the sheet is shrunk to so
        // many pages across, and the 0 for the height lets it run to as many pages down as it
        // needs.
        if (pagesWide > 0) {
            page->setPropertyValue(OUString::createFromAscii("ScaleToPagesX"), uno::Any(sal_Int16(pagesWide)));
            page->setPropertyValue(OUString::createFromAscii("ScaleToPagesY"), uno::Any(sal_Int16(0)));
        }
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось задать страницу");
        return false;
    }
}

// Only remembers the range for the border methods; the view's own selection is not moved.
bool LoSheet::Select(const QString& range, docs::Failure* f)
{
    try {
        if (!m_sheet.is()) throw uno::RuntimeException();
        // The result is not used: the call throws on a bad reference, so the mistake is reported
        // here and not later by a border method.
        m_sheet->getCellRangeByName(ou(range));
        m_selection = range;
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("Неверный диапазон: ") + range;
        return false;
    }
}

// Draws on the range remembered by Select(), which must come first. Only the text of the range is
// kept, so it is resolved again on the sheet that is current now.
bool LoSheet::border(bool outline, docs::Failure* f)
{
    try {
        if (!m_sheet.is() || m_selection.isEmpty()) throw uno::RuntimeException();
        Reference<beans::XPropertySet> r(m_sheet->getCellRangeByName(ou(m_selection)), UNO_QUERY_THROW);
        table::TableBorder2 b;
        // The present borders are read first and only the lines wanted are replaced, so an outline
        // and the lines between rows can be drawn one after the other on the same range.
        r->getPropertyValue(OUString::createFromAscii("TableBorder2")) >>= b;
        table::BorderLine2 line;
        line.LineStyle = table::BorderLineStyle::SOLID;
        line.Color = 0;
        if (outline) {
            line.LineWidth = 62; // medium
            line.OuterLineWidth = 62;
            b.TopLine = b.BottomLine = b.LeftLine = b.RightLine = line;
            // The office applies a line only where its "valid" mark is set; without the marks the
            // new lines would be passed over.
            b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = true;
        } else {
            line.LineWidth = 26; // thin
            line.OuterLineWidth = 26;
            // The line between the rows inside the range; the outer edges and the vertical lines
            // stay as they were read.
            b.HorizontalLine = line;
            b.IsHorizontalLineValid = true;
        }
        r->setPropertyValue(OUString::createFromAscii("TableBorder2"), uno::Any(b));
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось провести линии");
        return false;
    }
}

bool LoSheet::Border_Outline(docs::Failure* f) { return border(true, f); }

// Thin lines round and between all cells of the selection. The structure starts empty, not read as
// in border(), because all six lines are replaced anyway.
bool LoSheet::Border_Grid(docs::Failure* f)
{
    try {
        if (!m_sheet.is() || m_selection.isEmpty()) throw uno::RuntimeException();
        Reference<beans::XPropertySet> r(m_sheet->getCellRangeByName(ou(m_selection)), UNO_QUERY_THROW);
        table::TableBorder2 b;
        table::BorderLine2 line;
        line.LineStyle = table::BorderLineStyle::SOLID;
        line.Color = 0;
        line.LineWidth = 26; // thin
        line.OuterLineWidth = 26;
        b.TopLine = b.BottomLine = b.LeftLine = b.RightLine = b.HorizontalLine = b.VerticalLine = line;
        b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = b.IsHorizontalLineValid = b.IsVerticalLineValid = true;
        r->setPropertyValue(OUString::createFromAscii("TableBorder2"), uno::Any(b));
        return true;
    } catch (const uno::Exception&) {
        f->description = QStringLiteral("не удалось провести линии");
        return false;
    }
}
bool LoSheet::Border_Rows(docs::Failure* f) { return border(false, f); }

// Shows the workbooks made since the last call and brings them to the front. From here on the
// destructor leaves a visible office running.
void LoSheet::Visible()
{
    m_shown = true;
    // The hidden templates would otherwise stay open, unseen, in the office that is now the
    // user's.
    closeSources();
    for (const auto& m : m_unshown) {
        // Each book has its own try: one whose window cannot be had does not keep the others
        // hidden.
        try {
            Reference<frame::XFrame> frame = m->getCurrentController()->getFrame();
            Reference<awt::XWindow> win = frame->getContainerWindow();
            win->setVisible(true);
            Reference<awt::XTopWindow> top(win, UNO_QUERY);
            if (top.is()) top->toFront();
        } catch (const uno::Exception&) {
        }
    }
    // Only this list is emptied. The books stay in m_all, so the last one can still be titled or
    // saved after it is shown.
    m_unshown.clear();
}

// Throws away the books not yet shown, for a document given up halfway; books already shown stay
// open.
void LoSheet::Discard()
{
    closeSources();
    for (const auto& m : m_unshown) {
        try {
            Reference<util::XCloseable> c(m, UNO_QUERY);
            if (c.is()) c->close(true);
        } catch (const uno::Exception&) {
        }
        // A closed book must leave m_all as well: its last entry is taken for the current book,
        // and Add_Sheet() opens a new one only when the list is empty.
        m_all.removeAll(m);
    }
    m_unshown.clear();
    // With no current sheet a later write is refused with a message instead of reaching into a
    // closed workbook.
    m_sheet.clear();
    m_cells.clear();
}

bool LoSheet::Set_Title(const QString& title, docs::Failure* f)
{
    // With no book the answer is false and f stays as the caller passed it; Save_As() does the
    // same.
    if (m_all.isEmpty()) return false;
    try {
        Reference<document::XDocumentPropertiesSupplier> s(m_all.last(), UNO_QUERY_THROW);
        s->getDocumentProperties()->setTitle(ou(title));
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        return false;
    }
}

// Writes a copy of the current book. storeToURL() does not tie the open workbook to the file, so
// it remains the untitled one it was.
bool LoSheet::Save_As(const QString& file, docs::Failure* f)
{
    if (m_all.isEmpty()) return false;
    try {
        Reference<frame::XStorable> s(m_all.last(), UNO_QUERY_THROW);
        uno::Sequence<beans::PropertyValue> args(1);
        // By the name's suffix: LibreOffice's own, a PDF, or .xlsx.
        const QString suffix = QFileInfo(file).suffix().toLower();
        // The suffix was put into lower case, so "Act.PDF" is a PDF too. Any other suffix, or
        // none, gives the .xlsx format under the name as passed.
        const char* filter = suffix == QLatin1String("ods")   ? "calc8"
                             : suffix == QLatin1String("pdf") ? "calc_pdf_Export"
                                                              : "Calc MS Excel 2007 XML";
        args.getArray()[0] = prop("FilterName", uno::Any(OUString::createFromAscii(filter)));
        s->storeToURL(ou(QUrl::fromLocalFile(file).toString()), args);
        return true;
    } catch (const uno::Exception& e) {
        // The office's own words ("SfxBaseModel::impl_store … failed: 0x507") tell a user
        // nothing: what stands in the way is said instead, the words kept for --verbose.
        const QString why = docs::Write_Problem(file);
        f->description = (why.isEmpty() ? QStringLiteral("LibreOffice не записал файл ") + QDir::toNativeSeparators(file) : why) +
                         (docs::Verbose() ? QStringLiteral(" (") + described(e) + QLatin1Char(')') : QString());
        return false;
    }
}

// Reads the first sheet of a file into texts. The document is opened and closed here and enters
// none of the lists, so the workbook being filled in is not disturbed. "errors" may be null,
// "rows" may not. After a failure both may hold what was read up to then.
bool LoSheet::Read_Table(const QString& file, QList<QStringList>* rows, QList<docs::CellError>* errors, docs::Failure* f)
{
    rows->clear();
    if (errors) errors->clear();
    if (!QFileInfo(file).isFile()) {
        f->description = QStringLiteral("Не найден файл ") + file;
        return false;
    }
    // Declared outside the try so that the catch can still close the document.
    Reference<util::XCloseable> closeable;
    try {
        Reference<lang::XComponent> doc = load(file, "ReadOnly");
        closeable.set(doc, UNO_QUERY);
        // Queried without throwing, so that a file which opens as something other than a
        // spreadsheet, or does not open, gets a message of its own.
        Reference<sheet::XSpreadsheetDocument> book(doc, UNO_QUERY);
        if (!book.is()) throw uno::RuntimeException(ou(QStringLiteral("это не таблица")), nullptr);
        Reference<container::XIndexAccess> sheets(book->getSheets(), UNO_QUERY_THROW);
        if (sheets->getCount() < 1) throw uno::RuntimeException(ou(QStringLiteral("в файле нет листов")), nullptr);
        Reference<sheet::XSpreadsheet> first(sheets->getByIndex(0), UNO_QUERY_THROW);
        Reference<sheet::XSheetCellCursor> cursor = first->createCursorByRange(
            Reference<sheet::XSheetCellRange>(first->getCellRangeByName(OUString::createFromAscii("A1")), UNO_QUERY_THROW));
        // The cursor starts at A1 and is stretched to the end of the used area, so empty rows and
        // columns at the beginning are kept: entry 0 of the result is row 1 of the sheet, entry 4
        // is row 5.
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(true);
        const uno::Sequence<uno::Sequence<uno::Any>> data = Reference<sheet::XCellRangeData>(cursor, UNO_QUERY_THROW)->getDataArray();
        for (const uno::Sequence<uno::Any>& r : data) {
            QStringList row;
            for (const uno::Any& cell : r) {
                double number = 0;
                OUString text;
                // The shortest text that reads back as the same number, with a decimal point
                // whatever the default locale is. Dates have no type of their own in the data and
                // come as their serial numbers.
                if (cell >>= number) row.append(QString::number(number, 'g', QLocale::FloatingPointShortest));
                else if (cell >>= text) row.append(qs(text));
                else row.append(QString());
            }
            rows->append(row);
        }
        // A formula giving an error comes in the data as an empty cell: found and named, so
        // that it is never taken for a cell left empty.
        if (errors) {
            Reference<sheet::XCellRangesQuery> query(cursor, UNO_QUERY_THROW);
            // Answers blocks of cells, not single ones, hence the loops over rows and columns
            // below.
            const Reference<sheet::XSheetCellRanges> bad = query->queryFormulaCells(sheet::FormulaResult::ERROR);
            const Reference<table::XCellRange> area(cursor, UNO_QUERY_THROW);
            const table::CellRangeAddress origin = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            for (const table::CellRangeAddress& r : bad->getRangeAddresses())
                for (sal_Int32 row = r.StartRow; row <= r.EndRow; ++row)
                    for (sal_Int32 col = r.StartColumn; col <= r.EndColumn; ++col) {
                        // The block's addresses count from the sheet's corner, while
                        // getCellByPosition() counts from the area's; the origin makes up the
                        // difference.
                        const Reference<text::XText> shown(area->getCellByPosition(col - origin.StartColumn, row - origin.StartRow), UNO_QUERY_THROW);
                        // Reported counting from 1, as a user sees it: an error in C5 comes as row
                        // index 4 and column index 2 and is given as 5 and 3, with the text the
                        // cell shows.
                        errors->append({int(row) + 1, int(col) + 1, qs(shown->getString())});
                    }
        }
        closeable->close(true);
        return true;
    } catch (const uno::Exception& e) {
        f->description = described(e);
        // Closing may fail in its turn; with a try of its own that does not replace the reason
        // already stored.
        try {
            if (closeable.is()) closeable->close(true);
        } catch (const uno::Exception&) {
        }
        return false;
    }
}

} // namespace lo

// The module's way in. C linkage keeps the name unmangled and default visibility keeps it
// exported, so it can be looked up by name once the module is loaded. The caller owns the object
// returned; deleting it runs the destructor that settles what becomes of the office.
extern "C" __attribute__((visibility("default"))) docs::Spreadsheet* trapezar_make_spreadsheet(QString* why)
{
    auto s = std::make_unique<lo::LoSheet>();
    // On failure the object is destroyed here, and its destructor ends a headless office that was
    // launched for this run but did not answer.
    if (!s->start(why)) return nullptr;
    return s.release();
}
