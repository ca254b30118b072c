#include "ui/main/guide.h"

#include <QFile>
#include <QTextDocument>

// The guide is docs/guide.ru.md, built into the program: one text for the reader of the
// project and for F1. A test holds it to the menus, so that a command added is a command
// explained.
QString userGuideHtml()
{
    QFile f(QStringLiteral(":/docs/guide.ru.md"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<p>Руководство не найдено в программе.</p>");
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(f.readAll()));
    return doc.toHtml();
}
