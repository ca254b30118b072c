/*
 * Gives the command handlers their two output streams and turns raw option text into dates and
 * points of sale. A value that cannot be understood is thrown as Refused with a message that names
 * the option, so handlers carry on only with usable values. A failed write to standard output is
 * instead kept in one flag for the whole run, read through outFailed. The last helpers read a
 * saved menu or start the office, and report failure themselves before returning false.
 */
#include "common.h"

#include "core/app/helpers.h"
#include "core/app/prompts.h"
#include "core/app/spreadsheet.h"
#include "core/data/kitchens.h"
#include "core/menu/menu_store.h"

#include <cstdio>

namespace cli {

const QString Title = QStringLiteral("trapezar-cli");

void err(const QString& text)
{
    // Kept in a named variable because constData points into it and must stay valid through the
    // fprintf.
    const QByteArray line = prompts::displayText(text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

namespace {

// Set once a result could not be written: the command then ends with NoOutput, as a command
// line program whose output went nowhere must.
bool g_outFailed = false;

} // namespace


void out(const QString& text)
{
    const QByteArray line = text.toUtf8();
    // The flush is part of the check: fprintf may only fill the buffer, and a full disk then shows
    // up when it is emptied. The flag is never cleared, so one lost line marks the whole run even
    // if later lines succeed.
    if (std::fprintf(stdout, "%s\n", line.constData()) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) g_outFailed = true;
}

bool outFailed() { return g_outFailed; }

// The required argument matters only for an absent or blank option. Text that is present but is
// not a date is refused either way, so an invalid QDate returned from here means "not given".
QDate dateOf(const Args& a, const QString& name, bool required)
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
        // Starts from tomorrow, so the answer is never today. On a Friday it tries Saturday (6),
        // then Sunday (7), and stops at Monday (1). Only weekdays count; holidays are not looked
        // at.
        QDate d = QDate::currentDate().addDays(1);
        while (d.dayOfWeek() > 5) d = d.addDays(1);
        return d;
    }
    // The last form admits single digits, as in 3.5.2024. An impossible day such as 31.02.2024
    // fails all three and ends in the refusal below.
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

std::optional<lists::Point> pointOf(const Args& a, bool required) { return pointOf(a, QStringLiteral("point"), required); }

// Tries the name first and the code second, so a point named "5" wins over the point whose id is
// 5. With required set it either returns a point or throws, which is why handlers dereference the
// result at once.
std::optional<lists::Point> pointOf(const Args& a, const QString& option, bool required)
{
    const QList<lists::Point> points = lists::Points();
    const QString text = a.value(option).trimmed();
    if (text.isEmpty()) {
        if (!required) return std::nullopt;
        // Only --point may be left out when there is a single point; for "from" and "to" a guess
        // could pick the wrong side, so they must be given.
        if (points.size() == 1 && option == QLatin1String("point")) return points.first();
        throw Refused{QStringLiteral("нужен параметр --") + option + QStringLiteral(" (точка реализации: ") + pointsText(points) + QStringLiteral(")")};
    }
    for (const lists::Point& p : points)
        if (p.name.compare(text, Qt::CaseInsensitive) == 0) return p;
    bool numeric = false;
    const int id = text.toInt(&numeric);
    // Text that is not a whole number skips the search by code, since toInt would have left id at
    // 0.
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

// An empty result from Read_Menu is taken as "no saved menu". The message is already written here,
// so the caller has only to choose its exit code.
bool readDay(Menu& menu, const QDate& day, const lists::Point& point)
{
    if (!menu_store::Read_Menu(menu, day, point.id).isEmpty()) return true;
    err(QStringLiteral("Нет сохранённого меню на ") + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" для «") + point.name +
        QStringLiteral("»"));
    return false;
}

bool startOffice()
{
    QString why;
    if (docs::Excel_Start(&why)) return true;
    err(QStringLiteral("Не удалось запустить LibreOffice Calc: ") + why);
    return false;
}

} // namespace cli
