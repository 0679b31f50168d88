#include "tests/support/wayland_compositor.h"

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

CompositorProcess::~CompositorProcess() {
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

bool CompositorProcess::MakeFolder(const std::string& prefix, std::string* reason) {
    std::string tmpl = "/tmp/" + prefix + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        *reason = std::string("no temporary folder: ") + strerror(errno);
        return false;
    }
    folder_ = tmpl;
    return true;
}

bool CompositorProcess::Start(const std::string& script, const std::vector<std::string>& args,
                              const std::function<bool()>& ready,
                              const std::function<std::string(bool ended)>& notReady,
                              std::string* reason) {
    std::vector<std::string> all = {"bash", script, folder_};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *reason = std::string("no pipe: ") + strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The compositor ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errPipe[1], 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    // The script's complaints, until the compositor takes its place (its
    // output goes to its log) or it ends.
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
    bool ended = false;
    const bool ok = WaitUntil(
        [&] {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) ended = true;
            return ended || ready();
        },
        Timeout::Slow);
    if (ended || !ok) {
        if (ended) pid_ = 0;
        *reason = !err.empty() ? err : notReady(ended);
        return false;
    }
    return true;
}

std::string CompositorProcess::LastLine(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}
