#include "tests/support/fake_clock.h"

#include <thread>

void FakeClock::SleepMs(unsigned ms) {
    Advance(int64_t(ms) * 1000);
    std::this_thread::yield();  // other threads still get their turn
}

void FakeClock::SleepUntilUs(int64_t deadlineUs) {
    int64_t now = nowUs_.load();
    while (now < deadlineUs && !nowUs_.compare_exchange_weak(now, deadlineUs)) {
    }
    std::this_thread::yield();
}
