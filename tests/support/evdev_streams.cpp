#include "tests/support/evdev_streams.h"

#include <cstdlib>
#include <sstream>

namespace {

ExpectedHookEvent M(uint32_t message, int x, int y, uint32_t t, int wheel = 0) {
    ExpectedHookEvent e;
    e.mouse = true;
    e.message = message;
    e.x = x;
    e.y = y;
    e.wheel = wheel;
    e.timeMs = t;
    return e;
}

ExpectedHookEvent K(uint32_t message, uint32_t vk, uint32_t t) {
    ExpectedHookEvent e;
    e.message = message;
    e.vk = vk;
    e.timeMs = t;
    return e;
}

}  // namespace

std::vector<std::optional<QPoint>> DesktopCursorAnswers() {
    return {QPoint(100, 100), QPoint(400, 300), std::nullopt};
}

std::vector<ExpectedHookEvent> ExpectedEvdevStream(const std::string& layout) {
    using namespace MouseMessage;
    using namespace KeyMessage;
    std::vector<ExpectedHookEvent> e{
        M(Move, 110, 105, 100), M(Move, 130, 105, 150), M(LeftDown, 400, 300, 200),
        M(LeftUp, 400, 300, 260), M(Move, 395, 303, 300), M(Wheel, 395, 303, 350, -120),
        M(Wheel, 395, 303, 380, 60),
        // Shift+H, then a key of its own, then AltGr (Alt on us) with Q, then
        // the key at the US place of Y.
        K(KeyDown, 0xA0, 500), K(KeyDown, 0x48, 520), K(KeyUp, 0x48, 560), K(KeyUp, 0xA0, 580)};
    if (layout == "us") {
        // I, with a held key's auto-repeat left out; Alt makes the keys system keys.
        e.push_back(K(KeyDown, 0x49, 600));
        e.push_back(K(KeyUp, 0x49, 640));
        e.push_back(K(SysKeyDown, 0xA5, 700));
        e.push_back(K(SysKeyDown, 0x51, 720));
        e.push_back(K(SysKeyUp, 0x51, 750));
        e.push_back(K(SysKeyUp, 0xA5, 780));
        e.push_back(K(KeyDown, 0x59, 800));
        e.push_back(K(KeyUp, 0x59, 840));
    } else {
        // ü is the US key at its place ([, 0xDB), as the X11 layouts have it;
        // AltGr is right Alt but no Alt; the key at Y's place is Z.
        e.push_back(K(KeyDown, 0xDB, 600));
        e.push_back(K(KeyUp, 0xDB, 640));
        e.push_back(K(KeyDown, 0xA5, 700));
        e.push_back(K(KeyDown, 0x51, 720));
        e.push_back(K(KeyUp, 0x51, 750));
        e.push_back(K(KeyUp, 0xA5, 780));
        e.push_back(K(KeyDown, 0x5A, 800));
        e.push_back(K(KeyUp, 0x5A, 840));
    }
    e.push_back(M(RightDown, 395, 303, 900));
    e.push_back(M(RightUp, 395, 303, 950));
    return e;
}

std::vector<ExpectedHookEvent> ExpectedEvdevStreamFrom(const std::string& layout, QPoint start) {
    using namespace MouseMessage;
    std::vector<ExpectedHookEvent> events = ExpectedEvdevStream(layout);
    const std::vector<std::optional<QPoint>> answers = DesktopCursorAnswers();
    // Each answer put the pointer where the desktop told it; without it the
    // pointer stays where the motion took it.
    QPoint shift = start - *answers[0];
    QPoint before = *answers[0];
    size_t next = 1;
    for (ExpectedHookEvent& e : events) {
        if (!e.mouse) continue;
        const bool press = e.message == LeftDown || e.message == RightDown;
        if (press && next < answers.size()) {
            if (answers[next]) shift += before - *answers[next];
            ++next;
        }
        before = QPoint(e.x, e.y);
        e.x += shift.x();
        e.y += shift.y();
    }
    return events;
}

std::string CompareEvdevStream(const std::vector<ExpectedHookEvent>& want,
                               const std::vector<CapturedHookEvent>& got, int toleranceMs) {
    std::ostringstream out;
    if (want.size() != got.size()) {
        out << "want " << want.size() << " events, got " << got.size();
        return out.str();
    }
    if (want.empty()) return "";
    auto timeOf = [](const CapturedHookEvent& c) { return c.mouse ? c.m.timeMs : c.k.timeMs; };
    const uint32_t t0 = timeOf(got[0]);
    for (size_t i = 0; i < want.size(); ++i) {
        const ExpectedHookEvent& w = want[i];
        const CapturedHookEvent& g = got[i];
        out.str("");
        out << "event " << i << ": ";
        if (w.mouse != g.mouse) return out.str() + (w.mouse ? "want a mouse event" : "want a key");
        const uint32_t message = g.mouse ? g.m.message : g.k.message;
        if (message != w.message) {
            out << "message 0x" << std::hex << message << ", want 0x" << w.message;
            return out.str();
        }
        if (w.mouse && (g.m.x != w.x || g.m.y != w.y || g.m.wheel != w.wheel)) {
            out << "at (" << g.m.x << "," << g.m.y << ") wheel " << g.m.wheel << ", want (" << w.x
                << "," << w.y << ") wheel " << w.wheel;
            return out.str();
        }
        if (!w.mouse && g.k.vk != w.vk) {
            out << "vk 0x" << std::hex << g.k.vk << ", want 0x" << w.vk;
            return out.str();
        }
        const long delay = long(timeOf(g) - t0);
        const long wanted = long(w.timeMs) - long(want[0].timeMs);
        if (std::labs(delay - wanted) > toleranceMs) {
            out << "delay " << delay << " ms, want " << wanted;
            return out.str();
        }
    }
    return "";
}
