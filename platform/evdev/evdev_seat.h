#pragma once

#include <QPoint>

#include <functional>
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
// The same where the desktop tells the pointer's place through a way of its
// own (KWin's scripting on KDE Plasma), read at the start and at each press;
// when that read fails at the start, the pointer is put at the start point.
std::unique_ptr<InputHooks> CreateSeatEvdevHooksWithCursor(
    std::function<bool(QPoint*)> desktopCursor);

// Hotkeys read from the seat's keyboards (the key also reaches the window
// in front).
std::unique_ptr<HotkeyService> CreateSeatEvdevHotkeys();
