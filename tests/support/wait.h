#pragma once

#include <functional>

// How long a test waits for something before it gives up. Generous: the
// tests share a loaded machine, and only a failing test waits this long.
enum class Timeout {
    Glance,   // 0.5 s: a look for something that should not happen
    Short,    // 3 s
    Normal,   // 5 s
    Long,     // 10 s
    Slow,     // 20 s: another process's windows, a run through the X server
    Program,  // 30 s: a program starts, runs its course, or ends
};

// The timeout in milliseconds, for APIs that take a number (QProcess, timers).
constexpr int TimeoutMs(Timeout t) {
    switch (t) {
        case Timeout::Glance:
            return 500;
        case Timeout::Short:
            return 3000;
        case Timeout::Normal:
            return 5000;
        case Timeout::Long:
            return 10000;
        case Timeout::Slow:
            return 20000;
        case Timeout::Program:
            return 30000;
    }
    return 30000;
}

// Waits until pred() holds or the timeout passes, processing the thread's Qt
// events (and deferred deletes) meanwhile; pred gets a last look at the end.
// Every wait of the tests goes through here, so that one place decides how
// they poll.
bool WaitUntil(const std::function<bool()>& pred, Timeout t);
