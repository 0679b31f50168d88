#include "tests/support/fake_clock.h"

#include <QEventLoop>

#include <thread>

#include "platform/wait.h"

namespace {
// A blocked fake wait looks at the fake time this often (real microseconds).
constexpr int64_t kLookUs = 1000;
}  // namespace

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

void FakeClock::Advance(int64_t us) {
    nowUs_.fetch_add(us);
}

void FakeClock::SleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word,
                                uint32_t seen) {
    if (word.load() != seen) return;
    if (deadlineUs != kNoDeadline && !hold_) {
        SleepUntilUs(deadlineUs);
        return;
    }
    sleepers_.fetch_add(1);
    while (word.load() == seen && NowUs() < deadlineUs) {
        WaitOnWord(word, seen, MonotonicUs() + kLookUs);
    }
    sleepers_.fetch_sub(1);
}

void FakeClock::RunLoopUntil(int64_t deadlineUs, QEventLoop& loop,
                             const std::atomic<uint32_t>& word, uint32_t seen) {
    if (deadlineUs == kNoDeadline) {
        // Until a wake quits the loop, as on the system's clock.
        sleepers_.fetch_add(1);
        if (word.load() == seen) loop.exec();
        sleepers_.fetch_sub(1);
        return;
    }
    loop.processEvents(QEventLoop::AllEvents);
    if (word.load() != seen) return;
    SleepUntilUs(deadlineUs);
}
