// The program entry: the application object, the Russian texts of Qt's own boxes,
// then the start-up sequence.
#include "core/start/startup.h"
#include "core/data/connection_layer.h"
#include "core/data/page_check.h"
#include "core/app/spreadsheet.h"
#include "ui/main/app_start.h"
#include "ui/main/ending.h"
#include "ui/main/main_window.h"
#include "ui/shell/qt_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Трапезар"));
    QApplication::setApplicationVersion(QStringLiteral(TRAPEZAR_VERSION));

    // The program speaks Russian whatever the system's language: buttons "Да", "Нет", "Отмена".
    QTranslator qtRu;
    if (qtRu.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtRu);
    // Numbers as a Russian kitchen writes them, with a decimal comma, on any system.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // The documents go to LibreOffice Calc through the module beside the program (in the
    // build tree) or in its library folder (installed).
    const QString here = QApplication::applicationDirPath();
    QString module = here + QStringLiteral("/libtrapezar_lo.so");
    if (!QFileInfo::exists(module)) module = QDir::cleanPath(here + QStringLiteral("/../lib/trapezar/modules/libtrapezar_lo.so"));
    docs::setFactory(docs::officeFactory(module));

    prompts::QtPrompts boxes;
    prompts::install(&boxes);

    int exitCode = 0;
    mdiMain* w = startup::Main(app.arguments().mid(1), QApplication::applicationDirPath(), &exitCode);
    if (!w) return exitCode;
    ending::closeOnSignals(w);
    const int rc = app.exec();
    docs::Excel_Stop();
    // Everything that holds a base or the second-copy lock lets it go while Qt still runs.
    db::engine::Finish_Later_Checks();
    db::Init_DB();
    // Ended as it should: the bases found whole and closed are not read whole at the next start.
    db::engine::Stamp_Checked_Bases();
    startup::Release_Copy_Lock();
    return rc;
}
