#include "tests/support/wayland_kwin.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/wayland/wayland_wire.h"
#include "tests/support/wait.h"

bool HeadlessKWin::Start(const Options& options, std::string* reason) {
    char tmpl[] = "/tmp/velquin-kwin.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *reason = std::string("no temporary folder: ") + strerror(errno);
        return false;
    }
    folder_ = tmpl;
    std::error_code ec;
    std::filesystem::create_directories(folder_ + "/data/applications", ec);
    for (const auto& [name, text] : options.entries) {
        std::ofstream(folder_ + "/data/applications/" + name) << text;
    }

    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string outputs = std::to_string(options.outputs);
    std::vector<std::string> args = {"bash",  VELQUIN_SOURCE_DIR "/tests/support/headless-kwin.sh",
                                     folder_, size,
                                     outputs, options.layout};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *reason = std::string("no pipe: ") + strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // KWin ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errPipe[1], 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    // The script's complaints, until KWin takes its place (its output goes to
    // its log) or it ends.
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) err.append(buf, size_t(n));
    close(errPipe[0]);
    if (pid < 0) {
        *reason = std::string("no process: ") + strerror(errno);
        return false;
    }
    pid_ = pid;

    // Ready once a client is shown every output: KWin opens its socket
    // before its outputs are made.
    const std::string socket = folder_ + "/run/wayland-0";
    bool ended = false;
    std::string why;
    const bool ready = WaitUntil(
        [&] {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) ended = true;
            if (ended) return true;
            if (!std::filesystem::exists(socket, ec)) return false;
            WaylandWire wire;
            return wire.Open(socket.c_str(), {}, &why) &&
                   wire.Screen().outputs.size() == size_t(options.outputs);
        },
        Timeout::Slow);
    if (ended || !ready) {
        if (ended) pid_ = 0;
        *reason = !err.empty() ? err
                  : ended      ? "kwin_wayland ended: " + Log()
                               : "kwin_wayland showed no outputs: " + why;
        return false;
    }
    display_ = socket;
    return true;
}

HeadlessKWin::~HeadlessKWin() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, Timeout::Normal)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

std::string HeadlessKWin::Log() const {
    std::ifstream log(folder_ + "/kwin.log");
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
