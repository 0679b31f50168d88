#pragma once

#include <QRect>
#include <QString>

#include "tests/support/wait.h"

#include <functional>
#include <vector>

// Looks at the top-level windows of a display the way a pager or xprop does:
// through the window manager's client lists and the windows' properties.
// Opens a connection of its own (to $DISPLAY, or to the display named).
class XWindows {
  public:
    explicit XWindows(const QString& displayName = QString());
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool ok() const { return dpy_ != nullptr; }

    // The first top-level client window whose _NET_WM_PID is pid (from
    // _NET_CLIENT_LIST, or the root's children when no window manager
    // runs); 0 when none.
    unsigned long WindowOfPid(long long pid);

    // The top-level client windows of pid, in _NET_CLIENT_LIST order.
    std::vector<unsigned long> WindowsOfPid(long long pid);
    // The mapped ones among them.
    std::vector<unsigned long> MappedWindowsOfPid(long long pid);
    // Waits for a mapped window of pid that pred accepts (the last such in
    // _NET_CLIENT_LIST order); 0 on time-out.
    unsigned long WaitForWindowOfPid(long long pid, const std::function<bool(unsigned long)>& pred,
                                     Timeout timeout);
    // The title as the window manager shows it: _NET_WM_NAME, else WM_NAME.
    QString Title(unsigned long window);

    bool IsMapped(unsigned long window);
    // Where the window is, in root coordinates, and its size.
    QRect Geometry(unsigned long window);
    // WM_STATE is IconicState.
    bool IsIconic(unsigned long window);
    // _NET_ACTIVE_WINDOW of the root.
    unsigned long ActiveWindow();
    // Pings the window's program (_NET_WM_PING) and waits for its answer:
    // once it comes, the program has handled every event the server sent
    // it before, its window's mapping and what it asks for then included.
    bool Ping(unsigned long window, Timeout timeout);
    // The client on top of _NET_CLIENT_LIST_STACKING.
    unsigned long TopClient();

    // Asks the window manager to minimise the window, as its title-bar
    // button would.
    void Iconify(unsigned long window);
    // Sends WM_DELETE_WINDOW, as the window's close button would.
    void Close(unsigned long window);

  private:
    unsigned long RootWindowProperty(const char* name, bool last);

    struct _XDisplay* dpy_ = nullptr;
};
