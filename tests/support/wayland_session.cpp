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
    if (!process_.MakeFolder("velquin-sway", reason)) return false;
    const std::string run = process_.Folder() + "/run";
    if (!process_.Start(
            VELQUIN_SOURCE_DIR "/tests/support/headless-sway.sh", modes,
            [&] { return !ReadySocket(run).empty(); },
            [&](bool ended) {
                return ended ? "sway ended: " + process_.LastLine("sway.log")
                             : std::string("sway did not open its sockets");
            },
            reason))
        return false;
    display_ = ReadySocket(run);
    return true;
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
