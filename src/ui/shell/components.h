#pragma once
// The three controls several windows share, as thin classes over Qt's own: a tree of
// keyed nodes, a grid of cells with keyed columns and an editor the window supplies, and
// a popup menu whose items are numbered from 1 (sub-items included) and may carry keys.
// Events are callbacks with the arguments the windows' handlers take.

#include <QHash>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QRect>
#include <QTableWidget>
#include <QTreeWidget>
class QHBoxLayout;
class QPushButton;

#include <functional>

// The icons of the menu window's trees, by number (the image list of the main window).
QIcon imlMainV(int image);

using Node = QTreeWidgetItem;

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);

    void Clear();
    // A root node (parent nullptr) or the last child of parent. image 0: none.
    Node* Add(Node* parent, const QString& key, const QString& text, int image = 0);
    // The same, but placed before node before in the order of adding (at its end when null),
    // as if it had been added earlier.
    Node* Insert(Node* parent, const QString& key, const QString& text, int image, const Node* before);
    int Count() const { return int(m_order.size()); }
    // By 1-based position in the order the nodes were added, or by key; nullptr when missing.
    Node* NodeAt(int position) const;
    Node* NodeByKey(const QString& key) const { return m_byKey.value(key); }
    Node* SelectedItem() const;
    void Select(Node* n);
    // The 1-based position of a node in the order nodes were added, or -1.
    int PositionOf(const Node* n) const;
    // The column as wide as its widest line (at least the tree's own width): a long line is
    // scrolled to, never cut. Called once the tree is built, not per line.
    void Fit_Width();

    static QString Key(const Node* n);
    static QString Text(const Node* n) { return n ? n->text(0) : QString(); }
    static Node* Parent(const Node* n) { return n ? n->parent() : nullptr; }
    static int Children(const Node* n) { return n ? n->childCount() : 0; }
    static Node* FirstChild(const Node* n) { return n && n->childCount() ? n->child(0) : nullptr; }
    // The 1-based position of a node among its siblings.
    int SiblingIndex(const Node* n) const;
    QList<Node*> Siblings(const Node* n) const;

    // Handlers; a key handler may swallow the key by setting it to 0.
    std::function<void(Node*)> onSelectionChanged;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> onKeyDown;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> onKeyUp;
    std::function<void()> onDblClick;
    std::function<void(Node*)> onExpand;
    std::function<void(Node*)> onCollapse;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseUp;
    std::function<void()> onGotFocus;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // The control's own popup opens from its mouse and key handlers; the window's must not
    // take the right button's press (on X11 it comes first) or the menu key from it.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QList<Node*> m_order;
    QHash<QString, Node*> m_byKey;
};

class Grid : public QTableWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    void ClearRows() { setRowCount(0); }
    int AddRow();
    void RemoveRow(int row) { removeRow(row - 1); }
    int Rows() const { return rowCount(); }

    // alignment 0 left, 2 right.
    int AddColumn(const QString& key, const QString& header, int alignment, int widthPx, bool visible = true);
    int Columns() const { return columnCount(); }
    int ColumnByKey(const QString& key) const;
    QString ColumnKey(int col) const;
    int SortOrder(int col) const;
    void SetSortOrder(int col, int order);

    // Rows and columns from 1.
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);
    bool CellSelected(int row, int col) const;
    int SelectedRow() const;
    int SelectedCol() const;
    void SetSelected(int row, int col);
    int SelectionCount() const { return int(selectedIndexes().size()); }
    QRect CellRect(int row, int col) const;

    void SetRedraw(bool on) { setUpdatesEnabled(on); }
    // Reorders the rows by column col: order 1 ascending, 2 descending. Numbers compare as
    // numbers (a column where every filled cell is one), texts as Russian readers sort them;
    // equal rows keep their order. The header shows the order.
    void Sort_Rows(int col, int order);
    QVariant tag;

    // Editing: the grid asks (the handler may refuse); the window shows its own editor and
    // ends or cancels; the grid then reports the commit or the cancel.
    void RequestEdit(int row, int col);
    void EndEdit();
    void CancelEdit();
    int EditRow() const { return m_editRow; }
    int EditCol() const { return m_editCol; }
    bool Editing() const { return m_editRow > 0; }

    std::function<void(int col, int width)> onColumnWidthChanged;
    std::function<void(int col)> onColumnClick;
    std::function<void()> onSelectionChange;
    std::function<void(int row, int col, bool& refuse)> onRequestEdit;
    std::function<void(int row, int col)> onCommitEdit;
    std::function<void()> onCancelEdit;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> onKeyDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseUp;
    std::function<void()> onGotFocus;
    // Typing in the grid finds the first row whose text in this column (from 1) begins with,
    // else holds, what was typed; 0: typing does nothing of the kind.
    int searchColumn = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override; // as the tree's

private:
    bool Search_Typed(QKeyEvent* e);
    QStringList m_keys;
    QList<int> m_sort;
    int m_editRow = 0;
    int m_editCol = 0;
    QString m_search;
    QElapsedTimer m_searchAt;
};

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* owner);
    ~PopupMenu() override;

    void Clear();
    // Answers the item's number; "-" makes a separator. parent 0: the top level.
    int AddItem(const QString& caption, const QString& help = {}, const QVariant& itemData = {}, int parent = 0,
                int icon = -1, bool checked = false, bool enabled = true, const QString& key = {});
    int Count() const { return int(m_items.size()); }
    void SetEnabled(int item, bool on);
    bool Enabled(int item) const;
    QString Caption(int item) const;
    int Parent(int item) const;
    int IndexForKey(const QString& key) const;
    QString ItemKey(int item) const;
    QAction* Action(int item) const;
    QMenu* Menu() const { return m_menu; }

    void ShowAtCursor();
    void ShowAt(const QWidget* control);

    // Drawing styles; Qt draws menus its own way, so they are kept and not applied.
    bool officeXP = false, gradientHighlight = false, buttonHighlight = false;
    int headerStyle = 1;

    std::function<void(int itemNumber)> onClick;

private:
    struct Item {
        QAction* action = nullptr;
        QMenu* sub = nullptr;
        int parent = 0;
        QString key;
    };
    QMenu* menuOf(int parent);
    QMenu* m_menu;
    QList<Item> m_items;
};

// Keeps the sort order of every column of a grid in the settings section named after its
// window: key = grid name + "Col" + column + "Order". Sorts nothing.
void SGrid_Sort(const Grid* grid, const QString& section);

// The row of buttons under a grid of typed lines: "Добавить строку" and "Удалить строку" on
// the left, the window's own save button (its caption given) on the right.
QHBoxLayout* Line_Buttons(QWidget* parent, const QString& saveCaption, QPushButton** add, QPushButton** del, QPushButton** save);
