#include "platform/keys.h"

// Only the keysym constants are taken from the X headers; no X call is made here.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <unordered_map>

namespace {

// One key: its virtual-key code, the keysym it is injected and grabbed as, and
// the US keyboard's set-1 scan code MAPVK_VK_TO_VSC gives for it (the low byte
// only: extended keys report the code without their E0 prefix).
struct KeyRow {
    unsigned vk;
    unsigned keysym;
    unsigned scan;
};

// Sided modifiers come before the plain ones so that a keysym maps back to the
// sided code, as a low-level keyboard hook reports it.
constexpr KeyRow kKeys[] = {
    {0xA0, XK_Shift_L, 0x2A},
    {0xA1, XK_Shift_R, 0x36},
    {0xA2, XK_Control_L, 0x1D},
    {0xA3, XK_Control_R, 0x1D},
    {0xA4, XK_Alt_L, 0x38},
    {0xA5, XK_Alt_R, 0x38},
    {0x10, XK_Shift_L, 0x2A},
    {0x11, XK_Control_L, 0x1D},
    {0x12, XK_Alt_L, 0x38},

    {0x03, XK_Break, 0x46},
    {0x08, XK_BackSpace, 0x0E},
    {0x09, XK_Tab, 0x0F},
    {0x0C, XK_Clear, 0x4C},
    {0x0D, XK_Return, 0x1C},
    {0x13, XK_Pause, 0x45},
    {0x14, XK_Caps_Lock, 0x3A},
    {0x1B, XK_Escape, 0x01},
    {0x20, XK_space, 0x39},
    {0x21, XK_Prior, 0x49},
    {0x22, XK_Next, 0x51},
    {0x23, XK_End, 0x4F},
    {0x24, XK_Home, 0x47},
    {0x25, XK_Left, 0x4B},
    {0x26, XK_Up, 0x48},
    {0x27, XK_Right, 0x4D},
    {0x28, XK_Down, 0x50},
    {0x29, XK_Select, 0x00},
    {0x2A, XK_Print, 0x00},  // VK_PRINT: no key on a US keyboard
    {0x2B, XK_Execute, 0x00},
    {0x2C, XK_Print, 0x54},  // VK_SNAPSHOT: maps to Sys Req's code
    {0x2D, XK_Insert, 0x52},
    {0x2E, XK_Delete, 0x53},
    {0x2F, XK_Help, 0x00},

    {0x30, XK_0, 0x0B},
    {0x31, XK_1, 0x02},
    {0x32, XK_2, 0x03},
    {0x33, XK_3, 0x04},
    {0x34, XK_4, 0x05},
    {0x35, XK_5, 0x06},
    {0x36, XK_6, 0x07},
    {0x37, XK_7, 0x08},
    {0x38, XK_8, 0x09},
    {0x39, XK_9, 0x0A},

    {0x41, XK_a, 0x1E},
    {0x42, XK_b, 0x30},
    {0x43, XK_c, 0x2E},
    {0x44, XK_d, 0x20},
    {0x45, XK_e, 0x12},
    {0x46, XK_f, 0x21},
    {0x47, XK_g, 0x22},
    {0x48, XK_h, 0x23},
    {0x49, XK_i, 0x17},
    {0x4A, XK_j, 0x24},
    {0x4B, XK_k, 0x25},
    {0x4C, XK_l, 0x26},
    {0x4D, XK_m, 0x32},
    {0x4E, XK_n, 0x31},
    {0x4F, XK_o, 0x18},
    {0x50, XK_p, 0x19},
    {0x51, XK_q, 0x10},
    {0x52, XK_r, 0x13},
    {0x53, XK_s, 0x1F},
    {0x54, XK_t, 0x14},
    {0x55, XK_u, 0x16},
    {0x56, XK_v, 0x2F},
    {0x57, XK_w, 0x11},
    {0x58, XK_x, 0x2D},
    {0x59, XK_y, 0x15},
    {0x5A, XK_z, 0x2C},

    {0x5B, XK_Super_L, 0x5B},
    {0x5C, XK_Super_R, 0x5C},
    {0x5D, XK_Menu, 0x5D},
    {0x5F, XF86XK_Sleep, 0x5F},

    {0x60, XK_KP_0, 0x52},
    {0x61, XK_KP_1, 0x4F},
    {0x62, XK_KP_2, 0x50},
    {0x63, XK_KP_3, 0x51},
    {0x64, XK_KP_4, 0x4B},
    {0x65, XK_KP_5, 0x4C},
    {0x66, XK_KP_6, 0x4D},
    {0x67, XK_KP_7, 0x47},
    {0x68, XK_KP_8, 0x48},
    {0x69, XK_KP_9, 0x49},
    {0x6A, XK_KP_Multiply, 0x37},
    {0x6B, XK_KP_Add, 0x4E},
    {0x6C, XK_KP_Separator, 0x00},
    {0x6D, XK_KP_Subtract, 0x4A},
    {0x6E, XK_KP_Decimal, 0x53},
    {0x6F, XK_KP_Divide, 0x35},

    {0x70, XK_F1, 0x3B},
    {0x71, XK_F2, 0x3C},
    {0x72, XK_F3, 0x3D},
    {0x73, XK_F4, 0x3E},
    {0x74, XK_F5, 0x3F},
    {0x75, XK_F6, 0x40},
    {0x76, XK_F7, 0x41},
    {0x77, XK_F8, 0x42},
    {0x78, XK_F9, 0x43},
    {0x79, XK_F10, 0x44},
    {0x7A, XK_F11, 0x57},
    {0x7B, XK_F12, 0x58},
    {0x7C, XK_F13, 0x64},
    {0x7D, XK_F14, 0x65},
    {0x7E, XK_F15, 0x66},
    {0x7F, XK_F16, 0x67},
    {0x80, XK_F17, 0x68},
    {0x81, XK_F18, 0x69},
    {0x82, XK_F19, 0x6A},
    {0x83, XK_F20, 0x6B},
    {0x84, XK_F21, 0x6C},
    {0x85, XK_F22, 0x6D},
    {0x86, XK_F23, 0x6E},
    {0x87, XK_F24, 0x76},

    {0x90, XK_Num_Lock, 0x45},
    {0x91, XK_Scroll_Lock, 0x46},

    {0xA6, XF86XK_Back, 0x6A},
    {0xA7, XF86XK_Forward, 0x69},
    {0xA8, XF86XK_Refresh, 0x67},
    {0xA9, XF86XK_Stop, 0x68},
    {0xAA, XF86XK_Search, 0x65},
    {0xAB, XF86XK_Favorites, 0x66},
    {0xAC, XF86XK_HomePage, 0x32},
    {0xAD, XF86XK_AudioMute, 0x20},
    {0xAE, XF86XK_AudioLowerVolume, 0x2E},
    {0xAF, XF86XK_AudioRaiseVolume, 0x30},
    {0xB0, XF86XK_AudioNext, 0x19},
    {0xB1, XF86XK_AudioPrev, 0x10},
    {0xB2, XF86XK_AudioStop, 0x24},
    {0xB3, XF86XK_AudioPlay, 0x22},
    {0xB4, XF86XK_Mail, 0x6C},
    {0xB5, XF86XK_AudioMedia, 0x6D},
    {0xB6, XF86XK_MyComputer, 0x6B},
    {0xB7, XF86XK_Calculator, 0x21},

    {0xBA, XK_semicolon, 0x27},
    {0xBB, XK_equal, 0x0D},
    {0xBC, XK_comma, 0x33},
    {0xBD, XK_minus, 0x0C},
    {0xBE, XK_period, 0x34},
    {0xBF, XK_slash, 0x35},
    {0xC0, XK_grave, 0x29},
    {0xDB, XK_bracketleft, 0x1A},
    {0xDC, XK_backslash, 0x2B},
    {0xDD, XK_bracketright, 0x1B},
    {0xDE, XK_apostrophe, 0x28},
    {0xE2, XK_less, 0x56},  // the 102nd key, beside left Shift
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
    {XF86XK_Ungrab, 0x6F},
    {XF86XK_ClearGrab, 0x6A},
    {XF86XK_Prev_VMode, 0x6D},
    {XF86XK_Next_VMode, 0x6B},
};

struct Maps {
    std::unordered_map<unsigned, unsigned> vkToKeysym;
    std::unordered_map<unsigned, unsigned> keysymToVk;
    std::unordered_map<unsigned, unsigned> vkToScan;

    Maps() {
        for (const KeyRow& r : kKeys) {
            vkToKeysym.emplace(r.vk, r.keysym);
            keysymToVk.emplace(r.keysym, r.vk);  // first row wins
            if (r.scan) vkToScan.emplace(r.vk, r.scan);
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

struct NameRow {
    unsigned scan;
    const char* name;
};

// Key names by scan code as the US keyboard layout gives them.
constexpr NameRow kNames[] = {
    {0x01, "Esc"},   {0x02, "1"},           {0x03, "2"},       {0x04, "3"},
    {0x05, "4"},     {0x06, "5"},           {0x07, "6"},       {0x08, "7"},
    {0x09, "8"},     {0x0A, "9"},           {0x0B, "0"},       {0x0C, "-"},
    {0x0D, "="},     {0x0E, "Backspace"},   {0x0F, "Tab"},     {0x10, "Q"},
    {0x11, "W"},     {0x12, "E"},           {0x13, "R"},       {0x14, "T"},
    {0x15, "Y"},     {0x16, "U"},           {0x17, "I"},       {0x18, "O"},
    {0x19, "P"},     {0x1A, "["},           {0x1B, "]"},       {0x1C, "Enter"},
    {0x1D, "Ctrl"},  {0x1E, "A"},           {0x1F, "S"},       {0x20, "D"},
    {0x21, "F"},     {0x22, "G"},           {0x23, "H"},       {0x24, "J"},
    {0x25, "K"},     {0x26, "L"},           {0x27, ";"},       {0x28, "'"},
    {0x29, "`"},     {0x2A, "Shift"},       {0x2B, "\\"},      {0x2C, "Z"},
    {0x2D, "X"},     {0x2E, "C"},           {0x2F, "V"},       {0x30, "B"},
    {0x31, "N"},     {0x32, "M"},           {0x33, ","},       {0x34, "."},
    {0x35, "/"},     {0x36, "Right Shift"}, {0x37, "Num *"},   {0x38, "Alt"},
    {0x39, "Space"}, {0x3A, "Caps Lock"},   {0x3B, "F1"},      {0x3C, "F2"},
    {0x3D, "F3"},    {0x3E, "F4"},          {0x3F, "F5"},      {0x40, "F6"},
    {0x41, "F7"},    {0x42, "F8"},          {0x43, "F9"},      {0x44, "F10"},
    {0x45, "Pause"}, {0x46, "Scroll Lock"}, {0x47, "Num 7"},   {0x48, "Num 8"},
    {0x49, "Num 9"}, {0x4A, "Num -"},       {0x4B, "Num 4"},   {0x4C, "Num 5"},
    {0x4D, "Num 6"}, {0x4E, "Num +"},       {0x4F, "Num 1"},   {0x50, "Num 2"},
    {0x51, "Num 3"}, {0x52, "Num 0"},       {0x53, "Num Del"}, {0x54, "Sys Req"},
    {0x56, "\\"},    {0x57, "F11"},         {0x58, "F12"},     {0x64, "F13"},
    {0x65, "F14"},   {0x66, "F15"},         {0x67, "F16"},     {0x68, "F17"},
    {0x69, "F18"},   {0x6A, "F19"},         {0x6B, "F20"},     {0x6C, "F21"},
    {0x6D, "F22"},   {0x6E, "F23"},         {0x76, "F24"},
};

constexpr NameRow kExtendedNames[] = {
    {0x1C, "Num Enter"}, {0x1D, "Right Ctrl"},   {0x35, "Num /"},         {0x37, "Prnt Scrn"},
    {0x38, "Right Alt"}, {0x45, "Num Lock"},     {0x46, "Break"},         {0x47, "Home"},
    {0x48, "Up"},        {0x49, "Page Up"},      {0x4B, "Left"},          {0x4D, "Right"},
    {0x4F, "End"},       {0x50, "Down"},         {0x51, "Page Down"},     {0x52, "Insert"},
    {0x53, "Delete"},    {0x5B, "Left Windows"}, {0x5C, "Right Windows"}, {0x5D, "Application"},
};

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

unsigned VkToScanCode(unsigned vk) {
    return Find(KeyMaps().vkToScan, vk);
}

QString KeyNameText(unsigned scanCode, bool extended) {
    if (extended) {
        for (const NameRow& r : kExtendedNames)
            if (r.scan == scanCode) return QString::fromLatin1(r.name);
        return QString();
    }
    for (const NameRow& r : kNames)
        if (r.scan == scanCode) return QString::fromLatin1(r.name);
    return QString();
}
