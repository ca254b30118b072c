// The command line's table against what a user reads of it: the help, and the synopsis of
// every command in both manual pages, so that a command or option added is a command or
// option described.
#include "commands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// The command lines of a manual page's КОМАНДЫ/COMMANDS section, as the reader sees them:
// the .BI pieces joined, roff's escapes undone.
QStringList manSynopses(const QString& page)
{
    QFile f(QStringLiteral(PROJECT_DIR "/data/man/") + page);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    QStringList found;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String(".BI "))) continue;
        QString joined;
        bool quoted = false;
        for (const QChar c : line.mid(4)) {
            if (c == QLatin1Char('"')) quoted = !quoted;
            else if (c != QLatin1Char(' ') || quoted) joined += c;
        }
        found.append(joined.replace(QLatin1String("\\-"), QLatin1String("-")));
    }
    return found;
}

QSet<QString> optionsOf(const QString& text)
{
    QSet<QString> names;
    for (const auto& m : QRegularExpression(QStringLiteral("--([a-z][a-z-]*)")).globalMatch(text)) names.insert(m.captured(1));
    return names;
}

QString commandsOf(const QString& line) { return line.section(QRegularExpression(QStringLiteral(" (--|\\[|[A-ZА-Я])")), 0, 0); }

} // namespace

// What the parser takes is what the usage says, option for option.
TEST(CommandTable, EachCommandsOptionsAreThoseItsUsageNames)
{
    for (const cli::Command& c : cli::Commands()) {
        const QSet<QString> taken = QSet<QString>(c.valued.begin(), c.valued.end()) | QSet<QString>(c.flags.begin(), c.flags.end());
        EXPECT_EQ(optionsOf(c.usage), taken) << c.name.toStdString();
        EXPECT_TRUE(c.run) << c.name.toStdString();
        // A command takes a file exactly when its usage begins with one (an option's file is the option's).
        EXPECT_EQ(c.usage.startsWith(QStringLiteral("ФАЙЛ")), c.files == 1) << c.name.toStdString();
    }
}

TEST(CommandTable, TheHelpAndBothManualPagesShowEveryCommandAsTheTableHasIt)
{
    // The help's lines unwrapped: a continuation is indented under its command.
    QString help = cli::Help();
    help.replace(QRegularExpression(QStringLiteral("\n {7}(?=\\S)")), QStringLiteral(" "));
    const QStringList ru = manSynopses(QStringLiteral("ru/trapezar-cli.1"));
    const QStringList en = manSynopses(QStringLiteral("en/trapezar-cli.1"));
    const QList<cli::Synopsis> table = cli::Synopses();
    EXPECT_EQ(ru.size(), table.size()) << ru.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(en.size(), table.size()) << en.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < table.size(); ++i) {
        const cli::Synopsis& s = table[i];
        EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + s.line + QLatin1Char('\n'))) << s.line.toStdString() << "\n" << help.toStdString();
        EXPECT_EQ(ru.value(i), s.line);
        // The English page names the placeholders in English: the same commands and options.
        EXPECT_EQ(commandsOf(en.value(i)), commandsOf(s.line)) << en.value(i).toStdString();
        EXPECT_EQ(optionsOf(en.value(i)), optionsOf(s.line)) << en.value(i).toStdString();
    }
}
