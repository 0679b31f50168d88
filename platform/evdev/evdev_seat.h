#pragma once

#include <functional>
#include <memory>
#include <string>

class HotkeyService;
class InputHooks;

// The evdev services as a desktop backend hands them out, for the seat this
// program runs on: the session's keyboard layout, the output layout and the
// pointer's place taken from the input seam (Input()) as each recording
// starts.

// Capture hooks on the seat's devices. With canReadCursor the pointer's
// place is read at the start and at each press; without, the pointer is put
// at the start point (the middle of the primary monitor) as recording
// starts, through the input seam, and followed from there. keymapAtStart,
// when given, tells the compositor's key map as each recording starts (the
// keys are read with it); empty text: the session's keyboard names.
std::unique_ptr<InputHooks> CreateSeatEvdevHooks(
    bool canReadCursor, std::function<std::string()> keymapAtStart = nullptr);

// Hotkeys read from the seat's keyboards (the key also reaches the window
// in front).
std::unique_ptr<HotkeyService> CreateSeatEvdevHotkeys();
