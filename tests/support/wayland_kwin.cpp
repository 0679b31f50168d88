#include "tests/support/wayland_kwin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/wayland/wayland_wire.h"
#include "tests/support/wait.h"

namespace {

// Whether the bus at address has a name's owner, on a connection of its
// own that goes again at once.
bool BusHas(const std::string& address, const char* name) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "velquin-test";
        static char* argv[] = {arg0, nullptr};
        new QCoreApplication(argc, argv);
    }
    const QString connection = QStringLiteral("velquin-kwin-probe");
    bool has = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(address), connection);
        has = bus.isConnected() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
    }
    QDBusConnection::disconnectFromBus(connection);
    return has;
}

}  // namespace

bool HeadlessKWin::Start(const Options& options, std::string* reason) {
    if (!process_.MakeFolder("velquin-kwin", reason)) return false;
    const std::string folder = process_.Folder();
    std::error_code ec;
    std::filesystem::create_directories(folder + "/data/applications", ec);
    std::filesystem::create_directories(folder + "/config", ec);
    for (const auto& [name, text] : options.entries)
        std::ofstream(folder + "/data/applications/" + name) << text;
    for (const auto& [name, text] : options.config)
        std::ofstream(folder + "/config/" + name) << text;

    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string socket = folder + "/run/wayland-0";
    const std::string bus = options.globalShortcuts ? "unix:path=" + folder + "/run/bus" : "";
    std::string why;
    // Ready once a client is shown every output (KWin opens its socket
    // before its outputs are made), and with global shortcuts once KWin
    // serves them.
    auto ready = [&] {
        if (!std::filesystem::exists(socket, ec)) return false;
        WaylandWire wire;
        if (!wire.Open(socket.c_str(), {}, &why) ||
            wire.Screen().outputs.size() != size_t(options.outputs))
            return false;
        if (bus.empty() || BusHas(bus, "org.kde.kglobalaccel")) return true;
        why = "KWin does not serve org.kde.kglobalaccel";
        return false;
    };
    if (!process_.Start(
            VELQUIN_SOURCE_DIR "/tests/support/headless-kwin.sh",
            {size, std::to_string(options.outputs), options.layout,
             options.globalShortcuts ? "shortcuts" : "none"},
            ready,
            [&](bool ended) {
                return ended ? "kwin_wayland ended: " + Log() : "kwin_wayland is not ready: " + why;
            },
            reason))
        return false;
    display_ = socket;
    bus_ = bus;
    return true;
}

std::string HeadlessKWin::Log() const {
    std::ifstream log(process_.Folder() + "/kwin.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

std::string HeadlessKWin::FakeInputEntry(const std::string& name, const std::string& path) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + path +
           "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}

std::string HeadlessKWin::OwnExecutable() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}
