#include "ui/shell/main_window.h"
#include "core/app/texts.h"

#include "ui/lists/f_real.h"
#include "ui/lists/frm_feat.h"
#include "ui/lists/frm_postavshiki.h"
#include "ui/lists/frm_rename_menu.h"
#include "ui/menu/frm_menu.h"
#include "ui/products/frm_prod_new.h"
#include "ui/shell/child_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QVBoxLayout>

mdiMain::mdiMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QString::fromUtf8(texts::MainTitle));
    resize(Twips_To_Px(8400, this), Twips_To_Px(7215, this));

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("workspace"));
    m_mdi->setBackground(palette().brush(QPalette::Dark)); // the application workspace colour
    box->addWidget(m_mdi, 1);
    m_picture = new QWidget(central);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setFixedHeight(Twips_To_Px(255, this));
    box->addWidget(m_picture);
    setCentralWidget(central);

    Build_Menu();
}

void mdiMain::Build_Menu()
{
    auto menu = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };
    // A command that shows its window; key 0: no shortcut.
    auto command = [this](QMenu* m, const char* name, const char* caption, int key, std::function<void()> action) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        if (key) {
            a->setShortcut(QKeySequence(key));
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(a, &QAction::triggered, this, std::move(action));
    };
    // Hidden and without an action, as in the old program: out of reach of accelerators too.
    auto hidden = [](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setVisible(false);
        a->setEnabled(false);
    };
    auto show = [this](const char* window, std::function<ChildWindow*()> make) {
        return [this, window, make] { Show_Child(QString::fromUtf8(window), make); };
    };

    QMenu* base = menu("base", "&Базы");
    command(base, "base_prod", "&Продукты", Qt::Key_F2, [this] { base_prod_Click(); });
    hidden(base, "base_client", "&Клиенты");
    hidden(base, "nakl", "&Накладные");
    command(base, "Поставщики", "Постав&щики", Qt::Key_F3, show("frmPostavshiki", [] { return new frmPostavshiki; }));

    QMenu* deistv = menu("deistv", "&Действия");
    hidden(deistv, "post", "&Поставка");
    command(deistv, "menu", "&Меню", Qt::Key_F5, [this] { menu_Click(); });

    QMenu* feat = menu("Feat", "&Настройки");
    command(feat, "Feat_Sys", "&Настройки", Qt::Key_F6, show("frmFeat", [] { return new frmFeat; }));
    command(feat, "Rename_Menu", "Варианты меню", 0, show("frmRenameMenu", [] { return new frmRenameMenu; }));
    command(feat, "real", "Точки реализации", 0, show("fReal", [] { return new fReal; }));

    QMenu* help = menu("help", "С&правка");
    command(help, "about", "&О программе", 0, [this] { about_Click(); });
}

void mdiMain::closeEvent(QCloseEvent* e)
{
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (!w->close()) return e->ignore();
    QMainWindow::closeEvent(e);
}

ChildWindow* mdiMain::Show_Child(const QString& name, const std::function<ChildWindow*()>& create)
{
    // A closed window leaves the list at once even while its deletion is pending.
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w->objectName() != name) continue;
        auto* child = qobject_cast<ChildWindow*>(w);
        if (!child) continue;
        if (child->isMinimized()) child->showNormal();
        m_mdi->setActiveSubWindow(child);
        child->raise();
        return child;
    }
    ChildWindow* child = create();
    m_mdi->addSubWindow(child);
    child->Form_Load();
    if (!child->isVisible()) child->show();
    m_mdi->setActiveSubWindow(child);
    return child;
}

void mdiMain::base_prod_Click()
{
    Show_Child(QStringLiteral("frmProdNew"), [] { return new frmProdNew; });
}

void mdiMain::menu_Click()
{
    Show_Child(QStringLiteral("frmMenu"), [] { return new frmMenu; });
}

void mdiMain::about_Click()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmAbout"));
    dlg.setWindowTitle(QStringLiteral("О программе"));
    auto* box = new QVBoxLayout(&dlg);
    auto* name = new QLabel(QStringLiteral("<h2>%1</h2>").arg(QString::fromUtf8(texts::MainTitle)), &dlg);
    name->setObjectName(QStringLiteral("lblName"));
    box->addWidget(name);
    box->addWidget(new QLabel(QStringLiteral("Трапезар — калькуляция блюд предприятий общественного питания.\n"
                                             "Версия ") +
                                  QApplication::applicationVersion(),
                              &dlg));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    box->addWidget(buttons);
    dlg.exec();
}
