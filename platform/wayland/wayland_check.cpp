#include "platform/wayland/wayland_check.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "platform/folders.h"
#include "platform/wayland/kwin_cursor.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_hotkeys.h"

namespace {

bool IsPortal(const WaylandDriverKind* kind) {
    return kind && kind->startSession;
}

// The package that serves the portal's back end on this desktop.
std::string PortalPackage(const std::string& desktop) {
    if (desktop.find("KDE") != std::string::npos) return "xdg-desktop-portal-kde";
    if (desktop.find("GNOME") != std::string::npos) return "xdg-desktop-portal-gnome";
    return {};
}

CheckFact DriverFact(const WaylandDesktop& d) {
    CheckFact f;
    f.name = "Driver";
    f.value = d.driver ? d.driver->name : "none works here";
    for (const WaylandDriverFinding& found : d.drivers) {
        std::string line = std::string(found.kind->name) + ": ";
        if (found.kind == d.driver)
            line += "chosen";
        else if (found.offered)
            line += "offered too, not chosen";
        else
            line += "no - " + found.missing;
        f.more.push_back(line);
    }
    return f;
}

CheckFact PermissionFact(const PortalFacts& p, const std::string& program) {
    CheckFact f;
    f.name = "Permission";
    const std::string file = p.tokenFile.toStdString();
    if (p.tokenHeld) {
        f.value = "given before: the desktop's restore token is kept in " + file + " (renewed " +
                  p.tokenRenewed.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString() +
                  "), so runs start without asking";
        f.more.push_back(
            "Should the desktop no longer honour it (withdrawn, or forgotten since a new "
            "log-in), a run from the window asks again and a command-line run ends at once.");
    } else {
        f.value = "not given yet (no restore token in " + file +
                  "): the first run started from the window asks in the desktop's dialog; a "
                  "command-line run ends at once until then";
        f.more.push_back(PortalPermissionHelp(QString::fromStdString(program)).toStdString());
    }
    return f;
}

// Repeating through the portal: what the session bus must serve.
CheckItem PortalRepeating(const WaylandCheckFacts& c) {
    const std::string& name = c.desktop.name;
    const std::string package = PortalPackage(name);
    const std::string install = package.empty() ? "" : "sudo apt install " + package;
    CheckItem i{kAbilityRepeating, false, "", ""};
    const PortalFacts& p = *c.portal;
    if (!p.busReached) {
        i.detail = "the desktop portal is on the session bus, which cannot be reached (" +
                   p.busError.toStdString() + ").";
    } else if (!p.remoteDesktopVersion) {
        i.detail =
            "the session bus has no desktop portal serving the remote desktop "
            "(org.freedesktop.portal.RemoteDesktop).";
        i.fix = install;
    } else if ((p.deviceTypes & (kPortalKeyboard | kPortalPointer)) !=
               (kPortalKeyboard | kPortalPointer)) {
        i.detail =
            "the desktop portal's remote desktop offers no keyboard and pointer "
            "(AvailableDeviceTypes " +
            std::to_string(p.deviceTypes) + ").";
    } else if (!p.screenCastVersion) {
        i.detail =
            "the desktop portal has no screen cast (org.freedesktop.portal.ScreenCast), "
            "on which the pointer is placed.";
        i.fix = install;
    } else {
        i.available = true;
        i.detail = "through the " + std::string(c.desktop.driver->name) + " (RemoteDesktop " +
                   std::to_string(p.remoteDesktopVersion) + ", ScreenCast " +
                   std::to_string(p.screenCastVersion) + "), once the desktop allows it";
    }
    return i;
}

CheckItem Hotkeys(const WaylandCheckFacts& c) {
    const std::string& name = c.desktop.name;
    if (!c.hotkeys.empty()) return {"Hotkeys", true, c.hotkeys, ""};
    if (c.portal && c.portal->busReached && !c.portal->globalShortcutsVersion)
        return {"Hotkeys", false,
                name +
                    " gives programs no hotkeys: its desktop portal has no global shortcuts "
                    "(org.freedesktop.portal.GlobalShortcuts).",
                ""};
    return {"Hotkeys", false, name + " gives these programs no hotkeys.", ""};
}

}  // namespace

BackendCheck WaylandBackendCheck(const WaylandCheckFacts& c, bool inUse) {
    const WaylandDesktop& d = c.desktop;
    BackendCheck b;
    b.backend = d.session ? "Wayland (" + d.name + ")" : std::string("Wayland");
    b.inUse = inUse;
    if (!d.reachable) {
        for (const char* ability : {kAbilityRecording, kAbilityRepeating})
            b.items.push_back({ability, false, d.missing + ".", ""});
        return b;
    }
    b.facts.push_back(DriverFact(d));
    const bool portal = IsPortal(d.driver) && c.portal;
    if (portal) b.facts.push_back(PermissionFact(*c.portal, c.program));

    b.items.push_back(
        {kAbilityRecording, false, d.name + " lets no program watch the desktop's input.", ""});
    if (portal)
        b.items.push_back(PortalRepeating(c));
    else if (d.driver)
        b.items.push_back(
            {kAbilityRepeating, true, std::string("through the ") + d.driver->name, ""});
    else
        b.items.push_back({kAbilityRepeating, false,
                           "no way to repeat works on " + d.name + ": " + d.missing + ".", ""});
    b.items.push_back(Hotkeys(c));
    if (!c.pointer.empty())
        b.items.push_back({"Reading the pointer", true, c.pointer, ""});
    else
        b.items.push_back({"Reading the pointer", false,
                           d.name + " tells no program where the pointer is: the place it was last "
                                    "put at is used.",
                           ""});
    b.items.push_back(
        {"Hand-move detection", false, d.name + " tells no program of the pointer's motion.", ""});
    return b;
}

WaylandCheckFacts ProbeWaylandCheckFacts(const std::string& program, bool askBus) {
    WaylandCheckFacts c;
    c.desktop = ProbeWaylandDesktop();
    c.program = program;
    if (const WaylandHotkeyKind* hotkeys = ChooseWaylandHotkeys()) c.hotkeys = hotkeys->how;
    const bool kde = c.desktop.name == "KDE" || c.desktop.name == "KDE Plasma";
    if (askBus && (IsPortal(c.desktop.driver) || kde)) {
        // QtDBus dispatches through the application's object; a check runs
        // before the program makes one.
        std::optional<QCoreApplication> app;
        static int argc = 1;
        static char name[] = "velquin-check";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app.emplace(argc, argv);
        // A connection of its own, closed before the application object
        // goes: none of its messages is then read after it.
        const QString connection = QStringLiteral("velquin-check");
        {
            const QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
            if (kde && KWinCursor::Offered(bus))
                c.pointer =
                    "for a recording's start, through a script KWin runs for this program (the "
                    "place it was last put at otherwise)";
            if (IsPortal(c.desktop.driver)) {
                const QString tokenFile = PortalTokenFile(
                    ConfigFolder() + QStringLiteral("/Velquin/") + QString::fromStdString(program));
                c.portal = ReadPortalFacts(bus, tokenFile);
            }
        }
        QDBusConnection::disconnectFromBus(connection);
    }
    return c;
}
