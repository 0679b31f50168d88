#include "platform/wayland/xkb_key_layout.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>

#include <xkbcommon/xkbcommon.h>

// The same rules as the X11 backend's layouts (platform/x11/x11_layout.cpp and
// x11_keys.cpp), on xkbcommon's keysyms, which are X's: a record made on one
// backend presses the same keys on the other.

namespace {

// One key: its virtual-key code and the keysym it is injected and grabbed as.
struct KeyRow {
    unsigned vk;
    unsigned keysym;
};

// Sided modifiers come before the plain ones so that a keysym maps back to the
// sided code, as a low-level keyboard hook reports it.
constexpr KeyRow kKeys[] = {
    {0xA0, XKB_KEY_Shift_L},
    {0xA1, XKB_KEY_Shift_R},
    {0xA2, XKB_KEY_Control_L},
    {0xA3, XKB_KEY_Control_R},
    {0xA4, XKB_KEY_Alt_L},
    {0xA5, XKB_KEY_Alt_R},
    {0x10, XKB_KEY_Shift_L},
    {0x11, XKB_KEY_Control_L},
    {0x12, XKB_KEY_Alt_L},

    {0x03, XKB_KEY_Break},
    {0x08, XKB_KEY_BackSpace},
    {0x09, XKB_KEY_Tab},
    {0x0C, XKB_KEY_Clear},
    {0x0D, XKB_KEY_Return},
    {0x13, XKB_KEY_Pause},
    {0x14, XKB_KEY_Caps_Lock},
    {0x1B, XKB_KEY_Escape},
    {0x20, XKB_KEY_space},
    {0x21, XKB_KEY_Prior},
    {0x22, XKB_KEY_Next},
    {0x23, XKB_KEY_End},
    {0x24, XKB_KEY_Home},
    {0x25, XKB_KEY_Left},
    {0x26, XKB_KEY_Up},
    {0x27, XKB_KEY_Right},
    {0x28, XKB_KEY_Down},
    {0x29, XKB_KEY_Select},
    {0x2A, XKB_KEY_Print},  // VK_PRINT: no key on a US keyboard
    {0x2B, XKB_KEY_Execute},
    {0x2C, XKB_KEY_Print},  // VK_SNAPSHOT: maps to Sys Req's code
    {0x2D, XKB_KEY_Insert},
    {0x2E, XKB_KEY_Delete},
    {0x2F, XKB_KEY_Help},

    {0x30, XKB_KEY_0},
    {0x31, XKB_KEY_1},
    {0x32, XKB_KEY_2},
    {0x33, XKB_KEY_3},
    {0x34, XKB_KEY_4},
    {0x35, XKB_KEY_5},
    {0x36, XKB_KEY_6},
    {0x37, XKB_KEY_7},
    {0x38, XKB_KEY_8},
    {0x39, XKB_KEY_9},

    {0x41, XKB_KEY_a},
    {0x42, XKB_KEY_b},
    {0x43, XKB_KEY_c},
    {0x44, XKB_KEY_d},
    {0x45, XKB_KEY_e},
    {0x46, XKB_KEY_f},
    {0x47, XKB_KEY_g},
    {0x48, XKB_KEY_h},
    {0x49, XKB_KEY_i},
    {0x4A, XKB_KEY_j},
    {0x4B, XKB_KEY_k},
    {0x4C, XKB_KEY_l},
    {0x4D, XKB_KEY_m},
    {0x4E, XKB_KEY_n},
    {0x4F, XKB_KEY_o},
    {0x50, XKB_KEY_p},
    {0x51, XKB_KEY_q},
    {0x52, XKB_KEY_r},
    {0x53, XKB_KEY_s},
    {0x54, XKB_KEY_t},
    {0x55, XKB_KEY_u},
    {0x56, XKB_KEY_v},
    {0x57, XKB_KEY_w},
    {0x58, XKB_KEY_x},
    {0x59, XKB_KEY_y},
    {0x5A, XKB_KEY_z},

    {0x5B, XKB_KEY_Super_L},
    {0x5C, XKB_KEY_Super_R},
    {0x5D, XKB_KEY_Menu},
    {0x5F, XKB_KEY_XF86Sleep},

    {0x60, XKB_KEY_KP_0},
    {0x61, XKB_KEY_KP_1},
    {0x62, XKB_KEY_KP_2},
    {0x63, XKB_KEY_KP_3},
    {0x64, XKB_KEY_KP_4},
    {0x65, XKB_KEY_KP_5},
    {0x66, XKB_KEY_KP_6},
    {0x67, XKB_KEY_KP_7},
    {0x68, XKB_KEY_KP_8},
    {0x69, XKB_KEY_KP_9},
    {0x6A, XKB_KEY_KP_Multiply},
    {0x6B, XKB_KEY_KP_Add},
    {0x6C, XKB_KEY_KP_Separator},
    {0x6D, XKB_KEY_KP_Subtract},
    {0x6E, XKB_KEY_KP_Decimal},
    {0x6F, XKB_KEY_KP_Divide},

    {0x70, XKB_KEY_F1},
    {0x71, XKB_KEY_F2},
    {0x72, XKB_KEY_F3},
    {0x73, XKB_KEY_F4},
    {0x74, XKB_KEY_F5},
    {0x75, XKB_KEY_F6},
    {0x76, XKB_KEY_F7},
    {0x77, XKB_KEY_F8},
    {0x78, XKB_KEY_F9},
    {0x79, XKB_KEY_F10},
    {0x7A, XKB_KEY_F11},
    {0x7B, XKB_KEY_F12},
    {0x7C, XKB_KEY_F13},
    {0x7D, XKB_KEY_F14},
    {0x7E, XKB_KEY_F15},
    {0x7F, XKB_KEY_F16},
    {0x80, XKB_KEY_F17},
    {0x81, XKB_KEY_F18},
    {0x82, XKB_KEY_F19},
    {0x83, XKB_KEY_F20},
    {0x84, XKB_KEY_F21},
    {0x85, XKB_KEY_F22},
    {0x86, XKB_KEY_F23},
    {0x87, XKB_KEY_F24},

    {0x90, XKB_KEY_Num_Lock},
    {0x91, XKB_KEY_Scroll_Lock},

    {0xA6, XKB_KEY_XF86Back},
    {0xA7, XKB_KEY_XF86Forward},
    {0xA8, XKB_KEY_XF86Refresh},
    {0xA9, XKB_KEY_XF86Stop},
    {0xAA, XKB_KEY_XF86Search},
    {0xAB, XKB_KEY_XF86Favorites},
    {0xAC, XKB_KEY_XF86HomePage},
    {0xAD, XKB_KEY_XF86AudioMute},
    {0xAE, XKB_KEY_XF86AudioLowerVolume},
    {0xAF, XKB_KEY_XF86AudioRaiseVolume},
    {0xB0, XKB_KEY_XF86AudioNext},
    {0xB1, XKB_KEY_XF86AudioPrev},
    {0xB2, XKB_KEY_XF86AudioStop},
    {0xB3, XKB_KEY_XF86AudioPlay},
    {0xB4, XKB_KEY_XF86Mail},
    {0xB5, XKB_KEY_XF86AudioMedia},
    {0xB6, XKB_KEY_XF86MyComputer},
    {0xB7, XKB_KEY_XF86Calculator},

    {0xBA, XKB_KEY_semicolon},
    {0xBB, XKB_KEY_equal},
    {0xBC, XKB_KEY_comma},
    {0xBD, XKB_KEY_minus},
    {0xBE, XKB_KEY_period},
    {0xBF, XKB_KEY_slash},
    {0xC0, XKB_KEY_grave},
    {0xDB, XKB_KEY_bracketleft},
    {0xDC, XKB_KEY_backslash},
    {0xDD, XKB_KEY_bracketright},
    {0xDE, XKB_KEY_apostrophe},
    {0xE2, XKB_KEY_less},  // the 102nd key, beside left Shift
};

// Keysyms that are other levels or other names of a key above: the shifted
// symbols of the US layout, upper-case letters, the keypad with Num Lock off,
// and what the usual X key maps give with Ctrl+Alt or Alt held.
struct AliasRow {
    unsigned keysym;
    unsigned vk;
};

constexpr AliasRow kAliases[] = {
    {XKB_KEY_exclam, 0x31},
    {XKB_KEY_at, 0x32},
    {XKB_KEY_numbersign, 0x33},
    {XKB_KEY_dollar, 0x34},
    {XKB_KEY_percent, 0x35},
    {XKB_KEY_asciicircum, 0x36},
    {XKB_KEY_ampersand, 0x37},
    {XKB_KEY_asterisk, 0x38},
    {XKB_KEY_parenleft, 0x39},
    {XKB_KEY_parenright, 0x30},
    {XKB_KEY_colon, 0xBA},
    {XKB_KEY_plus, 0xBB},
    {XKB_KEY_less, 0xBC},
    {XKB_KEY_underscore, 0xBD},
    {XKB_KEY_greater, 0xBE},
    {XKB_KEY_question, 0xBF},
    {XKB_KEY_asciitilde, 0xC0},
    {XKB_KEY_braceleft, 0xDB},
    {XKB_KEY_bar, 0xDC},
    {XKB_KEY_braceright, 0xDD},
    {XKB_KEY_quotedbl, 0xDE},
    {XKB_KEY_ISO_Left_Tab, 0x09},
    {XKB_KEY_KP_Enter, 0x0D},
    {XKB_KEY_KP_Insert, 0x2D},
    {XKB_KEY_KP_End, 0x23},
    {XKB_KEY_KP_Down, 0x28},
    {XKB_KEY_KP_Next, 0x22},
    {XKB_KEY_KP_Left, 0x25},
    {XKB_KEY_KP_Begin, 0x0C},
    {XKB_KEY_KP_Right, 0x27},
    {XKB_KEY_KP_Home, 0x24},
    {XKB_KEY_KP_Up, 0x26},
    {XKB_KEY_KP_Prior, 0x21},
    {XKB_KEY_KP_Delete, 0x2E},
    {XKB_KEY_Sys_Req, 0x2C},
    {XKB_KEY_Meta_L, 0xA4},
    {XKB_KEY_Meta_R, 0xA5},
    {XKB_KEY_ISO_Level3_Shift, 0xA5},
    {XKB_KEY_Mode_switch, 0xA5},
    {XKB_KEY_XF86Ungrab, 0x6F},
    {XKB_KEY_XF86ClearGrab, 0x6A},
    {XKB_KEY_XF86Prev_VMode, 0x6D},
    {XKB_KEY_XF86Next_VMode, 0x6B},
};

struct Maps {
    std::unordered_map<unsigned, unsigned> vkToKeysym;
    std::unordered_map<unsigned, unsigned> keysymToVk;

    Maps() {
        for (const KeyRow& r : kKeys) {
            vkToKeysym.emplace(r.vk, r.keysym);
            keysymToVk.emplace(r.keysym, r.vk);  // first row wins
        }
        // VK_PRINT shares the Print keysym; the key is Print Screen. "<" is
        // Shift+comma on a US keyboard, which has no 102nd key.
        keysymToVk[XKB_KEY_Print] = 0x2C;
        keysymToVk[XKB_KEY_less] = 0xBC;
        for (const AliasRow& a : kAliases) keysymToVk.emplace(a.keysym, a.vk);
        for (unsigned c = XKB_KEY_A; c <= XKB_KEY_Z; ++c) keysymToVk.emplace(c, c);
        // Ctrl+Alt+F1..F12 give the console-switch keysyms on the usual key maps.
        for (unsigned i = 0; i < 12; ++i) keysymToVk.emplace(XKB_KEY_XF86Switch_VT_1 + i, 0x70 + i);
    }
};

const Maps& KeyMaps() {
    static const Maps maps;
    return maps;
}

unsigned Find(const std::unordered_map<unsigned, unsigned>& m, unsigned key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

constexpr unsigned kVkShift = 0x10;
constexpr unsigned kVkControl = 0x11;
constexpr unsigned kVkMenu = 0x12;
constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkLControl = 0xA2;
constexpr unsigned kVkLMenu = 0xA4;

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

// The keypad's two levels stand for different virtual keys (VK_HOME and
// VK_NUMPAD7), so both are the key's own.
bool IsKeypad(unsigned keysym) {
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

}  // namespace

unsigned XkbVkToKeysym(unsigned vk) {
    return Find(KeyMaps().vkToKeysym, vk);
}

unsigned XkbKeysymToVk(unsigned keysym) {
    return Find(KeyMaps().keysymToVk, keysym);
}

bool XkbKeysymIsCharacter(unsigned keysym) {
    if (keysym > XKB_KEY_space && keysym < 0xFD00) return true;         // Latin-1 and legacy sets
    if (keysym >= XKB_KEY_dead_grave && keysym <= 0xFE8F) return true;  // dead keys
    return keysym >= 0x01000100 && keysym <= 0x0110FFFF;                // Unicode
}

XkbKeyLayout::XkbKeyLayout(const std::vector<XkbLayoutKey>& keys) {
    std::vector<const XkbLayoutKey*> sorted;
    for (const XkbLayoutKey& k : keys) {
        if (k.keycode == 0 || keys_.count(k.keycode)) continue;
        keys_[k.keycode] = Key{k.name, k.level0, k.level1};
        sorted.push_back(&k);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const XkbLayoutKey* a, const XkbLayoutKey* b) { return a->keycode < b->keycode; });

    std::unordered_map<unsigned, unsigned> placeVk;  // key code -> US virtual key of its place
    for (const XkbLayoutKey* k : sorted) {
        if (const unsigned vk = PlaceVk(k->name, k->keycode)) {
            placeVk[k->keycode] = vk;
            placeOfVk_.emplace(vk, k->keycode);
        }
    }

    // Function keys go by their keysym and keep their virtual keys to
    // themselves; several keys may share one (both Enter keys).
    std::set<unsigned> taken, atHome;
    std::vector<const XkbLayoutKey*> characters, unnamed;
    for (const XkbLayoutKey* k : sorted) {
        if (k->level0 == XKB_KEY_NoSymbol) continue;
        if (XkbKeysymIsCharacter(k->level0)) {
            characters.push_back(k);
            continue;
        }
        const unsigned vk = XkbKeysymToVk(k->level0);
        if (vk == 0) {
            unnamed.push_back(k);
            continue;
        }
        taken.insert(vk);
        if (IsKeypad(k->level0)) taken.insert(XkbKeysymToVk(k->level1));
        // The first key at one of the virtual key's US places is the one it
        // is pressed on (the main Enter key before the keypad's).
        const bool home = placeVk.count(k->keycode) && placeVk[k->keycode] == vk;
        if (!keyOfVk_.count(vk) || (home && !atHome.count(vk))) keyOfVk_[vk] = k->keycode;
        if (home) atHome.insert(vk);
    }

    std::unordered_map<unsigned, unsigned> holder;  // virtual key -> character key code
    auto claim = [&](const XkbLayoutKey* k, unsigned vk) {
        if (vk == 0 || taken.count(vk) || assigned_.count(k->keycode)) return;
        assigned_[k->keycode] = vk;
        holder[vk] = k->keycode;
        taken.insert(vk);
    };
    for (const XkbLayoutKey* k : characters) claim(k, LetterVk(k->level0));
    for (const XkbLayoutKey* k : characters) claim(k, DigitVk(k->level0));
    for (const XkbLayoutKey* k : characters) claim(k, DigitVk(k->level1));
    for (const XkbLayoutKey* k : characters) claim(k, UsSymbolVk(k->level0));
    for (const XkbLayoutKey* k : characters) {
        auto it = placeVk.find(k->keycode);
        if (it != placeVk.end()) claim(k, it->second);
    }
    // A key whose place's virtual key went to a key elsewhere takes that
    // key's place in turn.
    for (const XkbLayoutKey* k : characters) {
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
    auto claimSpare = [&](const XkbLayoutKey* k) {
        while (!assigned_.count(k->keycode) && spare < std::size(kSpareVks))
            claim(k, kSpareVks[spare++]);
    };
    for (const XkbLayoutKey* k : characters) claimSpare(k);
    for (const XkbLayoutKey* k : unnamed) claimSpare(k);

    for (const auto& [keycode, vk] : assigned_) keyOfVk_[vk] = keycode;
}

unsigned XkbKeyLayout::VkOfKey(unsigned keycode, unsigned keysym) const {
    auto it = assigned_.find(keycode);
    if (it != assigned_.end()) return it->second;
    if (keysym == XKB_KEY_NoSymbol) keysym = Level0(keycode);
    return XkbKeysymToVk(keysym);
}

unsigned XkbKeyLayout::VkOfKeycode(unsigned keycode) const {
    return VkOfKey(keycode, Level0(keycode));
}

unsigned XkbKeyLayout::KeycodeOfVk(unsigned vk) const {
    if (vk == kVkShift) vk = kVkLShift;
    if (vk == kVkControl) vk = kVkLControl;
    if (vk == kVkMenu) vk = kVkLMenu;
    auto it = keyOfVk_.find(vk);
    if (it != keyOfVk_.end()) return it->second;
    if (const unsigned keysym = XkbVkToKeysym(vk)) {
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

unsigned XkbKeyLayout::Level0(unsigned keycode) const {
    auto it = keys_.find(keycode);
    return it == keys_.end() ? 0 : it->second.level0;
}

unsigned XkbKeyLayout::Level1(unsigned keycode) const {
    auto it = keys_.find(keycode);
    return it == keys_.end() ? 0 : it->second.level1;
}

XkbKeyLayout::XkbKeyLayout(xkb_keymap* keymap, unsigned layout)
    : XkbKeyLayout([&] {
          std::vector<XkbLayoutKey> keys;
          const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
          for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= last; ++kc) {
              const xkb_layout_index_t n = xkb_keymap_num_layouts_for_key(keymap, kc);
              if (n == 0) continue;
              // A key with fewer layouts wraps round, as XKB does.
              const xkb_layout_index_t group = layout % n;
              XkbLayoutKey key;
              key.keycode = kc;
              if (const char* name = xkb_keymap_key_get_name(keymap, kc)) key.name = name;
              const xkb_keysym_t* syms = nullptr;
              if (xkb_keymap_key_get_syms_by_level(keymap, kc, group, 0, &syms) > 0)
                  key.level0 = syms[0];
              if (xkb_keymap_num_levels_for_key(keymap, kc, group) > 1 &&
                  xkb_keymap_key_get_syms_by_level(keymap, kc, group, 1, &syms) > 0)
                  key.level1 = syms[0];
              keys.push_back(key);
          }
          return keys;
      }()) {}
