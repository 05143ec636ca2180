#include "app/core/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

constexpr int Handled[] = {SIGTERM, SIGHUP};

// The pipe's end the handler writes to; -1 while no object listens.
volatile sig_atomic_t g_writeEnd = -1;

void OnEndSignal(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that ends the program.
    if (g_writeEnd < 0 || write(g_writeEnd, &number, 1) != 1) {
        // Nobody can hear of it: the default action, at once.
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EndSignals::readSignals);
    g_writeEnd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the default is back for the next one.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : Handled) {
        // A signal ignored from the start (nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals() {
    for (const int signal : Handled) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == OnEndSignal)
            ::signal(signal, SIG_DFL);
    }
    g_writeEnd = -1;
    m_notifier.reset();
    for (const int fd : m_pipe)
        if (fd >= 0) ::close(fd);
}

void EndSignals::endAs(int signal) {
    ::signal(signal, SIG_DFL);
    raise(signal);
    // A signal that ends nothing by default (it was ignored when this process began).
    _exit(128 + signal);
}

void EndSignals::readSignals() {
    unsigned char number = 0;
    while (read(m_pipe[0], &number, 1) == 1) emit received(number);
}
