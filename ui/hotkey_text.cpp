#include "ui/hotkey_text.h"

#include "platform/hotkeys.h"
#include "platform/keys.h"

namespace {

constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 2;
constexpr unsigned kAlt = 4;
constexpr unsigned kExtended = 8;

QString KeyName(unsigned vk, bool extended) {
    return KeyNameText(VkToScanCode(vk), extended);
}

}  // namespace

QString HotkeyText(unsigned vk, unsigned mods) {
    if (vk == 0 && mods == 0) return QString();
    QString text;
    const QString sep = QStringLiteral(" + ");
    if (mods & kCtrl) text += KeyName(0x11, false) + sep;
    if (mods & kShift) text += KeyName(0x10, false) + sep;
    if (mods & kAlt) text += KeyName(0x12, false) + sep;
    text += KeyName(vk, (mods & kExtended) != 0);
    return text;
}

unsigned ToHotkeyFlags(unsigned mods) {
    unsigned flags = 0;
    if (mods & kShift) flags |= HotkeyFlag::Shift;
    if (mods & kCtrl) flags |= HotkeyFlag::Control;
    if (mods & kAlt) flags |= HotkeyFlag::Alt;
    return flags;
}
