#pragma once

#include "platform/capability_check.h"
#include "platform/wayland/wayland_desktop.h"

struct WaylandHotkeyKind;

// What the Wayland backend can do on the desktop probed, for --check: no
// compositor lets a program watch the desktop's input or tell where the
// pointer is (the input devices' backend stands in where it can); repeating
// goes through the first driver the compositor offers; hotkeys through the
// first way offered (wayland_hotkeys.h), nullptr: none.
BackendCheck WaylandBackendCheck(const WaylandDesktop& desktop, const WaylandHotkeyKind* hotkeys,
                                 bool inUse);
