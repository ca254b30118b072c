#include "core/store/requisition_document.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/app/spreadsheet.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/store/eaters.h"
#include "core/app/limits.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace docs {

namespace {

const QString Signature = QStringLiteral("____________  (подпись)  ________________  (расшифровка подписи)");

QString longDate(const QDate& d)
{
    if (!d.isValid()) return QStringLiteral("«____» ______________ 20___ г.");
    return QStringLiteral("«") + d.toString(QStringLiteral("dd")) + QStringLiteral("» ") + helpers::Date_Str(d.month(), false, true) +
           QLatin1Char(' ') + d.toString(QStringLiteral("yyyy")) + QStringLiteral(" г.");
}

double thousandths(double v) { return std::round(v * 1000) / 1000; }

bool smallUnit(const QString& unit)
{
    const QString u = unit.trimmed().toLower();
    return u == QStringLiteral("кг") || u == QStringLiteral("л");
}

QString codeText(const requisition::Product& p) { return p.kod > 0 ? QString::number(p.kod) : QString(); }

QString dishCaption(const requisition::Dish& d)
{
    return d.code.trimmed().isEmpty() ? d.name : d.name + QStringLiteral(" (") + d.code.trimmed() + QLatin1Char(')');
}

// What one portion of each dish costs at the prices given (0 for a dish with no portions).
QList<double> portionCosts(const requisition::Requisition& r, const QList<double>& prices)
{
    QList<double> out(r.dishes.size(), 0);
    for (int i = 0; i < r.dishes.size(); ++i)
        for (int p = 0; p < r.products.size(); ++p) out[i] += r.products[p].perPortion.value(i) * prices.value(p);
    return out;
}

// Amounts rounded to the kopeck so that they add up to total exactly: each its share of total,
// the kopecks left given to the largest remainders.
QList<double> sharedOut(const QList<double>& raw, double total)
{
    double all = 0;
    for (double v : raw) all += v;
    QList<double> out(raw.size(), 0);
    if (all <= 0) return out;
    const qint64 cents = std::llround(total * 100);
    QList<QPair<double, int>> rest;
    qint64 given = 0;
    for (int i = 0; i < raw.size(); ++i) {
        const double exact = raw[i] / all * double(cents);
        const qint64 whole = qint64(std::floor(exact));
        out[i] = double(whole);
        given += whole;
        rest.append({exact - double(whole), i});
    }
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int k = 0; k < rest.size() && given < cents; ++k, ++given) out[rest[k].second] += 1;
    for (double& v : out) v /= 100;
    return out;
}

QStringList remarks(const requisition::Requisition& r)
{
    QStringList out;
    if (!r.withoutPortions.isEmpty())
        out.append(QStringLiteral("Не заданы порции блюд: ") + r.withoutPortions.join(QStringLiteral(", ")) + QStringLiteral("; их продукты не учтены."));
    for (const QString& n : r.notes) out.append(n.left(1).toUpper() + n.mid(1) + QLatin1Char('.'));
    return out;
}

// The institution, its department (with the point of sale) and the materially responsible person.
RequisitionHeader monthHeader(const QString& pointName, qint32 store)
{
    RequisitionHeader h;
    h.organisation = settings::keys::Name_Org.get().trimmed();
    const QString department = settings::keys::Department.get().trimmed();
    h.department = department.isEmpty() ? pointName : department + QStringLiteral(", ") + pointName;
    h.person = store::Person_Of(store);
    return h;
}

using Check = std::function<void(bool)>;

void writeBudget(Spreadsheet* app, const requisition::Requisition& r, const RequisitionHeader& h, const Check& check)
{
    Failure f;
    const RequisitionLayout l;
    const int dishes = int(r.dishes.size());
    const int c0 = l.firstDishColumn, staffCol = c0 + 2 * dishes, totalCol = staffCol + 1, extraCol = totalCol + 1, returnCol = extraCol + 1;
    const int last = returnCol;
    const auto put = [&](int row, int col, const QVariant& v) { check(app->Cells_Value(row, QString::number(col), v, &f)); };
    const auto bold = [&](int row, int col) { check(app->Cells_Bold(row, QString::number(col), true, &f)); };
    const auto format = [&](int row, int col, const char* code) { check(app->Cells_Format(row, QString::number(col), QString::fromUtf8(code), &f)); };
    const auto wrap = [&](int row, int col) { check(app->Cells_Wrap(row, QString::number(col), true, &f)); };
    // A caption over the columns from col to last, its text broken into lines there.
    const auto span = [&](int row, int col, int lastCol) {
        if (lastCol > col) check(app->Merge(columnLetters(col) + QString::number(row) + QLatin1Char(':') + columnLetters(lastCol) + QString::number(row), &f));
        wrap(row, col);
    };
    // A table's every cell ruled.
    const auto grid = [&](int top, int left, int bottom, int right) {
        const QString range = columnLetters(left) + QString::number(top) + QLatin1Char(':') + columnLetters(right) + QString::number(bottom);
        if (app->Select(range, &f)) check(app->Border_Grid(&f));
    };

    put(1, last - 5, QStringLiteral("Утверждаю"));
    put(2, last - 5, QStringLiteral("Руководитель  ") + Signature);
    put(3, last - 5, longDate({}));
    put(5, 1, QStringLiteral("Меню-требование на выдачу продуктов питания № ") + (h.number.isEmpty() ? QStringLiteral("______") : h.number));
    bold(5, 1);
    put(5, last, QStringLiteral("КОДЫ"));
    put(6, 1, QStringLiteral("на ") + longDate(r.date));
    put(6, last - 2, QStringLiteral("Форма по ОКУД"));
    put(6, last, QStringLiteral("0504202"));
    put(7, 1, QStringLiteral("Учреждение"));
    put(7, 3, h.organisation);
    put(7, last - 2, QStringLiteral("Дата"));
    put(7, last, r.date.toString(QStringLiteral("dd.MM.yyyy")));
    put(8, 1, QStringLiteral("Структурное подразделение"));
    put(8, 3, h.department);
    put(8, last - 2, QStringLiteral("по ОКПО"));
    put(8, last, settings::keys::OKPO.get());
    put(9, 1, QStringLiteral("Материально ответственное лицо"));
    put(9, 3, h.person);
    put(10, 1, QStringLiteral("Меню"));
    put(10, 3, r.variants.join(QStringLiteral(", ")));

    // The eater groups, each its own share; none given: a row per variant with what its dishes
    // cost; the staff's share a row of its own; the total the sum of the rows.
    QList<EaterRow> groups = h.eaters;
    if (groups.isEmpty()) {
        const QList<double> costs = portionCosts(r, h.prices);
        QList<double> raw;
        for (const QString& name : r.variants) {
            double v = 0;
            for (int i = 0; i < r.dishes.size(); ++i)
                if (r.dishes[i].variantName == name && r.dishes[i].portions > 0) v += costs[i] * r.dishes[i].portions;
            raw.append(v);
        }
        const QList<double> rows = sharedOut(raw, Actual_Total(r, h));
        for (int v = 0; v < r.variants.size(); ++v) groups.append({r.variants[v], 0, 0, 0, rows.value(v), true});
    }
    if (h.staff > 0) groups.append({QStringLiteral("Обслуживающий персонал"), 0, 0, 0, h.staffActual, true});
    const int g0 = l.groupsRow;
    const QStringList captions{QStringLiteral("Коды категорий довольствующихся (группы)"), QStringLiteral("Плановая стоимость одного дня, руб"),
                               QStringLiteral("Количество довольствующихся по плановой стоимости одного дня"),
                               QStringLiteral("Плановая стоимость на всех довольствующихся, руб"), QStringLiteral("Фактическая стоимость, руб"),
                               QStringLiteral("Персонал (количество человек)"), QStringLiteral("Фактическая стоимость на одного, руб")};
    const int groupCols[] = {1, c0, c0 + 2, c0 + 4, c0 + 6, c0 + 8, c0 + 10};
    for (int i = 0; i < 7; ++i) {
        put(g0, groupCols[i], captions[i]);
        if (i > 0) span(g0, groupCols[i], groupCols[i] + 1);
        else wrap(g0, 1);
        put(g0 + 1, groupCols[i], i + 1);
    }
    EaterRow all{QStringLiteral("Итого"), 0, 0, 0, 0, true};
    for (int i = 0; i < groups.size(); ++i) {
        const EaterRow& e = groups[i];
        const bool staffRow = h.staff > 0 && i == groups.size() - 1;
        const int row = g0 + 2 + i;
        put(row, groupCols[0], e.group);
        wrap(row, 1);
        if (e.plannedDay > 0) {
            put(row, groupCols[1], Kopecks(e.plannedDay));
            format(row, groupCols[1], "0.00");
            put(row, groupCols[3], Kopecks(e.plannedDay * e.eaters));
            format(row, groupCols[3], "0.00");
        }
        if (e.eaters > 0) put(row, groupCols[2], e.eaters);
        if (e.actualKnown) {
            put(row, groupCols[4], Kopecks(e.actual));
            format(row, groupCols[4], "0.00");
            all.actual += Kopecks(e.actual);
        }
        if (staffRow) put(row, groupCols[5], h.staff);
        else if (e.staff > 0) put(row, groupCols[5], e.staff);
        if (e.actualKnown && e.eaters > 0) {
            put(row, groupCols[6], Kopecks(e.actual / e.eaters));
            format(row, groupCols[6], "0.00");
        }
        all.eaters += e.eaters;
        if (!staffRow) all.staff += e.staff;
        all.plannedDay += Kopecks(e.plannedDay * e.eaters);
    }
    const int totalRow = g0 + 2 + int(groups.size());
    put(totalRow, 1, all.group);
    bold(totalRow, 1);
    if (all.eaters > 0) put(totalRow, groupCols[2], all.eaters);
    if (all.plannedDay > 0) {
        put(totalRow, groupCols[3], Kopecks(all.plannedDay));
        format(totalRow, groupCols[3], "0.00");
    }
    put(totalRow, groupCols[4], Kopecks(all.actual));
    format(totalRow, groupCols[4], "0.00");
    if (all.staff > 0) put(totalRow, groupCols[5], all.staff);
    grid(g0, 1, totalRow, groupCols[6] + 1);
    put(totalRow + 1, 1, h.pricesSaid);
    check(app->Cells_Italic(totalRow + 1, QStringLiteral("1"), true, &f));

    // The products against the dishes.
    const int p0 = l.productsRow(int(groups.size()));
    put(p0, 1, QStringLiteral("Продукты питания"));
    put(p0, c0, QStringLiteral("Количество продуктов питания, подлежащих закладке"));
    put(p0, staffCol, QStringLiteral("Для обслуживающего персонала"));
    put(p0, totalCol, QStringLiteral("Расход продуктов питания (количество)"));
    put(p0, extraCol, QStringLiteral("операция"));
    put(p0 + 1, 1, QStringLiteral("Наименование"));
    put(p0 + 1, 2, QStringLiteral("Код"));
    put(p0 + 1, 3, QStringLiteral("Единица измерения"));
    for (int c : {staffCol, totalCol}) wrap(p0, c);
    span(p0, c0, staffCol - 1);
    span(p0, extraCol, returnCol);
    wrap(p0 + 1, 3);
    put(p0 + 1, extraCol, QStringLiteral("Дозаказ"));
    put(p0 + 1, returnCol, QStringLiteral("Возврат"));
    for (int c = 1; c <= 3; ++c) put(p0 + 2, c, c);
    put(p0 + 3, 1, QStringLiteral("Количество порций"));
    put(p0 + 4, 1, QStringLiteral("Выход - вес порции"));
    // The staff's portions go into their own column, the dishes' columns keep the eaters'.
    const auto staffOf = [&](int i) {
        const int st = h.staffByDish.value(i);
        return st > 0 && st <= r.dishes[i].portions ? st : 0;
    };
    for (int i = 0; i < dishes; ++i) {
        const requisition::Dish& d = r.dishes[i];
        const int c = c0 + 2 * i;
        put(p0 + 1, c, dishCaption(d));
        span(p0 + 1, c, c + 1);
        put(p0 + 2, c, 4 + i);
        if (d.portions >= 0) put(p0 + 3, c, d.portions - staffOf(i));
        else put(p0 + 3, c, QStringLiteral("не заданы"));
        put(p0 + 4, c, d.out);
        put(p0 + 5, c, QStringLiteral("на 1 порцию"));
        put(p0 + 5, c + 1, QStringLiteral("на все порции"));
        wrap(p0 + 5, c);
        wrap(p0 + 5, c + 1);
    }
    put(p0 + 2, staffCol, 4 + dishes);
    put(p0 + 2, totalCol, 5 + dishes);
    put(p0 + 2, extraCol, 6 + dishes);
    put(p0 + 2, returnCol, 7 + dishes);
    if (h.staff > 0) put(p0 + 3, staffCol, h.staff);
    QList<QVariantList> rows;
    for (const requisition::Product& p : r.products) {
        QVariantList row{p.name, codeText(p), p.unit};
        double forStaff = 0;
        for (int i = 0; i < dishes; ++i) {
            const bool in = p.perPortion.contains(i);
            const double staffPart = p.perPortion.value(i) * staffOf(i);
            forStaff += staffPart;
            row << (in ? QVariant(Per_Portion_Shown(p, i)) : QVariant(QString()));
            row << (in && r.dishes[i].portions >= 0 ? QVariant(thousandths(r.forDish(p, i) - staffPart)) : QVariant(QString()));
        }
        row << (forStaff > 0 ? QVariant(thousandths(forStaff)) : QVariant(QString())) << p.printedQuantity();
        rows.append(row);
    }
    const int first = p0 + 6;
    check(app->Cells_Block(first, 1, rows, &f));
    for (int k = 0; k < rows.size(); ++k) {
        wrap(first + k, 1);
        for (int i = 0; i < dishes; ++i) {
            format(first + k, c0 + 2 * i, "0.0##");
            format(first + k, c0 + 2 * i + 1, "0.000");
        }
        format(first + k, staffCol, "0.000");
        format(first + k, totalCol, "0.000");
    }
    grid(p0, 1, first + qMax(int(rows.size()), 1) - 1, last);
    // The form's two pages: the groups on the first, the products on the second; a page wide,
    // the names and captions in lines within their columns.
    check(app->Page_Break(p0, &f));
    check(app->Page_Setup(true, 1, &f));
    check(app->Column_Width(1, 66, &f)); // room to spare: a scaled print measures text a little wider
    check(app->Column_Width(2, 16, &f));
    check(app->Column_Width(3, 22, &f));
    for (int c = c0; c < staffCol; ++c) check(app->Column_Width(c, 17, &f));
    check(app->Column_Width(staffCol, 30, &f));
    check(app->Column_Width(totalCol, 26, &f));
    check(app->Column_Width(extraCol, 18, &f));
    check(app->Column_Width(returnCol, 18, &f));
    check(app->Fit_Rows(g0, first + qMax(int(rows.size()), 1) - 1, &f));
    int row = first + int(rows.size()) + 1;
    for (const QString& note : remarks(r) + h.remarks) {
        put(row, 1, note);
        check(app->Cells_Italic(row, QStringLiteral("1"), true, &f));
        ++row;
    }
    ++row;
    for (const char* who : {"Выдал", "Получил", "Проверил (бухгалтер)"}) {
        put(row, 1, QString::fromUtf8(who) + QStringLiteral("  ") + Signature);
        row += 2;
    }
}

void writeStore(Spreadsheet* app, const requisition::Requisition& r, const RequisitionHeader& h, const Check& check)
{
    Failure f;
    const auto put = [&](int row, int col, const QVariant& v) { check(app->Cells_Value(row, QString::number(col), v, &f)); };
    put(1, 1, h.organisation);
    put(2, 1, QStringLiteral("Требование на отпуск продуктов со склада № ") + (h.number.isEmpty() ? QStringLiteral("______") : h.number));
    check(app->Cells_Bold(2, QStringLiteral("1"), true, &f));
    put(3, 1, QStringLiteral("от ") + longDate(r.date));
    put(4, 1, QStringLiteral("Получатель: ") + h.department);
    put(5, 1, QStringLiteral("Материально ответственное лицо: ") + h.person);
    put(6, 1, QStringLiteral("Меню: ") + r.variants.join(QStringLiteral(", ")));
    const QVariantList head{QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("Ед. изм."),
                            QStringLiteral("Количество"), QStringLiteral("Цена, руб"), QStringLiteral("Сумма, руб")};
    QList<QVariantList> rows{head};
    int n = 0;
    // What the store issues: a product no portion takes (its dishes have none) is left out.
    for (const requisition::Product& p : r.products)
        if (p.printedQuantity() != 0) rows.append({++n, p.name, codeText(p), p.unit, p.printedQuantity(), p.printedPrice(), p.sum()});
    rows.append({QString(), QStringLiteral("Итого"), QString(), QString(), QString(), QString(), r.total()});
    check(app->Cells_Block(8, 1, rows, &f));
    for (int k = 1; k < rows.size(); ++k) {
        check(app->Cells_Format(8 + k, QStringLiteral("5"), QStringLiteral("0.000"), &f));
        check(app->Cells_Format(8 + k, QStringLiteral("6"), QStringLiteral("0.00"), &f));
        check(app->Cells_Format(8 + k, QStringLiteral("7"), QStringLiteral("0.00"), &f));
    }
    int row = 8 + int(rows.size()) + 1;
    for (const QString& note : remarks(r)) {
        put(row, 1, note);
        check(app->Cells_Italic(row, QStringLiteral("1"), true, &f));
        ++row;
    }
    ++row;
    for (const char* who : {"Затребовал", "Разрешил", "Отпустил", "Получил"}) {
        put(row, 1, QString::fromUtf8(who) + QStringLiteral("  ") + Signature);
        row += 2;
    }
}

} // namespace

void writeMonthStatement(Spreadsheet* app, const store::MonthIssues& m, int year, int month, const RequisitionHeader& h)
{
    Failure f;
    const Check check = [&](bool ok) {
        if (!ok) told(f.description);
    };
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    check(app->Open(requisitionTemplate(), &f));
    check(app->Name_Sheet(QStringLiteral("0504038"), &f));
    const auto put = [&](int row, int col, const QVariant& v) { check(app->Cells_Value(row, QString::number(col), v, &f)); };
    const auto format = [&](int row, int col, const char* code) { check(app->Cells_Format(row, QString::number(col), QString::fromUtf8(code), &f)); };
    const int products = int(m.products.size()), firstProduct = 3, last = qMax(firstProduct + products - 1, 8);
    put(1, 1, QStringLiteral("Накопительная ведомость по расходу продуктов питания"));
    check(app->Cells_Bold(1, QStringLiteral("1"), true, &f));
    put(1, last, QStringLiteral("КОДЫ"));
    put(2, 1, QStringLiteral("за ") + helpers::Date_Str(month, false, false) + QLatin1Char(' ') + QString::number(year) + QStringLiteral(" г."));
    put(2, last - 2, QStringLiteral("Форма по ОКУД"));
    put(2, last, QStringLiteral("0504038"));
    put(3, 1, QStringLiteral("Учреждение"));
    put(3, 2, h.organisation);
    put(3, last - 2, QStringLiteral("по ОКПО"));
    put(3, last, settings::keys::OKPO.get());
    put(4, 1, QStringLiteral("Структурное подразделение"));
    put(4, 2, h.department);
    put(5, 1, QStringLiteral("Материально ответственное лицо"));
    put(5, 2, h.person);
    const int head = 7;
    put(head, 1, QStringLiteral("Дата"));
    put(head, 2, QStringLiteral("Номер меню-требования"));
    check(app->Cells_Wrap(head, QStringLiteral("2"), true, &f));
    put(head + 1, 2, QStringLiteral("код"));
    put(head + 2, 2, QStringLiteral("единица измерения"));
    for (int p = 0; p < products; ++p) {
        const store::MonthIssues::Product& x = m.products[p];
        put(head, firstProduct + p, x.name);
        check(app->Cells_Wrap(head, QString::number(firstProduct + p), true, &f));
        put(head + 1, firstProduct + p, QString::number(x.kod));
        put(head + 2, firstProduct + p, x.unit);
    }
    for (int c = 1; c < firstProduct + products; ++c) put(head + 3, c, c);
    QList<QVariantList> rows;
    for (int d = 0; d < m.days.size(); ++d) {
        QStringList numbers = m.days[d].numbers;
        numbers.removeAll(QString());
        QVariantList row{m.days[d].date.toString(QStringLiteral("dd.MM.yyyy")), numbers.join(QStringLiteral(", "))};
        for (const store::MonthIssues::Product& x : m.products)
            row << (x.byDay.contains(d) ? QVariant(std::round(x.byDay.value(d) * 1000) / 1000) : QVariant(QString()));
        rows.append(row);
    }
    QVariantList qty{QStringLiteral("Итого, количество"), QString()}, price{QStringLiteral("Цена, руб"), QString()}, sum{QStringLiteral("Сумма, руб"), QString()};
    for (const store::MonthIssues::Product& x : m.products) {
        qty << x.qty;
        price << (x.qty > 0 ? QVariant(x.printedPrice()) : QVariant(QString()));
        sum << x.printedSum();
    }
    rows << qty << price << sum;
    const int first = head + 4;
    check(app->Cells_Block(first, 1, rows, &f));
    for (int r = 0; r < rows.size(); ++r)
        for (int p = 0; p < products; ++p) format(first + r, firstProduct + p, r >= rows.size() - 2 ? "0.00" : "0.000");
    int row = first + int(rows.size());
    put(row, 1, QStringLiteral("Всего израсходовано на сумму, руб"));
    put(row, firstProduct, m.printedTotal());
    format(row, firstProduct, "0.00");
    ++row;
    // The same cost as the posted requisitions': the store's valuation of what they issued.
    put(row, 1, QStringLiteral("Цены — по оценке склада (") +
                    (store::Valuation() == store::Method::Fifo ? QStringLiteral("ФИФО") : QStringLiteral("по средней себестоимости")) +
                    QStringLiteral(") выданного по проведённым меню-требованиям"));
    check(app->Cells_Italic(row, QStringLiteral("1"), true, &f));
    row += 2;
    for (const char* who : {"Материально ответственное лицо", "Бухгалтер"}) {
        put(row, 1, QString::fromUtf8(who) + QStringLiteral("  ") + Signature);
        row += 2;
    }
    app->Set_Title(QStringLiteral("Накопительная ведомость за ") + helpers::Date_Str(month, false, false) + QLatin1Char(' ') + QString::number(year), &f);
}

void Preview_Month_Statement(const store::MonthIssues& m, int year, int month, const QString& pointName)
{
    const QString title = QStringLiteral("Накопительная ведомость");
    if (m.products.isEmpty())
        return void(prompts::message(QStringLiteral("За этот месяц со склада ничего не выдано по меню-требованиям."), title, prompts::Icon::Information, prompts::Ok));
    if (!QFileInfo(requisitionTemplate()).isFile())
        return prompts::Err_Msg(QStringLiteral("Нет шаблона требования ") + requisitionTemplate(), QStringLiteral("frmStore"), QStringLiteral("Month"), 0);
    if (!Start_Office()) return;
    writeMonthStatement(Application(), m, year, month, monthHeader(pointName, m.store));
    if (Application()) Application()->Visible();
}

bool Month_Statement_To_File(const store::MonthIssues& m, int year, int month, const QString& pointName, const QString& file, QString* why)
{
    if (m.products.isEmpty()) return *why = QStringLiteral("за месяц ничего не выдано"), false;
    if (!QFileInfo(requisitionTemplate()).isFile()) return *why = QStringLiteral("нет шаблона требования ") + requisitionTemplate(), false;
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    writeMonthStatement(app, m, year, month, monthHeader(pointName, m.store));
    Failure f;
    const bool ok = app->Save_As(file, &f);
    if (!ok) *why = f.description;
    app->Discard();
    return ok;
}

StoreTable Balances_Table(const QList<store::Balance>& balances, const QString& storeName, const QDate& at)
{
    StoreTable t{QStringLiteral("Остатки продуктов на складе"),
                 {settings::keys::Name_Org.get().trimmed(), QStringLiteral("Склад: ") + storeName,
                  QStringLiteral("на ") + at.toString(QStringLiteral("dd.MM.yyyy")) +
                      (store::Valuation() == store::Method::Fifo ? QStringLiteral(", оценка по ФИФО") : QStringLiteral(", оценка по средней себестоимости"))},
                 {QStringLiteral("№"), QStringLiteral("Продукт"), QStringLiteral("Код"), QStringLiteral("Ед. изм."), QStringLiteral("Остаток"),
                  QStringLiteral("Стоимость, руб")},
                 {QString(), QString(), QString(), QString(), QStringLiteral("0.000"), QStringLiteral("0.00")},
                 {},
                 {}};
    double value = 0;
    int n = 0;
    for (const store::Balance& b : balances) {
        t.rows.append({++n, b.name, QString::number(b.kod), b.unit, b.qty, b.value});
        value += b.value;
    }
    t.totals = {QString(), QStringLiteral("Итого"), QString(), QString(), QString(), Kopecks(value)};
    return t;
}

StoreTable Movement_Table(const QList<store::Entry>& entries, const QString& storeName, const QString& product, const QString& unit)
{
    StoreTable t{QStringLiteral("Движение продукта «") + product + QStringLiteral("», ") + unit,
                 {settings::keys::Name_Org.get().trimmed(), QStringLiteral("Склад: ") + storeName,
                  entries.isEmpty() ? QString()
                                    : QStringLiteral("с ") + entries.first().date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") +
                                          entries.last().date.toString(QStringLiteral("dd.MM.yyyy"))},
                 {QStringLiteral("Дата"), QStringLiteral("Документ"), QStringLiteral("Количество"), QStringLiteral("Сумма, руб"), QStringLiteral("Остаток"),
                  QStringLiteral("Стоимость остатка, руб"), QStringLiteral("Примечание")},
                 {QString(), QString(), QStringLiteral("0.000"), QStringLiteral("0.00"), QStringLiteral("0.000"), QStringLiteral("0.00"), QString()},
                 {},
                 {}};
    for (int i = 0; i < entries.size(); ++i) {
        const store::Entry& e = entries[i];
        const bool brought = i == 0 && e.qty == 0 && e.value == 0;
        t.rows.append({e.date.toString(QStringLiteral("dd.MM.yyyy")), e.document, brought ? QVariant(QString()) : QVariant(e.qty),
                       brought ? QVariant(QString()) : QVariant(e.value), e.balance, e.balanceValue, e.note});
    }
    return t;
}

void writeStoreTable(Spreadsheet* app, const StoreTable& t)
{
    Failure f;
    const Check check = [&](bool ok) {
        if (!ok) told(f.description);
    };
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    check(app->Open(requisitionTemplate(), &f));
    check(app->Cells_Value(1, QStringLiteral("1"), t.title, &f));
    check(app->Cells_Bold(1, QStringLiteral("1"), true, &f));
    int row = 2;
    for (const QString& line : t.heading)
        if (!line.isEmpty()) check(app->Cells_Value(row++, QStringLiteral("1"), line, &f));
    ++row;
    QVariantList head;
    for (const QString& c : t.captions) head.append(c);
    QList<QVariantList> all{head};
    all += t.rows;
    if (!t.totals.isEmpty()) all.append(t.totals);
    check(app->Cells_Block(row, 1, all, &f));
    for (int c = 0; c < t.captions.size(); ++c) check(app->Cells_Bold(row, QString::number(c + 1), true, &f));
    for (int r = 1; r < all.size(); ++r)
        for (int c = 0; c < t.formats.size(); ++c)
            if (!t.formats[c].isEmpty()) check(app->Cells_Format(row + r, QString::number(c + 1), t.formats[c], &f));
    app->Set_Title(t.title, &f);
}

void Preview_Store_Table(const StoreTable& t)
{
    if (!QFileInfo(requisitionTemplate()).isFile())
        return prompts::Err_Msg(QStringLiteral("Нет шаблона требования ") + requisitionTemplate(), QStringLiteral("frmStore"), QStringLiteral("Report"), 0);
    if (!Start_Office()) return;
    writeStoreTable(Application(), t);
    if (Application()) Application()->Visible();
}

bool Store_Table_To_File(const StoreTable& t, const QString& file, QString* why)
{
    if (!QFileInfo(requisitionTemplate()).isFile()) return *why = QStringLiteral("нет шаблона требования ") + requisitionTemplate(), false;
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    writeStoreTable(app, t);
    Failure f;
    const bool ok = app->Save_As(file, &f);
    if (!ok) *why = f.description;
    app->Discard();
    return ok;
}

RequisitionForm Preferred_Requisition_Form()
{
    return settings::keys::RequisitionForm.get().trimmed() == QLatin1String("1") ? RequisitionForm::Store : RequisitionForm::Budget;
}

double Actual_Total(const requisition::Requisition& r, const RequisitionHeader& h)
{
    double t = 0;
    for (int p = 0; p < r.products.size(); ++p) t += Kopecks(r.products[p].printedQuantity() * h.prices.value(p, r.products[p].printedPrice()));
    return Kopecks(t);
}

RequisitionHeader Requisition_Header(const requisition::Requisition& r)
{
    const qint32 st = store::Store_Of(r.point);
    RequisitionHeader h = monthHeader(r.pointName, st);
    const QString key = store::Requisition_Issue(r, st, QString()).key;
    h.number = store::Requisition_Number(st, r.date, key);
    h.posted = store::Posted(st, key);
    // One issue, one cost: once posted, what the store's valuation took; before, the menu's prices.
    const QHash<qint32, store::Issued> issued = h.posted ? store::Issue_Values(st, key) : QHash<qint32, store::Issued>();
    QList<double> menuPrices;
    for (const requisition::Product& p : r.products) {
        menuPrices.append(p.printedPrice());
        const store::Issued i = issued.value(p.kod);
        h.prices.append(p.kod > 0 && i.qty > 0 ? Kopecks(i.value / i.qty) : p.printedPrice());
    }
    h.pricesSaid = h.posted ? QStringLiteral("Фактическая стоимость — по оценке склада (") +
                                  (store::Valuation() == store::Method::Fifo ? QStringLiteral("ФИФО") : QStringLiteral("по средней себестоимости")) +
                                  QStringLiteral("), требование проведено; плановая — по ценам меню")
                            : QStringLiteral("Стоимость — по ценам меню: требование не проведено по складу");
    const QList<double> actual = portionCosts(r, h.prices), planned = portionCosts(r, menuPrices);

    // The day's groups and the dishes each eats: its variant's; a single group with no variant
    // of its own eats every dish.
    const QList<eaters::DayGroup> groups = eaters::Day_Groups(r.date, r.point);
    int withVariant = 0;
    for (const eaters::DayGroup& g : groups) withVariant += g.variant.isEmpty() ? 0 : 1;
    const auto eats = [&](const eaters::DayGroup& g, const requisition::Dish& d) {
        return g.variant.isEmpty() ? groups.size() == 1 && withVariant == 0 : d.variantName == g.variant;
    };
    QHash<int, int> eatersByDish;
    QList<double> raw, rawPlanned;
    QList<bool> known;
    for (const eaters::DayGroup& g : groups) {
        double cost = 0, plan = 0;
        bool any = false;
        for (int i = 0; i < r.dishes.size(); ++i) {
            if (!eats(g, r.dishes[i])) continue;
            any = true;
            eatersByDish[i] += g.eaters;
            h.staffByDish[i] += g.staff;
            cost += g.eaters * actual[i];
            plan += g.eaters * planned[i];
        }
        h.staff += any ? g.staff : 0;
        raw.append(cost);
        rawPlanned.append(plan);
        known.append(any);
    }
    double staffRaw = 0;
    for (auto it = h.staffByDish.begin(); it != h.staffByDish.end(); ++it) staffRaw += it.value() * actual[it.key()];
    // Where every dish's portions are its eaters and staff, the rows share the total out to the
    // kopeck; else each row is its own cost and the difference is said.
    bool matches = !eatersByDish.isEmpty();
    for (int i = 0; i < r.dishes.size(); ++i) {
        const requisition::Dish& d = r.dishes[i];
        const int given = eatersByDish.value(i) + h.staffByDish.value(i);
        if (!eatersByDish.contains(i)) {
            if (d.portions > 0) matches = false;
            continue;
        }
        if (d.portions != given) {
            matches = false;
            h.remarks.append(QStringLiteral("Порций блюда «") + d.name + QStringLiteral("» (") + d.variantName + QStringLiteral(") ") +
                             QString::number(qMax(d.portions, 0)) + QStringLiteral(", а довольствующихся и персонала на нём ") + QString::number(given) +
                             QStringLiteral(": стоимость групп посчитана по числу довольствующихся."));
        }
    }
    QList<double> rows = raw;
    rows.append(staffRaw);
    if (matches) rows = sharedOut(rows, Actual_Total(r, h));
    else
        for (double& v : rows) v = Kopecks(v);
    for (int k = 0; k < groups.size(); ++k) {
        const eaters::DayGroup& g = groups[k];
        EaterRow e{g.group, g.plannedDay, g.eaters, g.staff, rows[k], known[k]};
        // No planned cost given: the menu's, for one eater.
        if (e.plannedDay <= 0 && known[k] && g.eaters > 0) e.plannedDay = Kopecks(rawPlanned[k] / g.eaters);
        h.eaters.append(e);
    }
    h.staffActual = rows.last();
    return h;
}

double Per_Portion_Shown(const requisition::Product& p, int dish)
{
    const double q = p.perPortion.value(dish);
    return smallUnit(p.unit) ? std::round(q * 1000 * 100) / 100 : thousandths(q);
}

QString requisitionTemplate() { return paths().templateFile(QStringLiteral("req.xlt")); }

void writeRequisition(Spreadsheet* app, const requisition::Requisition& r, const RequisitionHeader& h, RequisitionForm form)
{
    Failure f;
    const Check check = [&](bool ok) {
        if (!ok) told(f.description);
    };
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    check(app->Open(requisitionTemplate(), &f));
    check(app->Name_Sheet(form == RequisitionForm::Budget ? QStringLiteral("0504202") : QStringLiteral("Требование"), &f));
    if (form == RequisitionForm::Budget) writeBudget(app, r, h, check);
    else writeStore(app, r, h, check);
    app->Set_Title(QStringLiteral("Меню-требование на ") + r.date.toString(QStringLiteral("dd.MM.yyyy")), &f);
}

namespace {
// Why no document can be made of r; empty when one can.
QString refusal(const requisition::Requisition& r)
{
    if (!r.failure.isEmpty()) return QStringLiteral("не прочитаны продукты и цены: ") + r.failure;
    if (r.dishes.isEmpty()) return QStringLiteral("в меню нет блюд");
    if (r.withoutPortions.size() == r.dishes.size()) return QStringLiteral("ни у одного блюда не заданы порции");
    for (const requisition::Dish& d : r.dishes)
        if (d.portions > limits::Portions())
            return QStringLiteral("у блюда «") + d.name + QStringLiteral("» ") + limits::Beyond(QStringLiteral("порций"), double(limits::Portions())) +
                   QStringLiteral(" (настройка MaxPortions раздела [Calc])");
    QString wrong;
    eaters::Day_Groups(r.date, r.point, &wrong);
    return wrong;
}
} // namespace

void Preview_Requisition(const requisition::Requisition& r, std::optional<RequisitionForm> form)
{
    const QString title = QStringLiteral("Меню-требование");
    if (const QString why = refusal(r); !why.isEmpty())
        return void(prompts::message(QStringLiteral("Требование не составлено: ") + why + QLatin1Char('.'), title, prompts::Icon::Warning, prompts::Ok));
    if (!QFileInfo(requisitionTemplate()).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона требования ") + requisitionTemplate(), QStringLiteral("frmMenu"), QStringLiteral("Requisition"), 0);
        return;
    }
    if (!Start_Office()) return;
    Spreadsheet* app = Application();
    writeRequisition(app, r, Requisition_Header(r), form.value_or(Preferred_Requisition_Form()));
    if (app) app->Visible();
}

bool Requisition_To_File(const requisition::Requisition& r, const QString& file, QString* why, std::optional<RequisitionForm> form)
{
    if (const QString no = refusal(r); !no.isEmpty()) return *why = no, false;
    if (!QFileInfo(requisitionTemplate()).isFile()) return *why = QStringLiteral("нет шаблона требования ") + requisitionTemplate(), false;
    Spreadsheet* app = Application();
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    writeRequisition(app, r, Requisition_Header(r), form.value_or(Preferred_Requisition_Form()));
    Failure f;
    const bool ok = app->Save_As(file, &f);
    if (!ok) *why = f.description;
    app->Discard();
    return ok;
}

bool Requisition_To_Csv(const requisition::Requisition& r, const QString& file, QString* why)
{
    if (const QString no = refusal(r); !no.isEmpty()) return *why = no, false;
    const auto number = [](double v, int decimals) { return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(',')); };
    const auto cell = [](QString t) {
        if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
            t = QLatin1Char('"') + t.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
        return t;
    };
    QStringList lines{QStringLiteral("Код;Наименование;Единица измерения;Количество;Цена, руб;Сумма, руб")};
    for (const requisition::Product& p : r.products)
        if (p.printedQuantity() != 0)
            lines.append(QStringList{codeText(p), cell(p.name), cell(p.unit), number(p.printedQuantity(), 3), number(p.printedPrice(), 2), number(p.sum(), 2)}.join(
            QLatin1Char(';')));
    lines.append(QStringLiteral(";Итого;;;;") + number(r.total(), 2));
    // Written whole or not at all: a half-written file for the store is worse than none.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return *why = out.errorString(), false;
    out.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!out.commit()) return *why = out.errorString(), false;
    return true;
}

} // namespace docs
