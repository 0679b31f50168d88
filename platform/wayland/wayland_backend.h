#pragma once

class Backend;

// The backend for Wayland sessions: injection through the first driver the
// compositor offers (platform/wayland/wayland_driver.h), hotkeys through the
// first way the desktop offers (wayland_hotkeys.h: sway's IPC, else the
// keyboards' input devices), point capture on a layer-shell overlay, the
// windows as native Wayland clients. No compositor lets a client watch the
// desktop's input: recording and a replay's hand-move detection read the
// seat's input devices (platform/evdev) where this process may, else the
// backend says what is missing.
Backend& WaylandBackend();

// Whether this start is the Wayland backend's (the rules of PickBackend in
// wayland_desktop.h, with the wish taken out of the command line first);
// looks at the desktop once and keeps what it found for the backend.
bool WaylandTakesStart(int* argc, char** argv);
