#pragma once

#include <QString>

// Hotkeys as the hot-key control holds them: a virtual-key code and the
// modifier bits 1 Shift, 2 Ctrl, 4 Alt, 8 extended key.

// The readable form: "Ctrl + Shift + Alt + <key>" with the modifiers that are
// set, the key named as an extended key when bit 8 is set; "" for 0,0.
QString HotkeyText(unsigned vk, unsigned mods);

// The registration flags (HotkeyFlag in platform/hotkeys.h) for the control's
// modifier bits: Shift 1 -> 4, Ctrl 2 -> 2, Alt 4 -> 1; the extended bit is
// not passed.
unsigned ToHotkeyFlags(unsigned mods);
