/*
 * Runs one command of the program from a terminal or a schedule, with no windows. Run answers help
 * and version requests first, then installs a set of prompts that speak on standard error, parses
 * the arguments, opens the bases and calls the command's function. Its result becomes the exit
 * code unless a base proves damaged or the output could not be written. Bad arguments travel as a
 * thrown Refused from wherever they are noticed and are turned into a message and a code in Run.
 * The help text is put together from the commands' own synopses, wrapped to the width of a
 * terminal.
 */
#include "cli.h"
#include "commands.h"
#include "common.h"

#include "core/app/prompts.h"
#include "core/app/texts.h"
#include "core/start/open.h"
#include "core/start/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

// Progress of long work, on standard error only when a person watches it there.
class TermProgress : public prompts::Progress {
public:
    explicit TermProgress(const QString& label) : m_label(label) {}
    ~TermProgress() override
    {
        // Drawing leaves the cursor on the progress line; the line break keeps the next message
        // off it. Nothing drawn, nothing to end.
        if (m_drawn) std::fprintf(stderr, "\n");
    }
    void setLabel(const QString& text) override
    {
        m_label = text;
        draw();
    }
    // Doesn't redraw: the new total shows with the next label or value.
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
        // Until a maximum is set the label stands alone; after it, value 3 of 10 gives "label
        // 3/10".
        const QString text = m_max > 0 ? QStringLiteral("%1 %2/%3").arg(m_label).arg(m_value).arg(m_max) : m_label;
        // The carriage return goes back to the start of the same line and the escape sequence
        // clears what is left of it, so a shorter text leaves no tail of a longer one.
        std::fprintf(stderr, "\r%s\033[K", text.toUtf8().constData());
        std::fflush(stderr);
        m_drawn = true;
    }
    QString m_label;
    qint64 m_max = 0, m_value = 0;
    bool m_drawn = false;
};

// Takes the place of TermProgress when standard error is a file or a pipe, where redrawing codes
// would only litter the log.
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
    // Run sets it after parsing, because the prompts are installed before the arguments are read.
    bool yes = false;
    bool onStandardError() const override { return true; }
    prompts::Button message(const QString& text, const QString& title, prompts::Icon, prompts::Buttons buttons) override
    {
        // The program's own name as a title tells nothing here.
        const bool plain = title.isEmpty() || title == QString::fromUtf8(texts::ProgramTitle) || title == QString::fromUtf8(texts::MainTitle);
        // Said before the answer is picked, so the log shows the question even when --yes answers
        // it.
        err(plain ? text : title + QStringLiteral(": ") + text);
        // The buttons are a mask: --yes counts only where Yes is offered. A box without it, such
        // as one with OK alone, gets its escape answer either way.
        if (yes && (buttons & prompts::Yes)) return prompts::Yes;
        return prompts::escapeAnswer(buttons);
    }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        // An empty default is no proposal, so even with --yes it ends as no answer.
        if (yes && !defaultText.isEmpty()) return defaultText;
        err(title + QStringLiteral(": ") + prompt + QStringLiteral(" — нет ответа"));
        return std::nullopt;
    }
    std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current) override
    {
        // The proposal must be one of the items; a current value no longer in the list is not
        // accepted, even with --yes.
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

// Splits the command line; the global options (--dir, /DIR:, --yes) come anywhere.
Args parse(const QStringList& arguments, QString* dir)
{
    // One pass from left to right. The first bare word is the command and later ones are its
    // files; a command's own options can be checked only after it is known. A single-dash piece
    // other than -y and -v counts as a bare word.
    Args a;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& piece = arguments[i];
        if (piece.left(5).toUpper() == QLatin1String("/DIR:")) {
            *dir = piece;
            continue;
        }
        if (piece == QLatin1String("--yes") || piece == QLatin1String("-y")) {
            a.yes = true;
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
            // Only the first equals sign splits: "--date=2024-03-05" gives the name "date" and the
            // value "2024-03-05", and a value may hold further equals signs.
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                inline_ = true;
            }
            if (name == QLatin1String("dir")) {
                if (!inline_) {
                    if (i + 1 >= arguments.size()) throw Refused{QStringLiteral("после --dir нужна папка баз")};
                    // Stepping the index uses up the next piece, so it isn't read again as a
                    // command or a file.
                    value = arguments[++i];
                }
                // Catches both "--dir=" and an empty next argument. The folder is then made
                // absolute and put in the /DIR: form, so both spellings reach openBases alike; if
                // several are given, the last one wins.
                if (value.isEmpty()) throw Refused{QStringLiteral("после --dir нужна папка баз")};
                *dir = QStringLiteral("/DIR:") + QFileInfo(value).absoluteFilePath();
                continue;
            }
            if (a.command.isEmpty()) throw Refused{QStringLiteral("сначала команда, потом её параметры: ") + piece};
            // Find can be dereferenced here because a.command is set only after Find has
            // recognised the name.
            const Command& g = *Find(a.command);
            if (g.flags.contains(name)) {
                if (inline_) throw Refused{QStringLiteral("параметр --") + name + QStringLiteral(" не принимает значения")};
                a.flags.insert(name);
            } else if (g.valued.contains(name)) {
                if (!inline_) {
                    if (i + 1 >= arguments.size()) throw Refused{QStringLiteral("после --") + name + QStringLiteral(" нужно значение")};
                    value = arguments[++i];
                }
                // A second value is refused rather than silently replacing the first; a repeated
                // flag does pass.
                if (a.values.contains(name)) throw Refused{QStringLiteral("параметр --") + name + QStringLiteral(" указан дважды")};
                a.values.insert(name, value);
            } else {
                throw Refused{QStringLiteral("у команды ") + a.command + QStringLiteral(" нет параметра ") + piece};
            }
            continue;
        }
        if (a.command.isEmpty()) {
            if (!Find(piece)) throw Refused{QStringLiteral("неизвестная команда: ") + piece};
            a.command = piece;
            continue;
        }
        // The command's file count is exact: one too many is refused here, too few after the loop,
        // when all pieces have been seen.
        if (a.files.size() >= Find(a.command)->files)
            throw Refused{QStringLiteral("лишнее в командной строке: ") + piece};
        a.files.append(piece);
    }
    if (a.command.isEmpty()) throw Refused{QStringLiteral("не указана команда")};
    if (a.files.size() < Find(a.command)->files) throw Refused{QStringLiteral("команде ") + a.command + QStringLiteral(" нужен файл")};
    return a;
}

// The bases as the program opens them, without the second-copy lock (workstations keep
// working) and without making demo bases where there are none.
int openBases(const QString& dir, const QString& programDir)
{
    const startup::Opened opened = startup::Open({dir.isEmpty() ? QStringList() : QStringList{dir}, programDir, false, false});
    if (opened.done) return Done;
    // Other failures give the same exit code without a message from here.
    if (opened.ended == startup::Ended::NoBases) err(opened.message);
    return NoBase;
}

} // namespace

namespace {

// Words of a line that goes past the width, carried on to lines indented under it.
QString wrapped(const QString& text, int width, const QString& indent)
{
    // An option stays on one line with its value: "--pdf ФАЙЛ", "[--form 0504202|store]".
    QStringList words;
    // Matches an option with nothing closed after it: "[--form" takes the next word along,
    // "[--json]" does not. Once joined, the word holds a space and no longer matches, so it takes
    // only one value.
    static const QRegularExpression option(QStringLiteral("^\\[?--[a-z-]+$"));
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!words.isEmpty() && option.match(words.last()).hasMatch() && !word.startsWith(QLatin1Char('-')) &&
            !word.startsWith(QLatin1Char('[')) && word != QLatin1String("|"))
            words.last() += QLatin1Char(' ') + word;
        else words.append(word);
    }
    QStringList lines{QString()};
    for (const QString& word : words) {
        // Taken afresh for each word, since appending a line may move the list's storage.
        QString& line = lines.last();
        // The width includes the indent of carried lines but not what the caller puts before the
        // first. A word longer than the width is not cut; it gets a line to itself.
        if (!line.trimmed().isEmpty() && line.size() + 1 + word.size() > width) lines.append(indent + word);
        else line += (line.trimmed().isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString Help()
{
    QString commands;
    for (const Synopsis& s : Synopses()) {
        // The first line has 2 spaces before it and up to 77 characters, the summary's 6 and 73:
        // both end within 79 columns.
        commands += QStringLiteral("  ") + wrapped(s.line, 77, QStringLiteral("       ")) + QLatin1Char('\n');
        for (const QString& line : s.summary.split(QLatin1Char('\n')))
            commands += QStringLiteral("      ") + wrapped(line, 73, QStringLiteral("      ")) + QLatin1Char('\n');
    }
    return QStringLiteral(
               "trapezar-cli — работа Трапезара без окна: для расписаний и других программ.\n"
               "\n"
               "Использование: trapezar-cli [--dir ПАПКА] [--yes] КОМАНДА [ПАРАМЕТРЫ]\n"
               "\n"
               "Команды:\n") +
           commands +
           QStringLiteral(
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
    // Looked for anywhere in the line, before any parsing, so help works beside wrong arguments
    // and without bases. With no arguments at all the same text goes to standard error with a
    // failure code, so a calling script doesn't take it for a result.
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
    // Declared after boxes and so destroyed before it: the former prompts are back in place before
    // the object they replaced goes away, on every way out.
    struct Restore {
        prompts::Prompts* p;
        ~Restore() { prompts::install(p); }
    } restore{before};
    QString dir;
    Args a;
    try {
        a = parse(arguments, &dir);
        boxes.yes = a.yes;
    } catch (const Refused& r) {
        err(Title + QStringLiteral(": ") + r.why + QStringLiteral(" (справка: trapezar-cli --help)"));
        return BadArguments;
    }
    // The prompts are already installed, so questions asked while opening are answered from the
    // command line too.
    if (const int opened = openBases(dir, programDir); opened != Done) return opened;
    int done = BadArguments;
    try {
        done = Find(a.command)->run(a);
    } catch (const Refused& r) {
        // A command may refuse its arguments too, when it looks at their values. This returns at
        // once, so the damage and output checks below are skipped.
        err(Title + QStringLiteral(": ") + r.why);
        return BadArguments;
    }
    // What was read from a base found damaged meanwhile is not to be trusted: said, and ended so.
    if (const QString damaged = startup::Later_Damage(); !damaged.isEmpty()) {
        // The message separates its lines with carriage returns, which on a terminal would
        // overwrite each other; spaces make it one line.
        err(QString(damaged).replace(QChar(13), QLatin1Char(' ')));
        return NoBase;
    }
    // Checked after the command has written its rows: even a command that succeeded must not
    // report success when its result was lost. Damage, tested earlier, takes precedence over this
    // code.
    if (outFailed()) {
        err(QStringLiteral("Результат не записан в стандартный вывод (он закрыт или диск полон)"));
        return NoOutput;
    }
    return done;
}

} // namespace cli
