#pragma once
// The one seam through which the program shows message and input boxes.
// The program installs QtPrompts; tests install a scripted implementation that
// records every box and answers from a queue.

#include <QString>
#include <optional>

namespace prompts {

enum class Icon { None, Information, Question, Warning, Critical };

// Buttons of a message box; a box answers the one that was pressed.
enum Button : unsigned {
    NoButton = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
};
using Buttons = unsigned;

class Prompts {
public:
    virtual ~Prompts() = default;
    // Text may hold carriage returns (character 13) as line breaks.
    virtual Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // An input box: the text typed, or nothing when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
};

// The implementation in force; QtPrompts unless something else was installed.
Prompts& current();
// Installs p (not owned) and answers the previous one; nullptr restores QtPrompts.
Prompts* install(Prompts* p);

// Shows boxes with QMessageBox and QInputDialog.
class QtPrompts : public Prompts {
public:
    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
};

// Shorthands over current().
Button message(const QString& text, const QString& title, Icon icon = Icon::None, Buttons buttons = Ok);
std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText = {});

// The common error box: stop icon, OK, title "Трапезар", four lines.
void Err_Msg(const QString& text, const QString& module, const QString& procedure, qint32 code);

// Carriage returns as the line breaks a Qt box shows.
QString displayText(const QString& text);

} // namespace prompts
