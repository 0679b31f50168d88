#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "tests/support/wait.h"

typedef struct _XDisplay Display;

// Watches top-level windows appear on the X display, for end-to-end tests
// of what a program shows. A window managed by the window manager is seen
// when it is reparented into its frame (which happens when it is first
// mapped); an unmanaged one when it is mapped on the root. Each is taken
// with its title and size at that moment.
struct MappedWindow {
    unsigned long id = 0;
    QString title;
    int width = 0;
    int height = 0;
    bool transient = false;  // WM_TRANSIENT_FOR set: a dialog of another window
};

class XWindowWatcher {
  public:
    XWindowWatcher();  // watching starts here
    ~XWindowWatcher();
    XWindowWatcher(const XWindowWatcher&) = delete;
    XWindowWatcher& operator=(const XWindowWatcher&) = delete;

    bool Ok() const { return display_ != nullptr; }

    // Every window seen so far, in order.
    std::vector<MappedWindow> Windows();
    // Waits for a window that pred accepts; returns it.
    bool WaitFor(const std::function<bool(const MappedWindow&)>& pred, Timeout timeout,
                 MappedWindow* found = nullptr);
    // Whether the window is still mapped (viewable) now.
    bool StillMapped(unsigned long id);

  private:
    void Poll();
    Display* display_ = nullptr;
    std::vector<MappedWindow> windows_;
};

// True when a client holds a key grab on the root window for the keysym with
// exactly these modifiers (X modifier masks), as a registered hotkey does.
bool KeyComboGrabbed(Display* display, unsigned keysym, unsigned modifiers);
