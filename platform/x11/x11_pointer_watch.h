#pragma once

#include <functional>
#include <memory>

// Pointer motion on the X server, from XInput2's raw motion events: every
// motion a pointing device makes (a mouse, a touchpad, XTest input of any
// client) whoever's window it is over and whatever grab is active. Raw
// events carry no position; the watcher only tells that the pointer moved.
// A pointer warped by a program (XWarpPointer) is no device motion and is
// not reported.
//
// The events come on a connection of the watcher's own, read by a thread of
// its own that sleeps in poll() until they arrive, so watching costs nothing
// while the pointer rests.
class X11PointerWatch {
  public:
    X11PointerWatch();
    ~X11PointerWatch();

    // Starts calling onMotion, on the watcher's thread, once for each batch
    // of motion events read; false (and nothing started) without a display
    // or without XInput 2. A running watch is stopped first.
    bool Start(std::function<void()> onMotion);
    // Stops the thread and closes the connection; no call of onMotion is
    // under way or to come when it returns.
    void Stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};
