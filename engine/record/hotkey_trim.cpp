#include "engine/record/hotkey_trim.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/virtual_keys.h"

namespace {

bool IsKeyEvent(const RecordEvent& e) {
    return e.kind == KeyDown || e.kind == KeyUp;
}

unsigned KeyOf(const RecordEvent& e) {
    return unsigned(uint16_t(e.x)) | (unsigned(uint16_t(e.y)) << 16);
}

// The groups of a hotkey's keys. A modifier's group is its plain key, so
// that Shift pressed on one side and let go as the plain key counts as one.
std::vector<unsigned> Groups(const HotkeyValue& hotkey) {
    std::vector<unsigned> groups;
    if (hotkey.vk == 0) return groups;
    groups.push_back(Vk::PlainModifierOf(hotkey.vk));
    if (hotkey.mods & HotkeyMod::Shift) groups.push_back(Vk::Shift);
    if (hotkey.mods & HotkeyMod::Ctrl) groups.push_back(Vk::Control);
    if (hotkey.mods & HotkeyMod::Alt) groups.push_back(Vk::Alt);
    return groups;
}

uint32_t SaturatingAdd(uint32_t a, uint32_t b) {
    return b > std::numeric_limits<uint32_t>::max() - a ? std::numeric_limits<uint32_t>::max()
                                                        : a + b;
}

// Keeps the events not dropped. A dropped event before end gives its delay
// to the event kept before it; from end on, events go without a trace.
void Remove(EventList& events, const std::vector<bool>& drop, int end) {
    EventList kept;
    kept.Reserve(events.Count());
    for (int i = 0; i < events.Count(); ++i) {
        if (!drop[size_t(i)]) {
            kept.Append(events[i]);
        } else if (i < end && !kept.IsEmpty()) {
            kept.Last().delay = SaturatingAdd(kept.Last().delay, events[i].delay);
        }
    }
    events = std::move(kept);
}

}  // namespace

bool IsHotkeyKey(unsigned vk, const HotkeyValue& hotkey) {
    const std::vector<unsigned> groups = Groups(hotkey);
    return std::find(groups.begin(), groups.end(), Vk::PlainModifierOf(vk)) != groups.end();
}

void DropStartHotkeyTail(EventList& events, const HotkeyValue& start,
                         const std::function<bool(unsigned vk)>& held) {
    const std::vector<unsigned> groups = Groups(start);
    if (groups.empty() || events.IsEmpty()) return;
    std::vector<bool> drop(size_t(events.Count()), false);
    for (const unsigned group : groups) {
        const bool wasHeld = held && held(group);
        for (int i = 0; i < events.Count(); ++i) {
            const RecordEvent& e = events[i];
            if (!IsKeyEvent(e) || Vk::PlainModifierOf(KeyOf(e)) != group) continue;
            if (e.kind == KeyDown && !wasHeld) break;  // pressed in the record: the user's
            drop[size_t(i)] = true;
            if (e.kind == KeyUp && wasHeld) break;  // the held key let go
        }
    }
    Remove(events, drop, events.Count());
}

void DropStopHotkeyPress(EventList& events, const HotkeyValue& stop) {
    const std::vector<unsigned> groups = Groups(stop);
    if (groups.empty()) return;
    int press = -1;
    for (int i = events.Count() - 1; i >= 0 && press < 0; --i) {
        const RecordEvent& e = events[i];
        if (e.kind == KeyDown && Vk::PlainModifierOf(KeyOf(e)) == groups[0]) press = i;
    }
    if (press < 0) return;

    std::vector<bool> drop(size_t(events.Count()), false);
    for (int i = press; i < events.Count(); ++i) drop[size_t(i)] = true;
    // Each modifier's presses since its last release before the stop press.
    for (size_t g = 1; g < groups.size(); ++g) {
        for (int i = press - 1; i >= 0; --i) {
            const RecordEvent& e = events[i];
            if (!IsKeyEvent(e) || Vk::PlainModifierOf(KeyOf(e)) != groups[g]) continue;
            if (e.kind == KeyUp) break;
            drop[size_t(i)] = true;
        }
    }
    Remove(events, drop, press);
}
