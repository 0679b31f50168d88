#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>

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
    }
    return conn.display;
}
