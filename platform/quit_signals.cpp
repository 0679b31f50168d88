#include "platform/quit_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

int g_writeFd = -1;

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    // Nothing more is safe in a signal handler; a full pipe already holds
    // a request.
    [[maybe_unused]] ssize_t n = ::write(g_writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

void CallOnQuitRequest(QObject* context, std::function<void(int signal)> onQuit) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [fd = fds[1], onQuit] {
        char buf[64];
        int signal = 0;
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            if (signal == 0) signal = buf[0];
        if (signal != 0) onQuit(signal);
    });
    QObject::connect(notifier, &QObject::destroyed, [fds0 = fds[0], fds1 = fds[1]] {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        if (g_writeFd == fds0) {
            for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
            g_writeFd = -1;
        }
        ::close(fds0);
        ::close(fds1);
    });
    g_writeFd = fds[0];
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}
