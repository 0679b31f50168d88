// What --check and the window tell on Wayland desktops: the Wayland backend
// with the input devices' backend standing in for what compositors do not
// offer.
#include <gtest/gtest.h>

#include "platform/evdev/evdev_probe.h"
#include "platform/wayland/wayland_check.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_hotkeys.h"

namespace {

EvdevFacts Ready() {
    EvdevFacts f;
    f.inputFolder = true;
    f.eventNodes = f.readableNodes = 4;
    f.inInputGroup = f.listedInInputGroup = true;
    f.uinputNode = f.uinputWritable = f.ruleInstalled = true;
    return f;
}

WaylandDesktop Desktop(const char* name, bool driver, const char* missing = "") {
    WaylandDesktop d;
    d.session = d.reachable = true;
    d.display = "wayland-1";
    d.name = name;
    d.driver = driver ? &WaylandDriverKinds().front() : nullptr;
    d.missing = missing;
    return d;
}

TEST(WaylandCheck, TheWindowLineNamesWhatNeitherBackendProvidesAndItsFix) {
    EvdevFacts noGroup = Ready();
    noGroup.readableNodes = 0;
    noGroup.inInputGroup = noGroup.listedInInputGroup = false;
    noGroup.uinputWritable = false;
    EvdevFacts sinceLogIn = Ready();
    sinceLogIn.readableNodes = 0;
    sinceLogIn.inInputGroup = false;
    const WaylandHotkeyKind* sway = &WaylandHotkeyKinds().front();
    struct Case {
        const char* what;
        WaylandDesktop desktop;
        const WaylandHotkeyKind* hotkeys;
        EvdevFacts facts;
        std::string line;
        int status;
    } cases[] = {
        {"sway, all there", Desktop("sway", true), sway, Ready(), "", 0},
        {"sway, in the group since this log-in", Desktop("sway", true), sway, sinceLogIn,
         "Recording: you are in the input group, but this session started before you were "
         "added. Fix: log out and log in again",
         1},
        {"GNOME, no group and no uinput",
         Desktop("GNOME", false, "no virtual pointer (zwlr_virtual_pointer_manager_v1)"), nullptr,
         noGroup,
         "Recording: reading the input devices needs membership of the input group. Fix: sudo "
         "usermod -aG input $USER (then log out and log in again)",
         1},
    };
    for (const Case& c : cases) {
        const std::vector<BackendCheck> backends = {WaylandBackendCheck(c.desktop, c.hotkeys, true),
                                                    EvdevBackendCheck(JudgeEvdev(c.facts), true)};
        EXPECT_EQ(CapabilityWindowLine(backends), c.line) << c.what;
        EXPECT_EQ(CapabilitiesSuffice(backends), c.status == 0) << c.what;
    }
}

// Once recording is mended on GNOME, repeating is what the line asks for.
TEST(WaylandCheck, RepeatingWithoutADriverAsksForUinput) {
    EvdevFacts f = Ready();
    f.uinputWritable = false;
    const std::vector<BackendCheck> backends = {
        WaylandBackendCheck(Desktop("GNOME", false, "no virtual pointer"), nullptr, true),
        EvdevBackendCheck(JudgeEvdev(f), true)};
    EXPECT_EQ(CapabilityWindowLine(backends),
              "Repeating: /dev/uinput is not given to this session yet (it is given to the user "
              "at the seat). Fix: sudo udevadm trigger --name-match=uinput");
    const std::string report = FormatCapabilityReport("Orrindel", backends);
    EXPECT_NE(report.find("Wayland (GNOME) (in use)\n  Recording: no - GNOME lets no program "
                          "watch the desktop's input.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Repeating: no - no way to repeat works on GNOME: no virtual "
                          "pointer.\n"),
              std::string::npos)
        << report;
}

}  // namespace
