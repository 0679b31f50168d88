#include "ui/hotkey_text.h"

#include "platform/hotkeys.h"
#include "platform/keys.h"

namespace {

QString KeyName(unsigned vk, bool extended) {
    return KeyNameText(VkToScanCode(vk), extended);
}

}  // namespace

QString HotkeyText(unsigned vk, unsigned mods) {
    if (vk == 0 && mods == 0) return QString();
    QString text;
    const QString sep = QStringLiteral(" + ");
    if (mods & HotkeyMod::Ctrl) text += KeyName(Vk::Control, false) + sep;
    if (mods & HotkeyMod::Shift) text += KeyName(Vk::Shift, false) + sep;
    if (mods & HotkeyMod::Alt) text += KeyName(Vk::Alt, false) + sep;
    text += KeyName(vk, (mods & HotkeyMod::Extended) != 0);
    return text;
}

bool TypesCharacter(unsigned vk) {
    return vk == 0x20 || (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) ||
           (vk >= 0x60 && vk <= 0x6F && vk != 0x6C) || (vk >= 0xBA && vk <= 0xC0) ||
           (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
}

QString HotkeyRefusal(unsigned vk, unsigned mods) {
    if (vk == 0 || (mods & (HotkeyMod::Shift | HotkeyMod::Ctrl | HotkeyMod::Alt)) != 0 ||
        !TypesCharacter(vk))
        return QString();
    return QStringLiteral(
               "'%1' types a character: as a hotkey it would be taken from every program on the "
               "desktop. A hotkey of a character key needs Ctrl, Alt or Shift with it.")
        .arg(HotkeyText(vk, mods));
}

HotkeyGrab GrabHotkey(QObject* target, int id, unsigned vk, unsigned mods, unsigned extraFlags) {
    if (vk == 0) return HotkeyGrab::None;
    if (!HotkeyRefusal(vk, mods).isEmpty()) return HotkeyGrab::Refused;
    return RegisterHotKey(target, id, ToHotkeyFlags(mods) | extraFlags, vk) ? HotkeyGrab::Registered
                                                                            : HotkeyGrab::Taken;
}

QString HotkeyProblemText(HotkeyGrab grab, unsigned vk, unsigned mods, const QString& howToChange) {
    QString text;
    if (grab == HotkeyGrab::Taken)
        text = QStringLiteral("Hotkey '%1' conflict!\nAnother program already uses it.")
                   .arg(HotkeyText(vk, mods));
    else if (grab == HotkeyGrab::Refused)
        text = QStringLiteral("Hotkey '%1' is not used.\n").arg(HotkeyText(vk, mods)) +
               HotkeyRefusal(vk, mods);
    else
        return text;
    return howToChange.isEmpty() ? text : text + u' ' + howToChange;
}

QString CaptionWithHotkey(const QString& caption, unsigned vk, unsigned mods, bool registered) {
    if (!registered) return caption;
    return QStringLiteral("%1 (%2)").arg(caption, HotkeyText(vk, mods));
}
