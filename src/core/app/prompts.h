#pragma once
// The one seam through which the program shows message and input boxes and the progress
// of long work. The program installs the Qt implementation; tests install a scripted one
// that records every box and answers from a queue. With none installed (tools, a run
// without a screen) messages go to standard error and take the box's escape answer.

#include <QString>
#include <QStringList>

#include <memory>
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

// The answer a box gives when it is closed without a button: Cancel, else No, else OK.
Button escapeAnswer(Buttons buttons);

// The progress of one piece of long work, shown while it lives.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setLabel(const QString& text) = 0;
    // 0 for work whose size is not known yet.
    virtual void setMaximum(qint64 max) = 0;
    virtual void setValue(qint64 value) = 0;
    // Lets the screen and the Cancel button live; true once the user asked to stop.
    virtual bool cancelled() = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Text may hold carriage returns (character 13) as line breaks.
    virtual Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // An input box: the text typed, or nothing when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    // An input box opened by a key typed elsewhere: it starts with what was typed, the cursor
    // after it, so that the typing goes on in it. The default is the input box above.
    virtual std::optional<QString> inputTyped(const QString& prompt, const QString& title, const QString& typed);
    // Progress of long work; the default shows nothing and is never cancelled.
    virtual std::unique_ptr<Progress> progress(const QString& title, const QString& label);
    // What the program has just done or is doing, in a line the user may glance at (the
    // main window's status bar); the default shows nothing.
    virtual void status(const QString& text);
    // A folder chosen by the user, starting at start; nothing when cancelled (and where no
    // box can be shown).
    virtual std::optional<QString> folder(const QString& title, const QString& start);
    // A file to open chosen by the user (filter as Qt writes it: "CSV (*.csv)").
    virtual std::optional<QString> openFile(const QString& title, const QString& start, const QString& filter);
    // A file to write chosen by the user, start its proposed path; nothing when cancelled.
    virtual std::optional<QString> saveFile(const QString& title, const QString& start, const QString& filter);
    // A password typed without being shown; nothing when cancelled (and where no box can be
    // shown: the default). Never kept beyond the call.
    virtual std::optional<QString> password(const QString& prompt, const QString& title);
    // One of items chosen by the user, current shown first; nothing when cancelled.
    virtual std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current);
    // True where every box is written to standard error already (no screen).
    virtual bool onStandardError() const { return false; }
};

// The implementation in force.
Prompts& current();
// Installs p (not owned) and answers the previous one; nullptr restores the console.
Prompts* install(Prompts* p);

// Writes every box to standard error and answers its escape button.
class ConsolePrompts : public Prompts {
public:
    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    bool onStandardError() const override { return true; }
};

// Shorthands over current().
Button message(const QString& text, const QString& title, Icon icon = Icon::None, Buttons buttons = Ok);
std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText = {});
std::optional<QString> inputTyped(const QString& prompt, const QString& title, const QString& typed);
std::unique_ptr<Progress> progress(const QString& title, const QString& label);
void status(const QString& text);
std::optional<QString> folder(const QString& title, const QString& start);
std::optional<QString> openFile(const QString& title, const QString& start, const QString& filter);
std::optional<QString> saveFile(const QString& title, const QString& start, const QString& filter);
std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current);
std::optional<QString> password(const QString& prompt, const QString& title);

// A question with Yes and No: true for Yes.
bool asked(const QString& text, const QString& title);

// A message that also goes to standard error, for what must be seen even where no
// box can be (start-up failing on a base, say).
Button report(const QString& text, const QString& title, Icon icon, Buttons buttons = Ok);

// The common error box: stop icon, OK, title "Трапезар", four lines.
void Err_Msg(const QString& text, const QString& module, const QString& procedure, qint32 code);

// Carriage returns as the line breaks a box or a terminal shows.
QString displayText(const QString& text);

} // namespace prompts
