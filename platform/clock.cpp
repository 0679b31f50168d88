#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

class SystemClock : public Clock {
  public:
    int64_t NowUs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }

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

int64_t ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
