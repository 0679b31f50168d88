// The choice between the X11 and Wayland backends at start, and the reading
// of the user's wish from the command line and the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_driver.h"

namespace {

TEST(BackendChoice, WhatTheUserAsksForElseWhatTheDesktopOffers) {
    const WaylandDriverKind* wlroots = &WaylandDriverKinds().front();
    WaylandDesktop none;  // no Wayland session
    WaylandDesktop sway;
    sway.session = sway.reachable = true;
    sway.driver = wlroots;
    WaylandDesktop weston;
    weston.session = weston.reachable = true;
    struct Case {
        const char* wish;
        const WaylandDesktop& desktop;
        bool xDisplay;
        BackendPick pick;
    } cases[] = {
        {"", none, true, BackendPick::X11},
        {"", sway, true, BackendPick::Wayland},
        {"", sway, false, BackendPick::Wayland},
        {"x11", sway, true, BackendPick::X11},
        {"wayland", none, true, BackendPick::Wayland},
        // No virtual devices: Xwayland's X11 when there is one, else the
        // Wayland backend, which says what is missing.
        {"", weston, true, BackendPick::X11},
        {"", weston, false, BackendPick::Wayland},
        {"nonsense", sway, true, BackendPick::Wayland},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickBackend(c.wish, c.desktop, c.xDisplay), c.pick)
            << "wish \"" << c.wish << "\", X display " << c.xDisplay;
}

TEST(BackendChoice, TheWishIsTakenOutOfTheCommandLineAndWinsOverTheEnvironment) {
    setenv("VELQUIN_BACKEND", "x11", 1);
    struct Case {
        std::vector<std::string> args;
        std::string wish;
        std::vector<std::string> left;
    } cases[] = {
        {{"prog", "--backend", "wayland", "file.rec"}, "wayland", {"prog", "file.rec"}},
        {{"prog", "-r", "--backend=x11"}, "x11", {"prog", "-r"}},
        {{"prog", "file.rec"}, "x11", {"prog", "file.rec"}},
        // A trailing --backend without a name is the program's to refuse.
        {{"prog", "--backend"}, "x11", {"prog", "--backend"}},
    };
    for (Case& c : cases) {
        std::vector<char*> argv;
        for (std::string& a : c.args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = int(c.args.size());
        EXPECT_EQ(TakeBackendWish(&argc, argv.data()), c.wish);
        std::vector<std::string> left(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(argv[size_t(argc)], nullptr);
    }
    unsetenv("VELQUIN_BACKEND");
}

TEST(BackendChoice, TheDesktopIsNamed) {
    unsetenv("SWAYSOCK");
    unsetenv("HYPRLAND_INSTANCE_SIGNATURE");
    unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(WaylandDesktopName({"wl_compositor", "weston_desktop_shell"}), "Weston");
    EXPECT_EQ(WaylandDesktopName({"org_kde_kwin_fake_input"}), "KDE Plasma");
    EXPECT_EQ(WaylandDesktopName({"wl_compositor"}), "this Wayland compositor");
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    EXPECT_EQ(WaylandDesktopName({"wl_compositor"}), "GNOME");
    setenv("SWAYSOCK", "/run/user/1000/sway-ipc.sock", 1);
    EXPECT_EQ(WaylandDesktopName({"weston_desktop_shell"}), "sway");
    unsetenv("SWAYSOCK");
    unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
