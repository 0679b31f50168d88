#include "platform/x11/x11_extensions.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/x11/x11_display.h"

XInputSupport CheckXInputSupport() {
    XInputSupport result;
    const char* name = std::getenv("DISPLAY");
    result.displayName = QString::fromLocal8Bit(name ? name : "");
    Display* dpy = ThreadDisplay();
    if (!dpy) return result;
    result.displayOpened = true;
    for (const char* ext : {"XTEST", "RECORD"}) {
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(dpy, ext, &opcode, &event, &error))
            result.missing << QString::fromLatin1(ext);
    }
    return result;
}
