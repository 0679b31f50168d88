#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace {

struct ThreadConnection {
    Display* display = nullptr;
    bool tried = false;
    ~ThreadConnection() {
        if (display) XCloseDisplay(display);
    }
};

}  // namespace

void InitX11Threads() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

Display* ThreadDisplay() {
    thread_local ThreadConnection conn;
    if (!conn.tried) {
        conn.tried = true;
        InitX11Threads();
        conn.display = XOpenDisplay(nullptr);
        // The extension's per-display bookkeeping in libXext is shared by all
        // threads: taking it on here, when the connection opens, keeps it
        // from being set up later while another thread closes its own
        // connection (seen to corrupt the heap when a stopped run's player
        // thread ended just as the first key release was injected).
        int event = 0, error = 0, major = 0, minor = 0;
        if (conn.display) XTestQueryExtension(conn.display, &event, &error, &major, &minor);
    }
    return conn.display;
}
