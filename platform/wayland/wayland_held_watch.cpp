#include "platform/wayland/wayland_held_watch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/watcher_process.h"
#include "platform/wayland/held_keys.h"
#include "platform/wayland/wayland_driver.h"

namespace {

constexpr char kDown = 'D';
constexpr char kUp = 'U';

std::atomic<int> g_socket{-1};

// On whichever thread injects: never blocks, and a watcher that is gone is
// simply not told. Messages keep their bounds (a packet socket).
void TellWatcher(uint32_t code, bool down) {
    const int fd = g_socket.load(std::memory_order_relaxed);
    if (fd < 0) return;
    char message[5] = {down ? kDown : kUp};
    std::memcpy(message + 1, &code, sizeof code);
    while (send(fd, message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

bool ButtonOfCode(uint32_t code, WaylandButton* button) {
    for (WaylandButton b : {WaylandButton::Left, WaylandButton::Right, WaylandButton::Middle}) {
        if (EvdevButtonCode(b) == code) {
            *button = b;
            return true;
        }
    }
    return false;
}

// The watcher's own life: keeps the codes the program holds until its end
// closes the socket.
[[noreturn]] void Watch(int fd, const WaylandDriverKind& kind, const std::string& display) {
    std::map<uint32_t, int> held;  // presses not yet let go, per code
    for (;;) {
        char message[5];
        const ssize_t n = recv(fd, message, sizeof message, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the program's process has ended
        if (n != sizeof message) continue;
        uint32_t code = 0;
        std::memcpy(&code, message + 1, sizeof code);
        if (message[0] == kDown) ++held[code];
        if (message[0] == kUp && held[code] > 0) --held[code];
    }
    bool any = false;
    for (const auto& [code, count] : held) any = any || count > 0;
    if (any) {
        std::string error;
        if (std::unique_ptr<WaylandInputDriver> driver = kind.connect(display, "", &error)) {
            for (const auto& [code, count] : held) {
                WaylandButton button;
                if (count > 0 && ButtonOfCode(code, &button)) driver->Button(button, false);
            }
            driver->Flush();
            driver->Sync();
        }
    }
    _exit(0);
}

}  // namespace

bool GuardWaylandHeldButtons(const WaylandDriverKind& kind, const std::string& display) {
    if (g_socket.load() >= 0) return true;
    const int fd = StartWatcherProcess(
        SOCK_SEQPACKET, [&kind, display](int watcherFd) { Watch(watcherFd, kind, display); });
    if (fd < 0) return false;
    g_socket.store(fd);
    SetHeldButtonObserver(&TellWatcher);
    return true;
}
