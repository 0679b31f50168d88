#pragma once

#include <atomic>
#include <cstdint>

class QEventLoop;

// The clock every time and wait of the engines goes through: the system's
// (CLOCK_MONOTONIC, and the wall clock for the time of day) unless another is
// put in its place, so that waits can be checked against exact deadlines.

// Monotonic milliseconds since an arbitrary start, truncated.
int64_t NowMs();

// The same clock in microseconds, for waits that must end on their deadline.
int64_t NowUs();

// Sleeps for ms milliseconds; 0 yields the processor to another thread.
void SleepMs(unsigned ms);

// Sleeps until the monotonic clock reaches the given microsecond time.
void SleepUntilUs(int64_t deadlineUs);

// Seconds since 1970 on the wall clock, for durations counted in whole
// seconds and the time of day a run started at.
int64_t WallSeconds();

// CPU time the calling thread has used, in microseconds (always the system's).
int64_t ThreadCpuUs();

// The system's monotonic clock in microseconds, whatever clock is in place.
int64_t MonotonicUs();

// What the functions above ask; every member may be called from any thread.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t NowUs() = 0;
    virtual void SleepMs(unsigned ms) = 0;
    virtual void SleepUntilUs(int64_t deadlineUs) = 0;
    virtual int64_t WallSeconds() = 0;

    // The sleeps of the waits in platform/wait.h. Sleeps until deadlineUs
    // (kNoDeadline: none) or until word no longer holds seen; may end early.
    // This default looks at the word every millisecond through SleepUntilUs.
    virtual void SleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word,
                                 uint32_t seen);
    // Runs loop, serving the calling thread's events, until deadlineUs or
    // until a wake quits it (word no longer holding seen); may end early,
    // and up to a millisecond late (WaitWithEvents sleeps the end of its
    // wait itself). This default serves what is pending, then sleeps as
    // above.
    virtual void RunLoopUntil(int64_t deadlineUs, QEventLoop& loop,
                              const std::atomic<uint32_t>& word, uint32_t seen);
};

// What the waits call: the clock in place's.
void ClockSleepUntilWoken(int64_t deadlineUs, const std::atomic<uint32_t>& word, uint32_t seen);
void ClockRunLoopUntil(int64_t deadlineUs, QEventLoop& loop, const std::atomic<uint32_t>& word,
                       uint32_t seen);

// Puts a clock in place (nullptr: the system's); returns the one it replaced.
Clock* SetClock(Clock* clock);
