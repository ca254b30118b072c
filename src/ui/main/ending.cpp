#include "ui/main/ending.h"

#include "core/app/prompts.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace ending {

namespace {

int g_pipe[2] = {-1, -1};

// Only what is safe in a handler: the signal's number down a socket the event loop watches.
void onSignal(int sig)
{
    const unsigned char n = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t w = ::write(g_pipe[1], &n, 1);
}

// Every box to standard error; a question answered No where it can be, else as escape.
class Unattended : public prompts::ConsolePrompts {
public:
    prompts::Button message(const QString& text, const QString& title, prompts::Icon icon, prompts::Buttons buttons) override
    {
        if (!(buttons & prompts::No)) return ConsolePrompts::message(text, title, icon, buttons);
        std::fprintf(stderr, "%s: %s — «Нет» (программа завершается)\n", title.toLocal8Bit().constData(),
                     prompts::displayText(text).toLocal8Bit().constData());
        return prompts::No;
    }
};

} // namespace

void closeOnSignals(QWidget* main)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QApplication::instance());
    QPointer<QWidget> window(main);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, window] {
        unsigned char sig = 0;
        if (::read(g_pipe[0], &sig, 1) != 1) return;
        notifier->setEnabled(false);
        static Unattended unattended;
        prompts::install(&unattended);
        std::fprintf(stderr, "Трапезар: завершение по сигналу %d\n", int(sig));
        if (window) window->close();
        // Whatever a window still wanted, the program ends: every loop, a box's too, returns.
        QApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

} // namespace ending
