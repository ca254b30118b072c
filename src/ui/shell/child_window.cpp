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
    bool maximised = false;
    if (m_keepState) {
        maximised = settings::Reg_Get(m_section, QLatin1String(WindowState), QStringLiteral("0")) != QLatin1String("0");
        if (maximised) showMaximized();
    }
    if (!maximised) {
        const int h = settings::Reg_Get_Int(m_section, QLatin1String(Height), DefHeight);
        const int wd = settings::Reg_Get_Int(m_section, QLatin1String(Width), DefWidth);
        const int top = settings::Reg_Get_Int(m_section, QLatin1String(Top), DefTop);
        const int left = settings::Reg_Get_Int(m_section, QLatin1String(Left), DefLeft);
        resize(width(), Twips_To_Px(h, this));
        resize(Twips_To_Px(wd, this), height());
        move(x(), Twips_To_Px(top, this));
        move(Twips_To_Px(left, this), y());
    }
    Window_Loading() = false;
}

void ChildWindow::Store_Geometry()
{
    using namespace settings::named;
    if (Window_Loading() || !m_keepGeometry) return;
    settings::Reg_Save(m_section, QLatin1String(Height), Px_To_Twips(height(), this));
    settings::Reg_Save(m_section, QLatin1String(Width), Px_To_Twips(width(), this));
    settings::Reg_Save(m_section, QLatin1String(Top), Px_To_Twips(y(), this));
    settings::Reg_Save(m_section, QLatin1String(Left), Px_To_Twips(x(), this));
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
