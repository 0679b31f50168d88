#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>
#include <vector>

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
    // 16000: the shortest wait that runs the event loop, for 14 ms.
    for (int64_t us : {1500, 25300, 2000, 16000}) {
        int64_t deadline = NowUs() + us;
        EXPECT_FALSE(SleepUntil(deadline, [] { return false; }));
        EXPECT_GE(NowUs(), deadline) << us;
        deadline = NowUs() + us;
        EXPECT_FALSE(WaitWithEvents(deadline, [] { return false; }));
        EXPECT_GE(NowUs(), deadline) << us;
        deadline = NowUs() + us;
        EXPECT_FALSE(ServeEventsUntil(deadline, [] { return false; }));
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
    QTimer::singleShot(0, [] { WakeWaits(); });
    EXPECT_FALSE(ServeEventsUntil(t0 + 400000, [] { return false; }));
    EXPECT_EQ(NowUs() - t0, 400000);
    // A condition that already holds ends it with no time passing and no
    // event served.
    int served = 0;
    QTimer::singleShot(0, [&served] { ++served; });
    EXPECT_TRUE(SleepUntil(kNoDeadline, [] { return true; }));
    EXPECT_TRUE(WaitWithEvents(kNoDeadline, [] { return true; }));
    EXPECT_TRUE(ServeEventsUntil(kNoDeadline, [] { return true; }));
    EXPECT_EQ(NowUs() - t0, 400000);
    EXPECT_EQ(served, 0);
    QCoreApplication::processEvents();
}

// Waits too short for the event loop, one after another (a click every
// millisecond), serve the events every 10 ms of the run; from 16 ms on they
// serve them as they come.
TEST(Wait, ARunOfShortWaitsServesEventsEvery10Ms) {
    FakeClock clock;
    std::vector<int64_t> servedAt;
    QTimer events;  // always due: fires whenever events are served
    events.callOnTimeout([&] {
        if (servedAt.empty() || servedAt.back() != NowUs()) servedAt.push_back(NowUs());
    });
    events.start(0);
    const int64_t t0 = NowUs();
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(WaitWithEvents(NowUs() + 1000, [] { return false; }));
        clock.Advance(100);  // the click
    }
    ASSERT_FALSE(servedAt.empty());
    EXPECT_LE(servedAt.front() - t0, 10000);
    for (size_t i = 1; i < servedAt.size(); ++i) {
        EXPECT_GE(servedAt[i] - servedAt[i - 1], 10000) << i;
        EXPECT_LE(servedAt[i] - servedAt[i - 1], 11100) << i;
    }
    EXPECT_GE(servedAt.size(), 9u);

    servedAt.clear();
    const int64_t t1 = NowUs();
    EXPECT_FALSE(WaitWithEvents(t1 + 16000, [] { return false; }));
    EXPECT_EQ(servedAt, std::vector<int64_t>{t1});
    EXPECT_EQ(NowUs() - t1, 16000);
}

// With nothing to serve a wait sleeps: it wakes for the event loop's timer
// and for the end of its deadline, a handful of times, where a busy wait
// would look at its condition thousands of times.
TEST(Wait, AnIdleWaitSleepsRatherThanSpins) {
    for (int64_t us : {500, 2500, 7300, 40000}) {
        int looks = 0;
        EXPECT_FALSE(WaitWithEvents(NowUs() + us, [&looks] {
            ++looks;
            return false;
        }));
        EXPECT_LE(looks, 4) << us;
    }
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
