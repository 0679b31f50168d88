#pragma once

#include <QString>

// A hotkey value: a virtual-key code and the modifier bits of the hot-key
// control (1 Shift, 2 Ctrl, 4 Alt, 8 extended key).
struct HotkeyValue {
    unsigned vk = 0;
    unsigned mods = 0;
    bool operator==(const HotkeyValue&) const = default;
};

namespace HotkeyMod {
constexpr unsigned Shift = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Alt = 4;
constexpr unsigned Extended = 8;
}  // namespace HotkeyMod

// A hotkey setting: its key in section Option and its default (the value
// itself where the program's hotkeys are fixed).
struct HotkeySetting {
    const char* key;
    HotkeyValue def;
};

// What the record and replay engines need of the recorder program they run
// in. The frame's RecorderIdentity (frames/recorder/recorder_identity.h)
// holds it with the rest of the program's identity and sets it with its own
// (SetRecorderIdentity), before anything of the engines runs.
struct RecordEngineIdentity {
    QString programName;    // in messages (the frame's setter copies the program's name)
    QString repeatSection;  // settings section of the repeat options
    QString recordMagic;    // the 4 letters a written record file starts with
    // The five hotkeys are read from section Option (else fixed to their
    // defaults): ReadHotkey(const HotkeySetting&).
    bool hotkeysFromSettings = true;
    bool captureKeyboard = true;  // recordings take the keyboard besides the mouse
    bool playKeys = true;         // replay presses recorded keys (else they are skipped, unwaited)
    bool playerTimeCritical = true;  // the player thread asks for real-time scheduling
    // MoveNoStop when the settings file has no such key: whether a run goes
    // on when the mouse is moved by hand until the user asks otherwise.
    bool moveNoStopByDefault = false;
    // Repeat run.
    bool emptyRecordMessage = true;     // "Record: '%s' is empty!" (else the run ends silently)
    bool delayStatusEveryPass = false;  // "Delaying until next repeat" also without a delay
};

const RecordEngineIdentity& EngineIdentity();
void SetEngineIdentity(const RecordEngineIdentity& identity);
