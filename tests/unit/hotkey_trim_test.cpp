#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/record/hotkey_trim.h"

// The hotkeys' own keystrokes taken out of a record: Alt+F1 started it,
// Shift+F2 stopped it (the defaults).

namespace {

constexpr unsigned kF1 = Vk::F1, kF2 = Vk::F2, kA = 0x41, kLShift = Vk::LShift,
                   kRShift = Vk::RShift, kLAlt = Vk::LAlt;
const HotkeyValue kStart{kF1, HotkeyMod::Alt};
const HotkeyValue kStop{kF2, HotkeyMod::Shift};

struct Ev {
    uint16_t kind;
    unsigned vk;  // keys; 0 for a move
    uint32_t delay;
    bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.kind << " " << std::hex << e.vk << std::dec << " " << e.delay << "}";
}

Ev Down(unsigned vk, uint32_t delay = 10) {
    return {KeyDown, vk, delay};
}
Ev Up(unsigned vk, uint32_t delay = 10) {
    return {KeyUp, vk, delay};
}
Ev MoveBy(uint32_t delay = 10) {
    return {Move, 0, delay};
}

EventList ToList(const std::vector<Ev>& evs) {
    EventList list;
    for (const Ev& e : evs)
        list.Append({e.kind, int16_t(e.kind == Move ? 5 : e.vk), 0, 0, e.delay});
    return list;
}

std::vector<Ev> FromList(const EventList& list) {
    std::vector<Ev> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(
            {list[i].kind, list[i].kind == Move ? 0u : unsigned(list[i].x), list[i].delay});
    return out;
}

struct Case {
    const char* what;
    std::set<unsigned> held;  // start hotkey keys down as the capture began
    bool stoppedByHotkey;
    std::vector<Ev> recorded, kept;
};

TEST(HotkeyTrim, TheHotkeysKeystrokesGoAndTheUsersStay) {
    const Case cases[] = {
        {"releases of the start keys with no press go; so does the stop press with its releases",
         {},
         true,
         {Up(kF1), Up(kLAlt), Down(kA), Up(kA, 100), Down(kLShift, 20), Down(kF2), Up(kF2),
          Up(kLShift)},
         // The last letter waits until F2 went down.
         {Down(kA), Up(kA, 120)}},
        {"held start keys: their auto-repeat and release go, a later Alt of the user's stays",
         {kF1, 0x12},
         false,
         {Down(kF1, 5), Up(kF1, 7), MoveBy(8), Up(kLAlt), Down(kLAlt), Down(kA), Up(kA), Up(kLAlt)},
         {MoveBy(18), Down(kLAlt), Down(kA), Up(kA), Up(kLAlt)}},
        {"a start key the user presses in the record stays, and it is no stop",
         {},
         false,
         {Down(kA), Up(kA), Down(kF1), Up(kF1), Down(kF2), Up(kF2)},
         {Down(kA), Up(kA), Down(kF1), Up(kF1), Down(kF2), Up(kF2)}},
        {"Shift the user let go before the stop hotkey's Shift stays",
         {},
         true,
         {Down(kRShift), Down(kA), Up(kA), Up(kRShift, 4), Down(kLShift, 6), Down(kF2)},
         {Down(kRShift), Down(kA), Up(kA), Up(kRShift, 10)}},
        {"the stop hotkey's Shift held over a move, with auto-repeat: the move stays in time",
         {},
         true,
         {Down(kA), Up(kA, 10), Down(kLShift, 20), MoveBy(30), Down(kLShift, 40), Down(kF2)},
         {Down(kA), Up(kA, 30), MoveBy(70)}},
        {"an earlier F2 of the user's stays; only the last press stopped",
         {},
         true,
         {Down(kF2), Up(kF2), Down(kA), Down(kLShift), Down(kF2), MoveBy()},
         {Down(kF2), Up(kF2), Down(kA, 20)}},
        {"nothing but the hotkeys leaves nothing",
         {kF1, 0x12},
         true,
         {Up(kF1), Up(kLAlt), Down(kLShift), Down(kF2)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = ToList(c.recorded);
        DropStartHotkeyTail(events, kStart, [&](unsigned vk) { return c.held.count(vk) > 0; });
        if (c.stoppedByHotkey) DropStopHotkeyPress(events, kStop);
        EXPECT_EQ(FromList(events), c.kept);
    }
}

TEST(HotkeyTrim, KeysOfAHotkeyIncludeBothSidesOfItsModifiers) {
    for (unsigned vk : {kF2, 0x10u, kLShift, kRShift}) EXPECT_TRUE(IsHotkeyKey(vk, kStop)) << vk;
    for (unsigned vk : {kF1, 0x11u, 0xA2u, kLAlt, kA}) EXPECT_FALSE(IsHotkeyKey(vk, kStop)) << vk;
}

}  // namespace
