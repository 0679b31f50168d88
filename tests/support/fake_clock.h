#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "tests/support/scoped_override.h"

// A clock for tests, installed for the life of the object: time stands still
// until someone sleeps, and a sleep moves it on to the end of the sleep at
// once. Every wait then ends exactly on its deadline, and a test of waits
// takes no real time. Sleeps from several threads share the one time line
// (each moves it on to at least its own end), so tests whose threads must
// see each other in real time keep the system clock.
//
// The waits of platform/wait.h end as they would: at once when woken, at
// their deadline (moved to at once) otherwise; a wait without a deadline
// blocks until it is woken. With HoldWakeableSleeps a sleeping thread's wait
// blocks until it is woken or until Advance moves the time past its
// deadline, so a test can wake it from another thread and see that it woke
// without any time passing.
class FakeClock : public Clock {
  public:
    // Starts at 1000 s, so times taken back from "now" stay positive.
    static constexpr int64_t kStartUs = 1000 * 1000000LL;

    int64_t NowUs() override { return nowUs_.load(); }
    void SleepMs(unsigned ms) override;
    void SleepUntilUs(int64_t deadlineUs) override;
    int64_t WallSeconds() override { return kWallStart + (NowUs() - kStartUs) / 1000000; }

    void SleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word,
                         uint32_t seen) override;
    void RunLoopUntil(int64_t deadlineUs, QEventLoop& loop, const std::atomic<uint32_t>& word,
                      uint32_t seen) override;

    // Moves the time on by us microseconds, as if that much work took place.
    void Advance(int64_t us);

    void HoldWakeableSleeps(bool hold) { hold_ = hold; }
    // Threads asleep in a wait that blocks (held, or without a deadline).
    int Sleepers() const { return sleepers_.load(); }

  private:
    static constexpr int64_t kWallStart = 1700000000;  // a fixed day in 2023

    std::atomic<int64_t> nowUs_{kStartUs};
    std::atomic<bool> hold_{false};
    std::atomic<int> sleepers_{0};
    const ScopedOverride installed_{&SetClock, this};
};
