// trapezar-import SOURCE.mdb TARGET.sqlite [--force] [--progress]
// trapezar-import --to-server [--host H] [--port N] [--database D] [--user U] [--sslmode M] BASE...
// trapezar-import --grant ROLE --points 3,7|all [--host H] ... (the same server options)
#include "jet_import.h"

#include "core/app/settings_store.h"
#include "core/data/engine.h"
#include "core/data/server_copy.h"
#include "core/data/kitchens.h"
#include "core/app/paths.h"
#include "core/start/startup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the Usage code as well as printing, so a caller can refuse bad arguments with a single
// return. The --help branch in main drops that code through the comma operator and exits with 0.
int usage()
{
    std::fprintf(stderr,
                 "Использование: trapezar-import ИСХОДНАЯ.mdb НОВАЯ.sqlite [--force] [--progress]\n"
                 "  Переносит все таблицы базы Jet (.mdb) в новую базу SQLite. Исходный файл не изменяется.\n"
                 "  --force     заменить существующую НОВАЯ.sqlite\n"
                 "  --progress  ход работы строками \"@progress сделано всего таблица\" для программы\n"
                 "\n"
                 "       trapezar-import --to-server [--host АДРЕС] [--port ПОРТ] [--database БАЗА] [--user ИМЯ]\n"
                 "                       [--sslmode РЕЖИМ] [--progress] БАЗА.sqlite|БАЗА.mdb...\n"
                 "  Переносит базы (файлы SQLite или Jet) на сервер PostgreSQL: каждая становится схемой\n"
                 "  с именем файла (db101.sqlite -> db101) в пустой базе сервера; всё или ничего.\n"
                 "  Не заданное берётся из раздела [Server] файла настроек. Пароль: ~/.pgpass или PGPASSWORD.\n"
                 "\n"
                 "       trapezar-import --grant РОЛЬ --points 3,7|all [--host АДРЕС] [--port ПОРТ] [--database БАЗА]\n"
                 "                       [--user ИМЯ] [--sslmode РЕЖИМ]\n"
                 "  Ограничивает роль сервера точками реализации с этими кодами (all: снимает ограничение)\n"
                 "  и даёт ей права на базы; строки других точек сервер ей не покажет и не даст записать.\n"
                 "  Выполняет владелец баз.\n");
    return jetimport::Usage;
}

// Serves both --to-server and --grant. Settings fill the server description first, the options
// then overwrite it field by field, and only after the checks does the work split on granting. Bad
// arguments give the Usage code, a refusal by the server step gives 1, and a failed Jet conversion
// passes its own code through.
int toServer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace settings::keys;
    db::engine::Server s;
    s.host = ServerHost.get();
    // A port is a number from 1 to 65535: anything else is said, never taken as the default.
    auto portOf = [](const QString& text, const char* where) {
        // toInt clears ok for empty text, for non-digits and for numbers too big for an int. So "
        // 5432 " gives 5432, while "70000" parses but fails the range test. The -1 cannot be a
        // port, which lets both callers test for a value below zero.
        bool ok = false;
        const int port = text.trimmed().toInt(&ok);
        if (ok && port >= 1 && port <= 65535) return port;
        std::fprintf(stderr, "Порт сервера «%s» (%s) — не число от 1 до 65535.\n", qPrintable(text), where);
        return -1;
    };
    // A blank setting leaves the port that Server starts with. This check runs before the options
    // are read.
    if (const QString port = ServerPort.get(); !port.trimmed().isEmpty())
        if ((s.port = portOf(port, "Port в разделе [Server] настроек")) < 0) return jetimport::Usage;
    s.database = ServerDatabase.get();
    s.user = ServerUser.get();
    s.sslmode = ServerSslMode.get();
    QStringList bases;
    bool machine = false;
    QString grantTo, pointsText;
    bool granting = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that stands last has no value, so its own branch is passed over and it falls
        // through to the "--" test, which prints the usage. Where there is a value, ++i steps over
        // it so that it is not taken for a base.
        const bool valued = i + 1 < args.size();
        if (a == QLatin1String("--to-server")) continue;
        if (a == QLatin1String("--grant") && valued) {
            granting = true;
            grantTo = args[++i];
            continue;
        }
        if (a == QLatin1String("--points") && valued) {
            pointsText = args[++i];
            continue;
        }
        if (a == QLatin1String("--progress")) {
            machine = true;
            continue;
        }
        if (a == QLatin1String("--host") && valued) s.host = args[++i];
        else if (a == QLatin1String("--port") && valued) {
            if ((s.port = portOf(args[++i], "--port")) < 0) return jetimport::Usage;
        }
        else if (a == QLatin1String("--database") && valued) s.database = args[++i];
        else if (a == QLatin1String("--user") && valued) s.user = args[++i];
        else if (a == QLatin1String("--sslmode") && valued) s.sslmode = args[++i];
        else if (a.startsWith(QLatin1String("--"))) return usage();
        else bases.append(a);
    }
    // Checked after the loop so that one test covers the mode from the settings and the one from
    // --sslmode. An empty mode passes as not chosen.
    if (!s.sslmode.isEmpty() && !db::engine::validSslMode(s.sslmode)) {
        std::fprintf(stderr, "Неизвестный режим sslmode: %s\n", qPrintable(s.sslmode));
        return jetimport::Usage;
    }
    if (granting) {
        if (grantTo.isEmpty() || pointsText.isEmpty() || s.database.isEmpty() || !bases.isEmpty()) return usage();
        // An empty list means no restriction, and only the word "all" may leave it empty. With "3,
        // 7" the parts are trimmed to 3 and 7. With "3,,7" the empty part fails toInt and the
        // command is refused, so a mistyped list cannot lift the limits.
        QList<qint32> points;
        if (pointsText.trimmed() != QLatin1String("all"))
            for (const QString& part : pointsText.split(QLatin1Char(','))) {
                bool ok = false;
                const int point = part.trimmed().toInt(&ok);
                if (!ok || point <= 0) {
                    std::fprintf(stderr, "Код точки реализации «%s» (--points) — не целое число больше нуля.\n", qPrintable(part));
                    return jetimport::Usage;
                }
                points.append(point);
            }
        startup::Load_Paths(QCoreApplication::applicationDirPath());
        const Paths& p = paths();
        db::engine::useServer(s);
        QString why;
        // The schema names come from schemaFor, the same function that names them when bases are
        // copied, so the grant finds the copied schemas as long as the configured base names match
        // the copied files.
        if (!kitchens::Grant(grantTo, points, {db::engine::schemaFor(p.NameBase), db::engine::schemaFor(p.dbProd), db::engine::schemaFor(p.NameBlBase)},
                             &why)) {
            std::fprintf(stderr, "Права роли «%s» на %s не изменены: %s\n", qPrintable(grantTo), qPrintable(s.describe()), qPrintable(why));
            return 1;
        }
        QStringList codes;
        for (qint32 point : points) codes.append(QString::number(point));
        std::fprintf(stdout, "Роль «%s» на %s: %s\n", qPrintable(grantTo), qPrintable(s.describe()),
                     points.isEmpty() ? "все точки реализации" : qPrintable(QStringLiteral("точки реализации ") + codes.join(QStringLiteral(", "))));
        return 0;
    }
    // Unlike the host or user, the database must be named, either in the settings or by
    // --database.
    if (bases.isEmpty() || s.database.isEmpty()) return usage();
    // A Jet base goes through a SQLite file of its own first, as the program itself moves it.
    QTemporaryDir work;
    // Pairs each file to read with its schema. The temporary directory is declared outside the
    // loop because its files are deleted with it, and the copy below still has to read them.
    QList<db::copy::Base> copies;
    for (const QString& b : bases) {
        const QFileInfo fi(b);
        QString file = b;
        if (fi.suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0 ||
            fi.suffix().compare(QLatin1String("accdb"), Qt::CaseInsensitive) == 0) {
            jetimport::Options o;
            o.source = b.toStdString();
            file = work.filePath(fi.completeBaseName() + QStringLiteral(".sqlite"));
            o.target = file.toStdString();
            // Nothing has been sent to the server yet, so the first failed conversion ends the run
            // with the server untouched.
            if (const int rc = jetimport::run(o, stdout, stderr); rc != 0) return rc;
        }
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "Нет файла базы %s\n", qPrintable(file));
            return jetimport::Usage;
        }
        // The schema is named from the path the user gave, not from the converted file in the
        // temporary directory.
        copies.append({file, db::engine::schemaFor(b)});
    }
    db::engine::useServer(s); // after the files are made: they are SQLite's
    // Progress lines only for the program that asked for them.
    const db::copy::Outcome out = db::copy::Copy_To_Server(copies, [machine](qint64 rows, const QString& table) {
        if (!machine) return true;
        std::fprintf(stdout, "@progress %lld %s\n", static_cast<long long>(rows), qPrintable(table));
        // Output to a pipe is buffered in blocks, so without the flush the reading program would
        // get its progress late and in bursts.
        std::fflush(stdout);
        return true;
    });
    if (!out.ok) {
        std::fprintf(stderr, "Базы не перенесены на %s: %s\n", qPrintable(s.describe()), qPrintable(out.reason));
        return 1;
    }
    std::fprintf(stdout, "Перенесено на %s: %lld строк, базы %s\n", qPrintable(s.describe()), static_cast<long long>(out.rows),
                 qPrintable([&] {
                     // The lambda is called on the spot. The string it returns lives until the
                     // whole fprintf statement ends, which keeps the qPrintable pointer valid.
                     QStringList names;
                     for (const auto& c : copies) names.append(c.schema);
                     return names.join(QStringLiteral(", "));
                 }()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // All arguments are searched before any is interpreted, so the mode option may stand anywhere,
    // even after the base names.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--to-server") == 0 || std::strcmp(argv[i], "--grant") == 0) return toServer(argc, argv);
    jetimport::Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // The rfind with position 0 further down can match only at the start, so it tests for a
        // leading "--". Unknown options are refused there instead of being counted as file names.
        const std::string a = argv[i];
        if (a == "--force") o.force = true;
        else if (a == "--progress") o.machine = true;
        else if (a == "--help" || a == "-h") return usage(), 0;
        else if (a.rfind("--", 0) == 0) return usage();
        else files.push_back(a);
    }
    // Order decides the roles: the first name is the source and the second the target, wherever
    // the options stand between them.
    if (files.size() != 2) return usage();
    o.source = files[0];
    o.target = files[1];
    return jetimport::run(o, stdout, stderr);
}
