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

// Reads a key event's native virtual key (QKeyEvent::nativeVirtualKey); an
// event made by a program carries none (0), and then its Qt key and whether
// it came from the keypad decide.
using EventKeyReader = EventKey (*)(unsigned nativeKey, int qtKey, bool keypad);

// The input backend installs its reader at start; until then no event has a key.
void SetEventKeyReader(EventKeyReader reader);
EventKey KeyOfEvent(unsigned nativeKey, int qtKey, bool keypad);
