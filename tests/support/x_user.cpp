#include "tests/support/x_user.h"

#include <QProcess>
#include <QStringList>

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/x11_display.h"

XUser::XUser() {
    InitX11Threads();
    display_ = XOpenDisplay(nullptr);
}

XUser::~XUser() {
    if (display_) XCloseDisplay(display_);
}

void XUser::MoveTo(int x, int y) {
    if (!display_) return;
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

QPoint XUser::Cursor() {
    if (!display_) return {};
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return QPoint(rx, ry);
}

void XUser::Press(unsigned button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XUser::Release(unsigned button) {
    if (!display_) return;
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void XUser::Click(unsigned button) {
    Press(button);
    Release(button);
}

unsigned XUser::KeycodeOf(unsigned keysym) {
    return display_ ? XKeysymToKeycode(display_, keysym) : 0;
}

void XUser::Key(unsigned keysym, bool down) {
    if (!display_) return;
    KeyCode kc = XKeysymToKeycode(display_, keysym);
    if (!kc) return;
    XTestFakeKeyEvent(display_, kc, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void XUser::KeyDown(unsigned keysym) {
    Key(keysym, true);
}

void XUser::KeyUp(unsigned keysym) {
    Key(keysym, false);
}

void XUser::Tap(unsigned keysym, std::initializer_list<unsigned> modifiers) {
    for (unsigned m : modifiers) KeyDown(m);
    KeyDown(keysym);
    KeyUp(keysym);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) KeyUp(*it);
}

void XUser::SetButtonsSwapped(bool swapped) {
    if (!display_) return;
    unsigned char map[256];
    int n = XGetPointerMapping(display_, map, 256);
    if (n < 3) return;
    map[0] = swapped ? 3 : 1;
    map[2] = swapped ? 1 : 3;
    // The server refuses (MappingBusy) while a button is held; try a few times.
    for (int i = 0; i < 50 && XSetPointerMapping(display_, map, n) == MappingBusy; ++i) {
        XSync(display_, False);
    }
    XSync(display_, False);
}

unsigned XUser::KeycodeAt(const char* xkbName) {
    if (!display_) return 0;
    unsigned code = 0;
    XkbDescPtr xkb = XkbGetMap(display_, 0, XkbUseCoreKbd);
    if (xkb && XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success && xkb->names) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && !code; ++kc) {
            if (strncmp(xkb->names->keys[kc].name, xkbName, XkbKeyNameLength) == 0)
                code = unsigned(kc);
        }
    }
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    return code;
}

void XUser::KeycodeDown(unsigned keycode) {
    if (!display_ || !keycode) return;
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XSync(display_, False);
}

void XUser::KeycodeUp(unsigned keycode) {
    if (!display_ || !keycode) return;
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    XSync(display_, False);
}

bool XUser::SetLayout(const QString& layout, const QString& variant) {
    return QProcess::execute("setxkbmap", {"-layout", layout, "-variant", variant}) == 0;
}

std::vector<unsigned> XUser::KeysDown() {
    std::vector<unsigned> out;
    if (!display_) return out;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (unsigned kc = 0; kc < 256; ++kc)
        if (keys[kc / 8] & (1 << (kc % 8))) out.push_back(kc);
    return out;
}
