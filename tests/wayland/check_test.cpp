// What --check and the window tell on Wayland desktops: the Wayland backend
// with the input devices' backend standing in for what compositors do not
// offer.
#include <gtest/gtest.h>

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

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

WaylandCheckFacts Desktop(const char* name, bool driver, const char* missing = "") {
    WaylandCheckFacts c;
    WaylandDesktop& d = c.desktop;
    d.session = d.reachable = true;
    d.display = "wayland-1";
    d.name = name;
    d.driver = driver ? &WaylandDriverKinds().front() : nullptr;
    d.missing = missing;
    c.program = "Orrindel";
    return c;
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
        WaylandCheckFacts desktop;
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
        WaylandCheckFacts desktop = c.desktop;
        if (c.hotkeys) desktop.hotkeys = c.hotkeys->how;
        const std::vector<BackendCheck> backends = {WaylandBackendCheck(desktop, true),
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
        WaylandBackendCheck(Desktop("GNOME", false, "no virtual pointer"), true),
        EvdevBackendCheck(JudgeEvdev(f), true)};
    EXPECT_EQ(CapabilityWindowLine(backends),
              "Repeating: /dev/uinput is not given to this session yet (it is given to the user "
              "at the seat). Fix: sudo udevadm trigger --name-match=uinput");
    const std::string report = FormatCapabilityReport("Orrindel", backends);
    EXPECT_NE(report.find("Wayland (GNOME) (in use)\n  Driver: none works here\n  Recording: no - "
                          "GNOME lets no program watch the desktop's input.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Repeating: no - no way to repeat works on GNOME: no virtual "
                          "pointer.\n"),
              std::string::npos)
        << report;
}

// The Wayland block names the driver chosen and why each one before it was
// passed over, found from the globals each desktop announces; where the
// portal is the driver, what its session bus serves and whether the
// desktop's yes is kept decide repeating and the permission's line.
TEST(WaylandCheck, TheBlockTellsTheDriverEachPassedOverOneAndThePortalsPermission) {
    // sway (wlroots) serves KDE's server decoration too: no KWin for that.
    const std::vector<std::string> sway = {"wl_seat", "zwlr_virtual_pointer_manager_v1",
                                           "zwp_virtual_keyboard_manager_v1",
                                           "org_kde_kwin_server_decoration_manager"};
    const std::vector<std::string> gnome = {"wl_seat", "gtk_shell1", "xdg_wm_base"};
    const std::vector<std::string> plasma = {"wl_seat", "org_kde_plasma_shell"};
    PortalFacts served;
    served.busReached = true;
    served.remoteDesktopVersion = 2;
    served.deviceTypes = 3;
    served.screenCastVersion = 4;
    served.tokenFile = "/home/u/.config/Velquin/Orrindel/remote-desktop-token";
    PortalFacts held = served;
    held.tokenHeld = true;
    held.tokenRenewed = QDateTime(QDate(2027, 1, 2), QTime(12, 40));
    PortalFacts none = served;
    none.remoteDesktopVersion = 0;
    PortalFacts noBus;
    noBus.busError = "Not connected to D-Bus server";
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> globals;
        bool ipcHotkeys;
        std::optional<PortalFacts> portal;
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
    } cases[] = {
        {"sway",
         "sway",
         sway,
         true,
         std::nullopt,
         {"  Driver: wlroots virtual pointer and keyboard\n"
          "    wlroots virtual pointer and keyboard: chosen\n"
          "    KWin fake input: no - no fake input (org_kde_kwin_fake_input)\n"
          "    desktop portal's remote desktop: no - no desktop portal's remote desktop (GNOME, "
          "KDE Plasma)\n",
          "  Repeating: yes - through the wlroots virtual pointer and keyboard\n",
          "  Hotkeys: yes - bound through the compositor's IPC"},
         {"Permission"}},
        {"GNOME, never asked",
         "GNOME",
         gnome,
         false,
         served,
         {"  Driver: desktop portal's remote desktop\n"
          "    wlroots virtual pointer and keyboard: no - no virtual pointer "
          "(zwlr_virtual_pointer_manager_v1) and no virtual keyboard "
          "(zwp_virtual_keyboard_manager_v1)\n",
          "    desktop portal's remote desktop: chosen\n",
          "  Permission: not given yet (no restore token in "
          "/home/u/.config/Velquin/Orrindel/remote-desktop-token): the first run started from "
          "the window asks in the desktop's dialog; a command-line run ends at once until then\n"
          "    Start Orrindel from its window once and allow it",
          "  Repeating: yes - through the desktop portal's remote desktop (RemoteDesktop 2, "
          "ScreenCast 4), once the desktop allows it\n",
          "  Hotkeys: no - GNOME gives programs no hotkeys: its desktop portal has no global "
          "shortcuts (org.freedesktop.portal.GlobalShortcuts).\n"},
         {"fix:"}},
        {"GNOME, allowed before",
         "GNOME",
         gnome,
         false,
         held,
         {"  Permission: given before: the desktop's restore token is kept in "
          "/home/u/.config/Velquin/Orrindel/remote-desktop-token (renewed 2027-01-02 12:40), so "
          "runs start without asking\n",
          "  Repeating: yes - through the desktop portal's remote desktop"},
         {"not given yet"}},
        {"GNOME without the portal's back end",
         "GNOME",
         gnome,
         false,
         none,
         {"  Repeating: no - the session bus has no desktop portal serving the remote desktop "
          "(org.freedesktop.portal.RemoteDesktop).\n"
          "    fix: sudo apt install xdg-desktop-portal-gnome\n"},
         {}},
        {"GNOME, no session bus",
         "GNOME",
         gnome,
         false,
         noBus,
         {"  Repeating: no - the desktop portal is on the session bus, which cannot be reached "
          "(Not connected to D-Bus server).\n",
          "  Hotkeys: no - GNOME gives these programs no hotkeys.\n"},
         {"fix:"}},
        {"KDE Plasma without the entry",
         "KDE Plasma",
         plasma,
         false,
         none,
         {"    KWin fake input: no - KWin offers this program no fake input "
          "(org_kde_kwin_fake_input): its installed desktop entry must ask for it",
          "  Driver: desktop portal's remote desktop\n",
          "    fix: sudo apt install xdg-desktop-portal-kde\n"},
         {}},
    };
    for (const Case& c : cases) {
        WaylandCheckFacts facts;
        facts.desktop.session = facts.desktop.reachable = true;
        facts.desktop.name = c.name;
        facts.desktop.drivers = FindWaylandDrivers(c.globals);
        facts.desktop.driver = ChooseWaylandDriver(c.globals, &facts.desktop.missing);
        facts.program = "Orrindel";
        if (c.ipcHotkeys) facts.hotkeys = WaylandHotkeyKinds().front().how;
        facts.portal = c.portal;
        const std::string report =
            FormatCapabilityReport("Orrindel", {WaylandBackendCheck(facts, true)});
        for (const std::string& text : c.has)
            EXPECT_NE(report.find(text), std::string::npos) << c.what << ":\n" << report;
        for (const std::string& text : c.hasNot)
            EXPECT_EQ(report.find(text), std::string::npos) << c.what << ":\n" << report;
    }
}

}  // namespace
