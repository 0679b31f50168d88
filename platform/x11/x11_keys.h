#pragma once

#include "platform/keys.h"

// Virtual keys and X keysyms (US layout), for injection, grabs and hooks.

// The keysym a virtual key stands for; 0 when there is none. The sided
// modifiers (0xA0..0xA5) and the plain ones (0x10..0x12) all have one.
unsigned VkToKeysym(unsigned vk);

// The virtual key of a keysym, as a low-level keyboard hook reports it:
// Shift, Control and Alt as their left and right codes (0xA0..0xA5); 0 when
// there is none.
unsigned KeysymToVk(unsigned keysym);

// Whether the key that gives this keysym is one the US keyboard sends with the
// extended prefix: the navigation block, right Ctrl and Alt, numpad Enter and
// "/", Num Lock, Print Screen, Break, the Windows and Application keys.
bool KeysymIsExtended(unsigned keysym);

// The key of a Qt key event on the xcb platform known only by its keysym
// (its native virtual key; for a synthesised event, its Qt key).
EventKey KeyOfKeysymEvent(unsigned nativeKey, int qtKey, bool keypad);
