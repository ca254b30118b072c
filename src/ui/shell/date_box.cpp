/*
 * Watches the keys of a date box before the box sees them: Date_Box_Typing hangs a Typing filter
 * on it, which gathers the digits typed, selects the section under the cursor before the first of
 * them, and sets the date itself once eight have come.
 */
#include "ui/shell/date_box.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class Typing : public QObject {
public:
    explicit Typing(QDateEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        if (t.size() != 1 || !t.at(0).isDigit() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A separator keeps the digits gathered, so 16.01.2024 comes to the same eight as
            // 16012024; another key starts the count anew.
            if (k->key() != Qt::Key_Period && k->key() != Qt::Key_Comma && k->key() != Qt::Key_Slash) m_typed.clear();
            return false;
        }
        QLineEdit* line = m_box->findChild<QLineEdit*>();
        // The part under the cursor taken whole: the digit starts it anew.
        if (line && !line->hasSelectedText() && m_typed.isEmpty()) m_box->setSelectedSection(m_box->currentSection());
        m_typed += t;
        // A whole date typed without its dots: day, month and year in turn.
        if (m_typed.size() == 8) {
            const QDate d = QDate::fromString(m_typed, QStringLiteral("ddMMyyyy"));
            m_typed.clear();
            if (d.isValid()) {
                m_box->setDate(d);
                return true;
            }
        }
        return false;
    }

private:
    QDateEdit* m_box;
    QString m_typed;
};

} // namespace

void Date_Box_Typing(QDateEdit* box)
{
    if (!box) return;
    // Parented to the box, the filter is deleted with it.
    box->installEventFilter(new Typing(box));
}
