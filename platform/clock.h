#pragma once

#include <cstdint>

// Monotonic milliseconds since an arbitrary start (CLOCK_MONOTONIC), truncated.
// Every millisecond time of the engines is taken this way.
int64_t NowMs();

// The same clock in microseconds, for waits that must end on their deadline.
int64_t NowUs();

// Sleeps for ms milliseconds; 0 yields the processor to another thread.
void SleepMs(unsigned ms);

// Sleeps until the monotonic clock reaches the given microsecond time.
void SleepUntilUs(int64_t deadlineUs);

// CPU time the calling thread has used, in microseconds.
int64_t ThreadCpuUs();

// The wall clock in whole seconds since 1970 (UTC).
int64_t WallClockSeconds();
