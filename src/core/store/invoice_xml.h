#pragma once
// A supplier's universal transfer document (УПД) as the tax service's XML gives it: the invoice
// with the primary document, formats 5.01 and 5.03 (files ON_NSCHFDOPPR_…), read into a supply
// note. The seller is found by its ИНН (and КПП), each line's product by the match kept for
// that supplier (its code for the goods, else its name), else by the product base's names (case
// and ё aside); a line matched by hand once is kept for the next invoice. Units come from the
// line's ОКЕИ code (166 кг, 163 г, 112 л, 111 мл, 796 шт …) to the program's units by name.
//
// A file that is not such an invoice, or is damaged (not well-formed XML, a required attribute
// missing, a figure that is no number, a line whose quantity times price or whose sums do not
// add up, totals that are not the lines'), is refused with every fault named and nothing
// stored. The format's schema (XSD) is not shipped with the program: the checks are these.

#include "core/model/supplies.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace upd {

struct Line {
    int number = 0;     // НомСтр
    QString name;       // НаимТов
    QString code;       // the seller's code of the goods (КодТов), empty when none
    QString okei;       // ОКЕИ_Тов
    QString unitName;   // НаимЕдИзм, as written
    double qty = 0, price = 0; // КолТов, ЦенаТов (without VAT)
    double sum = 0;     // СтТовБезНДС
    double vat = 0;     // СумНал (0 "без НДС")
    double total = 0;   // СтТовУчНал
    QString rate;       // НалСт: "20%", "10%", "0%", "без НДС"
};

struct Invoice {
    QString version;    // ВерсФорм: "5.01", "5.03"
    QString fileId;     // ИдФайл
    QString function;   // СЧФДОП, ДОП, СЧФ
    QString number;     // НомерСчФ (5.01) or НомерДок (5.03)
    QDate date;
    QString seller, inn, kpp; // the seller's name and tax numbers (КПП empty for an entrepreneur)
    QList<Line> lines;
    double sum = 0, vat = 0, total = 0; // ВсегоОпл
};

// The invoice of an XML file's bytes (the encoding its declaration names: windows-1251 or
// UTF-8); nothing with every fault named.
std::optional<Invoice> Parse(const QByteArray& xml, QStringList* faults);
std::optional<Invoice> Read_File(const QString& file, QStringList* faults);

// What the bases make of an invoice: its supplier (0: none has its ИНН), and per line the
// product and unit found (0: not found) and how the product was found.
struct Matched {
    qint32 supplier = 0;
    QString supplierName;
    QList<qint32> products, units;
    QStringList how;      // per line: "сопоставлено ранее", "по наименованию", ""
    QStringList faults;   // a line each: what is not found
};
Matched Match(const Invoice& inv);

// Keeps a supplier's line matched to a product (by its code where it has one, else its name);
// the next invoice of that supplier finds it so.
bool Keep_Match(qint32 supplier, const Line& line, qint32 product, QString* why);
// Writes the seller's tax numbers to a supplier of the base (one typed in without them).
bool Set_Supplier_Tax_Numbers(qint32 supplier, const QString& inn, const QString& kpp, QString* why);

// The supply note's lines: each line's quantity in its unit at its price with VAT (what the
// kitchen pays), so that the receipt's value is the line's total.
QList<SupplyLine> Supply_Lines(const Invoice& inv, const Matched& m);

// The program's unit designations of ОКЕИ codes the kitchens receive goods in.
QString Okei_Designation(const QString& okei);

} // namespace upd
