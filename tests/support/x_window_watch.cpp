#include "tests/support/x_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/x11_display.h"

namespace {

int errorsSeen = 0;
int CountError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

// Runs fn with X errors counted instead of ending the process; true when
// none occurred.
template <typename Fn>
bool WithoutErrors(Display* display, Fn fn) {
    XSync(display, False);
    errorsSeen = 0;
    auto old = XSetErrorHandler(CountError);
    fn();
    XSync(display, False);
    XSetErrorHandler(old);
    return errorsSeen == 0;
}

QString Title(Display* display, Window w) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data && n > 0)
        title = QString::fromUtf8(reinterpret_cast<char*>(data), int(n));
    if (data) XFree(data);
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) && name) title = QString::fromLocal8Bit(name);
        if (name) XFree(name);
    }
    return title;
}

}  // namespace

XWindowWatcher::XWindowWatcher() {
    InitX11Threads();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

XWindowWatcher::~XWindowWatcher() {
    if (display_) XCloseDisplay(display_);
}

void XWindowWatcher::Poll() {
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        Window w = 0;
        if (ev.type == ReparentNotify && ev.xreparent.parent != root) w = ev.xreparent.window;
        if (ev.type == MapNotify && ev.xmap.event == root && ev.xmap.override_redirect)
            w = ev.xmap.window;
        if (!w) continue;
        MappedWindow m;
        m.id = w;
        WithoutErrors(display_, [&] {
            m.title = Title(display_, w);
            XWindowAttributes attrs{};
            if (XGetWindowAttributes(display_, w, &attrs)) {
                m.width = attrs.width;
                m.height = attrs.height;
            }
            Window owner = 0;
            m.transient = XGetTransientForHint(display_, w, &owner) && owner != 0;
        });
        windows_.push_back(m);
    }
}

std::vector<MappedWindow> XWindowWatcher::Windows() {
    Poll();
    return windows_;
}

bool XWindowWatcher::WaitFor(const std::function<bool(const MappedWindow&)>& pred, Timeout timeout,
                             MappedWindow* found) {
    size_t checked = 0;  // each window is offered to pred once
    return WaitUntil(
        [&] {
            Poll();
            for (; checked < windows_.size(); ++checked) {
                if (pred(windows_[checked])) {
                    if (found) *found = windows_[checked];
                    return true;
                }
            }
            return false;
        },
        timeout);
}

bool XWindowWatcher::StillMapped(unsigned long id) {
    if (!display_) return false;
    XWindowAttributes attrs{};
    bool viewable = false;
    WithoutErrors(display_, [&] {
        if (XGetWindowAttributes(display_, Window(id), &attrs))
            viewable = attrs.map_state == IsViewable;
    });
    return viewable;
}

bool KeyComboGrabbed(Display* display, unsigned keysym, unsigned modifiers) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (!code) return false;
    const Window root = DefaultRootWindow(display);
    // A grab of ours succeeds only while nobody else holds the combination.
    const bool free = WithoutErrors(display, [&] {
        XGrabKey(display, code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (free) {
        XUngrabKey(display, code, modifiers, root);
        XSync(display, False);
    }
    return !free;
}
