#include "platform/x11/x11_extensions.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

XInputSupport CheckXInputSupport() {
    XInputSupport result;
    const char* name = std::getenv("DISPLAY");
    result.displayName = QString::fromLocal8Bit(name ? name : "");
    // A connection of its own, closed again at once. On xcb both questions
    // go out together and cost one round trip; an Xlib connection's own
    // set-up alone takes several, on the way to the first window.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return result;
    }
    result.displayOpened = true;
    const char* const extensions[] = {"XTEST", "RECORD"};
    xcb_query_extension_cookie_t asked[2];
    for (int i = 0; i < 2; ++i) {
        asked[i] =
            xcb_query_extension(connection, uint16_t(std::strlen(extensions[i])), extensions[i]);
    }
    for (int i = 0; i < 2; ++i) {
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(connection, asked[i], nullptr);
        if (!reply || !reply->present) result.missing << QString::fromLatin1(extensions[i]);
        std::free(reply);
    }
    xcb_disconnect(connection);
    return result;
}
