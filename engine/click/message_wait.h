#pragma once

#include <cstdint>

// Waiting inside a run that runs on the user-interface thread: the thread's
// events (Stop button, hotkeys, closing, painting) are served while it waits.

// Serves every event waiting for the calling thread and returns once none is
// left.
void PumpPendingMessages();

// Waits until ms milliseconds from now have passed, ending on that deadline
// to within the scheduler's wake-up latency. Until 2 ms before it the thread
// sleeps in the event loop, so the window's events are served as they come
// (a run of waits of 2 ms and less serves them every 10 ms); the rest is
// slept precisely. Returns early once *stop is non-zero (checked after every
// event served); a null stop never ends the wait early.
void WaitWithMessages(int ms, const int* stop);
