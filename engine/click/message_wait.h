#pragma once

#include <cstdint>

// Waiting inside a run that runs on the user-interface thread: the thread's
// events (Stop button, hotkeys, closing, painting) are served while it waits.

// Serves every event waiting for the calling thread and returns once none is
// left.
void PumpPendingMessages();

// Longest stretch a wait sleeps without serving events.
inline constexpr int kServiceIntervalMs = 50;

// Waits until ms milliseconds from now have passed, ending on that deadline
// to within the scheduler's wake-up latency. Events are served at the start
// and then at least every kServiceIntervalMs; the thread sleeps in between.
// Returns early once *stop is non-zero (checked before and after serving
// events); a null stop never ends the wait early.
void WaitWithMessages(int ms, const int* stop);
