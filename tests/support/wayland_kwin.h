#pragma once

#include <string>
#include <vector>

#include "tests/support/wayland_compositor.h"

// KWin on a virtual framebuffer of one test's own
// (tests/support/headless-kwin.sh), with private runtime, configuration and
// data folders: this process's child, ended with the object, and by the
// kernel when the test itself is killed. With global shortcuts it has a
// session bus of its own, on which KWin serves KDE's global shortcuts
// (org.kde.kglobalaccel) and its scripting, as in a Plasma session.
class HeadlessKWin {
  public:
    struct Options {
        int width = 1280, height = 800;
        int outputs = 1;            // placed left to right
        std::string layout = "us";  // the keyboard layout KWin is configured with
        // Desktop entries installed before KWin starts, as file name and text.
        std::vector<std::pair<std::string, std::string>> entries;
        // Files of KWin's configuration folder written before it starts
        // (the user's kglobalshortcutsrc), as file name and text.
        std::vector<std::pair<std::string, std::string>> config;
        bool globalShortcuts = false;
    };

    // False with *reason set when KWin cannot be started on this machine (not
    // installed, it failed, no outputs came).
    bool Start(const Options& options, std::string* reason);

    // The socket path clients connect to.
    const std::string& Display() const { return display_; }
    // The session bus's address ("unix:path=..."); empty without global
    // shortcuts.
    const std::string& BusAddress() const { return bus_; }
    // The KWin log so far, for a failing test's message.
    std::string Log() const;

    // Runs a KWin script (JavaScript, KWin's scripting API) once, as
    // kdotool does: loaded over the bus from a file and run; it runs soon
    // after. Needs global shortcuts (the bus). False when KWin refused it.
    bool RunScript(const std::string& script) const;

    // Whether KWin has shown a window of the process pid (with global
    // shortcuts; a script of KWin's watches the windows from the start).
    bool HasWindowOf(long long pid) const;

    // A desktop entry granting KWin's fake input to the executable at path,
    // as the programs' installed entries do.
    static std::string FakeInputEntry(const std::string& name, const std::string& path);
    // The entry the install writes for program (resources/desktop/, by
    // cmake/VelquinDesktopEntry.cmake) with the program installed in
    // binFolder; empty when it could not be made.
    static std::string InstalledEntry(const std::string& program, const std::string& binFolder);
    // This process's executable.
    static std::string OwnExecutable();

  private:
    CompositorProcess process_;
    std::string display_;
    std::string bus_;
};
