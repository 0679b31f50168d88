#pragma once

#include <QString>

#include "platform/virtual_keys.h"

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
