#pragma once
// The program's boxes: QMessageBox, QInputDialog and QProgressDialog. On a platform
// nobody can see (offscreen, minimal) a box would wait for ever: there the messages go
// to standard error and take their escape answer, as the console does.

#include "core/app/prompts.h"

namespace prompts {

class QtPrompts : public Prompts {
public:
    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> password(const QString& prompt, const QString& title) override;
    std::optional<QString> inputTyped(const QString& prompt, const QString& title, const QString& typed) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::unique_ptr<Progress> progress(const QString& title, const QString& label) override;
    void status(const QString& text) override;
    std::optional<QString> folder(const QString& title, const QString& start) override;
    std::optional<QString> openFile(const QString& title, const QString& start, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& start, const QString& filter) override;
    std::optional<QString> choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current) override;

private:
    static bool unseen();
    ConsolePrompts m_console;
};

} // namespace prompts
