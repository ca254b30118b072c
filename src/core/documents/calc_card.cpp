#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/app/texts.h"
#include "core/costing/pricing.h"
#include "core/app/spreadsheet.h"
#include "core/documents/op1_card.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace docs {

void told(const QString& description)
{
    prompts::message(QStringLiteral("Возникла ошибка: ") + description, QString::fromUtf8(texts::MainTitle),
                     prompts::Icon::Critical, prompts::Ok);
}

namespace {
void told(const Failure& f) { docs::told(f.description); }
} // namespace

void Ask_Organisation_Once()
{
    using namespace settings::keys;
    if (Names_Asked.get() == QLatin1String("True")) return;
    if (!Name_Org.get().trimmed().isEmpty() && !Name_Pop.get().trimmed().isEmpty()) return;
    // Asked once, whatever the answer: the preferences keep them from then on.
    Names_Asked.save(QStringLiteral("True"));
    const QString title = QStringLiteral("Названия для документов");
    const QString where = QStringLiteral(" (печатается в каждом документе; потом его можно изменить в Настройки → Настройки, F6):");
    if (Name_Org.get().trimmed().isEmpty())
        if (const auto typed = prompts::input(QStringLiteral("Название организации") + where, title); typed && !typed->trimmed().isEmpty())
            Name_Org.save(typed->trimmed());
    if (Name_Pop.get().trimmed().isEmpty())
        if (const auto typed = prompts::input(QStringLiteral("Название предприятия или подразделения") + where, title); typed && !typed->trimmed().isEmpty())
            Name_Pop.save(typed->trimmed());
}

bool Start_Office()
{
    Ask_Organisation_Once();
    QString why;
    if (Excel_Start(&why)) return true;
    prompts::message(QStringLiteral("Не удалось запустить LibreOffice Calc:") + QChar(13) + why, QString::fromUtf8(texts::MainTitle),
                     prompts::Icon::Critical, prompts::Ok);
    return false;
}

QString hashPattern(double v)
{
    const double r = std::round(std::abs(v) * 100) / 100;
    QString digits = QString::number(r, 'f', 2);
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(dot);
    const QString decimals = digits.mid(dot + 1);
    if (whole == QLatin1String("0")) whole.clear();
    return (v < 0 && r != 0 ? QStringLiteral("-") : QString()) + whole + QLocale().decimalPoint() + decimals;
}

CardLayout readCardLayout()
{
    using namespace settings::keys;
    using settings::Key;
    auto whole = [](const Key& k) {
        const std::optional<double> v = k.typed();
        if (!v) {
            told(QStringLiteral("неверное число в настройке ") + QString::fromUtf8(k.name) + QStringLiteral(": ") + k.get().trimmed());
            return 0;
        }
        return int(std::lround(*v));
    };
    auto factor = [](const Key& k) {
        if (k.get().trimmed().isEmpty()) return 1.0;
        const std::optional<double> v = k.typed();
        if (!v) told(QStringLiteral("неверное число в настройке ") + QString::fromUtf8(k.name) + QStringLiteral(": ") + k.get().trimmed());
        return v.value_or(0.0);
    };
    CardLayout l;
    l.nameOrgCell = sNameOrg.get();
    l.namePopCell = sNamePOP.get();
    l.nameCardCell = sNameCard.get();
    l.titleCardCell = sTitleCard.get();
    l.title = sTitle.get();
    l.dayCell = sDay.get();
    l.monthCell = sMonth.get();
    l.yearCell = sYear.get();
    l.recipeCell = sRask.get();
    l.numCardCell = sNumCard.get();
    l.numCalcCell = sNumCalc.get();
    l.priceColumn = lPrice.get();
    l.sumColumn = lSumm.get();
    l.numColumn = whole(lNum);
    l.nameColumn = whole(lName);
    l.normColumn = whole(lNorm);
    l.firstRow = whole(lFSTr);
    l.startSum = whole(dSumm);
    l.priceScale = factor(dKoefPrice);
    l.normScale = factor(dKoefNorm);

    // Prices in another unit: that unit's factor, when the unit is in the base.
    const QString code = lCodeReCalc.get();
    if (bReCalcPrice.get() != QLatin1String("0") && code != QLatin1String("0")) {
        bool ok = false;
        const int unitId = code.trimmed().toInt(&ok);
        const std::optional<double> k = ok ? Unit_Factor(unitId) : std::nullopt;
        if (k) {
            l.recalculated = true;
            l.unitFactor = *k;
        }
    }

    l.totalCaption = summ100bl.get();
    l.markupCaption = settings::keys::Nac.get();
    l.saleCaption = sale1bl.get();
    l.outCaption = settings::keys::out.get();
    l.signatures[0] = ZavTit.get();
    l.signatures[1] = EconTit.get();
    l.signatures[2] = DirTit.get();
    l.department = Name_Pop.get();
    l.organisation = Name_Org.get();
    return l;
}

void writeCard(Spreadsheet* app, const CardLayout& l, const CardInput& card)
{
    Failure f;
    // 2. The template.
    const QString file = paths().templateFile(QStringLiteral("calc.xlt"));
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона калькуляции"), QStringLiteral("frmMenu"), QStringLiteral("Preview_Calc"), 0);
        return;
    }
    // 3.
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    if (card.addSheet) {
        if (!app->Add_Sheet(file, card.sheet, &f)) told(f);
    } else {
        if (!app->Open(file, &f)) told(f);
        else if (!card.sheet.isEmpty() && !app->Name_Sheet(card.sheet, &f)) told(f);
    }

    static const colBludo none;
    const colBludo& lines = card.lines ? *card.lines : none;
    const QDate& datDate = card.date;
    const double dDopNac = card.markup;
    const int n = lines.Count();
    clsProds first;
    if (n > 0) first = lines.Item(1)->prods();
    const QString num = QString::number(l.numColumn), name = QString::number(l.nameColumn),
                  norm = QString::number(l.normColumn);
    const int firstRow = l.firstRow;

    // 4 to 8.
    if (!app->Range_Value(l.nameCardCell, first.NameND, &f)) told(f);
    if (l.dayCell != l.monthCell || l.monthCell != l.yearCell) {
        if (!app->Range_Value(l.dayCell, datDate.toString(QStringLiteral("dd")), &f)) told(f);
        if (!app->Range_Value(l.monthCell, helpers::Date_Str(datDate.month(), false, true), &f)) told(f);
        if (!app->Range_Value(l.yearCell, datDate.toString(QStringLiteral("yyyy")) + QStringLiteral(" г."), &f)) told(f);
    } else if (!app->Range_Value(l.dayCell, datDate.toString(QStringLiteral("dd.MM.yyyy")), &f)) {
        told(f);
    }
    if (!app->Range_Value(l.titleCardCell, l.title, &f)) told(f);
    if (l.numCardCell != l.numCalcCell) {
        if (!app->Range_Value(l.numCardCell, first.Num_Norm, &f)) told(f);
        if (!app->Range_Value(l.numCalcCell, first.Num_In_Base, &f)) told(f);
    } else if (!app->Range_Value(l.numCardCell, first.Num_Norm + QLatin1Char('/') + QString::number(first.Num_In_Base), &f)) {
        told(f);
    }
    if (!l.department.isEmpty() && !app->Range_Value(l.namePopCell, l.department, &f)) told(f);
    if (!l.organisation.isEmpty() && !app->Range_Value(l.nameOrgCell, l.organisation, &f)) told(f);
    if (!app->Range_Value(l.recipeCell, card.recipeNumber, &f)) told(f);

    // 9. The lines. Values are gathered first and written a run of neighbouring columns at
    // a time: one call to the office per run instead of one per cell.
    double sum = Kopecks(l.startSum * 100); // for 100 dishes, of the printed sums
    int unpriced = 0;
    const int numCol = columnNumber(num), nameCol = columnNumber(name), normCol = columnNumber(norm),
              priceCol = columnNumber(l.priceColumn), sumCol = columnNumber(l.sumColumn);
    QList<QMap<int, QVariant>> cells; // per line: column -> value, the later field winning
    const settings::SeveralSuppliers several = settings::Several_Suppliers();
    cells.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const clsProds& line = lines.Item(i)->prods();
        QMap<int, QVariant> row;
        row[numCol] = i;
        // A line costed at 0 carries why beside its name: the card is what is filed.
        row[nameCol] = line.En == 0 ? line.FullName + QStringLiteral(" (нет цены: ") + Line_Price_Gap(line.Kod.toString(), line.Brutto, several) + QLatin1Char(')') : line.FullName;
        // Norm, price and sum as printed (one rule for every document): the sum is what the
        // printed norm times the printed price gives, brought back by the card's scales.
        double norm = 0;
        const bool normed = l.normScale != 0;
        if (!normed) told(QStringLiteral("деление на ноль: коэффициент нормы равен нулю"));
        else row[normCol] = norm = Grams(line.Brutto * 100 / l.normScale);
        // The price of a unit of gross weight, rescaled once: recalculated to another unit
        // it is that price divided by the unit's factor, with the scale applied once.
        double price = 0, back = l.priceScale != 0 ? l.normScale / l.priceScale : 0;
        bool priced = line.Brutto != 0;
        if (!priced) told(QStringLiteral("деление на ноль: масса брутто продукта «") + line.FullName + QStringLiteral("» равна нулю"));
        else price = line.En / line.Brutto * l.priceScale;
        if (priced && l.recalculated) {
            if (l.unitFactor == 0) {
                told(QStringLiteral("деление на ноль: коэффициент единицы измерения равен нулю"));
                priced = false;
            } else {
                price = line.En / line.Brutto / l.unitFactor * l.priceScale;
                back *= l.unitFactor;
            }
        }
        price = Kopecks(price);
        if (priced) row[priceCol] = price;
        const double lineSum = priced && normed && back != 0 ? Kopecks(norm * price * back) : Kopecks(line.En * 100);
        row[sumCol] = lineSum;
        cells.append(row);
        sum += lineSum;
        if (line.En == 0) ++unpriced;
    }
    if (n > 0) {
        QList<int> columns;
        for (int c : {numCol, nameCol, normCol, priceCol, sumCol})
            if (c > 0 && !columns.contains(c)) columns.append(c);
        std::sort(columns.begin(), columns.end());
        for (int a = 0; a < columns.size();) {
            int b = a;
            while (b + 1 < columns.size() && columns[b + 1] == columns[b] + 1) ++b;
            QList<QVariantList> block;
            block.reserve(n);
            for (const QMap<int, QVariant>& row : cells) {
                QVariantList values;
                for (int c = columns[a]; c <= columns[b]; ++c) values.append(row.value(c)); // a hole stays as the template has it
                block.append(values);
            }
            if (!app->Cells_Block(firstRow + 1, columns[a], block, &f)) told(f);
            a = b + 1;
        }
        for (const QString& c : {num, name, norm, l.priceColumn, l.sumColumn})
            if (columnNumber(c) < 1) told(QStringLiteral("Неверный номер столбца: ") + c);
    }

    // 10. The lines' frame.
    if (n > 0) {
        const QString from = app->Cells_Address(firstRow + 1, num, &f);
        const QString to = from.isEmpty() ? QString() : app->Cells_Address(firstRow + n, l.sumColumn, &f);
        if (to.isEmpty() || !app->Select(from + QLatin1Char(':') + to, &f)) told(f);
        else {
            if (!app->Border_Outline(&f)) told(f);
            app->Border_Rows(&f); // a single row has no inner lines
        }
    }

    // 11 to 15. Totals, output and signatures.
    int i = n + 1;
    auto totalLine = [&](const QString& caption, const QVariant& value) {
        const int row = firstRow + i;
        if (!app->Cells_Value(row, num, caption, &f) || !app->Cells_Bold(row, num, true, &f)) told(f);
        if (!app->Range_Value(l.sumColumn + QString::number(row), value, &f) ||
            !app->Range_Bold(l.sumColumn + QString::number(row), true, &f))
            told(f);
        ++i;
    };
    sum = Kopecks(sum);
    const double sale = Kopecks(Marked_Up(sum / 100, dDopNac));
    totalLine(l.totalCaption, sum);
    if (dDopNac != 0)
        totalLine(l.markupCaption + QStringLiteral(" (") + hashPattern(dDopNac) + QStringLiteral("%):"), Kopecks(sum * dDopNac / 100));
    // A price without some of its products says so beside it, not only beside the lines.
    const QString incomplete = Incomplete_Price(unpriced);
    totalLine(incomplete.isEmpty() ? l.saleCaption : l.saleCaption + QStringLiteral(" (") + incomplete + QLatin1Char(')'), sale);
    {
        const int row = firstRow + i;
        if (!app->Cells_Value(row, num, l.outCaption, &f) || !app->Cells_Bold(row, num, true, &f)) told(f);
        if (!app->Cells_Value(row, norm, QStringLiteral("=\"") + first.out + QLatin1Char('"'), &f) ||
            !app->Cells_Bold(row, norm, true, &f))
            told(f);
        i += 2;
    }
    for (int s = 0; s < 3; ++s) {
        const int row = firstRow + i + s;
        if (!app->Cells_Value(row, name, l.signatures[s], &f) || !app->Cells_Bold(row, name, true, &f) ||
            !app->Cells_Italic(row, name, true, &f))
            told(f);
    }
    // 16.
    if (card.show) app->Visible();
}

QString sheetName(int number, const QString& dish, const QStringList& taken)
{
    QString name = QString::number(number) + QLatin1Char(' ') + dish.simplified();
    for (const QChar c : QStringLiteral("[]*?:/\\")) name.replace(c, QLatin1Char(' '));
    name = name.simplified().left(31).trimmed();
    const QString base = name;
    for (int i = 2; taken.contains(name, Qt::CaseInsensitive); ++i) {
        const QString tail = QStringLiteral(" (") + QString::number(i) + QLatin1Char(')');
        name = base.left(31 - tail.size()).trimmed() + tail;
    }
    return name;
}

CardForm Preferred_Card_Form()
{
    return settings::keys::CardForm.get().trimmed() == QLatin1String("1") ? CardForm::Op1 : CardForm::Settings;
}

namespace {
// The template of a form; a batch without it writes nothing, and says so once.
QString templateOf(CardForm form)
{
    return paths().templateFile(form == CardForm::Op1 ? QStringLiteral("op1.xlt") : QStringLiteral("calc.xlt"));
}

// Writes the cards into one workbook, a sheet each; answers how many were written.
int writeCards(QList<CardInput>& cards, CardForm form)
{
    const bool op1 = form == CardForm::Op1;
    const CardLayout layout = op1 ? CardLayout{} : readCardLayout();
    const Op1Layout op1Layout = op1 ? readOp1Layout() : Op1Layout{};
    Spreadsheet* app = Application();
    auto progress = prompts::progress(QStringLiteral("Калькуляционные карточки"), QStringLiteral("Карточки блюд меню"));
    progress->setMaximum(cards.size());
    QStringList taken;
    int written = 0;
    for (int i = 0; i < cards.size(); ++i) {
        if (progress->cancelled()) break;
        CardInput& c = cards[i];
        const QString dish = c.lines && c.lines->Count() > 0 ? c.lines->Item(1)->prods().NameND : QString();
        progress->setLabel(QStringLiteral("Карточка ") + QString::number(i + 1) + QStringLiteral(" из ") + QString::number(cards.size()) +
                           QStringLiteral(": ") + dish);
        c.sheet = sheetName(i + 1, dish, taken);
        taken.append(c.sheet);
        c.addSheet = i > 0;
        c.show = false;
        if (op1) writeOp1(app, op1Layout, Op1_History(c), c);
        else writeCard(app, layout, c);
        ++written;
        progress->setValue(i + 1);
    }
    return written;
}
} // namespace

int Preview_Cards(QList<CardInput> cards, std::optional<CardForm> form)
{
    if (cards.isEmpty()) return 0;
    const QString file = templateOf(form.value_or(Preferred_Card_Form()));
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона калькуляции ") + file, QStringLiteral("frmMenu"), QStringLiteral("Preview_Calc"), 0);
        return 0;
    }
    Spreadsheet* app = Application();
    const int written = writeCards(cards, form.value_or(Preferred_Card_Form()));
    if (app && written > 0) app->Visible();
    prompts::status(written == cards.size() ? QStringLiteral("Карточек записано: ") + QString::number(written)
                                            : QStringLiteral("Записано карточек: ") + QString::number(written) + QStringLiteral(" из ") +
                                                  QString::number(cards.size()) + QStringLiteral(" (прервано)"));
    return written;
}

bool Cards_To_Pdf(QList<CardInput> cards, const QString& file, QString* why, std::optional<CardForm> form)
{
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    if (cards.isEmpty()) return *why = QStringLiteral("нет блюд"), false;
    const QString templ = templateOf(form.value_or(Preferred_Card_Form()));
    if (!QFileInfo(templ).isFile()) return *why = QStringLiteral("нет шаблона калькуляции ") + templ, false;
    const int n = int(cards.size());
    const int written = writeCards(cards, form.value_or(Preferred_Card_Form()));
    bool ok = written == n;
    if (!ok) *why = QStringLiteral("прервано");
    Failure f;
    // The PDF's title is the document's own name.
    const bool op1 = form.value_or(Preferred_Card_Form()) == CardForm::Op1;
    const QString title = QString(op1 ? QStringLiteral("Калькуляционная карточка (форма ОП-1)") : QStringLiteral("Калькуляционная карточка")) +
                          (n > 1 ? QStringLiteral(": карточек ") + QString::number(n) : QString());
    if (ok) app->Set_Title(title, &f);
    if (ok && !app->Save_As(file, &f)) {
        ok = false;
        *why = f.description;
    }
    app->Discard();
    return ok;
}

std::optional<QString> Document_Folder(const QString& key, const QString& title)
{
    const QString kept = settings::Reg_Get(settings::Documents, key, QString());
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    const QString start = kept.isEmpty() ? QDir::homePath() : kept;
    const std::optional<QString> chosen = prompts::folder(title, start);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    settings::Reg_Save(settings::Documents, key, *chosen);
    return chosen;
}

std::optional<QString> Pdf_Folder() { return Document_Folder(QStringLiteral("PdfFolder"), QStringLiteral("Папка для документов PDF")); }

QString Pdf_File_Name(const QStringList& parts)
{
    QString name = parts.join(QLatin1Char(' '));
    for (const QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, QLatin1Char(' '));
    return name.simplified() + QStringLiteral(".pdf");
}

void Preview_Calc(const colBludo& lines, const QDate& datDate, double dDopNac, const QString& sNumRaskl, std::optional<CardForm> form)
{
    const CardInput card{&lines, datDate, dDopNac, sNumRaskl};
    if (form.value_or(Preferred_Card_Form()) == CardForm::Op1) return writeOp1(Application(), readOp1Layout(), Op1_History(card), card);
    // 1. The layout, read at every card.
    const CardLayout layout = readCardLayout();
    writeCard(Application(), layout, card);
}

int Layout_Number(const settings::Key& key, int fallback)
{
    const std::optional<double> typed = key.typed();
    const int v = typed ? int(*typed) : 0;
    if (!typed || v != *typed || v < 1) {
        told(QStringLiteral("неверное число в настройке ") + QString::fromUtf8(key.name) + QStringLiteral(": ") + key.get());
        return fallback;
    }
    return v;
}

} // namespace docs
