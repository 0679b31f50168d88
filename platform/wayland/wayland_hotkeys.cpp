#include "platform/wayland/wayland_hotkeys.h"

#include <QCoreApplication>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/evdev/evdev_hotkeys.h"
#include "platform/evdev/evdev_probe.h"
#include "platform/evdev/evdev_seat.h"
#include "platform/single_instance.h"
#include "platform/wayland/kglobalaccel_hotkeys.h"
#include "platform/wayland/sway_hotkeys.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_driver.h"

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

// KDE Plasma, told by the session's variable or by KWin's globals where it
// is not set, with a session bus to reach KWin's global shortcuts on.
bool KdeOffered() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    bool kde = false;
    if (desktops && *desktops) {
        std::stringstream names(desktops);
        std::string name;
        while (std::getline(names, name, ':')) kde = kde || name == "KDE";
    } else if (const char* display = std::getenv("WAYLAND_DISPLAY"); display && *display) {
        std::vector<std::string> globals;
        std::string error;
        if (ReadWaylandGlobals(display, &globals, &error))
            for (const std::string& g : globals) kde = kde || g.rfind("org_kde_kwin_", 0) == 0;
    }
    if (!kde) return false;
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) return true;
    // Without the variable the bus is the user's, in the runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

// The program is its component in KDE's shortcut settings, by its command's
// name ("fennick", shown as "Fennick").
HotkeyService* MakeKde() {
    const QString component = QCoreApplication::applicationName();
    QString friendly = component;
    if (!friendly.isEmpty()) friendly[0] = friendly[0].toUpper();
    return new KGlobalAccelHotkeys(component, friendly);
}

// KDE keeps a program's shortcuts after it ends: they go with it.
void EndKde(HotkeyService* service) {
    static_cast<KGlobalAccelHotkeys*>(service)->UnregisterAll();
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
        {"KDE's global shortcuts",
         "taken by KWin as KDE's global shortcuts: the key does not reach the window in front",
         true, kKdeHotkeysNote, &KdeOffered, &MakeKde, &EndKde},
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
