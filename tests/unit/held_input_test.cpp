#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/input_seam.h"
#include "tests/support/fake_input.h"

// What injection through Input() holds down, and its release: every key and
// button pressed and not yet released, whatever injected it.

namespace {

// A key (vk) or a mouse button goes down or up.
struct Step {
    bool key;
    unsigned vk = 0;
    MouseButton button = MouseButton::Left;
    bool down = true;
};

Step Key(unsigned vk, bool down = true) {
    return {true, vk, MouseButton::Left, down};
}
Step Button(MouseButton button, bool down = true) {
    return {false, 0, button, down};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint32_t> keysReleased;           // vks, in ascending order
    std::vector<InjectedButton> buttonsReleased;  // left, right, middle
};

std::vector<bool> g_told;
void Observe(bool holding) {
    g_told.push_back(holding);
}

TEST(HeldInput, EverythingPressedAndNotReleasedIsReleased) {
    constexpr MouseButton kLeft = MouseButton::Left, kMiddle = MouseButton::Middle;
    const Case cases[] = {
        {"nothing pressed", {}, {}, {}},
        {"a key pressed and released", {Key(0x41), Key(0x41, false)}, {}, {}},
        {"keys left down", {Key(0xA2), Key(0xA0), Key(0x41), Key(0xA0, false)}, {0x41, 0xA2}, {}},
        {"the plain modifier's release frees either side",
         {Key(0xA3), Key(0xA4), Key(0x11, false)},
         {0xA4},
         {}},
        {"Shift's release frees both Shifts",
         {Key(0xA0), Key(0xA1), Key(0xA2), Key(0x10, false)},
         {0xA2},
         {}},
        {"Alt's release frees both Alts",
         {Key(0xA4), Key(0xA5), Key(0xA0), Key(0x12, false)},
         {0xA0},
         {}},
        {"buttons left down",
         {Button(kMiddle), Button(kLeft)},
         {},
         {{kLeft, false}, {kMiddle, false}}},
        {"a button released", {Button(kLeft), Button(kLeft, false)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput fake;
        for (const Step& s : c.steps) {
            if (s.key)
                Input().SendKey(s.vk, s.down);
            else
                Input().SendButton(s.button, s.down);
        }
        fake.ClearCalls();
        EXPECT_EQ(ReleaseHeldInput(), int(c.keysReleased.size() + c.buttonsReleased.size()));
        std::vector<uint32_t> keys;
        for (const InjectedKey& key : InjectedKeys(fake)) {
            EXPECT_TRUE(key.up);
            keys.push_back(uint32_t(key.vk));
        }
        EXPECT_EQ(keys, c.keysReleased);
        EXPECT_EQ(InjectedButtons(fake), c.buttonsReleased);
        // Released once: a second call has nothing left.
        EXPECT_EQ(ReleaseHeldInput(), 0);
    }
}

// The observer hears of the first thing held and of the last let go, before
// the press reaches the system and after the release has.
TEST(HeldInput, TheObserverHearsWhenHoldingStartsAndEnds) {
    FakeInput fake;
    g_told.clear();
    const HeldInputObserver before = SetHeldInputObserver(&Observe);
    Input().KeyDown(0xA0);
    Input().PressButton(MouseButton::Left);
    Input().KeyUp(0xA0);
    EXPECT_EQ(g_told, std::vector<bool>{true});
    Input().ReleaseButton(MouseButton::Left);
    EXPECT_EQ(g_told, (std::vector<bool>{true, false}));
    Input().TurnWheel(120);
    Input().KeyDown(0x41);
    EXPECT_EQ(ReleaseHeldInput(), 1);
    EXPECT_EQ(g_told, (std::vector<bool>{true, false, true, false}));

    // A session is told once at its start and once at its end, however many
    // presses and releases it makes; what is still held at its end keeps it
    // told until released.
    g_told.clear();
    {
        const HeldInputSession session;
        for (int i = 0; i < 3; ++i) {
            Input().PressButton(MouseButton::Left);
            Input().ReleaseButton(MouseButton::Left);
        }
        Input().KeyDown(0x41);
        EXPECT_EQ(g_told, std::vector<bool>{true});
    }
    EXPECT_EQ(g_told, std::vector<bool>{true});
    EXPECT_EQ(ReleaseHeldInput(), 1);
    EXPECT_EQ(g_told, (std::vector<bool>{true, false}));
    SetHeldInputObserver(before);
}

// A process about to end refuses every later press through Input(): a
// thread still playing presses nothing new, while releases and moves pass
// and what was held before can still be let go. The refusal lasts for the
// process, so it is tried in a child of its own.
TEST(HeldInputDeathTest, PressesAreRefusedOnceTheProcessIsEnding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakeInput fake;
            Input().KeyDown(0x41);
            Input().PressButton(MouseButton::Left);
            RefuseInputPresses();
            fake.ClearCalls();
            Input().KeyDown(0x42);
            Input().PressButton(MouseButton::Right);
            Input().MovePointer(QPoint(5, 6));
            Input().TurnWheel(120);
            Input().KeyUp(0x41);
            const std::vector<FakeInput::Call> passed = fake.Injected();
            const bool onlyMovesAndRelease =
                passed.size() == 3 && passed[0].op == FakeInput::Op::MovePointer &&
                passed[0].a == 5 && passed[1].op == FakeInput::Op::Wheel &&
                passed[2].op == FakeInput::Op::Key && passed[2].a == 0x41 && passed[2].b == 0;
            fake.ClearCalls();
            // The left button pressed before the end is still let go.
            const int released = ReleaseHeldInputForGood();
            const std::vector<InjectedButton> ups = InjectedButtons(fake);
            const bool leftUp = released == 1 && ups.size() == 1 &&
                                ups[0].button == MouseButton::Left && !ups[0].down;
            std::fprintf(stderr, "passed %zu calls, released %d\n", passed.size(), released);
            std::_Exit(onlyMovesAndRelease && leftUp ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
