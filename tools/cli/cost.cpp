// cost: one dish costed as the menu window costs it, registered unless --dry-run.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/app/limits.h"
#include "core/costing/costing.h"
#include "core/costing/recipes.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/model/menu_structures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

// Resolves base, point, day, output and dish first, throwing Refused on a bad one, so nothing is
// costed or registered until the arguments hold. The dish is then added to an empty temporary
// Menu, and the result is read back from that menu and written as JSON or as text.
int Cost(const Args& a)
{
    const bool byName = a.has(QStringLiteral("dish")), byCode = a.has(QStringLiteral("code"));
    // Equal values mean that both options were given or neither was, and one test refuses both
    // cases.
    if (byName == byCode) throw Refused{QStringLiteral("нужен один из параметров --dish (название) или --code (номер рецептуры)")};
    const QString baseText = a.value(QStringLiteral("base")).trimmed();
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    std::optional<recipes::DishBase> base;
    // A base may be named by its title or its table name, ignoring case. The loop does not stop at
    // a match, so if several bases fit, the last one is used.
    for (const recipes::DishBase& b : bases)
        if (b.title.compare(baseText, Qt::CaseInsensitive) == 0 || b.table.compare(baseText, Qt::CaseInsensitive) == 0) base = b;
    // The only base is assumed just when --base is blank. A mistyped name is still refused rather
    // than replaced by it.
    if (!base && bases.size() == 1 && baseText.isEmpty()) base = bases.first();
    if (!base) {
        QStringList titles;
        for (const recipes::DishBase& b : bases) titles.append(QStringLiteral("«") + b.title + QStringLiteral("»"));
        throw Refused{(baseText.isEmpty() ? QStringLiteral("нужен параметр --base") : QStringLiteral("нет базы рецептур «") + baseText + QStringLiteral("»")) +
                      QStringLiteral("; есть: ") + titles.join(QStringLiteral(", "))};
    }
    const lists::Point point = *pointOf(a, true);
    const QDate day = a.has(QStringLiteral("date")) ? dateOf(a, QStringLiteral("date")) : QDate::currentDate();
    // Stays 0 only when --output is absent, because a given value must be above zero.
    // Add_Bludo_To_Menu can thus tell the two apart.
    double output = 0;
    if (a.has(QStringLiteral("output"))) {
        bool ok = false;
        output = helpers::Typed_Num(a.value(QStringLiteral("output")), &ok);
        if (!ok || output <= 0) throw Refused{QStringLiteral("выход --output должен быть числом граммов больше нуля: ") + a.value(QStringLiteral("output"))};
        if (output > limits::Output_Grams())
            throw Refused{QStringLiteral("--output: ") + limits::Beyond(QStringLiteral("выход"), limits::Output_Grams(), QStringLiteral("г")) +
                          QStringLiteral(" (настройка MaxOutput раздела [Calc])")};
    }
    QString name;
    if (byName) {
        const QString wanted = a.value(QStringLiteral("dish")).trimmed();
        // Both names are folded before comparison, but the name kept is the one from the base, so
        // the later call gets the base's own spelling.
        for (const recipes::Listed& d : recipes::Dish_List(base->table))
            if (helpers::Folded_Name(d.name) == helpers::Folded_Name(wanted)) name = d.name;
        if (name.isEmpty()) throw Refused{QStringLiteral("в базе «") + base->title + QStringLiteral("» нет блюда «") + wanted + QStringLiteral("»")};
    } else {
        const QString wanted = a.value(QStringLiteral("code")).trimmed();
        // Unlike names, codes are gathered in full: a code shared by two dishes is refused with
        // both names listed, instead of costing whichever came first.
        QStringList found;
        for (const recipes::Dish& d : recipes::Read_Dishes(base->table))
            if (d.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) found.append(d.name);
        if (found.isEmpty()) throw Refused{QStringLiteral("в базе «") + base->title + QStringLiteral("» нет рецептуры № ") + wanted};
        if (found.size() > 1)
            throw Refused{QStringLiteral("рецептура № ") + wanted + QStringLiteral(" у нескольких блюд: ") + found.join(QStringLiteral(", ")) +
                          QStringLiteral("; укажите --dish")};
        name = found.first();
    }

    const bool dry = a.has(QStringLiteral("dry-run"));
    // Seasonal values are those of the day's month.
    setCostingMonth(day.month());
    Menu menu;
    // The last argument is what --dry-run turns off: with !dry false the dish is costed without
    // being entered in the register. The dish lands in ration 1, from which it is read below.
    Add_Bludo_To_Menu(menu, name, base->table, output, 1, point.id, {}, !dry);
    setCostingMonth(0);
    const colBludo& entries = menu.rations.ration(1).bludo();
    // The costing call's own result is not looked at; an empty ration is the sign that it failed.
    // The exit code then depends on the mode: BadArguments for a dry run, NoBase when the register
    // was to be written.
    if (entries.Count() == 0) {
        err(QStringLiteral("Блюдо «") + name + QStringLiteral("» не посчитано"));
        return dry ? BadArguments : NoBase;
    }
    const clsProds& dish = entries.Item(1)->prods();
    // The dish entry and its ingredient lines are held apart in the menu; the dish's ID is the key
    // that joins them.
    const colBludo& lines = menu.lines.at(dish.ID.toInt());
    const docs::PrintedCard printed = docs::Printed_Card(lines, dish.SV);
    // Adds the line costs as they are and passes only the total through Kopecks at output, so the
    // printed total may differ slightly from the sum of the printed lines.
    double raw = 0;
    for (const BludoRef& l : lines) raw += l->prods().En;
    // The register numbers are taken from the first ingredient line. Item counts from 1, and a
    // dish without lines leaves this null, which both output forms check.
    const clsProds* first = lines.Count() > 0 ? &lines.Item(1)->prods() : nullptr;
    if (a.has(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const BludoRef& l : lines) {
            const clsProds& p = l->prods();
            rows.append(QJsonObject{{"code", p.Kod.toString().trimmed()}, {"name", p.FullName}, {"gross_kg", p.Brutto}, {"net_kg", p.Netto}, {"cost", p.En}});
        }
        QJsonObject o{{"dish", name},
                      {"base", base->title},
                      {"code", dish.ID_Price},
                      {"output", dish.out},
                      {"point", QJsonObject{{"id", point.id}, {"name", point.name}}},
                      {"date", day.toString(Qt::ISODate)},
                      {"lines", rows},
                      {"cost", docs::Kopecks(raw)},
                      {"price", printed.sale},
                      {"unpriced", printed.unpriced}};
        // The key is present in every result, so a reader can test it for null: that is its value
        // after a dry run and for a dish without lines.
        if (dry || !first) o.insert("register", QJsonValue::Null);
        else o.insert("register", QJsonObject{{"card", first->Num_Norm.toInt()}, {"costing", first->Num_In_Base}, {"row", first->ID_MB}});
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        out(name + QStringLiteral(" («") + base->title + QStringLiteral("»), выход ") + dish.out + QStringLiteral(" г, «") + point.name + QStringLiteral("», ") +
            day.toString(QStringLiteral("dd.MM.yyyy")));
        for (const BludoRef& l : lines) {
            const clsProds& p = l->prods();
            out(QStringLiteral("  ") + p.FullName + QStringLiteral("\tбрутто ") + helpers::Fixed_Text(p.Brutto, 3) + QStringLiteral(" кг\tнетто ") +
                helpers::Fixed_Text(p.Netto, 3) + QStringLiteral(" кг\t") + money(p.En));
        }
        out(QStringLiteral("Стоимость сырья: ") + money(docs::Kopecks(raw)));
        // The remark in brackets appears only when unpriced is not zero, and warns that the price
        // is incomplete. JSON gives the same figure as a separate field.
        out(QStringLiteral("Цена: ") + money(printed.sale) +
            (printed.unpriced ? QStringLiteral(" (") + docs::Incomplete_Price(printed.unpriced) + QStringLiteral(")") : QString()));
        if (dry) out(QStringLiteral("Пробный расчёт: в реестр калькуляций не записан"));
        else if (first)
            out(QStringLiteral("Карточка № ") + first->Num_Norm + QStringLiteral(", калькуляция ") + QString::number(first->Num_In_Base) +
                QStringLiteral(", строка реестра ") + QString::number(first->ID_MB));
    }
    return Done;
}

} // namespace cli
