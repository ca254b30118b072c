#include "ui/lists/frm_postavshiki.h"

#include "core/data/connection_layer.h"
#include "core/data/engine.h"
#include "core/model/menu_structures.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"

using namespace db;
using namespace settings;

frmPostavshiki::frmPostavshiki(QWidget* parent) : ChildWindow(QStringLiteral("Поставщики"), false, parent, false)
{
    setObjectName(QStringLiteral("frmPostavshiki"));
    auto* body = new QWidget(this);
    setWidget(body);
    sgrPostav = new Grid(body);
    sgrPostav->setObjectName(QStringLiteral("sgrPostav"));
    cPPostav = new PopupMenu(sgrPostav);
    cPPostav->onClick = [this](int i) { cPPostav_Click(i); };
    sgrPostav->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::RightButton) popup(false);
    };
    sgrPostav->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Menu) {
            if (sgrPostav->SelectedRow() >= 1 && sgrPostav->SelectionCount() > 0) popup(true);
            key = 0;
        }
    };
}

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
    auto width = [this](const char* key) { return Twips_To_Px(Reg_Get_Int(section(), QString::fromUtf8(key), 200) * 15, this); };
    sgrPostav->AddColumn(QStringLiteral("colName"), QStringLiteral("Название"), 0, width("col1"));
    sgrPostav->AddColumn(QStringLiteral("colComm"), QStringLiteral("Комментарий"), 0, width("col2"));
    sgrPostav->AddColumn(QStringLiteral("colID"), QStringLiteral("ID"), 2, Twips_To_Px(50 * 15, this), false);
    sgrPostav->tag = Reg_Get(section(), QStringLiteral("sgrSortCol"), 1);
    sgrPostav->SetSortOrder(1, Reg_Get_Int(section(), QStringLiteral("Col1Order"), 1));
    sgrPostav->SetSortOrder(2, Reg_Get_Int(section(), QStringLiteral("Col2Order"), 1));
    sgrPostav->SetRedraw(true);
}

void frmPostavshiki::Load_Menu_Poastav()
{
    cPPostav->Clear();
    cPPostav->AddItem(QStringLiteral("&Добавить"));
    cPPostav->AddItem(QStringLiteral("&Удалить"));
    const QString ui = QString::fromUtf8(named::UserInterface);
    cPPostav->officeXP = Reg_Get(ui, QStringLiteral("OfficeXpStyle"), QStringLiteral("True")) == QLatin1String("True");
    cPPostav->gradientHighlight = Reg_Get(ui, QStringLiteral("GradientHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->buttonHighlight = Reg_Get(ui, QStringLiteral("ButtonHighlight"), QStringLiteral("False")) == QLatin1String("True");
    cPPostav->headerStyle = Reg_Get_Int(ui, QStringLiteral("HeaderStyle"), 1);
}

void frmPostavshiki::Load_Data()
{
    Select_DB(QStringLiteral("1"));
    Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + engine::orderNatural());
    const int n = Rec_Count();
    if (n < 1) return;
    sgrPostav->ClearRows();
    Move_First();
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
    if (w > 0 && h > 0) sgrPostav->setGeometry(Twips_To_Px(100, this), Twips_To_Px(100, this), Twips_To_Px(w, this), Twips_To_Px(h, this));
}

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
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + engine::orderNatural());
        Add_Rec();
        Update_Rec();
        Move_Last();
        const QString id = Fld(QStringLiteral("ID")).toString();
        const int r = sgrPostav->AddRow();
        sgrPostav->SetCellText(r, 3, id);
        sgrPostav->SetSelected(r, 1);
    } else if (itemNumber == 2) {
        const int r = sgrPostav->SelectedRow();
        if (r < 1 || sgrPostav->Rows() < 1) return;
        if (!prompts::asked(QStringLiteral("Удалить поставщика '") + sgrPostav->CellText(r, 1) + QStringLiteral("'?"), QStringLiteral("Поставщики")))
            return;
        Select_DB(QStringLiteral("1"));
        Open_Query(QStringLiteral("SELECT * FROM ") + Q(paths().Table_Client) + engine::orderNatural());
        if (Rec_Count() > 0 && Find_First(QStringLiteral("ID"), sgrPostav->CellText(r, 3).toLongLong())) Del_Rec();
        sgrPostav->RemoveRow(r);
    }
}
