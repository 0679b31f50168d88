#include "frames/recorder/hotkey_use.h"

#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

QString HowToChangeHotkey() {
    if (EngineIdentity().hotkeysFromSettings)
        return QStringLiteral("Choose another hotkey in Tools > Options.");
    return QStringLiteral(
               "%1's hotkeys are fixed: free it in the program or the desktop's keyboard "
               "settings that use it, then start %1 again.")
        .arg(Identity().programName);
}

bool UseHotkey(QObject* target, int id, const HotkeyValue& hk, unsigned extraFlags, QWidget* parent,
               bool commandLineRun) {
    const HotkeyGrab grab = GrabHotkey(target, id, hk.vk, hk.mods, extraFlags);
    if (grab == HotkeyGrab::Registered) return true;
    const QString text = HotkeyProblemText(grab, hk.vk, hk.mods, HowToChangeHotkey());
    if (text.isEmpty()) return false;
    if (commandLineRun) {
        WriteToStandardError(text);
        ShowNoticeWithoutWaiting(text);
    } else {
        ShowMessageBox(parent, text);
    }
    return false;
}
