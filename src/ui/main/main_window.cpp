#include "ui/main/main_window.h"
#include "core/app/texts.h"

#include "ui/lists/points_window.h"
#include "ui/lists/preferences_window.h"
#include "ui/lists/suppliers_window.h"
#include "ui/lists/units_window.h"
#include "ui/lists/menu_variants_window.h"
#include "ui/lists/eater_groups_window.h"
#include "ui/lists/norms_window.h"
#include "ui/menu/cycle_window.h"
#include "ui/menu/eaters_window.h"
#include "ui/store/store_window.h"
#include "ui/menu/menu_window.h"
#include "ui/products/product_card_window.h"
#include "ui/recipes/recipes_window.h"
#include "ui/supplies/supply_window.h"
#include "ui/shell/child_window.h"
#include "ui/main/guide.h"
#include "ui/shell/window_events.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/costing/nutrition.h"
#include "core/app/spreadsheet.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QCloseEvent>
#include <QMdiArea>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cstdio>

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
    // Below this the menu bar wraps and the workspace shows no window whole.
    setMinimumSize(640, 480);

    // What the working windows ask for, opened here.
    WindowEvents& events = WindowEvents::instance();
    connect(&events, &WindowEvents::supplyWanted, this, [this](qint32 product) { supply_Click(product); });
    connect(&events, &WindowEvents::recipesWanted, this, [this](const QString& table, const QString& dish) {
        if (auto* w = qobject_cast<RecipesWindow*>(Show_Child(QStringLiteral("frmRecipes"), [] { return new RecipesWindow; }))) w->Select(table, dish);
    });
    connect(&events, &WindowEvents::eatersWanted, this, [this](const QDate& date, qint32 point, const QString& pointName, const QStringList& variants) {
        if (auto* w = qobject_cast<EatersWindow*>(Show_Child(QStringLiteral("frmEaters"), [] { return new EatersWindow; })))
            w->Show_Day(date, point, pointName, variants);
    });
    connect(&events, &WindowEvents::recipesChanged, this, &mdiMain::recipesChanged);

    // Where the bases are, always in sight; what was just done, for a while.
    auto* where = new QLabel(QStringLiteral("Базы: ") + QDir::toNativeSeparators(paths().Bases_Dir), this);
    where->setObjectName(QStringLiteral("lblBases"));
    statusBar()->addPermanentWidget(where);
    statusBar()->showMessage(QStringLiteral("Готово"));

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
    command(base, "recipes", "&Рецептуры", Qt::Key_F7, show("frmRecipes", [] { return new RecipesWindow; }));
    command(base, "units", "&Единицы измерения", 0, show("frmUnits", [] { return new UnitsWindow; }));
    command(base, "nutrition_import", "&Состав продуктов из файла...", 0, [this] { nutrition_Import_Click(); });

    QMenu* deistv = menu("deistv", "&Действия");
    command(deistv, "post", "&Поставка", Qt::Key_F4, [this] { supply_Click(); });
    command(deistv, "menu", "&Меню", Qt::Key_F5, [this] { menu_Click(); });
    command(deistv, "store", "&Склад", Qt::Key_F8, show("frmStore", [] { return new StoreWindow; }));
    command(deistv, "cycle", "&Цикличное меню школы", 0, show("frmCycle", [] { return new CycleWindow; }));

    // The day's documents of the menu window, reached from the menu bar too.
    QMenu* docsMenu = menu("documents", "Д&окументы");
    auto menuWindow = [this] { return qobject_cast<frmMenu*>(Show_Child(QStringLiteral("frmMenu"), [] { return new frmMenu; })); };
    command(docsMenu, "doc_cards", "&Карточки выделенного в меню", 0, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->Calc_Prev();
    });
    command(docsMenu, "doc_cards_all", "Карточки &всего меню", 0, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->Calc_Prev_All();
    });
    command(docsMenu, "doc_listing", "&Меню дня", 0, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->Preview_Menu();
    });
    command(docsMenu, "doc_school", "Меню для сайта &школы", 0, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->School_Menu();
    });
    command(docsMenu, "doc_pdf", "Карточки выделенного в &PDF", 0, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->Calc_Document(false, false);
    });
    command(docsMenu, "doc_print", "&Печать карточек выделенного", Qt::CTRL | Qt::Key_P, [menuWindow] {
        if (frmMenu* w = menuWindow()) w->Calc_Document(false, true);
    });

    QMenu* feat = menu("Feat", "&Настройки");
    command(feat, "Feat_Sys", "&Настройки", Qt::Key_F6, show("frmFeat", [] { return new frmFeat; }));
    command(feat, "Rename_Menu", "Варианты меню", 0, show("frmRenameMenu", [] { return new frmRenameMenu; }));
    command(feat, "eater_groups", "Группы довольствующихся", 0, show("frmEaterGroups", [] { return new EaterGroupsWindow; }));
    command(feat, "real", "Точки реализации", 0, show("fReal", [] { return new fReal; }));
    command(feat, "norms", "Нормы питания", 0, show("frmNorms", [] { return new NormsWindow; }));

    // Ctrl+F4 closes the window in front, asking about unsaved work as its close box does
    // (Ctrl+W is the window's own key already: a second would make both do nothing).
    m_closeWindow = new QAction(QStringLiteral("Закрыть &окно"), this);
    m_closeWindow->setObjectName(QStringLiteral("closeWindow"));
    m_closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    m_closeWindow->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_closeWindow, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow()) w->close();
    });
    addAction(m_closeWindow);
    m_closeWindow->setEnabled(false);
    connect(m_mdi, &QMdiArea::subWindowActivated, m_closeWindow, [this](QMdiSubWindow* active) { m_closeWindow->setEnabled(active != nullptr); });
    m_windowMenu = menu("window", "&Окно");
    connect(m_windowMenu, &QMenu::aboutToShow, this, &mdiMain::Fill_Window_Menu);
    Fill_Window_Menu(); // its fixed items are there for the shortcuts before it is first opened

    QMenu* help = menu("help", "С&правка");
    command(help, "guide", "&Руководство", Qt::Key_F1, [this] { guide_Click(); });
    command(help, "about", "&О программе", 0, [this] { about_Click(); });

    base->addSeparator();
    QAction* quit = base->addAction(QStringLiteral("В&ыход"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close); // asks about unsaved work as closing does
}

void mdiMain::Fill_Window_Menu()
{
    m_windowMenu->clear();
    const QList<QMdiSubWindow*> open = m_mdi->subWindowList();
    QAction* cascade = m_windowMenu->addAction(QStringLiteral("&Каскадом"), m_mdi, &QMdiArea::cascadeSubWindows);
    cascade->setObjectName(QStringLiteral("cascade"));
    QAction* tile = m_windowMenu->addAction(QStringLiteral("&Мозаикой"), m_mdi, &QMdiArea::tileSubWindows);
    tile->setObjectName(QStringLiteral("tile"));
    m_windowMenu->addAction(m_closeWindow);
    QAction* closeAll = m_windowMenu->addAction(QStringLiteral("&Закрыть все"), m_mdi, &QMdiArea::closeAllSubWindows);
    closeAll->setObjectName(QStringLiteral("closeAll"));
    for (QAction* a : {cascade, tile, closeAll}) a->setEnabled(!open.isEmpty());
    if (open.isEmpty()) return;
    m_windowMenu->addSeparator();
    auto* group = new QActionGroup(m_windowMenu);
    int n = 0;
    for (QMdiSubWindow* w : open) {
        ++n;
        const QString caption = (n < 10 ? QStringLiteral("&") + QString::number(n) + QLatin1Char(' ') : QString()) + w->windowTitle();
        QAction* a = m_windowMenu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, w] {
            if (w->isMinimized()) w->showNormal();
            m_mdi->setActiveSubWindow(w);
        });
    }
}

void mdiMain::guide_Click()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmGuide"));
    dlg.setWindowTitle(QStringLiteral("Руководство"));
    auto* box = new QVBoxLayout(&dlg);
    auto* text = new QTextBrowser(&dlg);
    text->setObjectName(QStringLiteral("txtGuide"));
    text->setHtml(userGuideHtml());
    box->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    box->addWidget(buttons);
    dlg.resize(640, 560);
    dlg.exec();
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
    // Wherever the workspace placed it and whatever size it came back at: wholly in sight.
    child->Fit_In_Workspace();
    m_mdi->setActiveSubWindow(child);
    child->Focus_Main_Control();
    return child;
}

void mdiMain::base_prod_Click()
{
    Show_Child(QStringLiteral("frmProdNew"), [] { return new frmProdNew; });
}

SupplyWindow* mdiMain::supply_Click(qint32 product)
{
    auto* w = static_cast<SupplyWindow*>(Show_Child(QStringLiteral("frmPostavka"), [] { return new SupplyWindow; }));
    if (product) w->Add_Line(product);
    return w;
}

void mdiMain::nutrition_Import_Click()
{
    const QString title = QStringLiteral("Состав продуктов");
    const std::optional<QString> file =
        prompts::openFile(QStringLiteral("Файл состава продуктов"), QDir::homePath(),
                          QStringLiteral("Таблица (*.csv *.txt *.xlsx *.xls *.ods);;Все файлы (*)"));
    if (!file) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const nutrition::ImportReport r = nutrition::Import_Compositions(*file);
    QApplication::restoreOverrideCursor();
    if (!r.stored) {
        prompts::message(QStringLiteral("Состав не загружен: ") + r.error, title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    QStringList text{QStringLiteral("Загружен состав продуктов: ") + QString::number(r.matched.size()) + QStringLiteral(", не найдено: ") +
                     QString::number(r.unmatched.size()) + QLatin1Char('.')};
    // The report as it fits a box; the whole of it on standard error.
    const QStringList all = r.unmatched + r.matched;
    for (int i = 0; i < all.size() && i < 25; ++i) text.append(all[i]);
    if (all.size() > 25) text.append(QStringLiteral("… и ещё строк: ") + QString::number(all.size() - 25));
    for (const QString& line : all) std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    prompts::message(text.join(QChar(13)), title, prompts::Icon::Information, prompts::Ok);
    prompts::status(text.first());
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
    auto* version = new QLabel(QStringLiteral("Трапезар — калькуляция блюд предприятий общественного питания.\n"
                                              "Версия ") +
                                   QStringLiteral(TRAPEZAR_VERSION),
                               &dlg);
    version->setObjectName(QStringLiteral("lblVersion"));
    box->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    box->addWidget(buttons);
    dlg.exec();
}
