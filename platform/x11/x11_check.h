#pragma once

#include "platform/capability_check.h"

// What the X11 backend can do on the display in $DISPLAY, for --check: a
// connection of its own asks for the extensions recording (RECORD),
// repeating (XTEST) and the hand-move detection (XInput) use. Hotkeys are
// passive grabs, which keep the key from the window in front; the pointer's
// place can always be read.
BackendCheck X11BackendCheck(bool inUse);
