#pragma once

#include <QString>

class QObject;

// Hotkeys as the hot-key control holds them: a virtual-key code and the
// HotkeyMod bits (platform/virtual_keys.h).

// The readable form: "Ctrl + Shift + Alt + <key>" with the modifiers that are
// set, the key named as an extended key when bit 8 is set; "" for 0,0.
QString HotkeyText(unsigned vk, unsigned mods);

// Whether the key types a character: a letter, a digit, a punctuation key,
// the keypad's digits and operators, space.
bool TypesCharacter(unsigned vk);

// Why (vk, mods) can not be a system-wide hotkey, or "" when it can: a key
// that types a character without Ctrl, Alt or Shift would be taken from
// every program on the desktop.
QString HotkeyRefusal(unsigned vk, unsigned mods);

// What became of a hotkey's registration.
enum class HotkeyGrab {
    Registered,
    None,     // 0,0: no hotkey was set
    Refused,  // HotkeyRefusal has its reason
    Taken,    // another program (or another of ours) holds the combination
};

// Registers (vk, mods) for target as id with the extra HotkeyFlag bits,
// unless HotkeyRefusal refuses it.
HotkeyGrab GrabHotkey(QObject* target, int id, unsigned vk, unsigned mods, unsigned extraFlags = 0);

// The message of a hotkey that could not be registered: "Hotkey '%s'
// conflict!" or the refusal, then howToChange (how to choose another one);
// "" for Registered and None.
QString HotkeyProblemText(HotkeyGrab grab, unsigned vk, unsigned mods, const QString& howToChange);

// A caption with its hotkey where the hotkey works: "Record (Alt + F1)", or
// "Record" alone when it is not registered (no dead hotkey is offered).
QString CaptionWithHotkey(const QString& caption, unsigned vk, unsigned mods, bool registered);
