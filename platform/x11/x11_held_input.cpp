#include "platform/x11/x11_held_input.h"

#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

void ReleaseHeldInputX11() {
    Display* display = OpenConnection();
    if (!display) return;

    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int keycode = 8; keycode < 256; ++keycode)
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            XTestFakeKeyEvent(display, unsigned(keycode), False, CurrentTime);

    // The pointer's state names logical buttons; XTest presses physical
    // ones, which the pointer mapping turns into logical ones.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    unsigned char map[256] = {};
    const int buttons = XGetPointerMapping(display, map, sizeof map);
    for (unsigned logical = 1; logical <= 5; ++logical) {
        if (!(mask & (Button1Mask << (logical - 1)))) continue;
        unsigned physical = logical;
        for (int i = 0; i < buttons; ++i)
            if (map[i] == logical) physical = unsigned(i + 1);
        XTestFakeButtonEvent(display, physical, False, CurrentTime);
    }
    XSync(display, False);
    CloseConnection(display);
}
