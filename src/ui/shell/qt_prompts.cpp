#include "ui/shell/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QMainWindow>
#include <QStatusBar>
#include <QMessageBox>
#include <QProgressDialog>

#include <climits>

namespace prompts {

namespace {

class DialogProgress : public Progress {
public:
    DialogProgress(const QString& title, const QString& label)
    {
        m_dlg.setObjectName(QStringLiteral("dlgProgress"));
        m_dlg.setWindowTitle(title);
        m_dlg.setLabelText(label);
        m_dlg.setCancelButtonText(QStringLiteral("Отмена"));
        m_dlg.setWindowModality(Qt::ApplicationModal);
        m_dlg.setMinimumDuration(300);
        m_dlg.setAutoClose(false);
        m_dlg.setAutoReset(false);
        m_dlg.setRange(0, 0);
    }
    ~DialogProgress() override { m_dlg.close(); }
    void setLabel(const QString& text) override { m_dlg.setLabelText(text); }
    void setMaximum(qint64 max) override
    {
        m_scale = max > INT_MAX ? double(INT_MAX) / double(max) : 1.0;
        m_dlg.setMaximum(int(max * m_scale));
    }
    void setValue(qint64 value) override { m_dlg.setValue(int(value * m_scale)); }
    bool cancelled() override
    {
        QCoreApplication::processEvents();
        return m_dlg.wasCanceled();
    }

private:
    QProgressDialog m_dlg;
    double m_scale = 1.0;
};

// While a box waits for an answer the pointer is the usual one, whatever work asked it.
struct ArrowWhileAsked {
    bool waiting = QApplication::overrideCursor() != nullptr;
    ArrowWhileAsked()
    {
        if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsked()
    {
        if (waiting) QApplication::restoreOverrideCursor();
    }
};

} // namespace

bool QtPrompts::unseen()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

Button QtPrompts::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    if (unseen()) return m_console.message(text, title, icon, buttons);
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

    const ArrowWhileAsked arrow;
    QMessageBox box(qicon, title, displayText(text), std, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    switch (box.exec()) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return escapeAnswer(buttons); // closed with Escape or the window button
    }
}

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    if (unseen()) return m_console.input(prompt, title, defaultText);
    const ArrowWhileAsked arrow;
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title, displayText(prompt),
                                                 QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return answer;
}

std::optional<QString> QtPrompts::inputTyped(const QString& prompt, const QString& title, const QString& typed)
{
    if (unseen()) return m_console.input(prompt, title, typed);
    const ArrowWhileAsked arrow;
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(displayText(prompt));
    box.setTextValue(typed);
    // The box selects its text when it shows; what was typed is to be typed on, not over.
    QTimer::singleShot(0, &box, [&box] {
        if (auto* line = box.findChild<QLineEdit*>()) {
            line->deselect();
            line->end(false);
        }
    });
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

std::optional<QString> QtPrompts::password(const QString& prompt, const QString& title)
{
    if (unseen()) return std::nullopt;
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title, displayText(prompt), QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return answer;
}

std::unique_ptr<Progress> QtPrompts::progress(const QString& title, const QString& label)
{
    if (unseen()) return Prompts::progress(title, label);
    return std::make_unique<DialogProgress>(title, label);
}

void QtPrompts::status(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->statusBar()) m->statusBar()->showMessage(text, 15000);
}

std::optional<QString> QtPrompts::folder(const QString& title, const QString& start)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtPrompts::openFile(const QString& title, const QString& start, const QString& filter)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtPrompts::saveFile(const QString& title, const QString& start, const QString& filter)
{
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtPrompts::choose(const QString& title, const QString& prompt, const QStringList& items, const QString& current)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(QApplication::activeWindow(), title, prompt, items, qMax(0, int(items.indexOf(current))), false, &ok);
    if (!ok) return std::nullopt;
    return chosen;
}

} // namespace prompts
