#pragma once
// Prompts for tests: every box is recorded, answers come from a queue, and a box
// nobody scripted fails the test at once instead of waiting for a click.

#include "core/app/prompts.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

struct Box {
    enum Kind { Message, Input } kind = Message;
    prompts::Icon icon = prompts::Icon::None;
    QString title;
    QString text;
    prompts::Buttons buttons = 0;
    QString defaultText;
};

class ScriptedPrompts : public prompts::Prompts {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // The answer to the next message box.
    void answer(prompts::Button b) { m_answers.push_back({Box::Message, b, std::nullopt}); }
    // The answer to the next input box; nothing means Cancel.
    void type(std::optional<QString> text) { m_answers.push_back({Box::Input, prompts::NoButton, std::move(text)}); }

    // The boxes shown since the last take; every box must be taken by the end of the test.
    QList<Box> take();
    QStringList takeTexts();

    prompts::Button message(const QString& text, const QString& title, prompts::Icon icon,
                            prompts::Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    // A password box is recorded and answered as an input box.
    std::optional<QString> password(const QString& prompt, const QString& title) override { return input(prompt, title, QString()); }
    std::unique_ptr<prompts::Progress> progress(const QString& title, const QString& label) override;
    // A folder box is recorded and answered as an input box (its default: the start).
    std::optional<QString> folder(const QString& title, const QString& start) override { return input(QStringLiteral("папка"), title, start); }
    std::optional<QString> openFile(const QString& title, const QString& start, const QString&) override
    {
        return input(QStringLiteral("файл"), title, start);
    }
    std::optional<QString> saveFile(const QString& title, const QString& start, const QString&) override
    {
        return input(QStringLiteral("файл для записи"), title, start);
    }
    // A choice likewise, its prompt listing the items ("Принтер: A | B"), its default the current one.
    std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current) override
    {
        return input(prompt + QStringLiteral(": ") + items.join(QStringLiteral(" | ")), title, current);
    }

    // Progress shown: its titles and labels in order; the user presses Cancel at the
    // cancelAt-th look at the button (from 1; 0 never).
    QStringList progressTexts;
    int cancelAt = 0;
    int cancelLooks = 0;

private:
    struct Answer {
        Box::Kind kind;
        prompts::Button button;
        std::optional<QString> text;
    };
    std::deque<Answer> m_answers;
    QList<Box> m_boxes;
    prompts::Prompts* m_previous;
};

// The text of the layer's box as it reads, and of the common error box's four lines.
QString crLines(const QStringList& lines);
