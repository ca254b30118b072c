#include "core/documents/printing.h"

#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/documents/calc_card.h"
#include "core/app/spreadsheet.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QThread>

#include <cups/cups.h>

namespace docs {

namespace {
// A printer that has not finished a job in this time is given up on.
constexpr qint64 JobTimeoutMs = 5 * 60 * 1000;

QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }

// The printer's state and its message, read afresh.
struct PrinterState {
    bool known = false;
    bool stopped = false;
    QString message;
};
PrinterState stateOf(const QString& printer)
{
    PrinterState s;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", printer.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        s.known = true;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) s.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            s.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
    return s;
}

// The job's state; 0 when the service no longer lists it.
int jobState(const QString& printer, int id)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id == id) state = jobs[i].state;
    cupsFreeJobs(n, jobs);
    return state;
}
} // namespace

PrinterList System_Printers()
{
    PrinterList list;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue; // an instance is a printer's saved options, not another printer
        list.names.append(QString::fromUtf8(dests[i].name));
        if (dests[i].is_default) list.defaultName = list.names.last();
    }
    cupsFreeDests(n, dests);
    return list;
}

std::optional<QString> Choose_Printer()
{
    const QString title = QStringLiteral("Печать");
    const PrinterList list = System_Printers();
    if (list.names.isEmpty()) {
        prompts::message(QStringLiteral("В системе нет ни одного принтера (CUPS)"), title, prompts::Icon::Warning, prompts::Ok);
        return std::nullopt;
    }
    const QString kept = settings::keys::Printer.get();
    const QString offered = list.names.contains(kept) ? kept : list.defaultName.isEmpty() ? list.names.first() : list.defaultName;
    const std::optional<QString> chosen = prompts::choose(title, QStringLiteral("Принтер"), list.names, offered);
    if (!chosen) return std::nullopt;
    if (!list.names.contains(*chosen)) {
        prompts::message(QStringLiteral("Нет принтера «") + *chosen + QStringLiteral("»"), title, prompts::Icon::Warning, prompts::Ok);
        return std::nullopt;
    }
    settings::keys::Printer.save(*chosen);
    return chosen;
}

bool Print_Pdf(const QString& printer, const QString& pdf, const QString& title, QString* why)
{
    const QString on = QStringLiteral("Принтер «") + printer + QStringLiteral("»: ");
    if (!stateOf(printer).known) return *why = QStringLiteral("нет принтера «") + printer + QStringLiteral("»"), false;
    if (!QFileInfo(pdf).isFile()) return *why = QStringLiteral("нет файла ") + pdf, false;
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), QFileInfo(pdf).absoluteFilePath().toUtf8().constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    if (id <= 0) return *why = on + QStringLiteral("задание не принято: ") + lastError(), false;

    const std::unique_ptr<prompts::Progress> progress =
        prompts::progress(QStringLiteral("Печать"), QStringLiteral("Печатается на ") + printer + QStringLiteral(": ") + title);
    progress->setMaximum(0);
    auto withdraw = [&] { cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), id, 0); };
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int state = jobState(printer, id);
        if (state == IPP_JSTATE_COMPLETED) return true;
        if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED) {
            const QString message = stateOf(printer).message;
            return *why = on + QStringLiteral("задание ") + QString::number(id) +
                          (state == IPP_JSTATE_ABORTED ? QStringLiteral(" прервано") : QStringLiteral(" снято")) +
                          (message.isEmpty() ? QString() : QStringLiteral(": ") + message),
                   false;
        }
        // A printer that stopped holds the job unprinted: it is withdrawn, so that it does not
        // come out later beside the copy printed again.
        const PrinterState printerNow = stateOf(printer);
        if (state == IPP_JSTATE_STOPPED || printerNow.stopped || state == IPP_JSTATE_HELD) {
            withdraw();
            return *why = on + QStringLiteral("принтер остановлен") +
                          (printerNow.message.isEmpty() ? QString() : QStringLiteral(": ") + printerNow.message) +
                          QStringLiteral("; задание снято"),
                   false;
        }
        if (progress->cancelled()) {
            withdraw();
            return *why = QStringLiteral("печать отменена"), false;
        }
        if (waited.elapsed() > JobTimeoutMs) {
            withdraw();
            return *why = on + QStringLiteral("задание не напечатано за 5 минут и снято"), false;
        }
        QThread::msleep(100);
    }
}

// Saves a document as a PDF named by its parts in the documents' folder, and says where.
void Save_Pdf_Document(const QStringList& nameParts, const QString& boxTitle, const Writer& write)
{
    const std::optional<QString> folder = Pdf_Folder();
    if (!folder) return;
    const QString file = *folder + QLatin1Char('/') + Pdf_File_Name(nameParts);
    if (!Start_Office()) return;
    QString why;
    if (!write(file, &why)) {
        prompts::message(QStringLiteral("PDF не сохранён: ") + why, boxTitle, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    prompts::message(QStringLiteral("Сохранено: ") + file, boxTitle, prompts::Icon::Information, prompts::Ok);
    prompts::status(QStringLiteral("Сохранено: ") + file);
}

// Prints a document written as a PDF on a printer the user chooses, and says how it went.
void Print_Document(const QString& title, const QString& boxTitle, const Writer& write)
{
    // Without a printer (or a print service) the way out is offered at once: a PDF.
    if (System_Printers().names.isEmpty()) {
        if (prompts::message(QStringLiteral("В системе нет ни одного принтера (CUPS): установите принтер в системе или сохраните документ в PDF.") +
                                 QChar(13) + QStringLiteral("Сохранить в PDF?"),
                             boxTitle, prompts::Icon::Question, prompts::Yes | prompts::No) == prompts::Yes)
            Save_Pdf_Document({title}, boxTitle, write);
        return;
    }
    const std::optional<QString> printer = Choose_Printer();
    if (!printer) return;
    if (!Start_Office()) return;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("печать.pdf"));
    QString why;
    if (!dir.isValid()) why = QStringLiteral("нет временной папки: ") + dir.errorString();
    if (!why.isEmpty() || !write(file, &why) || !Print_Pdf(*printer, file, title, &why)) {
        prompts::message(QStringLiteral("Не напечатано: ") + why, boxTitle, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    const QString done = QStringLiteral("Напечатано на принтере «") + *printer + QStringLiteral("»: ") + title;
    prompts::message(done, boxTitle, prompts::Icon::Information, prompts::Ok);
    prompts::status(done);
}

} // namespace docs
