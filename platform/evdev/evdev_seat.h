#pragma once

#include <memory>

class HotkeyService;
class InputHooks;

// The evdev services as a desktop backend hands them out, for the seat this
// program runs on: the session's keyboard layout, the output layout and the
// pointer's place taken from the input seam (Input()) as each recording
// starts.

// Capture hooks on the seat's devices. With canReadCursor the pointer's
// place is read at the start and at each press; without, the pointer is put
// at the start point (the middle of the primary monitor) as recording
// starts, through the input seam, and followed from there.
std::unique_ptr<InputHooks> CreateSeatEvdevHooks(bool canReadCursor);

// Hotkeys read from the seat's keyboards (the key also reaches the window
// in front).
std::unique_ptr<HotkeyService> CreateSeatEvdevHotkeys();
