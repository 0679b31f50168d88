#include "platform/wayland/wayland_hotkeys.h"

#include <string>

#include "platform/evdev/evdev_hotkeys.h"
#include "platform/evdev/evdev_probe.h"
#include "platform/evdev/evdev_seat.h"
#include "platform/single_instance.h"
#include "platform/wayland/sway_hotkeys.h"
#include "platform/wayland/sway_ipc.h"

namespace {

bool SwayOffered() {
    return !SwayIpc::SocketPath().empty();
}

HotkeyService* MakeSway() {
    return new SwayHotkeys(SwayIpc::SocketPath(), SingleInstance::RuntimeFolder().toStdString());
}

void EndSway(HotkeyService* service) {
    static_cast<SwayHotkeys*>(service)->UnregisterAll();
}

// The keyboards are read as recording reads them.
bool EvdevOffered() {
    return ProbeEvdev().canCapture;
}

HotkeyService* MakeEvdev() {
    return CreateSeatEvdevHotkeys().release();
}

}  // namespace

const std::vector<WaylandHotkeyKind>& WaylandHotkeyKinds() {
    static const std::vector<WaylandHotkeyKind> kinds = {
        {"sway's IPC",
         "bound through the compositor's IPC: the key does not reach the window in front", true,
         nullptr, &SwayOffered, &MakeSway, &EndSway},
        {"the keyboards' input devices",
         "read from the keyboards: the key also reaches the window in front", false,
         kEvdevHotkeysPassThrough, &EvdevOffered, &MakeEvdev},
    };
    return kinds;
}

const WaylandHotkeyKind* ChooseWaylandHotkeys() {
    for (const WaylandHotkeyKind& kind : WaylandHotkeyKinds())
        if (kind.offered()) return &kind;
    return nullptr;
}
