#pragma once

#include <QString>

// Virtual-key codes are kept wherever keys are stored or passed (record
// files, settings, hotkeys), so files stay exchangeable across platforms.
// These map them to the US keyboard's set-1 scan codes and to the keys'
// customary names; the input backend maps them to its own key codes.

// The scan code of a virtual key (non-extended, as MAPVK_VK_TO_VSC gives it:
// VK_HOME gives 0x47); 0 when there is none.
unsigned VkToScanCode(unsigned vk);

// The name of the key with that scan code ("Alt", "F1", "Num 7"; with the
// extended bit "Home", "Right Ctrl"); empty when unknown.
QString KeyNameText(unsigned scanCode, bool extended);

// The key of a key event as the window system delivered it to a widget:
// its virtual key (0 when it has none) and whether the US keyboard sends it
// with the extended prefix.
struct EventKey {
    unsigned vk = 0;
    bool extended = false;
};

// A key event as the window system delivered it to a widget
// (QKeyEvent::nativeScanCode, nativeVirtualKey, nativeModifiers): the key's
// code, its symbol and the modifier state, all 0 for an event made by a
// program, whose Qt key and whether it came from the keypad then decide.
struct NativeKey {
    unsigned scanCode = 0;
    unsigned virtualKey = 0;
    unsigned modifiers = 0;
    int qtKey = 0;
    bool keypad = false;
};

// Reads the virtual key of a key event by the keyboard layout in force.
using EventKeyReader = EventKey (*)(const NativeKey& key);

// The input backend installs its reader at start; until then no event has a key.
void SetEventKeyReader(EventKeyReader reader);
EventKey KeyOfEvent(const NativeKey& key);
// The same for an event known only by its symbol.
EventKey KeyOfEvent(unsigned nativeKey, int qtKey, bool keypad);
