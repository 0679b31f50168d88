#include "common/hotkey_text.h"
#include "recorder/engine/recorder_settings.h"
#include "recorder/engine/replay.h"
#include "recorder/engine/replay_status.h"

// What the replay takes from the rest of the program: the system version
// that start-up read and the pause hotkey of the settings file.

bool UseAbsoluteMoves() {
    const RecorderFolders& f = Folders();
    return f.osMajor > 6 || (f.osMajor == 6 && f.osMinor > 1);
}

QString PausedStatusText() {
    HotkeyValue hk = ReadHotkey(kHkPauseRepeat);
    return QStringLiteral("Paused, Press %1 to Continue").arg(HotkeyText(hk.vk, hk.mods));
}
