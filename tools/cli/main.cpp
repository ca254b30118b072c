// trapezar-cli: the day's work without a window (see cli.h).
#include "cli.h"

#include "core/data/connection_layer.h"
#include "core/data/page_check.h"
#include "core/app/spreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Трапезар"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRAPEZAR_VERSION));
    // Numbers as a Russian kitchen writes them, whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The office works without a window: there may be no display at all (a schedule).
    if (!qEnvironmentVariableIsSet("TRAPEZAR_OFFICE_HEADLESS")) qputenv("TRAPEZAR_OFFICE_HEADLESS", "1");
    // The runs of a batch share one office, ended once none has used it for five minutes.
    if (!qEnvironmentVariableIsSet("TRAPEZAR_OFFICE_KEEP")) qputenv("TRAPEZAR_OFFICE_KEEP", "300");
    const QString here = QCoreApplication::applicationDirPath();
    QString module = here + QStringLiteral("/libtrapezar_lo.so");
    if (!QFileInfo::exists(module)) module = QDir::cleanPath(here + QStringLiteral("/../lib/trapezar/modules/libtrapezar_lo.so"));
    docs::setFactory(docs::officeFactory(module));

    const int rc = cli::Run(app.arguments().mid(1), here);
    docs::Excel_Stop();
    db::engine::Finish_Later_Checks();
    db::Init_DB();
    db::engine::Stamp_Checked_Bases();
    return rc;
}
