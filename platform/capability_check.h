#pragma once

#include <string>
#include <vector>

// What each input backend can do on this desktop, for a program's --check
// and the line its window shows: every ability, whether it is there, how it
// works or why not, and the one command that mends what is missing.

struct CapabilityItem {
    std::string ability;  // "Recording", "Repeating", "Hotkeys", ...
    bool available = false;
    std::string detail;  // how it works, or what is missing
    std::string fix;     // the one command that mends it; empty: nothing to run
};

struct BackendCapabilities {
    std::string backend;  // "X11", "Input devices (evdev, uinput)", ...
    bool inUse = false;   // the backend this program uses on this desktop
    std::vector<CapabilityItem> items;
};

// The --check text: a block per backend, the one in use first.
std::string FormatCapabilityReport(const std::string& program,
                                   const std::vector<BackendCapabilities>& backends);

// The window's line: empty when nothing is missing that no backend in use
// provides, else the first such thing and its fix.
std::string CapabilityWindowLine(const std::vector<BackendCapabilities>& backends);

// The status --check ends with: 0 when recording and repeating both work
// through some backend in use, else 1.
int CapabilityCheckStatus(const std::vector<BackendCapabilities>& backends);

// The names of the two abilities every program needs.
inline constexpr char kAbilityRecording[] = "Recording";
inline constexpr char kAbilityRepeating[] = "Repeating";
