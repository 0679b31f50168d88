#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

// Sapphel's key-press run: one chosen key, optionally with Ctrl, Shift and
// Alt, held down (its key-down repeated every millisecond) or pressed and
// released once per period, until a stop flag is set. Keys go through the
// input seam; the run waits with WaitWithEvents (platform/wait.h), so the
// window's events are served meanwhile and the Stop button, the hotkeys and
// closing reach the run.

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

// Longest stretch between two looks at the Ctrl+F2 key state during a
// delay: the stop hotkey acts at once, the key state is the way Ctrl+F2
// still ends a run while some other grab keeps the hotkey from us (an open
// menu, a hotkey taken by another program). Each look is a round trip to
// the X server, so a long delay is not spent polling it.
constexpr int64_t kStopKeysPollUs = 250'000;
// Period of the key-down stream while holding.
constexpr int64_t kHoldPeriodUs = 1'000;

// The run proper, on a thread with an event loop: the modifiers released,
// then the presses until stop is set (by an event handler; a WakingFlag ends
// a wait at once), then the held key (if holding) and the modifiers
// released. While a key is held the key-downs' millisecond waits serve the
// events every 10 ms. In delay mode the first press is made at once and
// each next one follows exactly the delay after the one before (on a fixed
// timeline, so the period does not drift); a stop seen while waiting ends
// the run without another press. Ctrl and F2 both read as down also end the
// run: the result is then true, and the caller sets its stop flag.
bool RunKeyPressLoop(const KeyPressParams& params, const std::atomic<int>& stop);
