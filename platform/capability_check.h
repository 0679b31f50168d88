#pragma once

#include <string>
#include <vector>

// What each input backend can do on this desktop, for a program's --check
// and the line its window shows: every ability, whether it is there, how it
// works or why not, and the one command that mends what is missing.

struct CheckItem {
    std::string ability;  // "Recording", "Repeating", "Hotkeys", ...
    bool available = false;
    std::string detail;  // how it works, or what is missing
    std::string fix;     // the one command that mends it; empty: nothing to run
};

// Something found on the desktop that is not an ability of its own: the
// driver chosen and the ones passed over, the desktop's permission. Each
// line of more is printed under it.
struct CheckFact {
    std::string name;   // "Driver", "Permission", ...
    std::string value;  // what was found
    std::vector<std::string> more;
};

struct BackendCheck {
    std::string backend;           // "X11", "Input devices (evdev, uinput)", ...
    bool inUse = false;            // the backend this program uses on this desktop
    std::vector<CheckFact> facts;  // printed before the abilities
    std::vector<CheckItem> items;
};

// The --check text: a block per backend, the one in use first.
std::string FormatCapabilityReport(const std::string& program,
                                   const std::vector<BackendCheck>& backends);

// The window's line: the first ability that no backend in use provides
// (recording and repeating always, the others where a command mends them),
// with its fix; empty when there is none.
std::string CapabilityWindowLine(const std::vector<BackendCheck>& backends);

// Whether recording and repeating both work through some backend in use.
bool CapabilitiesSuffice(const std::vector<BackendCheck>& backends);

// The names of the two abilities every program needs.
inline constexpr char kAbilityRecording[] = "Recording";
inline constexpr char kAbilityRepeating[] = "Repeating";
