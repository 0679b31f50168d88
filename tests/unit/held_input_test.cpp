#include <gtest/gtest.h>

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

}  // namespace
