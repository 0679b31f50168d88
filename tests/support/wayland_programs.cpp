#include "tests/support/wayland_programs.h"

#include <gtest/gtest.h>

#include "platform/wayland/wayland_driver.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>

namespace {

constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkRMenu = 0xA5;  // AltGr
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;

}  // namespace

std::vector<WaylandObservedEvent> ObservedButtons(const std::vector<WaylandObservedEvent>& events) {
    std::vector<WaylandObservedEvent> out;
    for (const WaylandObservedEvent& e : events)
        if (e.kind == WaylandObservedEvent::Kind::Button) out.push_back(e);
    return out;
}

size_t ObservedPresses(const std::vector<WaylandObservedEvent>& events) {
    size_t n = 0;
    for (const WaylandObservedEvent& e : ObservedButtons(events)) n += e.pressed;
    return n;
}

bool WriteProgramSettings(const ProgramUnderTest& program, const QString& name,
                          const QByteArray& ini) {
    const QString folder = program.config() + "/Velquin/" + name;
    if (!QDir().mkpath(folder)) return false;
    QFile f(folder + "/conf.ini");
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(ini) == ini.size();
}

const TypedText& TypedOnUs() {
    // H, i, Shift+2 ("@"), Shift+/ ("?").
    static const TypedText typed{"us",
                                 {{kVkLShift, true},
                                  {'H', true},
                                  {'H', false},
                                  {kVkLShift, false},
                                  {'I', true},
                                  {'I', false},
                                  {kVkLShift, true},
                                  {'2', true},
                                  {'2', false},
                                  {kVkLShift, false},
                                  {kVkLShift, true},
                                  {0xBF, true},
                                  {0xBF, false},
                                  {kVkLShift, false}},
                                 "Hi@?"};
    return typed;
}

const TypedText& TypedOnDe() {
    // H, i, AltGr+Q ("@"), AltGr+E ("€"), Shift+2 ("\"").
    static const TypedText typed{"de",
                                 {{kVkLShift, true},
                                  {'H', true},
                                  {'H', false},
                                  {kVkLShift, false},
                                  {'I', true},
                                  {'I', false},
                                  {kVkRMenu, true},
                                  {'Q', true},
                                  {'Q', false},
                                  {kVkRMenu, false},
                                  {kVkRMenu, true},
                                  {'E', true},
                                  {'E', false},
                                  {kVkRMenu, false},
                                  {kVkLShift, true},
                                  {'2', true},
                                  {'2', false},
                                  {kVkLShift, false}},
                                 "Hi@\u20ac\""};
    return typed;
}

EventList TypedTextAndClicks(const std::vector<TypedKey>& keys) {
    EventList events;
    events.Append({Move, 300, 200, 0, 20});
    events.Append({LeftDown, 300, 200, 0, 20});
    events.Append({LeftUp, 300, 200, 0, 20});
    events.Append({Move, 640, 480, 0, 20});
    events.Append({RightDown, 640, 480, 0, 20});
    events.Append({RightUp, 640, 480, 0, 20});
    for (const TypedKey& k : keys)
        events.Append({uint16_t(k.down ? KeyDown : KeyUp), int16_t(k.vk), 0, 0, 20});
    return events;
}

bool ClicksAsRecorded(const std::vector<WaylandObservedEvent>& events, std::string* why) {
    const std::vector<WaylandObservedEvent> clicks = ObservedButtons(events);
    struct Want {
        uint32_t code;
        bool pressed;
        int x, y;
    } const want[] = {{kBtnLeft, true, 300, 200},
                      {kBtnLeft, false, 300, 200},
                      {kBtnRight, true, 640, 480},
                      {kBtnRight, false, 640, 480}};
    if (clicks.size() != std::size(want)) {
        *why = std::to_string(clicks.size()) + " button events, not 4";
        return false;
    }
    for (size_t i = 0; i < clicks.size(); ++i) {
        const WaylandObservedEvent& c = clicks[i];
        const Want& w = want[i];
        if (c.code != w.code || c.pressed != w.pressed || c.x != w.x || c.y != w.y) {
            *why = "button event " + std::to_string(i) + ": code " + std::to_string(c.code) +
                   (c.pressed ? " pressed" : " released") + " at " + std::to_string(c.x) + "," +
                   std::to_string(c.y);
            return false;
        }
    }
    return true;
}

bool WaitForThePointerOverTheObserver(WaylandInputDriver& mouse, WaylandObserver& observer) {
    int step = 0;
    return WaitUntil(
        [&] {
            const int x = 1 + (step++ % 2);
            mouse.MoveTo(x, 1);
            return observer.WaitFor(
                [&](const auto& events) {
                    for (const WaylandObservedEvent& e : events)
                        if (e.kind == WaylandObservedEvent::Kind::Motion && e.x == x && e.y == 1)
                            return true;
                    return false;
                },
                Timeout::Glance);
        },
        Timeout::Normal);
}

void ExpectClicksAt(const std::vector<WaylandObservedEvent>& clicks, uint32_t code, int x, int y) {
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clicks[i].pressed, i % 2 == 0);
        EXPECT_EQ(clicks[i].code, code);
        EXPECT_EQ(clicks[i].x, x);
        EXPECT_EQ(clicks[i].y, y);
    }
}
