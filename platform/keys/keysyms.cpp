#include "platform/keys/keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <unordered_map>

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

}  // namespace

unsigned VkToKeysym(unsigned vk) {
    return Find(KeyMaps().vkToKeysym, vk);
}

unsigned KeysymToVk(unsigned keysym) {
    return Find(KeyMaps().keysymToVk, keysym);
}

bool KeysymIsExtended(unsigned keysym) {
    switch (keysym) {
        case XKB_KEY_Home:
        case XKB_KEY_End:
        case XKB_KEY_Prior:
        case XKB_KEY_Next:
        case XKB_KEY_Left:
        case XKB_KEY_Right:
        case XKB_KEY_Up:
        case XKB_KEY_Down:
        case XKB_KEY_Insert:
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Enter:
        case XKB_KEY_KP_Divide:
        case XKB_KEY_Control_R:
        case XKB_KEY_Alt_R:
        case XKB_KEY_ISO_Level3_Shift:
        case XKB_KEY_Meta_R:
        case XKB_KEY_Super_L:
        case XKB_KEY_Super_R:
        case XKB_KEY_Menu:
        case XKB_KEY_Num_Lock:
        case XKB_KEY_Print:
        case XKB_KEY_Break:
        case XKB_KEY_XF86Ungrab:
            return true;
        default:
            break;
    }
    // The media and browser keys.
    const unsigned vk = KeysymToVk(keysym);
    return vk == 0x5F || (vk >= 0xA6 && vk <= 0xB7);
}

bool KeysymIsCharacter(unsigned keysym) {
    if (keysym > XKB_KEY_space && keysym < 0xFD00) return true;         // Latin-1 and legacy sets
    if (keysym >= XKB_KEY_dead_grave && keysym <= 0xFE8F) return true;  // dead keys
    return keysym >= 0x01000100 && keysym <= 0x0110FFFF;                // Unicode
}

bool KeysymIsKeypad(unsigned keysym) {
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}
