#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/input_seam.h"
#include "tests/support/fake_input.h"

// What injection through Input() holds down, and its release: every key and
// button pressed and not yet released, whatever injected it.

namespace {

struct Step {
    bool key;         // a key (vk), else a mouse action (flags)
    uint32_t code;    // vk or MouseFlag bits
    bool up = false;  // keys: a release
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint32_t> keysReleased;     // vks, in ascending order
    std::vector<uint32_t> buttonsReleased;  // MouseFlag up bits, left, right, middle
};

std::vector<bool> g_told;
void Observe(bool holding) {
    g_told.push_back(holding);
}

TEST(HeldInput, EverythingPressedAndNotReleasedIsReleased) {
    const Case cases[] = {
        {"nothing pressed", {}, {}, {}},
        {"a key pressed and released", {{true, 0x41}, {true, 0x41, true}}, {}, {}},
        {"keys left down",
         {{true, 0xA2}, {true, 0xA0}, {true, 0x41}, {true, 0xA0, true}},
         {0x41, 0xA2},
         {}},
        {"the plain modifier's release frees either side",
         {{true, 0xA3}, {true, 0xA4}, {true, 0x11, true}},
         {0xA4},
         {}},
        {"Shift's release frees both Shifts",
         {{true, 0xA0}, {true, 0xA1}, {true, 0xA2}, {true, 0x10, true}},
         {0xA2},
         {}},
        {"Alt's release frees both Alts",
         {{true, 0xA4}, {true, 0xA5}, {true, 0xA0}, {true, 0x12, true}},
         {0xA0},
         {}},
        {"buttons left down",
         {{false, MouseFlag::LeftDown}, {false, MouseFlag::Move | MouseFlag::MiddleDown}},
         {},
         {MouseFlag::LeftUp, MouseFlag::MiddleUp}},
        {"a press and release in one action",
         {{false, MouseFlag::RightDown | MouseFlag::RightUp}},
         {},
         {}},
        {"a button released", {{false, MouseFlag::LeftDown}, {false, MouseFlag::LeftUp}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput fake;
        for (const Step& s : c.steps) {
            if (s.key)
                Input().KeybdEvent(uint8_t(s.code), 0, s.up ? kKeyEventKeyUp : 0);
            else
                Input().MouseEvent(s.code, 0, 0, 0);
        }
        fake.ClearCalls();
        EXPECT_EQ(ReleaseHeldInput(), int(c.keysReleased.size() + c.buttonsReleased.size()));
        std::vector<uint32_t> keys, buttons;
        for (const FakeInput::Call& call : fake.Injected()) {
            if (call.op == FakeInput::Op::KeybdEvent) {
                EXPECT_EQ(uint32_t(call.c), kKeyEventKeyUp);
                keys.push_back(uint32_t(call.a));
            } else if (call.op == FakeInput::Op::MouseEvent) {
                buttons.push_back(uint32_t(call.a));
            }
        }
        EXPECT_EQ(keys, c.keysReleased);
        EXPECT_EQ(buttons, c.buttonsReleased);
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
    Input().KeybdEvent(0xA0, 0, 0);
    Input().MouseEvent(MouseFlag::LeftDown, 0, 0, 0);
    Input().KeybdEvent(0xA0, 0, kKeyEventKeyUp);
    EXPECT_EQ(g_told, std::vector<bool>{true});
    Input().MouseEvent(MouseFlag::LeftUp, 0, 0, 0);
    EXPECT_EQ(g_told, (std::vector<bool>{true, false}));
    Input().MouseEvent(MouseFlag::Wheel, 0, 0, 120);
    Input().KeybdEvent(0x41, 0, 0);
    EXPECT_EQ(ReleaseHeldInput(), 1);
    EXPECT_EQ(g_told, (std::vector<bool>{true, false, true, false}));

    // A session is told once at its start and once at its end, however many
    // presses and releases it makes; what is still held at its end keeps it
    // told until released.
    g_told.clear();
    {
        const HeldInputSession session;
        for (int i = 0; i < 3; ++i) {
            Input().MouseEvent(MouseFlag::LeftDown, 0, 0, 0);
            Input().MouseEvent(MouseFlag::LeftUp, 0, 0, 0);
        }
        Input().KeybdEvent(0x41, 0, 0);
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
            Input().KeybdEvent(0x41, 0, 0);
            Input().MouseEvent(MouseFlag::LeftDown, 0, 0, 0);
            RefuseInputPresses();
            fake.ClearCalls();
            Input().KeybdEvent(0x42, 0, 0);
            Input().MouseEvent(MouseFlag::RightDown, 0, 0, 0);
            Input().MouseEvent(MouseFlag::Move | MouseFlag::MiddleDown, 5, 6, 0);
            Input().KeybdEvent(0x41, 0, kKeyEventKeyUp);
            const std::vector<FakeInput::Call> passed = fake.Injected();
            const bool onlyMoveAndRelease =
                passed.size() == 2 && passed[0].op == FakeInput::Op::MouseEvent &&
                uint32_t(passed[0].a) == MouseFlag::Move && passed[0].b == 5 &&
                passed[1].op == FakeInput::Op::KeybdEvent && passed[1].a == 0x41 &&
                uint32_t(passed[1].c) == kKeyEventKeyUp;
            fake.ClearCalls();
            // The left button pressed before the end is still let go.
            const int released = ReleaseHeldInputForGood();
            const std::vector<FakeInput::Call> ups = fake.Injected();
            const bool leftUp =
                released == 1 && ups.size() == 1 && uint32_t(ups[0].a) == MouseFlag::LeftUp;
            std::fprintf(stderr, "passed %zu calls, released %d\n", passed.size(), released);
            std::_Exit(onlyMoveAndRelease && leftUp ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
