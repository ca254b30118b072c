#include "ui/shell/child_window.h"

#include "core/app/settings_store.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

bool& Window_Loading()
{
    static bool loading = false;
    return loading;
}

namespace {
double dpiOf(const QWidget* w)
{
    if (w) return w->logicalDpiX();
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}
} // namespace

int Twips_To_Px(int twips, const QWidget* w) { return qRound(twips * dpiOf(w) / 1440.0); }

int Px_To_Twips(int px, const QWidget* w) { return qRound(px * 1440.0 / dpiOf(w)); }

ChildWindow::ChildWindow(const QString& caption, bool keepState, QWidget* parent, bool keepGeometry)
    : QMdiSubWindow(parent), m_section(caption), m_keepState(keepState), m_keepGeometry(keepGeometry)
{
    setWindowTitle(caption);
    setObjectName(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildWindow::Restore_Geometry()
{
    using namespace settings::named;
    if (!m_keepGeometry) return;
    Window_Loading() = true;
    if (!Least_Size().isEmpty()) setMinimumSize(Least_Size());
    bool maximised = false;
    if (m_keepState) {
        maximised = settings::Reg_Get(m_section, QLatin1String(WindowState), QStringLiteral("0")) == QLatin1String("2");
        if (maximised) showMaximized();
    }
    if (!maximised) {
        const bool stored = !settings::Reg_Get(m_section, QLatin1String(Height), QString()).isEmpty() &&
                            !settings::Reg_Get(m_section, QLatin1String(Width), QString()).isEmpty();
        const int h = settings::Reg_Get_Int(m_section, QLatin1String(Height), DefHeight);
        const int wd = settings::Reg_Get_Int(m_section, QLatin1String(Width), DefWidth);
        const int top = settings::Reg_Get_Int(m_section, QLatin1String(Top), DefTop);
        const int left = settings::Reg_Get_Int(m_section, QLatin1String(Left), DefLeft);
        QRect r(Twips_To_Px(left, this), Twips_To_Px(top, this), Twips_To_Px(wd, this), Twips_To_Px(h, this));
        // Nothing stored, a sliver, or a place where the window cannot be seen: a usable one.
        const QWidget* area = parentWidget();
        const QRect room = area ? QRect(QPoint(0, 0), area->size()) : QRect();
        const bool tooSmall = !Least_Size().isEmpty() && (r.width() < Least_Size().width() || r.height() < Least_Size().height());
        const bool offScreen = room.isValid() && room.width() > 0 && !room.intersects(r.adjusted(0, 0, 0, -r.height() + 20));
        if ((!stored || tooSmall || offScreen) && !Opening_Size().isEmpty()) {
            QSize size = Opening_Size();
            if (room.isValid() && room.width() > 0) size = size.boundedTo(room.size()).expandedTo(Least_Size());
            r = QRect(QPoint(0, 0), size);
        }
        resize(r.size());
        move(r.topLeft());
    }
    Window_Loading() = false;
}

void ChildWindow::Store_Geometry()
{
    using namespace settings::named;
    if (Window_Loading() || !m_keepGeometry) return;
    // The normal frame only: a maximised or minimised one is no size to come back at.
    if (!isMaximized() && !isMinimized()) {
        settings::Reg_Save(m_section, QLatin1String(Height), Px_To_Twips(height(), this));
        settings::Reg_Save(m_section, QLatin1String(Width), Px_To_Twips(width(), this));
        settings::Reg_Save(m_section, QLatin1String(Top), Px_To_Twips(y(), this));
        settings::Reg_Save(m_section, QLatin1String(Left), Px_To_Twips(x(), this));
    }
    if (m_keepState) {
        const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
        settings::Reg_Save(m_section, QLatin1String(WindowState), state);
    }
}

void ChildWindow::Form_Resize()
{
    Layout_Controls();
    Store_Geometry();
}

void ChildWindow::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    Form_Resize();
}

void ChildWindow::changeEvent(QEvent* e)
{
    QMdiSubWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Form_Resize();
}
