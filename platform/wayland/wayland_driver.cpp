#include "platform/wayland/wayland_driver.h"

#include <algorithm>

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
        for (const std::string& l : lacks) *missing += (missing->empty() ? "" : ", ") + l;
    }
    return lacks.empty();
}

std::unique_ptr<WaylandInputDriver> WlrootsConnect(const std::string& display,
                                                   const std::string& fallbackLayout,
                                                   std::string* error) {
    return WaylandInjector::Connect(display.c_str(), fallbackLayout, error);
}

}  // namespace

const std::vector<WaylandDriverKind>& WaylandDriverKinds() {
    static const std::vector<WaylandDriverKind> kinds = {
        {"wlroots virtual pointer and keyboard", &WlrootsOffered, &WlrootsConnect},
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

const WaylandDriverKind* ChooseWaylandDriver(const std::vector<std::string>& globals,
                                             std::string* missing) {
    std::string all;
    for (const WaylandDriverKind& kind : WaylandDriverKinds()) {
        std::string lacks;
        if (kind.offered(globals, &lacks)) return &kind;
        all += (all.empty() ? "" : "; ") + lacks;
    }
    if (missing) *missing = all;
    return nullptr;
}
