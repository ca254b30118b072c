#pragma once
// What every benchmark program sets up: headless Qt, a settings file of its own, and
// prompts that answer by themselves (Yes to a question, OK to the rest).
#include "core/app/prompts.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

struct Quiet : prompts::Prompts {
    prompts::Button message(const QString&, const QString&, prompts::Icon, prompts::Buttons b) override
    {
        return (b & prompts::Yes) ? prompts::Yes : prompts::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

class BenchApp {
public:
    BenchApp(int& argc, char** argv)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        app = std::make_unique<QApplication>(argc, argv);
        prompts::install(&quiet);
    }
    ~BenchApp() { prompts::install(nullptr); }
    QTemporaryDir home;

private:
    std::unique_ptr<QApplication> app;
    Quiet quiet;
};
