#pragma once

#include <QString>

#include "platform/virtual_keys.h"

// A hotkey setting: its key in section Option and its default (the value
// itself where the program's hotkeys are fixed).
struct HotkeySetting {
    const char* key;
    HotkeyValue def;
};

// The main window's menu bar. Full: Tools with Fennick, Corvane, Sapphel,
// Tessary and Options, Help with Help, Update and About, and a top-level
// Upgrade. Compact: Tools with Fennick and Options, Help with About, Update,
// Upgrade and Help.
enum class RecorderMenu { Full, Compact };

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
    // Help > Update compares the version of this executable in the program
    // folder ("orrindel"); empty: the running program's own.
    QString updateComparedProgram;

    // The five hotkeys; read from section Option (with these defaults) when
    // hotkeysFromSettings, else fixed to the defaults. Settings hotkeys are
    // edited in the options dialog, after which the main window registers
    // them anew and reloads the saved repeat options.
    bool hotkeysFromSettings = true;
    HotkeySetting startRecord{};
    HotkeySetting stopRecord{};
    HotkeySetting startRepeat{};
    HotkeySetting stopRepeat{};
    HotkeySetting pauseRepeat{};

    bool captureKeyboard = true;  // recordings take the keyboard besides the mouse
    bool playKeys = true;         // replay presses recorded keys (else they are skipped, unwaited)
    bool playerTimeCritical = true;  // the player thread asks for real-time scheduling

    QString shutdownPrompt;       // the countdown's line above the seconds
    int shutdownImmediateId = 0;  // id of its "Shutdown Immediate" button

    // Main window.
    double locationColumnShare = 0.71;  // "Record Location" column, of the list's client width
    QString delayBoxText = QStringLiteral("Set delay time between two repeat");
    int shutdownBoxId = 1035;
    int randomDelayBoxId = 1036;
    // The "Do not activate this window ..." and "Optimize repeating speed ..."
    // boxes, with their keys NoAct and OptimizeSpeed.
    bool activateAndOptimizeBoxes = true;
    RecorderMenu menu = RecorderMenu::Full;
    bool optionsBlockHotkeys = true;  // start hotkeys are ignored while the options dialog is open
    // The command line takes "<...>" options and may run unattended (an
    // invisible window that closes after the run); else the whole line is a
    // record path, repeated once in the visible window, which stays.
    bool commandLineOptions = true;
    bool renameKeepsOwnName = true;  // Edit Record may keep the record's own name

    // Options dialog.
    int moveNoStopBoxId = 1039;
    // MoveNoStop when the settings file has no such key: whether a run goes
    // on when the mouse is moved by hand until the user asks otherwise.
    bool moveNoStopByDefault = false;
    int noProgWndBoxId = 1040;
    bool trimFolderSeparators = false;  // trailing "/" of the records folder dropped on OK

    // Repeat run.
    bool emptyRecordMessage = true;     // "Record: '%s' is empty!" (else the run ends silently)
    bool delayStatusEveryPass = false;  // "Delaying until next repeat" also without a delay
    bool progressHotkeyLine = true;     // the progress window's "Press %s to Stop" line
    bool pauseHotkey = true;            // the progress window's pause hotkey
};

const RecorderIdentity& Identity();
void SetRecorderIdentity(const RecorderIdentity& identity);
