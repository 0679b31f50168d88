// KWin's fake input on a KWin of the test's own, watched by the tests'
// observer client: granted through a desktop entry as an installed program
// is, what the injector sends arrives at the same points and as the same
// characters a user's input would, and nothing it pressed stays down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_seam.h"
#include "platform/wayland/kwin_injector.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_input.h"
#include "tests/support/wayland_kwin.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_release_check.h"
#include "tests/support/wayland_typing.h"

namespace {

constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkRMenu = 0xA5;  // AltGr

constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

// Begin's skip or failure ends the test.
#define BEGIN(...)                                   \
    do {                                             \
        ASSERT_NO_FATAL_FAILURE(Begin(__VA_ARGS__)); \
        if (IsSkipped()) return;                     \
    } while (0)

// One KWin whose installed entries grant this test program the fake input,
// its observer, and the injector under test.
class KWinInjection : public ::testing::Test {
  protected:
    void Begin(int outputs, const std::string& layout) {
        HeadlessKWin::Options options;
        options.outputs = outputs;
        options.layout = layout;
        options.entries = {
            {"velquin-kwin-test.desktop",
             HeadlessKWin::FakeInputEntry("Velquin test", HeadlessKWin::OwnExecutable())}};
        std::string reason;
        if (!kwin_.Start(options, &reason)) GTEST_SKIP() << "no KWin here: " << reason;
        std::string error;
        injector_ = KWinInjector::Connect(kwin_.Display().c_str(), "", &error);
        ASSERT_TRUE(injector_) << error;
        ASSERT_TRUE(observer_.Start(kwin_.Display(), &error)) << error << "\n" << kwin_.Log();
        observer_.Clear();
    }

    std::vector<WaylandObservedEvent> OfKind(WaylandObservedEvent::Kind kind) const {
        std::vector<WaylandObservedEvent> out;
        for (const WaylandObservedEvent& e : observer_.Events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    bool WaitForCount(WaylandObservedEvent::Kind kind, size_t n) {
        return observer_.WaitFor(
            [&](const std::vector<WaylandObservedEvent>& events) {
                size_t have = 0;
                for (const WaylandObservedEvent& e : events) have += e.kind == kind;
                return have >= n;
            },
            Timeout::Normal);
    }

    HeadlessKWin kwin_;
    std::unique_ptr<KWinInjector> injector_;
    WaylandObserver observer_;
};

TEST_F(KWinInjection, ClicksLandAtTheirPointsAcrossOutputs) {
    BEGIN(2, "us");
    const WaylandScreen screen = injector_->Screen();
    ASSERT_EQ(screen.outputs.size(), 2u);
    EXPECT_EQ(screen.bounds, QRect(0, 0, 2560, 800));

    struct Click {
        int x, y;
        WaylandButton button;
        uint32_t code;
    };
    const Click clicks[] = {
        {5, 7, WaylandButton::Left, kBtnLeft},          {640, 400, WaylandButton::Right, kBtnRight},
        {1279, 799, WaylandButton::Middle, kBtnMiddle}, {1280, 0, WaylandButton::Left, kBtnLeft},
        {2559, 799, WaylandButton::Right, kBtnRight},
    };
    for (const Click& c : clicks) {
        injector_->MoveTo(c.x, c.y);
        injector_->Button(c.button, true);
        injector_->Button(c.button, false);
    }
    injector_->Flush();
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Button, 2 * std::size(clicks)));
    const std::vector<WaylandObservedEvent> buttons = OfKind(WaylandObservedEvent::Kind::Button);
    for (size_t i = 0; i < std::size(clicks); ++i) {
        for (int half = 0; half < 2; ++half) {
            const WaylandObservedEvent& e = buttons[2 * i + size_t(half)];
            EXPECT_EQ(e.x, clicks[i].x) << "click " << i;
            EXPECT_EQ(e.y, clicks[i].y) << "click " << i;
            EXPECT_EQ(e.code, clicks[i].code) << "click " << i;
            EXPECT_EQ(e.pressed, half == 0) << "click " << i;
        }
    }

    // A point beyond the layout ends on its edge; the wheel scrolls whole
    // notches, a quarter notch waiting for the next three.
    observer_.Clear();
    injector_->MoveTo(5000, -40);
    injector_->Wheel(120);
    injector_->Wheel(-240);
    for (int i = 0; i < 4; ++i) injector_->Wheel(30);
    injector_->Flush();
    ASSERT_TRUE(WaitForCount(WaylandObservedEvent::Kind::Scroll, 3));
    std::vector<double> scrolls;
    for (const WaylandObservedEvent& e : OfKind(WaylandObservedEvent::Kind::Scroll)) {
        scrolls.push_back(e.scroll);
        EXPECT_EQ(e.x, 2559);
        EXPECT_EQ(e.y, 0);
    }
    EXPECT_EQ(scrolls, (std::vector<double>{-15, 30, -15}));
}

// The typing table, read by KWin through the layout it is configured with.
class KWinTyping : public KWinInjection, public ::testing::WithParamInterface<Typing> {};

TEST_P(KWinTyping, VirtualKeysTypeWhatTheLayoutGivesThem) {
    const Typing& t = GetParam();
    BEGIN(1, t.layout);
    EXPECT_TRUE(injector_->KeymapFromSeat()) << "the seat's keymap was not taken";
    for (const auto& [vk, down] : t.keys) ASSERT_TRUE(injector_->Key(vk, down)) << vk;
    injector_->Flush();
    const std::string want = t.text;
    observer_.WaitFor(
        [&](const auto&) {
            return observer_.Typed().size() >= want.size() && observer_.HeldKeys() == 0;
        },
        Timeout::Normal);
    EXPECT_EQ(observer_.Typed(), want);
    EXPECT_EQ(observer_.HeldKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KWinTyping,
    ::testing::Values(
        // us: Shift+2 is "@", the minus key's Shift "_".
        Typing{"us",
               Join({Tap({kVkLShift}, 'H'), Tap({}, 'I'), Tap({kVkLShift}, '2'),
                     Tap({kVkLShift}, 0xBD), Tap({}, 0xDB), Tap({}, 0xBA)}),
               "Hi@_[;"},
        // de: Shift+A is "A", Z is the key right of T, "ß" on the US "-" key
        // is VK_OEM_2 by the collision rule, AltGr+Q "@", AltGr+E "€",
        // AltGr+7 "{", Shift+2 '"'.
        Typing{"de",
               Join({Tap({kVkLShift}, 'A'), Tap({kVkLShift}, 'Z'), Tap({}, 'Y'),
                     Tap({kVkRMenu}, 'Q'), Tap({kVkRMenu}, 'E'), Tap({kVkRMenu}, '7'),
                     Tap({kVkLShift}, '2'), Tap({}, 0xBF)}),
               "AZy@\xE2\x82\xAC{\"\xC3\x9F"}),
    [](const ::testing::TestParamInfo<Typing>& p) { return std::string(p.param.layout); });

TEST_F(KWinInjection, NothingStaysHeldOnReleaseOrDestruction) {
    BEGIN(1, "us");
    ExpectNothingStaysHeldOnReleaseOrDestruction(injector_, observer_);
}

// The backend's choice on KWin is KWin's driver, and the programs' actions
// through the input seam arrive as on sway: a move and a click at its point, Shift+A as "A" and Y
// as "y" on de, nothing held once the thread ends.
TEST_F(KWinInjection, TheSeamChoosesKWinsDriverAndInjectsThroughIt) {
    BEGIN(1, "de");
    injector_.reset();
    std::vector<std::string> globals;
    std::string error;
    ASSERT_TRUE(ReadWaylandGlobals(kwin_.Display(), &globals, &error)) << error;
    const WaylandDriverKind* kind = ChooseWaylandDriver(globals, &error);
    ASSERT_TRUE(kind) << error;
    EXPECT_STREQ(kind->name, "KWin fake input");
    SetWaylandInput(kind, kwin_.Display(), "");
    std::thread([] {
        InputSeam& input = *CreateWaylandInputSeam();
        input.MovePointer(QPoint(300, 200));
        input.PressButton(MouseButton::Left);
        input.ReleaseButton(MouseButton::Left);
        input.KeyDown(kVkLShift);
        input.KeyDown('A');
        input.KeyUp('A');
        input.KeyUp(kVkLShift);
        // Held as the thread ends.
        input.KeyDown('Y');
        input.PressButton(MouseButton::Right);
    }).join();
    ASSERT_TRUE(observer_.WaitFor(
        [&](const std::vector<WaylandObservedEvent>&) {
            return observer_.Typed() == "Ay" &&
                   OfKind(WaylandObservedEvent::Kind::Button).size() == 4 &&
                   observer_.HeldKeys() == 0 && observer_.HeldButtons() == 0;
        },
        Timeout::Normal))
        << "typed \"" << observer_.Typed() << "\", held keys " << observer_.HeldKeys()
        << ", held buttons " << observer_.HeldButtons();
    const WaylandObservedEvent click = OfKind(WaylandObservedEvent::Kind::Button).front();
    EXPECT_EQ(click.x, 300);
    EXPECT_EQ(click.y, 200);
}

// Without an installed entry naming this program KWin does not show it the
// protocol, and the backend's choice and the driver say how a program gets
// it; an entry for another executable grants nothing.
TEST(KWinGrant, OnlyAProgramWhoseEntryAsksGetsTheFakeInput) {
    HeadlessKWin::Options options;
    options.entries = {{"other.desktop", HeadlessKWin::FakeInputEntry("Other", "/usr/bin/true")}};
    HeadlessKWin kwin;
    std::string reason;
    if (!kwin.Start(options, &reason)) GTEST_SKIP() << "no KWin here: " << reason;
    std::string error;
    EXPECT_FALSE(KWinInjector::Connect(kwin.Display().c_str(), "", &error));
    EXPECT_NE(error.find("X-KDE-Wayland-Interfaces"), std::string::npos) << error;
    std::vector<std::string> globals;
    ASSERT_TRUE(ReadWaylandGlobals(kwin.Display(), &globals, &error)) << error;
    // uinput may still be chosen where /dev/uinput is writable; KWin's
    // driver is not, and says why.
    const WaylandDriverKind* chosen = ChooseWaylandDriver(globals, nullptr);
    EXPECT_FALSE(chosen && std::string(chosen->name) == "KWin fake input");
    std::string missing;
    for (const WaylandDriverKind& kind : WaylandDriverKinds()) {
        if (std::string(kind.name) == "KWin fake input") {
            EXPECT_FALSE(kind.offered(globals, &missing));
        }
    }
    EXPECT_NE(missing.find("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"), std::string::npos)
        << missing;
}

}  // namespace
