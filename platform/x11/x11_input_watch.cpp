#include "platform/x11/x11_input_watch.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/input_seam.h"
#include "platform/watcher_process.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_input.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr char kHolding = 'H';
constexpr char kFree = 'F';

std::atomic<int> g_socket{-1};

// Runs under the input seam's lock, on whichever thread injects: never
// blocks, and a watcher that is gone is simply not told.
void TellWatcher(bool holding) {
    const int fd = g_socket.load(std::memory_order_relaxed);
    if (fd < 0) return;
    const char c = holding ? kHolding : kFree;
    while (send(fd, &c, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// The watcher's own life: follows whether the program holds input until its
// end of the socket closes.
[[noreturn]] void Watch(int fd) {
    // A server that has gone ends the watcher too: nothing is left to let go.
    XSetIOErrorHandler([](Display*) -> int { _exit(0); });

    Display* display = nullptr;
    bool holding = false;
    for (;;) {
        std::array<char, 64> buf{};
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the program's process has ended
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[size_t(i)] == kHolding) holding = true;
            if (buf[size_t(i)] == kFree) holding = false;
        }
        // The connection is opened while the program holds input, before it
        // is needed: at the end the server may take no new clients.
        if (holding && !display) display = XOpenDisplay(nullptr);
    }
    if (holding) {
        if (!display) display = XOpenDisplay(nullptr);
        if (display) ReleaseAllHeldOnServer(display);
    }
    if (display) XCloseDisplay(display);
    _exit(0);
}

}  // namespace

int ReleaseAllHeldOnServer(Display* display) {
    int sent = 0;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int kc = 8; kc < 256; ++kc) {
        if (keys[kc / 8] & (1 << (kc % 8))) {
            XTestFakeKeyEvent(display, unsigned(kc), False, CurrentTime);
            ++sent;
        }
    }
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // The state names logical buttons; XTest presses physical ones, which
    // the pointer mapping turns into logical ones.
    std::array<unsigned char, 256> map{};
    const int buttons = XGetPointerMapping(display, map.data(), int(map.size()));
    for (int physical = 1; physical <= buttons; ++physical) {
        const unsigned logical = map[size_t(physical - 1)];
        if (logical >= 1 && logical <= 5 && (mask & (Button1Mask << (logical - 1)))) {
            XTestFakeButtonEvent(display, unsigned(physical), False, CurrentTime);
            ++sent;
        }
    }
    XSync(display, False);
    return sent;
}

namespace {

// Later presses of threads still playing are refused first.
void ReleaseHeldInput() {
    RefuseInputPresses();
    ReleaseInjectedOnFreshConnection();
}

// exit() and a lost X connection share one end: whichever comes first runs
// it, the other finds it begun.
void ReleaseHeldInputAtExit() {
    BeginProcessEnd();
}

}  // namespace

bool GuardHeldInput() {
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        SetProcessEndHandler(&ReleaseHeldInput);
        std::atexit(&ReleaseHeldInputAtExit);
    });
    if (g_socket.load() >= 0) return true;
    const int fd = StartWatcherProcess(SOCK_STREAM, [](int watcherFd) { Watch(watcherFd); });
    if (fd < 0) return false;
    g_socket.store(fd);
    SetHeldInputObserver(&TellWatcher);
    return true;
}
