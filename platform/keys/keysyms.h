#pragma once

// Virtual keys and keysyms (US layout), for every backend: keysyms are X's
// values, which xkbcommon keeps, so a record made on one backend presses the
// same keys on another.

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

// Whether a keysym stands for text (a character or a dead key) rather than a
// function; the space bar counts as a function key.
bool KeysymIsCharacter(unsigned keysym);

// Whether a keysym is one of the keypad's (either level: KP_Home and KP_7).
bool KeysymIsKeypad(unsigned keysym);
