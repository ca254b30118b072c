// cycle: a school's typical cycle menu read from a table, laid on school days, checked
// against the food norms in force, and published as the site's tm and kp files.
#include "commands.h"
#include "common.h"

#include "core/app/helpers.h"
#include "core/costing/nutrition.h"
#include "core/school/cycle_files.h"
#include "core/model/menu_structures.h"
#include "core/school/cycle.h"

#include <QDir>
#include <QFileInfo>

namespace cli {

namespace {

QString shownDate(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A cycle's dishes from a table: "День;Прием пищи;Раздел;База;Номер;Блюдо;Выход" (any order of
// the columns by their captions), a row a dish. Every fault named, nothing read when any.
QList<cycle::Day> daysFrom(const QString& file, int length)
{
    // Reader failures, cell errors and an empty table are refused in turn, so below these checks
    // rows[0] is certain to exist and is taken as the caption row.
    QList<QStringList> rows;
    QList<docs::CellError> errors;
    QString why;
    if (!QFileInfo(file).isFile()) throw Refused{QStringLiteral("нет файла ") + file};
    if (!nutrition::Read_Table_File(file, &rows, &errors, &why)) throw Refused{why};
    if (!errors.isEmpty()) throw Refused{nutrition::Formula_Faults(errors).join(QLatin1Char('\n'))};
    if (rows.isEmpty()) throw Refused{QStringLiteral("в файле ") + file + QStringLiteral(" нет строк")};
    const QStringList wanted{QStringLiteral("день"), QStringLiteral("прием пищи"), QStringLiteral("раздел"), QStringLiteral("база"),
                             QStringLiteral("номер"), QStringLiteral("блюдо"), QStringLiteral("выход")};
    // Holds, for each caption of wanted in that order, its column in the table. cell() below reads
    // through it by position, so the order of wanted and the indexes 0 to 6 must change together.
    QList<int> at;
    for (const QString& w : wanted) {
        int found = -1;
        for (int c = 0; c < rows[0].size(); ++c) {
            // Captions are compared folded, and the spelling with ё is brought to the one with е,
            // so the meal column is found under either.
            const QString h = helpers::Folded_Name(rows[0][c]).replace(QStringLiteral("приём"), QStringLiteral("прием"));
            // The search runs on after a match, so of two columns with the same caption the
            // rightmost is read.
            if (h == w) found = c;
        }
        // Only the number column may be missing: its place stays -1, and cell() then gives an
        // empty string for it in each row.
        if (found < 0 && w != QStringLiteral("номер"))
            throw Refused{QStringLiteral("в первой строке нет столбца «") + w + QStringLiteral("» (нужны: День, Прием пищи, Раздел, База, Блюдо, Выход)")};
        at.append(found);
    }
    QList<cycle::Day> days;
    // Every day from 1 to length gets its entry before any row is read, so a day without dishes
    // stays in the cycle with an empty list, and day n is found at index n - 1.
    for (int n = 1; n <= length; ++n) days.append(cycle::Day{n, {}});
    QStringList faults;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (nutrition::Blank_Row(row)) continue;
        // A row shorter than the captions is no fault: value() gives an empty string past its end.
        // Only the day is checked below; the other cells go into the dish trimmed but otherwise as
        // typed.
        auto cell = [&](int i) { return at[i] < 0 ? QString() : row.value(at[i]).trimmed(); };
        bool ok = false;
        const int n = cell(0).toInt(&ok);
        // With a length of 10, days 1 and 10 pass, while 0, 11, a word or an empty cell is a
        // fault. The same check keeps the index n - 1 below within the list.
        if (!ok || n < 1 || n > length) {
            // r is 0 for the caption row, so the first dish row, r = 1, is reported as row 2.
            faults.append(QStringLiteral("строка ") + QString::number(r + 1) + QStringLiteral(": день «") + cell(0) + QStringLiteral("» не от 1 до ") +
                          QString::number(length));
            continue;
        }
        // The dish is filled by position from cells 1 to 6, so the order of its fields must stay
        // that of wanted after the day.
        days[n - 1].dishes.append({cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)});
    }
    if (!faults.isEmpty()) throw Refused{faults.join(QLatin1Char('\n'))};
    return days;
}

// Both names are folded before comparing, and the first cycle of the point that agrees is taken.
// Finding none is no error here, because an import may be starting a new cycle; Cycle() decides
// what an empty result means.
std::optional<cycle::Cycle> named(const QString& name, qint32 point)
{
    for (const cycle::Cycle& c : cycle::Cycles(point))
        if (helpers::Folded_Name(c.name) == helpers::Folded_Name(name)) return c;
    return std::nullopt;
}

QList<QDate> datesOf(const QString& text)
{
    QList<QDate> out;
    // Empty parts are skipped, so a trailing comma does no harm. A part made of blanks is not
    // empty, though: trimmed, it fits neither date format and is refused.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QDate d = QDate::fromString(part.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) d = QDate::fromString(part.trimmed(), Qt::ISODate);
        if (!d.isValid()) throw Refused{QStringLiteral("--holidays: «") + part.trimmed() + QStringLiteral("» не дата (ДД.ММ.ГГГГ)")};
        out.append(d);
    }
    return out;
}

// A missing option gives otherwise without any range check, so that value may lie outside low to
// high; number_ relies on this to return 0 while its range starts at 1. A given option must be a
// whole number between low and high, both included; text, an empty value or an overflow is
// refused.
int number(const Args& a, const QString& option, int low, int high, int otherwise)
{
    if (!a.has(option)) return otherwise;
    bool ok = false;
    const int v = a.value(option).toInt(&ok);
    if (!ok || v < low || v > high)
        throw Refused{QStringLiteral("--") + option + QStringLiteral(" должен быть числом от ") + QString::number(low) + QStringLiteral(" до ") + QString::number(high)};
    return v;
}

// --day: a cycle day from 1 to length; 0 when not given.
int number_(const Args& a, int length) { return number(a, QStringLiteral("day"), 1, length, 0); }

QString folderOf(const Args& a, const QString& option)
{
    const QString folder = a.value(option).trimmed();
    if (!QFileInfo(folder).isDir()) throw Refused{QStringLiteral("нет папки ") + folder};
    return folder;
}

} // namespace

// Runs the steps asked for in a fixed order: import, holidays, laying, serving, check, making a
// menu, then the two published files. Later steps use what earlier ones stored, so one run can
// import a cycle, lay it and publish the calendar. Bad options throw Refused; a step that fails
// reports why and returns at once, leaving the steps before it done and those after it not begun.
int Cycle(const Args& a)
{
    const lists::Point point = *pointOf(a, true);
    const QString name = a.value(QStringLiteral("name")).trimmed();
    if (name.isEmpty()) throw Refused{QStringLiteral("нужен параметр --name (название цикла)")};
    const bool lay = a.has(QStringLiteral("lay")), check = a.has(QStringLiteral("check"));
    const bool tm = a.has(QStringLiteral("tm")), kp = a.has(QStringLiteral("kp"));
    const bool serve = a.has(QStringLiteral("serve"));
    // Options such as --holidays, --date or --year only serve a step, so a run with none of these
    // steps is refused.
    if (!a.has(QStringLiteral("import")) && !lay && !check && !tm && !kp && !a.has(QStringLiteral("make")) && !serve)
        throw Refused{QStringLiteral("нужно хотя бы одно из --import, --lay, --serve, --check, --make, --tm, --kp")};
    if (serve && !a.has(QStringLiteral("date"))) throw Refused{QStringLiteral("--serve: нужен параметр --date (день, которому подаётся день цикла)")};
    if (a.has(QStringLiteral("make")) && !a.has(QStringLiteral("date"))) throw Refused{QStringLiteral("--make: нужен параметр --date (день меню)")};
    if (a.has(QStringLiteral("report")) && !check) throw Refused{QStringLiteral("--report: только с --check")};
    if (a.has(QStringLiteral("report")) && !QFileInfo(QFileInfo(a.value(QStringLiteral("report"))).absolutePath()).isDir())
        throw Refused{QStringLiteral("--report: нет папки ") + QFileInfo(a.value(QStringLiteral("report"))).absolutePath()};
    // Everything asked is checked before anything is done.
    const QString tmFolder = tm ? folderOf(a, QStringLiteral("tm")) : QString();
    const QString kpFolder = kp ? folderOf(a, QStringLiteral("kp")) : QString();
    const int year = number(a, QStringLiteral("year"), 2000, 2100, QDate::currentDate().year());
    // The typical menu falls back to the current year, but the calendar insists on having its year
    // given.
    if (kp && !a.has(QStringLiteral("year"))) throw Refused{QStringLiteral("--kp: нужен параметр --year (год календаря)")};
    QDate from, to;
    if (lay) {
        from = dateOf(a, QStringLiteral("from"));
        to = dateOf(a, QStringLiteral("to"));
        if (to < from) throw Refused{QStringLiteral("--to раньше --from")};
        if (from.daysTo(to) > 400) throw Refused{QStringLiteral("раскладка не длиннее учебного года: от --from до --to больше 400 дней")};
    }
    const QList<QDate> holidays = a.has(QStringLiteral("holidays")) ? datesOf(a.value(QStringLiteral("holidays"))) : QList<QDate>{};

    std::optional<cycle::Cycle> c = named(name, point.id);
    QString why;
    if (a.has(QStringLiteral("import"))) {
        // An import over an existing cycle starts from a copy of it, so group, season, suffix and
        // length stay unless their options are given, while the days are replaced whole by the
        // table. A new cycle starts blank and so must be given its group.
        cycle::Cycle made = c ? *c : cycle::Cycle{};
        made.point = point.id;
        made.name = name;
        if (a.has(QStringLiteral("group"))) made.group = a.value(QStringLiteral("group")).trimmed();
        if (made.group.isEmpty()) throw Refused{QStringLiteral("--import: нужен параметр --group (возрастная группа: ") + cycle::Groups().join(QStringLiteral(", ")) + QLatin1Char(')')};
        if (a.has(QStringLiteral("season"))) made.season = a.value(QStringLiteral("season")).trimmed();
        if (a.has(QStringLiteral("suffix"))) made.suffix = a.value(QStringLiteral("suffix")).trimmed();
        // Settled before the table is read, because daysFrom() checks each row against it: a
        // stored cycle of 10 days refuses a row for day 12 unless --length is at least 12.
        made.length = number(a, QStringLiteral("length"), 1, 366, c ? c->length : 10);
        made.days = daysFrom(a.value(QStringLiteral("import")), made.length);
        if (!cycle::Save(made, &why)) {
            err(QStringLiteral("Цикл не сохранён: ") + why);
            return NoDocument;
        }
        int dishes = 0;
        for (const cycle::Day& d : made.days) dishes += int(d.dishes.size());
        out(QStringLiteral("Цикл «") + made.name + QStringLiteral("»: дней ") + QString::number(made.length) + QStringLiteral(", блюд ") + QString::number(dishes));
        // The steps below must work on the cycle just imported, not on the one found before it.
        c = made;
    }
    // An import has always filled c by now, so this refuses only a run without --import.
    if (!c) throw Refused{QStringLiteral("у точки «") + point.name + QStringLiteral("» нет цикла «") + name + QStringLiteral("»")};
    // Stored before the laying, since Lay below is handed cycle::Holidays(): days given in this
    // run then count in it.
    if (a.has(QStringLiteral("holidays")) && !cycle::Set_Holidays(holidays, &why)) {
        err(QStringLiteral("Выходные дни не сохранены: ") + why);
        return NoDocument;
    }
    if (lay) {
        const QList<QPair<QDate, int>> days =
            cycle::Lay(*c, from, to, cycle::School_Weekdays(), cycle::Holidays(), number(a, QStringLiteral("first"), 1, c->length, 1));
        // The days are printed only after they are kept, so the listing never shows a layout that
        // was not saved.
        if (!cycle::Keep_Laid(*c, from, to, days, &why)) {
            err(QStringLiteral("Раскладка не сохранена: ") + why);
            return NoDocument;
        }
        for (const auto& [d, n] : days) out(shownDate(d) + QStringLiteral("\tдень ") + QString::number(n));
    }
    if (serve) {
        // A day moved or replaced: the date serves the cycle day given (0: nothing).
        const QDate day = dateOf(a, QStringLiteral("date"));
        // 0 is a valid answer here and means that nothing is served on the date; --make below then
        // finds no cycle day for it.
        const int served = number(a, QStringLiteral("serve"), 0, c->length, 0);
        if (!cycle::Set_Laid_Day(*c, day, served, &why)) {
            err(QStringLiteral("День не изменён: ") + why);
            return NoDocument;
        }
        out(shownDate(day) + (served ? QStringLiteral("\tдень ") + QString::number(served) : QStringLiteral("\tне подаётся")));
    }
    if (check) {
        const QDate day = a.has(QStringLiteral("date")) ? dateOf(a, QStringLiteral("date")) : QDate::currentDate();
        // Findings are printed but do not change the exit code. No findings gives a single line
        // naming the norms that were met.
        const cycle::Report r = cycle::Check(*c, day);
        if (!r.note.isEmpty()) err(r.note);
        for (const QString& f : r.findings) out(f);
        if (r.findings.isEmpty()) out(QStringLiteral("Цикл «") + c->name + QStringLiteral("» соответствует нормам «") + r.norms + QStringLiteral("»"));
        if (a.has(QStringLiteral("report"))) {
            const QString file = a.value(QStringLiteral("report"));
            if (!startOffice()) return NoDocument;
            if (!docs::Save_Cycle_Check(file, *c, r, &why)) {
                err(QStringLiteral("Проверка не сохранена: ") + why);
                return NoDocument;
            }
            out(file);
        }
    }
    if (a.has(QStringLiteral("make"))) {
        // The day served on the date by the calendar, or the day asked.
        const QDate day = dateOf(a, QStringLiteral("date"));
        // The local number hides the function number() from its own declaration on, so the option
        // has to be read through number_.
        int number = number_(a, c->length);
        if (!number) {
            const QList<QPair<QDate, int>> laid = cycle::Laid(*c, day, day);
            // An entry with a day below 1 is a date set to serve nothing, and it counts the same
            // as a date not laid at all.
            if (laid.isEmpty() || laid.first().second < 1) {
                err(QStringLiteral("На ") + shownDate(day) + QStringLiteral(" цикл «") + c->name + QStringLiteral("» не разложен (--lay) и день не задан (--day)"));
                return NothingToDo;
            }
            number = laid.first().second;
        }
        Menu menu;
        const cycle::Made made = cycle::Make_Day(*c, number, day, point.id, menu, true);
        for (const QString& line : made.said) err(line);
        if (!made.done) return NoDocument;
        // Variants count from 1 in the rations but from 0 in the list of names, hence v - 1.
        for (int v = 1; v <= menu.variants.count(); ++v)
            out(shownDate(day) + QLatin1Char('\t') + menu.variants.names[v - 1] + QStringLiteral("\tблюд: ") +
                QString::number(menu.rations.ration(v).bludo().Count()) + QStringLiteral("\tдень цикла ") + QString::number(number));
    }
    // One start serves both files, and a run that publishes neither gets by without the office
    // here.
    if (tm || kp) {
        if (!startOffice()) return NoDocument;
    }
    if (tm) {
        const QString file = QDir(tmFolder).absoluteFilePath(docs::Typical_Menu_File_Name(year, c->suffix));
        if (!docs::Save_Typical_Menu(file, *c, cycle::From_Bases(), int(cycle::School_Weekdays().size()), &why, cycle::Prices_For(point.id))) {
            err(QStringLiteral("Типовое меню не сохранено: ") + why);
            return NoDocument;
        }
        out(file);
    }
    if (kp) {
        const QString file = QDir(kpFolder).absoluteFilePath(docs::Meal_Calendar_File_Name(year, c->suffix));
        // The calendar takes every day laid from the first of January to the last of December,
        // whichever run laid it. A cycle without a school name of its own is published under the
        // name of the point.
        if (!docs::Save_Meal_Calendar(file, c->school.isEmpty() ? point.name : c->school, year, cycle::Laid(*c, QDate(year, 1, 1), QDate(year, 12, 31)), &why)) {
            err(QStringLiteral("Календарь питания не сохранён: ") + why);
            return NoDocument;
        }
        out(file);
    }
    return Done;
}

} // namespace cli
