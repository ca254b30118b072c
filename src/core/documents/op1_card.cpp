#include "core/documents/op1_card.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/data/connection_layer.h"
#include "core/data/schema.h"
#include "core/costing/recipes.h"
#include "core/documents/card_sums.h"
#include "core/app/spreadsheet.h"

#include <QFileInfo>

#include <cmath>

using namespace db;

namespace docs {


namespace {
constexpr int MaxGroups = 6;

QString productKey(const QVariant& code, const QString& name)
{
    const QString c = code.toString().trimmed();
    return c.isEmpty() || c == QLatin1String("0") ? QStringLiteral("name:") + name : c;
}

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The kopecks a price shows: two groups of the same prices are one.
bool samePrices(const Op1Group& a, const Op1Group& b)
{
    if (a.lines.size() != b.lines.size()) return false;
    for (auto it = a.lines.begin(); it != a.lines.end(); ++it) {
        auto other = b.lines.find(it.key());
        if (other == b.lines.end() || std::llround(it->price * 100) != std::llround(other->price * 100)) return false;
    }
    return true;
}

// A line as printed, by the one rule of the documents.
Op1Group::Line lineOf(double brutto, double cost)
{
    const PrintedLine p = Printed_Line(brutto, cost);
    Op1Group::Line l;
    l.norm = p.norm;
    l.price = p.price;
    l.sum = p.sum;
    return l;
}
} // namespace

double Op1Group::total() const
{
    double t = 0;
    for (const Line& l : lines) t += l.sum;
    return Kopecks(t);
}

double Op1Group::sale() const { return Kopecks(total() / 100 * (markup + 100) / 100); }

QString groupCaption(const Op1Group& g)
{
    // A costing the register does not know (a menu saved before it was kept) has no number.
    QString text = QStringLiteral("N ") + (g.costing > 0 ? QString::number(g.costing) : QStringLiteral("__")) + QStringLiteral(" от ");
    if (!g.date.isValid()) return text + QStringLiteral("«__» ______ г.");
    return text + QStringLiteral("«") + g.date.toString(QStringLiteral("dd")) + QStringLiteral("» ") +
           helpers::Date_Str(g.date.month(), false, true) + QLatin1Char(' ') + g.date.toString(QStringLiteral("yyyy")) + QStringLiteral(" г.");
}

Op1Card Op1_History(const CardInput& input)
{
    Op1Card card;
    static const colBludo none;
    const colBludo& lines = input.lines ? *input.lines : none;
    clsProds first;
    if (lines.Count() > 0) first = lines.Item(1)->prods();
    card.dish = first.NameND;
    card.cardNumber = first.Num_Norm;
    card.recipeNumber = input.recipeNumber;
    card.date = input.date;

    // The costing shown now, from its lines.
    Op1Group now;
    now.costing = first.Num_In_Base;
    now.markup = input.markup;
    now.out = first.out;
    QList<Op1Product> newest;
    QHash<QString, QPair<double, double>> raw; // a product's lines together: gross and cost
    for (const BludoRef& b : lines) {
        const clsProds& l = b->prods();
        const QString key = productKey(l.Kod, l.FullName);
        if (!raw.contains(key)) {
            QString code = l.Kod.toString().trimmed();
            // A semi-finished line names no product: its dish's own number, or nothing.
            if (code.isEmpty() || code == QLatin1String("0")) code = recipes::Semi_Finished_Number(l.Oform, l.FullName);
            newest.append({key, l.FullName, code});
        }
        raw[key].first += l.Brutto;
        raw[key].second += l.En;
        if (l.En == 0) ++now.unpriced;
    }
    for (auto it = raw.begin(); it != raw.end(); ++it) now.lines.insert(it.key(), lineOf(it->first, it->second));

    // The earlier costings of the card, each from the first saved menu that holds it.
    QList<Op1Group> earlier;
    QList<Op1Product> older;
    bool ok = false;
    const int cardNumber = card.cardNumber.toInt(&ok);
    const QString registerTable = QString::fromUtf8(schema::RegisterTable);
    Select_DB(db::Base::Costing);
    if (ok && tbExist(registerTable)) {
        Open_Query(QStringLiteral("SELECT ") + Q(QStringLiteral("Код")) + QStringLiteral(" AS r, ") + Q(QStringLiteral("Дата")) + QStringLiteral(" AS d, ") +
                       Q(QStringLiteral("Код_Калькуляции")) + QStringLiteral(" AS c FROM ") + Q(registerTable) + QStringLiteral(" WHERE ") +
                       Q(QStringLiteral("Код_Карты")) + QStringLiteral(" = ? ORDER BY ") + Q(QStringLiteral("Код_Калькуляции")),
                   {cardNumber});
        struct Costing {
            qint64 row;
            QDate date;
            int number;
        };
        QList<Costing> costings;
        for (int i = 0, n = Rec_Count(); i < n; ++i) {
            Move_To(i + 1, 1);
            costings.append({Fld(QStringLiteral("r")).toLongLong(), dateOf(Fld(QStringLiteral("d"))), Fld(QStringLiteral("c")).toInt()});
        }
        for (const Costing& c : costings) {
            if (c.number == now.costing) now.date = c.date;
            if (c.number >= now.costing) continue;
            Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbMenu) + QStringLiteral(" WHERE ") + Q(QStringLiteral("Реестр_Код")) +
                           QStringLiteral(" = ? ORDER BY \"ID\""),
                       {c.row});
            const int n = Rec_Count();
            if (n < 1) continue; // costed, never saved: nothing to show of it
            Op1Group g;
            g.costing = c.number;
            g.date = c.date;
            QString menu;
            for (int i = 0; i < n; ++i) {
                Move_To(i + 1, 1);
                const QString which = Fld(QStringLiteral("Date")).toString() + QChar(0x1f) + Fld(QStringLiteral("ID_Real")).toString() + QChar(0x1f) +
                                      Fld(QStringLiteral("NameMenu")).toString();
                if (i == 0) {
                    menu = which;
                    g.markup = Fld(QStringLiteral("Kol")).toDouble();
                    g.out = helpers::Num_Text(Fld(QStringLiteral("Out")).toDouble());
                } else if (which != menu) {
                    break; // the same costing saved again in another menu
                }
                const QString name = Fld(QStringLiteral("FN")).toString();
                const QVariant code = Fld(QStringLiteral("KodProd"));
                const QString key = productKey(code, name);
                if (g.lines.contains(key)) break; // the same dish twice in one menu: its first entry
                g.lines.insert(key, lineOf(Fld(QStringLiteral("Brutto")).toDouble(), Fld(QStringLiteral("Price")).toDouble()));
                if (!now.lines.contains(key)) {
                    bool listed = false;
                    for (const Op1Product& p : older) listed = listed || p.key == key;
                    if (!listed) older.append({key, name, code.toString()});
                }
            }
            earlier.append(g);
        }
    }

    for (Op1Product& p : older)
        if (p.code.trimmed().isEmpty() || p.code.trimmed() == QLatin1String("0")) p.code = recipes::Semi_Finished_Number(QString(), p.name);
    if (!now.date.isValid()) now.date = input.date; // not in the register: the menu's day
    // A costing at the prices of the one before it opens no group.
    for (const Op1Group& g : earlier)
        if (card.groups.isEmpty() || !samePrices(card.groups.last(), g)) card.groups.append(g);
    if (!card.groups.isEmpty() && samePrices(card.groups.last(), now)) card.groups.removeLast();
    card.groups.append(now);
    while (card.groups.size() > MaxGroups) card.groups.removeFirst();

    // The card is dated by its last entry, its newest costing: never before any of its groups.
    card.date = QDate();
    for (const Op1Group& g : card.groups)
        if (g.date.isValid() && (!card.date.isValid() || g.date > card.date)) card.date = g.date;
    if (!card.date.isValid()) card.date = input.date;

    // The products of the groups shown: the newest costing's first.
    card.products = newest;
    for (const Op1Product& p : older)
        for (const Op1Group& g : card.groups)
            if (g.lines.contains(p.key)) {
                card.products.append(p);
                break;
            }
    return card;
}

Op1Layout readOp1Layout()
{
    using namespace settings::keys;
    const auto number = Layout_Number;
    Op1Layout l;
    l.orgCell = Op1OrgCell.get();
    l.departmentCell = Op1DepartmentCell.get();
    l.okpoCell = Op1OkpoCell.get();
    l.okdpCell = Op1OkdpCell.get();
    l.dishCell = Op1DishCell.get();
    l.recipeCell = Op1RecipeCell.get();
    l.numberCell = Op1NumberCell.get();
    l.dateCell = Op1DateCell.get();
    l.groupRow = number(Op1GroupRow, 15);
    l.headRow = number(Op1HeadRow, 17);
    l.firstGroupColumn = number(Op1FirstGroupCol, 4);
    l.total = Op1Total.get();
    l.markup = Op1Markup.get();
    l.sale = Op1Sale.get();
    l.out = Op1Out.get();
    l.signatures[0] = Op1Sign1.get();
    l.signatures[1] = Op1Sign2.get();
    l.signatures[2] = Op1Sign3.get();
    l.names[0] = Op1Name1.get().trimmed();
    l.names[1] = Op1Name2.get().trimmed();
    l.names[2] = Op1Name3.get().trimmed();
    l.organisation = Name_Org.get();
    l.department = Department.get().isEmpty() ? Name_Pop.get() : Department.get();
    l.okpo = OKPO.get();
    l.okdp = OKDP.get();
    return l;
}

void writeOp1(Spreadsheet* app, const Op1Layout& l, const Op1Card& card, const CardInput& input)
{
    Failure f;
    auto check = [&](bool ok) {
        if (!ok) told(f.description);
    };
    const QString file = paths().templateFile(QStringLiteral("op1.xlt"));
    if (!QFileInfo(file).isFile()) {
        prompts::Err_Msg(QStringLiteral("Нет шаблона карточки ОП-1 ") + file, QStringLiteral("frmMenu"), QStringLiteral("Preview_Calc"), 0);
        return;
    }
    if (!app) return told(QStringLiteral("не запущена программа для таблиц"));
    if (input.addSheet) check(app->Add_Sheet(file, input.sheet, &f));
    else {
        check(app->Open(file, &f));
        if (!input.sheet.isEmpty()) check(app->Name_Sheet(input.sheet, &f));
    }

    // The header: organisation, codes, dish, card number and date.
    const QList<QPair<QString, QVariant>> header{{l.orgCell, l.organisation},       {l.departmentCell, l.department},
                                                 {l.okpoCell, l.okpo},               {l.okdpCell, l.okdp},
                                                 {l.dishCell, card.dish},            {l.recipeCell, card.recipeNumber},
                                                 {l.numberCell, card.cardNumber},    {l.dateCell, card.date.toString(QStringLiteral("dd.MM.yyyy"))}};
    for (const auto& [cell, value] : header)
        if (!cell.trimmed().isEmpty() && !value.toString().isEmpty()) check(app->Range_Value(cell, value, &f));

    // The groups' captions, then a row per product: number, name, code, and norm, price and
    // sum under each group that has the product.
    const int groups = int(card.groups.size());
    for (int g = 0; g < groups; ++g) check(app->Cells_Value(l.groupRow, QString::number(l.firstGroupColumn + 3 * g), groupCaption(card.groups[g]), &f));
    // The groups not taken keep no number of their own, which could be taken for a costing's.
    for (int g = groups; g < MaxGroups; ++g)
        check(app->Cells_Value(l.groupRow, QString::number(l.firstGroupColumn + 3 * g), QStringLiteral("N __ от «__» ______ г."), &f));
    QList<QVariantList> block;
    for (int i = 0; i < card.products.size(); ++i) {
        const Op1Product& p = card.products[i];
        QVariantList row{i + 1, p.name, p.code};
        for (int c = 3; c < l.firstGroupColumn - 1; ++c) row.append(QVariant()); // columns the template keeps
        for (const Op1Group& g : card.groups) {
            const auto it = g.lines.find(p.key);
            if (it == g.lines.end()) row << QVariant() << QVariant() << QVariant();
            else row << it->norm << it->price << it->sum;
        }
        block.append(row);
    }
    const int first = l.headRow + 1;
    if (!block.isEmpty()) check(app->Cells_Block(first, 1, block, &f));
    const int n = int(card.products.size());
    for (int g = 0; g < groups; ++g) {
        const int c = l.firstGroupColumn + 3 * g;
        for (int r = first; r < first + n; ++r) {
            check(app->Cells_Format(r, QString::number(c), QStringLiteral("0.000"), &f));
            check(app->Cells_Format(r, QString::number(c + 1), QStringLiteral("0.00"), &f));
            check(app->Cells_Format(r, QString::number(c + 2), QStringLiteral("0.00"), &f));
        }
    }
    if (n > 0 && groups > 0) {
        const QString from = app->Cells_Address(first, QStringLiteral("1"), &f);
        const QString to = app->Cells_Address(first + n - 1, QString::number(l.firstGroupColumn + 3 * groups - 1), &f);
        if (!from.isEmpty() && !to.isEmpty() && app->Select(from + QLatin1Char(':') + to, &f)) {
            check(app->Border_Outline(&f));
            app->Border_Rows(&f);
        }
    }

    // The totals per group: the set for 100 dishes, the markup, the sale price, the output.
    int r = first + n;
    auto totals = [&](const QString& caption, const std::function<QVariant(const Op1Group&)>& value, const QString& format) {
        check(app->Cells_Value(r, QStringLiteral("2"), caption, &f));
        check(app->Cells_Bold(r, QStringLiteral("2"), true, &f));
        for (int g = 0; g < groups; ++g) {
            const QString c = QString::number(l.firstGroupColumn + 3 * g + 2);
            check(app->Cells_Value(r, c, value(card.groups[g]), &f));
            if (!format.isEmpty()) check(app->Cells_Format(r, c, format, &f));
            check(app->Cells_Bold(r, c, true, &f));
        }
        ++r;
    };
    const int firstTotal = r;
    totals(l.total, [](const Op1Group& g) { return g.total(); }, QStringLiteral("0.00"));
    totals(l.markup, [](const Op1Group& g) { return g.markup; }, QStringLiteral("0.##"));
    const int unpriced = card.groups.isEmpty() ? 0 : card.groups.last().unpriced;
    totals(unpriced > 0 ? l.sale + QStringLiteral(" (") + Incomplete_Price(unpriced) + QLatin1Char(')') : l.sale,
           [](const Op1Group& g) { return g.sale(); }, QStringLiteral("0.00"));
    // The output in grams, a number ("150/10" is 160).
    totals(l.out, [](const Op1Group& g) {
        bool ok = false;
        const double grams = helpers::Sum_Out(g.out, &ok);
        return ok ? QVariant(grams) : QVariant(QStringLiteral("=\"") + g.out + QLatin1Char('"'));
    }, QStringLiteral("0"));
    // Every figure whole ("###" is what a column too narrow prints) and every caption whole,
    // in lines where it is longer than its column.
    for (int t = firstTotal; t < r; ++t) check(app->Cells_Wrap(t, QStringLiteral("2"), true, &f));
    for (int t = first; t < first + n; ++t) check(app->Cells_Wrap(t, QStringLiteral("2"), true, &f));
    check(app->Fit_Rows(first, r - 1, &f));
    for (int g = 0; g < groups; ++g) check(app->Widen_To_Fit(l.firstGroupColumn + 3 * g + 1, l.firstGroupColumn + 3 * g + 2, &f));
    // The signatures of each costing under its group: the role and the name decoded in the
    // first columns, a line to sign on in every group shown.
    r += 1;
    for (int s = 0; s < 3; ++s) {
        const QString name = l.names[s].isEmpty() ? QStringLiteral("________________ (расшифровка подписи)") : l.names[s];
        check(app->Cells_Value(r, QStringLiteral("2"), l.signatures[s] + QStringLiteral("  ") + name, &f));
        for (int g = 0; g < groups; ++g)
            check(app->Cells_Value(r, QString::number(l.firstGroupColumn + 3 * g), QStringLiteral("__________ (подпись)"), &f));
        r += 2;
    }
    if (input.show) app->Visible();
}

} // namespace docs
