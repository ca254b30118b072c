#include "ui/lists/name_list_window.h"

#include "core/model/menu_structures.h"
#include "core/app/helpers.h"
#include "core/app/paths.h"
#include "core/app/prompts.h"
#include "core/app/settings_store.h"
#include "core/start/startup.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

using namespace settings;

NameListWindow::NameListWindow(const QString& caption, QWidget* parent) : ChildWindow(caption, false, parent, false)
{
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
    cDel->setGeometry(Twips_To_Px(520, this), Twips_To_Px(100, this), Twips_To_Px(375, this), Twips_To_Px(375, this));
    list->move(Twips_To_Px(100, this), Twips_To_Px(560, this));
    list->installEventFilter(this);
    resize(Twips_To_Px(4200, this), Twips_To_Px(4800, this));
    connect(cAdd, &QPushButton::clicked, this, [this] { List_KeyUp(Qt::Key_Insert); });
    connect(cDel, &QPushButton::clicked, this, [this] { List_KeyUp(Qt::Key_Backspace); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        if (list->currentRow() >= 0) Rename(list->currentRow());
    });
}

void NameListWindow::List_KeyUp(int key)
{
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && list->currentRow() >= 0 && list->currentItem()->isSelected())
        Remove(list->currentRow());
    if (key == Qt::Key_Insert) Insert();
}

bool NameListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::KeyRelease) List_KeyUp(static_cast<QKeyEvent*>(event)->key());
    return ChildWindow::eventFilter(watched, event);
}

void NameListWindow::Layout_Controls()
{
    if (!list) return;
    const int w = Px_To_Twips(width(), this) - 300;
    const int h = Px_To_Twips(height(), this) - Px_To_Twips(list->y(), this) - 500;
    if (w > 0 && h > 0) list->resize(Twips_To_Px(w, this), Twips_To_Px(h, this));
}

// ------------------------------------------------------------------ points of sale

QWidget* NameListWindow::Main_Control() const { return list; }
