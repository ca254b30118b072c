/*
 * Sends questions and notices to whichever Prompts object is installed, or to a console fallback
 * when none is. The free functions forward to current(), so callers need not know whether a window
 * or a terminal answers. The fallback never waits for input: it writes the text to standard error
 * and answers as if the user had backed out. The installed object is one shared bare pointer with
 * no locking.
 */
#include "core/app/prompts.h"

#include "core/app/texts.h"

#include <QCoreApplication>

#include <cstdio>

namespace prompts {

namespace {

ConsolePrompts& console()
{
    static ConsolePrompts p;
    return p;
}
// Null means the console. The object is not owned here, so whoever installs it must keep it alive
// until another takes its place.
Prompts* g_current = nullptr;

void toStderr(const QString& title, const QString& text)
{
    // Keeps each message on one line: "A\r\nB" comes out as "A B".
    const QByteArray line = (title.isEmpty() ? QString() : title + QStringLiteral(": ")).toUtf8() +
                            displayText(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// Shows nothing, yet cancelled() still runs the event loop, so long work that polls it lets
// pending events through.
class SilentProgress : public Progress {
public:
    void setLabel(const QString&) override {}
    void setMaximum(qint64) override {}
    void setValue(qint64) override {}
    bool cancelled() override
    {
        QCoreApplication::processEvents();
        return false;
    }
};

} // namespace

// The mildest answer offered: Yes | No gives No, and a box without Cancel or No gives Ok.
Button escapeAnswer(Buttons buttons)
{
    if (buttons & Cancel) return Cancel;
    if (buttons & No) return No;
    return Ok;
}

// These defaults let an implementation override only what it can show. Progress is a working
// object and never null; the pickers answer as cancelled.
std::unique_ptr<Progress> Prompts::progress(const QString&, const QString&) { return std::make_unique<SilentProgress>(); }
void Prompts::status(const QString&) {}
std::optional<QString> Prompts::inputTyped(const QString& prompt, const QString& title, const QString& typed) { return input(prompt, title, typed); }
std::optional<QString> Prompts::folder(const QString&, const QString&) { return std::nullopt; }
std::optional<QString> Prompts::openFile(const QString&, const QString&, const QString&) { return std::nullopt; }
std::optional<QString> Prompts::saveFile(const QString&, const QString&, const QString&) { return std::nullopt; }
std::optional<QString> Prompts::choose(const QString&, const QString&, const QStringList&, const QString&) { return std::nullopt; }
std::optional<QString> Prompts::password(const QString&, const QString&) { return std::nullopt; }

Prompts& current() { return g_current ? *g_current : console(); }

// Returns the previous object so that a caller can put it back later; passing null returns to the
// console.
Prompts* install(Prompts* p)
{
    Prompts* old = g_current;
    g_current = p;
    return old;
}

QString displayText(const QString& text)
{
    QString t = text;
    // Pairs go first; otherwise "\r\n" would turn into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

Button ConsolePrompts::message(const QString& text, const QString& title, Icon, Buttons buttons)
{
    toStderr(title, text);
    return escapeAnswer(buttons);
}

// The default text is ignored: nullopt means no answer was given, not that the default was
// accepted.
std::optional<QString> ConsolePrompts::input(const QString& prompt, const QString& title, const QString&)
{
    toStderr(title, prompt);
    return std::nullopt;
}

Button message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    return current().message(text, title, icon, buttons);
}

std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText)
{
    return current().input(prompt, title, defaultText);
}

std::optional<QString> inputTyped(const QString& prompt, const QString& title, const QString& typed)
{
    return current().inputTyped(prompt, title, typed);
}

std::unique_ptr<Progress> progress(const QString& title, const QString& label) { return current().progress(title, label); }
void status(const QString& text) { current().status(text); }
std::optional<QString> folder(const QString& title, const QString& start) { return current().folder(title, start); }
std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current)
{
    // The parameter named current hides the function, so the call needs its namespace.
    return prompts::current().choose(title, prompt, items, current);
}
std::optional<QString> openFile(const QString& title, const QString& start, const QString& filter)
{
    return current().openFile(title, start, filter);
}

std::optional<QString> saveFile(const QString& title, const QString& start, const QString& filter)
{
    return current().saveFile(title, start, filter);
}

std::optional<QString> password(const QString& prompt, const QString& title) { return current().password(prompt, title); }

bool asked(const QString& text, const QString& title)
{
    // Anything but Yes counts as a refusal, so on the console this is false.
    return message(text, title, Icon::Question, Yes | No) == Yes;
}

Button report(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    // Leaves a copy on standard error unless the prompts in force already write there, which would
    // print it twice.
    if (!current().onStandardError()) toStderr(title, text);
    return message(text, title, icon, buttons);
}

void Err_Msg(const QString& text, const QString& module, const QString& procedure, qint32 code)
{
    // Lines are parted by a carriage return, which displayText() turns into a line feed.
    const QChar cr(13);
    message(text + cr + module + cr + procedure + cr + QStringLiteral("Код: ") + QString::number(code),
            QString::fromUtf8(texts::ProgramTitle), Icon::Critical, Ok);
}

} // namespace prompts
