#pragma once

#include <string>
#include <vector>

#include "tests/support/wayland_compositor.h"

// A headless sway of one test's own (tests/support/headless-sway.sh), with a
// private runtime folder: this process's child, ended with the object, and by
// the kernel when the test itself is killed. Started by root it runs as the
// unprivileged user tools/install-deps.sh creates.
class HeadlessSway {
  public:
    // modes: one per output, "1280x800" or "800x600@2" (scale 2), placed left
    // to right. False with *reason set when sway cannot be started on this
    // machine (not installed, no user to run it as, it failed).
    bool Start(const std::vector<std::string>& modes, std::string* reason);

    // The socket path clients connect to.
    const std::string& Display() const { return display_; }
    // The path of sway's IPC socket.
    std::string IpcSocket() const;
    // Runs swaymsg with the arguments against this sway; its exit status.
    int Message(const std::vector<std::string>& args) const;

  private:
    CompositorProcess process_;
    std::string display_;
};
