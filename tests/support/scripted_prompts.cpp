/*
 * Takes the place of the user for as long as the object lives. Each box is recorded first and then
 * answered from the front of a single queue, which message and input boxes share, so a test must
 * queue its answers in the order the boxes will come. The destructor hands the prompts back and
 * fails the test for answers never used and boxes never taken.
 */
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

ScriptedPrompts::ScriptedPrompts() : m_previous(prompts::install(this)) {}

ScriptedPrompts::~ScriptedPrompts()
{
    prompts::install(m_previous);
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " scripted answer(s) were never asked for";
    for (const Box& b : m_boxes) ADD_FAILURE() << "box nobody checked: " << b.title.toStdString() << ": " << b.text.toStdString();
}

QList<Box> ScriptedPrompts::take()
{
    QList<Box> b;
    b.swap(m_boxes);
    return b;
}

QStringList ScriptedPrompts::takeTexts()
{
    QStringList t;
    for (const Box& b : take()) t.append(b.text);
    return t;
}

prompts::Button ScriptedPrompts::message(const QString& text, const QString& title, prompts::Icon icon,
                                         prompts::Buttons buttons)
{
    m_boxes.append({Box::Message, icon, title, text, buttons, {}});
    // An answer meant for an input box is not used up here; it stays at the front for the box it
    // belongs to.
    if (m_answers.empty() || m_answers.front().kind != Box::Message) {
        // A box with OK alone needs no answer: it can only be closed.
        if (buttons == prompts::Ok) return prompts::Ok;
        ADD_FAILURE() << "unscripted message box: " << text.toStdString();
        // The test has failed already; the code under test goes on with the most cautious button
        // the box has: Cancel, else No, else OK.
        return (buttons & prompts::Cancel) ? prompts::Cancel : (buttons & prompts::No) ? prompts::No : prompts::Ok;
    }
    const prompts::Button b = m_answers.front().button;
    m_answers.pop_front();
    EXPECT_TRUE(buttons & b) << "answered with a button the box does not have: " << text.toStdString();
    return b;
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    // The prompt is kept as the box's text, so takeTexts() returns it beside the message texts.
    m_boxes.append({Box::Input, prompts::Icon::None, title, prompt, 0, defaultText});
    if (m_answers.empty() || m_answers.front().kind != Box::Input) {
        ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        return std::nullopt;
    }
    auto t = m_answers.front().text;
    m_answers.pop_front();
    return t;
}

QString crLines(const QStringList& lines) { return lines.join(QChar(13)); }

namespace {
class ScriptedProgress : public prompts::Progress {
public:
    explicit ScriptedProgress(ScriptedPrompts* owner) : m_owner(owner) {}
    void setLabel(const QString& text) override { m_owner->progressTexts.append(text); }
    void setMaximum(qint64) override {}
    void setValue(qint64) override {}
    // With cancelAt 3 the first two looks say no, the third and later ones yes. The count lives in
    // the owner, so it runs on across several progress windows.
    bool cancelled() override { return m_owner->cancelAt > 0 && ++m_owner->cancelLooks >= m_owner->cancelAt; }

private:
    ScriptedPrompts* m_owner;
};
} // namespace

std::unique_ptr<prompts::Progress> ScriptedPrompts::progress(const QString& title, const QString& label)
{
    progressTexts.append(title);
    progressTexts.append(label);
    return std::make_unique<ScriptedProgress>(this);
}
