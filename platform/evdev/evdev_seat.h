#pragma once

#include <QPoint>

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
// desktopCursor, when given, is the desktop's own way of telling the
// pointer's place (KWin's scripting on KDE Plasma), read at the start and at
// each press; where it fails at the start the pointer is put at the start
// point.
std::unique_ptr<InputHooks> CreateSeatEvdevHooks(
    bool canReadCursor, std::function<std::string()> keymapAtStart = nullptr,
    std::function<bool(QPoint*)> desktopCursor = nullptr);

// Hotkeys read from the seat's keyboards (the key also reaches the window
// in front).
std::unique_ptr<HotkeyService> CreateSeatEvdevHotkeys();
