// trapezar-import SOURCE.mdb TARGET.sqlite [--force] [--progress]
#include "jet_import.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "Использование: trapezar-import ИСХОДНАЯ.mdb НОВАЯ.sqlite [--force] [--progress]\n"
                 "  Переносит все таблицы базы Jet (.mdb) в новую базу SQLite. Исходный файл не изменяется.\n"
                 "  --force     заменить существующую НОВАЯ.sqlite\n"
                 "  --progress  ход работы строками \"@progress сделано всего таблица\" для программы\n");
    return jetimport::Usage;
}

} // namespace

int main(int argc, char** argv)
{
    jetimport::Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--force") o.force = true;
        else if (a == "--progress") o.machine = true;
        else if (a == "--help" || a == "-h") return usage(), 0;
        else if (a.rfind("--", 0) == 0) return usage();
        else files.push_back(a);
    }
    if (files.size() != 2) return usage();
    o.source = files[0];
    o.target = files[1];
    return jetimport::run(o, stdout, stderr);
}
