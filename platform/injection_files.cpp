#include "platform/injection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {

// Each slot holds fd + 1; 0 is a free slot.
std::array<std::atomic<int>, 16> g_files{};
// Opened before any fault, since the handler may open nothing.
std::atomic<int> g_null{-1};

}  // namespace

void AddInjectionFile(int fd) {
    if (fd < 0) return;
    if (g_null.load() < 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        int none = -1;
        if (null >= 0 && !g_null.compare_exchange_strong(none, null)) close(null);
    }
    for (auto& f : g_files) {
        int free = 0;
        if (f.compare_exchange_strong(free, fd + 1)) return;
    }
}

void RemoveInjectionFile(int fd) {
    for (auto& f : g_files) {
        int was = fd + 1;
        f.compare_exchange_strong(was, 0);
    }
}

void DropInjectionFilesNow() {
    const int null = g_null.load();
    for (auto& f : g_files) {
        const int fd = f.exchange(0) - 1;
        if (fd < 0) continue;
        if (null < 0 || dup2(null, fd) < 0) close(fd);
    }
}
