#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace {

// libXext keeps process-wide lists of the connections that have used an
// extension, and frees a list, without a lock, when its last connection
// closes. One thread's connection closing while another thread's connection
// first took on an extension wrote into the freed list (a stopped run's
// player thread ending just as the run released the modifier keys corrupted
// the heap). Every connection therefore joins those lists when it opens and
// leaves them when it closes, both under this lock.
std::mutex g_connectionLock;

struct ThreadConnection {
    Display* display = nullptr;
    bool tried = false;
    ~ThreadConnection() { CloseConnection(display); }
};

}  // namespace

void InitX11Threads() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

Display* OpenConnection() {
    InitX11Threads();
    std::lock_guard<std::mutex> lock(g_connectionLock);
    Display* display = XOpenDisplay(nullptr);
    // XTest is used on every connection; asking for it here registers the
    // connection with libXext while the lock is held.
    int event = 0, error = 0, major = 0, minor = 0;
    if (display) XTestQueryExtension(display, &event, &error, &major, &minor);
    return display;
}

void CloseConnection(Display* display) {
    if (!display) return;
    std::lock_guard<std::mutex> lock(g_connectionLock);
    XCloseDisplay(display);
}

Display* ThreadDisplay() {
    thread_local ThreadConnection conn;
    if (!conn.tried) {
        conn.tried = true;
        conn.display = OpenConnection();
    }
    return conn.display;
}
