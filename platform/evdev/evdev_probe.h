#pragma once

#include <string>

#include <vector>
#include "platform/capability_check.h"

// What this machine lets the evdev backend do, for a program's check and its
// window: capture needs the event devices readable (membership of the input
// group), injection needs /dev/uinput writable (the package's udev rule
// gives it to the user of the seat). Nothing here asks for root.

// What was found on the machine.
struct EvdevFacts {
    bool inputFolder = false;         // /dev/input exists
    int eventNodes = 0;               // /dev/input/event* present
    int readableNodes = 0;            // ... and readable by this process
    bool inInputGroup = false;        // the process has the input group now
    bool listedInInputGroup = false;  // the user is a member (perhaps since this log-in)
    bool uinputNode = false;          // /dev/uinput exists
    bool uinputWritable = false;
    bool ruleInstalled = false;  // the package's udev rule is in place
};

// One thing missing and the one command that mends it.
struct EvdevMissing {
    std::string what;
    std::string fix;
    bool recording = false;  // else repeating
};

struct EvdevCapabilities {
    bool canCapture = false;
    bool canInject = false;
    std::vector<EvdevMissing> missing;
};

// The name the package installs its udev rule under.
inline constexpr char kUinputRuleName[] = "70-velquin-uinput.rules";

EvdevFacts ReadEvdevFacts();
EvdevCapabilities JudgeEvdev(const EvdevFacts& facts);
inline EvdevCapabilities ProbeEvdev() {
    return JudgeEvdev(ReadEvdevFacts());
}

// The abilities of the evdev backend for --check and the window: recording,
// repeating, hotkeys (read, not taken from the window in front) and the
// hand-move detection of a replay.
BackendCheck EvdevBackendCheck(const EvdevCapabilities& caps, bool inUse);
