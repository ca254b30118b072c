#include "core/documents/school_menu.h"

#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/costing/recipes.h"
#include "core/app/spreadsheet.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace docs {

namespace {
double rounded(double v) { return std::round(v * 100) / 100; }
} // namespace

const QList<SchoolColumn>& schoolColumns()
{
    static const QList<SchoolColumn> c{{"Прием пищи", SchoolField::Meal},  {"Раздел", SchoolField::Section},
                                       {"№ рец.", SchoolField::Recipe},    {"Блюдо", SchoolField::Dish},
                                       {"Выход, г", SchoolField::Out},     {"Цена", SchoolField::Price},
                                       {"Калорийность", SchoolField::Energy}, {"Белки", SchoolField::Proteins},
                                       {"Жиры", SchoolField::Fats},        {"Углеводы", SchoolField::Carbs}};
    return c;
}

QString schoolFileName(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-sm.xlsx"); }

QStringList schoolMeals()
{
    return {QStringLiteral("Завтрак"), QStringLiteral("Завтрак 2"), QStringLiteral("Обед"),
            QStringLiteral("Полдник"), QStringLiteral("Ужин"),      QStringLiteral("Ужин 2")};
}

QStringList schoolSections()
{
    return {QStringLiteral("гор.блюдо"), QStringLiteral("гор.напиток"), QStringLiteral("хлеб"),      QStringLiteral("фрукты"),
            QStringLiteral("закуска"),   QStringLiteral("1 блюдо"),     QStringLiteral("2 блюдо"),   QStringLiteral("гарнир"),
            QStringLiteral("напиток"),   QStringLiteral("хлеб бел."),   QStringLiteral("хлеб черн."), QStringLiteral("булочное"),
            QStringLiteral("кисломол."), QStringLiteral("сладкое")};
}

QString proposedMeal(const QString& variantName)
{
    const QString n = helpers::Folded_Name(variantName);
    const bool second = n.contains(QLatin1Char('2')) || n.contains(QStringLiteral("втор"));
    if (n.contains(QStringLiteral("завтрак"))) return second ? QStringLiteral("Завтрак 2") : QStringLiteral("Завтрак");
    if (n.contains(QStringLiteral("обед"))) return QStringLiteral("Обед");
    if (n.contains(QStringLiteral("полдник"))) return QStringLiteral("Полдник");
    if (n.contains(QStringLiteral("ужин"))) return second ? QStringLiteral("Ужин 2") : QStringLiteral("Ужин");
    return {};
}

QString namedMeal(const QString& variantName)
{
    const QString n = helpers::Folded_Name(variantName);
    for (const QString& m : schoolMeals())
        if (helpers::Folded_Name(m) == n) return m;
    return {};
}

const QList<SchoolBlock>& schoolBlocks()
{
    static const QList<SchoolBlock> b{
        {QStringLiteral("Завтрак"), {QStringLiteral("гор.блюдо"), QStringLiteral("гор.напиток"), QStringLiteral("хлеб"), QStringLiteral("фрукты")}, 2},
        {QStringLiteral("Завтрак 2"), {QStringLiteral("фрукты")}, 1},
        {QStringLiteral("Обед"),
         {QStringLiteral("закуска"), QStringLiteral("1 блюдо"), QStringLiteral("2 блюдо"), QStringLiteral("гарнир"), QStringLiteral("напиток"),
          QStringLiteral("хлеб бел."), QStringLiteral("хлеб черн.")},
         1},
        {QStringLiteral("Полдник"), {QStringLiteral("булочное"), QStringLiteral("напиток")}, 1},
        {QStringLiteral("Ужин"), {QStringLiteral("гор.блюдо"), QStringLiteral("гарнир"), QStringLiteral("напиток"), QStringLiteral("хлеб")}, 1},
        {QStringLiteral("Ужин 2"), {QStringLiteral("кисломол."), QStringLiteral("булочное"), QStringLiteral("напиток"), QStringLiteral("фрукты")}, 1}};
    return b;
}

namespace {
// A settings key holds no "/" or "\\" (they part groups).
QString mealKey(const QString& variantName)
{
    QString n = variantName.trimmed();
    n.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
    return QStringLiteral("Прием_пищи_") + n;
}
} // namespace

QString Kept_Meal(const QString& variantName)
{
    const QString kept = settings::Reg_Get(settings::Documents, mealKey(variantName), QString()).trimmed();
    return kept == QLatin1String(NotInSchoolFile) || schoolMeals().contains(kept) ? kept : QString();
}

void Keep_Meal(const QString& variantName, const QString& meal) { settings::Reg_Save(settings::Documents, mealKey(variantName), meal); }

SchoolLayout School_Layout(const QList<SchoolMeal>& meals)
{
    SchoolLayout out;
    int lastWithDish = 2; // Обед: the blocks up to it are always there
    for (int b = 0; b < schoolBlocks().size(); ++b)
        for (const SchoolMeal& m : meals)
            if (m.meal == schoolBlocks()[b].meal && !m.dishes.isEmpty()) lastWithDish = qMax(lastWithDish, b);
    int row = SchoolFirstRow;
    for (int b = 0; b <= lastWithDish; ++b) {
        const SchoolBlock& block = schoolBlocks()[b];
        QList<const SchoolDish*> dishes;
        for (const SchoolMeal& m : meals)
            if (m.meal == block.meal)
                for (const SchoolDish& d : m.dishes) dishes.append(&d);
        // Each standard row takes the first dish of its section; the rest go to the free rows in order.
        QList<const SchoolDish*> standard(block.sections.size(), nullptr), rest;
        for (const SchoolDish* d : dishes) {
            const qsizetype at = block.sections.indexOf(d->section);
            if (at >= 0 && !standard[at]) standard[at] = d;
            else rest.append(d);
        }
        const int extra = qMax(0, int(rest.size()) - block.free);
        if (extra > 0) out.grown.append(block.meal);
        double price = 0;
        for (const SchoolDish* d : dishes) price += std::round(d->price * 100) / 100;
        const int first = row;
        for (int i = 0; i < block.sections.size(); ++i) out.rows.append({row++, QString(), block.sections[i], standard[i], false, std::nullopt});
        for (int i = 0; i < block.free + extra; ++i) {
            const SchoolDish* d = i < rest.size() ? rest[i] : nullptr;
            out.rows.append({row++, QString(), d ? d->section : QString(), d, false, std::nullopt});
        }
        out.rows.append({row++, QString(), QString(), nullptr, true, dishes.isEmpty() ? std::nullopt : std::optional<double>(std::round(price * 100) / 100)});
        out.rows[out.rows.size() - (row - first)].meal = block.meal;
    }
    return out;
}

namespace {
struct Rule {
    const char* section;
    std::initializer_list<const char*> words;
};
// The first rule with a word in the name wins: bread before the plain word, soups before drinks.
const std::initializer_list<Rule>& sectionRules()
{
    static const std::initializer_list<Rule> rules{
        {"хлеб черн.", {"хлеб ржан", "хлеб черн", "ржано", "бородин"}},
        {"хлеб бел.", {"хлеб пшен", "хлеб бел", "батон"}},
        {"хлеб", {"хлеб"}},
        {"1 блюдо", {"суп", "борщ", "щи", "рассольник", "солянк", "уха", "бульон", "перв"}},
        {"гор.напиток", {"чай", "кофе", "какао", "цикори"}},
        {"кисломол.", {"кефир", "йогурт", "ряженк", "снежок", "простокваш", "бифидок", "варенец", "кисломол"}},
        {"напиток", {"компот", "кисел", "сок", "напит", "морс"}},
        {"закуска", {"салат", "винегрет", "огур", "помидор", "закуск", "икра", "сельд"}},
        {"гарнир", {"пюре", "гарнир", "макарон", "рис отвар", "гречк", "капуста туш", "овощи туш", "рожки", "спагетти"}},
        {"булочное", {"булоч", "булка", "пирож", "ватруш", "выпеч", "пирог", "кекс", "сочни", "плюшк", "рогалик"}},
        {"сладкое", {"печень", "вафл", "пряник", "зефир", "мармелад", "шоколад", "конфет", "пастил", "сладк", "десерт"}},
        {"фрукты", {"яблок", "груш", "банан", "апельсин", "мандарин", "фрукт", "киви", "виноград", "персик"}},
        {"гор.блюдо", {"каша", "запеканк", "омлет", "сырник", "блин", "оладь", "гор.блюд", "горяч"}},
        {"2 блюдо", {"котлет", "биточ", "гуляш", "плов", "тефтел", "рыб", "куриц", "мяс", "жарк", "рагу", "бефстроганов", "шницел",
                     "фрикадел", "втор", "голубц", "пельмен"}}};
    return rules;
}

// Whether a word of text begins with w ("щи" in "Щи из капусты", not in "Овощи").
bool atWordStart(const QString& text, const QString& w)
{
    for (qsizetype at = text.indexOf(w); at >= 0; at = text.indexOf(w, at + 1))
        if (at == 0 || !text.at(at - 1).isLetter()) return true;
    return false;
}

QString sectionOf(const QString& text)
{
    const QString n = helpers::Folded_Name(text);
    for (const Rule& r : sectionRules())
        for (const char* w : r.words)
            if (atWordStart(n, QString::fromUtf8(w))) return QString::fromUtf8(r.section);
    return {};
}

const QString NotInFile = QString::fromUtf8(NotInSchoolFile);
const QString Title = QStringLiteral("Меню для сайта школы");

// The template's value a stored text stands for, case and spaces aside; empty when none.
QString templateSection(const QString& text)
{
    const QString n = helpers::Folded_Name(text);
    for (const QString& s : schoolSections())
        if (helpers::Folded_Name(s) == n) return s;
    return {};
}

// The serial number a spreadsheet keeps a date as (days from 30.12.1899).
double dateSerial(const QDate& day) { return double(QDate(1899, 12, 30).daysTo(day)); }
} // namespace

QString proposedSection(const QString& base, const QString& dish)
{
    const QString byName = sectionOf(dish);
    return byName.isEmpty() ? sectionOf(base) : byName;
}

bool Resolve_School_Menu(QList<SchoolMeal>& meals, bool keep)
{
    QHash<QString, QString> answered; // a variant's name met twice is asked about once
    for (SchoolMeal& m : meals) {
        m.meal.clear();
        if (m.dishes.isEmpty()) continue;
        if (m.meal = namedMeal(m.name); !m.meal.isEmpty()) continue;
        const QString kept = answered.contains(m.name) ? answered.value(m.name) : Kept_Meal(m.name);
        if (!kept.isEmpty()) {
            m.meal = kept == NotInFile ? QString() : kept;
            continue;
        }
        const QStringList items = schoolMeals() << NotInFile;
        const QString proposed = proposedMeal(m.name);
        const std::optional<QString> a = prompts::choose(Title, QStringLiteral("Приём пищи варианта «") + m.name + QStringLiteral("»"), items,
                                                         proposed.isEmpty() ? NotInFile : proposed);
        if (!a || !items.contains(*a)) return false;
        if (keep) Keep_Meal(m.name, *a);
        answered.insert(m.name, *a);
        m.meal = *a == NotInFile ? QString() : *a;
    }
    QHash<QString, QString> tables; // base title → its recipe table
    for (const recipes::DishBase& b : recipes::Dish_Bases()) tables.insert(b.title, b.table);
    QHash<QString, QString> decided; // a dish met twice is asked about once
    for (SchoolMeal& m : meals) {
        if (m.meal.isEmpty()) continue;
        for (SchoolDish& d : m.dishes) {
            const QString table = tables.value(d.base);
            const QString key = table + QChar(0x1f) + d.name;
            if (decided.contains(key)) {
                d.section = decided.value(key);
                continue;
            }
            // A section given already (the served cycle's) stands.
            if (!d.section.isEmpty() && schoolSections().contains(d.section)) {
                decided.insert(key, d.section);
                continue;
            }
            d.section = table.isEmpty() ? QString() : templateSection(recipes::Dish_Text(table, d.name, QStringLiteral("Раздел")));
            if (d.section.isEmpty()) {
                const QString proposed = proposedSection(d.base, d.name);
                const QStringList items = schoolSections();
                const std::optional<QString> a = prompts::choose(Title, QStringLiteral("Раздел блюда «") + d.name + QStringLiteral("»"), items,
                                                                 proposed.isEmpty() ? items.first() : proposed);
                if (!a || !items.contains(*a)) return false;
                d.section = *a;
                QString why;
                if (keep && !table.isEmpty() && !recipes::Save_Dish_Text(table, d.name, QStringLiteral("Раздел"), d.section, &why))
                    prompts::message(QStringLiteral("Раздел блюда «") + d.name + QStringLiteral("» не сохранён: ") + why, Title, prompts::Icon::Warning,
                                     prompts::Ok);
            }
            decided.insert(key, d.section);
        }
    }
    return true;
}

QStringList School_Left_Out(const QList<SchoolMeal>& meals)
{
    QStringList unknown, left, said;
    for (const SchoolMeal& m : meals) {
        if (m.dishes.isEmpty()) continue;
        if (m.meal.isEmpty()) left.append(m.name);
        else
            for (const SchoolDish& d : m.dishes)
                if (d.incomplete && !unknown.contains(d.name)) unknown.append(d.name);
    }
    if (!unknown.isEmpty()) said.append(QStringLiteral("Нет состава, пищевая ценность не указана: ") + unknown.join(QStringLiteral(", ")));
    if (!left.isEmpty()) said.append(QStringLiteral("Не включены варианты без приёма пищи: ") + left.join(QStringLiteral(", ")));
    const QStringList grown = School_Layout(meals).grown;
    if (!grown.isEmpty())
        said.append(QStringLiteral("Блюд больше, чем строк шаблона, строки добавлены (программы, считающие строки, могут их не увидеть): ") +
                    grown.join(QStringLiteral(", ")));
    return said;
}

void School_Names(QString* school, QString* building, bool ask)
{
    using namespace settings::keys;
    *school = Name_Org.get().trimmed();
    *building = Department.get().trimmed().isEmpty() ? Name_Pop.get().trimmed() : Department.get().trimmed();
    const settings::Key& asked = School_Asked;
    if (!ask || (!school->isEmpty() && !building->isEmpty()) || asked.get() == QLatin1String("True")) return;
    if (school->isEmpty())
        if (const std::optional<QString> a = prompts::input(QStringLiteral("Название школы для файла меню:"), Title, QString()); a && !a->trimmed().isEmpty()) {
            *school = a->trimmed();
            Name_Org.save(*school);
        }
    if (building->isEmpty())
        if (const std::optional<QString> a = prompts::input(QStringLiteral("Отделение или корпус (можно оставить пустым):"), Title, QString());
            a && !a->trimmed().isEmpty()) {
            *building = a->trimmed();
            Department.save(*building);
        }
    asked.save(QStringLiteral("True"));
}

bool writeSchoolMenu(Spreadsheet* app, const QString& file, const QString& school, const QString& building, const QDate& day,
                     const QList<SchoolMeal>& meals, QString* why)
{
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    Failure f;
    if (!app->Open(file, &f)) return *why = f.description, false;
    bool ok = true;
    auto put = [&](int row, int col, const QVariant& v) { ok = app->Cells_Value(row, QString::number(col), v, &f) && ok; };
    // The codes as the readers of the file expect them, with no locale of their own.
    auto format = [&](int row, int col, const QString& code) { ok = app->Cells_Plain_Format(row, QString::number(col), code, &f) && ok; };
    auto number = [&](int row, int col, double v, const QString& code) {
        put(row, col, v);
        format(row, col, code);
    };
    // The header: school, department or building, day (a date, not a text).
    put(1, 1, QStringLiteral("Школа"));
    put(1, 2, school);
    put(1, 5, QStringLiteral("Отд./корп"));
    format(1, 6, QStringLiteral("@"));
    if (!building.isEmpty()) put(1, 6, building);
    put(1, 9, QStringLiteral("День"));
    number(1, 10, dateSerial(day), QStringLiteral("M/D/YYYY"));
    const QList<SchoolColumn>& cols = schoolColumns();
    for (int c = 0; c < cols.size(); ++c) {
        put(3, c + 1, QString::fromUtf8(cols[c].header));
        app->Cells_Bold(3, QString::number(c + 1), true, &f);
    }
    // The meals' blocks; a dish's row leaves the price empty, its block's closing row has the meal's.
    for (const SchoolRow& sr : School_Layout(meals).rows) {
        const int r = sr.row;
        const SchoolDish* d = sr.dish;
        bool numeric = false;
        const double grams = d ? helpers::Sum_Out(d->out, &numeric) : 0;
        for (int c = 0; c < cols.size(); ++c) {
            switch (cols[c].field) {
            case SchoolField::Meal: if (!sr.meal.isEmpty()) put(r, c + 1, sr.meal); break;
            case SchoolField::Section: if (!sr.section.isEmpty()) put(r, c + 1, sr.section); break;
            case SchoolField::Price: if (sr.price) number(r, c + 1, *sr.price, QStringLiteral("0.00")); break;
            default: break;
            }
            if (!d) continue;
            switch (cols[c].field) {
            case SchoolField::Recipe: if (!d->recipe.isEmpty()) put(r, c + 1, d->recipe); break;
            case SchoolField::Dish: put(r, c + 1, d->name); break;
            // "150/10" is 160 g: the file wants the number.
            case SchoolField::Out: if (numeric) number(r, c + 1, std::round(grams), QStringLiteral("0")); break;
            // Without a composition nothing is known: the cells stay empty, never 0.
            case SchoolField::Energy: if (!d->incomplete) number(r, c + 1, rounded(d->values[nutrition::Energy]), QStringLiteral("0.00")); break;
            case SchoolField::Proteins: if (!d->incomplete) number(r, c + 1, rounded(d->values[nutrition::Proteins]), QStringLiteral("0.00")); break;
            case SchoolField::Fats: if (!d->incomplete) number(r, c + 1, rounded(d->values[nutrition::Fats]), QStringLiteral("0.00")); break;
            case SchoolField::Carbs: if (!d->incomplete) number(r, c + 1, rounded(d->values[nutrition::Carbs]), QStringLiteral("0.00")); break;
            default: break;
            }
        }
    }
    if (!ok) *why = f.description;
    return ok;
}

bool Save_School_Menu(const QString& file, const QString& school, const QString& building, const QDate& day, const QList<SchoolMeal>& meals,
                      QString* why)
{
    const QString source = paths().templateFile(QStringLiteral("school.xlt"));
    if (!QFileInfo(source).isFile()) return *why = QStringLiteral("нет шаблона ") + source, false;
    bool any = false, placed = false;
    for (const SchoolMeal& m : meals) {
        any = any || !m.dishes.isEmpty();
        placed = placed || (!m.dishes.isEmpty() && !m.meal.isEmpty());
    }
    if (!any) return *why = QStringLiteral("в меню нет блюд"), false;
    if (!placed) return *why = QStringLiteral("ни один вариант меню не отнесён к приёму пищи"), false;
    Spreadsheet* app = Application();
    bool ok = writeSchoolMenu(app, source, school, building, day, meals, why);
    if (ok) {
        Failure f;
        app->Set_Title(QStringLiteral("Меню дня"), &f);
        ok = app->Save_As(file, &f);
        if (!ok) *why = f.description;
    }
    if (app) app->Discard();
    return ok;
}

} // namespace docs
