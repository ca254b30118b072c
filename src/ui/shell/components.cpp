#include "ui/shell/components.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QCollator>
#include <numeric>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include "core/app/helpers.h"
#include "core/app/settings_store.h"
#include "ui/shell/child_window.h"

namespace {
QIcon makeIcon(int image)
{
    QStyle* st = QApplication::style();
    switch (image) {
    case 22: return st->standardIcon(QStyle::SP_DirIcon);
    case 23: return st->standardIcon(QStyle::SP_FileIcon);
    case 24: return st->standardIcon(QStyle::SP_FileDialogListView);
    case 27: return st->standardIcon(QStyle::SP_DriveHDIcon);
    case 28: return st->standardIcon(QStyle::SP_DirOpenIcon);
    default: return image > 0 && image <= 29 ? st->standardIcon(QStyle::SP_FileDialogInfoView) : QIcon();
    }
}
} // namespace

QIcon imlMainV(int image)
{
    // Any pictures will do as long as each number keeps its own; made once, as the trees
    // are rebuilt after every change.
    static QHash<int, QIcon> made;
    auto it = made.find(image);
    if (it == made.end()) it = made.insert(image, makeIcon(image));
    return *it;
}

// ------------------------------------------------------------------ tree

namespace {
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;

int keyOf(QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ? 13 : e->key(); }
} // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (now && onSelectionChanged) onSelectionChanged(now);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) {
        if (onExpand) onExpand(n);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) {
        if (onCollapse) onCollapse(n);
    });
}

void TreeView::Clear()
{
    m_order.clear();
    m_byKey.clear();
    clear();
}

Node* TreeView::Add(Node* parent, const QString& key, const QString& text, int image)
{
    auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    n->setText(0, text);
    n->setData(0, KeyRole, key);
    n->setData(0, ImageRole, image);
    if (image > 0) n->setIcon(0, imlMainV(image));
    m_order.append(n);
    if (!key.isEmpty()) m_byKey.insert(key, n);
    return n;
}

Node* TreeView::Insert(Node* parent, const QString& key, const QString& text, int image, const Node* before)
{
    Node* n = Add(parent, key, text, image);
    const qsizetype at = before ? m_order.indexOf(const_cast<Node*>(before)) : -1;
    if (at >= 0) m_order.move(m_order.size() - 1, at);
    return n;
}

void TreeView::Fit_Width()
{
    resizeColumnToContents(0);
    if (columnWidth(0) < viewport()->width()) setColumnWidth(0, viewport()->width());
}

Node* TreeView::NodeAt(int position) const { return position >= 1 && position <= m_order.size() ? m_order[position - 1] : nullptr; }

int TreeView::PositionOf(const Node* n) const
{
    const qsizetype i = m_order.indexOf(const_cast<Node*>(n));
    return i < 0 ? -1 : int(i) + 1;
}

Node* TreeView::SelectedItem() const
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void TreeView::Select(Node* n)
{
    if (!n) return;
    // Selecting from code leaves collapsed parents collapsed (scrolling to it would open them).
    const bool scroll = hasAutoScroll();
    setAutoScroll(false);
    setCurrentItem(n);
    n->setSelected(true);
    setAutoScroll(scroll);
}

QString TreeView::Key(const Node* n) { return n ? n->data(0, KeyRole).toString() : QString(); }

QList<Node*> TreeView::Siblings(const Node* n) const
{
    QList<Node*> out;
    if (!n) return out;
    if (Node* p = n->parent())
        for (int i = 0; i < p->childCount(); ++i) out.append(p->child(i));
    else
        for (int i = 0; i < topLevelItemCount(); ++i) out.append(topLevelItem(i));
    return out;
}

int TreeView::SiblingIndex(const Node* n) const { return int(Siblings(n).indexOf(const_cast<Node*>(n))) + 1; }

void TreeView::keyPressEvent(QKeyEvent* e)
{
    int key = keyOf(e);
    if (onKeyDown) onKeyDown(key, e->modifiers());
    if (key == 0) return e->accept();
    QTreeWidget::keyPressEvent(e);
}

void TreeView::keyReleaseEvent(QKeyEvent* e)
{
    int key = keyOf(e);
    if (onKeyUp) onKeyUp(key, e->modifiers());
    if (key == 0) return e->accept();
    QTreeWidget::keyReleaseEvent(e);
}

void TreeView::mousePressEvent(QMouseEvent* e)
{
    QTreeWidget::mousePressEvent(e);
    if (onMouseDown) onMouseDown(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TreeView::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidget::mouseReleaseEvent(e);
    if (onMouseUp) onMouseUp(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    if (onDblClick) onDblClick();
}

void TreeView::focusInEvent(QFocusEvent* e)
{
    QTreeWidget::focusInEvent(e);
    if (onGotFocus) onGotFocus();
}

// ------------------------------------------------------------------ grid

Grid::Grid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers); // the window brings its own editor
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int w) {
        if (onColumnWidthChanged) onColumnWidthChanged(col + 1, w);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (onColumnClick) onColumnClick(col + 1);
    });
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (onSelectionChange) onSelectionChange();
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { RequestEdit(r + 1, c + 1); });
}

int Grid::AddRow()
{
    insertRow(rowCount());
    return rowCount();
}

int Grid::AddColumn(const QString& key, const QString& header, int alignment, int widthPx, bool visible)
{
    const int c = columnCount();
    insertColumn(c);
    auto* h = new QTableWidgetItem(header);
    h->setTextAlignment((alignment == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    setHorizontalHeaderItem(c, h);
    setColumnWidth(c, widthPx);
    setColumnHidden(c, !visible);
    m_keys.append(key);
    m_sort.append(0);
    return c + 1;
}

int Grid::ColumnByKey(const QString& key) const
{
    const qsizetype i = m_keys.indexOf(key);
    return i < 0 ? 0 : int(i) + 1;
}

QString Grid::ColumnKey(int col) const { return m_keys.value(col - 1); }
int Grid::SortOrder(int col) const { return m_sort.value(col - 1); }
void Grid::SetSortOrder(int col, int order)
{
    if (col >= 1 && col <= m_sort.size()) m_sort[col - 1] = order;
}

QString Grid::CellText(int row, int col) const
{
    const QTableWidgetItem* i = item(row - 1, col - 1);
    return i ? i->text() : QString();
}

void Grid::SetCellText(int row, int col, const QString& text)
{
    QTableWidgetItem* i = item(row - 1, col - 1);
    if (!i) {
        i = new QTableWidgetItem;
        const QTableWidgetItem* h = horizontalHeaderItem(col - 1);
        if (h) i->setTextAlignment(Qt::Alignment(h->textAlignment()));
        setItem(row - 1, col - 1, i);
    }
    i->setText(text);
}

bool Grid::CellSelected(int row, int col) const
{
    const QTableWidgetItem* i = item(row - 1, col - 1);
    return i && i->isSelected();
}

int Grid::SelectedRow() const { return currentRow() + 1; }
int Grid::SelectedCol() const { return currentColumn() + 1; }
void Grid::SetSelected(int row, int col) { setCurrentCell(row - 1, col - 1); }
QRect Grid::CellRect(int row, int col) const { return visualRect(model()->index(row - 1, col - 1)); }

void Grid::Sort_Rows(int col, int order)
{
    if (col < 1 || col > columnCount() || rowCount() < 1) return;
    const int rows = rowCount(), cols = columnCount();
    QList<QStringList> table;
    table.reserve(rows);
    bool numeric = true;
    QList<double> values(rows, 0);
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 1; c <= cols; ++c) row.append(CellText(r + 1, c));
        const QString t = row.value(col - 1).trimmed();
        if (!t.isEmpty()) {
            bool ok = false;
            values[r] = helpers::Typed_Num(t, &ok);
            numeric = numeric && ok;
        }
        table.append(row);
    }
    QList<int> order_(rows);
    std::iota(order_.begin(), order_.end(), 0);
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const bool down = order == 2;
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = numeric ? (values[a] < values[b] ? -1 : values[a] > values[b] ? 1 : 0)
                              : collator.compare(table[a].value(col - 1), table[b].value(col - 1));
        return down ? c > 0 : c < 0;
    });
    const int current = currentRow();
    int movedTo = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c <= cols; ++c) SetCellText(r + 1, c, table[order_[r]].value(c - 1));
        if (order_[r] == current) movedTo = r;
    }
    if (movedTo >= 0) setCurrentCell(movedTo, qMax(currentColumn(), 0));
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(col - 1, down ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Grid::RequestEdit(int row, int col)
{
    bool refuse = false;
    if (onRequestEdit) onRequestEdit(row, col, refuse);
    if (refuse) return;
    m_editRow = row;
    m_editCol = col;
}

void Grid::EndEdit()
{
    if (!Editing()) return;
    const int r = m_editRow, c = m_editCol;
    m_editRow = m_editCol = 0;
    if (onCommitEdit) onCommitEdit(r, c);
}

void Grid::CancelEdit()
{
    if (!Editing()) return;
    m_editRow = m_editCol = 0;
    if (onCancelEdit) onCancelEdit();
}

void Grid::keyPressEvent(QKeyEvent* e)
{
    int key = keyOf(e);
    if (onKeyDown) onKeyDown(key, e->modifiers());
    if (key == 0) return e->accept();
    if (searchColumn > 0 && Search_Typed(e)) return e->accept();
    QTableWidget::keyPressEvent(e);
}

bool Grid::Search_Typed(QKeyEvent* e)
{
    const QString typed = e->text();
    if (typed.isEmpty() || !typed.at(0).isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    // Letters typed in quick succession make one search text; a pause starts another.
    if (!m_searchAt.isValid() || m_searchAt.elapsed() > 1500) m_search.clear();
    m_searchAt.start();
    m_search += typed;
    const QString wanted = helpers::Folded_Name(m_search);
    int found = 0;
    for (int r = 1; r <= Rows() && !found; ++r)
        if (helpers::Folded_Name(CellText(r, searchColumn)).startsWith(wanted)) found = r;
    for (int r = 1; r <= Rows() && !found; ++r)
        if (helpers::Folded_Name(CellText(r, searchColumn)).contains(wanted)) found = r;
    if (found) {
        SetSelected(found, searchColumn);
        scrollToItem(item(found - 1, searchColumn - 1));
    }
    return true;
}

void Grid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableWidget::mouseReleaseEvent(e);
    if (onMouseUp) onMouseUp(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void Grid::focusInEvent(QFocusEvent* e)
{
    QTableWidget::focusInEvent(e);
    if (onGotFocus) onGotFocus();
}

// ------------------------------------------------------------------ popup menu

PopupMenu::PopupMenu(QWidget* owner) : QObject(owner), m_menu(new QMenu(owner)) {}
PopupMenu::~PopupMenu() = default;

void PopupMenu::Clear()
{
    m_menu->clear();
    for (Item& i : m_items) delete i.sub;
    m_items.clear();
}

QMenu* PopupMenu::menuOf(int parent)
{
    if (parent < 1 || parent > m_items.size()) return m_menu;
    Item& p = m_items[parent - 1];
    if (!p.sub) {
        p.sub = new QMenu(p.action->text());
        p.action->setMenu(p.sub);
    }
    return p.sub;
}

int PopupMenu::AddItem(const QString& caption, const QString& help, const QVariant& itemData, int parent, int icon,
                       bool checked, bool enabled, const QString& key)
{
    QMenu* into = menuOf(parent);
    QAction* a = caption == QLatin1String("-") ? into->addSeparator() : into->addAction(caption);
    a->setStatusTip(help);
    a->setToolTip(help);
    a->setData(itemData);
    if (icon > 0) a->setIcon(imlMainV(icon));
    if (checked) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    a->setEnabled(enabled);
    m_items.append({a, nullptr, parent, key});
    const int number = int(m_items.size());
    connect(a, &QAction::triggered, this, [this, number] {
        if (onClick) onClick(number);
    });
    return number;
}

void PopupMenu::SetEnabled(int item, bool on)
{
    if (QAction* a = Action(item)) a->setEnabled(on);
}
bool PopupMenu::Enabled(int item) const
{
    const QAction* a = Action(item);
    return a && a->isEnabled();
}
QString PopupMenu::Caption(int item) const
{
    const QAction* a = Action(item);
    return a ? (a->isSeparator() ? QStringLiteral("-") : a->text()) : QString();
}
int PopupMenu::Parent(int item) const { return item >= 1 && item <= m_items.size() ? m_items[item - 1].parent : 0; }

int PopupMenu::IndexForKey(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (!key.isEmpty() && m_items[i].key == key) return i + 1;
    return 0;
}

QString PopupMenu::ItemKey(int item) const { return item >= 1 && item <= m_items.size() ? m_items[item - 1].key : QString(); }
QAction* PopupMenu::Action(int item) const { return item >= 1 && item <= m_items.size() ? m_items[item - 1].action : nullptr; }

void PopupMenu::ShowAtCursor() { m_menu->popup(QCursor::pos()); }

void PopupMenu::ShowAt(const QWidget* control)
{
    if (!control) return ShowAtCursor();
    m_menu->popup(control->mapToGlobal(QPoint(0, 0)));
}

void SGrid_Sort(const Grid* grid, const QString& section)
{
    if (!grid || grid->Columns() < 2) return;
    for (int i = 1; i <= grid->Columns(); ++i)
        settings::Reg_Save(section, grid->objectName() + QStringLiteral("Col") + QString::number(i) + QStringLiteral("Order"),
                           grid->SortOrder(i));
}

void TreeView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void Grid::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

QHBoxLayout* Line_Buttons(QWidget* parent, const QString& saveCaption, QPushButton** add, QPushButton** del, QPushButton** save)
{
    auto* buttons = new QHBoxLayout;
    *add = new QPushButton(QStringLiteral("Добавить &строку"), parent);
    (*add)->setObjectName(QStringLiteral("cmdAddLine"));
    *del = new QPushButton(QStringLiteral("&Удалить строку"), parent);
    (*del)->setObjectName(QStringLiteral("cmdDelLine"));
    *save = new QPushButton(saveCaption, parent);
    (*save)->setObjectName(QStringLiteral("cmdSave"));
    buttons->addWidget(*add);
    buttons->addWidget(*del);
    buttons->addStretch();
    buttons->addWidget(*save);
    return buttons;
}
