#include "tests/support/wayland_mutter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/wait.h"

namespace {

// Starts argv as a child that dies with this process; its standard error
// goes to errFd (or /dev/null when negative).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int errFd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void End(int* pid) {
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    if (!WaitUntil([&] { return waitpid(*pid, nullptr, WNOHANG) == *pid; }, Timeout::Normal)) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
    }
    *pid = 0;
}

std::string LastLine(const std::string& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

}  // namespace

bool HeadlessMutter::Start(const std::string& layout, std::string* reason) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "velquin-test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    char tmpl[] = "/tmp/velquin-mutter.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *reason = std::string("no temporary folder: ") + strerror(errno);
        return false;
    }
    folder_ = tmpl;
    const std::string run = folder_ + "/run";
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *reason = std::string("no pipe: ") + strerror(errno);
        return false;
    }
    pid_ = Spawn({"bash", VELQUIN_SOURCE_DIR "/tests/support/headless-mutter.sh", folder_,
                  VELQUIN_TEST_PORTAL, layout},
                 {}, errPipe[1]);
    close(errPipe[1]);
    // The script's complaints, until it hands over to the session's shell.
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) err.append(buf, size_t(n));
    close(errPipe[0]);
    bool ended = false;
    auto gone = [&] {
        if (!ended && waitpid(pid_, nullptr, WNOHANG) == pid_) ended = true;
        return ended;
    };
    address_ = QString::fromStdString("unix:path=" + run + "/bus");
    busName_ = QStringLiteral("velquin-mutter-%1").arg(QString::fromStdString(folder_));
    auto has = [&](const char* name) {
        QDBusConnection bus = Bus();
        return bus.isConnected() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
    };
    auto fail = [&](const std::string& why) {
        if (ended) pid_ = 0;
        *reason = err.empty() ? why : err;
        return false;
    };
    // mutter is ready once it serves its remote-desktop and screen-cast API.
    WaitUntil(
        [&] {
            return gone() ||
                   (std::filesystem::exists(run + "/wayland-0") &&
                    has("org.gnome.Mutter.ScreenCast") && has("org.gnome.Mutter.RemoteDesktop"));
        },
        Timeout::Slow);
    if (gone()) return fail("mutter ended: " + LastLine(run + "/mutter.log"));
    if (!has("org.gnome.Mutter.RemoteDesktop"))
        return fail("mutter does not serve its remote-desktop API: " +
                    LastLine(run + "/mutter.log"));
    display_ = run + "/wayland-0";
    if (!has("org.freedesktop.portal.Desktop"))
        return fail("the test portal did not start: " + LastLine(run + "/portal.log"));
    return true;
}

HeadlessMutter::~HeadlessMutter() {
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    End(&pid_);
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

QDBusConnection HeadlessMutter::Bus() const {
    QDBusConnection bus(busName_);
    if (bus.isConnected()) return bus;
    QDBusConnection::disconnectFromBus(busName_);
    return QDBusConnection::connectToBus(address_, busName_);
}

QDBusMessage HeadlessMutter::Control(const QString& method, const QVariantList& args) const {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                       "/org/freedesktop/portal/desktop",
                                                       "org.velquin.TestPortal", method);
    call.setArguments(args);
    return Bus().call(call);
}

void HeadlessMutter::SetAnswer(const QString& answer) {
    Control("SetAnswer", {answer});
}

void HeadlessMutter::Withdraw() {
    Control("Withdraw", {});
}

void HeadlessMutter::RejectUnknownTokens(bool reject) {
    Control("RejectUnknownTokens", {reject});
}

unsigned HeadlessMutter::Asks() const {
    return Control("Asks", {}).arguments().value(0).toUInt();
}
