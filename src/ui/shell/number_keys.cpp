#include "ui/shell/number_keys.h"

#include <QLineEdit>
#include <QLocale>

namespace helpers {

bool Decimal_Key(QLineEdit* box, const QString& typed)
{
    if (typed != QLatin1String(".") && typed != QLatin1String(",")) return false;
    // What stays of the text once the typed key replaces the selection.
    QString rest = box->text();
    if (box->hasSelectedText()) rest.remove(box->selectionStart(), box->selectedText().size());
    if (rest.contains(QLatin1Char(',')) || rest.contains(QLatin1Char('.'))) return true;
    box->insert(QLocale().decimalPoint());
    return true;
}

} // namespace helpers
