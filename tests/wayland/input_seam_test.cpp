// The input seam on a headless sway: the programs' mouse and key actions
// (screen-normalised moves, relative moves, buttons, virtual keys) arrive at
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

TEST_F(WaylandSeam, NormalisedAndRelativeMovesLandOnTheLayoutsPixels) {
    struct Case {
        uint32_t flags;
        int32_t dx, dy;
        int x, y;  // where the click must land
    };
    // The layout is 2080x800: 1280x800 and, right of it, 800x600 at scale 2.
    const Case cases[] = {
        {MouseFlag::Move | MouseFlag::Absolute, 0, 0, 0, 0},
        {MouseFlag::Move | MouseFlag::Absolute, 100 * 65536 / 2080, 50 * 65536 / 800, 100, 50},
        {MouseFlag::Move | MouseFlag::Absolute, 1700 * 65536 / 2080 + 1, 333 * 65536 / 800 + 1,
         1700, 333},
        {MouseFlag::Move, -20, 7, 1680, 340},
        // The layout's far corner is on no output: the compositor puts the
        // pointer on the nearest one.
        {MouseFlag::Move | MouseFlag::Absolute, 65535, 65535, 2079, 599},
    };
    QPoint seen;
    int width = 0, height = 0;
    OnThread([&](InputSeam& input) {
        width = input.GetSystemMetrics(kMetricScreenWidth);
        height = input.GetSystemMetrics(kMetricScreenHeight);
        for (const Case& c : cases) {
            input.MouseEvent(c.flags, c.dx, c.dy, 0);
            input.MouseEvent(MouseFlag::RightDown | MouseFlag::RightUp, 0, 0, 0);
        }
        input.SetCursorPos(640, 400);
        input.MouseEvent(MouseFlag::LeftDown | MouseFlag::LeftUp, 0, 0, 0);
        ASSERT_TRUE(input.GetCursorPos(&seen));
    });
    EXPECT_EQ(width, 2080);
    EXPECT_EQ(height, 800);
    EXPECT_EQ(seen, QPoint(640, 400));
    const size_t n = std::size(cases) + 1;
    ASSERT_TRUE(observer_.WaitFor(
        [&](const std::vector<WaylandObservedEvent>&) { return Buttons().size() >= 2 * n; },
        Timeout::Normal));
    const std::vector<WaylandObservedEvent> buttons = Buttons();
    for (size_t i = 0; i < n; ++i) {
        const int x = i < std::size(cases) ? cases[i].x : 640;
        const int y = i < std::size(cases) ? cases[i].y : 400;
        EXPECT_EQ(buttons[2 * i].x, x) << "case " << i;
        EXPECT_EQ(buttons[2 * i].y, y) << "case " << i;
        EXPECT_EQ(buttons[2 * i].code, i < std::size(cases) ? kBtnRight : kBtnLeft);
    }
}

TEST_F(WaylandSeam, PlainShiftReleasesTheRightOneAndAnEndingThreadLetsGo) {
    int16_t heldShift = 0, afterShift = 0;
    OnThread([&](InputSeam& input) {
        input.KeybdEvent(kVkRShift, 0, 0);
        input.KeybdEvent(kVkA, 0, 0);
        input.KeybdEvent(kVkA, 0, kKeyEventKeyUp);
        heldShift = input.GetKeyState(kVkShift);
        input.KeybdEvent(kVkShift, 0, kKeyEventKeyUp);
        afterShift = input.GetKeyState(kVkShift);
        // Held as the thread ends.
        input.KeybdEvent(kVkA, 0, 0);
        input.MouseEvent(MouseFlag::LeftDown, 0, 0, 0);
    });
    EXPECT_NE(heldShift & 0x8000, 0);
    EXPECT_EQ(afterShift & 0x8000, 0);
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
