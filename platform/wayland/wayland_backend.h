#pragma once

class Backend;

// The backend for Wayland sessions: injection through the first driver the
// compositor offers (platform/wayland/wayland_driver.h), hotkeys through
// sway's or i3's IPC, point capture on a layer-shell overlay, the windows
// as native Wayland clients. Recording needs capture the compositors do not
// offer a client: until the evdev capture is in, the backend says so.
Backend& WaylandBackend();

// Whether this start is the Wayland backend's (the rules of PickBackend in
// wayland_desktop.h, with the wish taken out of the command line first);
// looks at the desktop once and keeps what it found for the backend.
bool WaylandTakesStart(int* argc, char** argv);
