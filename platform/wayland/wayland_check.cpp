#include "platform/wayland/wayland_check.h"

#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_hotkeys.h"

BackendCheck WaylandBackendCheck(const WaylandDesktop& desktop, const WaylandHotkeyKind* hotkeys,
                                 bool inUse) {
    BackendCheck b;
    b.backend = desktop.session ? "Wayland (" + desktop.name + ")" : std::string("Wayland");
    b.inUse = inUse;
    if (!desktop.reachable) {
        for (const char* ability : {kAbilityRecording, kAbilityRepeating})
            b.items.push_back({ability, false, desktop.missing + ".", ""});
        return b;
    }
    b.items.push_back({kAbilityRecording, false,
                       desktop.name + " lets no program watch the desktop's input.", ""});
    if (desktop.driver) {
        b.items.push_back(
            {kAbilityRepeating, true, std::string("through the ") + desktop.driver->name, ""});
    } else {
        b.items.push_back(
            {kAbilityRepeating, false,
             "no way to repeat works on " + desktop.name + ": " + desktop.missing + ".", ""});
    }
    if (hotkeys) {
        b.items.push_back({"Hotkeys", true, hotkeys->how, ""});
    } else {
        b.items.push_back({"Hotkeys", false, desktop.name + " offers programs no hotkeys.", ""});
    }
    b.items.push_back(
        {"Reading the pointer", false, "Wayland tells no program where the pointer is.", ""});
    b.items.push_back({"Hand-move detection", false,
                       desktop.name + " tells no program of the pointer's motion.", ""});
    return b;
}
