#pragma once

#include <vector>

class HotkeyService;

// One way a Wayland desktop gives a program system-wide hotkeys. The backend
// takes the first kind offered on this desktop, in the order of
// WaylandHotkeyKinds(): the desktop's own services first, the input devices
// last, as they cannot keep the key from the window in front. A new kind is
// a file of its own in this folder and one line in that list
// (wayland_hotkeys.cpp).
struct WaylandHotkeyKind {
    const char* name;  // for --check: "sway's IPC"
    // How the hotkeys work, for --check.
    const char* how;
    // The key does not reach the window in front.
    bool consumes;
    // What the window says about the hotkeys; nullptr: nothing to say.
    const char* windowNote;
    // Whether the kind works on this desktop (asked before Qt starts, cheap).
    bool (*offered)();
    // Made once, on the user-interface thread, and kept to the process's end.
    HotkeyService* (*make)();
    // At the program's end: takes back what the desktop would keep after the
    // process (sway's bindings); nullptr where nothing outlives it.
    void (*ending)(HotkeyService* service) = nullptr;
};

const std::vector<WaylandHotkeyKind>& WaylandHotkeyKinds();

// The first kind offered here; nullptr when none is.
const WaylandHotkeyKind* ChooseWaylandHotkeys();
