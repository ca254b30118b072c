#include "ui/shell/child_window.h"

#include <QApplication>

#include "core/app/settings_store.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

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

QSize ChildWindow::room() const
{
    const QMdiArea* area = mdiArea();
    if (area && area->viewport()) return area->viewport()->size();
    return parentWidget() ? parentWidget()->size() : QSize();
}

void ChildWindow::Set_Body(QWidget* body)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    setWidget(scroll);
    m_content = body;
    Bound_Body();
}

void ChildWindow::Bound_Body()
{
    if (!m_content || Least_Size().isEmpty()) return;
    // The frame and title bar around the content, as the style draws them.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    m_content->setMinimumSize(Least_Size() - QSize(2 * border, title + border));
}

int ChildWindow::Layout_Width() const { return qMax(width(), Least_Size().width()); }

int ChildWindow::Layout_Height() const { return qMax(height(), Least_Size().height()); }

void ChildWindow::Fit_In_Workspace()
{
    const QSize space = room();
    if (!space.isValid() || space.isEmpty() || isMaximized() || isMinimized()) return;
    // Large enough to show its content whole where the workspace has the room for it.
    QSize size = this->size();
    if (m_content) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        QSize whole = m_content->minimumSizeHint().expandedTo(m_content->minimumSize()) + QSize(2 * border, title + border);
        // Taller than the workspace, the content scrolls up and down: its bar takes the width
        // of a column, which the window gets where the workspace has it (else a second bar,
        // across, for the few pixels the first took).
        if (whole.height() > space.height()) whole.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
        size = size.expandedTo(whole);
    }
    size = size.boundedTo(space);
    const int x = qBound(0, this->x(), space.width() - size.width());
    const int y = qBound(0, this->y(), space.height() - size.height());
    if (size != this->size() || QPoint(x, y) != pos()) {
        Window_Loading() = true;
        setGeometry(x, y, size.width(), size.height());
        Window_Loading() = false;
    }
}

void ChildWindow::Restore_Geometry()
{
    using namespace settings::named;
    if (!m_keepGeometry) return;
    Window_Loading() = true;
    // Never larger than the workspace: what does not fit is scrolled inside the window.
    if (!Least_Size().isEmpty()) setMinimumSize(room().isValid() && !room().isEmpty() ? Least_Size().boundedTo(room()) : Least_Size());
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
        const QRect room = area ? QRect(QPoint(0, 0), this->room()) : QRect();
        const QSize least = room.isValid() && room.width() > 0 ? Least_Size().boundedTo(room.size()) : Least_Size();
        const bool tooSmall = !Least_Size().isEmpty() && (r.width() < least.width() || r.height() < least.height());
        const bool offScreen = room.isValid() && room.width() > 0 && !room.intersects(r.adjusted(0, 0, 0, -r.height() + 20));
        if ((!stored || tooSmall || offScreen) && !Opening_Size().isEmpty()) {
            QSize size = Opening_Size();
            if (room.isValid() && room.width() > 0) size = size.boundedTo(room.size());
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
    Bound_Body();
    Form_Resize();
}

void ChildWindow::changeEvent(QEvent* e)
{
    QMdiSubWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) Form_Resize();
}

void ChildWindow::Focus_Main_Control()
{
    QWidget* target = Main_Control();
    if (!target && widget()) {
        // The first control of the tab chain that takes the keyboard.
        for (QWidget* w = widget()->nextInFocusChain(); w && w != widget(); w = w->nextInFocusChain())
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w)) {
                target = w;
                break;
            }
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}
