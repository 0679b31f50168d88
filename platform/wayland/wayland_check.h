#pragma once

#include "platform/capability_check.h"
#include "platform/wayland/wayland_desktop.h"

// What the Wayland backend can do on the desktop probed, for --check: no
// compositor lets a program watch the desktop's input or tell where the
// pointer is; repeating goes through the first driver the compositor offers;
// hotkeys through sway's IPC where it has one (hotkeysByIpc), else nowhere
// (the input devices' backend stands in for both where it can).
BackendCheck WaylandBackendCheck(const WaylandDesktop& desktop, bool hotkeysByIpc, bool inUse);
