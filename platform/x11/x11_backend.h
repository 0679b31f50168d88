#pragma once

class Backend;

// The X11 backend: XTest injection, RECORD capture hooks, passive key grabs
// for hotkeys, XInput 2 pointer watch, active grabs for point capture,
// _NET_ACTIVE_WINDOW activation and a watcher process that releases held
// input; the windows on Qt's xcb platform. Also under Xwayland.
Backend& X11Backend();
