#pragma once

#include <QString>

// Virtual-key codes are kept wherever keys are stored or passed (record
// files, settings, hotkeys), so files stay exchangeable across platforms.
// These map them to X keysyms (US layout), to the US keyboard's set-1 scan
// codes, and to the keys' customary names.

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

// The scan code of a virtual key (non-extended, as MAPVK_VK_TO_VSC gives it:
// VK_HOME gives 0x47); 0 when there is none.
unsigned VkToScanCode(unsigned vk);

// The name of the key with that scan code ("Alt", "F1", "Num 7"; with the
// extended bit "Home", "Right Ctrl"); empty when unknown.
QString KeyNameText(unsigned scanCode, bool extended);
