/*
 * Fills four windows from stored data and writes edits back as the user makes them: suppliers and
 * points of sale go to database tables, menu names and preferences to the settings store. Database
 * work follows one order: choose the connection, open a query, position on a record, then edit it.
 * The two name lists share a base window that turns keys, buttons and double clicks into Rename,
 * Remove and Insert, while each subclass decides where the names are kept. List rows and combo
 * entries are matched to records by position in rowid order, but suppliers are deleted by ID. The
 * preferences window uses its loading flag to tell its own filling of fields from the user's
 * typing.
 */
#include "lists/lists.h"

#include "data/connection_layer.h"
#include "model/menu_structures.h"
#include "shell/helpers.h"
#include "shell/paths.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"
#include "shell/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace db;
using namespace settings;

namespace {
// Anything but an explicit Yes counts as a refusal, so callers can return on false without telling
// the other answers apart.
bool yes(const QString& text, const QString& title)
{
    return prompts::message(text, title, prompts::Icon::Question, prompts::Yes | prompts::No) == prompts::Yes;
}
} // namespace

// ------------------------------------------------------------------ suppliers

frmPostavshiki::frmPostavshiki(QWidget* parent) : ChildWindow(QStringLiteral("Поставщики"), false, parent, false)
{
    setObjectName(QStringLiteral("frmPostavshiki"));
    auto* body = new QWidget(this);
    setWidget(body);
    sgrPostav = new Grid(body);
    sgrPostav->setObjectName(QStringLiteral("sgrPostav"));
    cPPostav = new PopupMenu(sgrPostav);
    cPPostav->onClick = [this](int i) { cPPostav_Click(i); };
    // The mouse position is not needed: the menu opens at the cursor for a right click and at the
    // grid for the Menu key.
    sgrPostav->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) popup(false);
    };
    // The key arrives by reference and is zeroed for the Menu key even when no row is selected and
    // no menu was shown.
    sgrPostav->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Menu) {
            if (sgrPostav->SelectedRow() >= 1 && sgrPostav->SelectionCount() > 0) popup(true);
            key = 0;
        }
    };
}

// The columns must exist before Load_Data writes cells 1 to 3, and the layout comes last, when the
// window has its size.
void frmPostavshiki::Form_Load()
{
    resize(Twips_To_Px(4680, this), Twips_To_Px(3195, this));
    Form_SGR_Postav();
    Load_Menu_Poastav();
    Load_Data();
    Layout_Controls();
}

void frmPostavshiki::Form_SGR_Postav()
{
    sgrPostav->SetRedraw(false);
    // Widths are stored in units of 15 twips: the default of 200 gives 200 * 15 = 3000 twips,
    // which is then converted to pixels for this window.
    auto width = [this](const char* key) { return Twips_To_Px(Reg_Get_Int(section(), QString::fromUtf8(key), 200) * 15, this); };
    sgrPostav->AddColumn(QStringLiteral("colName"), QStringLiteral("Название"), 0, width("col1"));
    sgrPostav->AddColumn(QStringLiteral("colComm"), QStringLiteral("Комментарий"), 0, width("col2"));
    // Column 3 carries the record's ID. Deletion reads it back from here to find the record, so it
    // has to be filled for every row added.
    sgrPostav->AddColumn(QStringLiteral("colID"), QStringLiteral("ID"), 2, Twips_To_Px(50 * 15, this), false);
    sgrPostav->tag = Reg_Get(section(), QStringLiteral("sgrSortCol"), 1);
    sgrPostav->SetSortOrder(1, Reg_Get_Int(section(), QStringLiteral("Col1Order"), 1));
    sgrPostav->SetSortOrder(2, Reg_Get_Int(section(), QStringLiteral("Col2Order"), 1));
    sgrPostav->SetRedraw(true);
}

// The order of the items fixes their numbers: 1 adds and 2 deletes, both in cPPostav_Click and in
// the enabling done by popup.
void frmPostavshiki::Load_Menu_Poastav()
{
    cPPostav->Clear();
    cPPostav->AddItem(QStringLiteral("&Добавить"));
    cPPostav->AddItem(QStringLiteral("&Удалить"));
    const QString ui = QString::fromUtf8(named::UserInterface);
    // The flags are stored as words and compared exactly, so a text other than "True" switches the
    // option off; the second default applies to a missing value.
    cPPostav->officeXP = Reg_Get(ui, QStringLiteral("OfficeXpStyle"), QStringLiteral("True")) == QLatin1String("True");
    cPPostav->gradientHighlight = Reg_Get(ui, QStringLiteral("GradientHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->buttonHighlight = Reg_Get(ui, QStringLiteral("ButtonHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->headerStyle = Reg_Get_Int(ui, QStringLiteral("HeaderStyle"), 1);
}

void frmPostavshiki::Load_Data()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + QStringLiteral(" ORDER BY rowid"));
    const int n = Rec_Count();
    if (n < 1) return;
    sgrPostav->ClearRows();
    Move_First();
    // The record moves in step with i, so each pass reads the next record; Rec_Count was taken
    // before the walk and bounds it.
    for (int i = 0; i < n; ++i, Move_Next()) {
        const int r = sgrPostav->AddRow();
        sgrPostav->SetCellText(r, 1, Fld(QStringLiteral("l1")).toString());
        sgrPostav->SetCellText(r, 2, Fld(QStringLiteral("l2")).toString());
        sgrPostav->SetCellText(r, 3, Fld(QStringLiteral("ID")).toString());
    }
}

void frmPostavshiki::Layout_Controls()
{
    if (!sgrPostav) return;
    const int w = Px_To_Twips(width(), this) - 300, h = Px_To_Twips(height(), this) - 600;
    // The grid keeps a margin of 100 twips at the left and top: a window 4680 twips wide gives it
    // 4680 - 300 = 4380. A window too small to leave a positive size keeps the previous geometry.
    if (w > 0 && h > 0) sgrPostav->setGeometry(Twips_To_Px(100, this), Twips_To_Px(100, this), Twips_To_Px(w, this), Twips_To_Px(h, this));
}

// Delete is enabled afresh at each opening, since rows and selection change between two calls.
void frmPostavshiki::popup(bool atGrid)
{
    cPPostav->SetEnabled(2, sgrPostav->Rows() > 0 && sgrPostav->SelectedRow() >= 1);
    if (atGrid) cPPostav->ShowAt(sgrPostav);
    else cPPostav->ShowAtCursor();
}

void frmPostavshiki::cPPostav_Click(int itemNumber)
{
    if (itemNumber == 1) {
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + QStringLiteral(" ORDER BY rowid"));
        // The record is stored empty first, because the grid row needs its ID. In rowid order the
        // new record is the last one, which is why Move_Last reaches it before the ID is read.
        Add_Rec();
        Update_Rec();
        Move_Last();
        const QString id = Fld(QStringLiteral("ID")).toString();
        const int r = sgrPostav->AddRow();
        sgrPostav->SetCellText(r, 3, id);
        // Selecting the name cell of the new row leaves the user on the supplier just added.
        sgrPostav->SetSelected(r, 1);
    } else if (itemNumber == 2) {
        const int r = sgrPostav->SelectedRow();
        // Checked here as well as in popup, because the row number is used for the question and
        // for the deletion below.
        if (r < 1 || sgrPostav->Rows() < 1) return;
        if (!yes(QStringLiteral("Удалить поставщика '") + sgrPostav->CellText(r, 1) + QStringLiteral("'?"), QStringLiteral("Поставщики")))
            return;
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + QStringLiteral(" ORDER BY rowid"));
        // The record is looked up by ID, as the order of the grid need not be that of the table.
        // If it is no longer there, nothing is deleted from the table, but the row still leaves
        // the grid.
        if (Rec_Count() > 0 && Find_First(QStringLiteral("ID"), sgrPostav->CellText(r, 3).toLongLong())) Del_Rec();
        sgrPostav->RemoveRow(r);
    }
}

// ------------------------------------------------------------------ lists of names

NameListWindow::NameListWindow(const QString& caption, QWidget* parent) : ChildWindow(caption, false, parent, false)
{
    // Builds the parts both name lists share. The list gets only a position here; Layout_Controls
    // gives it its size from the window.
    auto* body = new QWidget(this);
    setWidget(body);
    list = new QListWidget(body);
    cAdd = new QPushButton(QStringLiteral("+"), body);
    cAdd->setObjectName(QStringLiteral("cAdd"));
    cAdd->setToolTip(QStringLiteral("Добавить новую позицию"));
    cDel = new QPushButton(QStringLiteral("-"), body);
    cDel->setObjectName(QStringLiteral("cDel"));
    cDel->setToolTip(QStringLiteral("Удалить выделенное"));
    cAdd->setGeometry(Twips_To_Px(100, this), Twips_To_Px(100, this), Twips_To_Px(375, this), Twips_To_Px(375, this));
    // The buttons are 375 twips wide: the first spans 100 to 475 and the second starts at 520,
    // which leaves a gap of 45.
    cDel->setGeometry(Twips_To_Px(520, this), Twips_To_Px(100, this), Twips_To_Px(375, this), Twips_To_Px(375, this));
    list->move(Twips_To_Px(100, this), Twips_To_Px(560, this));
    list->installEventFilter(this);
    resize(Twips_To_Px(4200, this), Twips_To_Px(4800, this));
    // The buttons send key codes to List_KeyUp, so a click and a key press pass through the same
    // checks. Backspace reaches only the removing branch and Insert only the adding one.
    connect(cAdd, &QPushButton::clicked, this, [this] { List_KeyUp(Qt::Key_Insert); });
    connect(cDel, &QPushButton::clicked, this, [this] { List_KeyUp(Qt::Key_Backspace); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        if (list->currentRow() >= 0) Rename(list->currentRow());
    });
}

void NameListWindow::List_KeyUp(int key)
{
    // The row is tested before currentItem is used, because an empty list has no current item to
    // ask. An item that is current but not selected is left alone.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && list->currentRow() >= 0 && list->currentItem()->isSelected())
        Remove(list->currentRow());
    if (key == Qt::Key_Insert) Insert();
}

bool NameListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, not consumed: the base class still gets it and decides the
    // result.
    if (watched == list && event->type() == QEvent::KeyRelease) List_KeyUp(static_cast<QKeyEvent*>(event)->key());
    return ChildWindow::eventFilter(watched, event);
}

void NameListWindow::Layout_Controls()
{
    if (!list) return;
    const int w = Px_To_Twips(width(), this) - 300;
    // The height is what remains below the list's own top edge: for a window of 4800 twips with
    // the list at 560, 4800 - 560 - 500 = 3740. Moving the list therefore changes its height too.
    const int h = Px_To_Twips(height(), this) - Px_To_Twips(list->y(), this) - 500;
    if (w > 0 && h > 0) list->resize(Twips_To_Px(w, this), Twips_To_Px(h, this));
}

// ------------------------------------------------------------------ points of sale

fReal::fReal(QWidget* parent) : NameListWindow(QStringLiteral("Точки реализации"), parent)
{
    setObjectName(QStringLiteral("fReal"));
    list->setObjectName(QStringLiteral("lReal"));
}

// Opens the table in rowid order, the order in which the list was filled. Rename and Remove depend
// on this: list row 0 is record 1, row 4 is record 5.
void fReal::Activate_Base()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbReal) + QStringLiteral(" ORDER BY rowid"));
}

void fReal::Form_Load()
{
    Activate_Base();
    const int n = Rec_Count();
    if (n < 1) return;
    Move_First();
    for (int i = 0; i < n; ++i, Move_Next()) {
        // A record without a name still gets a list row. Skipping it would shift all later rows
        // against their records, and an edit would then hit the wrong one.
        const QVariant name = Fld(QStringLiteral("l1"));
        list->addItem(name.isNull() ? QStringLiteral("(без имени)") : name.toString());
    }
    list->setCurrentRow(0);
}

void fReal::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Точки реализации"), list->item(row)->text());
    // A cancelled prompt gives no value and an emptied one gives an empty text; both leave the
    // name as it was.
    if (!answer || answer->isEmpty()) return;
    list->item(row)->setText(*answer);
    Activate_Base();
    // List rows count from 0 and records from 1, hence row + 1. The query was opened just before,
    // so the position refers to the table as it is now.
    Move_To(row + 1, 1);
    Edit_Rec();
    Set_Fld(QStringLiteral("l1"), *answer);
    Update_Rec();
}

void fReal::Remove(int row)
{
    if (!yes(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    Activate_Base();
    Move_To(row + 1, 1);
    Del_Rec();
    // takeItem only detaches the item and hands over its ownership, so it must be deleted here.
    // The record goes first and the row after it, which keeps the later rows and records in step.
    delete list->takeItem(row);
}

void fReal::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("точка реализации"));
    if (!answer || answer->isEmpty()) return;
    Activate_Base();
    Add_Rec();
    Set_Fld(QStringLiteral("l1"), *answer);
    Update_Rec();
    // The name is appended at the end, where the new record also stands in rowid order, so the
    // match by position holds without reading the table again.
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
}

// ------------------------------------------------------------------ menu variants

frmRenameMenu::frmRenameMenu(QWidget* parent) : NameListWindow(QStringLiteral("Варианты меню"), parent)
{
    setObjectName(QStringLiteral("frmRenameMenu"));
    list->setObjectName(QStringLiteral("lMenu"));
}

// Empty keys are passed over, so names stored under keys 1 and 3 become list rows 0 and 1. Key 1
// alone decides whether the defaults are written: if it is empty, the three standard names go to
// keys 1 to 3 and the loop starts again.
void frmRenameMenu::Form_Load()
{
    list->clear();
    for (int n = 1; n <= keys::MenuKeyCount; ++n) {
        const QString v = Reg_Get(Calc, keys::menuKey(n), QString());
        if (!v.isEmpty()) {
            list->addItem(v);
        } else if (n == 1) {
            const QStringList defaults{QStringLiteral("Основное меню"), QStringLiteral("Диетическое меню"), QStringLiteral("Банкетное меню")};
            for (int i = 0; i < defaults.size(); ++i) Reg_Save(Calc, keys::menuKey(i + 1), defaults[i]);
            if (Reg_Get(Calc, keys::menuKey(1), QString()).isEmpty()) break; // a store that cannot be written
            // The loop's own increment turns this 0 into 1. The check above ends the loop when the
            // defaults did not stick, since otherwise it would restart without end.
            n = 0; // read again from the start
        }
    }
    list->setCurrentRow(0);
}

// Rewrites the whole set of keys from the list. The old keys are deleted first, so a shorter list
// leaves no stale name behind: with the second of three names removed, the third moves to key 2
// and key 3 is gone. The names in memory are initialised last, after the store holds the new list.
void frmRenameMenu::Save_Params()
{
    for (int n = 1; n <= keys::MenuKeyCount; ++n)
        if (!Reg_Get(Calc, keys::menuKey(n), QString()).isEmpty()) Reg_Del(Calc, keys::menuKey(n));
    for (int p = 0; p < list->count(); ++p) Reg_Save(Calc, keys::menuKey(p + 1), list->item(p)->text());
    startup::Init_Menu_Names();
}

void frmRenameMenu::Rename(int row)
{
    const auto answer = prompts::input(QStringLiteral("Введите новое название:"), QStringLiteral("Меню"), list->item(row)->text());
    if (!answer || answer->isEmpty()) return;
    list->item(row)->setText(*answer);
    Save_Params();
}

void frmRenameMenu::Remove(int row)
{
    if (!yes(QStringLiteral("Удалить - '") + list->item(row)->text() + QStringLiteral("' ?"), QString())) return;
    // The item has to leave the list before Save_Params runs, because that method stores whatever
    // the list holds at that moment.
    delete list->takeItem(row);
    Save_Params();
}

void frmRenameMenu::Insert()
{
    const auto answer = prompts::input(QStringLiteral("Введите наименование:"), QStringLiteral("Меню"), QStringLiteral("(наименование меню)"));
    if (!answer || answer->isEmpty()) return;
    list->addItem(*answer);
    list->setCurrentRow(list->count() - 1);
    Save_Params();
}

// ------------------------------------------------------------------ preferences

frmFeat::frmFeat(QWidget* parent) : ChildWindow(QStringLiteral("Настройки"), false, parent, false)
{
    setObjectName(QStringLiteral("frmFeat"));
    auto* body = new QWidget(this);
    setWidget(body);
    auto* box = new QVBoxLayout(body);
    chkBrutto = new QCheckBox(QStringLiteral("Использовать вместо сохранности массу &брутто в базе продуктов"), body);
    chkBrutto->setObjectName(QStringLiteral("chkBrutto"));
    box->addWidget(chkBrutto);
    auto* fraCalc = new QGroupBox(QStringLiteral("Шаблон калькуляции"), body);
    fraCalc->setObjectName(QStringLiteral("fraCalc"));
    auto* inner = new QVBoxLayout(fraCalc);
    // The object name given here is also the settings key under which SaveParam stores the text,
    // so it must stay the same as the key that Form_Load reads.
    auto text = [&](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), fraCalc);
        auto* t = new QPlainTextEdit(fraCalc);
        t->setObjectName(QString::fromUtf8(name));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setFixedHeight(Twips_To_Px(500, this));
        l->setBuddy(t);
        inner->addWidget(l);
        inner->addWidget(t);
        connect(t, &QPlainTextEdit::textChanged, this, &frmFeat::SaveParam);
        return t;
    };
    summ100bl = text("summ100bl", "Строка - '&Общая стоимость 100 блюд':");
    sale1bl = text("sale1bl", "Строка '&Продажная цена 1 блюда':");
    out = text("out", "Строка - 'В&ыход в готовом виде':");
    ZavTit = text("ZavTit", "Строка - '&Зав. производством':");
    EconTit = text("EconTit", "Строка - '&Экономист по ценам':");
    DirTit = text("DirTit", "Строка - '&Директор':");
    box->addWidget(fraCalc);
    auto* nacRow = new QHBoxLayout;
    auto* nacLabel = new QLabel(QStringLiteral("Общая на&ценка"), body);
    GlobalNac = new QLineEdit(body);
    GlobalNac->setObjectName(QStringLiteral("GlobalNac"));
    GlobalNac->setAlignment(Qt::AlignRight);
    nacLabel->setBuddy(GlobalNac);
    UpDown1 = new QSpinBox(body);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(0, 1000); // no minus sign can be typed, so no markups below 0
    UpDown1->setSingleStep(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->setFixedWidth(Twips_To_Px(300, this));
    nacRow->addWidget(nacLabel);
    nacRow->addWidget(GlobalNac);
    nacRow->addWidget(UpDown1);
    nacRow->addWidget(new QLabel(QStringLiteral("%"), body));
    box->addLayout(nacRow);
    auto* reRow = new QHBoxLayout;
    chkReCalc = new QCheckBox(QStringLiteral("Пересчитывать стоимость"), body);
    chkReCalc->setObjectName(QStringLiteral("chkReCalc"));
    chkReCalc->setToolTip(QStringLiteral("Пересчитывать стоимость за 1 ед. в калькуляции из базовых единиц"));
    cEDI = new QComboBox(body);
    cEDI->setObjectName(QStringLiteral("cEDI"));
    reRow->addWidget(chkReCalc);
    reRow->addWidget(cEDI);
    box->addLayout(reRow);
    auto named = [&](const char* name, const char* caption) {
        box->addWidget(new QLabel(QString::fromUtf8(caption), body));
        auto* t = new QLineEdit(body);
        t->setObjectName(QString::fromUtf8(name));
        box->addWidget(t);
        return t;
    };
    tOrgName = named("tOrgName", "Название организации");
    txtName_Pop = named("txtName_Pop", "Название предприятия");
    box->addStretch();

    // The box means the opposite of the stored key: checked stores "False" and unchecked stores
    // "True". Form_Load inverts it in the same way.
    connect(chkBrutto, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Unchecked || state == Qt::Checked)
            keys::boolProcUseInBase.save(state == Qt::Checked ? QStringLiteral("False") : QStringLiteral("True"));
    });
    // The clicked signal comes from the user only, not from setChecked, so Form_Activate calls
    // chkReCalc_Click itself after setting the box.
    connect(chkReCalc, &QCheckBox::clicked, this, &frmFeat::chkReCalc_Click);
    connect(cEDI, qOverload<int>(&QComboBox::activated), this, &frmFeat::cEDI_Click);
    connect(GlobalNac, &QLineEdit::textChanged, this, &frmFeat::SaveParam);
    GlobalNac->installEventFilter(this);
    // The focus moves to the text field before the text changes, because SaveParam stores the
    // focused field under that field's name. The final call also stores the value when the text
    // was already the same and setText gave no signal.
    connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (loading) return;
        GlobalNac->setFocus();
        GlobalNac->setText(QString::number(v));
        GlobalNac->selectAll();
        SaveParam();
    });
    connect(tOrgName, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::Name_Org.save(t);
    });
    connect(txtName_Pop, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!loading) keys::Name_Pop.save(t);
    });
}

void frmFeat::Form_Load()
{
    resize(Twips_To_Px(7000, this), Twips_To_Px(8500, this));
    // Filling the fields raises their change signals; with the flag up, their handlers return
    // without storing anything.
    loading = true;
    const bool brutto = keys::boolProcUseInBase.get() != QLatin1String("True");
    summ100bl->setPlainText(keys::summ100bl.get());
    sale1bl->setPlainText(keys::sale1bl.get());
    out->setPlainText(keys::out.get());
    ZavTit->setPlainText(keys::ZavTit.get());
    EconTit->setPlainText(keys::EconTit.get());
    DirTit->setPlainText(keys::DirTit.get());
    tOrgName->setText(keys::Name_Org.get());
    txtName_Pop->setText(keys::Name_Pop.get());
    GlobalNac->setText(helpers::Fixed_Text(Global_Nac(), 2));
    // The spin box holds whole numbers, so a markup of 12.5 stands as 12 here while the text field
    // keeps its two decimals.
    UpDown1->setValue(int(Global_Nac()));
    loading = false;
    // Its click logic stores the key again, as the check box's own change does.
    chkBrutto->setChecked(!brutto);
    // stateChanged comes only on a real change. Going through the opposite state first makes this
    // last call a change whatever the box showed before, and the value stored last is the right
    // one.
    chkBrutto->setChecked(brutto);
    Form_Activate();
}

// Coming back to the window reads the recalculation setting again and, if it is on, refills the
// unit list, so units changed elsewhere show up.
bool frmFeat::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return ChildWindow::event(e);
}

void frmFeat::Form_Activate()
{
    // A missing or non-numeric value converts to 0 and so counts as off.
    const bool on = keys::bReCalcPrice.get().trimmed().toInt() != 0;
    chkReCalc->setChecked(on);
    chkReCalc_Click();
}

void frmFeat::chkReCalc_Click()
{
    keys::bReCalcPrice.save(chkReCalc->isChecked() ? 1 : 0);
    if (!chkReCalc->isChecked()) {
        cEDI->setEnabled(false);
        return;
    }
    cEDI->setEnabled(true);
    // The stored unit code travels to Show_EDI in the combo's tag property, so it must be set
    // before the call.
    cEDI->setProperty("tag", keys::lCodeReCalc.get());
    Show_EDI(cEDI, true);
}

// Fills the combo in rowid order, so that entry i is record i + 1; cEDI_Click depends on this. The
// old entries are cleared before the count is tested, so an empty table leaves an empty combo.
// With bTestDef set, the entry whose ID equals the tag becomes current.
void frmFeat::Show_EDI(QComboBox* cTarget, bool bTestDef)
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbEDI) + QStringLiteral(" ORDER BY rowid"));
    const int n = Rec_Count();
    cTarget->clear();
    if (n < 1) return;
    Move_First();
    const int wanted = cTarget->property("tag").toString().toInt();
    for (int i = 0; i < n; ++i, Move_Next()) {
        cTarget->addItem(Fld(QStringLiteral("Pref")).toString());
        if (bTestDef && Fld(QStringLiteral("ID")).toInt() == wanted) {
            // The earlier flag is put back instead of a plain false, so a caller that is itself
            // loading stays in that state.
            const bool was = loading;
            loading = true;
            cTarget->setCurrentIndex(cTarget->count() - 1);
            loading = was;
        }
    }
}

void frmFeat::cEDI_Click()
{
    if (loading) return;
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().tbEDI) + QStringLiteral(" ORDER BY rowid"));
    const int n = Rec_Count();
    if (n < 1) return;
    // Equal counts are taken as a sign that the combo still matches the table; entry 2 then leads
    // to record 3, whose ID is stored. With different counts nothing is stored: the user sees both
    // numbers, and the combo is filled again.
    if (n == cEDI->count()) {
        Move_To(cEDI->currentIndex() + 1, 1);
        keys::lCodeReCalc.save(Fld(QStringLiteral("ID")).toString());
        return;
    }
    prompts::Err_Msg(QStringLiteral("База ед. измерений была модифицирована!") + QChar(13) + QStringLiteral("Повторите действие") + QChar(13) +
                         QString::number(n) + QLatin1Char('-') + QString::number(cEDI->count()),
                     QString(), QString(), 0);
    Show_EDI(cEDI, true);
}

// Finds both the key and the text through the focused widget, so one slot serves all the template
// texts and the markup. It works only while the edited field has the focus; check boxes and
// widgets of other kinds are passed over.
void frmFeat::SaveParam()
{
    if (loading) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->objectName().startsWith(QLatin1String("chk"), Qt::CaseInsensitive)) return;
    QString text;
    if (auto* t = qobject_cast<QPlainTextEdit*>(focus)) text = t->toPlainText();
    else if (auto* l = qobject_cast<QLineEdit*>(focus)) text = l->text();
    else return;
    Reg_Save(Calc, focus->objectName(), text);
}

void frmFeat::GlobalNac_Validate()
{
    bool ok = false;
    const double v = helpers::Text_Num(GlobalNac->text(), &ok);
    // Text that is not a number stays in the field as typed and is not stored again from here.
    if (!ok) return;
    const QString t = helpers::Fixed_Text(v, 2);
    // Validation comes while the focus is already on its way elsewhere: store by name.
    loading = true;
    // The flag keeps textChanged from reaching SaveParam, which would look at whatever widget has
    // the focus by now.
    GlobalNac->setText(t);
    loading = false;
    Reg_Save(Calc, GlobalNac->objectName(), t);
}

bool frmFeat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GlobalNac) {
        if (event->type() == QEvent::FocusIn) {
            GlobalNac->selectAll();
        } else if (event->type() == QEvent::FocusOut) {
            GlobalNac_Validate();
        } else if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(event)->text();
            // Keys without text, such as the arrows, pass. A character that Key_Num refuses is
            // consumed here and does not reach the field.
            if (!t.isEmpty() && !helpers::Key_Num(t.at(0).unicode())) return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}
