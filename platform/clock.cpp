#include "platform/clock.h"

#include <QEventLoop>
#include <QTimer>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/wait.h"

namespace {

class SystemClock : public Clock {
  public:
    int64_t NowUs() override { return MonotonicUs(); }

    void SleepMs(unsigned ms) override {
        if (ms == 0) {
            sched_yield();
            return;
        }
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
        }
    }

    void SleepUntilUs(int64_t deadlineUs) override {
        timespec ts{time_t(deadlineUs / 1000000), long(deadlineUs % 1000000) * 1000L};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

    int64_t WallSeconds() override { return int64_t(time(nullptr)); }

    void SleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word,
                         uint32_t seen) override {
        WaitOnWord(word, seen, deadlineUs);
    }

    // The loop sleeps in the event dispatcher until an event, a wake (which
    // quits it) or a timer on the first whole millisecond not before the
    // deadline. The timer may fire up to a millisecond after that: each time
    // the dispatcher goes to sleep it rounds what is left up to whole
    // milliseconds. WaitWithEvents sleeps the end of its wait itself.
    void RunLoopUntil(int64_t deadlineUs, QEventLoop& loop, const std::atomic<uint32_t>& word,
                      uint32_t seen) override {
        if (word.load() != seen) return;
        QTimer timer;
        if (deadlineUs != kNoDeadline) {
            const int64_t us = deadlineUs - NowUs();
            if (us <= 0) return;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(int(std::min<int64_t>((us + 999) / 1000, INT32_MAX)));
        }
        loop.exec();
    }
};

std::atomic<Clock*> g_clock{nullptr};

Clock& Current() {
    if (Clock* clock = g_clock.load(std::memory_order_acquire)) return *clock;
    static SystemClock system;
    return system;
}

}  // namespace

int64_t NowUs() {
    return Current().NowUs();
}

int64_t NowMs() {
    return NowUs() / 1000;
}

void SleepMs(unsigned ms) {
    Current().SleepMs(ms);
}

void SleepUntilUs(int64_t deadlineUs) {
    Current().SleepUntilUs(deadlineUs);
}

int64_t WallSeconds() {
    return Current().WallSeconds();
}

Clock* SetClock(Clock* clock) {
    return g_clock.exchange(clock, std::memory_order_acq_rel);
}

void Clock::SleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word, uint32_t seen) {
    if (word.load() != seen) return;
    SleepUntilUs(std::min(deadlineUs, NowUs() + 1000));
}

void Clock::RunLoopUntil(int64_t deadlineUs, QEventLoop& loop, const std::atomic<uint32_t>& word,
                         uint32_t seen) {
    loop.processEvents(QEventLoop::AllEvents);
    SleepUntilWoken(deadlineUs, word, seen);
}

void ClockSleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word, uint32_t seen) {
    Current().SleepUntilWoken(deadlineUs, word, seen);
}

void ClockRunLoopUntil(int64_t deadlineUs, QEventLoop& loop, const std::atomic<uint32_t>& word,
                       uint32_t seen) {
    Current().RunLoopUntil(deadlineUs, loop, word, seen);
}

int64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
