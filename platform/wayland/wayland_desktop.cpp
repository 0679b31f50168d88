#include "platform/wayland/wayland_desktop.h"

#include <cstdlib>
#include <cstring>

#include "platform/wayland/wayland_driver.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

bool HasPrefix(const std::vector<std::string>& globals, const char* prefix) {
    for (const std::string& g : globals)
        if (g.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

std::string WaylandDesktopName(const std::vector<std::string>& globals) {
    if (!Env("SWAYSOCK").empty()) return "sway";
    if (!Env("HYPRLAND_INSTANCE_SIGNATURE").empty()) return "Hyprland";
    if (const std::string desktop = Env("XDG_CURRENT_DESKTOP"); !desktop.empty()) {
        // "ubuntu:GNOME": the last name is the desktop's own.
        const size_t colon = desktop.rfind(':');
        return colon == std::string::npos ? desktop : desktop.substr(colon + 1);
    }
    if (HasPrefix(globals, "weston_")) return "Weston";
    if (HasPrefix(globals, "org_kde_")) return "KDE Plasma";
    if (HasPrefix(globals, "gtk_shell")) return "GNOME";
    return "this Wayland compositor";
}

WaylandDesktop ProbeWaylandDesktop() {
    WaylandDesktop d;
    d.display = Env("WAYLAND_DISPLAY");
    d.session = !d.display.empty();
    if (!d.session) {
        d.name = "this desktop";
        d.missing = "WAYLAND_DISPLAY is not set: this is no Wayland session";
        return d;
    }
    std::vector<std::string> globals;
    d.reachable = ReadWaylandGlobals(d.display, &globals, &d.missing);
    d.name = WaylandDesktopName(globals);
    if (!d.reachable) return d;
    d.drivers = FindWaylandDrivers(globals);
    // The uinput devices on the user's wish (VELQUIN_INJECTION=uinput), also
    // where the compositor offers a protocol of its own: the compositor then
    // handles our input as a real keyboard's and mouse's.
    const WaylandDriverKind* uinput = UinputDriverKind();
    if (Env("VELQUIN_INJECTION") == "uinput" && uinput) {
        std::string lacks;
        if (uinput->offered(globals, &lacks)) {
            d.driver = uinput;
        } else {
            d.missing = lacks + " (VELQUIN_INJECTION=uinput asks for it)";
        }
        return d;
    }
    d.driver = ChooseWaylandDriver(globals, &d.missing);
    return d;
}

std::string TakeBackendWish(int* argc, char** argv) {
    std::string wish;
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--backend") == 0 && i + 1 < *argc) {
            wish = argv[++i];
            continue;
        }
        if (std::strncmp(a, "--backend=", 10) == 0) {
            wish = a + 10;
            continue;
        }
        argv[out++] = argv[i];
    }
    if (out < *argc) argv[out] = nullptr;
    *argc = out;
    return wish.empty() ? Env("VELQUIN_BACKEND") : wish;
}

BackendPick PickBackend(const std::string& wish, const WaylandDesktop& desktop, bool xDisplaySet) {
    if (wish == "x11") return BackendPick::X11;
    if (wish == "wayland") return BackendPick::Wayland;
    if (!desktop.session) return BackendPick::X11;
    if (desktop.driver) return BackendPick::Wayland;
    return xDisplaySet ? BackendPick::X11 : BackendPick::Wayland;
}
