/*
 * Checks that Sel_All follows the keyboard focus: it selects the whole text of a focused line edit
 * and leaves an unfocused one alone.
 */
#include "support/test_env.h"

#include "ui/shell/sel_all.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

using helpers::Sel_All;

class HelpersTest : public TestEnv {};

TEST_F(HelpersTest, SelAllSelectsTheFocusedTextBoxOnly)
{
    QWidget w;
    auto* box = new QLineEdit(QStringLiteral("12,5"), &w);
    auto* button = new QPushButton(QStringLiteral("ok"), &w);
    auto* l = new QVBoxLayout(&w);
    l->addWidget(box);
    l->addWidget(button);
    w.show();
    QApplication::setActiveWindow(&w);

    box->setFocus();
    // The cursor stands mid-text with nothing selected, so a selection starting at 0 must come
    // from Sel_All.
    box->setCursorPosition(2);
    box->deselect();
    QApplication::processEvents();
    Sel_All();
    EXPECT_EQ(box->selectedText(), "12,5");
    EXPECT_EQ(box->selectionStart(), 0);

    box->deselect();
    button->setFocus();
    QApplication::processEvents();
    Sel_All();
    EXPECT_EQ(box->selectedText(), "");
}
