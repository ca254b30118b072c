#include "core/costing/costing.h"
#include "core/app/limits.h"

#include <cmath>
#include "core/app/texts.h"

#include "core/data/connection_layer.h"
#include "core/data/transaction.h"
#include "core/data/engine.h"
#include "core/costing/card_register.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipes.h"
#include "core/model/menu_structures.h"
#include "core/costing/pricing.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/settings_store.h"
#include "core/app/prompts.h"

#include <QDate>
#include <QHash>

using namespace db;
using recipe::Code_Str;
using recipe::Set_Str;

namespace {

// 0 stands for the calendar month, which Costing_Month then takes anew at each call, so a program
// left running over the end of a month follows it.
int g_month = 0;
const QChar CR(13);
const QString Title = QString::fromUtf8(texts::MainTitle);

void plainBox(const QString& text) { prompts::message(text, Title, prompts::Icon::None, prompts::Ok); }

// The gross weight of a line of product kod whose net is net in month: the month's retention
// of a seasonal product, else the gross the recipe gives.
double seasonalGross(int kod, double gross, double net, int month)
{
    const auto season = Season_Values({kod}, month);
    if (!season.contains(kod)) return gross;
    Seasonal_Gross(season.value(kod).first, season.value(kod).second, net, &gross);
    return gross;
}

} // namespace

double Semi_Finished_Cost(const QString& table, const QString& name, double netKg, qint32 point, QString* reason, QStringList* through)
{
    // A chain that comes back to a dish of its own is no recipe: it costs nothing, and says so.
    const QString key = table + QChar(0x1f) + name;
    QStringList chain = through ? *through : QStringList();
    if (chain.contains(key) || chain.size() > 32) {
        if (reason) *reason = QStringLiteral("полуфабрикат «") + name + QStringLiteral("» содержит сам себя");
        return 0;
    }
    chain.append(key);
    QString why;
    const std::optional<recipes::Dish> d = recipes::Read_Dish(table, name, &why);
    if (!d) {
        if (reason) *reason = QStringLiteral("полуфабриката «") + name + QStringLiteral("» нет в базах рецептур");
        return 0;
    }
    const double out = helpers::Sum_Out(d->output);
    if (out <= 0) {
        if (reason) *reason = QStringLiteral("у полуфабриката «") + name + QStringLiteral("» не указан выход");
        return 0;
    }
    // Its recipe scaled from its own output (grams) to the net weight the line takes.
    const double factor = netKg * 1000 / out;
    const double globalNac = settings::Global_Nac();
    const settings::SeveralSuppliers several = settings::Several_Suppliers();
    double cost = 0;
    for (const recipes::Line& l : d->lines) {
        const double gross = l.gross * factor, net = l.net * factor;
        if (l.semiFinished()) {
            QString inner;
            cost += Semi_Finished_Cost(l.subTable, l.fullName, net, point, &inner, &chain);
            if (!inner.isEmpty() && reason && reason->isEmpty()) *reason = inner;
            continue;
        }
        bool numeric = false;
        const int kod = l.code.trimmed().toInt(&numeric);
        if (!numeric) continue;
        double price = 0;
        {
            const Transaction prices(db::Base::Costing, Transaction::Read);
            price = Prod_Price(0, kod, true, point, true, globalNac, several);
        }
        if (price == 0 && reason && reason->isEmpty())
            *reason = QStringLiteral("в полуфабрикате «") + name + QStringLiteral("» без цены: ") + l.fullName;
        cost += price * seasonalGross(kod, gross, net, Costing_Month());
    }
    return cost;
}

int Costing_Month() { return g_month ? g_month : QDate::currentDate().month(); }

QHash<int, QPair<QVariant, QVariant>> Season_Values(const QVariantList& codes, int month)
{
    QHash<int, QPair<QVariant, QVariant>> season;
    if (codes.isEmpty()) return season;
    QStringList marks;
    for (int i = 0; i < codes.size(); ++i) marks.append(QStringLiteral("?"));
    Select_DB(db::Base::Products); // one statement: the products as of one moment
    Each_Row(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(", l72, ") + Q(QStringLiteral("Потери") + QString::number(month)) +
                 QStringLiteral(" FROM ") + Q(paths().tbProd) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" IN (") +
                 marks.join(QLatin1Char(',')) + QStringLiteral(")") +
                 engine::orderNatural(Q(QStringLiteral("Код"))), // the code's index gives this order without sorting
             codes, [&](const engine::Cells& row) {
                 const int code = int(row.integer(0));
                 if (season.contains(code)) return;
                 // A null as the base keeps it: no value, not a zero.
                 season.insert(code, {row.isNull(1) ? QVariant() : row.value(1), row.isNull(2) ? QVariant() : row.value(2)});
             });
    return season;
}
void setCostingMonth(int month) { g_month = month; }

Season Seasonal_Gross(const QVariant& seasonal, const QVariant& retention, double net, double* gross)
{
    if (!seasonal.isValid() || seasonal.isNull() || seasonal.toInt() != 1) return Season::AsRecipe;
    if (retention.isNull() || retention.toDouble() == 0) return Season::NoValue;
    *gross = net / (retention.toDouble() / 100);
    return Season::ByMonth;
}

namespace costing {

namespace {
// Text that is no number counts as 0 and leaves a warning instead of stopping the dish. For a
// gross weight, that zero then meets the check in Scale_Lines.
double weightOf(const QString& text, const QString& product, QList<Notice>* notices)
{
    bool ok = false;
    const double v = helpers::Typed_Num(text, &ok);
    if (ok) return v;
    notices->append({QStringLiteral("Для компонента: ") + product + CR + QStringLiteral("масса «") + text +
                         QStringLiteral("» не является числом и принята равной нулю"),
                     false, prompts::Icon::Warning, {}, {}});
    return 0;
}
} // namespace

// Makes one menu line per recipe row, in the same order, without touching a base. recipeOut must
// not be zero; Add_Bludo_To_Menu makes sure of that before the call. A filled Oform marks a line
// as semi-finished for all the steps that follow.
QList<clsProds> Scale_Lines(const QList<RecipeRow>& rows, double out, double recipeOut, const QString& dish, const QString& table,
                            QList<Notice>* notices)
{
    QList<clsProds> lines;
    const QString outText = helpers::Num_Text(out);
    for (const RecipeRow& r : rows) {
        clsProds line;
        line.Kod = r.kod;
        line.FullName = r.fullName;
        line.ShortName = r.shortName;
        line.Unit = r.unit.trimmed();
        // For a recipe output of 200 and a wanted output of 300, a gross of 0.05 becomes 0.05 *
        // 300 / 200 = 0.075.
        line.Brutto = weightOf(r.brutto, line.FullName, notices) * out / recipeOut;
        line.Netto = weightOf(r.netto, line.FullName, notices) * out / recipeOut;
        if (line.Brutto == 0) {
            notices->append({QStringLiteral("Для компонента:") + line.FullName + CR + QStringLiteral("закладка по брутто равна нулю, калькуляция невозможна!"),
                             true, prompts::Icon::Critical, {}, {}});
            // With a net weight to hand the line goes on with gross equal to net, and both notices
            // are shown. With neither, it stays at zero and is later listed among the unpriced.
            if (line.Netto != 0) {
                line.Brutto = line.Netto;
                notices->append({QStringLiteral("Масса брутто приравнена к массе нетто!"), false, prompts::Icon::Information, {}, {}});
            }
        }
        line.NameND = dish;
        line.out = outText;
        // The table name stands here only for a while: Add_Bludo_To_Menu replaces it with the
        // title of the base once the lines are costed.
        line.ID = table;
        // A semi-finished product: the recipe table of its dish, kept on the line.
        if (!r.semiTable.isEmpty()) line.Oform = r.semiTable;
        lines.append(line);
    }
    return lines;
}

Costed Cost_Lines(QList<clsProds>& lines, const QList<LineFacts>& facts, QList<Notice>* notices)
{
    Costed c;
    for (int i = 0; i < lines.size(); ++i) {
        clsProds& line = lines[i];
        line.En = line.Oform.isEmpty() ? facts[i].perKg * line.Brutto : facts[i].semiCost;
    }
    // A line costed at 0 is said, with why: a zero that looks like a cheap dish misleads.
    for (int i = 0; i < lines.size(); ++i) {
        const clsProds& line = lines[i];
        const bool semi = !line.Oform.isEmpty();
        if (line.En != 0 && !(semi && !facts[i].semiGap.isEmpty())) continue;
        if (semi) c.unpriced.append(line.FullName + QStringLiteral(" — ") + (facts[i].semiGap.isEmpty() ? QStringLiteral("полуфабрикат без цены") : facts[i].semiGap));
        else c.unpriced.append(line.FullName + QStringLiteral(" — ") + facts[i].priceGap);
    }
    // Seasonal products: the gross weight that gives the net weight this month.
    for (int i = 0; i < lines.size(); ++i) {
        clsProds& line = lines[i];
        const LineFacts& f = facts[i];
        double newBrutto = line.Brutto;
        if (!f.inProducts) continue;
        const Season season = Seasonal_Gross(f.seasonal, f.retention, line.Netto, &newBrutto);
        if (season == Season::AsRecipe) continue; // the line stays as costed
        if (season == Season::NoValue) {
            notices->append({QStringLiteral("Для продукта: ") + line.FullName + CR + QStringLiteral("Имеется нулевое значение выхода"), true,
                             prompts::Icon::Critical, QStringLiteral("frmMenu"), QStringLiteral("Add_Bludo_To_Menu")});
            continue;
        }
        if (line.Brutto == 0) {
            // Nothing to carry the cost over from: the line stays as it is, and says so.
            notices->append({QStringLiteral("Для продукта: ") + line.FullName + CR + QStringLiteral("масса брутто равна нулю, сезонная поправка не выполнена"),
                             true, prompts::Icon::Critical, QStringLiteral("frmMenu"), QStringLiteral("Add_Bludo_To_Menu")});
            continue;
        }
        line.En = line.En / line.Brutto * newBrutto;
        line.Brutto = newBrutto;
    }
    return c;
}

} // namespace costing

namespace {

// Error notices go through Err_Msg with the module and procedure they name, the others into a
// plain box with their own icon.
void show(const QList<costing::Notice>& notices)
{
    for (const costing::Notice& n : notices) {
        if (n.error) prompts::Err_Msg(n.text, n.module, n.procedure, 0);
        else prompts::message(n.text, Title, n.icon, prompts::Ok);
    }
}

// What the bases say of each scaled line: prices for the point (in one read of the costing
// base), semi-finished recipes costed, why a line has no price, and the seasonal values of
// all the dish's products in one query of the product base.
// Stops at the first read that failed (failed), the rest would wait on the same server.
QList<costing::LineFacts> readFacts(const QList<clsProds>& lines, const QString& table, const QString& dish, qint32 point, int month,
                                    const Failures& failed)
{
    QList<costing::LineFacts> facts(lines.size());
    const double globalNac = settings::Global_Nac();
    const settings::SeveralSuppliers several = settings::Several_Suppliers();
    {
        // Every line's price in one statement: one moment, one round trip.
        QList<qint32> kods;
        for (const clsProds& line : lines)
            if (line.Oform.isEmpty()) kods.append(helpers::Code_Number(line.Kod, nullptr));
        const QHash<qint32, double> perKg = Prod_Prices(kods, true, point, true, globalNac, several);
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].Oform.isEmpty()) {
                const qint32 kod = helpers::Code_Number(lines[i].Kod, nullptr);
                facts[i].perKg = perKg.value(kod == 0 ? 1 : kod);
            }
    }
    if (failed.any()) return facts;
    for (int i = 0; i < lines.size(); ++i) {
        const clsProds& line = lines[i];
        if (line.Oform.isEmpty() || failed.any()) continue;
        QStringList through{table + QChar(0x1f) + dish};
        facts[i].semiCost = Semi_Finished_Cost(line.Oform, line.FullName, line.Netto, point, &facts[i].semiGap, &through);
    }
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Oform.isEmpty() && facts[i].perKg * lines[i].Brutto == 0 && !failed.any())
            facts[i].priceGap = Line_Price_Gap(lines[i].Kod.toString(), lines[i].Brutto, several);

    QVariantList codes;
    for (const clsProds& line : lines) {
        bool numeric = false;
        const int kod = helpers::Code_Number(line.Kod, &numeric);
        if (numeric && !codes.contains(kod)) codes.append(kod);
    }
    if (codes.isEmpty() || failed.any()) return facts;
    const QHash<int, QPair<QVariant, QVariant>> season = Season_Values(codes, month);
    for (int i = 0; i < lines.size(); ++i) {
        bool numeric = false;
        const int kod = helpers::Code_Number(lines[i].Kod, &numeric);
        if (!numeric || !season.contains(kod)) continue;
        facts[i].inProducts = true;
        facts[i].seasonal = season.value(kod).first;
        facts[i].retention = season.value(kod).second;
    }
    return facts;
}

} // namespace

void Add_Bludo_To_Menu(Menu& menu, const QString& strNameBl, const QString& strNameBase, double& dblNewOut, qint32 lngNumMenu,
                       qint32 lngKodReal, const QString& selectedNodeText, bool record)
{
    const QString table = Q(strNameBase);
    const QString codedName = Code_Str(strNameBl);
    // A read that fails (the server gone, a timeout, no right) stops the costing: one message,
    // nothing registered, the menu as it was.
    Failures failed;
    const auto stopped = [&] {
        if (!failed.any()) return false;
        prompts::message(QStringLiteral("Блюдо «") + strNameBl + QStringLiteral("» не посчитано и не добавлено в меню: ") +
                             QStringLiteral("не прочитаны его рецептура, цены или продукты.") + CR + failureText(failed.first()),
                         Title, prompts::Icon::Critical, prompts::Ok);
        return true;
    };

    // An output no pot holds is a slip of the keyboard: nothing is costed or registered.
    if (!std::isfinite(dblNewOut) || dblNewOut > limits::Output_Grams()) {
        prompts::message(QStringLiteral("Блюдо «") + strNameBl + QStringLiteral("» не посчитано: ") + limits::Beyond(QStringLiteral("выход"), limits::Output_Grams(), QStringLiteral("г")) +
                             QStringLiteral(" (настройка MaxOutput раздела [Calc])."),
                         Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    // 1. The header row and the product rows, in one read: over a network each read is a
    // round trip. The engine itself says which row is which.
    const QString pro = Code_Str(QStringLiteral("pro"));
    Select_DB(db::Base::DishCatalogue);
    bool headerFound = false;
    QVariant l3;
    QString l2;
    QList<costing::RecipeRow> recipeRows;
    Each_Row(QStringLiteral("SELECT CASE WHEN l2 <> '' AND l13 = ? THEN 1 ELSE 0 END AS head, CASE WHEN substr(l15, 1, ?) = ? THEN 1 ELSE 0 END AS line, "
                            "l2, l3, l14, l16, l17, l18, l19, l20, l21 FROM ") +
                 table + QStringLiteral(" WHERE l1 = ? AND ((l2 <> '' AND l13 = ?) OR substr(l15, 1, ?) = ?)") + engine::orderNatural(),
             {Code_Str(QStringLiteral("0")), pro.size(), pro, codedName, Code_Str(QStringLiteral("0")), pro.size(), pro},
             [&](const engine::Cells& row) {
                 const auto cell = [&](int c) { return Set_Str(row.text(c)); }; // text columns
                 if (row.integer(0) == 1 && !headerFound) {
                     headerFound = true;
                     l2 = row.text(2);
                     if (!row.isNull(3)) l3 = row.value(3);
                 }
                 if (row.integer(1) == 1) recipeRows.append({cell(4), cell(10), cell(6), cell(7), cell(9), cell(8), cell(5)});
             });
    if (stopped()) return;
    if (!headerFound) {
        plainBox(QStringLiteral("Ошибка в блюде.") + CR + QStringLiteral("Возможно для данной рецептуры не указан выход"));
        return;
    }

    // 2. The recipe's output, else the one the tree shows.
    double recipeOut = helpers::Sum_Out(Set_Str(l2));
    if (recipeOut == 0) {
        const qsizetype open = selectedNodeText.indexOf(QLatin1Char('['));
        if (open >= 0) {
            const qsizetype close = selectedNodeText.indexOf(QLatin1Char(']'), open + 1);
            recipeOut = helpers::Sum_Out(selectedNodeText.mid(open + 1, close < 0 ? -1 : close - open - 1));
        }
    }
    if (recipeOut == 0) {
        prompts::Err_Msg(QStringLiteral("Невозможно определить выход данной рецептуры"), QStringLiteral("frmMenu"),
                         QStringLiteral("Add_Bludo_To_Menu"), 0);
        return;
    }

    // 3.
    if (dblNewOut == 0) dblNewOut = recipeOut;

    // 4. The product rows.
    if (recipeRows.isEmpty()) {
        plainBox(QStringLiteral("В блюде нет продуктов!") + CR + QStringLiteral("Добавление невозможно"));
        return;
    }

    // 5. The lines scaled to the output asked for, then priced and corrected for the season.
    QList<costing::Notice> notices;
    QList<clsProds> costed = costing::Scale_Lines(recipeRows, dblNewOut, recipeOut, strNameBl, strNameBase, &notices);
    const QList<costing::LineFacts> facts = readFacts(costed, strNameBase, strNameBl, lngKodReal, Costing_Month(), failed);
    // The title of the dish base on every line.
    const QString baseTitle = recipe::Base_Name_By_Table(strNameBase);
    if (stopped()) return;
    show(notices);
    notices.clear();
    const costing::Costed c = costing::Cost_Lines(costed, facts, &notices);
    show(notices);
    for (clsProds& line : costed) line.ID = baseTitle;

    // 6. The register numbers on every line. A costing the register could not take is not
    // made: the dish does not join the menu.
    const QString recorded = record ? Save_Dishes_In_Reg(strNameBl) : QStringLiteral("<Str>0<Str>0");
    if (recorded.isEmpty()) return;
    const QStringList numbers = recorded.split(QStringLiteral("<Str>"));

    // 7. The dish entry on the variant, and its lines.
    colBludo& entries = menu.rations.ration(lngNumMenu).bludo();
    clsProds& entry = entries.Add()->prods();
    entry.FullName = strNameBl;
    entry.ShortName = strNameBl;
    entry.out = helpers::Num_Text(dblNewOut);
    entry.ID_Prod = strNameBase;
    LinesArray& all = menu.lines;
    const int index = all.isFresh() ? 1 : all.grow();
    entry.ID = QString::number(index);
    if (!l3.isNull()) entry.ID_Price = Set_Str(l3.toString());
    colBludo& lines = all.at(index);
    for (clsProds& line : costed) {
        line.Num_Norm = numbers.value(0);
        line.Num_In_Base = numbers.value(1).toInt();
        line.ID_MB = numbers.value(2).toInt();
        lines.Add()->prods() = line;
    }
    if (!c.unpriced.isEmpty())
        prompts::message(QStringLiteral("Блюдо «") + strNameBl + QStringLiteral("»: без цены, посчитаны по нулю:") + CR + c.unpriced.join(CR),
                         Title, prompts::Icon::Warning, prompts::Ok);
}
