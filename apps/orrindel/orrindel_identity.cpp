#include "apps/orrindel/orrindel_identity.h"

const RecorderIdentity& OrrindelIdentity() {
    static const RecorderIdentity identity = [] {
        RecorderIdentity id;
        id.programName = QStringLiteral("Orrindel");
        id.dataFolderName = QStringLiteral("Orrindel");
        id.engine.repeatSection = QStringLiteral("OrrindelOpt");
        id.engine.recordMagic = QStringLiteral("ORRK");
        id.recordExtension = QStringLiteral(".orrk");
        id.openFileFilter = QStringLiteral("Mouse Keyboard Record File(*.orrk)");
        id.sampleRecordName = QStringLiteral("Diroziri_zuv_EV.orrk");
        id.helpPage = QStringLiteral("/help-Orrindel.html");
        id.menuImagesResource = QStringLiteral(":/orrindel/menu131.png");
        id.displayAction = QStringLiteral("record and repeat input");
        id.capturesInput = true;
        id.lockName = QStringLiteral("Velquin_Orrindel_tj39fb43f");
        id.socketName = QStringLiteral("VelquinOrrindel_OJMODNR3R");
        id.restoreOnActivate = true;
        id.engine.hotkeysFromSettings = true;
        id.startRecord = {"HK_StartRecord", {0x70, HotkeyMod::Alt}};   // Alt + F1
        id.stopRecord = {"HK_StopRecord", {0x71, HotkeyMod::Shift}};   // Shift + F2
        id.startRepeat = {"HK_StartRepeat", {0x72, HotkeyMod::Alt}};   // Alt + F3
        id.stopRepeat = {"HK_StopRepeat", {0x71, HotkeyMod::Alt}};     // Alt + F2
        id.pauseRepeat = {"HK_PauseRepeat", {0x50, HotkeyMod::Ctrl}};  // Ctrl + P
        id.engine.captureKeyboard = true;
        id.engine.playerTimeCritical = true;
        id.shutdownPrompt = QStringLiteral("Orrindel will shutdown the computer in:");
        id.shutdownImmediateId = 1037;
        return id;
    }();
    return identity;
}
