#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>

#include "platform/clock.h"
#include "platform/wait.h"
#include "tests/support/fake_clock.h"

// The waits sleep until their deadline or a wake. A lost wake would show as
// a wait running to its (long) deadline and ending without its condition.

namespace {

constexpr int64_t kLongUs = 60 * 1000000LL;

TEST(Wait, AnotherThreadsStoreEndsASleepAndAnEventLoopWait) {
    WakingFlag flag{0};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = 1;
    });
    EXPECT_TRUE(SleepUntil(NowUs() + kLongUs, [&] { return flag != 0; }));
    setter.join();

    flag = 0;
    setter = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag.store(1);
    });
    EXPECT_TRUE(WaitWithEvents(NowUs() + kLongUs, [&] { return flag != 0; }));
    setter.join();

    // A change without a store of its own is told with WakeWaits.
    std::atomic<bool> plain{false};
    setter = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        plain = true;
        WakeWaits();
    });
    EXPECT_TRUE(WaitWithEvents(NowUs() + kLongUs, [&] { return plain.load(); }));
    setter.join();
}

TEST(Wait, AnEventLoopWaitServesEventsAndAHandlerEndsIt) {
    int fired = 0;
    bool done = false;
    QTimer::singleShot(5, [&] { ++fired; });
    QTimer::singleShot(30, [&] {
        done = true;
        WakeWaits();
    });
    EXPECT_TRUE(WaitWithEvents(NowUs() + kLongUs, [&] { return done; }));
    EXPECT_EQ(fired, 1);
}

TEST(Wait, DeadlinesAreKeptAndNeverEndEarly) {
    // On the system clock, to the microsecond and past a millisecond grid.
    for (int64_t us : {1500, 25300, 2000}) {
        int64_t deadline = NowUs() + us;
        EXPECT_FALSE(SleepUntil(deadline, [] { return false; }));
        EXPECT_GE(NowUs(), deadline) << us;
        deadline = NowUs() + us;
        EXPECT_FALSE(WaitWithEvents(deadline, [] { return false; }));
        EXPECT_GE(NowUs(), deadline) << us;
    }
    // On the fake clock, exactly, and a wake that leaves the condition false
    // does not end the wait.
    FakeClock clock;
    const int64_t t0 = NowUs();
    QTimer::singleShot(0, [] { WakeWaits(); });
    EXPECT_FALSE(WaitWithEvents(t0 + 100000, [] { return false; }));
    EXPECT_EQ(NowUs() - t0, 100000);
    EXPECT_FALSE(SleepUntil(t0 + 250000, [] { return false; }));
    EXPECT_EQ(NowUs() - t0, 250000);
    // A condition that already holds ends it with no time passing.
    EXPECT_TRUE(SleepUntil(kNoDeadline, [] { return true; }));
    EXPECT_TRUE(WaitWithEvents(kNoDeadline, [] { return true; }));
    EXPECT_EQ(NowUs() - t0, 250000);
}

// A wake that comes between the look at the condition and the sleep is not
// lost: SleepUntilWoken returns at once for a count read before it.
TEST(Wait, AWakeBeforeTheSleepIsKept) {
    const uint32_t seen = WakeCount();
    WakeSleepingThreads();
    const int64_t t0 = NowUs();
    SleepUntilWoken(t0 + kLongUs, seen);
    EXPECT_LT(NowUs() - t0, kLongUs);
}

}  // namespace
