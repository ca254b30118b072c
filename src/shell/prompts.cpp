#include "shell/prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace prompts {

namespace {
QtPrompts& qtPrompts()
{
    static QtPrompts p;
    return p;
}
Prompts* g_current = nullptr;
} // namespace

Prompts& current() { return g_current ? *g_current : qtPrompts(); }

Prompts* install(Prompts* p)
{
    Prompts* old = g_current;
    g_current = p;
    return old;
}

QString displayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

Button QtPrompts::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None: qicon = QMessageBox::NoIcon; break;
    case Icon::Information: qicon = QMessageBox::Information; break;
    case Icon::Question: qicon = QMessageBox::Question; break;
    case Icon::Warning: qicon = QMessageBox::Warning; break;
    case Icon::Critical: qicon = QMessageBox::Critical; break;
    }
    QMessageBox::StandardButtons std;
    if (buttons & Ok) std |= QMessageBox::Ok;
    if (buttons & Yes) std |= QMessageBox::Yes;
    if (buttons & No) std |= QMessageBox::No;
    if (buttons & Cancel) std |= QMessageBox::Cancel;
    if (!std) std = QMessageBox::Ok;

    QMessageBox box(qicon, title, displayText(text), std, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default:
        // Closed with Escape or the window button: the box's escape answer.
        if (buttons & Cancel) return Cancel;
        if (buttons & No) return No;
        return Ok;
    }
}

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title, displayText(prompt),
                                                 QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return answer;
}

Button message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    return current().message(text, title, icon, buttons);
}

std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText)
{
    return current().input(prompt, title, defaultText);
}

void Err_Msg(const QString& text, const QString& module, const QString& procedure, qint32 code)
{
    const QChar cr(13);
    message(text + cr + module + cr + procedure + cr + QStringLiteral("Код: ") + QString::number(code),
            QStringLiteral("Трапезар"), Icon::Critical, Ok);
}

} // namespace prompts
