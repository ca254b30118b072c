#include "core/costing/costing.h"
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

int g_month = 0;
const QChar CR(13);
const QString Title = QString::fromUtf8(texts::MainTitle);

void plainBox(const QString& text) { prompts::message(text, Title, prompts::Icon::None, prompts::Ok); }

// A recipe weight: a decimal number written with "." or ",". Anything else is said and taken as 0.
double weight(const QString& text, const QString& product)
{
    bool ok = false;
    const double v = helpers::Typed_Num(text, &ok);
    if (ok) return v;
    prompts::message(QStringLiteral("Для компонента: ") + product + CR + QStringLiteral("масса «") + text +
                         QStringLiteral("» не является числом и принята равной нулю"),
                     Title, prompts::Icon::Warning, prompts::Ok);
    return 0;
}

QString field(const char* name) { return Fld(QString::fromUtf8(name)).toString(); }

// The gross weight of a line of product kod whose net is net in month: the month's retention
// of a seasonal product, else the gross the recipe gives.
double seasonalGross(int kod, double gross, double net, int month)
{
    Select_DB(QStringLiteral("2"));
    Open_Query(QStringLiteral("SELECT l72, ") + Q(QStringLiteral("Потери") + QString::number(month)) + QStringLiteral(" AS v FROM ") + Q(paths().tbProd) +
                   QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ?") + engine::orderNatural() + QStringLiteral(" LIMIT 1"),
               {kod});
    if (Rec_Count() < 1) return gross;
    const QVariant seasonal = Fld(QStringLiteral("l72"));
    const QVariant value = Fld(QStringLiteral("v"));
    if (seasonal.isNull() || seasonal.toInt() != 1 || value.isNull() || value.toDouble() == 0) return gross;
    return net / (value.toDouble() / 100);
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
            const Transaction prices(QStringLiteral("1"), Transaction::Read);
            price = Prod_Price(0, kod, true, point, true, globalNac, several);
        }
        if (price == 0 && reason && reason->isEmpty())
            *reason = QStringLiteral("в полуфабрикате «") + name + QStringLiteral("» без цены: ") + l.fullName;
        cost += price * seasonalGross(kod, gross, net, Costing_Month());
    }
    return cost;
}

int Costing_Month() { return g_month ? g_month : QDate::currentDate().month(); }
void setCostingMonth(int month) { g_month = month; }

void Add_Bludo_To_Menu(const QString& strNameBl, const QString& strNameBase, double& dblNewOut, qint32 lngNumMenu,
                       qint32 lngKodReal, const QString& selectedNodeText, bool record)
{
    const QString table = Q(strNameBase);
    const QString codedName = Code_Str(strNameBl);

    // 1. The header row.
    Select_DB(QStringLiteral("3"));
    Open_Query(QStringLiteral("SELECT l1, l3, l2 FROM ") + table +
                   QStringLiteral(" WHERE l1 = ? AND l2 <> '' AND l13 = ?") + engine::orderNatural(),
               {codedName, Code_Str(QStringLiteral("0"))});
    if (Rec_Count() < 1) {
        plainBox(QStringLiteral("Ошибка в блюде.") + CR + QStringLiteral("Возможно для данной рецептуры не указан выход"));
        return;
    }
    Move_First();
    const QVariant l3 = Fld(QStringLiteral("l3"));
    const QString l2 = field("l2");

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
    const QString outText = helpers::Num_Text(dblNewOut);

    // 4. The dish entry, and the element of Menu_Lines for its lines.
    colBludo& entries = Menu_Rations().ration(lngNumMenu).bludo();
    clsProds& dish = entries.Add()->prods();
    dish.FullName = strNameBl;
    dish.ShortName = strNameBl;
    dish.out = outText;
    dish.ID_Prod = strNameBase;
    LinesArray& all = Menu_Lines();
    const int index = all.isFresh() ? 1 : all.grow();
    dish.ID = QString::number(index);
    if (!l3.isNull()) dish.ID_Price = Set_Str(l3.toString());

    // 5. The product rows.
    const QString pro = Code_Str(QStringLiteral("pro"));
    Select_DB(QStringLiteral("3"));
    Open_Query(QStringLiteral("SELECT l2, l3, l14, l16, l17, l18, l19, l20, l21 FROM ") + table +
                   QStringLiteral(" WHERE l1 = ? AND substr(l15, 1, ?) = ?") + engine::orderNatural(),
               {codedName, pro.size(), pro});
    const int rows = Rec_Count();
    if (rows < 1) {
        plainBox(QStringLiteral("В блюде нет продуктов!") + CR + QStringLiteral("Добавление невозможно"));
        all.shrink();
        entries.Remove(entries.Count());
        return;
    }

    // 6. The lines, scaled to the output asked for.
    struct Row {
        QString kod, full, brutto, netto, shortName, semiFinished, unit;
    };
    QVector<Row> recipeRows;
    recipeRows.reserve(rows);
    Move_First();
    for (int i = 0; i < rows; ++i) {
        recipeRows.append({field("l14"), field("l21"), field("l17"), field("l18"), field("l20"), field("l19"), field("l16")});
        Move_Next();
    }
    colBludo& lines = all.at(index);
    for (const Row& r : recipeRows) {
        clsProds& line = lines.Add()->prods();
        line.Kod = Set_Str(r.kod);
        line.FullName = Set_Str(r.full);
        line.ShortName = Set_Str(r.shortName);
        line.Unit = Set_Str(r.unit).trimmed();
        line.Brutto = weight(Set_Str(r.brutto), line.FullName) * dblNewOut / recipeOut;
        line.Netto = weight(Set_Str(r.netto), line.FullName) * dblNewOut / recipeOut;
        if (line.Brutto == 0) {
            prompts::Err_Msg(QStringLiteral("Для компонента:") + line.FullName + CR +
                                 QStringLiteral("закладка по брутто равна нулю, калькуляция невозможна!"),
                             QString(), QString(), 0);
            if (line.Netto != 0) {
                line.Brutto = line.Netto;
                prompts::message(QStringLiteral("Масса брутто приравнена к массе нетто!"), Title, prompts::Icon::Information,
                                 prompts::Ok);
            }
        }
        line.NameND = strNameBl;
        line.out = outText;
        line.ID = strNameBase;
        // A semi-finished product: the recipe table of its dish, kept on the line.
        if (!r.semiFinished.isEmpty()) line.Oform = Set_Str(r.semiFinished);
    }

    // 7. Prices for the point of sale.
    {
        const double globalNac = settings::Global_Nac();
        const settings::SeveralSuppliers several = settings::Several_Suppliers();
        const Transaction prices(QStringLiteral("1"), Transaction::Read);
        for (const BludoRef& b : lines) {
            clsProds& line = b->prods();
            if (!line.Oform.isEmpty()) continue; // priced from its own recipe below
            line.En = Prod_Price(0, line.Kod.toString().trimmed().toInt(), true, lngKodReal, true, globalNac, several) * line.Brutto;
        }
    }
    // Semi-finished products: their recipes priced the same way, scaled to the net weight taken.
    QHash<const clsProds*, QString> semiGap;
    for (const BludoRef& b : lines) {
        clsProds& line = b->prods();
        if (line.Oform.isEmpty()) continue;
        QString why;
        QStringList through{strNameBase + QChar(0x1f) + strNameBl};
        line.En = Semi_Finished_Cost(line.Oform, line.FullName, line.Netto, lngKodReal, &why, &through);
        if (!why.isEmpty()) semiGap.insert(&line, why);
    }
    // A line costed at 0 is said, with why: a zero that looks like a cheap dish misleads.
    QStringList unpriced;
    {
        const settings::SeveralSuppliers several = settings::Several_Suppliers();
        for (const BludoRef& b : lines) {
            const clsProds& line = b->prods();
            if (line.En != 0 && !semiGap.contains(&line)) continue;
            if (!line.Oform.isEmpty())
                unpriced.append(line.FullName + QStringLiteral(" — ") + semiGap.value(&line, QStringLiteral("полуфабрикат без цены")));
            else
                unpriced.append(line.FullName + QStringLiteral(" — ") + Line_Price_Gap(line.Kod.toString(), line.Brutto, several));
        }
    }

    // 8. The title of the dish base on every line.
    const QString baseTitle = recipe::Base_Name_By_Table(strNameBase);
    for (const BludoRef& b : lines) b->prods().ID = baseTitle;

    // 9. Seasonal products: the gross weight that gives the net weight this month.
    {
        const QString monthColumn = QStringLiteral("Потери") + QString::number(Costing_Month());
        const QString products = Q(paths().tbProd);
        const Transaction season(QStringLiteral("2"), Transaction::Read); // the products as of one moment
        for (const BludoRef& b : lines) {
            clsProds& line = b->prods();
            bool numeric = false;
            const int kod = line.Kod.toString().trimmed().toInt(&numeric);
            if (!numeric) continue; // no product to look up: the line stays as costed
            Select_DB(QStringLiteral("2"));
            Open_Query(QStringLiteral("SELECT l72, ") + Q(monthColumn) + QStringLiteral(" AS v FROM ") + products +
                           QStringLiteral(" WHERE ") + Q(QStringLiteral("Код")) + QStringLiteral(" = ?") + engine::orderNatural() + QStringLiteral(" LIMIT 1"),
                       {kod});
            if (Rec_Count() < 1) continue;
            const QVariant seasonal = Fld(QStringLiteral("l72"));
            if (seasonal.isNull() || seasonal.toInt() != 1) continue;
            const QVariant value = Fld(QStringLiteral("v"));
            if (value.isNull() || value.toDouble() == 0) {
                prompts::Err_Msg(QStringLiteral("Для продукта: ") + line.FullName + CR + QStringLiteral("Имеется нулевое значение выхода"),
                                 QStringLiteral("frmMenu"), QStringLiteral("Add_Bludo_To_Menu"), 0);
                continue;
            }
            if (line.Brutto == 0) {
                // Nothing to carry the cost over from: the line stays as it is, and says so.
                prompts::Err_Msg(QStringLiteral("Для продукта: ") + line.FullName + CR +
                                     QStringLiteral("масса брутто равна нулю, сезонная поправка не выполнена"),
                                 QStringLiteral("frmMenu"), QStringLiteral("Add_Bludo_To_Menu"), 0);
                continue;
            }
            const double newBrutto = line.Netto / (value.toDouble() / 100);
            line.En = line.En / line.Brutto * newBrutto;
            line.Brutto = newBrutto;
        }
    }

    // 10, 11. The register numbers on every line. A costing the register could not take
    // is not made: the dish leaves the menu again.
    const QString recorded = record ? Save_Dishes_In_Reg(strNameBl) : QStringLiteral("<Str>0<Str>0");
    if (recorded.isEmpty()) {
        all.shrink();
        entries.Remove(entries.Count());
        return;
    }
    const QStringList numbers = recorded.split(QStringLiteral("<Str>"));
    for (const BludoRef& b : lines) {
        clsProds& line = b->prods();
        line.Num_Norm = numbers.value(0);
        line.Num_In_Base = numbers.value(1).toInt();
        line.ID_MB = numbers.value(2).toInt();
    }
    if (!unpriced.isEmpty())
        prompts::message(QStringLiteral("Блюдо «") + strNameBl + QStringLiteral("»: без цены, посчитаны по нулю:") + CR + unpriced.join(CR),
                         Title, prompts::Icon::Warning, prompts::Ok);
}
