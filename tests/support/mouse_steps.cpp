#include "tests/support/mouse_steps.h"

#include <X11/Xlib.h>

std::vector<MouseStep> MouseSteps(const std::vector<ObservedEvent>& events,
                                  uint32_t ObservedEvent::*time) {
    std::vector<MouseStep> out;
    int lastX = -1, lastY = -1;
    for (const ObservedEvent& e : events) {
        if (e.IsKey()) continue;
        if (e.type == ObservedEvent::kMotion && e.x == lastX && e.y == lastY) continue;
        lastX = e.x;
        lastY = e.y;
        out.push_back({int(e.type), e.detail, e.x, e.y, e.*time});
    }
    return out;
}

std::string DumpSteps(const std::vector<MouseStep>& steps) {
    std::string out;
    for (const MouseStep& s : steps)
        out += std::to_string(s.type) + "/" + std::to_string(s.button) + "@" + std::to_string(s.x) +
               "," + std::to_string(s.y) + " t" + std::to_string(s.timeMs - steps[0].timeMs) + "; ";
    return out;
}

unsigned ButtonsDownOnServer(Display* display) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
}
