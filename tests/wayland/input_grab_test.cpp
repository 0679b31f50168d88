// Point capture's grab on a headless sway: while it is up, the pointer's
// place is known wherever it goes across the outputs, and clicks and keys
// reach the grab instead of the client underneath; once released, the
// client gets them again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_grab.h"
#include "platform/wayland/wayland_injector.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_input_grab.h"
#include "tests/support/hotkey_target.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLMenu = 0xA4;  // left Alt
constexpr unsigned kVkLControl = 0xA2;

TEST(WaylandGrab, TakesClicksAndKeysAndTellsWhereThePointerIs) {
    static int argc = 1;
    static char name[] = "input_grab_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    HeadlessSway sway;
    std::string reason;
    if (!sway.Start({"1280x800", "1600x1200@2"}, &reason))
        GTEST_SKIP() << "no headless sway here: " << reason;
    setenv("WAYLAND_DISPLAY", sway.Display().c_str(), 1);
    std::string error;
    // The user's mouse and keyboard.
    std::unique_ptr<WaylandInjector> user =
        WaylandInjector::Connect(sway.Display().c_str(), "us", &error);
    ASSERT_TRUE(user) << error;
    WaylandObserver observer;
    ASSERT_TRUE(observer.Start(sway.Display(), &error)) << error;

    std::vector<int> buttons;
    std::vector<bool> keys;
    std::unique_ptr<InputGrab> grab = CreateWaylandInputGrab();
    grab->SetProcs([&](int b) { buttons.push_back(b); },
                   [&](bool system) { keys.push_back(system); });
    ASSERT_TRUE(grab->Grab());
    EXPECT_TRUE(grab->IsGrabbed());

    InputSeam& seam = *CreateWaylandInputSeam();
    for (QPoint at : {QPoint(100, 700), QPoint(1500, 300), QPoint(2000, 10)}) {
        user->MoveTo(at.x(), at.y());
        user->Flush();
        QPoint seen;
        EXPECT_TRUE(ServeUntil([&] { return seam.ReadPointer(&seen) && seen == at; }))
            << "pointer at " << at.x() << "," << at.y() << ", seen " << seen.x() << "," << seen.y();
    }
    user->Button(WaylandButton::Left, true);
    user->Button(WaylandButton::Left, false);
    user->Button(WaylandButton::Right, true);
    user->Button(WaylandButton::Right, false);
    ASSERT_TRUE(user->Key('A', true) && user->Key('A', false));
    // Alt+X is a system key; Ctrl+Alt+X is not.
    ASSERT_TRUE(user->Key(kVkLMenu, true) && user->Key('X', true) && user->Key('X', false));
    ASSERT_TRUE(user->Key(kVkLControl, true) && user->Key('X', true) && user->Key('X', false));
    ASSERT_TRUE(user->Key(kVkLControl, false) && user->Key(kVkLMenu, false));
    user->Flush();
    ASSERT_TRUE(ServeUntil([&] { return buttons.size() >= 2 && keys.size() >= 5; }));
    EXPECT_EQ(buttons, (std::vector<int>{1, 3}));
    // A, Alt, X with Alt, then Ctrl and X with Ctrl+Alt.
    EXPECT_EQ(keys, (std::vector<bool>{false, true, true, false, false}));

    grab->Release();
    EXPECT_FALSE(grab->IsGrabbed());
    for (const WaylandObservedEvent& e : observer.Events())
        EXPECT_NE(e.kind, WaylandObservedEvent::Kind::Button)
            << "a click reached the client during the grab";
    user->Button(WaylandButton::Left, true);
    user->Button(WaylandButton::Left, false);
    user->Flush();
    EXPECT_TRUE(observer.WaitFor(
        [](const std::vector<WaylandObservedEvent>& ev) {
            for (const WaylandObservedEvent& e : ev)
                if (e.kind == WaylandObservedEvent::Kind::Button) return true;
            return false;
        },
        Timeout::Normal));
}

}  // namespace
