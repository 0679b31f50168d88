#include "tests/support/x_hotkey_holder.h"

#include <X11/Xlib.h>

namespace {

bool g_refused = false;

int NoteRefusal(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) g_refused = true;
    return 0;
}

}  // namespace

XHotkeyHolder::XHotkeyHolder(std::initializer_list<std::pair<unsigned, unsigned long>> combos) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    XSync(display_, False);
    g_refused = false;
    XErrorHandler previous = XSetErrorHandler(NoteRefusal);
    for (const auto& [mods, keysym] : combos) {
        const KeyCode key = XKeysymToKeycode(display_, KeySym(keysym));
        for (unsigned lock :
             {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(display_, key, mods | lock, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    ok_ = !g_refused;
}

XHotkeyHolder::~XHotkeyHolder() {
    if (display_) XCloseDisplay(display_);
}

int XHotkeyHolder::PressesSeen() {
    if (!display_) return 0;
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == KeyPress) ++presses_;
    }
    return presses_;
}
