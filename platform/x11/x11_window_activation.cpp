#include "platform/x11/x11_window_activation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/x11_display.h"

namespace {

// Whether the window manager names the atom in _NET_SUPPORTED.
bool Supported(Display* dpy, Atom atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
        !data) {
        return false;
    }
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == atom;
    }
    XFree(data);
    return found;
}

}  // namespace

bool X11ActivateWindowForUser(quintptr windowId) {
    Display* dpy = ThreadDisplay();
    if (!dpy) return false;
    const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    if (!Supported(dpy, active)) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(windowId);
    e.xclient.message_type = active;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // source: a pager, acting for the user
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = None;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
    return true;
}
