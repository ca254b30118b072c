#include "shell/main_window.h"

#include "lists/lists.h"
#include "menu/frm_menu.h"
#include "products/frm_prod_new.h"
#include "shell/child_window.h"

#include <QApplication>
#include <cstring>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QVBoxLayout>

mdiMain::mdiMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("Ведорис"));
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
    QMenu* base = menuBar()->addMenu(QStringLiteral("&Базы"));
    base->setObjectName(QStringLiteral("base"));
    QAction* prod = base->addAction(QStringLiteral("&Продукты"));
    prod->setObjectName(QStringLiteral("base_prod"));
    prod->setShortcut(QKeySequence(Qt::Key_F2));
    prod->setShortcutContext(Qt::ApplicationShortcut);
    connect(prod, &QAction::triggered, this, &mdiMain::base_prod_Click);
    for (const char* hidden : {"base_client", "nakl"}) {
        QAction* a = base->addAction(QString::fromUtf8(std::strcmp(hidden, "nakl") == 0 ? "&Накладные" : "&Клиенты"));
        a->setObjectName(QString::fromUtf8(hidden));
        a->setVisible(false); // hidden and without an action, as in the old program
        a->setEnabled(false);
    }
    QAction* suppliers = base->addAction(QStringLiteral("Постав&щики"));
    suppliers->setObjectName(QStringLiteral("Поставщики"));
    suppliers->setShortcut(QKeySequence(Qt::Key_F3));
    suppliers->setShortcutContext(Qt::ApplicationShortcut);
    connect(suppliers, &QAction::triggered, this, [this] { Show_Child(QStringLiteral("frmPostavshiki"), [] { return new frmPostavshiki; }); });

    QMenu* deistv = menuBar()->addMenu(QStringLiteral("&Действия"));
    deistv->setObjectName(QStringLiteral("deistv"));
    QAction* post = deistv->addAction(QStringLiteral("&Поставка"));
    post->setObjectName(QStringLiteral("post"));
    post->setVisible(false); // hidden and without an action, as in the old program
    post->setEnabled(false);
    QAction* menu = deistv->addAction(QStringLiteral("&Меню"));
    menu->setObjectName(QStringLiteral("menu"));
    menu->setShortcut(QKeySequence(Qt::Key_F5));
    menu->setShortcutContext(Qt::ApplicationShortcut);
    connect(menu, &QAction::triggered, this, &mdiMain::menu_Click);

    QMenu* feat = menuBar()->addMenu(QStringLiteral("&Настройки"));
    feat->setObjectName(QStringLiteral("Feat"));
    QAction* sys = feat->addAction(QStringLiteral("&Настройки"));
    sys->setObjectName(QStringLiteral("Feat_Sys"));
    sys->setShortcut(QKeySequence(Qt::Key_F6));
    sys->setShortcutContext(Qt::ApplicationShortcut);
    connect(sys, &QAction::triggered, this, [this] { Show_Child(QStringLiteral("frmFeat"), [] { return new frmFeat; }); });
    QAction* variants = feat->addAction(QStringLiteral("Варианты меню"));
    variants->setObjectName(QStringLiteral("Rename_Menu"));
    connect(variants, &QAction::triggered, this, [this] { Show_Child(QStringLiteral("frmRenameMenu"), [] { return new frmRenameMenu; }); });
    QAction* real = feat->addAction(QStringLiteral("Точки реализации"));
    real->setObjectName(QStringLiteral("real"));
    connect(real, &QAction::triggered, this, [this] { Show_Child(QStringLiteral("fReal"), [] { return new fReal; }); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("С&правка"));
    help->setObjectName(QStringLiteral("help"));
    QAction* about = help->addAction(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, &mdiMain::about_Click);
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
    auto* name = new QLabel(QStringLiteral("<h2>Ведорис</h2>"), &dlg);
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
