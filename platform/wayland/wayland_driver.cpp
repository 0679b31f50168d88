#include "platform/wayland/wayland_driver.h"

#include <algorithm>

#include "platform/wayland/kwin_injector.h"
#include "platform/wayland/portal_injector.h"
#include "platform/wayland/uinput_driver.h"
#include "platform/wayland/wayland_injector.h"
#include "platform/wayland/wayland_wire.h"

namespace {

bool Has(const std::vector<std::string>& globals, const char* name) {
    return std::find(globals.begin(), globals.end(), name) != globals.end();
}

// wlroots compositors: the virtual pointer and virtual keyboard protocols.
bool WlrootsOffered(const std::vector<std::string>& globals, std::string* missing) {
    std::vector<std::string> lacks;
    if (!Has(globals, "zwlr_virtual_pointer_manager_v1"))
        lacks.emplace_back("no virtual pointer (zwlr_virtual_pointer_manager_v1)");
    if (!Has(globals, "zwp_virtual_keyboard_manager_v1"))
        lacks.emplace_back("no virtual keyboard (zwp_virtual_keyboard_manager_v1)");
    if (!Has(globals, "wl_seat")) lacks.emplace_back("no seat");
    if (missing) {
        missing->clear();
        for (size_t i = 0; i < lacks.size(); ++i)
            *missing += (i == 0 ? "" : i + 1 == lacks.size() ? " and " : ", ") + lacks[i];
    }
    return lacks.empty();
}

std::unique_ptr<WaylandInputDriver> WlrootsConnect(const std::string& display,
                                                   const std::string& fallbackLayout,
                                                   std::string* error) {
    return WaylandInjector::Connect(display.c_str(), fallbackLayout, error);
}

// KDE Plasma: KWin's fake input, announced only to a program whose installed
// desktop entry asks for it. KWin is known by its own globals, so a program
// it does not grant the protocol to is told how to get it.
bool KWinOffered(const std::vector<std::string>& globals, std::string* missing) {
    if (Has(globals, "org_kde_kwin_fake_input") && Has(globals, "wl_seat")) {
        if (missing) missing->clear();
        return true;
    }
    if (missing) {
        // KWin's own globals; wlroots serves KDE's server decoration too.
        if (Has(globals, "org_kde_plasma_shell") || Has(globals, "org_kde_kwin_blur_manager"))
            *missing =
                "KWin offers this program no fake input (org_kde_kwin_fake_input): its installed "
                "desktop entry must ask for it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input) "
                "with an Exec line naming the program's full path, and kbuildsycoca5 must have run";
        else
            *missing = "no fake input (org_kde_kwin_fake_input)";
    }
    return false;
}

std::unique_ptr<WaylandInputDriver> KWinConnect(const std::string& display,
                                                const std::string& fallbackLayout,
                                                std::string* error) {
    return KWinInjector::Connect(display.c_str(), fallbackLayout, error);
}

}  // namespace

const std::vector<WaylandDriverKind>& WaylandDriverKinds() {
    static const std::vector<WaylandDriverKind> kinds = {
        {"wlroots virtual pointer and keyboard", &WlrootsOffered, &WlrootsConnect, nullptr, true},
        {"KWin fake input", &KWinOffered, &KWinConnect, nullptr, true},
        {"desktop portal's remote desktop", &PortalDriverOffered, &ConnectPortalDriver,
         &StartPortalDriverSession},
        {"uinput keyboard and pointer", &UinputDriverOffered, &ConnectUinputDriver},
    };
    return kinds;
}

bool ReadWaylandGlobals(const std::string& display, std::vector<std::string>* globals,
                        std::string* error) {
    WaylandWire wire;
    if (!wire.Open(display.c_str(), {}, error)) return false;
    *globals = wire.Globals();
    return true;
}

const WaylandDriverKind* UinputDriverKind() {
    for (const WaylandDriverKind& kind : WaylandDriverKinds())
        if (kind.offered == &UinputDriverOffered) return &kind;
    return nullptr;
}

std::vector<WaylandDriverFinding> FindWaylandDrivers(const std::vector<std::string>& globals) {
    std::vector<WaylandDriverFinding> found;
    for (const WaylandDriverKind& kind : WaylandDriverKinds()) {
        WaylandDriverFinding f;
        f.kind = &kind;
        f.offered = kind.offered(globals, &f.missing);
        found.push_back(std::move(f));
    }
    return found;
}

const WaylandDriverKind* ChooseWaylandDriver(const std::vector<std::string>& globals,
                                             std::string* missing) {
    std::string all;
    for (const WaylandDriverFinding& f : FindWaylandDrivers(globals)) {
        if (f.offered) return f.kind;
        all += (all.empty() ? "" : "; ") + f.missing;
    }
    if (missing) *missing = all;
    return nullptr;
}
