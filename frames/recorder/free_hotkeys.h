#pragma once

#include <QString>

#include <vector>

#include "frames/recorder/recorder_identity.h"

class QWidget;

// A hotkey the desktop already takes and the free one found for it.
struct FreeHotkey {
    const HotkeySetting* setting;
    QString label;  // as the Options dialog names it: "Start Recording"
    HotkeyValue taken;
    HotkeyValue offered;
};

// Looks, for each of the five hotkeys as the settings give them, whether its
// combination can be registered now; for each that cannot, the first free
// one of: the same with Shift, with Ctrl, with Ctrl and Shift, then the key
// with Ctrl and Shift, with Ctrl, with Shift (Ctrl with Alt is left out for
// the function keys, which the X server keeps for switching consoles). The
// free ones are held while the later ones are looked for, so no two offers
// meet; everything is given up again before it returns. A hotkey with no
// free combination is left out.
std::vector<FreeHotkey> FindFreeHotkeys();

// The first start of a program whose hotkeys are settings (a fresh settings
// file): when the desktop takes some of the defaults, asks in a Yes/No box
// over parent whether to use free ones instead and, on Yes, writes them to
// the settings. The settings are not touched otherwise.
void OfferFreeHotkeys(QWidget* parent);
