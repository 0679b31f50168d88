#pragma once

// Virtual-key codes are what record files, settings and hotkeys store, so
// files stay exchangeable; each input backend maps them to its own key codes.
// The keys the code treats by name are named here, once.
namespace Vk {
constexpr unsigned LButton = 0x01;
constexpr unsigned RButton = 0x02;
constexpr unsigned MButton = 0x04;
// The plain modifiers: either side's key.
constexpr unsigned Shift = 0x10;
constexpr unsigned Control = 0x11;
constexpr unsigned Alt = 0x12;
constexpr unsigned LWin = 0x5B;
constexpr unsigned RWin = 0x5C;
constexpr unsigned F1 = 0x70;
constexpr unsigned F2 = 0x71;
constexpr unsigned F3 = 0x72;
constexpr unsigned F4 = 0x73;
constexpr unsigned F5 = 0x74;
constexpr unsigned F6 = 0x75;
constexpr unsigned F7 = 0x76;
constexpr unsigned F8 = 0x77;
constexpr unsigned F9 = 0x78;
constexpr unsigned F10 = 0x79;
constexpr unsigned F11 = 0x7A;
constexpr unsigned F12 = 0x7B;
// The sided modifiers, left then right of each; RAlt is also AltGr.
constexpr unsigned LShift = 0xA0;
constexpr unsigned RShift = 0xA1;
constexpr unsigned LControl = 0xA2;
constexpr unsigned RControl = 0xA3;
constexpr unsigned LAlt = 0xA4;
constexpr unsigned RAlt = 0xA5;

constexpr bool IsPlainModifier(unsigned vk) {
    return vk == Shift || vk == Control || vk == Alt;
}

constexpr bool IsSidedModifier(unsigned vk) {
    return vk >= LShift && vk <= RAlt;
}

// The left and right keys of a plain modifier; 0 for any other key.
constexpr unsigned LeftKeyOf(unsigned plain) {
    return IsPlainModifier(plain) ? LShift + 2 * (plain - Shift) : 0;
}
constexpr unsigned RightKeyOf(unsigned plain) {
    return IsPlainModifier(plain) ? RShift + 2 * (plain - Shift) : 0;
}

// The plain modifier of a modifier key of either kind (LShift and Shift
// give Shift); any other key as it is.
constexpr unsigned PlainModifierOf(unsigned vk) {
    return IsSidedModifier(vk) ? Shift + (vk - LShift) / 2 : vk;
}
}  // namespace Vk

// The modifier bits of a hotkey as the hot-key control and the settings keep
// them (not the registration's HotkeyFlag order).
namespace HotkeyMod {
constexpr unsigned Shift = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Alt = 4;
// The key is the extended one of its scan code (Right Ctrl, the arrows).
constexpr unsigned Extended = 8;
}  // namespace HotkeyMod

// A hotkey: its virtual key and its HotkeyMod bits; 0,0 is no hotkey.
struct HotkeyValue {
    unsigned vk = 0;
    unsigned mods = 0;
    bool operator==(const HotkeyValue&) const = default;
};
