#include "tests/support/wayland_session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <glob.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/wait.h"

namespace {

// Runs argv, returns its exit status and what it printed on standard output
// (standard error goes to *err).
int Run(const std::vector<std::string>& args, std::string* out, std::string* err) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    auto drain = [](int fd, std::string* to) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0 && to) to->append(buf, size_t(n));
        close(fd);
    };
    drain(outPipe[0], out);
    drain(errPipe[0], err);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

// The wayland-N socket and whether the IPC socket is there too.
std::string ReadySocket(const std::string& run) {
    std::string display;
    bool ipc = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(run, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_socket(ec)) continue;
        if (name.rfind("wayland-", 0) == 0) display = entry.path().string();
        if (name.rfind("sway-ipc.", 0) == 0) ipc = true;
    }
    return ipc ? display : std::string();
}

}  // namespace

bool HeadlessSway::Start(const std::vector<std::string>& modes, std::string* reason) {
    // A folder sway's user can reach: the test's own temporary root is
    // private to the user running the test.
    char tmpl[] = "/tmp/velquin-sway.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *reason = std::string("no temporary folder: ") + strerror(errno);
        return false;
    }
    folder_ = tmpl;
    std::vector<std::string> args = {"bash", VELQUIN_SOURCE_DIR "/tests/support/headless-sway.sh",
                                     folder_};
    args.insert(args.end(), modes.begin(), modes.end());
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
        // sway ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errPipe[1], 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    // The script's complaints, until sway takes its place (its output goes
    // to its log) or it ends.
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
    int status = 0;
    bool ended = false;
    WaitUntil(
        [&] {
            if (waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
            return ended || !ReadySocket(folder_ + "/run").empty();
        },
        Timeout::Slow);
    if (ended) {
        pid_ = 0;
        if (err.empty()) {
            std::ifstream log(folder_ + "/sway.log");
            std::string line, last;
            while (std::getline(log, line)) last = line;
            err = "sway ended: " + last;
        }
        *reason = err;
        return false;
    }
    display_ = ReadySocket(folder_ + "/run");
    if (display_.empty()) {
        *reason = "sway did not open its sockets";
        return false;
    }
    return true;
}

HeadlessSway::~HeadlessSway() {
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

std::string HeadlessSway::IpcSocket() const {
    const std::string run = std::filesystem::path(display_).parent_path().string();
    glob_t g{};
    std::string socket;
    if (glob((run + "/sway-ipc.*.sock").c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        socket = g.gl_pathv[0];
    globfree(&g);
    return socket;
}

int HeadlessSway::Message(const std::vector<std::string>& args) const {
    std::vector<std::string> cmd = {"swaymsg", "-s", IpcSocket()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out, err;
    return Run(cmd, &out, &err);
}
