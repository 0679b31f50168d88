#pragma once

#include <QString>

class QTimer;

#include <cstdint>

// Sapphel's key-press run: one chosen key, optionally with Ctrl, Shift and
// Alt, held down (its key-down repeated every millisecond) or pressed and
// released once per period, until a stop flag is set. Keys go through the
// input seam; the window's events are served meanwhile through
// KeyPressEvents, so the Stop button, the hotkeys and closing reach the run.

namespace KeyVk {
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Menu = 0x12;  // Alt
constexpr uint8_t F2 = 0x71;
}  // namespace KeyVk

// One key transition through the input seam, with the layout's scan code and
// never the extended flag.
void SendKey(uint8_t vk, bool up);

// Ctrl, Shift and Alt up, in this order, whether or not they are down.
void ReleaseModifiers();

// What the stop hotkey does besides stopping a run, also while idle: the
// selected key up (selectedVk < 0: no key selected), then the modifiers.
void ReleaseAfterStopHotkey(int selectedVk);

// The delay field's text read as "%d" reads it (leading blanks, an optional
// sign, digits up to the first other character) and taken as an unsigned
// 32-bit count; 0 when it does not begin with a number.
uint32_t ParseDelayCount(const QString& text);

// count scaled by the unit list's item to milliseconds: 0 "ms", 1 "second",
// 2 "minute", 3 "hour"; any other item counts as minutes.
uint64_t DelayToMs(uint32_t count, int unitIndex);

struct KeyPressParams {
    uint8_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool hold = true;
    uint64_t delayMs = 1000;  // period of the presses when not holding
};

// How the run lets the window's events through while it runs.
class KeyPressEvents {
  public:
    virtual ~KeyPressEvents() = default;
    // Handles every event that is waiting, then returns.
    virtual void ServePending() = 0;
    // Waits until NowUs() reaches untilUs, handling events as they arrive;
    // may return early after handling some, so the caller can look at its
    // stop flag. Unless exact, the wait may also end up to a millisecond or
    // two late.
    virtual void ServeUntil(int64_t untilUs, bool exact) = 0;
};

// The Qt event loop of the calling thread as KeyPressEvents. Waiting costs
// no processor time: the thread sleeps in the event loop until an event or
// a timer set shortly before the deadline, then sleeps the rest precisely.
class EventLoopKeyPressEvents : public KeyPressEvents {
  public:
    EventLoopKeyPressEvents();
    ~EventLoopKeyPressEvents() override;
    void ServePending() override;
    void ServeUntil(int64_t untilUs, bool exact) override;

  private:
    QTimer* wake_;
};

// Longest time the window's events wait while a key is held (a delay's wait
// serves them as they arrive).
constexpr int64_t kServeEveryUs = 50'000;
// Longest stretch between two looks at the Ctrl+F2 key state during a
// delay: the stop hotkey acts at once, the key state is the way Ctrl+F2
// still ends a run while some other grab keeps the hotkey from us (an open
// menu, a hotkey taken by another program). Each look is a round trip to
// the X server, so a long delay is not spent polling it.
constexpr int64_t kStopKeysPollUs = 250'000;
// Period of the key-down stream while holding.
constexpr int64_t kHoldPeriodUs = 1'000;

// The run proper: the modifiers released, then the presses until *stop is
// set (by an event handler), then the held key (if holding) and the
// modifiers released. In delay mode the first press is made at once and
// each next one follows exactly the delay after the one before (on a fixed
// timeline, so the period does not drift); a stop seen while waiting ends
// the run without another press. Ctrl and F2 both read as down also end the
// run: the result is then true, and the caller sets its stop flag.
bool RunKeyPressLoop(const KeyPressParams& params, const int* stop, KeyPressEvents& events);
