#include "tests/support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

// A property of CARD32/WINDOW items; empty when missing.
std::vector<unsigned long> LongProperty(Display* dpy, Window w, const char* name) {
    std::vector<unsigned long> values;
    Atom atom = XInternAtom(dpy, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

}  // namespace

bool XWindows::Ping(unsigned long window, Timeout timeout) {
    // A connection of its own sees the answer, which goes to the root.
    if (!dpy_) return false;
    Display* dpy = XOpenDisplay(DisplayString(dpy_));
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    // Qt answers with StructureNotify on the root; others with SubstructureNotify.
    XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    static long serial = 1000;
    const long stamp = ++serial;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(ping);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = long(window);
    XSendEvent(dpy, window, False, NoEventMask, &e);
    XFlush(dpy);
    const bool answered = WaitUntil(
        [&] {
            while (XPending(dpy) > 0) {
                XEvent in;
                XNextEvent(dpy, &in);
                if (in.type == ClientMessage && in.xclient.message_type == protocols &&
                    Atom(in.xclient.data.l[0]) == ping && in.xclient.data.l[1] == stamp)
                    return true;
            }
            return false;
        },
        timeout);
    XCloseDisplay(dpy);
    return answered;
}

XWindows::XWindows(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    dpy_ = XOpenDisplay(displayName.isEmpty() ? nullptr : name.constData());
}

XWindows::~XWindows() {
    if (dpy_) XCloseDisplay(dpy_);
}

unsigned long XWindows::WindowOfPid(long long pid) {
    for (unsigned long w : WindowsOfPid(pid)) {
        if (IsMapped(w)) return w;
    }
    return 0;
}

std::vector<unsigned long> XWindows::WindowsOfPid(long long pid) {
    std::vector<unsigned long> found;
    if (!dpy_) return found;
    const Window root = DefaultRootWindow(dpy_);
    std::vector<unsigned long> clients = LongProperty(dpy_, root, "_NET_CLIENT_LIST");
    if (clients.empty()) {
        Window r = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy_, root, &r, &parent, &children, &n)) {
            clients.assign(children, children + n);
            if (children) XFree(children);
        }
    }
    for (unsigned long w : clients) {
        const std::vector<unsigned long> p = LongProperty(dpy_, w, "_NET_WM_PID");
        if (!p.empty() && static_cast<long long>(p[0]) == pid) found.push_back(w);
    }
    return found;
}

std::vector<unsigned long> XWindows::MappedWindowsOfPid(long long pid) {
    std::vector<unsigned long> mapped;
    for (unsigned long w : WindowsOfPid(pid)) {
        if (IsMapped(w)) mapped.push_back(w);
    }
    return mapped;
}

unsigned long XWindows::WaitForWindowOfPid(long long pid,
                                           const std::function<bool(unsigned long)>& pred,
                                           Timeout timeout) {
    unsigned long found = 0;
    WaitUntil(
        [&] {
            for (unsigned long w : MappedWindowsOfPid(pid)) {
                if (pred(w)) found = w;
            }
            return found != 0;
        },
        timeout);
    return found;
}

QString XWindows::Title(unsigned long window) {
    if (!dpy_) return QString();
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, "_NET_WM_NAME", False), 0, 4096, False,
                           utf8, &type, &format, &count, &after, &data) == Success &&
        data && type == utf8 && format == 8) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    } else {
        XTextProperty text{};
        if (XGetWMName(dpy_, window, &text) && text.value) {
            title =
                QString::fromLatin1(reinterpret_cast<const char*>(text.value), int(text.nitems));
            XFree(text.value);
        }
    }
    if (data) XFree(data);
    return title;
}

bool XWindows::IsMapped(unsigned long window) {
    XWindowAttributes attrs{};
    if (!dpy_ || !XGetWindowAttributes(dpy_, window, &attrs)) return false;
    return attrs.map_state == IsViewable;
}

QRect XWindows::Geometry(unsigned long window) {
    XWindowAttributes attrs{};
    if (!dpy_ || !XGetWindowAttributes(dpy_, window, &attrs)) return QRect();
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return QRect(x, y, attrs.width, attrs.height);
}

bool XWindows::IsIconic(unsigned long window) {
    if (!dpy_) return false;
    const std::vector<unsigned long> state = LongProperty(dpy_, window, "WM_STATE");
    return !state.empty() && state[0] == IconicState;
}

unsigned long XWindows::RootWindowProperty(const char* name, bool last) {
    if (!dpy_) return 0;
    const std::vector<unsigned long> v = LongProperty(dpy_, DefaultRootWindow(dpy_), name);
    if (v.empty()) return 0;
    return last ? v.back() : v.front();
}

unsigned long XWindows::ActiveWindow() {
    return RootWindowProperty("_NET_ACTIVE_WINDOW", false);
}

unsigned long XWindows::TopClient() {
    return RootWindowProperty("_NET_CLIENT_LIST_STACKING", true);
}

void XWindows::Iconify(unsigned long window) {
    if (!dpy_) return;
    XIconifyWindow(dpy_, window, DefaultScreen(dpy_));
    XFlush(dpy_);
}

void XWindows::Close(unsigned long window) {
    if (!dpy_) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, window, False, NoEventMask, &ev);
    XFlush(dpy_);
}
