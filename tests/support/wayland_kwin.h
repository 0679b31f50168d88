#pragma once

#include <string>
#include <vector>

// KWin on a virtual framebuffer of one test's own
// (tests/support/headless-kwin.sh), with private runtime, configuration and
// data folders: this process's child, ended with the object, and by the
// kernel when the test itself is killed.
class HeadlessKWin {
  public:
    struct Options {
        int width = 1280, height = 800;
        int outputs = 1;            // placed left to right
        std::string layout = "us";  // the keyboard layout KWin is configured with
        // Desktop entries installed before KWin starts, as file name and text.
        std::vector<std::pair<std::string, std::string>> entries;
    };

    // False with *reason set when KWin cannot be started on this machine (not
    // installed, it failed, no outputs came).
    bool Start(const Options& options, std::string* reason);
    ~HeadlessKWin();

    // The socket path clients connect to.
    const std::string& Display() const { return display_; }
    // The KWin log so far, for a failing test's message.
    std::string Log() const;

    // A desktop entry granting KWin's fake input to the executable at path,
    // as the programs' installed entries do.
    static std::string FakeInputEntry(const std::string& name, const std::string& path);
    // This process's executable.
    static std::string OwnExecutable();

  private:
    std::string folder_;
    std::string display_;
    int pid_ = 0;
};
