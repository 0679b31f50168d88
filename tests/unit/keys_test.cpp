#include <gtest/gtest.h>

#include <vector>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/hotkeys.h"
#include "platform/keys.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_layout.h"
#include "ui/hotkey_text.h"

// Virtual key <-> keysym <-> scan code <-> name, on a US layout.

struct KeyCase {
    unsigned vk;
    unsigned keysym;  // what the key is injected and grabbed as
    unsigned scan;    // MAPVK_VK_TO_VSC
};

TEST(Keys, VirtualKeysMapToKeysymsAndScanCodes) {
    const KeyCase cases[] = {
        {0x41, XK_a, 0x1E},           {0x5A, XK_z, 0x2C},
        {0x30, XK_0, 0x0B},           {0x31, XK_1, 0x02},
        {0x70, XK_F1, 0x3B},          {0x79, XK_F10, 0x44},
        {0x7A, XK_F11, 0x57},         {0x7B, XK_F12, 0x58},
        {0x7C, XK_F13, 0x64},         {0x86, XK_F23, 0x6E},
        {0x87, XK_F24, 0x76},         {0x24, XK_Home, 0x47},
        {0x23, XK_End, 0x4F},         {0x21, XK_Prior, 0x49},
        {0x22, XK_Next, 0x51},        {0x25, XK_Left, 0x4B},
        {0x26, XK_Up, 0x48},          {0x27, XK_Right, 0x4D},
        {0x28, XK_Down, 0x50},        {0x2D, XK_Insert, 0x52},
        {0x2E, XK_Delete, 0x53},      {0x60, XK_KP_0, 0x52},
        {0x67, XK_KP_7, 0x47},        {0x69, XK_KP_9, 0x49},
        {0x6A, XK_KP_Multiply, 0x37}, {0x6B, XK_KP_Add, 0x4E},
        {0x6D, XK_KP_Subtract, 0x4A}, {0x6E, XK_KP_Decimal, 0x53},
        {0x6F, XK_KP_Divide, 0x35},   {0x0C, XK_Clear, 0x4C},
        {0x10, XK_Shift_L, 0x2A},     {0x11, XK_Control_L, 0x1D},
        {0x12, XK_Alt_L, 0x38},       {0xA0, XK_Shift_L, 0x2A},
        {0xA1, XK_Shift_R, 0x36},     {0xA2, XK_Control_L, 0x1D},
        {0xA3, XK_Control_R, 0x1D},   {0xA4, XK_Alt_L, 0x38},
        {0xA5, XK_Alt_R, 0x38},       {0x5B, XK_Super_L, 0x5B},
        {0x5C, XK_Super_R, 0x5C},     {0x5D, XK_Menu, 0x5D},
        {0x13, XK_Pause, 0x45},       {0x2C, XK_Print, 0x54},
        {0x14, XK_Caps_Lock, 0x3A},   {0x90, XK_Num_Lock, 0x45},
        {0x91, XK_Scroll_Lock, 0x46}, {0x1B, XK_Escape, 0x01},
        {0x09, XK_Tab, 0x0F},         {0x0D, XK_Return, 0x1C},
        {0x08, XK_BackSpace, 0x0E},   {0x20, XK_space, 0x39},
        {0xBA, XK_semicolon, 0x27},   {0xBB, XK_equal, 0x0D},
        {0xBC, XK_comma, 0x33},       {0xBD, XK_minus, 0x0C},
        {0xBE, XK_period, 0x34},      {0xBF, XK_slash, 0x35},
        {0xC0, XK_grave, 0x29},       {0xDB, XK_bracketleft, 0x1A},
        {0xDC, XK_backslash, 0x2B},   {0xDD, XK_bracketright, 0x1B},
        {0xDE, XK_apostrophe, 0x28},  {0xAD, XF86XK_AudioMute, 0x20},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.vk);
        EXPECT_EQ(VkToKeysym(c.vk), c.keysym);
        EXPECT_EQ(VkToScanCode(c.vk), c.scan);
    }
    EXPECT_EQ(VkToKeysym(0), 0u);
    EXPECT_EQ(VkToKeysym(0xFF), 0u);
    EXPECT_EQ(VkToScanCode(0), 0u);
}

// A keysym maps back to the code a low-level keyboard hook reports for the
// key: sided modifiers, the key under a shifted symbol, the keypad's
// navigation keys with Num Lock off.
TEST(Keys, KeysymsMapToTheVirtualKeyOfTheirKey) {
    const std::pair<unsigned, unsigned> cases[] = {
        {XK_Shift_L, 0xA0},
        {XK_Shift_R, 0xA1},
        {XK_Control_L, 0xA2},
        {XK_Control_R, 0xA3},
        {XK_Alt_L, 0xA4},
        {XK_Alt_R, 0xA5},
        {XK_Meta_L, 0xA4},
        {XK_ISO_Level3_Shift, 0xA5},
        {XK_a, 0x41},
        {XK_A, 0x41},
        {XK_Z, 0x5A},
        {XK_7, 0x37},
        {XK_exclam, 0x31},
        {XK_at, 0x32},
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
        {XK_quotedbl, 0xDE},
        {XK_ISO_Left_Tab, 0x09},
        {XK_KP_Enter, 0x0D},
        {XK_KP_Home, 0x24},
        {XK_KP_End, 0x23},
        {XK_KP_Insert, 0x2D},
        {XK_KP_Delete, 0x2E},
        {XK_KP_Begin, 0x0C},
        {XK_KP_Prior, 0x21},
        {XK_KP_7, 0x67},
        {XK_Home, 0x24},
        {XK_Print, 0x2C},
        {XK_Sys_Req, 0x2C},
        {XK_Break, 0x03},
        {XK_F24, 0x87},
        {XF86XK_Switch_VT_1, 0x70},
        {XF86XK_Switch_VT_12, 0x7B},
        {XK_Super_L, 0x5B},
        {XK_Menu, 0x5D},
        {XK_Num_Lock, 0x90},
    };
    for (auto [keysym, vk] : cases) {
        SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << keysym);
        EXPECT_EQ(KeysymToVk(keysym), vk);
    }
    EXPECT_EQ(KeysymToVk(0), 0u);
    EXPECT_EQ(KeysymToVk(XK_eacute), 0u);
}

// Every key a keysym is injected as maps back to the same virtual key, but for
// the plain modifiers, which come back sided, and VK_PRINT, which is the
// Print Screen key.
TEST(Keys, InjectedKeysymsComeBackAsTheirKey) {
    for (unsigned vk = 1; vk < 0x100; ++vk) {
        const unsigned keysym = VkToKeysym(vk);
        if (!keysym) continue;
        unsigned expected = vk;
        if (vk == 0x10) expected = 0xA0;
        if (vk == 0x11) expected = 0xA2;
        if (vk == 0x12) expected = 0xA4;
        if (vk == 0x2A) expected = 0x2C;
        if (vk == 0xE2) expected = 0xBC;
        EXPECT_EQ(KeysymToVk(keysym), expected) << "vk 0x" << std::hex << vk;
    }
}

TEST(Keys, KeyNamesByScanCode) {
    const struct {
        unsigned scan;
        bool extended;
        const char* name;
    } cases[] = {
        {0x01, false, "Esc"},
        {0x02, false, "1"},
        {0x0B, false, "0"},
        {0x0C, false, "-"},
        {0x0E, false, "Backspace"},
        {0x1C, false, "Enter"},
        {0x1D, false, "Ctrl"},
        {0x2A, false, "Shift"},
        {0x36, false, "Right Shift"},
        {0x38, false, "Alt"},
        {0x39, false, "Space"},
        {0x3B, false, "F1"},
        {0x44, false, "F10"},
        {0x45, false, "Pause"},
        {0x47, false, "Num 7"},
        {0x53, false, "Num Del"},
        {0x54, false, "Sys Req"},
        {0x57, false, "F11"},
        {0x64, false, "F13"},
        {0x6E, false, "F23"},
        {0x76, false, "F24"},
        {0x33, false, ","},
        {0x2B, false, "\\"},
        {0x1C, true, "Num Enter"},
        {0x1D, true, "Right Ctrl"},
        {0x35, true, "Num /"},
        {0x37, true, "Prnt Scrn"},
        {0x38, true, "Right Alt"},
        {0x45, true, "Num Lock"},
        {0x46, true, "Break"},
        {0x47, true, "Home"},
        {0x49, true, "Page Up"},
        {0x51, true, "Page Down"},
        {0x52, true, "Insert"},
        {0x53, true, "Delete"},
        {0x5B, true, "Left Windows"},
        {0x5C, true, "Right Windows"},
        {0x5D, true, "Application"},
        {0x00, false, ""},
        {0x7F, false, ""},
        {0x3B, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNameText(c.scan, c.extended), QString::fromLatin1(c.name))
            << std::hex << c.scan << " " << c.extended;
}

TEST(HotkeyText, NamesModifiersInOrderThenTheKey) {
    const struct {
        unsigned vk, mods;
        const char* text;
    } cases[] = {
        // The default hotkeys.
        {0x70, 4, "Alt + F1"},
        {0x71, 1, "Shift + F2"},
        {0x72, 4, "Alt + F3"},
        {0x71, 4, "Alt + F2"},
        {0x50, 2, "Ctrl + P"},
        // Ctrl, Shift, Alt whatever order the bits are in.
        {0x74, 7, "Ctrl + Shift + Alt + F5"},
        {0x41, 3, "Ctrl + Shift + A"},
        {0x7B, 0, "F12"},
        // Cleared control.
        {0, 0, ""},
        // Modifiers alone.
        {0, 2, "Ctrl + "},
        // The extended bit selects the navigation block's name.
        {0x24, 8, "Home"},
        {0x24, 0, "Num 7"},
        {0x2E, 8 | 2, "Ctrl + Delete"},
        {0x0D, 8, "Num Enter"},
        {0x6F, 8, "Num /"},
        {0x90, 8, "Num Lock"},
        {0x2C, 0, "Sys Req"},
        {0x67, 0, "Num 7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotkeyText(c.vk, c.mods), QString::fromLatin1(c.text))
            << std::hex << c.vk << "," << c.mods;
    // A cleared hotkey leaves its caption with empty parentheses.
    EXPECT_EQ(QString("Record (%1)").arg(HotkeyText(0, 0)), "Record ()");
}

TEST(HotkeyText, ControlBitsBecomeRegistrationFlags) {
    EXPECT_EQ(ToHotkeyFlags(0), 0u);
    EXPECT_EQ(ToHotkeyFlags(1), HotkeyFlag::Shift);
    EXPECT_EQ(ToHotkeyFlags(2), HotkeyFlag::Control);
    EXPECT_EQ(ToHotkeyFlags(4), HotkeyFlag::Alt);
    EXPECT_EQ(ToHotkeyFlags(8), 0u);
    EXPECT_EQ(ToHotkeyFlags(15), 7u);
    EXPECT_EQ(ToHotkeyFlags(1 | 8), 4u);
}

// The sides of the modifiers as records and settings store them.
TEST(Keys, PlainModifiersAndTheirSides) {
    const struct {
        unsigned plain, left, right;
    } modifiers[] = {{0x10, 0xA0, 0xA1}, {0x11, 0xA2, 0xA3}, {0x12, 0xA4, 0xA5}};
    for (const auto& m : modifiers) {
        EXPECT_TRUE(Vk::IsPlainModifier(m.plain));
        EXPECT_EQ(Vk::LeftKeyOf(m.plain), m.left);
        EXPECT_EQ(Vk::RightKeyOf(m.plain), m.right);
        for (unsigned vk : {m.plain, m.left, m.right}) EXPECT_EQ(Vk::PlainModifierOf(vk), m.plain);
    }
    for (unsigned other : {0x0Fu, 0x13u, 0x41u, 0x5Bu, 0x9Fu, 0xA6u}) {
        EXPECT_FALSE(Vk::IsPlainModifier(other)) << std::hex << other;
        EXPECT_EQ(Vk::LeftKeyOf(other), 0u);
        EXPECT_EQ(Vk::RightKeyOf(other), 0u);
        EXPECT_EQ(Vk::PlainModifierOf(other), other);
    }
}

TEST(Keys, ExtendedKeysAreTheNavigationBlockAndTheRightHandModifiers) {
    for (unsigned keysym : {XK_Home, XK_End, XK_Prior, XK_Next, XK_Left, XK_Up, XK_Insert,
                            XK_Delete, XK_KP_Enter, XK_KP_Divide, XK_Control_R, XK_Alt_R,
                            XK_Super_L, XK_Menu, XK_Num_Lock, XK_Print, XK_Break, XF86XK_AudioMute})
        EXPECT_TRUE(KeysymIsExtended(keysym)) << std::hex << keysym;
    for (unsigned keysym :
         {XK_KP_Home, XK_KP_7, XK_KP_Delete, XK_KP_Multiply, XK_Return, XK_Control_L, XK_Alt_L,
          XK_Shift_R, XK_F1, XK_a, XK_Sys_Req, XK_Pause, XK_slash})
        EXPECT_FALSE(KeysymIsExtended(keysym)) << std::hex << keysym;
}

// Keys a US keyboard lacks, or whose virtual key another key took, get codes
// of their own, so no press goes unrecorded and each replays on its own key;
// keys of servers that name no places are placed by evdev's key codes.
TEST(KeyLayout, EveryKeyGetsAVirtualKeyOfItsOwn) {
    const KeyLayout layout({
        {51, "BKSL", XK_backslash, XK_bar},
        {97, "AB11", XK_backslash, XK_underscore},  // a second "\": no place to fall back to
        {132, "AE13", XK_yen, XK_bar},
        {108, "RALT", XK_ISO_Level3_Shift, 0},
        {92, "LVL3", XK_ISO_Level3_Shift, 0},
        {64, "LALT", XK_Alt_L, XK_Meta_L},
        {200, "I200", XF86XK_Launch5, 0},
        {10, "", XK_1, XK_exclam},
        {20, "", XK_ssharp, XK_question},
        {24, "AD01", XK_q, XK_Q},
    });
    const std::pair<unsigned, unsigned> want[] = {
        {51, 0xDC}, {97, 0xDF},  {132, 0xE1}, {108, 0xA5}, {92, 0xA5},
        {64, 0xA4}, {200, 0xE3}, {10, 0x31},  {20, 0xBD},  {24, 0x51},
    };
    for (auto [keycode, vk] : want) {
        EXPECT_EQ(layout.VkOfKeycode(keycode), vk) << keycode;
        if (keycode != 92) {
            EXPECT_EQ(layout.KeycodeOfVk(vk), keycode) << keycode;
        }
    }
    EXPECT_EQ(layout.KeycodeOfVk(0xA5), 108u);  // AltGr is pressed on the right Alt key
    EXPECT_EQ(layout.KeycodeOfVk(0x12), 64u);   // plain Alt: the left one
    EXPECT_EQ(layout.KeycodeOfVk(0x41), 0u);    // no "a" and no key at its place
    EXPECT_EQ(layout.VkOfKeycode(77), 0u);      // no such key
}
