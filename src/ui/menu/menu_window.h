#pragma once
// The menu window: the dish bases on the left, the composed menu on the right, the date
// and point of sale above, the output to recalculate to below. Handlers keep the names
// of the algorithms they carry out.

#include "core/model/menu_structures.h"
#include "ui/shell/child_window.h"
#include "ui/shell/components.h"

#include <QDate>
#include <QStringList>

#include <optional>

class QComboBox;
namespace docs {
enum class CardForm;
struct CardInput;
struct ListingVariant;
struct SchoolMeal;
} // namespace docs
struct clsProds;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class frmMenu : public ChildWindow {
    Q_OBJECT
public:
    explicit frmMenu(QWidget* parent = nullptr);
    void Form_Load() override;
    // The day's menu the window composes, saves and documents: its own, passed to the core.
    Menu& Day_Menu() { return m_menu; }
    QWidget* Main_Control() const override;

    QLabel* lblDate;
    QDateEdit* dtpDate;
    QLabel* lblReal;
    QComboBox* cboReal;
    QPushButton* cmdReadMenu;
    QComboBox* cboMenu;
    QLabel* lblBl;
    TreeView* trvBl;
    QPushButton* cmdAdd;
    QPushButton* cmdDel;
    QLabel* lblMenu;
    TreeView* trvMenu;
    QLabel* LblBuff;
    // What the selected dish, or the selected variant in all, gives to eat.
    QLabel* lblNutrition;
    void Show_Nutrition();
    QLabel* lblOut;
    QLineEdit* txtOut;
    PopupMenu* cPMenu;
    PopupMenu* cPBl; // the dish tree's: the base or dish in the recipe window

    // The window's own state.
    QString Search_Buff;
    QList<QPair<QString, bool>> Expand_State; // node key, expanded by the user
    QString Last_Dish_Node;                   // key of the newest dish's node, "" until seen
    bool Tree_Building = false;
    // Each variant's sum of prices so far (unrounded) and how many dishes it holds: a dish
    // added is added to it, not the whole variant summed again.
    mutable QHash<int, QPair<int, double>> m_sums;
    QStringList Read_Names;

    // Dish-base tree.
    void Prepare_Tree_Bl();
    void Show_Spis_Prod();
    // The selected base or dish of the dish tree in the recipe window.
    void Open_Recipes();
    void Search_Char(int key, const QString& text);
    // Menu tree and editing.
    void Prepare_Tree_Menu();
    void Generate_Tree_Menu();
    // The variants' names changed in "Варианты меню": shown here at once.
    void Variants_Changed();
    // The newest dish of a variant added to the tree as the whole rebuild would place it.
    void Add_Dish_Node(int variant);
    double Sum_En(int index) const;
    // A variant's total: the sum of its dishes' prices as the tree shows them.
    double Variant_Total(int v) const;
    void Show_Variant_Total(int v);
    static int GetIndexByKey(const QString& strKey, const TreeView* tree);
    bool ShowExpandByKey(const QString& strKey) const;
    int GetIDMenuGromName(const QString& strNameMenu) const;
    void Clear_Menu(bool ask);
    void Button();
    void cmdAdd_Click();
    void cmdDel_Click();
    // Saving and loading.
    void Save_Menu();
    // True when the variant is stored; false when it is not (refused, declined or failed: told).
    bool SaveMenuToBase(const QDate& datDate, qint32 lngKodReal, int lngKodMenu);
    void Load_Menu_Dates();
    void cmdReadMenu_Click();
    // Price correction.
    void CorPrice();
    // The portions of the selected dish: asked, or typed on it (the digits typed so far).
    void Portions(const QString& typed = {});
    // Frame.
    void ShowSel(QComboBox* conTo, QWidget* formAct);
    qint32 ShowKodReal(int lngNumber);
    // What another workstation changed: points of sale, saved menus.
    void Lists_Changed();
    // The eaters of the day and point shown, in their own window.
    void Show_Eaters();
    void Menus_Changed();
    void Load_Menu_Menu();
    void cPMenu_Click(int itemNumber);

    // Documents: calculation cards and the menu listing.
    // The card in the preferred form, or in the form given (the other one, offered beside it).
    void Preview_Calc(int lngBl, const QDate& datDate, double dDopNac, const QString& sNumRaskl, std::optional<docs::CardForm> form = {});
    void Calc_Prev(std::optional<docs::CardForm> form = {});
    void Calc_Prev_All(std::optional<docs::CardForm> form = {});
    // The form the preferences do not choose, and its caption in the commands.
    static docs::CardForm Other_Form();
    void Preview_Menu();
    // The same documents saved as PDF (the folder asked once), without a window shown.
    // The cards (of the selection or of the whole menu) and the listing, as a PDF saved or printed.
    void Calc_Document(bool whole, bool print);
    void Menu_Document(bool print);
    QList<docs::CardInput> All_Cards();
    QList<docs::CardInput> Selected_Cards(QString* named);
    QList<docs::ListingVariant> Listing_Variants();
    // The day's requisition of the menu shown: in LibreOffice Calc (every variant, the selected
    // one, or in the other form), as a PDF, printed, or as the storekeeper's CSV table.
    // Post: the store issues it (asked first when the day's requisition was posted before).
    enum class RequisitionHow { Calc, Variant, OtherForm, Pdf, Print, Csv, Xlsx, Post };
    void Requisition_Document(RequisitionHow how);
    // The day's menu as the file a school publishes (its folder asked once).
    void School_Menu();
    // The day's menu checked against the school norms, its findings said.
    void Norms_Check();
    QList<docs::SchoolMeal> School_Meals();

protected:
    void Layout_Controls() override;
    QSize Opening_Size() const override { return {1000, 640}; }
    QSize Least_Size() const override { return {760, 460}; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A composed menu not saved as it stands is asked about: saved, left, or kept open.
    void closeEvent(QCloseEvent* e) override;

private:
    mutable Menu m_menu; // its arrays make an element read before it was made
    // The menu as the tree shows it (dishes, prices, outputs), to tell whether it changed
    // since it was last saved, loaded or cleared.
    QString composedState() const;
    // The dish entry the selected node of the menu tree shows, or nullptr.
    clsProds* selectedDish() const;
    QString m_savedState;
    void trvBl_NodeClick(Node* node);
    void trvBl_KeyDown(int& key);
    void trvMenu_Mouse(Qt::MouseButton button, bool press);
    void trvMenu_Key(int& key, bool down);
    void txtOut_Enter();
    void remember(Node* node, bool expanded);
    // The section of a variant's node that shows a dish base, or nullptr; a dish's text.
    Node* sectionNode(Node* variant, const QString& section) const;
    QString dishText(const clsProds& d) const;
    double dishPrice(const clsProds& d) const;
    QWidget* m_body;
};
