#include "ui/shell/sel_all.h"

#include <QApplication>
#include <QLineEdit>

namespace helpers {

void Sel_All()
{
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!box) return;
    box->setCursorPosition(0);
    box->setSelection(0, box->text().size());
}

} // namespace helpers
