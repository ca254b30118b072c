#pragma once
// The recipe window: the dish bases and their dishes as the menu window shows them, the
// selected dish's header and lines typed in place (products picked by typing, the other
// weight proposed from the product's processing losses), the texts of its technological card,
// and the commands on bases and dishes. It stores through the recipe module of the core.

#include "core/documents/tech_card.h"
#include "ui/recipes/recipe_document.h"
#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class RecipesWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit RecipesWindow(QWidget* parent = nullptr);
    void Form_Load() override;
    QWidget* Main_Control() const override;

    QTreeWidget* trvRecipes;
    QLineEdit *txtName, *txtOut, *txtCode;
    QComboBox* cboMonth;
    QTableWidget* tblLines;
    QPushButton *cmdAddLine, *cmdDelLine, *cmdSave;
    QComboBox* cboSection;
    QComboBox* cboSchool; // the dish's section in the school's daily file
    QPlainTextEdit* txtSection;
    PopupMenu* cPRecipes;
    RecipeDocument doc;

    enum Column { ColProduct, ColVariant, ColGross, ColNet, ColUnit, Columns };
    // Tree items: a base carries its table, a dish its table and name.
    static constexpr int TableRole = Qt::UserRole + 1;
    static constexpr int DishRole = Qt::UserRole + 2;

    // The tree of bases (their dishes read when a base is opened).
    void Load_Bases();
    // Goes to a dish (or a base, name empty), asking first about unsaved changes; false when
    // the user stays where he was.
    bool Select(const QString& table, const QString& name);
    // Unsaved changes of the dish shown: asked about ("Сохранить изменения блюда?"); false for Cancel.
    bool Leave_Dish();
    bool Save_Dish();
    void New_Dish();
    void Copy_Dish();
    void Delete_Dish();
    void New_Base();
    void Rename_Base();
    // The base's collection of recipes and its year, asked; false when cancelled or refused (said).
    bool Ask_Collection(const QString& table);
    void Delete_Base();
    // Recipes from a CSV file or a workbook, and the selected base out to a CSV file.
    void Import_Table();
    void Export_Table();
    // The technological card of the dish shown or of every dish of the base: in the office,
    // as a PDF or printed, for a number of portions asked.
    void Tech_Card(docs::TechForm form);
    void Add_Line();
    void Del_Line();
    void cPRecipes_Click(int itemNumber);

    // The base selected in the tree (its table), and the dish of the document.
    QString Current_Table() const;

protected:
    QSize Opening_Size() const override { return {1000, 620}; }
    QSize Least_Size() const override { return {760, 460}; }
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill();
    void lineEdited(int row, int col);
    void treeSelected(QTreeWidgetItem* now, QTreeWidgetItem* before);
    void loadDishes(QTreeWidgetItem* base);
    QTreeWidgetItem* baseItem(const QString& table) const;
    void popup(bool atTree);
    QList<QPair<QString, QVariant>> productChoices() const;
    QList<QPair<QString, QVariant>> variantChoices(int row) const;
    void recipesChanged();

    QWidget* m_body;
    bool m_filling = false;
    bool m_moving = false;
    QString m_section; // the card's section shown in the text box
};
