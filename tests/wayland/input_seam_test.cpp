// The input seam on a headless sway: the programs' mouse and key actions
// (moves in layout pixels, buttons, virtual keys) arrive at
// a client as the same points and keys, and a thread that ends takes nothing
// held with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_seam.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_injector.h"
#include "platform/wayland/wayland_input.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLControl = 0xA2;
constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkRShift = 0xA1;
constexpr uint8_t kVkA = 'A';
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;

class WaylandSeam : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason;
        if (!sway_.Start({"1280x800", "1600x1200@2"}, &reason))
            GTEST_SKIP() << "no headless sway here: " << reason;
        std::string error;
        // The user's keyboard types once, so the seat has a keymap.
        user_ = WaylandInjector::Connect(sway_.Display().c_str(), "us", &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(sway_.Display(), &error)) << error;
        ASSERT_TRUE(user_->Key(kVkLControl, true));
        ASSERT_TRUE(user_->Key(kVkLControl, false));
        ASSERT_TRUE(user_->Sync());
        ASSERT_TRUE(
            observer_.WaitFor([](const auto& ev) { return ev.size() >= 2; }, Timeout::Normal));
        observer_.Clear();
        std::vector<std::string> globals;
        ASSERT_TRUE(ReadWaylandGlobals(sway_.Display(), &globals, &error)) << error;
        const WaylandDriverKind* kind = ChooseWaylandDriver(globals, &error);
        ASSERT_TRUE(kind) << error;
        SetWaylandInput(kind, sway_.Display(), "");
    }

    // Each test's seam calls run on a thread of their own: a thread's driver
    // is connected to the sway of the test that made it.
    static void OnThread(const std::function<void(InputSeam&)>& body) {
        std::thread t([&] { body(*CreateWaylandInputSeam()); });
        t.join();
    }

    std::vector<WaylandObservedEvent> Buttons() const {
        std::vector<WaylandObservedEvent> out;
        for (const WaylandObservedEvent& e : observer_.Events())
            if (e.kind == WaylandObservedEvent::Kind::Button) out.push_back(e);
        return out;
    }

    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> user_;
    WaylandObserver observer_;
};

TEST_F(WaylandSeam, MovesLandOnTheLayoutsPixels) {
    // The layout is 2080x800: 1280x800 and, right of it, 800x600 at scale 2.
    struct Case {
        QPoint to;
        QPoint at;  // where the click must land
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{100, 50}, {100, 50}},
        {{1700, 333}, {1700, 333}},
        // The layout's far corner is on no output: the compositor puts the
        // pointer on the nearest one; a point beyond the layout counts as
        // its edge.
        {{2079, 799}, {2079, 599}},
        {{5000, -40}, {2079, 0}},
    };
    QPoint seen;
    ScreenGeometry screen;
    OnThread([&](InputSeam& input) {
        screen = input.Screen();
        for (const Case& c : cases) {
            input.MovePointer(c.to);
            input.PressButton(MouseButton::Right);
            input.ReleaseButton(MouseButton::Right);
        }
        input.MovePointer(QPoint(640, 400));
        input.PressButton(MouseButton::Left);
        input.ReleaseButton(MouseButton::Left);
        ASSERT_TRUE(input.ReadPointer(&seen));
    });
    EXPECT_EQ(screen.bounds, QRect(0, 0, 2080, 800));
    EXPECT_EQ(screen.monitors, (QList<QRect>{QRect(0, 0, 1280, 800), QRect(1280, 0, 800, 600)}));
    EXPECT_EQ(seen, QPoint(640, 400));
    const size_t n = std::size(cases) + 1;
    ASSERT_TRUE(observer_.WaitFor(
        [&](const std::vector<WaylandObservedEvent>&) { return Buttons().size() >= 2 * n; },
        Timeout::Normal));
    const std::vector<WaylandObservedEvent> buttons = Buttons();
    for (size_t i = 0; i < n; ++i) {
        const QPoint at = i < std::size(cases) ? cases[i].at : QPoint(640, 400);
        EXPECT_EQ(QPoint(buttons[2 * i].x, buttons[2 * i].y), at) << "case " << i;
        EXPECT_EQ(buttons[2 * i].code, i < std::size(cases) ? kBtnRight : kBtnLeft);
    }
}

TEST_F(WaylandSeam, PlainShiftReleasesTheRightOneAndAnEndingThreadLetsGo) {
    bool heldShift = false, afterShift = true;
    OnThread([&](InputSeam& input) {
        input.KeyDown(kVkRShift);
        input.KeyDown(kVkA);
        input.KeyUp(kVkA);
        heldShift = input.KeyIsDown(kVkShift);
        input.KeyUp(kVkShift);
        afterShift = input.KeyIsDown(kVkShift);
        // Held as the thread ends.
        input.KeyDown(kVkA);
        input.PressButton(MouseButton::Left);
    });
    EXPECT_TRUE(heldShift);
    EXPECT_FALSE(afterShift);
    ASSERT_TRUE(observer_.WaitFor(
        [&](const std::vector<WaylandObservedEvent>&) {
            return observer_.Typed() == "Aa" && Buttons().size() == 2 &&
                   observer_.HeldKeys() == 0 && observer_.HeldButtons() == 0;
        },
        Timeout::Normal))
        << "typed \"" << observer_.Typed() << "\", held keys " << observer_.HeldKeys()
        << ", held buttons " << observer_.HeldButtons();
}

}  // namespace
