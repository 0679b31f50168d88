#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/held_keys.h"

// What every Wayland driver keeps of its keys and buttons, without a
// compositor: what goes out, what stays held across a keymap the seat sends
// anew, and what the release lets go of.

namespace {

constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkA = 0x41;
constexpr unsigned kVkB = 0x42;
constexpr uint32_t kBtnLeft = 0x110;

struct Sent {
    bool key;
    uint32_t code;
    bool down;
    bool operator==(const Sent&) const = default;
};

struct Recorder {
    std::vector<Sent> sent;
    HeldKeys held{[this](uint32_t c, bool d) {
                      sent.push_back({true, c, d});
                  },
                  [this](uint32_t c, bool d) {
                      sent.push_back({false, c, d});
                  }};
};

std::string KeymapTextOf(const char* layout) {
    Recorder r;
    EXPECT_TRUE(r.held.UseLayout(layout));
    return r.held.KeymapText();
}

TEST(HeldKeys, WhatIsHeldStaysHeldAcrossANewKeymapAndIsReleasedOnce) {
    Recorder r;
    ASSERT_TRUE(r.held.UseLayout("de"));
    ASSERT_TRUE(r.held.Key(kVkLShift, true));
    ASSERT_TRUE(r.held.Key(kVkA, true));
    r.held.Button(kBtnLeft, true);
    ASSERT_TRUE(r.held.Key(kVkB, false));  // never pressed: nothing goes out
    ASSERT_EQ(r.sent.size(), 3u);
    const uint32_t shift = r.sent[0].code, a = r.sent[1].code;

    // The seat's next keymap: Shift is still down in its state.
    ASSERT_TRUE(r.held.UseKeymapText(KeymapTextOf("us")));
    EXPECT_EQ(xkb_state_mod_name_is_active(r.held.KeyState(), XKB_MOD_NAME_SHIFT,
                                           XKB_STATE_MODS_DEPRESSED),
              1);
    EXPECT_FALSE(r.held.UseKeymapText("not a keymap"));  // the one in use stays

    r.sent.clear();
    EXPECT_EQ(r.held.ReleaseAll(), 3);
    // The keys (in key-code order), then the button.
    const std::vector<Sent> released = {{true, std::min(shift, a), false},
                                        {true, std::max(shift, a), false},
                                        {false, kBtnLeft, false}};
    EXPECT_EQ(r.sent, released);
    EXPECT_EQ(xkb_state_mod_name_is_active(r.held.KeyState(), XKB_MOD_NAME_SHIFT,
                                           XKB_STATE_MODS_DEPRESSED),
              0);
    EXPECT_EQ(r.held.ReleaseAll(), 0);
}

TEST(HeldKeys, AKeyTheKeymapLacksIsRefusedAndNothingGoesOut) {
    Recorder r;
    EXPECT_FALSE(r.held.Key(kVkA, true)) << "no keymap yet";
    ASSERT_TRUE(r.held.UseLayout("us"));
    EXPECT_FALSE(r.held.Key(0xE5, true));  // VK_PROCESSKEY: no key gives it
    EXPECT_TRUE(r.sent.empty());
    EXPECT_FALSE(r.held.UseLayout("no-such-layout"));
}

// The wheel's deltas (120 a notch) turn into whole notches, the rest carried
// to the next turn, either way.
TEST(HeldKeys, WheelFractionsAddUpToWholeNotches) {
    HeldKeys held([](uint32_t, bool) {}, [](uint32_t, bool) {});
    const std::pair<int, int> turns[] = {{30, 0},    {30, 0},   {30, 0}, {30, 1},
                                         {-200, -1}, {-40, -1}, {60, 0}, {60, 1}};
    for (const auto& [delta, notches] : turns)
        EXPECT_EQ(held.WheelNotches(delta), notches) << delta;
}

}  // namespace
