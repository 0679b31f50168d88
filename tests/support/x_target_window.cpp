#include "tests/support/x_target_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

XTargetWindow::XTargetWindow(int x, int y, int width, int height)
    : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width),
                            unsigned(height), 0, 0, WhitePixel(display_, DefaultScreen(display_)));
    XStoreName(display_, window_, "target");
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, window_, &hints);
    XMapWindow(display_, window_);
    XSync(display_, False);
}

XTargetWindow::~XTargetWindow() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void XTargetWindow::TakeFocus() {
    if (!display_) return;
    XSelectInput(display_, window_, KeyPressMask);
    XRaiseWindow(display_, window_);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
}

int XTargetWindow::KeyPressesOf(unsigned keycode) {
    if (!display_) return 0;
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == KeyPress && e.xkey.window == window_) ++presses_[e.xkey.keycode & 0xFF];
    }
    return presses_[keycode & 0xFF];
}
