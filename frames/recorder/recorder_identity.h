#pragma once

#include <QString>

#include "engine/record/recorder_identity.h"
#include "frames/shell/program_identity.h"

// The main window's menu bar. Full: Tools with Fennick, Corvane, Sapphel,
// Tessary and Options, Help with Help, Update and About, and a top-level
// Upgrade. Compact: Tools with Fennick and Options, Help with About, Update,
// Upgrade and Help.
enum class RecorderMenu { Full, Compact };

// What makes one recorder program of the shared engines and frame itself: the
// program's identity for the shell, what the engines need, and the names,
// files and behaviour of the windows that differ between programs. The
// program's main sets it once at start (SetRecorderIdentity), before
// anything else of the recorder runs.
struct RecorderIdentity : ProgramIdentity {
    RecordEngineIdentity engine;

    QString recordExtension;   // of record files, with its "."
    QString openFileFilter;    // File Open's filter of record files
    QString sampleRecordName;  // the sample record deleted from the default records folder

    // The five hotkeys; read from section Option (with these defaults) when
    // engine.hotkeysFromSettings, else fixed to the defaults. Settings
    // hotkeys are edited in the options dialog, after which the main window
    // registers them anew and reloads the saved repeat options.
    HotkeySetting startRecord{};
    HotkeySetting stopRecord{};
    HotkeySetting startRepeat{};
    HotkeySetting stopRepeat{};
    HotkeySetting pauseRepeat{};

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
    int noProgWndBoxId = 1040;
    bool trimFolderSeparators = false;  // trailing "/" of the records folder dropped on OK

    // Progress window.
    bool progressHotkeyLine = true;  // the "Press %s to Stop" line
    bool pauseHotkey = true;         // the pause hotkey
};

const RecorderIdentity& Identity();
// Sets the identity, and the engines' part of it (EngineIdentity(), named
// after the program).
void SetRecorderIdentity(const RecorderIdentity& identity);
