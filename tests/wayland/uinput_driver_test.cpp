// The uinput driver on a headless sway, its devices handed to the tests'
// fake kernel (tests/fake_evdev, loaded with LD_PRELOAD: this machine has no
// /dev/uinput): the pointer spans the compositor's output layout, keys are
// the seat's keymap's, and the devices go with the driver, nothing held.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

#include "platform/wayland/uinput_driver.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/fake_uinput_kernel.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr int kWaitMs = 10000;  // only a bound on a hang

std::vector<std::pair<unsigned, int>> KeysOf(const FakeUinputDevice& d) {
    std::vector<std::pair<unsigned, int>> keys;
    for (const FakeUinputEvent& e : d.events)
        if (e.ev.type == EV_KEY) keys.emplace_back(e.ev.code, e.ev.value);
    return keys;
}

TEST(UinputDriver, SpansTheLayoutTypesWithTheSeatsKeymapAndLeavesNothingHeld) {
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload && std::strstr(preload, "velquin_fake_evdev"))
        << "run with LD_PRELOAD naming the fake (ctest does)";
    HeadlessSway sway;
    std::string reason;
    if (!sway.Start({"1280x800", "800x600"}, &reason))
        GTEST_SKIP() << "no headless sway here: " << reason;
    std::string error;
    // The user's keyboard types once on de, so the seat's keymap is de.
    auto user = WaylandInjector::Connect(sway.Display().c_str(), "de", &error);
    ASSERT_TRUE(user) << error;
    ASSERT_TRUE(user->Key(0xA2, true));
    ASSERT_TRUE(user->Key(0xA2, false));
    ASSERT_TRUE(user->Sync());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeUinputKernel kernel(dir.path().toStdString());
    {
        // The fallback layout is us: the keys below tell the seat's was used.
        auto driver = ConnectUinputDriver(sway.Display(), "us", &error);
        ASSERT_TRUE(driver) << error;
        EXPECT_EQ(driver->Screen().bounds, QRect(0, 0, 2080, 800));
        driver->MoveTo(1500, 100);
        driver->MoveTo(5000, -20);  // clamped to the layout
        driver->Button(WaylandButton::Left, true);
        driver->Button(WaylandButton::Left, false);
        EXPECT_TRUE(driver->Key('Y', true));
        EXPECT_TRUE(driver->Key('Y', false));
        EXPECT_TRUE(driver->Key(0xA0, true));  // left Shift, still down at the end
        driver->Button(WaylandButton::Right, true);
        EXPECT_EQ(driver->ReleaseAll(), 2);
        EXPECT_TRUE(driver->Key(0xA0, true));
    }
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& ds) {
            if (ds.size() != 2) return false;
            for (const auto& d : ds)
                if (!d.closed) return false;
            return true;
        },
        kWaitMs));
    for (const FakeUinputDevice& d : kernel.Devices()) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(d.created && d.destroyed);
        EXPECT_TRUE(d.heldAtClose.empty());
        if (d.absBits.count(ABS_X)) {
            EXPECT_EQ(d.axes.at(ABS_X).maximum, 2079);
            EXPECT_EQ(d.axes.at(ABS_Y).maximum, 799);
            std::vector<std::pair<int, int>> points;
            int x = -1;
            for (const FakeUinputEvent& e : d.events) {
                if (e.ev.type == EV_ABS && e.ev.code == ABS_X) x = e.ev.value;
                if (e.ev.type == EV_ABS && e.ev.code == ABS_Y) points.emplace_back(x, e.ev.value);
            }
            EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{1500, 100}, {2079, 0}}));
            EXPECT_EQ(KeysOf(d),
                      (std::vector<std::pair<unsigned, int>>{
                          {BTN_LEFT, 1}, {BTN_LEFT, 0}, {BTN_RIGHT, 1}, {BTN_RIGHT, 0}}));
        } else {
            // Y is where de has it: the US place of Z.
            EXPECT_EQ(KeysOf(d), (std::vector<std::pair<unsigned, int>>{{KEY_Z, 1},
                                                                        {KEY_Z, 0},
                                                                        {KEY_LEFTSHIFT, 1},
                                                                        {KEY_LEFTSHIFT, 0},
                                                                        {KEY_LEFTSHIFT, 1},
                                                                        {KEY_LEFTSHIFT, 0}}));
        }
    }
}

}  // namespace
