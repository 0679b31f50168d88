#include "tests/support/wayland_session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    // The script's sway keeps no copy of these pipes: it writes to its log.
    drain(outPipe[0], out);
    drain(errPipe[0], err);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    // sway outlives the script that starts it: as its subreaper this process
    // becomes its parent and can wait for its end.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> args = {"bash", VELQUIN_SOURCE_DIR "/tests/support/headless-sway.sh",
                                     folder_};
    args.insert(args.end(), modes.begin(), modes.end());
    std::string out, err;
    const int status = Run(args, &out, &err);
    if (status != 0) {
        *reason =
            err.empty() ? "headless-sway.sh ended with status " + std::to_string(status) : err;
        return false;
    }
    std::istringstream words(out);
    std::string word;
    while (words >> word) {
        if (word.rfind("WAYLAND_DISPLAY=", 0) == 0) display_ = word.substr(16);
        if (word.rfind("PID=", 0) == 0) pid_ = atoi(word.c_str() + 4);
    }
    if (display_.empty() || pid_ <= 0) {
        *reason = "headless-sway.sh said: " + out;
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

int HeadlessSway::Message(const std::vector<std::string>& args) const {
    const std::string run = std::filesystem::path(display_).parent_path().string();
    glob_t g{};
    std::string socket;
    if (glob((run + "/sway-ipc.*.sock").c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        socket = g.gl_pathv[0];
    globfree(&g);
    std::vector<std::string> cmd = {"swaymsg", "-s", socket};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out, err;
    return Run(cmd, &out, &err);
}
