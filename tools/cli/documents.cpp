// cards, op1, listing, requisition: one document of a saved day into a PDF, a workbook, a printer
// or (the requisition) a CSV table, the requisition posted to the store with --post.
#include "commands.h"
#include "common.h"

#include "core/app/spreadsheet.h"
#include "core/documents/calc_card.h"
#include "core/documents/menu_documents.h"
#include "core/documents/printing.h"
#include "core/model/menu_structures.h"
#include "core/store/ledger.h"
#include "core/store/requisition.h"
#include "core/store/requisition_document.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace cli {

// cards, op1, listing: one document of the day into a PDF, a workbook or a printer.
int Document(const Args& a)
{
    // The options are checked first, then the target file, then the day is read. Each command
    // after that only prepares write, a function that makes its document in a given file; the end
    // of the method starts the office and calls it for the printer or the target. The CSV table
    // and a bare --post return earlier and need no office.
    const QDate day = dateOf(a, QStringLiteral("date"));
    const lists::Point point = *pointOf(a, true);
    int targets = 0;
    for (const char* t : {"pdf", "xlsx", "print", "csv"}) targets += a.has(QString::fromUtf8(t)) ? 1 : 0;
    const bool posting = a.has(QStringLiteral("post"));
    // Exactly one target is wanted, with one exception: --post may stand alone, as posting needs
    // no file.
    if (targets != 1 && !(posting && targets == 0))
        throw Refused{QStringLiteral("нужен один из параметров --pdf ФАЙЛ, --xlsx ФАЙЛ или --print ПРИНТЕР") +
                      (a.command == QLatin1String("requisition") ? QStringLiteral(", --csv ФАЙЛ или --post") : QString())};
    if (a.has(QStringLiteral("csv")) && a.command != QLatin1String("requisition")) throw Refused{QStringLiteral("--csv — только у команды requisition")};
    // Turns an option's value into an absolute path with the right suffix: "menu" becomes
    // "menu.pdf", "menu.PDF" is left alone, and "menu.doc" becomes "menu.doc.pdf". The folder must
    // already exist; it is not created.
    auto fileOf = [&](const char* option, const char* suffix) {
        QString f = a.value(QString::fromUtf8(option)).trimmed();
        if (f.isEmpty()) throw Refused{QStringLiteral("после --") + QString::fromUtf8(option) + QStringLiteral(" нужен файл")};
        // A folder named where a file is wanted is no file of it.
        if (QFileInfo(f).isDir()) throw Refused{QStringLiteral("после --") + QString::fromUtf8(option) + QStringLiteral(" нужен файл, а «") + f + QStringLiteral("» — папка")};
        if (!f.endsWith(QLatin1Char('.') + QString::fromUtf8(suffix), Qt::CaseInsensitive)) f += QLatin1Char('.') + QString::fromUtf8(suffix);
        const QFileInfo info(f);
        if (!info.absoluteDir().exists()) throw Refused{QStringLiteral("нет папки ") + info.absolutePath()};
        return info.absoluteFilePath();
    };
    // At most one of these options is present by now, so their order does not matter. The target
    // stays empty for a printer and for a bare --post.
    const QString target = a.has(QStringLiteral("pdf"))    ? fileOf("pdf", "pdf")
                           : a.has(QStringLiteral("xlsx")) ? fileOf("xlsx", "xlsx")
                           : a.has(QStringLiteral("csv"))  ? fileOf("csv", "csv")
                                                           : QString();
    const QString printer = a.value(QStringLiteral("print")).trimmed();
    if (a.has(QStringLiteral("print")) && printer.isEmpty()) throw Refused{QStringLiteral("после --print нужен принтер")};
    // What would keep the file from being written is said before anything is done.
    if (!target.isEmpty())
        if (const QString why = docs::Write_Problem(target); !why.isEmpty()) {
            err(QStringLiteral("Документ не сохранён: ") + why);
            return NoDocument;
        }
    Menu menu;
    // A day that cannot be read ends the run as nothing to do, not as a failed document.
    if (!readDay(menu, day, point)) return NothingToDo;

    int variant = 0; // all
    if (a.has(QStringLiteral("variant"))) {
        const QString text = a.value(QStringLiteral("variant")).trimmed();
        const QStringList& names = menu.variants.names;
        // Names are tried before numbers. With variants named "2" and "1", asking for "1" gives
        // the second one, because its name matches; only a text that is no name is taken as a
        // place counted from 1.
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(text, Qt::CaseInsensitive) == 0) variant = i + 1;
        bool numeric = false;
        const int n = text.toInt(&numeric);
        if (!variant && numeric && n >= 1 && n <= names.size()) variant = n;
        if (!variant) throw Refused{QStringLiteral("нет варианта «") + text + QStringLiteral("» в меню на ") + day.toString(QStringLiteral("dd.MM.yyyy")) +
                                    QStringLiteral("; есть: ") + names.join(QStringLiteral(", "))};
    }
    const QString& what = a.command;
    docs::Writer write;
    QString title;
    std::function<int()> afterwards; // what is done once the document is made
    if (what == QLatin1String("requisition")) {
        // Left empty when --form is missing, so that the choice of form falls to
        // Requisition_To_File.
        std::optional<docs::RequisitionForm> form;
        if (a.has(QStringLiteral("form"))) {
            const QString f = a.value(QStringLiteral("form")).trimmed().toLower();
            if (f == QLatin1String("0504202")) form = docs::RequisitionForm::Budget;
            else if (f == QLatin1String("store") || f == QStringLiteral("склад")) form = docs::RequisitionForm::Store;
            else throw Refused{QStringLiteral("--form: 0504202 или store, а не ") + f};
        }
        // An empty list of variants stands for all of them, as variant 0 does in this method.
        const requisition::Requisition r = requisition::Make(menu, day, point.id, point.name, variant ? QList<int>{variant} : QList<int>{});
        if (!r.failure.isEmpty()) {
            err(QStringLiteral("Требование не составлено: ") + r.failure);
            return NoDocument;
        }
        for (const QString& w : r.withoutPortions) err(QStringLiteral("Не заданы порции: ") + w);
        if (posting) {
            const store::Document d = store::Requisition_Issue(r, store::Store_Of(point.id), QString());
            const QString already = QStringLiteral("Требование на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" уже проведено");
            // Asked before the document is made, so a requisition already posted stops the run
            // without writing or printing anything.
            if (store::Posted(d.store, d.key)) {
                err(already);
                return NothingToDo;
            }
            // Posted once the document is made: a file that fails leaves the store as it was.
            afterwards = [d, already] {
                // The document and the message are held by copy, because this runs after the block
                // that made them has ended.
                const store::Result res = store::Post(d);
                if (!res.done) {
                    // Another workstation posting the day at the same moment: the same answer as
                    // when it had posted it a moment before.
                    if (res.alreadyPosted) {
                        err(already);
                        return int(NothingToDo);
                    }
                    err(QStringLiteral("Требование не проведено: ") + res.why);
                    return int(NoDocument);
                }
                for (const QString& line : res.said) out(line);
                return int(Done);
            };
            // With no target there is nothing to wait for, so the posting is done at once.
            if (targets == 0) return afterwards();
        }
        if (a.has(QStringLiteral("csv"))) {
            QString why;
            // Written directly and returned from here, before the office would be started.
            if (!docs::Requisition_To_Csv(r, target, &why)) {
                err(QStringLiteral("Таблица не сохранена: ") + why);
                return NoDocument;
            }
            out(target);
            return afterwards ? afterwards() : int(Done);
        }
        // write receives nothing but the file name, so the suffix put on by fileOf is the one sign
        // of whether a PDF or a workbook is wanted. The requisition and the form are captured by
        // copy, as the call comes after this block.
        write = [r, form](const QString& file, QString* why) { return docs::Requisition_To_File(r, file, why, form); };
        title = QStringLiteral("требование");
    } else if (what == QLatin1String("listing")) {
        QList<docs::ListingVariant> variants = docs::Menu_Listing(menu, day, point.name);
        // variant counts from 1 and the list from 0. value() gives an empty entry instead of
        // reading past the end if the listing is shorter than the menu's variants.
        if (variant) variants = {variants.value(variant - 1)};
        write = [variants](const QString& file, QString* why) { return docs::Listing_To_Pdf(variants, file, why); };
        title = QStringLiteral("меню");
    } else {
        // cards and op1 share this branch and differ in the form and the title alone: op1 fixes
        // the form, while cards passes none.
        const QList<docs::CardInput> cards = variant ? docs::Variant_Cards(menu, day, variant) : docs::Menu_Cards(menu, day);
        if (cards.isEmpty()) {
            err(QStringLiteral("В меню нет блюд"));
            return NothingToDo;
        }
        const std::optional<docs::CardForm> form = what == QLatin1String("op1") ? std::optional(docs::CardForm::Op1) : std::nullopt;
        write = [cards, form](const QString& file, QString* why) { return docs::Cards_To_Pdf(cards, file, why, form); };
        title = what == QLatin1String("op1") ? QStringLiteral("калькуляции ОП-1") : QStringLiteral("калькуляции");
    }
    // Put off until the options, the day and the contents have passed, so a refused run does not
    // start the office for nothing.
    if (!startOffice()) return NoDocument;
    QString why;
    if (!printer.isEmpty()) {
        // Printed through a PDF, as the program prints.
        QTemporaryDir tmp;
        // The temporary folder is deleted when tmp goes out of scope, so the PDF must be handed to
        // the printer within this block.
        const QString pdf = tmp.filePath(QStringLiteral("document.pdf"));
        const QString job = QStringList{day.toString(Qt::ISODate), point.name, title}.join(QLatin1Char(' '));
        // Printing is tried only when the PDF was written, and why is filled by whichever of the
        // two failed.
        if (!write(pdf, &why) || !docs::Print_Pdf(printer, pdf, job, &why)) {
            err(QStringLiteral("Не напечатано: ") + why);
            return NoDocument;
        }
        out(QStringLiteral("Напечатано на ") + printer);
        return afterwards ? afterwards() : int(Done);
    }
    if (!write(target, &why)) {
        err(QStringLiteral("Документ не сохранён: ") + why);
        return NoDocument;
    }
    // The path is printed before the posting runs: if the posting then fails, the file remains and
    // the exit code tells of the failure.
    out(target);
    return afterwards ? afterwards() : int(Done);
}

} // namespace cli
