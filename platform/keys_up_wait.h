#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

// A run started by a hotkey or a click must not play into the keys and
// buttons that started it: while the hotkey's key is down the X server sends
// every key event to the program that grabbed it, and a held Ctrl would join
// every key the run presses. So a run started that way waits until the keys
// are up on the display, and one started any other way (a command line) does
// not wait at all.

// The longest a run waits for them; a person holding them longer is
// holding them on purpose.
inline constexpr int64_t kKeysUpLimitUs = 1'000'000;

// Waits until none of the virtual keys (mouse buttons 0x01, 0x02, 0x04
// included) reads as down through the input seam, at most limitUs, or until
// *stop (if given) is set; looks again every few milliseconds meanwhile. True
// when they were all up.
bool WaitUntilKeysUp(std::initializer_list<unsigned> vks, int64_t limitUs = kKeysUpLimitUs,
                     const std::atomic<int>* stop = nullptr);
