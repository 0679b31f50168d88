#pragma once

#include <string>
#include <vector>

#include "platform/wayland/wayland_driver.h"

// The Wayland session the program was started in, as the backend choice
// needs to know it: looked at once at start, before Qt.
struct WaylandDesktop {
    bool session = false;                       // $WAYLAND_DISPLAY is set
    bool reachable = false;                     // a compositor answered there
    std::string display;                        // $WAYLAND_DISPLAY
    std::string name;                           // the desktop in words ("sway", "Weston", "GNOME")
    const WaylandDriverKind* driver = nullptr;  // the first that works there
    std::string missing;  // what no driver found there, or why it was not reached
    std::vector<WaylandDriverFinding> drivers;  // every driver's finding, in the order tried
};

// Connects to $WAYLAND_DISPLAY (when set), reads the globals in one round
// trip, names the desktop and picks the driver: the first offered, or the
// uinput one when $VELQUIN_INJECTION is "uinput".
WaylandDesktop ProbeWaylandDesktop();

// The desktop's name: from the compositor's own variables ($SWAYSOCK,
// $HYPRLAND_INSTANCE_SIGNATURE), $XDG_CURRENT_DESKTOP, or the globals only
// one compositor family offers; "this Wayland compositor" when none tells.
std::string WaylandDesktopName(const std::vector<std::string>& globals);

// Which backend the user asked for: "--backend NAME" or "--backend=NAME" on
// the command line (taken out of argv, so the program's own parsing never
// sees it), else $VELQUIN_BACKEND; empty when neither names one.
std::string TakeBackendWish(int* argc, char** argv);

enum class BackendPick { X11, Wayland };

// The choice: what the user asked for ("x11", "wayland"); else Wayland when
// the session is Wayland and the compositor offers a driver, and also when
// it offers none and there is no X display to fall back on (the Wayland
// backend then tells what is missing); else X11 (Xwayland included).
BackendPick PickBackend(const std::string& wish, const WaylandDesktop& desktop, bool xDisplaySet);
