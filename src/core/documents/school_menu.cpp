#include "core/documents/school_menu.h"

#include "core/app/paths.h"
#include "core/documents/spreadsheet.h"

#include <QFileInfo>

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

bool writeSchoolMenu(Spreadsheet* app, const QString& file, const QString& school, const QString& building, const QDate& day,
                     const QList<SchoolMeal>& meals, QString* why)
{
    if (!app) return *why = QStringLiteral("не запущена программа для таблиц"), false;
    Failure f;
    if (!app->Open(file, &f)) return *why = f.description, false;
    bool ok = true;
    auto put = [&](int row, int col, const QVariant& v) { ok = app->Cells_Value(row, QString::number(col), v, &f) && ok; };
    auto number = [&](int row, int col, double v) {
        put(row, col, rounded(v));
        app->Cells_Format(row, QString::number(col), QStringLiteral("0.00"), &f);
    };
    // The header: school, department or building, day.
    put(1, 1, QStringLiteral("Школа"));
    put(1, 2, school);
    put(1, 3, QStringLiteral("Отд./корп."));
    put(1, 4, building);
    put(1, 5, QStringLiteral("День"));
    put(1, 6, day.toString(QStringLiteral("dd.MM.yyyy")));
    const QList<SchoolColumn>& cols = schoolColumns();
    for (int c = 0; c < cols.size(); ++c) {
        put(3, c + 1, QString::fromUtf8(cols[c].header));
        app->Cells_Bold(3, QString::number(c + 1), true, &f);
    }
    int r = 4;
    for (const SchoolMeal& m : meals) {
        if (m.dishes.isEmpty()) continue;
        double price = 0;
        nutrition::Values sum{};
        for (int i = 0; i < m.dishes.size(); ++i) {
            const SchoolDish& d = m.dishes[i];
            price += rounded(d.price);
            if (!d.incomplete)
                for (int n = 0; n < nutrition::Count; ++n) sum[n] += rounded(d.values[n]);
            for (int c = 0; c < cols.size(); ++c) {
                switch (cols[c].field) {
                case SchoolField::Meal: if (i == 0) put(r, c + 1, m.name); break;
                case SchoolField::Section: put(r, c + 1, d.section); break;
                case SchoolField::Recipe: if (!d.recipe.isEmpty()) put(r, c + 1, d.recipe); break;
                case SchoolField::Dish: put(r, c + 1, d.name); break;
                // An output as the recipe writes it stays text ("150/10" is no number).
                case SchoolField::Out: put(r, c + 1, QStringLiteral("=\"") + d.out + QLatin1Char('"')); break;
                case SchoolField::Price: number(r, c + 1, d.price); break;
                case SchoolField::Energy:
                    if (d.incomplete) put(r, c + 1, QStringLiteral("нет состава"));
                    else number(r, c + 1, d.values[nutrition::Energy]);
                    break;
                case SchoolField::Proteins: if (!d.incomplete) number(r, c + 1, d.values[nutrition::Proteins]); break;
                case SchoolField::Fats: if (!d.incomplete) number(r, c + 1, d.values[nutrition::Fats]); break;
                case SchoolField::Carbs: if (!d.incomplete) number(r, c + 1, d.values[nutrition::Carbs]); break;
                }
            }
            ++r;
        }
        // The meal's total, of the values as they are shown above it.
        for (int c = 0; c < cols.size(); ++c) {
            switch (cols[c].field) {
            case SchoolField::Dish:
                put(r, c + 1, QStringLiteral("Итого: ") + m.name);
                app->Cells_Bold(r, QString::number(c + 1), true, &f);
                break;
            case SchoolField::Price: number(r, c + 1, price); break;
            case SchoolField::Energy: number(r, c + 1, sum[nutrition::Energy]); break;
            case SchoolField::Proteins: number(r, c + 1, sum[nutrition::Proteins]); break;
            case SchoolField::Fats: number(r, c + 1, sum[nutrition::Fats]); break;
            case SchoolField::Carbs: number(r, c + 1, sum[nutrition::Carbs]); break;
            default: break;
            }
        }
        ++r;
    }
    if (!ok) *why = f.description;
    return ok;
}

bool Save_School_Menu(const QString& file, const QString& school, const QString& building, const QDate& day, const QList<SchoolMeal>& meals,
                      QString* why)
{
    const QString source = paths().templateFile(QStringLiteral("school.xlt"));
    if (!QFileInfo(source).isFile()) return *why = QStringLiteral("нет шаблона ") + source, false;
    bool any = false;
    for (const SchoolMeal& m : meals) any = any || !m.dishes.isEmpty();
    if (!any) return *why = QStringLiteral("в меню нет блюд"), false;
    Spreadsheet* app = Application();
    bool ok = writeSchoolMenu(app, source, school, building, day, meals, why);
    if (ok) {
        Failure f;
        ok = app->Save_As(file, &f);
        if (!ok) *why = f.description;
    }
    if (app) app->Discard();
    return ok;
}

} // namespace docs
