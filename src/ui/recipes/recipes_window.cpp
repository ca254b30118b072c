/*
 * Lets the user browse recipe bases in a tree and edit, store, copy, import, export and print
 * their dishes. Picking a dish reads it into doc; edits of the form go to doc, whose changed()
 * signal runs refill() to rebuild the widgets from it. m_filling marks that rebuilding, so that
 * signals of the widgets are not taken for edits, and m_moving does the same for tree changes made
 * by code. Opening another dish first goes through Leave_Dish(). Commands that change the bases
 * reload the tree and then call recipesChanged() for the other windows.
 */
#include "ui/recipes/recipes_window.h"
#include "core/costing/recipe_tables.h"

#include "core/app/helpers.h"
#include "core/costing/units.h"
#include "core/app/prompts.h"
#include "core/costing/costing.h"
#include "core/model/products.h"
#include "core/documents/printing.h"
#include "core/documents/school_menu.h"
#include "core/app/spreadsheet.h"
#include "core/costing/recipes.h"
#include "ui/shell/choice_delegate.h"
#include "ui/shell/window_events.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Title = QStringLiteral("Рецептуры");
// The data role for what a product or variant cell stands for, a key or a number, apart from its
// text. The choice delegates are given the same role, and lineEdited() reads it back.
constexpr int ChoiceRole = Qt::UserRole + 1;
const QChar CR(13);

// The sections of the card's texts, as the window names them.
const QList<QPair<QString, QString>>& sections()
{
    // The first of a pair is the key of the text in doc.texts(), the second the caption in
    // cboSection. The constructor starts with the first entry as m_section, matching the combo's
    // initial choice.
    static const QList<QPair<QString, QString>> s{
        {QStringLiteral("Сборник"), QStringLiteral("Наименование сборника рецептур")},
        {QStringLiteral("Технология"), QStringLiteral("Технология приготовления")},
        {QStringLiteral("Качество"), QStringLiteral("Требования к качеству (внешний вид, цвет, вкус, запах)")},
        {QStringLiteral("Оформление"), QStringLiteral("Требования к оформлению, подаче, реализации и хранению")},
        {QStringLiteral("Область_применения"), QStringLiteral("Область применения (ТТК)")},
        {QStringLiteral("Требования_к_сырью"), QStringLiteral("Требования к сырью (ТТК)")},
        {QStringLiteral("Показатели_качества"), QStringLiteral("Показатели качества и безопасности (ТТК)")},
    };
    return s;
}

// A weight in its line's unit as the cook reads it (kilograms in grams, litres in millilitres).
QString typed(double v, const QString& unit)
{
    // Rounding to three decimals of the typed unit hides binary fractions: with a scale of 1000,
    // 0.1234567 becomes 123.4567 and is shown from 123.457. A NaN weight gives an empty cell.
    const double scale = units::Typed_Scale(unit);
    return std::isnan(v) ? QString() : helpers::Num_Text(std::round(v * scale * 1000) / 1000);
}

// The keys of a product cell: p: and a product code, as in p:17, or d: with a table, the character
// 0x1f and a dish name. lineEdited() takes them apart by the same prefixes and separator, so both
// places have to change together.
QString productKey(const QString& code) { return QStringLiteral("p:") + code; }
QString dishKey(const QString& table, const QString& name) { return QStringLiteral("d:") + table + QChar(0x1f) + name; }

} // namespace

RecipesWindow::RecipesWindow(QWidget* parent) : ChildWindow(Title, false, parent)
{
    setObjectName(QStringLiteral("frmRecipes"));
    m_body = new QWidget(this);
    Set_Body(m_body);
    auto* outer = new QHBoxLayout(m_body);
    auto* split = new QSplitter(Qt::Horizontal, m_body);
    outer->addWidget(split);

    trvRecipes = new QTreeWidget(split);
    trvRecipes->setObjectName(QStringLiteral("trvRecipes"));
    trvRecipes->setHeaderHidden(true);
    trvRecipes->setContextMenuPolicy(Qt::PreventContextMenu);
    trvRecipes->installEventFilter(this);
    trvRecipes->viewport()->installEventFilter(this);

    auto* right = new QWidget(split);
    auto* box = new QVBoxLayout(right);
    box->setContentsMargins(0, 0, 0, 0);
    auto* head = new QFormLayout;
    // Builds one header row and stores the new edit in the member passed by reference. The inner
    // handler keeps its own copy of the pointer and compares it with the members to find the
    // field. editingFinished also comes when nothing was changed; setField() drops an equal value,
    // so no empty undo step appears.
    auto field = [&](QLineEdit*& edit, const char* name, const char* caption) {
        edit = new QLineEdit(right);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setAccessibleName(QString::fromUtf8(caption).remove(QLatin1Char('&')));
        head->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (m_filling || !doc.isOpen()) return;
            const RecipeDocument::Field f = edit == txtName ? RecipeDocument::Name : edit == txtOut ? RecipeDocument::Output : RecipeDocument::Code;
            doc.setField(f, edit->text());
        });
    };
    field(txtName, "txtName", "&Блюдо");
    field(txtOut, "txtOut", "&Выход, г (150/50)");
    field(txtCode, "txtCode", "Номер &рецептуры");
    cboMonth = new QComboBox(right);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    // The month number goes in as item data, which lineEdited() reads through currentData(); the
    // items start at index 0, hence the - 1 below.
    for (int m = 1; m <= 12; ++m) cboMonth->addItem(helpers::Date_Str(m, true, false), m);
    cboMonth->setCurrentIndex(Costing_Month() - 1);
    cboMonth->setToolTip(QStringLiteral("месяц, по которому предлагается масса сезонных продуктов"));
    head->addRow(QStringLiteral("&Месяц сезонных значений"), cboMonth);
    // The section of the school's daily file the dish goes under: one of the file's own values.
    cboSchool = new QComboBox(right);
    cboSchool->setObjectName(QStringLiteral("cboSchool"));
    cboSchool->addItem(QString());
    cboSchool->addItems(docs::schoolSections());
    head->addRow(QStringLiteral("Раздел в меню для &сайта школы"), cboSchool);
    // activated is emitted for the user's own choice and not for setCurrentIndex(), so the
    // selection made by refill() does not come back as an edit.
    connect(cboSchool, &QComboBox::activated, this, [this] {
        if (!m_filling && doc.isOpen()) doc.setText(QStringLiteral("Раздел"), cboSchool->currentText());
    });
    box->addLayout(head);

    tblLines = new QTableWidget(0, Columns, right);
    tblLines->setObjectName(QStringLiteral("tblLines"));
    tblLines->setHorizontalHeaderLabels({QStringLiteral("Продукт или полуфабрикат"), QStringLiteral("Обработка"), QStringLiteral("Брутто"),
                                         QStringLiteral("Нетто"), QStringLiteral("Ед.")});
    tblLines->horizontalHeader()->setSectionResizeMode(ColProduct, QHeaderView::Stretch);
    tblLines->verticalHeader()->hide();
    tblLines->setSelectionMode(QAbstractItemView::SingleSelection);
    tblLines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The delegates get functions instead of fixed lists, since the variants on offer depend on
    // the product in the row.
    tblLines->setItemDelegateForColumn(ColProduct, new ChoiceDelegate([this](const QModelIndex&) { return productChoices(); }, ChoiceRole, tblLines));
    tblLines->setItemDelegateForColumn(ColVariant, new ChoiceDelegate([this](const QModelIndex& i) { return variantChoices(i.row()); }, ChoiceRole, tblLines));
    for (int c : {ColGross, ColNet}) tblLines->setItemDelegateForColumn(c, new NumberDelegate(tblLines));
    tblLines->installEventFilter(this);
    // itemChanged also fires for cells that refill() fills in. Without the m_filling test, a
    // rebuild would pass through lineEdited() and schedule edits of the lines it is showing.
    connect(tblLines, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling) lineEdited(item->row(), item->column());
    });
    box->addWidget(tblLines, 1);

    box->addLayout(Line_Buttons(right, QStringLiteral("Со&хранить блюдо"), &cmdAddLine, &cmdDelLine, &cmdSave));
    connect(cmdAddLine, &QPushButton::clicked, this, &RecipesWindow::Add_Line);
    connect(cmdDelLine, &QPushButton::clicked, this, &RecipesWindow::Del_Line);
    connect(cmdSave, &QPushButton::clicked, this, &RecipesWindow::Save_Dish);

    auto* texts = new QHBoxLayout;
    auto* sectionLabel = new QLabel(QStringLiteral("&Текст карты:"), right);
    cboSection = new QComboBox(right);
    cboSection->setObjectName(QStringLiteral("cboSection"));
    for (const auto& s : sections()) cboSection->addItem(s.second, s.first);
    sectionLabel->setBuddy(cboSection);
    texts->addWidget(sectionLabel);
    texts->addWidget(cboSection, 1);
    box->addLayout(texts);
    txtSection = new QPlainTextEdit(right);
    txtSection->setObjectName(QStringLiteral("txtSection"));
    txtSection->setAccessibleName(QStringLiteral("Текст карты"));
    txtSection->setMaximumHeight(110);
    box->addWidget(txtSection);
    m_section = sections().first().first;
    connect(txtSection, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling && doc.isOpen()) doc.setText(m_section, txtSection->toPlainText());
    });
    connect(cboSection, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        // The text of the section being left is already in doc, because textChanged stores it as
        // it is typed. m_filling covers setPlainText() so that merely showing another section does
        // not count as a change.
        m_section = cboSection->itemData(i).toString();
        m_filling = true;
        txtSection->setPlainText(doc.texts().value(m_section));
        m_filling = false;
    });
    split->setStretchFactor(1, 3);

    // Undo and redo of the dish's edits until it is left; saving by key too.
    auto shortcut = [this](QKeySequence key, std::function<void()> f) {
        // The shortcut works while the focus is inside this window, so the same keys stay free for
        // the other windows.
        auto* a = new QShortcut(key, this);
        a->setContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QShortcut::activated, this, std::move(f));
    };
    shortcut(QKeySequence::Undo, [this] {
        // Undo goes to the nearest history. Outside text fields it takes back a step of the dish;
        // in a line edit it first takes back the typing there and turns to the dish once that is
        // used up. With the focus in the card's text no branch applies, so the dish's history is
        // left alone.
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()) && !qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) doc.undoStack()->undo();
        else if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget()); l && !l->isUndoAvailable()) doc.undoStack()->undo();
        else if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->undo();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { doc.undoStack()->redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save_Dish(); });
    connect(&doc, &RecipeDocument::changed, this, &RecipesWindow::refill);

    cPRecipes = new PopupMenu(trvRecipes);
    // Entries are numbered from 1 and the separators count too: the first "-" is 4 and the new
    // base is 5. popup() and cPRecipes_Click() use these numbers, so an entry put in the middle
    // shifts them in both.
    for (const char* c : {"&Новое блюдо...", "&Копировать блюдо...", "&Удалить блюдо", "-", "Новая &база...", "&Переименовать базу...",
                          "Удалить б&азу", "-", "&Импорт рецептур из файла...", "&Экспорт базы в файл...", "-",
                          "&Технологическая карта (ТК)...", "Технико-технологическая карта (ТТ&К)..."})
        cPRecipes->AddItem(QString::fromUtf8(c));
    cPRecipes->onClick = [this](int i) { cPRecipes_Click(i); };
    connect(trvRecipes, &QTreeWidget::currentItemChanged, this, &RecipesWindow::treeSelected);
    connect(trvRecipes, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { loadDishes(i); });
}

void RecipesWindow::Form_Load()
{
    Restore_Geometry();
    Load_Bases();
    // No dish is open yet, so this leaves the form empty and disabled.
    refill();
}

// ------------------------------------------------------------------ the tree

void RecipesWindow::Load_Bases()
{
    // Clearing the tree changes its current item, which would otherwise reach treeSelected(). The
    // items are rebuilt without their dishes, so earlier item pointers are invalid afterwards and
    // the callers select again by table and name where a selection is wanted.
    m_moving = true;
    trvRecipes->clear();
    for (const recipes::DishBase& b : recipes::Dish_Bases()) {
        auto* item = new QTreeWidgetItem(trvRecipes, {b.title});
        item->setData(0, TableRole, b.table);
        item->setIcon(0, imlMainV(22));
        // The arrow is forced because the dishes are read when the base is expanded or selected;
        // without it a base with no children yet could not be opened.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    m_moving = false;
}

// Fills a base item once: a dish item has a parent and a filled base has children, and both return
// at once. An empty base is read again at each call. After reading, the arrow stays only where
// there are dishes.
void RecipesWindow::loadDishes(QTreeWidgetItem* base)
{
    if (!base || base->parent() || base->childCount() > 0) return;
    const QString table = base->data(0, TableRole).toString();
    for (const recipes::Listed& d : recipes::Dish_List(table)) {
        auto* item = new QTreeWidgetItem(base, {d.name + QStringLiteral("     [") + d.output + QLatin1Char(']')});
        item->setData(0, TableRole, table);
        item->setData(0, DishRole, d.name);
        item->setIcon(0, imlMainV(23));
    }
    base->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* RecipesWindow::baseItem(const QString& table) const
{
    for (int i = 0; i < trvRecipes->topLevelItemCount(); ++i)
        if (trvRecipes->topLevelItem(i)->data(0, TableRole).toString() == table) return trvRecipes->topLevelItem(i);
    return nullptr;
}

// Dish items carry TableRole as well, so a base and a dish of it give the same table. With nothing
// selected the open dish's table serves, and the result may be empty.
QString RecipesWindow::Current_Table() const
{
    const QTreeWidgetItem* i = trvRecipes->currentItem();
    return i ? i->data(0, TableRole).toString() : doc.table();
}

void RecipesWindow::treeSelected(QTreeWidgetItem* now, QTreeWidgetItem* before)
{
    if (m_moving || !now) return;
    // Both values are copied before Leave_Dish(), since saving there rebuilds the tree and deletes
    // the item.
    const QString table = now->data(0, TableRole).toString(), name = now->data(0, DishRole).toString();
    // Base items have no DishRole. Selecting one lists its dishes and leaves the open dish as it
    // is.
    if (name.isEmpty()) {
        loadDishes(now);
        return;
    }
    // Select() after a save or a rename lands here with the dish already open. Returning keeps
    // doc, its unsaved edits and its undo history instead of reading the dish again.
    if (doc.isOpen() && doc.table() == table && doc.storedName() == name) return;
    if (!Leave_Dish()) {
        // Stays on the dish with its changes.
        m_moving = true;
        trvRecipes->setCurrentItem(before);
        m_moving = false;
        return;
    }
    QHash<QString, QString> texts;
    for (const QString& s : recipes::Text_Sections()) texts.insert(s, recipes::Dish_Text(table, name, s));
    QString why;
    // The dish is read into a local first, so after a failed read doc still holds the previous
    // dish.
    const std::optional<recipes::Dish> d = recipes::Read_Dish(table, name, &why);
    if (!d) {
        prompts::message(QStringLiteral("Блюдо не прочитано: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    doc.load(table, d, texts);
}

// Makes a dish the current item, which through treeSelected() also opens it. With an empty or
// unknown name the base itself is selected, so true means that the selection took hold, not that
// the dish was found.
bool RecipesWindow::Select(const QString& table, const QString& name)
{
    QTreeWidgetItem* base = baseItem(table);
    if (!base) return false;
    loadDishes(base);
    base->setExpanded(true);
    QTreeWidgetItem* target = base;
    for (int i = 0; i < base->childCount() && !name.isEmpty(); ++i)
        if (base->child(i)->data(0, DishRole).toString() == name) target = base->child(i);
    trvRecipes->setCurrentItem(target);
    return trvRecipes->currentItem() == target;
}

void RecipesWindow::recipesChanged()
{
    // The other windows that show dishes read them again.
    emit WindowEvents::instance().recipesChanged();
}

// ------------------------------------------------------------------ the dish shown

void RecipesWindow::refill()
{
    // Set before the first setText() and cleared at the very end, because the widgets emit their
    // change signals during the whole rebuild.
    m_filling = true;
    const bool open = doc.isOpen();
    for (QWidget* w : {static_cast<QWidget*>(txtName), static_cast<QWidget*>(txtOut), static_cast<QWidget*>(txtCode),
                       static_cast<QWidget*>(tblLines), static_cast<QWidget*>(cmdAddLine), static_cast<QWidget*>(cmdDelLine),
                       static_cast<QWidget*>(cmdSave), static_cast<QWidget*>(txtSection), static_cast<QWidget*>(cboSection),
                       static_cast<QWidget*>(cboSchool)})
        w->setEnabled(open);
    txtName->setText(doc.field(RecipeDocument::Name));
    txtOut->setText(doc.field(RecipeDocument::Output));
    txtCode->setText(doc.field(RecipeDocument::Code));
    // setRowCount(0) drops the current cell, so its place is kept and restored below if that row
    // still exists. After the last of 4 lines is deleted, row 3 is gone and nothing is restored.
    const int keepRow = tblLines->currentRow(), keepCol = tblLines->currentColumn();
    tblLines->setRowCount(0);
    for (const RecipeDocument::EditLine& e : doc.lines()) {
        const recipes::Line& l = e.line;
        const int r = tblLines->rowCount();
        tblLines->insertRow(r);
        auto* product = new QTableWidgetItem(l.semiFinished() ? l.fullName + QStringLiteral(" — полуфабрикат")
                                                              : (l.fullName.isEmpty() ? l.shortName : l.fullName) +
                                                                    (l.code.isEmpty() ? QString() : QStringLiteral(" (") + l.code + QLatin1Char(')')));
        // A line with neither a dish nor a code gets no key, and its text is then all that
        // lineEdited() has to go by.
        product->setData(ChoiceRole, l.semiFinished() ? dishKey(l.subTable, l.fullName) : (l.code.isEmpty() ? QVariant() : QVariant(productKey(l.code))));
        tblLines->setItem(r, ColProduct, product);
        QString variant = QStringLiteral("(стандартн.)");
        // The grid rows are added in the order of doc.lines(), so r is also the index
        // variantChoices() expects. A variant number missing from the choices keeps the standard
        // caption, while the number itself stays in the cell's data.
        for (const auto& c : variantChoices(r))
            if (c.second.toInt() == l.variant) variant = c.first;
        auto* v = new QTableWidgetItem(l.semiFinished() ? QString() : variant);
        v->setData(ChoiceRole, l.variant);
        tblLines->setItem(r, ColVariant, v);
        // A line not filled in yet shows empty weights, not zeros to type over.
        const bool unfilled = !l.semiFinished() && l.code.isEmpty() && l.fullName.isEmpty();
        // Both weights are held in the recipe's unit and shown through typed(); lineEdited()
        // divides by the same scale on the way back.
        for (auto [col, kg, proposed] : {std::tuple{int(ColGross), l.gross, e.proposed.gross}, std::tuple{int(ColNet), l.net, e.proposed.net}}) {
            auto* w = new QTableWidgetItem(unfilled && kg == 0 ? QString() : typed(kg, l.unit));
            w->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (proposed) w->setToolTip(QStringLiteral("предложено по потерям продукта; введите своё, если нужно"));
            tblLines->setItem(r, col, w);
        }
        // The unit the weights are typed in; the recipe keeps the product's own (кг, л, шт).
        auto* unit = new QTableWidgetItem(l.semiFinished() ? QStringLiteral("г") : units::Typed_Unit(l.unit));
        unit->setToolTip(QStringLiteral("в рецептуре: ") + (l.unit.trimmed().isEmpty() ? QStringLiteral("кг") : l.unit.trimmed()));
        unit->setFlags(unit->flags() & ~Qt::ItemIsEditable);
        tblLines->setItem(r, ColUnit, unit);
    }
    if (keepRow >= 0 && keepRow < tblLines->rowCount()) tblLines->setCurrentCell(keepRow, qMax(keepCol, 0));
    txtSection->setPlainText(doc.texts().value(m_section));
    // A stored section the file does not know is shown as it is, to be chosen anew.
    const QString school = doc.texts().value(QStringLiteral("Раздел")).trimmed();
    if (!school.isEmpty() && cboSchool->findText(school, Qt::MatchFixedString) < 0) cboSchool->addItem(school);
    // MatchFixedString ignores case, so a section stored in other letter case selects the known
    // entry rather than adding a second one. An empty section finds the blank first item.
    cboSchool->setCurrentIndex(qMax(0, cboSchool->findText(school, Qt::MatchFixedString)));
    m_filling = false;
}

// Products come first, with the code in brackets so that equal names can be told apart, then the
// dishes. The bases are walked at each call, so a dish stored a moment ago is already on offer.
QList<QPair<QString, QVariant>> RecipesWindow::productChoices() const
{
    QList<QPair<QString, QVariant>> out;
    for (const ProductName& p : Product_Names()) out.append({p.shown() + QStringLiteral(" (") + QString::number(p.code) + QLatin1Char(')'), productKey(QString::number(p.code))});
    // Any dish of the bases may be a semi-finished product.
    for (const recipes::DishBase& b : recipes::Dish_Bases())
        for (const recipes::Listed& d : recipes::Dish_List(b.table))
            out.append({d.name + QStringLiteral(" — полуфабрикат"), dishKey(b.table, d.name)});
    return out;
}

// The number beside a name is what the recipe line keeps: 0 for the standard loss and i + 1 for a
// named variant, so variantNames[0] is 1. A seasonal product has a single choice because the month
// decides its loss. Both the delegate and refill() use this list, so what is offered and what is
// shown agree.
QList<QPair<QString, QVariant>> RecipesWindow::variantChoices(int row) const
{
    QList<QPair<QString, QVariant>> out{{QStringLiteral("(стандартн.)"), 0}};
    if (row < 0 || row >= doc.lines().size()) return out;
    const recipes::Line& l = doc.lines()[row].line;
    if (l.semiFinished() || l.code.isEmpty()) return out;
    const ProductLosses losses = Product_Losses(l.code.trimmed().toInt());
    if (losses.seasonal) return {{QStringLiteral("по месяцу (сезонный)"), 0}};
    for (int i = 0; i < losses.variantNames.size(); ++i) out.append({losses.variantNames[i], i + 1});
    return out;
}

// Applies one edited cell to a copy of the document's line and hands the whole copy to
// doc.setLine(). One cell edit is thus one undo step, even when it also changes the unit, the
// variant or the other weight.
void RecipesWindow::lineEdited(int row, int col)
{
    if (row < 0 || row >= doc.lines().size()) return;
    RecipeDocument::EditLine e = doc.lines()[row];
    recipes::Line& l = e.line;
    const QTableWidgetItem* item = tblLines->item(row, col);
    const QString text = item ? item->text().trimmed() : QString();
    // The weight the product's losses give for the other, seasonal products by the month chosen.
    auto retention = [&] { return recipes::Line_Retention(l, cboMonth->currentData().toInt()); };
    // Captures the line by reference, so the call has to come after the product, variant and unit
    // are set; earlier it would propose a weight from the old losses.
    auto propose = [&] { recipes::Propose_Weight(l, e.proposed, retention()); };
    switch (col) {
    case ColProduct: {
        const QString key = item ? item->data(ChoiceRole).toString() : QString();
        if (key.startsWith(QLatin1String("p:"))) {
            const qint32 code = key.mid(2).toInt();
            // The code is kept as text, so p:17 gives "17", and compared as a number below. A line
            // refers either to a product by its code or to a dish by its subTable, hence each
            // branch clears the other's field.
            l.code = key.mid(2);
            l.subTable.clear();
            for (const ProductName& p : Product_Names())
                if (p.code == code) {
                    l.shortName = p.shortName;
                    l.fullName = p.fullName.isEmpty() ? p.shortName : p.fullName;
                }
        } else if (key.startsWith(QLatin1String("d:"))) {
            const QString rest = key.mid(2);
            // Part 0 is the table and everything from part 1 on is the name, so a separator inside
            // the name would survive.
            l.subTable = rest.section(QChar(0x1f), 0, 0);
            l.fullName = rest.section(QChar(0x1f), 1);
            l.shortName = l.fullName;
            l.code.clear();
        } else {
            // Without a key the text is taken as a name that refers to no product and no dish.
            l.code.clear();
            l.subTable.clear();
            l.fullName = text;
            l.shortName = text;
        }
        // Variant numbers count within one product's own list, so the old number would pick an
        // unrelated variant of the new product.
        l.variant = 0;
        // Counted as the product is bought: milk by the litre, eggs by the piece.
        l.unit = key.startsWith(QLatin1String("p:")) ? units::Recipe_Unit_Of(key.mid(2).toInt()) : QStringLiteral("кг");
        propose();
        break;
    }
    case ColVariant:
        // The cell's data holds the number and the text is just its caption; 0 stands for the
        // standard variant.
        l.variant = item ? item->data(ChoiceRole).toInt() : 0;
        propose();
        break;
    case ColGross:
    case ColNet: {
        bool ok = false;
        const double g = helpers::Typed_Num(text, &ok);
        // Converts back to the recipe's unit: with a scale of 1000, a typed 150 becomes 0.15. An
        // emptied cell counts as 0, and text that is no number becomes NaN with ok false, which
        // Type_Weight() receives along with it.
        const double kg = text.isEmpty() ? 0 : (ok ? g / units::Typed_Scale(l.unit) : std::nan(""));
        recipes::Type_Weight(l, e.proposed, col == ColGross, kg, ok, retention());
        break;
    }
    // The unit column is not editable and changes nothing in the line.
    default: return;
    }
    // The cell's editor is still committing: the grid is rebuilt once it has closed.
    QTimer::singleShot(0, this, [this, row, e] {
        // The list may have become shorter before the timer fires, through an undo for example.
        // The edited line was captured by value, so it does not depend on what the grid holds by
        // then.
        if (row < doc.lines().size()) doc.setLine(row, e);
    });
}

void RecipesWindow::Add_Line()
{
    if (!doc.isOpen()) return;
    // The new line goes below the current one: with row 1 current it becomes row 2. Without a
    // current row it goes to the end.
    const int r = tblLines->currentRow() >= 0 ? tblLines->currentRow() + 1 : int(doc.lines().size());
    doc.insertLine(r, {});
    // insertLine() has already run refill() through changed(), so the row exists here. This order
    // matters, as refill() restores the earlier current cell.
    tblLines->setCurrentCell(r, ColProduct);
    tblLines->setFocus();
}

void RecipesWindow::Del_Line()
{
    const int r = tblLines->currentRow();
    if (doc.isOpen() && r >= 0) doc.removeLine(r);
}

// ------------------------------------------------------------------ storing

bool RecipesWindow::Save_Dish()
{
    // Returns true when nothing is left to store, and false when the user declined to overwrite or
    // the storing failed; Leave_Dish() passes the answer on to its callers.
    if (!doc.isOpen()) return true;
    // What is typed but not yet taken counts.
    for (QLineEdit* e : {txtName, txtOut, txtCode}) emit e->editingFinished();
    // Read after the loop above, because Ctrl+S pressed inside a field leaves its text outside doc
    // until then. oldName is the name the dish was read under, empty for a new one, and differs
    // from d.name after a rename.
    const QString table = doc.table(), oldName = doc.storedName();
    const recipes::Dish d = doc.dish();
    const QHash<QString, QString> texts = doc.texts();
    // The first call passes false together with the dish as it was read. A Changed result means
    // the base no longer agrees with that; the user is asked, and a Yes repeats the call with
    // true.
    recipes::Outcome o = recipes::Save_Dish(table, d, oldName, doc.shown(), false, &texts);
    if (o.result == recipes::Stored::Changed) {
        const QString now = o.now ? QStringLiteral("Записать введённое здесь поверх?") : QStringLiteral("Записать его снова?");
        if (prompts::message(o.why + CR + now, Title, prompts::Icon::Question, prompts::Yes | prompts::No) != prompts::Yes) {
            // The dish as the base holds it now.
            QHash<QString, QString> texts;
            for (const QString& s : recipes::Text_Sections()) texts.insert(s, recipes::Dish_Text(table, oldName, s));
            // The dropped edits leave doc before the tree is rebuilt, so treeSelected() has
            // nothing unsaved to ask about when Select() runs.
            if (o.now) doc.load(table, o.now, texts);
            else doc.clear();
            Load_Bases();
            Select(table, o.now ? oldName : QString());
            return false;
        }
        o = recipes::Save_Dish(table, d, oldName, doc.shown(), true, &texts);
    }
    if (o.result != recipes::Stored::Done) {
        prompts::message(QStringLiteral("Блюдо не сохранено:") + CR + o.why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    // The dish is read back so that the next comparison starts from what the base really holds.
    // This comes before Select(), which then finds the new name already open and does not load the
    // dish again, keeping its undo history.
    doc.markStored(recipes::Read_Dish(table, d.name.trimmed()));
    prompts::status(QStringLiteral("Блюдо сохранено: ") + d.name.trimmed());
    Load_Bases();
    Select(table, d.name.trimmed());
    recipesChanged();
    return true;
}

// True means the caller may go on: nothing unsaved, changes stored, or the user chose to drop
// them. After No the edits are still in doc until the caller loads or clears it. Cancel and a save
// that did not succeed both give false.
bool RecipesWindow::Leave_Dish()
{
    if (!doc.isOpen() || !doc.isModified()) return true;
    const auto answer = prompts::message(QStringLiteral("Сохранить изменения блюда?"), Title, prompts::Icon::Question, prompts::Yes | prompts::No | prompts::Cancel);
    if (answer == prompts::Cancel) return false;
    if (answer == prompts::Yes) return Save_Dish();
    return true;
}

void RecipesWindow::closeEvent(QCloseEvent* e)
{
    // Ignoring the event is what keeps the window open when the user cancels or the save fails.
    if (!Leave_Dish()) return e->ignore();
    ChildWindow::closeEvent(e);
}

void RecipesWindow::New_Dish()
{
    const QString table = Current_Table();
    if (table.isEmpty()) {
        prompts::message(QStringLiteral("Сначала выберите базу рецептур (или создайте новую)."), Title, prompts::Icon::Information, prompts::Ok);
        return;
    }
    if (!Leave_Dish()) return;
    const auto name = prompts::input(QStringLiteral("Название нового блюда:"), Title);
    if (!name || name->trimmed().isEmpty()) return;
    // Loading no dish leaves storedName() empty, which is how Save_Dish() passes it on as new. The
    // name and the first empty line are then set as ordinary edits, so the dish counts as modified
    // from the start and leaving it asks.
    doc.load(table, std::nullopt, {});
    doc.setField(RecipeDocument::Name, name->trimmed());
    doc.insertLine(0, {});
    txtOut->setFocus();
}

void RecipesWindow::Copy_Dish()
{
    if (!doc.isOpen() || doc.storedName().isEmpty()) return;
    // The copy is made from the stored dish by its name, not from doc, so unsaved edits have to be
    // settled before it.
    if (!Leave_Dish()) return;
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    QStringList titles;
    QString current;
    for (const recipes::DishBase& b : bases) {
        titles.append(b.title);
        if (b.table == doc.table()) current = b.title;
    }
    const auto to = prompts::choose(Title, QStringLiteral("Копировать в базу"), titles, current);
    if (!to) return;
    // titles was filled in the order of bases, so the position of the chosen title is also the
    // index of its base.
    const QString toTable = bases.value(int(titles.indexOf(*to))).table;
    // The suffix is proposed just for a copy within the same base, where the original name is
    // already taken.
    const auto name = prompts::input(QStringLiteral("Название копии:"), Title, doc.storedName() + (toTable == doc.table() ? QStringLiteral(" (копия)") : QString()));
    if (!name || name->trimmed().isEmpty()) return;
    const recipes::Outcome o = recipes::Copy_Dish(doc.table(), doc.storedName(), toTable, name->trimmed());
    if (o.result != recipes::Stored::Done) {
        prompts::message(QStringLiteral("Блюдо не скопировано:") + CR + o.why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    Load_Bases();
    Select(toTable, name->trimmed());
    recipesChanged();
}

void RecipesWindow::Delete_Dish()
{
    if (!doc.isOpen() || doc.storedName().isEmpty()) return;
    const QString table = doc.table(), name = doc.storedName();
    QString question = QStringLiteral("Удалить блюдо «") + name + QStringLiteral("»?");
    // Dishes that contain this one do not prevent the deletion; they are named in the question so
    // that the user knows which lines lose their price.
    const QStringList using_ = recipes::Dishes_Using(table, name);
    if (!using_.isEmpty())
        question = QStringLiteral("Блюдо входит полуфабрикатом в: ") + using_.join(QStringLiteral(", ")) +
                   QStringLiteral("; их строки с ним останутся без цены.") + CR + question;
    if (!prompts::asked(question, Title)) return;
    QString why;
    if (!recipes::Delete_Dish(table, name, &why)) {
        prompts::message(QStringLiteral("Блюдо не удалено: ") + why, Title, prompts::Icon::Critical, prompts::Ok);
        return;
    }
    // Unsaved edits go without a question, as their dish no longer exists. Clearing first also
    // keeps Select() from meeting a modified document.
    doc.clear();
    Load_Bases();
    Select(table, QString());
    recipesChanged();
}

void RecipesWindow::New_Base()
{
    const auto title = prompts::input(QStringLiteral("Название новой базы рецептур:"), Title);
    if (!title || title->trimmed().isEmpty()) return;
    QString table, why;
    if (!recipes::Add_Base(*title, &table, &why)) {
        prompts::message(QStringLiteral("База не создана: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    // The collection is stored by the base's table, so it can be asked only after Add_Base() has
    // returned one. Cancelling here keeps the new base, just without a collection.
    Ask_Collection(table);
    Load_Bases();
    Select(table, QString());
    recipesChanged();
}

// Asks for the title and then the year of the base's collection. An empty title skips the second
// question and stores an empty year with it. Cancelling either prompt writes nothing and gives
// false; unchanged values give true without a write.
bool RecipesWindow::Ask_Collection(const QString& table)
{
    const recipes::Collection was = recipes::Base_Collection(table);
    const auto title = prompts::input(QStringLiteral("Сборник рецептур, из которого блюда базы (для ТК, ТТК и ОП-1; можно оставить пустым):"), Title, was.title);
    if (!title) return false;
    const auto year = title->trimmed().isEmpty() ? std::optional<QString>(QString())
                                                 : prompts::input(QStringLiteral("Год издания сборника рецептур:"), Title, was.year);
    if (!year) return false;
    if (title->trimmed() == was.title && year->trimmed() == was.year) return true;
    QString why;
    if (!recipes::Save_Base_Collection(table, {*title, *year}, &why)) {
        prompts::message(QStringLiteral("Сборник базы не записан: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return false;
    }
    return true;
}

void RecipesWindow::Rename_Base()
{
    const QString table = Current_Table();
    const recipes::DishBase b = recipes::Base_Of(table);
    // An empty table here means no base was found, and the command ends silently.
    if (b.table.isEmpty()) return;
    const auto title = prompts::input(QStringLiteral("Новое название базы:"), Title, b.title);
    if (!title) return;
    // The base's collection is asked with its name, as when the base was made.
    if (title->trimmed() == b.title) {
        Ask_Collection(table);
        return;
    }
    QString why;
    if (!recipes::Rename_Base(table, *title, &why)) {
        prompts::message(QStringLiteral("База не переименована: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    Ask_Collection(table);
    Load_Bases();
    // If the open dish belongs to this base it is selected again; treeSelected() sees that it is
    // open and leaves its unsaved edits in place.
    Select(table, doc.table() == table ? doc.storedName() : QString());
    recipesChanged();
}

void RecipesWindow::Delete_Base()
{
    const QString table = Current_Table();
    const recipes::DishBase b = recipes::Base_Of(table);
    if (b.table.isEmpty()) return;
    // The numbers of dishes and saved menus are fetched before anything is deleted, so the
    // question can state what the deletion touches.
    const recipes::BaseUse use = recipes::Base_Use(table);
    const QString question = QStringLiteral("В базе «") + b.title + QStringLiteral("» блюд: ") + QString::number(use.dishes) +
                             QStringLiteral("; сохранённых меню с её блюдами: ") + QString::number(use.menus) + QLatin1Char('.') + CR +
                             QStringLiteral("Сохранённые меню останутся как есть, рецептуры базы будут удалены.") + CR +
                             QStringLiteral("Удалить базу «") + b.title + QStringLiteral("»?");
    if (!prompts::asked(question, Title)) return;
    QString why;
    if (!recipes::Delete_Base(table, &why)) {
        prompts::message(QStringLiteral("База не удалена: ") + why, Title, prompts::Icon::Critical, prompts::Ok);
        return;
    }
    // A dish of another base stays open with its edits.
    if (doc.table() == table) doc.clear();
    Load_Bases();
    recipesChanged();
}

// ------------------------------------------------------------------ commands

void RecipesWindow::popup(bool atTree)
{
    // Copying and deleting act on the dish in doc, not on the tree's selection, so they need an
    // open dish that has been stored. The other entries set here need a base; a new base (5) and
    // the import (9) need neither and are not switched.
    const bool dish = doc.isOpen() && !doc.storedName().isEmpty();
    cPRecipes->SetEnabled(2, dish);
    cPRecipes->SetEnabled(3, dish);
    const bool base = !Current_Table().isEmpty();
    cPRecipes->SetEnabled(1, base);
    cPRecipes->SetEnabled(6, base);
    cPRecipes->SetEnabled(7, base);
    cPRecipes->SetEnabled(10, base);
    cPRecipes->SetEnabled(12, base);
    cPRecipes->SetEnabled(13, base);
    if (atTree) cPRecipes->ShowAt(trvRecipes);
    else cPRecipes->ShowAtCursor();
}

void RecipesWindow::cPRecipes_Click(int itemNumber)
{
    switch (itemNumber) {
    case 1: New_Dish(); break;
    case 2: Copy_Dish(); break;
    case 3: Delete_Dish(); break;
    case 5: New_Base(); break;
    case 6: Rename_Base(); break;
    case 7: Delete_Base(); break;
    case 9: Import_Table(); break;
    case 10: Export_Table(); break;
    case 12: Tech_Card(docs::TechForm::TK); break;
    case 13: Tech_Card(docs::TechForm::TTK); break;
    default: prompts::message(QStringLiteral("Для данной функции нет ассоциаций"), Title, prompts::Icon::None, prompts::Ok);
    }
}

bool RecipesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse release arrives at the tree's viewport and the Menu key at the tree itself, which
    // is why the constructor installs the filter on both. The mouse opens the menu at the cursor,
    // the key at the tree.
    if ((watched == trvRecipes || watched == trvRecipes->viewport()) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        popup(false);
        return true;
    }
    if (watched == trvRecipes && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
        popup(true);
        return true;
    }
    // while a cell is edited its editor has the keys, so these reach the grid only outside editing
    if (watched == tblLines && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The comma runs the command and returns true, so the table does not handle the same key
        // as well.
        if (key == Qt::Key_Insert) return Add_Line(), true;
        if (key == Qt::Key_Delete) return Del_Line(), true;
    }
    return ChildWindow::eventFilter(watched, event);
}

void RecipesWindow::Import_Table()
{
    // A successful import closes the open dish, so its changes are settled before the file is even
    // chosen.
    if (!Leave_Dish()) return;
    const std::optional<QString> file = prompts::openFile(QStringLiteral("Файл рецептур"), QDir::homePath(),
                                                          QStringLiteral("Таблица (*.csv *.txt *.xlsx *.xls *.ods);;Все файлы (*)"));
    if (!file) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack. The callback takes the wait cursor off for its question and
    // puts it back before returning, so the single restore after the import matches whether or not
    // the question was asked.
    const recipes::TableImport r = recipes::Import_Recipes(*file, [](const QStringList& existing) {
        QApplication::restoreOverrideCursor();
        // At most ten names are listed: 13 existing dishes show as ten lines and "… и ещё 3".
        const QString shown = existing.size() > 10 ? QStringList(existing.mid(0, 10)).join(CR) + CR + QStringLiteral("… и ещё ") +
                                                         QString::number(existing.size() - 10)
                                                   : existing.join(CR);
        const bool yes = prompts::asked(QStringLiteral("Эти блюда уже есть в базах:") + CR + shown + CR +
                                            QStringLiteral("Заменить их рецептурами из файла?"),
                                        Title);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    });
    QApplication::restoreOverrideCursor();
    if (!r.stored) {
        prompts::message(QStringLiteral("Рецептуры не загружены:") + CR + r.error, Title, prompts::Icon::Warning, prompts::Ok);
        // An import reported as not stored may still have added or replaced dishes, and then the
        // tree and the other windows are refreshed too.
        if (!r.added.isEmpty() || !r.replaced.isEmpty()) Load_Bases(), recipesChanged();
        return;
    }
    QStringList said{QStringLiteral("Добавлено блюд: ") + QString::number(r.added.size()),
                     QStringLiteral("заменено: ") + QString::number(r.replaced.size()),
                     QStringLiteral("оставлено как было: ") + QString::number(r.kept.size())};
    QString text = said.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!r.newBases.isEmpty()) text += CR + QStringLiteral("Новые базы: ") + r.newBases.join(QStringLiteral(", ")) + QLatin1Char('.');
    // The import may have replaced the open dish, so the form is closed rather than left with the
    // earlier recipe as its baseline.
    doc.clear();
    Load_Bases();
    recipesChanged();
    prompts::message(text, Title, prompts::Icon::Information, prompts::Ok);
}

void RecipesWindow::Export_Table()
{
    const recipes::DishBase b = recipes::Base_Of(Current_Table());
    if (b.table.isEmpty()) return;
    // The base's title is proposed as the file name in the home directory.
    const std::optional<QString> file = prompts::saveFile(QStringLiteral("Экспорт базы рецептур"), QDir::homePath() + QLatin1Char('/') + b.title + QStringLiteral(".csv"),
                                                          QStringLiteral("CSV (*.csv)"));
    if (!file) return;
    QString why;
    if (!recipes::Export_Base(b.table, *file, &why)) {
        prompts::message(QStringLiteral("База не выгружена: ") + why, Title, prompts::Icon::Warning, prompts::Ok);
        return;
    }
    prompts::status(QStringLiteral("База «") + b.title + QStringLiteral("» выгружена в ") + *file);
}

void RecipesWindow::Tech_Card(docs::TechForm form)
{
    const QString title = form == docs::TechForm::TK ? QStringLiteral("Технологическая карта") : QStringLiteral("Технико-технологическая карта");
    // A card shows the dish as stored: changes not saved are asked about first.
    if (!Leave_Dish()) return;
    // A dish that has no stored name cannot be printed alone, so then just the choices for the
    // whole base are offered.
    const QString dish = doc.isOpen() ? doc.storedName() : QString();
    const QString table = !dish.isEmpty() ? doc.table() : Current_Table();
    const recipes::DishBase base = recipes::Base_Of(table);
    if (base.table.isEmpty()) return;
    QStringList choices;
    const QStringList ways{QStringLiteral("в таблицу LibreOffice Calc"), QStringLiteral("в PDF"), QStringLiteral("на печать")};
    if (!dish.isEmpty())
        for (const QString& w : ways) choices.append(QStringLiteral("Блюдо «") + dish + QStringLiteral("» ") + w);
    for (const QString& w : ways) choices.append(QStringLiteral("Все блюда базы «") + base.title + QStringLiteral("» ") + w);
    const std::optional<QString> chosen = prompts::choose(title, QStringLiteral("Какие карты и куда:"), choices, choices.first());
    if (!chosen) return;
    const int at = int(choices.indexOf(*chosen));
    if (at < 0) return;
    // The choices come in groups of three, one for each way. With a dish open, 0 to 2 are for the
    // dish and 3 to 5 for the base: at = 4 means the whole base as PDF, since 4 % 3 is 1. Without
    // a dish the only group is the base's. Another way added to ways would change both threes.
    const bool whole = dish.isEmpty() || at >= 3;
    const int way = at % 3;
    const std::optional<QString> typed = prompts::input(QStringLiteral("Число порций во втором столбце рецептуры:"), title, QStringLiteral("100"));
    if (!typed) return;
    bool ok = false;
    // toInt() accepts whole numbers only, so an empty answer or 10.5 is refused here along with
    // values outside the range.
    const int portions = typed->trimmed().toInt(&ok);
    if (!ok || portions < 1 || portions > 100000) {
        prompts::message(QStringLiteral("Число порций — целое число от 1 до 100000: ") + typed->trimmed(), title, prompts::Icon::Warning,
                         prompts::Ok);
        return;
    }
    QList<docs::TechDish> dishes;
    // The names come from the base itself, not from the tree, whose items may not have been loaded
    // yet.
    if (whole)
        for (const recipes::Listed& l : recipes::Dish_List(table)) dishes.append({table, l.name});
    else
        dishes.append({table, dish});
    if (dishes.isEmpty()) {
        prompts::message(QStringLiteral("В базе «") + base.title + QStringLiteral("» нет блюд"), title, prompts::Icon::Information, prompts::Ok);
        return;
    }
    const QString what = form == docs::TechForm::TK ? QStringLiteral("ТК") : QStringLiteral("ТТК");
    const QStringList parts{what, base.title, whole ? QString() : dish};
    // The writer captures the local list, form and number of portions by reference, so it must be
    // called before this function returns.
    const docs::Writer write = [&](const QString& file, QString* why) { return docs::Tech_Cards_To_Pdf(dishes, form, portions, file, why); };
    if (way == 0) {
        // The preview is opened only if the office program has started.
        if (docs::Start_Office()) docs::Preview_Tech_Cards(dishes, form, portions);
    } else if (way == 1) {
        docs::Save_Pdf_Document(parts, Title, write);
    } else {
        // For a whole base the last part is empty; simplified() removes the space that joining
        // leaves behind it.
        docs::Print_Document(parts.join(QLatin1Char(' ')).simplified(), Title, write);
    }
}

QWidget* RecipesWindow::Main_Control() const { return trvRecipes; }
