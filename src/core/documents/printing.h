#pragma once
// Printing without showing the office: a document is written as a PDF, as for saving, and
// handed to the system's print service (CUPS), which then is followed until the printer
// has the job, so that a printer that is missing, refuses or stops is said, not ignored.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace docs {

struct PrinterList {
    QStringList names;
    QString defaultName; // empty when the system has none set
};
// The system's printers.
PrinterList System_Printers();

// The printer to print on, chosen from the system's: the one used last offered first (else
// the system's default), kept in the settings ("Documents"/"Printer"). Nothing when the user
// cancels or the system has no printer (said).
std::optional<QString> Choose_Printer();

// Prints a PDF on printer and waits, with progress and Cancel, until the job is done: false
// with why when the printer does not exist, refuses the job, stops or aborts it, takes too
// long, or the user cancels (the job is then withdrawn).
bool Print_Pdf(const QString& printer, const QString& pdf, const QString& title, QString* why);

// Writes a document as a PDF: into file, false with why.
using Writer = std::function<bool(const QString& file, QString* why)>;
// Saves it in the documents' folder (asked the first time) under the parts joined, and says
// where; or prints it on a printer the user chooses, and says how it went. boxTitle: the
// title of their boxes.
void Save_Pdf_Document(const QStringList& nameParts, const QString& boxTitle, const Writer& write);
void Print_Document(const QString& title, const QString& boxTitle, const Writer& write);

} // namespace docs
