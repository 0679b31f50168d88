// What --check and the window tell of the evdev backend.
#include <gtest/gtest.h>

#include "platform/capability_check.h"
#include "platform/evdev/evdev_probe.h"

namespace {

EvdevFacts Ready() {
    EvdevFacts f;
    f.inputFolder = true;
    f.eventNodes = f.readableNodes = 4;
    f.inInputGroup = f.listedInInputGroup = true;
    f.uinputNode = f.uinputWritable = f.ruleInstalled = true;
    return f;
}

// A desktop backend that repeats but lets no program watch the desktop's input.
BackendCheck DesktopWithoutCapture() {
    BackendCheck b;
    b.backend = "Wayland";
    b.inUse = true;
    b.items = {{kAbilityRecording, false, "the compositor lets no program watch input.", ""},
               {kAbilityRepeating, true, "virtual pointer and keyboard", ""}};
    return b;
}

// A machine without the kernel's devices (as this one): every ability that
// needs them says so, with the command that mends it.
TEST(EvdevCheck, TheReportNamesEachMissingAbilityAndItsFix) {
    const std::string report =
        FormatCapabilityReport("Orrindel", {EvdevBackendCheck(JudgeEvdev(EvdevFacts{}), true)});
    EXPECT_EQ(report,
              "Orrindel on this desktop:\n"
              "\n"
              "Input devices (evdev and uinput) (in use)\n"
              "  Recording: no - this system has no input devices in /dev/input.\n"
              "    fix: sudo modprobe evdev\n"
              "  Repeating: no - this system has no uinput device (/dev/uinput).\n"
              "    fix: sudo modprobe uinput\n"
              "  Hotkeys: no - Hotkeys are read from the keyboards, as recording reads them: "
              "this system has no input devices in /dev/input.\n"
              "    fix: sudo modprobe evdev\n"
              "  Hand-move detection: no - It reads the mice, as recording does: this system "
              "has no input devices in /dev/input.\n"
              "    fix: sudo modprobe evdev\n");
    EXPECT_EQ(CapabilitiesSuffice({EvdevBackendCheck(JudgeEvdev(EvdevFacts{}), true)}), false);
}

TEST(EvdevCheck, TheWindowLineTellsWhatNoBackendInUseProvides) {
    EvdevFacts noGroup = Ready();
    noGroup.readableNodes = 0;
    noGroup.inInputGroup = noGroup.listedInInputGroup = false;
    EvdevFacts noUinput = Ready();
    noUinput.uinputNode = noUinput.uinputWritable = false;
    struct Case {
        const char* what;
        std::vector<BackendCheck> backends;
        std::string line;
        int status;
    } cases[] = {
        {"all there",
         {DesktopWithoutCapture(), EvdevBackendCheck(JudgeEvdev(Ready()), true)},
         "",
         0},
        {"not in the input group",
         {DesktopWithoutCapture(), EvdevBackendCheck(JudgeEvdev(noGroup), true)},
         "Recording: reading the input devices needs membership of the input group. Fix: sudo "
         "usermod -aG input $USER (then log out and log in again)",
         1},
        // The desktop repeats itself: uinput's absence is no loss.
        {"no uinput",
         {DesktopWithoutCapture(), EvdevBackendCheck(JudgeEvdev(noUinput), true)},
         "",
         0},
        // A backend not in use adds nothing.
        {"evdev not in use",
         {DesktopWithoutCapture(), EvdevBackendCheck(JudgeEvdev(Ready()), false)},
         "Recording: the compositor lets no program watch input.",
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CapabilityWindowLine(c.backends), c.line) << c.what;
        EXPECT_EQ(CapabilitiesSuffice(c.backends), c.status == 0) << c.what;
    }
}

}  // namespace
