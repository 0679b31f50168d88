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

// What makes one recorder program of the shared engine and frame itself:
// names, files, settings and the behaviour that differs between programs.
// The program's main sets it once at start (SetRecorderIdentity), before
// anything else of the recorder runs.
struct RecorderIdentity {
    QString programName;       // in titles, texts and messages
    QString dataFolderName;    // <config>/Velquin/<this>
    QString repeatSection;     // settings section of the repeat options
    QString recordMagic;       // the 4 letters a written record file starts with
    QString recordExtension;   // of record files, with its "."
    QString openFileFilter;    // File Open's filter of record files
    QString sampleRecordName;  // the sample record deleted from the default records folder
    QString helpPage;          // "/help-<program>.html" beside the program or on the vendor's site
    QString menuImagesResource;  // the strip of 20 x 20 menu images, a Qt resource path
    QString lockName;            // single-instance lock
    QString serverName;          // single-instance socket
    bool restoreOnActivate =
        true;  // a second start restores the first's window, not just raises it

    // The five hotkeys; read from section Option (with these defaults) when
    // hotkeysFromSettings, else fixed to the defaults.
    bool hotkeysFromSettings = true;
    HotkeySetting startRecord{};
    HotkeySetting stopRecord{};
    HotkeySetting startRepeat{};
    HotkeySetting stopRepeat{};
    HotkeySetting pauseRepeat{};

    bool captureKeyboard = true;     // recordings take the keyboard besides the mouse
    bool playerTimeCritical = true;  // the player thread asks for real-time scheduling

    QString shutdownPrompt;       // the countdown's line above the seconds
    int shutdownImmediateId = 0;  // id of its "Shutdown Immediate" button
};

const RecorderIdentity& Identity();
void SetRecorderIdentity(const RecorderIdentity& identity);
