#include "platform/watcher_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void BecomeWatcher(int fd, const std::function<void(int fd)>& watch) {
    setsid();
    prctl(PR_SET_NAME, "input-watcher", 0, 0, 0);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        signal(sig, SIG_IGN);
    if (fd != 3) {
        dup2(fd, 3);
        fd = 3;
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
    }
    close_range(4, ~0u, 0);
    watch(fd);
    _exit(0);
}

}  // namespace

int StartWatcherProcess(int socketType, const std::function<void(int fd)>& watch) {
    int fds[2] = {-1, -1};
    if (socketpair(AF_UNIX, socketType | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    const pid_t middle = fork();
    if (middle < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (middle == 0) {
        close(fds[0]);
        if (fork() == 0) BecomeWatcher(fds[1], watch);
        _exit(0);
    }
    close(fds[1]);
    // Nothing depends on the watcher being up yet: what is sent before it
    // runs waits in the socket, whose other end the middle process holds
    // until the watcher has it.
    std::thread([middle] {
        int status = 0;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return fds[0];
}
