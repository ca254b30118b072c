#include "cli.h"

#include "core/app/helpers.h"
#include "core/app/limits.h"
#include "core/store/ledger.h"
#include "core/store/requisition.h"
#include "core/store/requisition_document.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/start/open.h"
#include "core/start/startup.h"
#include "core/app/texts.h"
#include "core/costing/costing.h"
#include "core/costing/nutrition.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipe_tables.h"
#include "core/costing/recipes.h"
#include "core/data/connection_layer.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/documents/menu_documents.h"
#include "core/documents/printing.h"
#include "core/documents/school_menu.h"
#include "core/documents/publish.h"
#include "core/app/spreadsheet.h"
#include "core/menu/menu_store.h"
#include "core/model/reference_lists.h"
#include "core/data/kitchens.h"
#include "core/model/menu_structures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace cli {

namespace {

const QString Title = QStringLiteral("trapezar-cli");

void err(const QString& text)
{
    const QByteArray line = prompts::displayText(text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// Set once a result could not be written: the command then ends with NoOutput, as a command
// line program whose output went nowhere must.
bool g_outFailed = false;

void out(const QString& text)
{
    const QByteArray line = text.toUtf8();
    if (std::fprintf(stdout, "%s\n", line.constData()) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) g_outFailed = true;
}

// Progress of long work, on standard error only when a person watches it there.
class TermProgress : public prompts::Progress {
public:
    explicit TermProgress(const QString& label) : m_label(label) {}
    ~TermProgress() override
    {
        if (m_drawn) std::fprintf(stderr, "\n");
    }
    void setLabel(const QString& text) override
    {
        m_label = text;
        draw();
    }
    void setMaximum(qint64 max) override { m_max = max; }
    void setValue(qint64 value) override
    {
        m_value = value;
        draw();
    }
    bool cancelled() override { return false; }

private:
    void draw()
    {
        const QString text = m_max > 0 ? QStringLiteral("%1 %2/%3").arg(m_label).arg(m_value).arg(m_max) : m_label;
        std::fprintf(stderr, "\r%s\033[K", text.toUtf8().constData());
        std::fflush(stderr);
        m_drawn = true;
    }
    QString m_label;
    qint64 m_max = 0, m_value = 0;
    bool m_drawn = false;
};

class Quiet : public prompts::Progress {
public:
    void setLabel(const QString&) override {}
    void setMaximum(qint64) override {}
    void setValue(qint64) override {}
    bool cancelled() override { return false; }
};

// Boxes without a screen: said on standard error; a question takes its default answer, or
// Yes with --yes; a choice its proposal with --yes, else none (the work then stops).
class CliPrompts : public prompts::Prompts {
public:
    bool yes = false;
    bool onStandardError() const override { return true; }
    prompts::Button message(const QString& text, const QString& title, prompts::Icon, prompts::Buttons buttons) override
    {
        // The program's own name as a title tells nothing here.
        const bool plain = title.isEmpty() || title == QString::fromUtf8(texts::ProgramTitle) || title == QString::fromUtf8(texts::MainTitle);
        err(plain ? text : title + QStringLiteral(": ") + text);
        if (yes && (buttons & prompts::Yes)) return prompts::Yes;
        return prompts::escapeAnswer(buttons);
    }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        if (yes && !defaultText.isEmpty()) return defaultText;
        err(title + QStringLiteral(": ") + prompt + QStringLiteral(" — нет ответа"));
        return std::nullopt;
    }
    std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current) override
    {
        if (yes && items.contains(current)) {
            err(title + QStringLiteral(": ") + prompt + QStringLiteral(" — ") + current);
            return current;
        }
        err(title + QStringLiteral(": ") + prompt + QStringLiteral(" — нет ответа (выберите в программе или запустите с --yes)"));
        return std::nullopt;
    }
    std::unique_ptr<prompts::Progress> progress(const QString&, const QString& label) override
    {
        if (isatty(STDERR_FILENO)) return std::make_unique<TermProgress>(label);
        return std::make_unique<Quiet>();
    }
};

// ------------------------------------------------------------------ the arguments

struct Args {
    QString command;
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList files;
    QString value(const QString& name) const { return values.value(name); }
    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
};

struct Refused {
    QString why;
};

// The options each command takes: those with a value, then the flags.
struct Grammar {
    QStringList valued, flags;
    int files = 0; // how many file names follow the command
};
const QHash<QString, Grammar>& grammars()
{
    static const QHash<QString, Grammar> g{
        {QStringLiteral("menus"), {{"from", "to", "point"}, {"json"}, 0}},
        {QStringLiteral("cost"), {{"dish", "code", "base", "point", "date", "output"}, {"json", "dry-run"}, 0}},
        {QStringLiteral("school"), {{"date", "point", "out"}, {"publish"}, 0}},
        {QStringLiteral("cards"), {{"date", "point", "variant", "pdf", "xlsx", "print"}, {}, 0}},
        {QStringLiteral("op1"), {{"date", "point", "variant", "pdf", "xlsx", "print"}, {}, 0}},
        {QStringLiteral("listing"), {{"date", "point", "variant", "pdf", "xlsx", "print"}, {}, 0}},
        {QStringLiteral("requisition"), {{"date", "point", "variant", "pdf", "xlsx", "print", "csv", "form"}, {"post"}, 0}},
        {QStringLiteral("balances"), {{"date", "point"}, {"json"}, 0}},
        {QStringLiteral("import-compositions"), {{}, {}, 1}},
        {QStringLiteral("import-recipes"), {{}, {}, 1}},
    };
    return g;
}

// Splits the command line; the global options (--dir, /DIR:, --yes) come anywhere.
Args parse(const QStringList& arguments, QString* dir, bool* yes)
{
    Args a;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& piece = arguments[i];
        if (piece.left(5).toUpper() == QLatin1String("/DIR:")) {
            *dir = piece;
            continue;
        }
        if (piece == QLatin1String("--yes") || piece == QLatin1String("-y")) {
            *yes = true;
            continue;
        }
        if (piece == QLatin1String("--verbose") || piece == QLatin1String("-v")) {
            // The office's and the engine's own words on standard error too.
            qputenv("TRAPEZAR_VERBOSE", "1");
            continue;
        }
        if (piece.startsWith(QLatin1String("--"))) {
            QString name = piece.mid(2), value;
            bool inline_ = false;
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                inline_ = true;
            }
            if (name == QLatin1String("dir")) {
                if (!inline_) {
                    if (i + 1 >= arguments.size()) throw Refused{QStringLiteral("после --dir нужна папка баз")};
                    value = arguments[++i];
                }
                if (value.isEmpty()) throw Refused{QStringLiteral("после --dir нужна папка баз")};
                *dir = QStringLiteral("/DIR:") + QFileInfo(value).absoluteFilePath();
                continue;
            }
            if (a.command.isEmpty()) throw Refused{QStringLiteral("сначала команда, потом её параметры: ") + piece};
            const Grammar& g = grammars().value(a.command);
            if (g.flags.contains(name)) {
                if (inline_) throw Refused{QStringLiteral("параметр --") + name + QStringLiteral(" не принимает значения")};
                a.flags.insert(name);
            } else if (g.valued.contains(name)) {
                if (!inline_) {
                    if (i + 1 >= arguments.size()) throw Refused{QStringLiteral("после --") + name + QStringLiteral(" нужно значение")};
                    value = arguments[++i];
                }
                if (a.values.contains(name)) throw Refused{QStringLiteral("параметр --") + name + QStringLiteral(" указан дважды")};
                a.values.insert(name, value);
            } else {
                throw Refused{QStringLiteral("у команды ") + a.command + QStringLiteral(" нет параметра ") + piece};
            }
            continue;
        }
        if (a.command.isEmpty()) {
            if (!grammars().contains(piece)) throw Refused{QStringLiteral("неизвестная команда: ") + piece};
            a.command = piece;
            continue;
        }
        if (a.files.size() >= grammars().value(a.command).files)
            throw Refused{QStringLiteral("лишнее в командной строке: ") + piece};
        a.files.append(piece);
    }
    if (a.command.isEmpty()) throw Refused{QStringLiteral("не указана команда")};
    if (a.files.size() < grammars().value(a.command).files) throw Refused{QStringLiteral("команде ") + a.command + QStringLiteral(" нужен файл")};
    return a;
}

QDate dateOf(const Args& a, const QString& name, bool required = true)
{
    const QString text = a.value(name).trimmed();
    if (text.isEmpty()) {
        if (required) throw Refused{QStringLiteral("нужен параметр --") + name + QStringLiteral(" (дата ДД.ММ.ГГГГ, ГГГГ-ММ-ДД, today, tomorrow или next-school-day)")};
        return {};
    }
    const QString lower = text.toLower();
    if (lower == QLatin1String("today") || lower == QStringLiteral("сегодня")) return QDate::currentDate();
    if (lower == QLatin1String("tomorrow") || lower == QStringLiteral("завтра")) return QDate::currentDate().addDays(1);
    // The next day Monday to Friday: run on a Friday, Monday.
    if (lower == QLatin1String("next-school-day")) {
        QDate d = QDate::currentDate().addDays(1);
        while (d.dayOfWeek() > 5) d = d.addDays(1);
        return d;
    }
    for (const QString& form : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d.M.yyyy")}) {
        const QDate d = QDate::fromString(text, form);
        if (d.isValid()) return d;
    }
    throw Refused{QStringLiteral("не дата: --") + name + QStringLiteral(" ") + text + QStringLiteral(" (нужно ДД.ММ.ГГГГ или ГГГГ-ММ-ДД)")};
}

QString pointsText(const QList<lists::Point>& points)
{
    QStringList listed;
    for (const lists::Point& p : points) listed.append(QString::number(p.id) + QStringLiteral(" «") + p.name + QStringLiteral("»"));
    return listed.isEmpty() ? QStringLiteral("нет ни одной") : listed.join(QStringLiteral(", "));
}

// A point of sale by its name (case aside) or its code; with one point only, it may go unsaid.
std::optional<lists::Point> pointOf(const Args& a, bool required)
{
    const QList<lists::Point> points = lists::Points();
    const QString text = a.value(QStringLiteral("point")).trimmed();
    if (text.isEmpty()) {
        if (!required) return std::nullopt;
        if (points.size() == 1) return points.first();
        throw Refused{QStringLiteral("нужен параметр --point (точка реализации: ") + pointsText(points) + QStringLiteral(")")};
    }
    for (const lists::Point& p : points)
        if (p.name.compare(text, Qt::CaseInsensitive) == 0) return p;
    bool numeric = false;
    const int id = text.toInt(&numeric);
    if (numeric)
        for (const lists::Point& p : points)
            if (p.id == id) return p;
    // A role of the server limited to its kitchens does not see the others' points at all.
    if (!kitchens::Own_Points().isEmpty())
        throw Refused{QStringLiteral("точка реализации «") + text + QStringLiteral("» недоступна пользователю «") + kitchens::Role() +
                      QStringLiteral("» на сервере: ему открыты только ") + pointsText(points)};
    throw Refused{QStringLiteral("нет точки реализации «") + text + QStringLiteral("»; есть: ") + pointsText(points)};
}

QString money(double v) { return helpers::Fixed_Text(v, 2); }

// ------------------------------------------------------------------ the commands

int menus(const Args& a)
{
    const QDate from = dateOf(a, QStringLiteral("from"));
    const QDate to = a.has(QStringLiteral("to")) ? dateOf(a, QStringLiteral("to")) : from;
    if (to < from) throw Refused{QStringLiteral("--to раньше --from")};
    const std::optional<lists::Point> point = pointOf(a, false);
    QHash<qint32, QString> names;
    for (const lists::Point& p : lists::Points()) names.insert(p.id, p.name);
    const QList<menu_store::Summary> listed = menu_store::List(from, to, point ? std::optional<qint32>(point->id) : std::nullopt);
    if (a.has(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const menu_store::Summary& s : listed)
            rows.append(QJsonObject{{"date", s.day.toString(Qt::ISODate)},
                                    {"point", QJsonObject{{"id", s.point}, {"name", names.value(s.point)}}},
                                    {"variant", s.variant},
                                    {"dishes", s.dishes},
                                    {"total", s.total}});
        out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        for (const menu_store::Summary& s : listed)
            out(QStringList{s.day.toString(QStringLiteral("dd.MM.yyyy")), names.value(s.point, QString::number(s.point)), s.variant,
                            QStringLiteral("блюд: ") + QString::number(s.dishes), QStringLiteral("итого: ") + money(s.total)}
                    .join(QLatin1Char('\t')));
    }
    if (listed.isEmpty()) {
        err(QStringLiteral("Нет сохранённых меню с ") + from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" по ") +
            to.toString(QStringLiteral("dd.MM.yyyy")) + (point ? QStringLiteral(" для «") + point->name + QStringLiteral("»") : QString()));
        return NothingToDo;
    }
    return Done;
}

int cost(const Args& a)
{
    const bool byName = a.has(QStringLiteral("dish")), byCode = a.has(QStringLiteral("code"));
    if (byName == byCode) throw Refused{QStringLiteral("нужен один из параметров --dish (название) или --code (номер рецептуры)")};
    const QString baseText = a.value(QStringLiteral("base")).trimmed();
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    std::optional<recipes::DishBase> base;
    for (const recipes::DishBase& b : bases)
        if (b.title.compare(baseText, Qt::CaseInsensitive) == 0 || b.table.compare(baseText, Qt::CaseInsensitive) == 0) base = b;
    if (!base && bases.size() == 1 && baseText.isEmpty()) base = bases.first();
    if (!base) {
        QStringList titles;
        for (const recipes::DishBase& b : bases) titles.append(QStringLiteral("«") + b.title + QStringLiteral("»"));
        throw Refused{(baseText.isEmpty() ? QStringLiteral("нужен параметр --base") : QStringLiteral("нет базы рецептур «") + baseText + QStringLiteral("»")) +
                      QStringLiteral("; есть: ") + titles.join(QStringLiteral(", "))};
    }
    const lists::Point point = *pointOf(a, true);
    const QDate day = a.has(QStringLiteral("date")) ? dateOf(a, QStringLiteral("date")) : QDate::currentDate();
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
        for (const recipes::Listed& d : recipes::Dish_List(base->table))
            if (helpers::Folded_Name(d.name) == helpers::Folded_Name(wanted)) name = d.name;
        if (name.isEmpty()) throw Refused{QStringLiteral("в базе «") + base->title + QStringLiteral("» нет блюда «") + wanted + QStringLiteral("»")};
    } else {
        const QString wanted = a.value(QStringLiteral("code")).trimmed();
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
    Reset_Menu();
    Add_Bludo_To_Menu(name, base->table, output, 1, point.id, {}, !dry);
    setCostingMonth(0);
    const colBludo& entries = Menu_Rations().ration(1).bludo();
    if (entries.Count() == 0) {
        err(QStringLiteral("Блюдо «") + name + QStringLiteral("» не посчитано"));
        return dry ? BadArguments : NoBase;
    }
    const clsProds& dish = entries.Item(1)->prods();
    const colBludo& lines = Menu_Lines().at(dish.ID.toInt());
    const docs::PrintedCard printed = docs::Printed_Card(lines, dish.SV);
    double raw = 0;
    for (const BludoRef& l : lines) raw += l->prods().En;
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
        out(QStringLiteral("Цена: ") + money(printed.sale) +
            (printed.unpriced ? QStringLiteral(" (") + docs::Incomplete_Price(printed.unpriced) + QStringLiteral(")") : QString()));
        if (dry) out(QStringLiteral("Пробный расчёт: в реестр калькуляций не записан"));
        else if (first)
            out(QStringLiteral("Карточка № ") + first->Num_Norm + QStringLiteral(", калькуляция ") + QString::number(first->Num_In_Base) +
                QStringLiteral(", строка реестра ") + QString::number(first->ID_MB));
    }
    return Done;
}

// The saved menu of the day read into the menu in force; false (said) when there is none.
bool readDay(const QDate& day, const lists::Point& point)
{
    if (!menu_store::Read_Menu(day, point.id).isEmpty()) return true;
    err(QStringLiteral("Нет сохранённого меню на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" для «") + point.name +
        QStringLiteral("»"));
    return false;
}

// The office, started without a window; false (said) when it cannot be.
bool startOffice()
{
    QString why;
    if (docs::Excel_Start(&why)) return true;
    err(QStringLiteral("Не удалось запустить LibreOffice Calc: ") + why);
    return false;
}

int school(const Args& a)
{
    const QDate day = dateOf(a, QStringLiteral("date"));
    const lists::Point point = *pointOf(a, true);
    const QString folder = a.value(QStringLiteral("out")).trimmed();
    if (folder.isEmpty()) throw Refused{QStringLiteral("нужен параметр --out (папка меню для сайта школы)")};
    if (!QFileInfo(folder).isDir()) throw Refused{QStringLiteral("нет папки ") + folder};
    const bool publish = a.has(QStringLiteral("publish"));
    if (publish && docs::Publish_Target().isEmpty())
        throw Refused{QStringLiteral("--publish: в настройках не задано, куда публиковать ([Documents] SchoolPublish: папка, https:// или sftp://)")};
    if (!readDay(day, point)) return NothingToDo;
    QList<docs::SchoolMeal> meals = docs::Menu_School_Meals();
    // Its answers are proposals, never the user's: none is kept.
    if (!docs::Resolve_School_Menu(meals, false)) {
        err(QStringLiteral("Файл меню не сделан: не у каждого варианта известен приём пищи и не у каждого блюда раздел"));
        return NoDocument;
    }
    QString name, building;
    docs::School_Names(&name, &building, false);
    const QString file = QDir(folder).absoluteFilePath(docs::schoolFileName(day));
    if (!startOffice()) return NoDocument;
    QString why;
    if (!docs::Save_School_Menu(file, name, building, day, meals, &why)) {
        err(QStringLiteral("Меню для сайта не сохранено: ") + why);
        return NoDocument;
    }
    for (const QString& line : docs::School_Left_Out(meals) + menu_store::Code_Doubts()) err(line);
    out(file);
    if (!publish) return Done;
    const docs::Published p = docs::Publish_File(file, docs::Publish_Target());
    if (!p.done) {
        err(QStringLiteral("Меню не опубликовано: ") + p.why);
        return NoDocument;
    }
    err(QStringLiteral("Опубликовано: ") + p.where + QStringLiteral(" (") + QString::number(p.bytes) + QStringLiteral(" байт, проверено чтением с сайта)"));
    out(p.where);
    return Done;
}

// cards, op1, listing: one document of the day into a PDF, a workbook or a printer.
int document(const Args& a)
{
    const QDate day = dateOf(a, QStringLiteral("date"));
    const lists::Point point = *pointOf(a, true);
    int targets = 0;
    for (const char* t : {"pdf", "xlsx", "print", "csv"}) targets += a.has(QString::fromUtf8(t)) ? 1 : 0;
    const bool posting = a.has(QStringLiteral("post"));
    if (targets != 1 && !(posting && targets == 0))
        throw Refused{QStringLiteral("нужен один из параметров --pdf ФАЙЛ, --xlsx ФАЙЛ или --print ПРИНТЕР") +
                      (a.command == QLatin1String("requisition") ? QStringLiteral(", --csv ФАЙЛ или --post") : QString())};
    if (a.has(QStringLiteral("csv")) && a.command != QLatin1String("requisition")) throw Refused{QStringLiteral("--csv — только у команды requisition")};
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
    if (!readDay(day, point)) return NothingToDo;

    int variant = 0; // all
    if (a.has(QStringLiteral("variant"))) {
        const QString text = a.value(QStringLiteral("variant")).trimmed();
        const QStringList& names = Menu_Variants().names;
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
        std::optional<docs::RequisitionForm> form;
        if (a.has(QStringLiteral("form"))) {
            const QString f = a.value(QStringLiteral("form")).trimmed().toLower();
            if (f == QLatin1String("0504202")) form = docs::RequisitionForm::Budget;
            else if (f == QLatin1String("store") || f == QStringLiteral("склад")) form = docs::RequisitionForm::Store;
            else throw Refused{QStringLiteral("--form: 0504202 или store, а не ") + f};
        }
        const requisition::Requisition r = requisition::Make(day, point.id, point.name, variant ? QList<int>{variant} : QList<int>{});
        if (!r.failure.isEmpty()) {
            err(QStringLiteral("Требование не составлено: ") + r.failure);
            return NoDocument;
        }
        for (const QString& w : r.withoutPortions) err(QStringLiteral("Не заданы порции: ") + w);
        if (posting) {
            const store::Document d = store::Requisition_Issue(r, store::Store_Of(point.id), QString());
            const QString already = QStringLiteral("Требование на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" уже проведено");
            if (store::Posted(d.store, d.key)) {
                err(already);
                return NothingToDo;
            }
            // Posted once the document is made: a file that fails leaves the store as it was.
            afterwards = [d, already] {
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
            if (targets == 0) return afterwards();
        }
        if (a.has(QStringLiteral("csv"))) {
            QString why;
            if (!docs::Requisition_To_Csv(r, target, &why)) {
                err(QStringLiteral("Таблица не сохранена: ") + why);
                return NoDocument;
            }
            out(target);
            return afterwards ? afterwards() : int(Done);
        }
        write = [r, form](const QString& file, QString* why) { return docs::Requisition_To_File(r, file, why, form); };
        title = QStringLiteral("требование");
    } else if (what == QLatin1String("listing")) {
        QList<docs::ListingVariant> variants = docs::Menu_Listing(day, point.name);
        if (variant) variants = {variants.value(variant - 1)};
        write = [variants](const QString& file, QString* why) { return docs::Listing_To_Pdf(variants, file, why); };
        title = QStringLiteral("меню");
    } else {
        const QList<docs::CardInput> cards = variant ? docs::Variant_Cards(day, variant) : docs::Menu_Cards(day);
        if (cards.isEmpty()) {
            err(QStringLiteral("В меню нет блюд"));
            return NothingToDo;
        }
        const std::optional<docs::CardForm> form = what == QLatin1String("op1") ? std::optional(docs::CardForm::Op1) : std::nullopt;
        write = [cards, form](const QString& file, QString* why) { return docs::Cards_To_Pdf(cards, file, why, form); };
        title = what == QLatin1String("op1") ? QStringLiteral("калькуляции ОП-1") : QStringLiteral("калькуляции");
    }
    if (!startOffice()) return NoDocument;
    QString why;
    if (!printer.isEmpty()) {
        // Printed through a PDF, as the program prints.
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("document.pdf"));
        const QString job = QStringList{day.toString(Qt::ISODate), point.name, title}.join(QLatin1Char(' '));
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
    out(target);
    return afterwards ? afterwards() : int(Done);
}

// The store's balances at a date: product, code, unit, quantity and value, a line each.
int balances(const Args& a)
{
    const QDate day = a.has(QStringLiteral("date")) ? dateOf(a, QStringLiteral("date")) : QDate::currentDate();
    const lists::Point point = *pointOf(a, true);
    const QList<store::Balance> all = store::Balances(store::Store_Of(point.id), day);
    if (all.isEmpty()) {
        err(QStringLiteral("На складе на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ничего нет"));
        return NothingToDo;
    }
    if (a.has(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const store::Balance& b : all)
            rows.append(QJsonObject{{"code", b.kod}, {"product", b.name}, {"unit", b.unit}, {"quantity", b.qty}, {"value", b.value}});
        out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
        return Done;
    }
    for (const store::Balance& b : all)
        out(QStringList{b.name, QString::number(b.kod), b.unit, helpers::Fixed_Text(b.qty, 3), helpers::Fixed_Text(b.value, 2)}.join(QLatin1Char('\t')));
    return Done;
}

int importCompositions(const Args& a)
{
    const QString file = a.files.value(0);
    if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
    // A workbook is read through the office; CSV text without it.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt") && !startOffice()) return NoDocument;
    const nutrition::ImportReport r = nutrition::Import_Compositions(QFileInfo(file).absoluteFilePath());
    if (!r.stored) {
        err(QStringLiteral("Состав продуктов не загружен: ") + r.error);
        return BadArguments;
    }
    out(QStringLiteral("Загружен состав продуктов: ") + QString::number(r.matched.size()));
    for (const QString& m : r.unmatched) err(m);
    return Done;
}

int importRecipes(const Args& a, bool yes)
{
    const QString file = a.files.value(0);
    if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt") && !startOffice()) return NoDocument;
    const recipes::TableImport r = recipes::Import_Recipes(QFileInfo(file).absoluteFilePath(), [yes](const QStringList& existing) {
        err((yes ? QStringLiteral("Заменяются: ") : QStringLiteral("Уже есть, оставлены (заменить: --yes): ")) + existing.join(QStringLiteral(", ")));
        return yes;
    });
    if (!r.stored) {
        err(QStringLiteral("Рецептуры не загружены: ") + r.error);
        return BadArguments;
    }
    if (!r.newBases.isEmpty()) out(QStringLiteral("Новые базы: ") + r.newBases.join(QStringLiteral(", ")));
    out(QStringLiteral("Добавлено: ") + QString::number(r.added.size()) + QStringLiteral(", заменено: ") + QString::number(r.replaced.size()) +
        QStringLiteral(", оставлено: ") + QString::number(r.kept.size()));
    return Done;
}

// The bases as the program opens them, without the second-copy lock (workstations keep
// working) and without making demo bases where there are none.
int openBases(const QString& dir, const QString& programDir)
{
    const startup::Opened opened = startup::Open({dir.isEmpty() ? QStringList() : QStringList{dir}, programDir, false, false});
    if (opened.done) return Done;
    if (opened.ended == startup::Ended::NoBases) err(opened.message);
    return NoBase;
}

} // namespace

QString Help()
{
    return QStringLiteral(
        "trapezar-cli — работа Трапезара без окна: для расписаний и других программ.\n"
        "\n"
        "Использование: trapezar-cli [--dir ПАПКА] [--yes] КОМАНДА [ПАРАМЕТРЫ]\n"
        "\n"
        "Команды:\n"
        "  menus --from ДАТА [--to ДАТА] [--point ТОЧКА] [--json]\n"
        "      сохранённые меню: дата, точка реализации, вариант, число блюд, итого\n"
        "  cost --dish НАЗВАНИЕ | --code НОМЕР --base БАЗА --point ТОЧКА [--date ДАТА]\n"
        "       [--output ГРАММЫ] [--json] [--dry-run]\n"
        "      калькуляция блюда, как при добавлении в меню; записывается в реестр\n"
        "      калькуляций, кроме --dry-run (реестр не меняется)\n"
        "  school --date ДАТА --point ТОЧКА --out ПАПКА [--publish]\n"
        "      файл ГГГГ-ММ-ДД-sm.xlsx меню дня для сайта школы из сохранённого меню;\n"
        "      с --publish он ещё и отправляется на сайт (папка, https:// или sftp:// из\n"
        "      настроек) и проверяется чтением оттуда\n"
        "  cards | op1 | listing --date ДАТА --point ТОЧКА [--variant ВАРИАНТ]\n"
        "       --pdf ФАЙЛ | --xlsx ФАЙЛ | --print ПРИНТЕР\n"
        "      калькуляционные карточки (в форме из настроек), карточки ОП-1 или меню\n"
        "  requisition --date ДАТА --point ТОЧКА [--variant ВАРИАНТ] [--form 0504202|store]\n"
        "       --pdf ФАЙЛ | --xlsx ФАЙЛ | --print ПРИНТЕР | --csv ФАЙЛ  [--post]\n"
        "      меню-требование по порциям сохранённого меню; --post списывает его со склада\n"
        "  balances [--date ДАТА] --point ТОЧКА [--json]\n"
        "      остатки склада на дату: продукт, код, единица, количество, стоимость\n"
        "  import-compositions ФАЙЛ   состав продуктов из таблицы (CSV, xlsx, ods)\n"
        "  import-recipes ФАЙЛ        рецептуры из таблицы (CSV, xlsx, ods)\n"
        "\n"
        "Общие параметры:\n"
        "  --dir ПАПКА, /DIR:ПАПКА  папка баз (иначе — из настроек, как у программы)\n"
        "  --yes, -y                отвечать «Да» на вопросы и принимать предложенное\n"
        "                           (без него вопрос получает ответ по умолчанию)\n"
        "  --verbose, -v            ещё и собственные сообщения LibreOffice и базы данных\n"
        "  --help, -h               эта справка;  --version  версия\n"
        "\n"
        "ДАТА: ДД.ММ.ГГГГ, ГГГГ-ММ-ДД, today (сегодня), tomorrow (завтра) или next-school-day\n"
        "(следующий день с понедельника по пятницу: в пятницу — понедельник).\n"
        "ТОЧКА: название точки реализации или её код; при одной точке можно не указывать.\n"
        "ВАРИАНТ: название варианта меню или его номер по порядку.\n"
        "\n"
        "Коды завершения: 0 — сделано; 1 — нечего делать (нет сохранённого меню на дату);\n"
        "2 — неверные параметры; 3 — база не открывается или повреждена; 4 — документ не сделан\n"
        "(нет LibreOffice или он не справился, принтер отказал, файл нельзя записать);\n"
        "5 — результат не записан в стандартный вывод (он закрыт или диск полон).\n"
        "Сообщения — в стандартный поток ошибок, результат — в стандартный вывод.\n");
}

int Run(const QStringList& arguments, const QString& programDir)
{
    if (arguments.isEmpty() || arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        if (arguments.isEmpty()) {
            std::fprintf(stderr, "%s", Help().toUtf8().constData());
            return BadArguments;
        }
        std::fprintf(stdout, "%s", Help().toUtf8().constData());
        return Done;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        out(QStringLiteral("trapezar-cli " TRAPEZAR_VERSION));
        return Done;
    }
    CliPrompts boxes;
    prompts::Prompts* before = prompts::install(&boxes);
    struct Restore {
        prompts::Prompts* p;
        ~Restore() { prompts::install(p); }
    } restore{before};
    QString dir;
    Args a;
    try {
        a = parse(arguments, &dir, &boxes.yes);
    } catch (const Refused& r) {
        err(Title + QStringLiteral(": ") + r.why + QStringLiteral(" (справка: trapezar-cli --help)"));
        return BadArguments;
    }
    if (const int opened = openBases(dir, programDir); opened != Done) return opened;
    int done = BadArguments;
    try {
        if (a.command == QLatin1String("menus")) done = menus(a);
        else if (a.command == QLatin1String("cost")) done = cost(a);
        else if (a.command == QLatin1String("school")) done = school(a);
        else if (a.command == QLatin1String("import-compositions")) done = importCompositions(a);
        else if (a.command == QLatin1String("import-recipes")) done = importRecipes(a, boxes.yes);
        else if (a.command == QLatin1String("balances")) done = balances(a);
        else done = document(a);
    } catch (const Refused& r) {
        err(Title + QStringLiteral(": ") + r.why);
        return BadArguments;
    }
    // What was read from a base found damaged meanwhile is not to be trusted: said, and ended so.
    if (const QString damaged = startup::Later_Damage(); !damaged.isEmpty()) {
        err(QString(damaged).replace(QChar(13), QLatin1Char(' ')));
        return NoBase;
    }
    if (g_outFailed) {
        err(QStringLiteral("Результат не записан в стандартный вывод (он закрыт или диск полон)"));
        return NoOutput;
    }
    return done;
}

} // namespace cli
