#include "platform/x11/x11_keys.h"

#include <Qt>

// Only the keysym constants are taken from the X headers; no X call is made here.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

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
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},
    {0x10, XK_Shift_L},
    {0x11, XK_Control_L},
    {0x12, XK_Alt_L},

    {0x03, XK_Break},
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x0C, XK_Clear},
    {0x0D, XK_Return},
    {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},
    {0x20, XK_space},
    {0x21, XK_Prior},
    {0x22, XK_Next},
    {0x23, XK_End},
    {0x24, XK_Home},
    {0x25, XK_Left},
    {0x26, XK_Up},
    {0x27, XK_Right},
    {0x28, XK_Down},
    {0x29, XK_Select},
    {0x2A, XK_Print},  // VK_PRINT: no key on a US keyboard
    {0x2B, XK_Execute},
    {0x2C, XK_Print},  // VK_SNAPSHOT: maps to Sys Req's code
    {0x2D, XK_Insert},
    {0x2E, XK_Delete},
    {0x2F, XK_Help},

    {0x30, XK_0},
    {0x31, XK_1},
    {0x32, XK_2},
    {0x33, XK_3},
    {0x34, XK_4},
    {0x35, XK_5},
    {0x36, XK_6},
    {0x37, XK_7},
    {0x38, XK_8},
    {0x39, XK_9},

    {0x41, XK_a},
    {0x42, XK_b},
    {0x43, XK_c},
    {0x44, XK_d},
    {0x45, XK_e},
    {0x46, XK_f},
    {0x47, XK_g},
    {0x48, XK_h},
    {0x49, XK_i},
    {0x4A, XK_j},
    {0x4B, XK_k},
    {0x4C, XK_l},
    {0x4D, XK_m},
    {0x4E, XK_n},
    {0x4F, XK_o},
    {0x50, XK_p},
    {0x51, XK_q},
    {0x52, XK_r},
    {0x53, XK_s},
    {0x54, XK_t},
    {0x55, XK_u},
    {0x56, XK_v},
    {0x57, XK_w},
    {0x58, XK_x},
    {0x59, XK_y},
    {0x5A, XK_z},

    {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x5F, XF86XK_Sleep},

    {0x60, XK_KP_0},
    {0x61, XK_KP_1},
    {0x62, XK_KP_2},
    {0x63, XK_KP_3},
    {0x64, XK_KP_4},
    {0x65, XK_KP_5},
    {0x66, XK_KP_6},
    {0x67, XK_KP_7},
    {0x68, XK_KP_8},
    {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},

    {0x70, XK_F1},
    {0x71, XK_F2},
    {0x72, XK_F3},
    {0x73, XK_F4},
    {0x74, XK_F5},
    {0x75, XK_F6},
    {0x76, XK_F7},
    {0x77, XK_F8},
    {0x78, XK_F9},
    {0x79, XK_F10},
    {0x7A, XK_F11},
    {0x7B, XK_F12},
    {0x7C, XK_F13},
    {0x7D, XK_F14},
    {0x7E, XK_F15},
    {0x7F, XK_F16},
    {0x80, XK_F17},
    {0x81, XK_F18},
    {0x82, XK_F19},
    {0x83, XK_F20},
    {0x84, XK_F21},
    {0x85, XK_F22},
    {0x86, XK_F23},
    {0x87, XK_F24},

    {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},

    {0xA6, XF86XK_Back},
    {0xA7, XF86XK_Forward},
    {0xA8, XF86XK_Refresh},
    {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search},
    {0xAB, XF86XK_Favorites},
    {0xAC, XF86XK_HomePage},
    {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev},
    {0xB2, XF86XK_AudioStop},
    {0xB3, XF86XK_AudioPlay},
    {0xB4, XF86XK_Mail},
    {0xB5, XF86XK_AudioMedia},
    {0xB6, XF86XK_MyComputer},
    {0xB7, XF86XK_Calculator},

    {0xBA, XK_semicolon},
    {0xBB, XK_equal},
    {0xBC, XK_comma},
    {0xBD, XK_minus},
    {0xBE, XK_period},
    {0xBF, XK_slash},
    {0xC0, XK_grave},
    {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},
    {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
    {0xE2, XK_less},  // the 102nd key, beside left Shift
};

// Keysyms that are other levels or other names of a key above: the shifted
// symbols of the US layout, upper-case letters, the keypad with Num Lock off,
// and what the usual X key maps give with Ctrl+Alt or Alt held.
struct AliasRow {
    unsigned keysym;
    unsigned vk;
};

constexpr AliasRow kAliases[] = {
    {XK_exclam, 0x31},
    {XK_at, 0x32},
    {XK_numbersign, 0x33},
    {XK_dollar, 0x34},
    {XK_percent, 0x35},
    {XK_asciicircum, 0x36},
    {XK_ampersand, 0x37},
    {XK_asterisk, 0x38},
    {XK_parenleft, 0x39},
    {XK_parenright, 0x30},
    {XK_colon, 0xBA},
    {XK_plus, 0xBB},
    {XK_less, 0xBC},
    {XK_underscore, 0xBD},
    {XK_greater, 0xBE},
    {XK_question, 0xBF},
    {XK_asciitilde, 0xC0},
    {XK_braceleft, 0xDB},
    {XK_bar, 0xDC},
    {XK_braceright, 0xDD},
    {XK_quotedbl, 0xDE},
    {XK_ISO_Left_Tab, 0x09},
    {XK_KP_Enter, 0x0D},
    {XK_KP_Insert, 0x2D},
    {XK_KP_End, 0x23},
    {XK_KP_Down, 0x28},
    {XK_KP_Next, 0x22},
    {XK_KP_Left, 0x25},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Right, 0x27},
    {XK_KP_Home, 0x24},
    {XK_KP_Up, 0x26},
    {XK_KP_Prior, 0x21},
    {XK_KP_Delete, 0x2E},
    {XK_Sys_Req, 0x2C},
    {XK_Meta_L, 0xA4},
    {XK_Meta_R, 0xA5},
    {XK_ISO_Level3_Shift, 0xA5},
    {XK_Mode_switch, 0xA5},
    {XF86XK_Ungrab, 0x6F},
    {XF86XK_ClearGrab, 0x6A},
    {XF86XK_Prev_VMode, 0x6D},
    {XF86XK_Next_VMode, 0x6B},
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
        keysymToVk[XK_Print] = 0x2C;
        keysymToVk[XK_less] = 0xBC;
        for (const AliasRow& a : kAliases) keysymToVk.emplace(a.keysym, a.vk);
        for (unsigned c = XK_A; c <= XK_Z; ++c) keysymToVk.emplace(c, c);
        // Ctrl+Alt+F1..F12 give the console-switch keysyms on the usual key maps.
        for (unsigned i = 0; i < 12; ++i) keysymToVk.emplace(XF86XK_Switch_VT_1 + i, 0x70 + i);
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

// The keysym of a key event that carries none (one made by a program rather
// than the window system): Latin-1 keys are their own keysyms, the others
// come from this table, keypad keys from the keypad's column.
unsigned KeysymOfQtKey(int key, bool keypad) {
    struct Row {
        int key;
        unsigned keysym;
        unsigned keypadKeysym;
    };
    static const Row rows[] = {
        {Qt::Key_Escape, 0xFF1B, 0},      {Qt::Key_Tab, 0xFF09, 0},
        {Qt::Key_Backtab, 0xFE20, 0},     {Qt::Key_Backspace, 0xFF08, 0},
        {Qt::Key_Return, 0xFF0D, 0},      {Qt::Key_Enter, 0xFF8D, 0xFF8D},
        {Qt::Key_Insert, 0xFF63, 0xFF9E}, {Qt::Key_Delete, 0xFFFF, 0xFF9F},
        {Qt::Key_Pause, 0xFF13, 0},       {Qt::Key_Print, 0xFF61, 0},
        {Qt::Key_SysReq, 0xFF15, 0},      {Qt::Key_Clear, 0xFF0B, 0xFF9D},
        {Qt::Key_Home, 0xFF50, 0xFF95},   {Qt::Key_End, 0xFF57, 0xFF9C},
        {Qt::Key_Left, 0xFF51, 0xFF96},   {Qt::Key_Up, 0xFF52, 0xFF97},
        {Qt::Key_Right, 0xFF53, 0xFF98},  {Qt::Key_Down, 0xFF54, 0xFF99},
        {Qt::Key_PageUp, 0xFF55, 0xFF9A}, {Qt::Key_PageDown, 0xFF56, 0xFF9B},
        {Qt::Key_Meta, 0xFFEB, 0},        {Qt::Key_CapsLock, 0xFFE5, 0},
        {Qt::Key_NumLock, 0xFF7F, 0},     {Qt::Key_ScrollLock, 0xFF14, 0},
        {Qt::Key_Menu, 0xFF67, 0},        {Qt::Key_Asterisk, '*', 0xFFAA},
        {Qt::Key_Plus, '+', 0xFFAB},      {Qt::Key_Minus, '-', 0xFFAD},
        {Qt::Key_Period, '.', 0xFFAE},    {Qt::Key_Slash, '/', 0xFFAF},
    };
    for (const Row& r : rows)
        if (r.key == key) return keypad && r.keypadKeysym ? r.keypadKeysym : r.keysym;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0xFFBE + (key - Qt::Key_F1);
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 0xFFB0 + (key - Qt::Key_0);
    if (key >= 0x20 && key <= 0xFF) return static_cast<unsigned>(key);
    return 0;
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
        case XK_Home:
        case XK_End:
        case XK_Prior:
        case XK_Next:
        case XK_Left:
        case XK_Right:
        case XK_Up:
        case XK_Down:
        case XK_Insert:
        case XK_Delete:
        case XK_KP_Enter:
        case XK_KP_Divide:
        case XK_Control_R:
        case XK_Alt_R:
        case XK_ISO_Level3_Shift:
        case XK_Meta_R:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Menu:
        case XK_Num_Lock:
        case XK_Print:
        case XK_Break:
        case XF86XK_Ungrab:
            return true;
        default:
            break;
    }
    // The media and browser keys.
    const unsigned vk = KeysymToVk(keysym);
    return vk == 0x5F || (vk >= 0xA6 && vk <= 0xB7);
}

EventKey KeyOfKeysymEvent(unsigned nativeKey, int qtKey, bool keypad) {
    const unsigned keysym = nativeKey ? nativeKey : KeysymOfQtKey(qtKey, keypad);
    return EventKey{KeysymToVk(keysym), KeysymIsExtended(keysym)};
}
