#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

// A Wayland client of the tests' own: one fullscreen surface on each output,
// so every point of the layout is over it, logging what the compositor
// delivers to it with the events' own time stamps and the time it got them.
// Keys are read through xkbcommon with the keymap and modifiers the
// compositor sends, as any client reads them, so the characters typed are
// those a user's program would see. It runs on a thread of its own with its
// own connection.
struct WaylandObservedEvent {
    enum class Kind { Motion, Button, Wheel, Scroll, Key };
    Kind kind = Kind::Motion;
    int x = 0, y = 0;        // pointer events: layout coordinates
    uint32_t code = 0;       // Button: evdev button; Key: evdev key code
    bool pressed = false;    // Button, Key
    int notches = 0;         // Wheel: discrete steps, positive towards the user
    double scroll = 0;       // Scroll: axis units, positive towards the user
    std::string text;        // Key presses: the characters the press types
    uint32_t timeMs = 0;     // the event's own time stamp
    int64_t receivedNs = 0;  // CLOCK_MONOTONIC when the client read it
};

class WaylandObserver {
  public:
    WaylandObserver();
    ~WaylandObserver();

    // Connects to the compositor at display (a socket path), maps its
    // surfaces and waits until they have the keyboard focus (unless told
    // not to: mutter focuses a new window only once it is clicked). False
    // with *error set when it cannot.
    bool Start(const std::string& display, std::string* error, bool waitForFocus = true);

    std::vector<WaylandObservedEvent> Events() const;
    // The characters typed so far, in order.
    std::string Typed() const;
    // Keys and buttons the compositor has told pressed and not released.
    int HeldKeys() const;
    int HeldButtons() const;
    // How often the keyboard focus and the pointer have left the surfaces. A
    // client drops what it held with the focus: it gets no release after a
    // leave, and the next enter starts it with nothing pressed.
    int KeyboardLeaves() const;
    int PointerLeaves() const;
    // Whether one of its surfaces has the keyboard focus now.
    bool HasKeyboardFocus() const;
    // Forgets the events seen so far.
    void Clear();

    // Waits until pred(events) holds or the timeout passes, looking again
    // at each new event; pred gets a last look at the end.
    bool WaitFor(const std::function<bool(const std::vector<WaylandObservedEvent>&)>& pred,
                 Timeout timeout) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> d_;
};
