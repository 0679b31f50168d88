#include "apps/corvane/corvane_identity.h"

const RecorderIdentity& CorvaneIdentity() {
    static const RecorderIdentity identity = [] {
        RecorderIdentity id;
        id.programName = QStringLiteral("Corvane");
        id.dataFolderName = QStringLiteral("Corvane");
        id.engine.repeatSection = QStringLiteral("CorvaneOpt");
        id.engine.recordMagic = QStringLiteral("CORV");
        id.recordExtension = QStringLiteral(".corv");
        id.openFileFilter = QStringLiteral("Velquin Mouse Record File(*.corv)");
        id.sampleRecordName.clear();  // no sample record to remove
        id.helpPage = QStringLiteral("/help-Corvane.html");
        id.menuImagesResource = QStringLiteral(":/orrindel/menu131.png");  // the same Help image
        id.displayAction = QStringLiteral("record and repeat input");
        id.capturesInput = true;
        id.lockName = QStringLiteral("Kmgzvos_Rpgbzyl_obyx71yxa7");
        id.socketName = QStringLiteral("VelquinCorvane_JIO9OSE");
        id.restoreOnActivate = false;
        // Help > Update compares the Orrindel installed beside it.
        id.updateComparedProgram = QStringLiteral("orrindel");
        // Fixed hotkeys: no keys in the settings file.
        id.engine.hotkeysFromSettings = false;
        id.startRecord = {nullptr, {0x70, HotkeyMod::Shift}};  // Shift + F1
        id.stopRecord = {nullptr, {0x71, HotkeyMod::Shift}};   // Shift + F2
        id.startRepeat = {nullptr, {0x72, HotkeyMod::Shift}};  // Shift + F3
        id.stopRepeat = {nullptr, {0x71, HotkeyMod::Shift}};   // Shift + F2
        id.pauseRepeat = {nullptr, {0, 0}};                    // no pause
        id.engine.captureKeyboard = false;
        id.engine.playKeys = false;
        id.engine.playerTimeCritical = false;
        id.shutdownPrompt = QStringLiteral("Corvane will shut down the computer in:");
        id.shutdownImmediateId = 1033;

        id.locationColumnShare = 0.75;
        id.delayBoxText = QStringLiteral("Set delay time between two repeats");
        id.shutdownBoxId = 1028;
        id.randomDelayBoxId = 1029;
        id.activateAndOptimizeBoxes = false;
        id.menu = RecorderMenu::Compact;
        id.optionsBlockHotkeys = false;
        id.commandLineOptions = false;
        id.renameKeepsOwnName = false;

        id.moveNoStopBoxId = 1036;
        // Hand moves never stop a run unless the user unticks "Do not stop
        // repeating if user move mouse by hand"; when they do stop one, the
        // notice says so.
        id.engine.moveNoStopByDefault = true;
        id.noProgWndBoxId = 1037;
        id.trimFolderSeparators = true;

        id.engine.emptyRecordMessage = false;
        id.engine.delayStatusEveryPass = true;
        id.progressHotkeyLine = false;
        id.pauseHotkey = false;
        return id;
    }();
    return identity;
}
