#pragma once

#include <optional>
#include <string>

#include "platform/capability_check.h"
#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_desktop.h"

// What the Wayland backend can do on the desktop probed, for --check.
struct WaylandCheckFacts {
    WaylandDesktop desktop;  // the compositor, with every driver's finding
    std::string program;     // "Fennick", for the help texts
    // How the backend's hotkeys work on this desktop (bound through sway's
    // IPC, KDE's KGlobalAccel, ...); empty when it has none.
    std::string hotkeys;
    // How the pointer's place is read on this desktop (KWin's scripting);
    // empty where it is not.
    std::string pointer;
    // Read where the portal's driver is chosen: what the session bus
    // serves and whether the desktop's yes is kept, nothing asked.
    std::optional<PortalFacts> portal;
};

// The Wayland block of the report: the driver chosen and those passed over
// with why, the portal's permission where it is used, then the abilities.
// No compositor lets a program watch the desktop's input or read the
// pointer's place; the input devices' backend stands in where it can.
BackendCheck WaylandBackendCheck(const WaylandCheckFacts& facts, bool inUse);

// Looks at the desktop for program: the compositor, sway's IPC and, with
// askBus and where the portal's driver is chosen, the portal's properties
// on the session bus (never a session, never a dialog). The token is
// looked for in the program's settings folder.
WaylandCheckFacts ProbeWaylandCheckFacts(const std::string& program, bool askBus);
