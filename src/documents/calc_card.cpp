// The documents of the menu window: a calculation card per dish, the batches of cards,
// and the menu listing. They write through the spreadsheet adapter only.
#include "documents/spreadsheet.h"

#include "data/connection_layer.h"
#include "menu/frm_menu.h"
#include "menu/recipe_coding.h"
#include "model/menu_structures.h"
#include "shell/helpers.h"
#include "shell/paths.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

using namespace settings;
using docs::Failure;
using docs::Spreadsheet;

namespace {

const QString Title = QStringLiteral("Ведорис");

// A step of a card that failed: said, and the card goes on.
void told(const Failure& f)
{
    prompts::message(QStringLiteral("Возникла ошибка: ") + f.description, Title, prompts::Icon::Critical, prompts::Ok);
}

// The pattern "#.##": at most two decimals, no zero before the separator, the separator
// always there (10 gives "10,", 12.5 gives "12,5", 0.25 gives ",25").
QString hashPattern(double v)
{
    // The rounding works on the absolute value and the sign is put back at the end, only when
    // something is left after rounding: -0.004 gives a bare separator with no minus.
    const double r = std::round(std::abs(v) * 100) / 100;
    QString digits = QString::number(r, 'f', 2);
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(dot);
    const QString decimals = digits.mid(dot + 1);
    if (whole == QLatin1String("0")) whole.clear();
    return (v < 0 && r != 0 ? QStringLiteral("-") : QString()) + whole + QLocale().decimalPoint() + decimals;
}


bool startOffice()
{
    // A false return means the user has already been told the reason, so callers just leave
    // without a message of their own.
    QString why;
    if (docs::Excel_Start(&why)) return true;
    prompts::message(QStringLiteral("Не удалось запустить LibreOffice Calc:") + QChar(13) + why, Title, prompts::Icon::Critical,
                     prompts::Ok);
    return false;
}

// Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a scope
// keeps it balanced on the early returns of the callers.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Fills one card from calc.xlt for the dish whose lines are kept under lngBl. dDopNac is a markup
// in percent and sNumRaskl goes to the cell named by sRask. The office must already be started, as
// Calc_Prev and Calc_Prev_All do. Only a missing template or a missing application ends the card
// early; other failures are told one by one and the remaining cells are still written.
void frmMenu::Preview_Calc(int lngBl, const QDate& datDate, double dDopNac, const QString& sNumRaskl)
{
    using namespace keys;
    Failure f;
    // 1. The layout, read at every card.
    auto whole = [&](const Key& k) {
        // A setting that is not a number is told and read as 0. A fraction is rounded to the
        // nearest whole number, so 2.6 gives 3.
        bool ok = false;
        const QString t = k.get().trimmed();
        const double v = helpers::Text_Num(t, &ok);
        if (!ok) {
            told({QStringLiteral("неверное число в настройке ") + QString::fromUtf8(k.name) + QStringLiteral(": ") + t});
            return 0;
        }
        return int(std::lround(v));
    };
    auto factor = [&](const Key& k) {
        // An empty coefficient means no scaling and counts as 1, while an unreadable one is told
        // and becomes 0. For the norm that 0 then meets the division check in the lines' loop; for
        // the price it makes every computed price 0.
        const QString t = k.get().trimmed();
        if (t.isEmpty()) return 1.0;
        bool ok = false;
        const double v = helpers::Text_Num(t, &ok);
        if (!ok) told({QStringLiteral("неверное число в настройке ") + QString::fromUtf8(k.name) + QStringLiteral(": ") + t});
        return ok ? v : 0.0;
    };
    const QString cNameOrg = sNameOrg.get(), cNamePOP = sNamePOP.get(), cNameCard = sNameCard.get(),
                  cTitleCard = sTitleCard.get(), title = sTitle.get(), cDay = sDay.get(), cMonth = sMonth.get(),
                  cYear = sYear.get(), cRask = sRask.get(), cNumCard = sNumCard.get(), cNumCalc = sNumCalc.get();
    const QString colPrice = lPrice.get(), colSumm = lSumm.get();
    const int colNum = whole(lNum), colName = whole(lName), colNorm = whole(lNorm), firstRow = whole(lFSTr);
    const double startSum = whole(dSumm);
    const double koefPrice = factor(dKoefPrice), koefNorm = factor(dKoefNorm);
    // The Cells_ calls take the column as text, so the numeric columns are converted once here.
    // lSumm has to be a column letter, since it is joined to the row number to form an address
    // such as F12.
    const QString num = QString::number(colNum), name = QString::number(colName), norm = QString::number(colNorm);

    // 2. The template.
    const QString file = paths().templateFile(QStringLiteral("calc.xlt"));
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона калькуляции"), QStringLiteral("frmMenu"), QStringLiteral("Preview_Calc"), 0);
        return;
    }
    // 3.
    Spreadsheet* app = docs::Application();
    if (!app) return told({QStringLiteral("не запущена программа для таблиц")});
    if (!app->Open(file, &f)) told(f);

    const colBludo& lines = Menu_Lines().at(lngBl);
    const int n = lines.Count();
    // The heading, card numbers and output are taken from the dish's first line. Without lines
    // they come from a default clsProds, and the card is still written with its totals.
    clsProds first;
    if (n > 0) first = lines.Item(1)->prods();

    // 4 to 8.
    if (!app->Range_Value(cNameCard, first.NameND, &f)) told(f);
    // The template may have three cells for the date or one. When all three settings name the same
    // range, separate writes would overwrite one another, so the whole date is written once.
    if (cDay != cMonth || cMonth != cYear) {
        if (!app->Range_Value(cDay, datDate.toString(QStringLiteral("dd")), &f)) told(f);
        if (!app->Range_Value(cMonth, helpers::Date_Str(datDate.month(), false, true), &f)) told(f);
        if (!app->Range_Value(cYear, datDate.toString(QStringLiteral("yyyy")) + QStringLiteral(" г."), &f)) told(f);
    } else if (!app->Range_Value(cDay, datDate.toString(QStringLiteral("dd.MM.yyyy")), &f)) {
        told(f);
    }
    if (!app->Range_Value(cTitleCard, title, &f)) told(f);
    // Same rule for the two numbers: a shared cell gets both, joined by a slash, such as 12/345.
    if (cNumCard != cNumCalc) {
        if (!app->Range_Value(cNumCard, first.Num_Norm, &f)) told(f);
        if (!app->Range_Value(cNumCalc, first.Num_In_Base, &f)) told(f);
    } else if (!app->Range_Value(cNumCard, first.Num_Norm + QLatin1Char('/') + QString::number(first.Num_In_Base), &f)) {
        told(f);
    }
    const QString pop = keys::Name_Pop.get(), org = keys::Name_Org.get();
    // An empty name skips the write, so whatever the template holds in that cell stays.
    if (!pop.isEmpty() && !app->Range_Value(cNamePOP, pop, &f)) told(f);
    if (!org.isEmpty() && !app->Range_Value(cNameOrg, org, &f)) told(f);
    if (!app->Range_Value(cRask, sNumRaskl, &f)) told(f);

    // 9. The lines.
    double sum = startSum;
    // Items count from 1, so firstRow is the row just above the first line: with firstRow 10 the
    // lines begin in row 11.
    for (int i = 1; i <= n; ++i) {
        const clsProds& line = lines.Item(i)->prods();
        const int row = firstRow + i;
        if (!app->Cells_Value(row, num, i, &f)) told(f);
        if (!app->Cells_Value(row, name, line.FullName, &f)) told(f);
        // Quantities are for 100 portions: a Brutto of 0.15 with a coefficient of 1 prints 15. A
        // floating division by zero would not stop the program but put an infinite value in the
        // cell, hence the check.
        if (koefNorm == 0) told({QStringLiteral("деление на ноль: коэффициент нормы равен нулю")});
        else if (!app->Cells_Value(row, norm, line.Brutto * 100 / koefNorm, &f)) told(f);
        // The price of a unit of gross weight, rescaled once: recalculated to another unit
        // it is that price divided by the unit's factor, with the scale applied once.
        double price = 0;
        // A line with no gross weight gets no price, but its sum is still written and still enters
        // the total.
        bool priced = line.Brutto != 0;
        if (!priced) told({QStringLiteral("деление на ноль: масса брутто продукта «") + line.FullName + QStringLiteral("» равна нулю")});
        else price = line.En / line.Brutto * koefPrice;
        // Recalculation is off when either setting is exactly "0". If the unit's code is not a
        // whole number, or the query does not find exactly one row, the price computed above
        // stays.
        const QString reCalc = bReCalcPrice.get(), code = lCodeReCalc.get();
        if (priced && reCalc != QLatin1String("0") && code != QLatin1String("0")) {
            bool ok = false;
            const int unitId = code.trimmed().toInt(&ok);
            db::Select_DB(QStringLiteral("1"));
            db::Open_Query(QStringLiteral("SELECT Koef FROM ") + db::Q(paths().tbEDI) + QStringLiteral(" WHERE ID = ?"), {unitId});
            if (ok && db::Rec_Count() == 1) {
                const double k = db::Fld(QStringLiteral("Koef")).toDouble();
                if (k == 0) {
                    told({QStringLiteral("деление на ноль: коэффициент единицы измерения равен нулю")});
                    priced = false;
                } else {
                    // With En 30, Brutto 0.5 and koefPrice 1 the price is 60; a unit factor of 2
                    // turns it into 30.
                    price = line.En / line.Brutto / k * koefPrice;
                }
            }
        }
        if (priced && !app->Cells_Value(row, colPrice, price, &f)) told(f);
        if (!app->Range_Value(colSumm + QString::number(row), line.En * 100, &f)) told(f);
        // The total is kept per portion and starts from the dSumm setting; the hundredfold is
        // applied only when writing.
        sum += line.En;
    }

    // 10. The lines' frame.
    if (n > 0) {
        // The frame runs from the number column of the first line to the sum column of the last.
        // An empty address signals failure, and an empty first corner leaves the second empty too,
        // so one check covers both. Select must come before the border calls, which take no range
        // themselves.
        const QString from = app->Cells_Address(firstRow + 1, num, &f);
        const QString to = from.isEmpty() ? QString() : app->Cells_Address(firstRow + n, colSumm, &f);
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
        if (!app->Range_Value(colSumm + QString::number(row), value, &f) || !app->Range_Bold(colSumm + QString::number(row), true, &f))
            told(f);
        ++i;
    };
    // For a sum of 25 and a markup of 20 these lines give 2500 for 100 portions, 500 of markup,
    // and 30 as the price of one portion. With no markup its line is left out and the following
    // ones move up.
    totalLine(summ100bl.get(), sum * 100);
    if (dDopNac != 0) totalLine(keys::Nac.get() + QStringLiteral(" (") + hashPattern(dDopNac) + QStringLiteral("%):"), sum * 100 * dDopNac / 100);
    totalLine(sale1bl.get(), (dDopNac + 100) * sum / 100);
    {
        const int row = firstRow + i;
        if (!app->Cells_Value(row, num, keys::out.get(), &f) || !app->Cells_Bold(row, num, true, &f)) told(f);
        // Written as a formula returning a string, so that the spreadsheet keeps an output like
        // 200/50 as text instead of reading it as a date or a number.
        if (!app->Cells_Value(row, norm, QStringLiteral("=\"") + first.out + QLatin1Char('"'), &f) ||
            !app->Cells_Bold(row, norm, true, &f))
            told(f);
        // Two rows down leaves an empty one before the signatures.
        i += 2;
    }
    const QString signatures[] = {ZavTit.get(), EconTit.get(), DirTit.get()};
    for (int s = 0; s < 3; ++s) {
        const int row = firstRow + i + s;
        if (!app->Cells_Value(row, name, signatures[s], &f) || !app->Cells_Bold(row, name, true, &f) ||
            !app->Cells_Italic(row, name, true, &f))
            told(f);
    }
    // 16.
    app->Visible();
}

// The selected node's key decides: a dish gives one card, a variant a card for each dish of its
// ration, and a group only a message.
void frmMenu::Calc_Prev()
{
    Node* sel = trvMenu->SelectedItem();
    const QString key = TreeView::Key(sel);
    if (recipe::isBl(key)) {
        const WaitCursor wait;
        // A dish's key carries the variant's number in the middle and the dish's at the end. A
        // variant below 1 is read as the first.
        const int v = helpers::Key_Num_Mid(key), e = helpers::Key_Num_End(key);
        for (const BludoRef& b : Menu_Rations().ration(qMax(v, 1)).bludo()) {
            const clsProds& d = b->prods();
            if (d.ID.toInt() != e) continue;
            // The office is started only once the dish is found, so a key with no match in the
            // ration starts nothing.
            if (!startOffice()) return;
            Preview_Calc(d.ID.toInt(), dtpDate->date(), d.SV, d.ID_Price);
            return;
        }
    } else if (recipe::isSMenu(key)) {
        prompts::message(QStringLiteral("Просмотр группы недоступен"), Title, prompts::Icon::None, prompts::Ok);
    } else if (recipe::isMMenu(key)) {
        const WaitCursor wait;
        if (!startOffice()) return;
        for (const BludoRef& b : Menu_Rations().ration(qMax(int(helpers::Key_Num_Mid(key)), 1)).bludo()) {
            const clsProds& d = b->prods();
            Preview_Calc(d.ID.toInt(), dtpDate->date(), d.SV, d.ID_Price);
        }
    }
}

void frmMenu::Calc_Prev_All()
{
    const WaitCursor wait;
    if (!startOffice()) return;
    // Cards follow the order of the tree, not of the rations.
    for (int i = 1; i <= trvMenu->Count(); ++i) {
        Node* n = trvMenu->NodeAt(i);
        const QString key = TreeView::Key(n);
        if (!recipe::isBl(key)) continue;
        // A dish sits two levels below its variant, with the group between them; a dish without a
        // parent passes null.
        const QString variantKey = TreeView::Key(n->parent() ? n->parent()->parent() : nullptr);
        const int v = recipe::FIndex(variantKey);
        for (const BludoRef& b : Menu_Rations().ration(qMax(v, 1)).bludo()) {
            const clsProds& d = b->prods();
            // The key is rebuilt from the variant and the dish to find the entry for this node.
            // The search does not stop at a match, so a dish entered twice in the ration gets two
            // cards. The empty last argument writes an empty text to the sRask cell, unlike in
            // Calc_Prev.
            if (QStringLiteral("blu") + helpers::Num4(qint16(v)) + helpers::Num4(qint16(d.ID.toInt())) == key)
                Preview_Calc(d.ID.toInt(), dtpDate->date(), d.SV, QString());
        }
    }
}

void frmMenu::Preview_Menu()
{
    const WaitCursor wait;
    const QString file = paths().templateFile(QStringLiteral("menucalc.xlt"));
    // Without its template the listing would write nothing: say so rather than show an empty office.
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона меню ") + file, QStringLiteral("frmMenu"), QStringLiteral("Preview_Menu"), 0);
        return;
    }
    if (!startOffice()) return;
    Spreadsheet* app = docs::Application();
    const startup::MenuTemplate& t = startup::menuTemplate();
    const QString colFirst = QString::number(t.firstCol), colName = QString::number(t.nameCol),
                  colOut = QString::number(t.outCol), colPrice = QString::number(t.priceCol);
    Failure f; // failures of the listing pass in silence, one step at a time
    for (int v = 1; v <= Menu_Variants().count(); ++v) {
        Node* vn = trvMenu->NodeByKey(QStringLiteral("mmn") + helpers::Num4(qint16(v)));
        const colBludo& entries = Menu_Rations().ration(v).bludo();
        // Checked before the template is opened, so that a variant with nothing to list gets no
        // blank listing.
        if (!vn || vn->childCount() == 0 || entries.Count() == 0) continue;
        if (!app->Open(file, &f)) continue;
        int r = t.firstRow;
        // Dishes are grouped by the ID of their first line. Those without lines all share the
        // empty key and so form one group.
        auto baseOf = [](const clsProds& d) {
            const colBludo& lines = Menu_Lines().at(d.ID.toInt());
            return lines.Count() > 0 ? lines.Item(1)->prods().ID : QString();
        };
        // A list rather than a map keeps the groups in order of first appearance. The counts must
        // be complete before writing, since each row prints its group's size.
        QList<QPair<QString, int>> groups;
        for (const BludoRef& b : entries) {
            const QString base = baseOf(b->prods());
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == base; });
            if (it != groups.end()) ++it->second;
            else groups.append({base, 1});
        }
        for (const auto& g : groups) {
            app->Cells_Value(r, colName, g.first, &f);
            app->Cells_Bold(r, colName, t.boldGroups, &f);
            ++r;
            for (int k = 1; k <= entries.Count(); ++k) {
                const clsProds& d = entries.Item(k)->prods();
                if (baseOf(d) != g.first) continue;
                // The label is the group's size and the dish's place in the whole ration, not in
                // the group. For dishes of bases A, B, A the rows read 2/1 and 2/3 under A, then
                // 1/2 under B. The formula form keeps the spreadsheet from turning these into
                // dates.
                app->Cells_Value(r, colFirst, QStringLiteral("=\"%1/%2\"").arg(g.second).arg(k), &f);
                app->Cells_Value(r, colName, d.FullName, &f);
                app->Cells_Value(r, colOut, d.out, &f);
                // The markup is a percentage: 25 from Sum_En with an SV of 20 gives 25 * 120 / 100
                // = 30, written with two decimals.
                app->Cells_Value(r, colPrice, helpers::Fixed_Text(Sum_En(d.ID.toInt()) * (d.SV + 100) / 100, 2), &f);
                ++r;
            }
        }
    }
    app->Visible();
}
