#pragma once

// Virtual keys and xkbcommon keysyms (US layout), for the evdev capture and
// the uinput keyboard.

// The keysym a virtual key stands for; 0 when there is none. The sided
// modifiers (0xA0..0xA5) and the plain ones (0x10..0x12) all have one.
unsigned EvdevVkToKeysym(unsigned vk);

// The virtual key of a keysym, as a low-level keyboard hook reports it:
// Shift, Control and Alt as their left and right codes (0xA0..0xA5); 0 when
// there is none.
unsigned EvdevKeysymToVk(unsigned keysym);
