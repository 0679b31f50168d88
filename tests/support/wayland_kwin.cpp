#include "tests/support/wayland_kwin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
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
    // Each window KWin shows goes to its log.
    if (!bus_.empty() &&
        !RunScript("for (const w of workspace.clientList()) print('velquin-window ' + w.pid);"
                   "workspace.clientAdded.connect(w => print('velquin-window ' + w.pid));")) {
        *reason = "KWin ran no script: " + Log();
        return false;
    }
    return true;
}

std::string HeadlessKWin::Log() const {
    std::ifstream log(process_.Folder() + "/kwin.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

bool HeadlessKWin::HasWindowOf(long long pid) const {
    return Log().find("js: velquin-window " + std::to_string(pid) + "\n") != std::string::npos;
}

std::string HeadlessKWin::FakeInputEntry(const std::string& name, const std::string& path) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + path +
           "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}

std::string HeadlessKWin::OwnExecutable() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::string HeadlessKWin::InstalledEntry(const std::string& program, const std::string& binFolder) {
    char tmpl[] = "/tmp/velquin-entry.XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const std::string work = tmpl;
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    const QStringList args = {
        "-DVELQUIN_ENTRY_SOURCE=" +
            q(VELQUIN_SOURCE_DIR "/resources/desktop/" + program + ".desktop"),
        "-DVELQUIN_ENTRY_PROGRAM=" + q(program),
        "-DVELQUIN_ENTRY_BINDIR=" + q(binFolder),
        "-DVELQUIN_ENTRY_DATADIR=" + q(work + "/share"),
        "-DVELQUIN_ENTRY_WORK=" + q(work),
        "-P",
        QStringLiteral(VELQUIN_SOURCE_DIR "/cmake/VelquinDesktopEntry.cmake")};
    std::string text;
    QProcess cmake;
    cmake.setStandardOutputFile(QProcess::nullDevice());
    cmake.start(QStringLiteral(VELQUIN_CMAKE_COMMAND), args);
    if (cmake.waitForFinished() && cmake.exitStatus() == QProcess::NormalExit &&
        cmake.exitCode() == 0) {
        std::ifstream in(work + "/share/applications/" + program + ".desktop");
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return text;
}

bool HeadlessKWin::RunScript(const std::string& script) const {
    if (bus_.empty()) return false;
    static int serial = 0;
    const std::string plugin = "velquin-test-script-" + std::to_string(++serial);
    const std::string file = process_.Folder() + "/" + plugin + ".js";
    std::ofstream(file) << script;
    const QString name = QStringLiteral("velquin-kwin-script");
    bool ran = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(bus_), name);
        const QString kwin = QStringLiteral("org.kde.KWin");
        QDBusMessage load = QDBusMessage::createMethodCall(kwin, QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"),
                                                           QStringLiteral("loadScript"));
        load << QString::fromStdString(file) << QString::fromStdString(plugin);
        const QDBusReply<int> id = bus.call(load);
        // The script's object: /N on KWin 5, /Scripting/ScriptN on KWin 6.
        // It reads its file and runs after run() has answered, so it stays
        // loaded.
        if (id.isValid() && id.value() >= 0) {
            for (const QString& path : {QStringLiteral("/%1").arg(id.value()),
                                        QStringLiteral("/Scripting/Script%1").arg(id.value())}) {
                QDBusMessage run = QDBusMessage::createMethodCall(
                    kwin, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
                if (bus.call(run).type() != QDBusMessage::ErrorMessage) {
                    ran = true;
                    break;
                }
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return ran;
}
