#include "platform/keys/key_layout.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/keys/keysyms.h"
#include "platform/virtual_keys.h"

namespace {

// The US keyboard's keys by place: the XKB key name, the key code evdev
// gives that place (for servers that name no keys) and the virtual key the
// US layout has there.
struct Place {
    const char* name;
    unsigned evdev;
    unsigned vk;
};

constexpr Place kPlaces[] = {
    {"TLDE", 49, 0xC0},  {"AE01", 10, 0x31},  {"AE02", 11, 0x32},  {"AE03", 12, 0x33},
    {"AE04", 13, 0x34},  {"AE05", 14, 0x35},  {"AE06", 15, 0x36},  {"AE07", 16, 0x37},
    {"AE08", 17, 0x38},  {"AE09", 18, 0x39},  {"AE10", 19, 0x30},  {"AE11", 20, 0xBD},
    {"AE12", 21, 0xBB},  {"AD01", 24, 0x51},  {"AD02", 25, 0x57},  {"AD03", 26, 0x45},
    {"AD04", 27, 0x52},  {"AD05", 28, 0x54},  {"AD06", 29, 0x59},  {"AD07", 30, 0x55},
    {"AD08", 31, 0x49},  {"AD09", 32, 0x4F},  {"AD10", 33, 0x50},  {"AD11", 34, 0xDB},
    {"AD12", 35, 0xDD},  {"BKSL", 51, 0xDC},  {"AC01", 38, 0x41},  {"AC02", 39, 0x53},
    {"AC03", 40, 0x44},  {"AC04", 41, 0x46},  {"AC05", 42, 0x47},  {"AC06", 43, 0x48},
    {"AC07", 44, 0x4A},  {"AC08", 45, 0x4B},  {"AC09", 46, 0x4C},  {"AC10", 47, 0xBA},
    {"AC11", 48, 0xDE},  {"AB01", 52, 0x5A},  {"AB02", 53, 0x58},  {"AB03", 54, 0x43},
    {"AB04", 55, 0x56},  {"AB05", 56, 0x42},  {"AB06", 57, 0x4E},  {"AB07", 58, 0x4D},
    {"AB08", 59, 0xBC},  {"AB09", 60, 0xBE},  {"AB10", 61, 0xBF},  {"LSGT", 94, 0xE2},
    {"SPCE", 65, 0x20},

    {"ESC", 9, 0x1B},    {"TAB", 23, 0x09},   {"BKSP", 22, 0x08},  {"RTRN", 36, 0x0D},
    {"CAPS", 66, 0x14},  {"LFSH", 50, 0xA0},  {"RTSH", 62, 0xA1},  {"LCTL", 37, 0xA2},
    {"RCTL", 105, 0xA3}, {"LALT", 64, 0xA4},  {"RALT", 108, 0xA5}, {"LWIN", 133, 0x5B},
    {"RWIN", 134, 0x5C}, {"COMP", 135, 0x5D}, {"FK01", 67, 0x70},  {"FK02", 68, 0x71},
    {"FK03", 69, 0x72},  {"FK04", 70, 0x73},  {"FK05", 71, 0x74},  {"FK06", 72, 0x75},
    {"FK07", 73, 0x76},  {"FK08", 74, 0x77},  {"FK09", 75, 0x78},  {"FK10", 76, 0x79},
    {"FK11", 95, 0x7A},  {"FK12", 96, 0x7B},  {"PRSC", 107, 0x2C}, {"SCLK", 78, 0x91},
    {"PAUS", 127, 0x13}, {"INS", 118, 0x2D},  {"HOME", 110, 0x24}, {"PGUP", 112, 0x21},
    {"DELE", 119, 0x2E}, {"END", 115, 0x23},  {"PGDN", 117, 0x22}, {"UP", 111, 0x26},
    {"LEFT", 113, 0x25}, {"DOWN", 116, 0x28}, {"RGHT", 114, 0x27}, {"NMLK", 77, 0x90},
    {"KPDV", 106, 0x6F}, {"KPMU", 63, 0x6A},  {"KPSU", 82, 0x6D},  {"KPAD", 86, 0x6B},
    {"KPEN", 104, 0x0D}, {"KPDL", 91, 0x6E},  {"KP0", 90, 0x60},   {"KP1", 87, 0x61},
    {"KP2", 88, 0x62},   {"KP3", 89, 0x63},   {"KP4", 83, 0x64},   {"KP5", 84, 0x65},
    {"KP6", 85, 0x66},   {"KP7", 79, 0x67},   {"KP8", 80, 0x68},   {"KP9", 81, 0x69},
};

// Virtual keys no US key has, handed out in this order to keys that have no
// other: first the codes Windows keeps for OEM keys, then unassigned ones.
constexpr unsigned kSpareVks[] = {
    0xDF, 0xE1, 0xE3, 0xE4, 0xE6, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
    0xF2, 0xF3, 0xF4, 0xF5, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B,
    0x9C, 0x9D, 0x9E, 0x9F, 0xE8, 0x0E, 0x0F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0xB8, 0xB9, 0xC1, 0xC2, 0xE0, 0x5E,
};

// The US keyboard's unshifted symbols and their keys.
unsigned UsSymbolVk(unsigned keysym) {
    switch (keysym) {
        case XKB_KEY_grave:
            return 0xC0;
        case XKB_KEY_minus:
            return 0xBD;
        case XKB_KEY_equal:
            return 0xBB;
        case XKB_KEY_bracketleft:
            return 0xDB;
        case XKB_KEY_bracketright:
            return 0xDD;
        case XKB_KEY_backslash:
            return 0xDC;
        case XKB_KEY_semicolon:
            return 0xBA;
        case XKB_KEY_apostrophe:
            return 0xDE;
        case XKB_KEY_comma:
            return 0xBC;
        case XKB_KEY_period:
            return 0xBE;
        case XKB_KEY_slash:
            return 0xBF;
        case XKB_KEY_less:
            return 0xE2;
        default:
            return 0;
    }
}

unsigned LetterVk(unsigned keysym) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return keysym - XKB_KEY_a + 0x41;
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return keysym;
    return 0;
}

unsigned DigitVk(unsigned keysym) {
    return keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9 ? keysym : 0;
}

unsigned PlaceVk(const std::string& name, unsigned keycode) {
    for (const Place& p : kPlaces) {
        if (name.empty() ? p.evdev == keycode : name == p.name) return p.vk;
    }
    return 0;
}

}  // namespace

KeyLayout::KeyLayout(const std::vector<LayoutKeyDesc>& keys) {
    std::vector<const LayoutKeyDesc*> sorted;
    for (const LayoutKeyDesc& k : keys) {
        if (k.keycode == 0 || keys_.count(k.keycode)) continue;
        keys_[k.keycode] = Key{k.name, k.level0, k.level1};
        sorted.push_back(&k);
    }
    std::sort(sorted.begin(), sorted.end(), [](const LayoutKeyDesc* a, const LayoutKeyDesc* b) {
        return a->keycode < b->keycode;
    });

    std::unordered_map<unsigned, unsigned> placeVk;  // key code -> US virtual key of its place
    for (const LayoutKeyDesc* k : sorted) {
        if (const unsigned vk = PlaceVk(k->name, k->keycode)) {
            placeVk[k->keycode] = vk;
            placeOfVk_.emplace(vk, k->keycode);
        }
    }

    // Function keys go by their keysym and keep their virtual keys to
    // themselves; several keys may share one (both Enter keys).
    std::set<unsigned> taken, atHome;
    std::vector<const LayoutKeyDesc*> characters, unnamed;
    for (const LayoutKeyDesc* k : sorted) {
        if (k->level0 == 0) continue;
        if (KeysymIsCharacter(k->level0)) {
            characters.push_back(k);
            continue;
        }
        const unsigned vk = KeysymToVk(k->level0);
        if (vk == 0) {
            unnamed.push_back(k);
            continue;
        }
        taken.insert(vk);
        if (KeysymIsKeypad(k->level0)) taken.insert(KeysymToVk(k->level1));
        // The first key at one of the virtual key's US places is the one it
        // is pressed on (the main Enter key before the keypad's).
        const bool home = placeVk.count(k->keycode) && placeVk[k->keycode] == vk;
        if (!keyOfVk_.count(vk) || (home && !atHome.count(vk))) keyOfVk_[vk] = k->keycode;
        if (home) atHome.insert(vk);
    }

    std::unordered_map<unsigned, unsigned> holder;  // virtual key -> character key code
    auto claim = [&](const LayoutKeyDesc* k, unsigned vk) {
        if (vk == 0 || taken.count(vk) || assigned_.count(k->keycode)) return;
        assigned_[k->keycode] = vk;
        holder[vk] = k->keycode;
        taken.insert(vk);
    };
    for (const LayoutKeyDesc* k : characters) claim(k, LetterVk(k->level0));
    for (const LayoutKeyDesc* k : characters) claim(k, DigitVk(k->level0));
    for (const LayoutKeyDesc* k : characters) claim(k, DigitVk(k->level1));
    for (const LayoutKeyDesc* k : characters) claim(k, UsSymbolVk(k->level0));
    for (const LayoutKeyDesc* k : characters) {
        auto it = placeVk.find(k->keycode);
        if (it != placeVk.end()) claim(k, it->second);
    }
    // A key whose place's virtual key went to a key elsewhere takes that
    // key's place in turn.
    for (const LayoutKeyDesc* k : characters) {
        if (assigned_.count(k->keycode)) continue;
        auto place = placeVk.find(k->keycode);
        unsigned want = place == placeVk.end() ? 0 : place->second;
        for (int hop = 0; want && taken.count(want) && hop < 16; ++hop) {
            auto h = holder.find(want);
            auto next = h == holder.end() ? placeVk.end() : placeVk.find(h->second);
            want = next == placeVk.end() ? 0 : next->second;
        }
        claim(k, want);
    }
    size_t spare = 0;
    auto claimSpare = [&](const LayoutKeyDesc* k) {
        while (!assigned_.count(k->keycode) && spare < std::size(kSpareVks))
            claim(k, kSpareVks[spare++]);
    };
    for (const LayoutKeyDesc* k : characters) claimSpare(k);
    for (const LayoutKeyDesc* k : unnamed) claimSpare(k);

    for (const auto& [keycode, vk] : assigned_) keyOfVk_[vk] = keycode;
}

unsigned KeyLayout::VkOfKey(unsigned keycode, unsigned keysym) const {
    auto it = assigned_.find(keycode);
    if (it != assigned_.end()) return it->second;
    if (keysym == 0) keysym = Level0(keycode);
    return KeysymToVk(keysym);
}

unsigned KeyLayout::VkOfKeycode(unsigned keycode) const {
    return VkOfKey(keycode, Level0(keycode));
}

unsigned KeyLayout::KeycodeOfVk(unsigned vk) const {
    if (Vk::IsPlainModifier(vk)) vk = Vk::LeftKeyOf(vk);
    auto it = keyOfVk_.find(vk);
    if (it != keyOfVk_.end()) return it->second;
    if (const unsigned keysym = VkToKeysym(vk)) {
        unsigned best = 0;
        for (int level = 0; level < 2 && !best; ++level) {
            for (const auto& [keycode, key] : keys_) {
                if ((level == 0 ? key.level0 : key.level1) == keysym && (!best || keycode < best))
                    best = keycode;
            }
        }
        if (best) return best;
    }
    auto place = placeOfVk_.find(vk);
    return place == placeOfVk_.end() ? 0 : place->second;
}

unsigned KeyLayout::Level0(unsigned keycode) const {
    auto it = keys_.find(keycode);
    return it == keys_.end() ? 0 : it->second.level0;
}

unsigned KeyLayout::Level1(unsigned keycode) const {
    auto it = keys_.find(keycode);
    return it == keys_.end() ? 0 : it->second.level1;
}
