#pragma once

#include <QString>

#include "frames/recorder/recorder_identity.h"

class QObject;
class QWidget;

// How this program's hotkey messages say to choose another hotkey: in
// Options where the hotkeys are settings, else by freeing the combination.
QString HowToChangeHotkey();

// Registers one of the program's hotkeys (ui/hotkey_text.h, GrabHotkey) and
// tells why when it cannot: in a box over parent when a person started the
// work, on standard error and in a box not waited for during a command-line
// run, which nobody may be there to answer. Returns whether it is registered.
bool UseHotkey(QObject* target, int id, const HotkeyValue& hk, unsigned extraFlags, QWidget* parent,
               bool commandLineRun = false);
