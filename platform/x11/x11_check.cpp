#include "platform/x11/x11_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Xwayland announces an extension of its own.
constexpr const char* kExtensions[] = {"RECORD", "XTEST", "XInputExtension", "XWAYLAND"};
constexpr int kCount = 4;

std::string Lacks(const char* extension) {
    return std::string("the X server lacks the ") + extension +
           " extension (servers load it unless started with -extension " + extension + ").";
}

}  // namespace

BackendCheck X11BackendCheck(bool inUse) {
    BackendCheck b;
    b.backend = "X11";
    b.inUse = inUse;
    const char* display = std::getenv("DISPLAY");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const std::string why =
            display && *display ? "the X display \"" + std::string(display) + "\" cannot be opened."
                                : std::string("there is no X display (DISPLAY is not set).");
        for (const char* ability : {kAbilityRecording, kAbilityRepeating})
            b.items.push_back({ability, false, why, ""});
        return b;
    }
    bool present[kCount] = {};
    xcb_query_extension_cookie_t asked[kCount];
    for (int i = 0; i < kCount; ++i)
        asked[i] =
            xcb_query_extension(connection, uint16_t(std::strlen(kExtensions[i])), kExtensions[i]);
    for (int i = 0; i < kCount; ++i) {
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(connection, asked[i], nullptr);
        present[i] = reply && reply->present;
        std::free(reply);
    }
    xcb_disconnect(connection);
    const std::string on = "on \"" + std::string(display ? display : "") + "\"";
    auto item = [&](const char* ability, int extension, const std::string& how) {
        b.items.push_back({ability, present[extension],
                           present[extension] ? how : Lacks(kExtensions[extension]), ""});
    };
    // Xwayland hears only of the input that goes to its own windows.
    item(kAbilityRecording, 0,
         present[3] ? "only the input that goes to X11 windows " + on + " (Xwayland)"
                    : "every key and mouse event " + on + " (RECORD)");
    item(kAbilityRepeating, 1, "through XTEST " + on);
    b.items.push_back({"Hotkeys", true, "grabbed: the key does not reach the window in front", ""});
    b.items.push_back({"Reading the pointer", true, "asked of the X server at any time", ""});
    item("Hand-move detection", 2, "from XInput's raw motion");
    return b;
}
