#include "tests/support/x_map_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include "platform/clock.h"
#include "platform/x11/x11_display.h"

namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;  // a window that went before its pid was read
}

int64_t WindowPid(Display* display, Window w) {
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    int64_t pid = -1;
    auto old = XSetErrorHandler(IgnoreError);
    if (XGetWindowProperty(display, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data && n == 1 && format == 32) {
        pid = int64_t(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    XSync(display, False);
    XSetErrorHandler(old);
    return pid;
}

}  // namespace

XMapWatch::XMapWatch() {
    InitX11Threads();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

XMapWatch::~XMapWatch() {
    if (display_) XCloseDisplay(display_);
}

int64_t XMapWatch::WaitForMap(int64_t pid, Timeout timeout) {
    if (!display_) return -1;
    const int64_t until = MonotonicUs() + int64_t(TimeoutMs(timeout)) * 1000;
    const Window root = DefaultRootWindow(display_);
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent ev;
            XNextEvent(display_, &ev);
            if (ev.type != MapNotify || ev.xmap.event != root) continue;
            const int64_t at = MonotonicUs();
            if (WindowPid(display_, ev.xmap.window) == pid) return at;
        }
        const int64_t left = until - MonotonicUs();
        if (left <= 0) return -1;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, int(left / 1000) + 1);
    }
}
