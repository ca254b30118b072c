#pragma once
// The main window "Ведорис": the workspace that hosts the working windows, the empty
// picture box along its bottom edge and the menu bar. Closing it ends the program.

#include <QMainWindow>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class ChildWindow;
class SupplyWindow;

class mdiMain : public QMainWindow {
    Q_OBJECT
public:
    explicit mdiMain(QWidget* parent = nullptr);

    QMdiArea* workspace() const { return m_mdi; }
    QWidget* Picture1() const { return m_picture; }

    // Shows the working window named name: brought to the front when it is open,
    // otherwise made by create, added to the workspace and shown.
    ChildWindow* Show_Child(const QString& name, const std::function<ChildWindow*()>& create);

public slots:
    void base_prod_Click();
    void menu_Click();
    // Compositions of the products read from a CSV file, with a report of what matched.
    void nutrition_Import_Click();
    // The supply window; with a product, a line of it is added for the user to fill.
    SupplyWindow* supply_Click(qint32 product = 0);
    void about_Click();
    void guide_Click();

signals:
    // A dish or a dish base was written, renamed or deleted: trees of dishes are read anew.
    void recipesChanged();

protected:
    // Each working window is closed first; one that stays open (work not to be lost)
    // keeps the program running.
    void closeEvent(QCloseEvent* e) override;

private:
    void Build_Menu();
    // The "Окно" menu lists the open windows each time it opens.
    void Fill_Window_Menu();
    QAction* m_closeWindow = nullptr; // the active window closed, as its own close box does
    QMenu* m_windowMenu = nullptr;

    QMdiArea* m_mdi = nullptr;
    QWidget* m_picture = nullptr;
};

