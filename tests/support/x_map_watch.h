#pragma once

#include <cstdint>

#include "tests/support/wait.h"

typedef struct _XDisplay Display;

// Tells the moment a process's first top-level window is mapped, for
// start-up measurements on a display without a window manager: MapNotify on
// the root window, the window's _NET_WM_PID naming the process.
class XMapWatch {
  public:
    XMapWatch();  // watching starts here
    ~XMapWatch();
    XMapWatch(const XMapWatch&) = delete;
    XMapWatch& operator=(const XMapWatch&) = delete;

    bool Ok() const { return display_ != nullptr; }

    // Waits for a window of pid to be mapped; returns the monotonic time
    // (MonotonicUs) the map was read at, or -1. It blocks on the connection
    // rather than polling, so that the moment is read as the map arrives.
    int64_t WaitForMap(int64_t pid, Timeout timeout);

  private:
    Display* display_ = nullptr;
};
