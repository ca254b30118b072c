/*
 * Composes the menu of one day for one point of sale and hands it on to saving, documents and
 * other windows. The left tree offers dishes, read folder by folder as they are visited; adding
 * one puts it into m_menu, and the right tree is a picture of m_menu. Handlers find their entry
 * through the numbers in the node keys, so after a change the right tree is rebuilt from m_menu or
 * extended by the new dish. Form_Load has to run before the window is used: it fills both trees
 * and sets the state that closing compares with.
 */
#include "ui/menu/menu_window.h"
#include "ui/shell/date_box.h"
#include "core/app/limits.h"
#include "core/store/eaters.h"
#include "ui/shell/window_events.h"
#include "core/app/texts.h"

#include "core/costing/costing.h"
#include "core/costing/nutrition.h"
#include "core/documents/calc_card.h"
#include "core/documents/card_sums.h"
#include "core/store/requisition_document.h"
#include "core/costing/recipe_coding.h"
#include "core/costing/recipes.h"
#include "core/model/menu_structures.h"
#include "core/menu/menu_store.h"
#include "core/model/reference_lists.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>

using helpers::Key_Num_End;
using helpers::Num4;
using recipe::Code_Str;
using recipe::Node_Key;
using recipe::isBB;
using recipe::isBl;
using recipe::isPro;
using recipe::Set_Str;

namespace {

const QChar CR(13);
// Both written and searched for: trvBl_NodeClick joins name and output with it, and dishName cuts
// the name off at it. The rows of the menu tree use a single space before the bracket, so dishName
// does not apply to them.
const QString DishMark = QStringLiteral("     [");
const QString Title = QString::fromUtf8(texts::MainTitle);

// The dish name of a dish-base node: its text before "     [".
QString dishName(const QString& text)
{
    // A row reading "Суп     [250]" gives "Суп"; a text without the mark comes back whole.
    const qsizetype at = text.indexOf(DishMark);
    return at < 0 ? text : text.left(at);
}

// A number typed by the user, with a decimal comma or point.
bool typedNumber(const QString& text, double* v)
{
    // The target is written even when the text is no number, so callers have to test the result
    // before they use the value.
    bool ok = false;
    *v = helpers::Typed_Num(text, &ok);
    return ok;
}

// Save_Menu looks up the saved day in cboMenu by this text, and cmdReadMenu_Click parses the box
// with the same pattern, so the format has to stay the same in both places.
QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// The command that writes the card in the form the preferences do not choose.
QString otherFormCaption()
{
    return frmMenu::Other_Form() == docs::CardForm::Op1 ? QStringLiteral("Форма &ОП-1 в LibreOffice Calc")
                                                        : QStringLiteral("Карточка по &шаблону в LibreOffice Calc");
}

// Unlike otherFormCaption, this asks for the preferred form and names the opposite one: with the
// budget form preferred, the caption offers the store requisition.
QString requisitionOtherCaption()
{
    return docs::Preferred_Requisition_Form() == docs::RequisitionForm::Budget ? QStringLiteral("Требование на &склад в LibreOffice Calc")
                                                                                : QStringLiteral("Форма &0504202 в LibreOffice Calc");
}

} // namespace

// Creates the controls and wires their events, but reads no menu data; that is left to Form_Load.
// Places are not set here either, since Layout_Controls works them out from the size of the body.
frmMenu::frmMenu(QWidget* parent) : ChildWindow(QStringLiteral("Меню"), true, parent)
{
    setObjectName(QStringLiteral("frmMenu"));
    m_body = new QWidget(this);
    Set_Body(m_body);

    // The labels stand in no Qt layout, so each is sized to its caption here; Layout_Controls
    // reads those widths to place the control to the right.
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, m_body);
        l->setObjectName(QString::fromUtf8(name));
        l->adjustSize();
        return l;
    };
    lblDate = label("lblDate", QStringLiteral("&Дата"));
    dtpDate = new QDateEdit(QDate::currentDate(), m_body);
    Date_Box_Typing(dtpDate);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpDate->setToolTip(QStringLiteral("Дата на которую составляется (составлено) меню"));
    // The buddy is what makes the underlined letter of the caption work: its Alt shortcut moves
    // the focus to the date box.
    lblDate->setBuddy(dtpDate);

    lblReal = label("lblReal", QStringLiteral("д&ля"));
    cboReal = new QComboBox(m_body);
    cboReal->setObjectName(QStringLiteral("cboReal"));
    cboReal->setToolTip(QStringLiteral("Для кого составляется меню"));
    cboReal->setMinimumContentsLength(16);
    lblReal->setBuddy(cboReal);

    cmdReadMenu = new QPushButton(QStringLiteral("Загру&зить меню"), m_body);
    cmdReadMenu->setObjectName(QStringLiteral("cmdReadMenu"));
    cmdReadMenu->setToolTip(QStringLiteral("Загрузить выбранное меню"));
    cboMenu = new QComboBox(m_body);
    cboMenu->setObjectName(QStringLiteral("cboMenu"));
    cboMenu->setEditable(true);
    cboMenu->setToolTip(QStringLiteral("список дат на которые сохранено меню"));
    cboMenu->setMinimumContentsLength(10);
    cboMenu->setMinimumWidth(Twips_To_Px(1700, this));

    lblBl = label("lblBl", QStringLiteral("&Блюда"));
    trvBl = new TreeView(m_body);
    trvBl->setObjectName(QStringLiteral("trvBl"));
    lblBl->setBuddy(trvBl);
    cmdAdd = new QPushButton(QStringLiteral(">"), m_body);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setToolTip(QStringLiteral("добавить рецептуру в меню"));
    cmdDel = new QPushButton(QStringLiteral("<"), m_body);
    cmdDel->setObjectName(QStringLiteral("cmdDel"));
    cmdDel->setToolTip(QStringLiteral("удалить рецептуру из меню"));
    for (QPushButton* b : {cmdAdd, cmdDel}) b->setFixedSize(Twips_To_Px(400, this), Twips_To_Px(400, this));
    lblMenu = label("lblMenu", QStringLiteral("&Меню"));
    trvMenu = new TreeView(m_body);
    trvMenu->setObjectName(QStringLiteral("trvMenu"));
    lblMenu->setBuddy(trvMenu);

    // Created with no text, so its own size would be next to nothing. The fixed height below
    // matters beyond the label: Layout_Controls subtracts it when it works out the height of the
    // trees.
    LblBuff = label("LblBuff", QString());
    LblBuff->setEnabled(false);
    LblBuff->setMinimumWidth(Twips_To_Px(3000, this));
    LblBuff->setFixedHeight(Twips_To_Px(255, this));
    lblNutrition = label("lblNutrition", QString());
    lblNutrition->setFixedHeight(Twips_To_Px(255, this));
    lblOut = label("lblOut", QStringLiteral("Пересчет на в&ыход"));
    txtOut = new QLineEdit(m_body);
    txtOut->setObjectName(QStringLiteral("txtOut"));
    txtOut->setToolTip(QStringLiteral(
        "на какой выход пересчитать рецептуру (если не заполняется, то выход не пересчитывается)"));
    txtOut->setFixedWidth(Twips_To_Px(1200, this));
    lblOut->setBuddy(txtOut);

    cPMenu = new PopupMenu(trvMenu);
    cPBl = new PopupMenu(trvBl);
    cPBl->AddItem(QStringLiteral("Открыть в окне &рецептур"), QStringLiteral("База или блюдо в окне «Рецептуры» (F7)"));
    cPBl->onClick = [this](int) { Open_Recipes(); };

    connect(cmdAdd, &QPushButton::clicked, this, &frmMenu::cmdAdd_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmMenu::cmdDel_Click);
    connect(cmdReadMenu, &QPushButton::clicked, this, &frmMenu::cmdReadMenu_Click);
    connect(txtOut, &QLineEdit::returnPressed, this, &frmMenu::txtOut_Enter);
    trvBl->onSelectionChanged = [this](Node* n) { trvBl_NodeClick(n); };
    // Keys are passed by reference, and the handlers set the key to 0 once they have dealt with
    // it.
    trvBl->onKeyDown = [this](int& key, Qt::KeyboardModifiers) { trvBl_KeyDown(key); };
    // Coming back to the tree starts a new search, so letters typed earlier do not join the next
    // ones.
    trvBl->onGotFocus = [this] {
        Search_Buff.clear();
        LblBuff->clear();
    };
    // An event filter sees a key press before the tree does, which lets eventFilter take printable
    // characters for the search box ahead of the tree's built-in search.
    trvBl->installEventFilter(this);
    trvBl->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton && trvBl->SelectedItem()) cPBl->ShowAtCursor();
    };
    // Opening and closing is remembered by node key, because a rebuild of the menu tree throws
    // away the nodes and Generate_Tree_Menu has to put their state back.
    trvMenu->onExpand = [this](Node* n) { remember(n, true); };
    trvMenu->onCollapse = [this](Node* n) { remember(n, false); };
    trvMenu->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { trvMenu_Mouse(b, true); };
    trvMenu->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { trvMenu_Mouse(b, false); };
    trvMenu->onKeyDown = [this](int& key, Qt::KeyboardModifiers) { trvMenu_Key(key, true); };
    trvMenu->onKeyUp = [this](int& key, Qt::KeyboardModifiers) { trvMenu_Key(key, false); };
    // A double click on a variant or a section also arrives here; CorPrice returns at once unless
    // a dish is selected.
    trvMenu->onDblClick = [this] { CorPrice(); };
    // Worked out once the selection settles: a thousand dishes added is not a thousand sums.
    trvMenu->onSelectionChanged = [this](Node*) { QTimer::singleShot(0, this, &frmMenu::Show_Nutrition); };
    cPMenu->onClick = [this](int item) { cPMenu_Click(item); };
}

// ------------------------------------------------------------------ opening

void frmMenu::Form_Load()
{
    Restore_Geometry();
    Tree_Building = false;
    cboMenu->clear();
    m_menu.reset();
    Read_Names = {QString()};
    Load_Menu_Menu();
    Load_Menu_Dates();
    MenuVariants& v = m_menu.variants;
    v.names = Menu_Names();
    ShowSel(cboReal, this);
    Prepare_Tree_Bl();
    Clear_Menu(false);
    Prepare_Tree_Menu();
    // Set after the trees are built, so the window starts with no node remembered as open;
    // ShowExpandByKey answers false for a key it does not find.
    Expand_State = {{QString(), false}};
    Layout_Controls();
    // The state that closeEvent compares with. It is taken last, once the menu tree has its
    // opening content.
    m_savedState = composedState();
    // Dishes written in the recipe window are offered here at once.
    connect(&WindowEvents::instance(), &WindowEvents::recipesChanged, this, &frmMenu::Prepare_Tree_Bl, Qt::UniqueConnection);
    // The connections are unique, so if Form_Load runs again the handler still runs once for a
    // signal.
    connect(&WindowEvents::instance(), &WindowEvents::listsChanged, this, &frmMenu::Lists_Changed, Qt::UniqueConnection);
    connect(&WindowEvents::instance(), &WindowEvents::menusChanged, this, &frmMenu::Menus_Changed, Qt::UniqueConnection);
    connect(&WindowEvents::instance(), &WindowEvents::menuVariantsChanged, this, &frmMenu::Variants_Changed, Qt::UniqueConnection);
    auto* save = new QShortcut(QKeySequence::Save, this);
    // Ctrl+S saves the menu while the focus is in this window or in one of its children.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, &frmMenu::Save_Menu);
}

// A fingerprint of the composed menu: one line for each dish row, made of its key and its visible
// text. Adding, deleting, a new price or new portions change it, since the text carries price and
// portions. The date and the point are not part of it, so changing those alone counts as no
// change.
QString frmMenu::composedState() const
{
    QString state;
    for (QTreeWidgetItemIterator it(trvMenu); *it; ++it) {
        const QString key = TreeView::Key(*it);
        // Variant rows are left out: their text also shows the eaters, which can change without
        // the menu being edited.
        if (isBl(key)) state += key + QLatin1Char(' ') + (*it)->text(0) + QLatin1Char('\n');
    }
    return state;
}

void frmMenu::closeEvent(QCloseEvent* e)
{
    const QString now = composedState();
    // A menu without dishes gives an empty state and closes without a question, even when a saved
    // menu had been loaded before.
    if (!now.isEmpty() && now != m_savedState) {
        const prompts::Button answer = prompts::message(QStringLiteral("Сохранить меню?"), QStringLiteral("Меню"), prompts::Icon::Question,
                                                        prompts::Yes | prompts::No | prompts::Cancel);
        // Ignoring the close event is what keeps the window open.
        if (answer == prompts::Cancel) return e->ignore();
        if (answer == prompts::Yes) {
            // Save_Menu returns nothing, so its success is read from m_savedState, which it moves
            // forward only when something was stored and no variant was refused. A refused variant
            // or a point missing from the list therefore leaves the states different, and the
            // window stays open.
            Save_Menu();
            if (composedState() != m_savedState) return e->ignore(); // not all of it was stored
        }
    }
    ChildWindow::closeEvent(e);
}

// With no points of sale the box stays empty after the message, its index is -1, and ShowKodReal
// later answers -1 for it.
void frmMenu::ShowSel(QComboBox* conTo, QWidget*)
{
    const QList<lists::Point> points = lists::Points();
    conTo->clear();
    if (points.isEmpty()) {
        prompts::message(QStringLiteral("Нет точек реализации") + CR + QStringLiteral("Перед работой необходимо их добавить"),
                         QStringLiteral("Точки реализации"), prompts::Icon::Critical, prompts::Ok);
        return;
    }
    // Each item keeps its point's ID: the list may change on another workstation while this
    // window is open, so a position alone could name another point.
    for (const lists::Point& p : points) conTo->addItem(p.name, p.id);
    conTo->setCurrentIndex(0);
}

// Turns a position counted from 1 into the ID of the point. With nothing chosen, callers pass -1 +
// 1 = 0, itemData(-1) is invalid, and the user is told and -1 returned. The same happens for a
// point whose data Lists_Changed has blanked. Since it puts up a message, do not call it just to
// test whether a point is chosen.
qint32 frmMenu::ShowKodReal(int lngNumber)
{
    const QVariant id = cboReal->itemData(lngNumber - 1);
    if (!id.isValid()) {
        prompts::message(QStringLiteral("Ошибка, точка реализации отсутствует в списке"), Title, prompts::Icon::None, prompts::Ok);
        return -1;
    }
    return id.toInt();
}

void frmMenu::Show_Eaters()
{
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    if (point < 0) return;
    // Only a request goes out here: the day, the point's ID and name, and the variant names travel
    // with the signal, so the receiver needs nothing from this window.
    emit WindowEvents::instance().eatersWanted(dtpDate->date(), point, cboReal->currentText(), m_menu.variants.names);
}

void frmMenu::Lists_Changed()
{
    // Points added, renamed or removed elsewhere. The point chosen stays chosen; while a menu is
    // composed for a point removed elsewhere the list is left as it is, the point marked gone,
    // and saving says it is not in the list.
    const QVariant chosen = cboReal->currentData();
    const QList<lists::Point> points = lists::Points();
    bool present = !chosen.isValid();
    for (const lists::Point& p : points) present = present || p.id == chosen.toInt();
    // A disabled box stands for a menu being composed, since cmdAdd_Click disables it. Blanking
    // the item's data keeps the name in view while making ShowKodReal refuse it, so the menu
    // cannot slip over to another point.
    if (!present && !cboReal->isEnabled()) return cboReal->setItemData(cboReal->currentIndex(), QVariant());
    // Clearing and refilling would otherwise be announced as changes of the chosen point.
    const QSignalBlocker hold(cboReal);
    cboReal->clear();
    for (const lists::Point& p : points) cboReal->addItem(p.name, p.id);
    // Looked up by ID, not by name or position, so a renamed or moved point stays chosen. If it is
    // gone, the first point of the new list takes its place.
    const int at = chosen.isValid() ? cboReal->findData(chosen) : -1;
    cboReal->setCurrentIndex(at >= 0 ? at : 0);
}

void frmMenu::Menus_Changed()
{
    // Menus saved or removed elsewhere: the list of saved days follows, the day chosen stays.
    const QString chosen = cboMenu->currentText();
    const QList<menu_store::SavedDay> days = menu_store::Saved_Days();
    // Keeps the refilling from being reported as a choice made by the user.
    const QSignalBlocker hold(cboMenu);
    cboMenu->clear();
    for (const menu_store::SavedDay& d : days) cboMenu->addItem(d.text);
    // Days are matched by their text. When the chosen day has been removed nothing is found, and
    // the box stays where the refilling left it.
    const int at = cboMenu->findText(chosen);
    if (at >= 0) cboMenu->setCurrentIndex(at);
}

void frmMenu::Load_Menu_Menu()
{
    // Items are numbered from 1 in the order they are added, and cPMenu_Click and the parent
    // arguments rely on those numbers: 1 saves, 2 heads the menu export with 3 and 4 under it, 5
    // clears, 6 is a line, 7 heads the cards with 8 and 9, 10 heads all cards with 11 and 12.
    // Inserting an item among these would shift the later ones onto other actions. New items
    // belong at the end, with a key.
    PopupMenu& m = *cPMenu;
    m.Clear();
    m.AddItem(QStringLiteral("&Сохранить"), QStringLiteral("Сохранить меню в базу"));
    m.AddItem(QStringLiteral("&Экспорт меню"), QStringLiteral("Экспорт меню"));
    // The documents open in LibreOffice Calc, and the menu says so; the word-processor items
    // that never had an action keep their numbers but are not shown.
    m.AddItem(QStringLiteral("&LibreOffice Calc"), QStringLiteral("в LibreOffice Calc"), {}, 2);
    m.AddItem(QStringLiteral("&Word"), QStringLiteral("в Word"), {}, 2, -1, false, false);
    m.AddItem(QStringLiteral("&Очистить"), QStringLiteral("Очистить составленное меню"));
    m.AddItem(QStringLiteral("-"));
    m.AddItem(QStringLiteral("&Экспорт калькуляции"), QStringLiteral("Экспорт меню"));
    m.AddItem(QStringLiteral("&LibreOffice Calc"), QStringLiteral("в LibreOffice Calc"), {}, 7);
    m.AddItem(QStringLiteral("&Word"), QStringLiteral("в Word"), {}, 7, -1, false, false);
    m.AddItem(QStringLiteral("Экспорт &всей калькуляции"), QStringLiteral("Экспорт меню"));
    m.AddItem(QStringLiteral("&LibreOffice Calc"), QStringLiteral("в LibreOffice Calc"), {}, 10);
    m.AddItem(QStringLiteral("&Word"), QStringLiteral("в Word"), {}, 10, -1, false, false);
    // The hidden items still have to be added: without number 4, clearing would become 4 while
    // cPMenu_Click expects it at 5.
    for (int word : {4, 9, 12}) m.Action(word)->setVisible(false);
    m.AddItem(QStringLiteral("-"));
    m.AddItem(QStringLiteral("Корректировка цены"), {}, {}, 0, -1, false, false, QStringLiteral("CorPrice"));
    m.AddItem(QStringLiteral("-"));
    // In each export's submenu, beside LibreOffice Calc: the same document as a PDF, and
    // printed through it (added here, so the numbers of the items before stay).
    m.AddItem(QStringLiteral("Сохранить в &PDF"), QStringLiteral("Карточка блюда или карточки варианта в PDF"), {}, 7, -1, false, true,
              QStringLiteral("PdfCalc"));
    m.AddItem(QStringLiteral("Сохранить в &PDF"), QStringLiteral("Карточки всего меню в одном PDF"), {}, 10, -1, false, true,
              QStringLiteral("PdfCalcAll"));
    m.AddItem(QStringLiteral("Сохранить в &PDF"), QStringLiteral("Меню всех вариантов в одном PDF"), {}, 2, -1, false, true,
              QStringLiteral("PdfMenu"));
    m.AddItem(QStringLiteral("Меню дня для сайта &школы"), QStringLiteral("Файл ГГГГ-ММ-ДД-sm.xlsx с пищевой ценностью блюд"), {}, 0, -1,
              false, true, QStringLiteral("SchoolMenu"));
    // Printing goes through the same PDF, to a printer of the system's, without the office shown.
    m.AddItem(QStringLiteral("П&ечать"), QStringLiteral("Карточка блюда или карточки варианта на принтер"), {}, 7, -1, false, true,
              QStringLiteral("PrintCalc"));
    m.AddItem(QStringLiteral("П&ечать"), QStringLiteral("Карточки всего меню на принтер"), {}, 10, -1, false, true,
              QStringLiteral("PrintCalcAll"));
    m.AddItem(QStringLiteral("П&ечать"), QStringLiteral("Меню всех вариантов на принтер"), {}, 2, -1, false, true,
              QStringLiteral("PrintMenu"));
    // Beside the card in the preferred form, the other form; added last, so the numbers of
    // the items before stay as they were.
    m.AddItem(otherFormCaption(), QStringLiteral("в LibreOffice Calc, другая форма карточки"), {}, 7, -1, false, true, QStringLiteral("OtherForm"));
    m.AddItem(otherFormCaption(), QStringLiteral("в LibreOffice Calc, другая форма карточки"), {}, 10, -1, false, true, QStringLiteral("OtherFormAll"));
    m.AddItem(QStringLiteral("Количество &порций"), QStringLiteral("Порции блюда (или наберите цифры на блюде)"), {}, 0, -1, false, false,
              QStringLiteral("Portions"));
    m.AddItem(QStringLiteral("&Довольствующиеся..."), QStringLiteral("Группы, их число и плановая стоимость дня на эту дату и точку"), {}, 0, -1, false,
              true, QStringLiteral("Eaters"));
    // The day's requisition: what the store issues for the portions planned.
    const int req = m.AddItem(QStringLiteral("Меню-&требование"), QStringLiteral("Продукты со склада на порции меню"));
    // AddItem returns the number of the new item, so this submenu hangs on req and needs no fixed
    // number like 2, 7 or 10 above.
    m.AddItem(QStringLiteral("&LibreOffice Calc"), QStringLiteral("Все варианты меню"), {}, req, -1, false, true, QStringLiteral("ReqCalc"));
    m.AddItem(QStringLiteral("&Вариант в LibreOffice Calc"), QStringLiteral("Только выделенный вариант меню"), {}, req, -1, false, true,
              QStringLiteral("ReqVariant"));
    m.AddItem(requisitionOtherCaption(), QStringLiteral("в LibreOffice Calc, другая форма требования"), {}, req, -1, false, true,
              QStringLiteral("ReqOther"));
    m.AddItem(QStringLiteral("Сохранить в &PDF"), QStringLiteral("Требование всех вариантов в PDF"), {}, req, -1, false, true, QStringLiteral("ReqPdf"));
    m.AddItem(QStringLiteral("П&ечать"), QStringLiteral("Требование всех вариантов на принтер"), {}, req, -1, false, true, QStringLiteral("ReqPrint"));
    m.AddItem(QStringLiteral("Таблица для &кладовщика (CSV)"), QStringLiteral("Продукты, количества, цены и суммы"), {}, req, -1, false, true,
              QStringLiteral("ReqCsv"));
    m.AddItem(QStringLiteral("П&ровести"), QStringLiteral("Списать продукты требования со склада"), {}, req, -1, false, true, QStringLiteral("ReqPost"));
    m.AddItem(QStringLiteral("Таблица для кладовщика (&xlsx)"), QStringLiteral("Требование на склад книгой xlsx"), {}, req, -1, false, true,
              QStringLiteral("ReqXlsx"));
    // Added last, so the numbers of the items before stay.
    m.AddItem(QStringLiteral("Проверка по &нормам"), QStringLiteral("Меню дня против норм питания школы, с теми же цифрами, что в файле для сайта"), {},
              0, -1, false, true, QStringLiteral("NormsCheck"));

    // The setting is kept as text; a missing value or any text other than "True" leaves the option
    // off.
    m.officeXP = settings::Reg_Get(section(), QStringLiteral("Popup_Meh_XP"), QStringLiteral("False")) == QLatin1String("True");
    m.gradientHighlight =
        settings::Reg_Get(section(), QStringLiteral("Popup_Meh_GradientHighlight"), QStringLiteral("False")) == QLatin1String("True");
}

// The oldest items are told apart by number, the later ones by the key given to them in
// Load_Menu_Menu. An item whose key matches none of the names does nothing.
void frmMenu::cPMenu_Click(int itemNumber)
{
    switch (itemNumber) {
    case 1: Save_Menu(); break;
    case 3:
        Preview_Menu();
        Button();
        break;
    case 5: Clear_Menu(true); break;
    case 8: Calc_Prev(); break;
    case 11: Calc_Prev_All(); break;
    default: {
        // A key has to be spelled here exactly as in Load_Menu_Menu. Of the two flags of
        // Calc_Document, the first takes the cards of the whole menu and the second prints instead
        // of writing a PDF; Menu_Document has just the print flag.
        const QString key = cPMenu->ItemKey(itemNumber);
        if (key == QLatin1String("CorPrice")) CorPrice();
        else if (key == QLatin1String("Portions")) Portions();
        else if (key == QLatin1String("Eaters")) Show_Eaters();
        else if (key == QLatin1String("ReqCalc")) Requisition_Document(RequisitionHow::Calc);
        else if (key == QLatin1String("ReqVariant")) Requisition_Document(RequisitionHow::Variant);
        else if (key == QLatin1String("ReqOther")) Requisition_Document(RequisitionHow::OtherForm);
        else if (key == QLatin1String("ReqPdf")) Requisition_Document(RequisitionHow::Pdf);
        else if (key == QLatin1String("ReqPrint")) Requisition_Document(RequisitionHow::Print);
        else if (key == QLatin1String("ReqCsv")) Requisition_Document(RequisitionHow::Csv);
        else if (key == QLatin1String("ReqPost")) Requisition_Document(RequisitionHow::Post);
        else if (key == QLatin1String("ReqXlsx")) Requisition_Document(RequisitionHow::Xlsx);
        else if (key == QLatin1String("PdfCalc")) Calc_Document(false, false);
        else if (key == QLatin1String("PdfCalcAll")) Calc_Document(true, false);
        else if (key == QLatin1String("PdfMenu")) Menu_Document(false);
        else if (key == QLatin1String("PrintCalc")) Calc_Document(false, true);
        else if (key == QLatin1String("PrintCalcAll")) Calc_Document(true, true);
        else if (key == QLatin1String("PrintMenu")) Menu_Document(true);
        else if (key == QLatin1String("SchoolMenu")) School_Menu();
        else if (key == QLatin1String("NormsCheck")) Norms_Check();
        else if (key == QLatin1String("OtherForm")) Calc_Prev(Other_Form());
        else if (key == QLatin1String("OtherFormAll")) Calc_Prev_All(Other_Form());
    }
    }
}

void frmMenu::trvMenu_Mouse(Qt::MouseButton button, bool press)
{
    // Reached on press and on release of the right button; other buttons are left to the tree.
    if (button != Qt::RightButton) return;
    // One popup serves every row, so these two items are switched at each right click: a price and
    // portions belong to a dish, not to a variant or a section.
    cPMenu->SetEnabled(cPMenu->IndexForKey(QStringLiteral("CorPrice")), isBl(TreeView::Key(trvMenu->SelectedItem())));
    cPMenu->SetEnabled(cPMenu->IndexForKey(QStringLiteral("Portions")), isBl(TreeView::Key(trvMenu->SelectedItem())));
    // The form beside the preferred one, as the preferences say now.
    for (const char* k : {"OtherForm", "OtherFormAll"}) cPMenu->Action(cPMenu->IndexForKey(QString::fromUtf8(k)))->setText(otherFormCaption());
    cPMenu->Action(cPMenu->IndexForKey(QStringLiteral("ReqOther")))->setText(requisitionOtherCaption());
    // The press opens the popup. The release opens it only if it is not on the screen, so one
    // click does not open it a second time over itself.
    if (press || !cPMenu->Menu()->isVisible()) cPMenu->ShowAtCursor();
}

void frmMenu::trvMenu_Key(int& key, bool down)
{
    // Called for key down and key up. The popup opens on the way up, the price box and the
    // portions box on the way down, and the key is set to 0 in both directions so that neither
    // half goes on to the tree. Qt's codes for the digit keys equal their characters, which is why
    // the code can be passed to Portions as the digit itself.
    if (key == Qt::Key_Menu) {
        if (!down) cPMenu->ShowAt(trvMenu);
        key = 0;
    } else if (key == 13) {
        if (down) CorPrice();
        key = 0;
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9 && isBl(TreeView::Key(trvMenu->SelectedItem()))) {
        // Digits typed on a dish are its portions: the box opens with them, Enter stores.
        if (down) Portions(QString(QChar(key)));
        key = 0;
    }
}

// ------------------------------------------------------------------ layout

void frmMenu::Layout_Controls()
{
    // lblDate is the first control created, so while it is null there is nothing to place yet.
    if (!lblDate) return;
    // Distances are in twips, 1440 to the inch; at 96 dots per inch, 15 twips make one pixel and
    // 50 come to about 3.
    auto px = [this](int twips) { return Twips_To_Px(twips, this); };
    auto right = [](const QWidget* w) { return w->x() + w->width(); };
    auto bottom = [](const QWidget* w) { return w->y() + w->height(); };
    // From here the order counts, because each control is placed from the position or size of one
    // placed before it.
    const int H = m_body->height();
    const int W = m_body->width();
    // 1 to 3: the line of date, point of sale and saved menus.
    lblDate->move(px(50), px(100));
    dtpDate->move(right(lblDate) + px(50), px(50));
    lblReal->move(right(dtpDate) + px(50), lblDate->y());
    cboReal->move(right(lblReal) + px(50), lblReal->y() - px(20));
    cmdReadMenu->move(right(cboReal) + px(50), cboReal->y());
    cboMenu->move(right(cmdReadMenu) + px(50), cmdReadMenu->y());
    // 4 to 6: the captions and the output box.
    lblBl->move(lblDate->x(), bottom(dtpDate) + px(50));
    trvBl->move(lblBl->x(), bottom(lblBl));
    // The output box is pinned to the bottom edge and the search line is set just above it, so the
    // trees get the height that is left between them and the captions.
    lblOut->move(lblBl->x(), H - lblOut->height() - px(700));
    txtOut->move(right(lblOut) + px(50), lblOut->y() - px(20));
    lblMenu->move(lblMenu->x(), lblBl->y());
    LblBuff->move(lblBl->x(), lblOut->y() - LblBuff->height() - px(20));
    // 7 to 9: the two trees equally wide with the buttons between them.
    const int treeHeight = txtOut->y() - trvBl->y() - px(100) - LblBuff->height() - px(40);
    // In a very low window the remainder is zero or negative, and the tree then keeps the height
    // it had.
    if (treeHeight > 0) trvBl->resize(trvBl->width(), treeHeight);
    trvMenu->move(trvMenu->x(), trvBl->y());
    if (treeHeight > 0) trvMenu->resize(trvMenu->width(), treeHeight);
    // The width left after both side margins, the button and the gaps is halved. In pixels, with a
    // body of 1000, margins of 3, a button of 27 and gaps of 12, that is (1000 - 6 - 27 - 12) / 2
    // = 477.
    const int treeWidth = (W - 2 * trvBl->x() - cmdAdd->width() - px(180)) / 2;
    if (treeWidth > 0) trvBl->resize(treeWidth, trvBl->height());
    // Must come after the left tree has its new width, since the place of the right tree is
    // counted from the left tree's right edge.
    trvMenu->move(right(trvBl) + px(50) + cmdAdd->width() + px(50), trvMenu->y());
    if (treeWidth > 0) trvMenu->resize(trvBl->width(), trvMenu->height());
    lblMenu->move(trvMenu->x(), lblMenu->y());
    lblNutrition->setGeometry(trvMenu->x(), LblBuff->y(), trvMenu->width(), LblBuff->height());
    cmdAdd->move(right(trvBl) + px(50), trvBl->y() + px(300));
    cmdDel->move(right(trvBl) + px(50), bottom(cmdAdd) + px(50));
}

// ------------------------------------------------------------------ dish-base tree

void frmMenu::Prepare_Tree_Bl()
{
    // Reads the folders alone; the dishes of a folder come when it is visited. It also runs when
    // recipes change, and then the folders read so far are dropped, so the next visit reads them
    // afresh.
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    trvBl->Clear();
    Node* root = trvBl->Add(nullptr, Node_Key(recipe::MainBaseKey, 1), QStringLiteral("Основная база ТП"), 27);
    // The last number in a folder's key is its position in Dish_Bases counted from 1;
    // trvBl_NodeClick and Open_Recipes use it to find the folder's table.
    for (int i = 0; i < bases.size(); ++i)
        trvBl->Add(root, Node_Key(recipe::DishBaseKey, Key_Num_End(TreeView::Key(root)), i + 1), bases[i].title, 22);
    if (root->childCount() > 0) {
        trvBl->Select(root);
        root->setExpanded(true);
    }
}

void frmMenu::trvBl_NodeClick(Node* node)
{
    // Fills the tree on demand: selecting a folder reads its dishes, and selecting a dish reads
    // its products through Show_Spis_Prod.
    if (!node) return;
    const QString key = TreeView::Key(node);
    if (!isBB(key)) return Show_Spis_Prod();
    // A folder that already has rows is not read again, which would list its dishes twice.
    if (node->childCount() > 0) return;
    const int ordinal = Key_Num_End(key);
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    // The list of bases is read anew here and may have become shorter than when the tree was
    // built, so the number is checked before it is used as an index.
    if (bases.size() < ordinal || ordinal < 1) return;
    const QList<recipes::Listed> dishes = recipes::Dish_List(bases[ordinal - 1].table);
    for (int i = 0; i < dishes.size(); ++i)
        trvBl->Add(node, Node_Key(recipe::DishKey, ordinal, i + 1), dishes[i].name + DishMark + dishes[i].output + QLatin1Char(']'), 23);
}

void frmMenu::Show_Spis_Prod()
{
    // Works on the selected row, not on one passed in. A dish that already has its products is
    // left as it is.
    Node* dish = trvBl->SelectedItem();
    if (!dish || dish->childCount() > 0) return;
    const QString name = dishName(dish->text(0));
    Node* base = dish->parent();
    if (!base) return;
    // The folder is found by its title and the dish by its name without the output, so both texts
    // have to stay as the tree was given them.
    const QList<recipes::ShownLine> lines = recipes::Shown_Lines(recipes::Base_Titled(base->text(0)).table, name);
    // The part of the key shared by the products of this dish: folder number and dish number. The
    // loop adds the number of the line, counted from 1.
    const QString prefix = Node_Key(recipe::ProductKey, Key_Num_End(TreeView::Key(base)), Key_Num_End(TreeView::Key(dish)));
    for (int k = 0; k < lines.size(); ++k) {
        const double netto = helpers::Typed_Num(lines[k].net);
        trvBl->Add(dish, prefix + Num4(qint16(k + 1)), lines[k].fullName + DishMark + helpers::Fixed_Text(netto, 3) + QLatin1Char(']'), 24);
    }
}

bool frmMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trvBl && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl and Alt combinations are left alone so that shortcuts keep working. Backspace and
        // Escape produce no printable text and are therefore named separately below.
        const bool typed = !k->text().isEmpty() && k->text().at(0).isPrint() &&
                           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Escape || typed) {
            Search_Char(k->key(), k->text());
            return true; // the tree's own type-ahead stays out of it
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void frmMenu::Search_Char(int key, const QString& text)
{
    // Searches in two passes: first the rows near the selected one, then the dishes of the other
    // folders. If neither finds a match, the selection stays and the typed text remains in the
    // search line.
    if (key == Qt::Key_Backspace) Search_Buff.chop(1);
    else if (key == Qt::Key_Escape) Search_Buff.clear();
    else Search_Buff += text;
    LblBuff->setText(Search_Buff);

    Node* sel = trvBl->SelectedItem();
    if (!sel) return;
    const QString key0 = TreeView::Key(sel);
    QList<Node*> range;
    int from = 0;
    // On the root or on an open folder or dish the children are searched from the first. Otherwise
    // the search runs over the rows of the same level, beginning with the selected one, so typing
    // one more letter stays on the row while it still matches.
    if (recipe::isMBase(key0) || ((isBB(key0) || isBl(key0)) && sel->childCount() > 0 && sel->isExpanded())) {
        for (int i = 0; i < sel->childCount(); ++i) range.append(sel->child(i));
    } else {
        range = trvBl->Siblings(sel);
        from = int(range.indexOf(sel));
    }
    const QString wanted = Search_Buff.toLower();
    for (int i = qMax(from, 0); i < range.size(); ++i) {
        // The whole text of the row is compared, so a number typed here can match the output in
        // brackets. The second pass compares the name alone.
        if (range[i]->text(0).toLower().contains(wanted)) {
            trvBl->Select(range[i]);
            // The row is left closed on purpose: the next letter then searches its neighbours,
            // whereas an open row would send the search in among its children.
            range[i]->setExpanded(false);
            return;
        }
    }
    // Nothing here: the dishes inside the other folders are looked through too, from the
    // one selected on, and the way to the dish found is opened.
    Node* start = isBl(key0) ? sel->parent() : sel;
    QList<Node*> bases;
    for (Node* n : recipe::isMBase(key0) ? range : trvBl->Siblings(start))
        if (isBB(TreeView::Key(n))) bases.append(n);
    // From the root there is no starting folder, indexOf gives -1 and the search begins with the
    // first one.
    const int first = qMax(int(bases.indexOf(start)), 0);
    // The folder of a selected dish was looked through from that dish on just now.
    for (int i = isBl(key0) ? 1 : 0; i < bases.size(); ++i) {
        // Goes round the folders once. With four folders and the start at position 2, the order is
        // 2, 3, 0, 1; when a dish was selected i starts at 1, which gives 3, 0, 1.
        Node* base = bases[(first + i) % bases.size()];
        if (base->childCount() == 0) trvBl_NodeClick(base); // its dishes are read when first needed
        for (int d = 0; d < base->childCount(); ++d) {
            Node* dish = base->child(d);
            if (!dishName(dish->text(0)).toLower().contains(wanted)) continue;
            base->setExpanded(true);
            trvBl->Select(dish);
            dish->setExpanded(false);
            return;
        }
    }
}

void frmMenu::Open_Recipes()
{
    // The base and the dish of the node: a product line stands for its dish.
    Node* n = trvBl->SelectedItem();
    while (n && n->parent() && !isBB(TreeView::Key(n)) && !isBl(TreeView::Key(n))) n = n->parent();
    // The root stands for no single base, so nothing is opened for it.
    if (!n || recipe::isMBase(TreeView::Key(n))) return;
    Node* base = isBB(TreeView::Key(n)) ? n : n->parent();
    const QString dish = isBl(TreeView::Key(n)) ? dishName(n->text(0)) : QString();
    // The table name is not kept in the tree; it is looked up by the number in the folder's key,
    // with a range check because the list is read anew.
    const QList<recipes::DishBase> bases = recipes::Dish_Bases();
    const int ordinal = base ? Key_Num_End(TreeView::Key(base)) : 0;
    if (ordinal < 1 || ordinal > bases.size()) return;
    // An empty dish name asks for the base alone.
    emit WindowEvents::instance().recipesWanted(bases[ordinal - 1].table, dish);
}

void frmMenu::trvBl_KeyDown(int& key)
{
    if (key == Qt::Key_Menu) {
        if (trvBl->SelectedItem()) cPBl->ShowAt(trvBl);
        key = 0;
    } else if (key == 13) {
        // Half of a cycle for working without the mouse: Enter moves to the output box, and Enter
        // there adds the dish and brings the focus back to this tree through txtOut_Enter.
        txtOut->setFocus();
        key = 0;
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // These keys move between levels, where the old search text no longer fits.
        Search_Buff.clear();
        LblBuff->clear();
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && !Search_Buff.isEmpty()) {
        // During a search the arrows jump to the next matching row of the same level. If there is
        // none in that direction the key is left as it is, and the tree makes its ordinary step.
        Node* sel = trvBl->SelectedItem();
        const QList<Node*> sib = trvBl->Siblings(sel);
        const int at = int(sib.indexOf(sel));
        const int step = key == Qt::Key_Up ? -1 : 1;
        for (int i = at + step; i >= 0 && i < sib.size(); i += step) {
            if (sib[i]->text(0).contains(Search_Buff, Qt::CaseInsensitive)) {
                trvBl->Select(sib[i]); // where the arrow's own step would have ended
                // Without this the tree would also handle the arrow and move one row past the
                // match.
                key = 0;
                return;
            }
        }
    }
}

// ------------------------------------------------------------------ menu tree

void frmMenu::Prepare_Tree_Menu()
{
    // Shows the variants without any dishes. Their keys count from 1 while the list of names
    // counts from 0.
    trvMenu->Clear();
    const MenuVariants& v = m_menu.variants;
    for (int i = 1; i <= v.count(); ++i) trvMenu->Add(nullptr, Node_Key(recipe::VariantKey, i), v.names[i - 1]);
    if (trvMenu->Count() > 0) trvMenu->Select(trvMenu->NodeAt(1));
}

// The cost of the products of one dish, whose number counts from 1. A number out of range gives 0,
// the same answer as a dish whose products have no cost.
double frmMenu::Sum_En(int index) const
{
    LinesArray& all = m_menu.lines;
    if (index < 1 || index > all.size()) return 0;
    double sum = 0;
    for (const BludoRef& b : all.at(index)) sum += b->prods().En;
    return sum;
}

int frmMenu::GetIndexByKey(const QString& strKey, const TreeView* tree)
{
    for (int i = 1; i <= tree->Count(); ++i)
        if (TreeView::Key(tree->NodeAt(i)) == strKey) return i;
    return -1;
}

bool frmMenu::ShowExpandByKey(const QString& strKey) const
{
    // A node never opened or closed by the user is not in the list and counts as closed.
    for (const auto& e : Expand_State)
        if (e.first == strKey) return e.second;
    return false;
}

// Gives the number of the variant, counted from 1, or -1. Case is ignored, and of two equal names
// the first is taken.
int frmMenu::GetIDMenuGromName(const QString& strNameMenu) const
{
    const MenuVariants& v = m_menu.variants;
    for (int i = 0; i < v.count(); ++i)
        if (v.names[i].toUpper() == strNameMenu.toUpper()) return i + 1;
    return -1;
}

void frmMenu::remember(Node* node, bool expanded)
{
    // Clearing and filling the tree can raise the same events as the user's clicks; while
    // Tree_Building is set they must not overwrite the remembered state.
    if (Tree_Building || !node) return;
    const QString key = TreeView::Key(node);
    for (auto& e : Expand_State) {
        if (e.first == key) {
            e.second = expanded;
            return;
        }
    }
    Expand_State.append({key, expanded});
}

void frmMenu::Generate_Tree_Menu()
{
    m_sums.clear(); // summed again as the tree is built
    // Stays set until all rows are in place, which keeps remember from recording anything and
    // Show_Variant_Total from fitting the width.
    Tree_Building = true;
    trvMenu->Clear();
    const MenuVariants& variants = m_menu.variants;
    LinesArray& all = m_menu.lines;
    for (int v = 1; v <= variants.count(); ++v) {
        Node* vn = trvMenu->Add(nullptr, Node_Key(recipe::VariantKey, v), variants.names[v - 1], 24);
        for (const BludoRef& b : m_menu.rations.ration(v).bludo()) {
            const clsProds& d = b->prods();
            // The ID of an entry is its number in m_menu.lines, counted from 1 across all
            // variants; that is how an entry finds its products.
            const int id = d.ID.toInt();
            const colBludo& lines = all.at(id);
            // The section is not a field of the dish entry: it is read from the ID of the dish's
            // first product line. A dish without lines goes under a section with an empty name.
            const QString section = lines.Count() > 0 ? lines.Item(1)->prods().ID : QString();
            Node* sn = sectionNode(vn, section);
            if (!sn)
                sn = trvMenu->Add(vn, Node_Key(recipe::SectionKey, v, vn->childCount() + 1), section, 28);
            // The key holds variant and dish number but not the section, so handlers can find the
            // entry without knowing the section it is shown in.
            const QString key = Node_Key(recipe::DishKey, v, id);
            trvMenu->Add(sn, key, dishText(d), 23);
            // The highest number belongs to the dish added last; cmdAdd_Click selects it by this
            // key.
            if (id == all.size()) Last_Dish_Node = key;
        }
    }
    Tree_Building = false;
    for (int i = 1; i <= trvMenu->Count(); ++i) {
        Node* n = trvMenu->NodeAt(i);
        if (n->childCount() > 0) n->setExpanded(ShowExpandByKey(TreeView::Key(n)));
    }
    // Done after Tree_Building is cleared, because Show_Variant_Total fits the width only then,
    // and after m_sums was emptied, so the totals are summed from the current prices.
    for (int v = 1; v <= variants.count(); ++v) Show_Variant_Total(v);
}

Node* frmMenu::sectionNode(Node* variant, const QString& section) const
{
    // The type of the key is checked along with the text. Section names are compared exactly, so a
    // difference in case makes a separate section.
    for (int i = 0; i < variant->childCount(); ++i)
        if (recipe::isSMenu(TreeView::Key(variant->child(i))) && variant->child(i)->text(0) == section) return variant->child(i);
    return nullptr;
}

// The price every document prints for the dish, by their one rule of rounding.
double frmMenu::dishPrice(const clsProds& d) const
{
    const int index = d.ID.toInt();
    // Numbers count from 1; one outside the list gives a price of 0 and does not reach into the
    // array.
    if (index < 1 || index > m_menu.lines.size()) return 0;
    return docs::Sale_Price(m_menu.lines.at(index), d.SV);
}

QString frmMenu::dishText(const clsProds& d) const
{
    QString text = d.FullName + QStringLiteral(" [") + helpers::Fixed_Text(dishPrice(d), 2) + QStringLiteral("] [") + d.out + QLatin1Char(']');
    // Marked while any line is costed at 0, so the price is not taken for the whole.
    int unpriced = 0;
    for (const BludoRef& b : m_menu.lines.at(d.ID.toInt())) unpriced += b->prods().En == 0 ? 1 : 0;
    if (unpriced > 0) text += QStringLiteral("  — без цены: ") + QString::number(unpriced);
    // Portions below 0 mean that none were set. A planned 0 is a real number and is shown.
    if (d.Portions >= 0) text += QStringLiteral("  — порций: ") + QString::number(d.Portions);
    return text;
}

double frmMenu::Variant_Total(int v) const
{
    // The sum is kept in m_sums with the number of entries it was made from, and is reused while
    // that number is unchanged. A changed price leaves the number the same, so code that changes a
    // price must go through Generate_Tree_Menu, which empties m_sums, as CorPrice does.
    const colBludo& entries = m_menu.rations.ration(v).bludo();
    const auto kept = m_sums.constFind(v);
    if (kept != m_sums.constEnd() && kept->first == entries.Count()) return docs::Kopecks(kept->second);
    double sum = 0;
    for (const BludoRef& b : entries) sum += dishPrice(b->prods());
    // Kept before rounding; each return rounds it, so Add_Dish_Node can go on adding to the
    // unrounded sum.
    m_sums.insert(v, {entries.Count(), sum});
    return docs::Kopecks(sum);
}

void frmMenu::Show_Variant_Total(int v)
{
    Node* vn = trvMenu->NodeByKey(Node_Key(recipe::VariantKey, v));
    if (!vn) return;
    const QString name = m_menu.variants.names.value(v - 1);
    // The total of the prices as shown, so that it is the sum a reader adds up. Portions stand
    // at each dish (different dishes' portions add up to nothing); the variant says how many
    // dishes have none yet and, from the day's eater groups, how many it feeds.
    int without = 0, with = 0;
    for (const BludoRef& b : m_menu.rations.ration(v).bludo()) (b->prods().Portions < 0 ? without : with) += 1;
    QString text = m_menu.rations.ration(v).bludo().Count() == 0
                       ? name
                       : name + QStringLiteral("  [итого ") + helpers::Fixed_Text(Variant_Total(v), 2) + QLatin1Char(']');
    // Shown only for a partly planned variant: with 5 dishes of which 2 have no portions it says
    // 2, and when none of the 5 has portions it says nothing.
    if (with > 0 && without > 0) text += QStringLiteral("  [без порций блюд: ") + QString::number(without) + QLatin1Char(']');
    qint64 fed = 0;
    // With no point chosen, ShowKodReal would put up its message from inside a redraw of the tree,
    // so the index is tested first.
    if (cboReal->currentIndex() >= 0)
        for (const eaters::DayGroup& g : eaters::Day_Groups(dtpDate->date(), ShowKodReal(cboReal->currentIndex() + 1)))
            if (g.variant.compare(name, Qt::CaseInsensitive) == 0) fed += g.eaters + g.staff;
    if (fed > 0) text += QStringLiteral("  [довольствующихся ") + QString::number(fed) + QLatin1Char(']');
    vn->setText(0, text);
    // Lines longer than the window are scrolled to, never cut.
    if (!Tree_Building) trvMenu->Fit_Width();
}

void frmMenu::Add_Dish_Node(int v)
{
    const colBludo& entries = m_menu.rations.ration(v).bludo();
    Node* vn = trvMenu->NodeByKey(Node_Key(recipe::VariantKey, v));
    // If the variant has no row or no entry, there is nothing to extend and the tree is built
    // whole.
    if (!vn || entries.Count() == 0) return Generate_Tree_Menu();
    // Everything of this variant comes before the next one in the order of the tree.
    const Node* next = trvMenu->NodeByKey(Node_Key(recipe::VariantKey, v + 1));
    Tree_Building = true;
    // Takes the last entry as the new one, so this has to be called straight after a dish was
    // appended to variant v.
    const clsProds& d = entries.Item(entries.Count())->prods();
    const int id = d.ID.toInt();
    const colBludo& lines = m_menu.lines.at(id);
    const QString section = lines.Count() > 0 ? lines.Item(1)->prods().ID : QString();
    Node* sn = sectionNode(vn, section);
    // Inserting before the row of the next variant keeps the order of the tree the same as a full
    // rebuild would give.
    if (!sn) sn = trvMenu->Insert(vn, Node_Key(recipe::SectionKey, v, vn->childCount() + 1), section, 28, next);
    const QString key = Node_Key(recipe::DishKey, v, id);
    trvMenu->Insert(sn, key, dishText(d), 23, next);
    if (id == m_menu.lines.size()) Last_Dish_Node = key;
    Tree_Building = false;
    // A section created just now has no remembered state and so starts closed.
    for (Node* n : {vn, sn}) n->setExpanded(ShowExpandByKey(TreeView::Key(n)));
    // The new dish joins the sum in the order of the entries, as a whole summing adds it.
    if (auto kept = m_sums.find(v); kept != m_sums.end() && kept->first == entries.Count() - 1) *kept = {entries.Count(), kept->second + dishPrice(d)};
    // Thanks to the sum carried forward above, this does not add up the variant again: a kept sum
    // of 10 entries has become one of 11, which matches the present count in Variant_Total.
    Show_Variant_Total(v);
}

void frmMenu::Show_Nutrition()
{
    Node* sel = trvMenu->SelectedItem();
    const QString key = TreeView::Key(sel);
    nutrition::Dish d;
    // One cache serves the whole call, so the dishes of a variant can share what was already
    // looked up.
    nutrition::Cache cache;
    const nutrition::Values losses = nutrition::Cooking_Losses();
    bool any = false;
    // A dish row shows its own values, a variant row the sum of its dishes. A section row, no
    // selection or a variant without dishes leaves any false, and the line is cleared.
    if (isBl(key)) {
        d = nutrition::Shown_Nutrition(m_menu.lines.at(Key_Num_End(key)), losses, &cache);
        any = true;
    } else if (recipe::isMMenu(key)) {
        for (const BludoRef& b : m_menu.rations.ration(recipe::FIndex(key)).bludo()) {
            nutrition::Add_To(d, nutrition::Shown_Nutrition(m_menu.lines.at(b->prods().ID.toInt()), losses, &cache));
            any = true;
        }
    }
    if (!any) {
        lblNutrition->clear();
        lblNutrition->setToolTip(QString());
        return;
    }
    using namespace nutrition;
    auto v = [&](Nutrient n) { return helpers::Fixed_Text(d.values[n], 2); };
    QString text = QStringLiteral("Б ") + v(Proteins) + QStringLiteral(" · Ж ") + v(Fats) + QStringLiteral(" · У ") + v(Carbs) +
                   QStringLiteral(" г · ") + v(Energy) + QStringLiteral(" ккал");
    if (!d.missing.isEmpty()) text += QStringLiteral(" · нет состава: ") + d.missing.join(QStringLiteral(", "));
    lblNutrition->setText(text);
    // The tooltip goes through every nutrient. Where products lack data it names those products
    // and gives no figure, since a sum without them would look complete.
    QStringList all;
    for (int n = 0; n < Count; ++n)
        all.append(caption(Nutrient(n)) + QStringLiteral(": ") +
                   (d.known(Nutrient(n)) ? v(Nutrient(n)) : QStringLiteral("нет данных у продуктов ") + d.lacking[n].join(QStringLiteral(", "))));
    if (!d.missing.isEmpty()) all.append(QStringLiteral("Нет состава: ") + d.missing.join(QStringLiteral(", ")));
    lblNutrition->setToolTip(all.join(QLatin1Char('\n')));
}

void frmMenu::Button()
{
    Node* first = trvMenu->NodeAt(1);
    cboReal->setEnabled(!first || first->childCount() == 0);
}

void frmMenu::Variants_Changed()
{
    const QStringList names = Menu_Names();
    MenuVariants& v = m_menu.variants;
    bool empty = true;
    // One dish in any variant is enough to make the menu count as not empty.
    for (int i = 1; i <= v.count(); ++i) empty = empty && m_menu.rations.ration(i).bludo().Count() == 0;
    // Renamed, the dishes stay where they are under the new names; added or removed, a menu
    // with no dish yet takes the new list, one with dishes keeps its own until it is cleared.
    if (names.size() == v.count()) {
        // An equal number of names is taken as a renaming, and names are matched by position:
        // dishes of variant 2 stay in variant 2 under whatever name now stands second.
        v.names = names;
        Generate_Tree_Menu();
    } else if (empty) {
        Clear_Menu(false);
        return;
    } else {
        prompts::status(QStringLiteral("Новый список вариантов меню будет в окне меню после его очистки"));
        return;
    }
    Button();
}

void frmMenu::Clear_Menu(bool ask)
{
    if (ask &&
        prompts::message(QStringLiteral("Активное меню удалится,") + CR + QStringLiteral("продолжить?"), QStringLiteral("Разработка меню"),
                         prompts::Icon::Information, prompts::Yes | prompts::No) != prompts::Yes)
        return;
    // m_menu has to be emptied first, because the tree is generated from it.
    m_menu.reset();
    Read_Names = {QString()};
    Generate_Tree_Menu();
    if (trvMenu->Count() > 0) trvMenu->Select(trvMenu->NodeAt(1));
    Button();
    // The cleared menu becomes the new starting state, so closing straight afterwards asks
    // nothing.
    m_savedState = composedState();
}

void frmMenu::cmdAdd_Click()
{
    // The row selected in the menu tree decides which variant receives the dish, so the addition
    // cannot go on without one.
    Node* target = trvMenu->SelectedItem();
    if (!target) {
        prompts::message(QStringLiteral("Необходимо выделить область вставки"), QStringLiteral("Меню"), prompts::Icon::Information,
                         prompts::Ok);
        return Button();
    }
    Node* dish = trvBl->SelectedItem();
    // A product row stands for the dish it belongs to, as in Open_Recipes.
    if (dish && isPro(TreeView::Key(dish))) {
        dish = dish->parent();
        trvBl->Select(dish);
    }
    if (!dish || !isBl(TreeView::Key(dish))) {
        prompts::message(QStringLiteral("Добавлять можно только отдельные рецептуры"), Title, prompts::Icon::None, prompts::Ok);
        return Button();
    }
    const QString tkey = TreeView::Key(target);
    int variant = 0;
    // A variant row carries the number itself, a section finds it in its parent, and a dish two
    // levels up. A selected dish therefore means "into the same variant", not "after this dish".
    if (recipe::isMMenu(tkey)) variant = Key_Num_End(tkey);
    else if (recipe::isSMenu(tkey)) variant = Key_Num_End(TreeView::Key(target->parent()));
    else variant = Key_Num_End(TreeView::Key(target->parent() ? target->parent()->parent() : nullptr));

    const QString name = dishName(dish->text(0));
    const recipes::DishBase base = recipes::Base_Titled(dish->parent() ? dish->parent()->text(0) : QString());
    // Ordinal 0 means that no base has this title, so there is no table to read the dish from.
    if (base.ordinal == 0) return;
    const QString table = base.table;

    // 0 stands for no recalculation of the output and is what an empty box leaves.
    double out = 0;
    if (!txtOut->text().trimmed().isEmpty() && !typedNumber(txtOut->text(), &out)) {
        // The box takes any text; an output that is no number adds nothing.
        prompts::message(QStringLiteral("Выход для пересчета должен быть числом: ") + txtOut->text(), QStringLiteral("Меню"),
                         prompts::Icon::Warning, prompts::Ok);
        return;
    }
    if (out < 0) {
        prompts::message(QStringLiteral("Выход не может быть меньше нуля: ") + txtOut->text(), QStringLiteral("Меню"),
                         prompts::Icon::Warning, prompts::Ok);
        return;
    }
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    // Whether the dish was really added is seen from the number of entries before and after the
    // call; only a longer list gets a new row and the status text.
    const int before = m_menu.rations.ration(variant).bludo().Count();
    Add_Bludo_To_Menu(m_menu, name, table, out, variant, point, dish->text(0));
    // Only the new dish joins the tree: a menu of a thousand dishes is not built a thousand times.
    if (m_menu.rations.ration(variant).bludo().Count() > before) {
        Add_Dish_Node(variant);
        const colBludo& now = m_menu.rations.ration(variant).bludo();
        prompts::status(QStringLiteral("Добавлено: ") + dishText(now.Item(now.Count())->prods()));
    }
    // Selecting the newest dish keeps its variant as the target, so several dishes can be added
    // one after another.
    if (Node* last = trvMenu->NodeByKey(Last_Dish_Node)) trvMenu->Select(last);
    // The dish was added with this point's ID, so the choice of point is locked. Lists_Changed
    // also reads the disabled box as a sign of a menu in progress.
    cboReal->setEnabled(false);
}

void frmMenu::cmdDel_Click()
{
    Node* sel = trvMenu->SelectedItem();
    if (!sel || !isBl(TreeView::Key(sel))) {
        prompts::message(QStringLiteral("Удалить можно только блюдо"), QStringLiteral("Меню"), prompts::Icon::Critical, prompts::Ok);
        return Button();
    }
    // A dish row lies under a section and the section under a variant, hence two steps up.
    Node* variantNode = sel->parent() ? sel->parent()->parent() : nullptr;
    // By its key: the node's text carries the variant's total beside its name.
    const int v = variantNode && recipe::isMMenu(TreeView::Key(variantNode)) ? recipe::FIndex(TreeView::Key(variantNode)) : 0;
    const int k = Key_Num_End(TreeView::Key(sel));
    // When no variant was found, v is 0 and the first one is taken merely to have a valid
    // reference; the search below is skipped and nothing is removed.
    colBludo& entries = m_menu.rations.ration(qMax(v, 1)).bludo();
    int found = 0;
    if (v >= 1) {
        for (int i = 1; i <= entries.Count(); ++i) {
            if (entries.Item(i)->prods().ID.toInt() == k) {
                found = i;
                break;
            }
        }
    }
    if (!found) {
        prompts::message(QStringLiteral("Не удалось идентифицировать рецептуру"), QStringLiteral("Меню"), prompts::Icon::Critical,
                         prompts::Ok);
        return Button();
    }
    entries.Remove(found);
    LinesArray& all = m_menu.lines;
    const int upper = all.size();
    // The dish with the highest number leaves no gap, so nothing has to be renumbered. If it was
    // the only one, the list is started afresh instead of being shortened.
    if (k == upper) {
        if (k == 1) all.makeFresh();
        else all.shrink();
    } else {
        // The numbers stay dense across all variants: every later dish moves down by one.
        for (int i = k; i <= upper - 1; ++i) {
            // Going upwards matters. With 5 dishes and number 3 deleted, 4 becomes 3 and then 5
            // becomes 4; going downwards, 5 would become 4 and then be changed again to 3. The
            // variants are all visited because they share one numbering.
            for (int w = 1; w <= m_menu.rations.size(); ++w)
                for (const BludoRef& b : m_menu.rations.ration(w).bludo())
                    if (b->prods().ID.toInt() == i + 1) b->prods().ID = QString::number(i);
        }
        // The product lists close up in the same way as the numbers did, so each remaining entry
        // still points to its own lines.
        all.removeAt(k);
    }
    // A full rebuild is needed, since the keys of later dishes contain their numbers and those
    // have changed.
    Generate_Tree_Menu();
    Button();
}

void frmMenu::txtOut_Enter()
{
    cmdAdd_Click();
    trvBl->setFocus();
}

clsProds* frmMenu::selectedDish() const
{
    // Finds the entry by building the key each one would have in the tree and comparing it with
    // the selected row's. The result points into m_menu, so it must not be used after the entry is
    // removed or the menu is reset; null means no dish is selected or no entry matches.
    Node* sel = trvMenu->SelectedItem();
    if (!sel || !isBl(TreeView::Key(sel))) return nullptr;
    Node* variantNode = sel->parent() ? sel->parent()->parent() : nullptr;
    const QString vkey = TreeView::Key(variantNode);
    const int v = recipe::FIndex(vkey);
    for (const BludoRef& b : m_menu.rations.ration(qMax(v, 1)).bludo())
        if (Node_Key(recipe::DishKey, Key_Num_End(vkey), b->prods().ID.toInt()) == TreeView::Key(sel)) return &b->prods();
    return nullptr;
}

// ------------------------------------------------------------------ portions

void frmMenu::Portions(const QString& typed)
{
    Node* sel = trvMenu->SelectedItem();
    if (!sel || !isBl(TreeView::Key(sel))) return;
    clsProds* d = selectedDish();
    if (!d) return;
    const QString title = QStringLiteral("Количество порций");
    const QString prompt = QStringLiteral("Количество порций блюда «") + d->FullName + QStringLiteral("» (пусто — не задано):");
    // Called without a digit, the box offers the present number, or nothing when none is set.
    // Called from a digit key, it opens with that digit already in it.
    const std::optional<QString> answer = typed.isEmpty()
                                              ? prompts::input(prompt, title, d->Portions < 0 ? QString() : QString::number(d->Portions))
                                              : prompts::inputTyped(prompt, title, typed);
    // Cancelling changes nothing, whereas confirming an empty box removes the number: the two must
    // not be treated alike.
    if (!answer) return;
    const QString text = answer->trimmed();
    bool ok = true;
    // Empty text becomes -1, the mark for portions not set, while text that is no whole number
    // turns ok to false.
    const int n = text.isEmpty() ? -1 : text.toInt(&ok);
    if (!ok || n < -1 || n > limits::Portions()) {
        prompts::message(QStringLiteral("Количество порций — целое число от 0 до ") + QString::number(limits::Portions()) + QStringLiteral(": ") + text, title,
                         prompts::Icon::Warning, prompts::Ok);
        return;
    }
    d->Portions = n;
    // Taken before the rebuild, which deletes the node that sel points to; afterwards the row can
    // be found only by its key.
    const QString key = TreeView::Key(sel);
    Generate_Tree_Menu();
    if (Node* again = trvMenu->NodeByKey(key)) trvMenu->Select(again);
    trvMenu->setFocus();
    Button();
}

// ------------------------------------------------------------------ price correction

void frmMenu::CorPrice()
{
    Node* sel = trvMenu->SelectedItem();
    if (!sel || !isBl(TreeView::Key(sel))) return;
    clsProds* d = selectedDish();
    if (!d) {
        prompts::Err_Msg(QStringLiteral("Рецептура не обнаружена в массиве!"), QString(), QString(), 0);
        return;
    }
    // The cost of the products without markup.
    const double cost = Sum_En(d->ID.toInt());
    if (cost == 0) {
        // Without a cost there is no markup that gives a price.
        prompts::message(QStringLiteral("Стоимость сырья блюда равна нулю:") + CR +
                             QStringLiteral("цену можно указать только после того, как у продуктов будут цены"),
                         QStringLiteral("Корректировка цены"), prompts::Icon::Information, prompts::Ok);
        return;
    }
    const double current = dishPrice(*d);
    const QString proposed = helpers::Fixed_Text(current, 2);
    const auto answer = prompts::input(QStringLiteral("Введите стоимость готового изделия:"), QStringLiteral("Корректировка цены"), proposed);
    // Cancelling and an emptied box both leave the price as it is.
    if (!answer || answer->trimmed().isEmpty()) return;
    // The proposal taken as it is changes nothing: its rounding is no new markup.
    if (answer->trimmed() == proposed) return;
    double price = 0;
    if (!typedNumber(*answer, &price)) {
        prompts::Err_Msg(QStringLiteral("Цена может быть указана только числом!"), QString(), QString(), 0);
        return;
    }
    // The markup that makes the printed price the one typed, to the kopeck.
    d->SV = docs::Markup_For(m_menu.lines.at(d->ID.toInt()), price);
    const QString key = TreeView::Key(sel);
    // Besides the row's text this renews the variant's total: the number of dishes has not
    // changed, so Variant_Total would otherwise return the sum kept with the old price.
    Generate_Tree_Menu();
    if (Node* again = trvMenu->NodeByKey(key)) trvMenu->Select(again);
    trvMenu->setFocus();
}

// ------------------------------------------------------------------ saving and loading

void frmMenu::Save_Menu()
{
    // Every variant is tried; one message then says what became of each.
    const MenuVariants& v = m_menu.variants;
    // A point not in the list (removed elsewhere) is said, and nothing is saved for it.
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    if (point < 0) return;
    QStringList saved, kept, empty;
    // Each variant ends up in one of three lists: stored, refused by the store, or without dishes.
    // Variants without dishes are not sent to the store at all.
    for (int i = 1; i <= v.count(); ++i) {
        Node* n = trvMenu->NodeByKey(Node_Key(recipe::VariantKey, i));
        if (!n || n->childCount() == 0) empty.append(v.names[i - 1]);
        else if (SaveMenuToBase(dtpDate->date(), point, i)) saved.append(v.names[i - 1]);
        else kept.append(v.names[i - 1]);
    }
    if (!saved.isEmpty()) {
        // The date saved is listed at once, and shown.
        Load_Menu_Dates();
        const int at = cboMenu->findText(dateText(dtpDate->date()));
        if (at >= 0) cboMenu->setCurrentIndex(at);
    }
    QStringList told;
    if (!saved.isEmpty()) told.append(QStringLiteral("Сохранено на ") + dateText(dtpDate->date()) + QStringLiteral(": ") + saved.join(QStringLiteral(", ")));
    if (!kept.isEmpty()) told.append(QStringLiteral("Не сохранено: ") + kept.join(QStringLiteral(", ")));
    if (!empty.isEmpty()) told.append(QStringLiteral("Нет рецептур: ") + empty.join(QStringLiteral(", ")));
    prompts::message(told.join(CR), QStringLiteral("Меню"), saved.isEmpty() ? prompts::Icon::Warning : prompts::Icon::Information, prompts::Ok);
    prompts::status(told.value(0));
    // A variant without dishes does not stand in the way, but one refused variant keeps the old
    // state, so closeEvent goes on asking.
    if (kept.isEmpty() && !saved.isEmpty()) m_savedState = composedState();
    Button();
}

bool frmMenu::SaveMenuToBase(const QDate& datDate, qint32 lngKodReal, int lngKodMenu)
{
    // Qt stacks override cursors, so this call and the restore below have to stay paired, or the
    // wait cursor would remain.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool stored = menu_store::Save_Variant(m_menu, datDate, lngKodReal, lngKodMenu);
    QApplication::restoreOverrideCursor();
    return stored;
}

void frmMenu::Load_Menu_Dates()
{
    const QList<menu_store::SavedDay> days = menu_store::Saved_Days();
    // With no saved days the box is left untouched.
    if (days.isEmpty()) return;
    cboMenu->clear();
    for (const menu_store::SavedDay& d : days) cboMenu->addItem(d.text);
}

void frmMenu::cmdReadMenu_Click()
{
    // The box can be typed into, so an empty text or an index of -1 has to be ruled out before a
    // day is read.
    if (cboMenu->currentText().isEmpty() || cboMenu->currentIndex() < 0) return;
    const qint32 point = ShowKodReal(cboReal->currentIndex() + 1);
    const QString date = cboMenu->currentText();
    const QDate d = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    const QStringList names = menu_store::Read_Menu(m_menu, d, point);
    // No names means that no menu was read for this day and point; the tree, the date and the
    // saved state are then left alone.
    if (names.isEmpty()) return Button();
    Read_Names = names;
    Generate_Tree_Menu();
    if (trvMenu->Count() > 0) trvMenu->Select(trvMenu->NodeAt(1));
    if (d.isValid()) dtpDate->setDate(d);
    Button();
    // A menu just loaded equals what is stored, so closing without a change asks nothing.
    m_savedState = composedState();
    prompts::status(QStringLiteral("Загружено меню на ") + date + QStringLiteral(": ") + m_menu.variants.names.join(QStringLiteral(", ")));
}

QWidget* frmMenu::Main_Control() const { return trvBl; }
