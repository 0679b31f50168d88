#include "platform/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace {

// Bumped by every wake; sleeping threads wait on it with a futex.
std::atomic<uint32_t> g_word{0};
// Threads inside WaitOnWord: a wake makes no system call while there is none.
std::atomic<int> g_sleepers{0};

// The event loops of the waits under way, each quit by a wake.
std::mutex g_loopsLock;
std::vector<QEventLoop*> g_loops;

class LoopRegistration {
  public:
    explicit LoopRegistration(QEventLoop* loop) : loop_(loop) {
        std::lock_guard<std::mutex> lock(g_loopsLock);
        g_loops.push_back(loop_);
    }
    ~LoopRegistration() {
        std::lock_guard<std::mutex> lock(g_loopsLock);
        g_loops.erase(std::find(g_loops.begin(), g_loops.end(), loop_));
    }

  private:
    QEventLoop* loop_;
};

// Waits shorter than this run no event loop: they serve what is pending (at
// most every kShortWaitServiceUs) and sleep to their deadline at once, one
// wake a wait, so a click every 10 ms wakes the program once a click. Events
// then wait at most this long. Longer exact waits sleep their last 2 ms
// without serving events (the event loop's timers keep whole milliseconds
// and may fire one late).
constexpr int64_t kShortWaitUs = 16000;
constexpr int64_t kPreciseTailUs = 2000;
// How often a run of waits too short for the event loop serves events.
constexpr int64_t kShortWaitServiceUs = 10000;
// Rounds of serving at most, so that timers that are always due cannot hold
// a wait.
constexpr int kServeRounds = 8;

// When the thread's last wait with events served them.
thread_local int64_t t_lastServedUs = 0;

// An event handled here may post another (a hotkey's key press becomes a
// hotkey event): serving goes on until a round finds nothing to do.
void ServePending(QEventLoop& loop) {
    for (int round = 0; round < kServeRounds; ++round) {
        const bool handled = loop.processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        if (!handled) break;
    }
}

uint32_t* FutexAddress(const std::atomic<uint32_t>& word) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(&word));
}

void WakeSleepers() {
    g_word.fetch_add(1);
    if (g_sleepers.load() > 0) {
        syscall(SYS_futex, FutexAddress(g_word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

}  // namespace

void WakeSleepingThreads() {
    WakeSleepers();
}

void WakeWaits() {
    WakeSleepers();
    std::lock_guard<std::mutex> lock(g_loopsLock);
    // Queued to the loop's own thread; a loop that is gone by then takes its
    // pending calls with it.
    for (QEventLoop* loop : g_loops) {
        QMetaObject::invokeMethod(
            loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
    }
}

uint32_t WakeCount() {
    return g_word.load();
}

const std::atomic<uint32_t>& WakeWord() {
    return g_word;
}

void SleepUntilWoken(int64_t deadlineUs, uint32_t count) {
    ClockSleepUntilWoken(deadlineUs, g_word, count);
}

bool SleepUntil(int64_t deadlineUs, const std::function<bool()>& done) {
    for (;;) {
        const uint32_t seen = WakeCount();
        if (done()) return true;
        if (NowUs() >= deadlineUs) return false;
        SleepUntilWoken(deadlineUs, seen);
    }
}

namespace {

bool WaitServing(int64_t deadlineUs, const std::function<bool()>& done, bool exact) {
    QEventLoop loop;
    const LoopRegistration registered(&loop);
    for (;;) {
        const uint32_t seen = WakeCount();
        if (done()) return true;
        const int64_t now = NowUs();
        if (now >= deadlineUs) return false;
        if (deadlineUs == kNoDeadline || deadlineUs - now >= kShortWaitUs) {
            const bool tail = exact && deadlineUs != kNoDeadline;
            ClockRunLoopUntil(tail ? deadlineUs - kPreciseTailUs : deadlineUs, loop, g_word, seen);
            t_lastServedUs = NowUs();
        } else if (now - t_lastServedUs >= kShortWaitServiceUs || now < t_lastServedUs) {
            // (Earlier than the last serving: another clock was put in place.)
            ServePending(loop);
            t_lastServedUs = NowUs();
        } else {
            SleepUntilWoken(deadlineUs, seen);
        }
    }
}

}  // namespace

bool WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done) {
    return WaitServing(deadlineUs, done, true);
}

bool ServeEventsUntil(int64_t deadlineUs, const std::function<bool()>& done) {
    return WaitServing(deadlineUs, done, false);
}

void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t seen, int64_t deadlineUs) {
    timespec ts{};
    const timespec* limit = nullptr;
    if (deadlineUs != kNoDeadline) {
        ts.tv_sec = time_t(deadlineUs / 1000000);
        ts.tv_nsec = long(deadlineUs % 1000000) * 1000L;
        limit = &ts;
    }
    const bool counted = &word == &g_word;
    if (counted) g_sleepers.fetch_add(1);
    // An absolute time on CLOCK_MONOTONIC; returns at once when the word has
    // moved on since it was read.
    syscall(SYS_futex, FutexAddress(word), FUTEX_WAIT_BITSET_PRIVATE, seen, limit, nullptr,
            FUTEX_BITSET_MATCH_ANY);
    if (counted) g_sleepers.fetch_sub(1);
}
