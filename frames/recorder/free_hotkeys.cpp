#include "frames/recorder/free_hotkeys.h"

#include <QObject>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/hotkeys.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

namespace {

constexpr unsigned kShift = HotkeyMod::Shift;
constexpr unsigned kCtrl = HotkeyMod::Ctrl;
constexpr unsigned kAlt = HotkeyMod::Alt;

bool IsFunctionKey(unsigned vk) {
    return vk >= 0x70 && vk <= 0x87;  // F1..F24
}

std::vector<HotkeyValue> Candidates(const HotkeyValue& hk) {
    const unsigned base = hk.mods & ~unsigned(HotkeyMod::Extended);
    const unsigned extended = hk.mods & HotkeyMod::Extended;
    std::vector<HotkeyValue> out;
    for (unsigned mods :
         {base | kShift, base | kCtrl, base | kCtrl | kShift, kCtrl | kShift, kCtrl, kShift}) {
        if (mods == base) continue;
        if (IsFunctionKey(hk.vk) && (mods & kCtrl) && (mods & kAlt)) continue;
        const HotkeyValue c{hk.vk, mods | extended};
        bool seen = false;
        for (const HotkeyValue& o : out) seen = seen || o == c;
        if (!seen) out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<FreeHotkey> FindFreeHotkeys() {
    const struct {
        const HotkeySetting* setting;
        const char* label;
    } hotkeys[] = {
        {&Identity().startRecord, "Start Recording"}, {&Identity().stopRecord, "Stop Recording"},
        {&Identity().startRepeat, "Start Repeating"}, {&Identity().stopRepeat, "Stop Repeating"},
        {&Identity().pauseRepeat, "Pause Repeating"},
    };
    QObject prober;
    int nextId = 1;
    std::vector<FreeHotkey> found;
    for (const auto& h : hotkeys) {
        if (!h.setting->key) continue;
        const HotkeyValue hk = ReadHotkey(*h.setting);
        if (hk.vk == 0) continue;
        const HotkeyGrab own = GrabHotkey(&prober, nextId, hk.vk, hk.mods);
        if (own == HotkeyGrab::Registered) {
            ++nextId;
            continue;
        }
        if (own != HotkeyGrab::Taken) continue;
        for (const HotkeyValue& c : Candidates(hk)) {
            if (GrabHotkey(&prober, nextId, c.vk, c.mods) == HotkeyGrab::Registered) {
                ++nextId;
                found.push_back({h.setting, QString::fromLatin1(h.label), hk, c});
                break;
            }
        }
    }
    for (int id = 1; id < nextId; ++id) UnregisterHotKey(&prober, id);
    return found;
}

void OfferFreeHotkeys(QWidget* parent) {
    const std::vector<FreeHotkey> found = FindFreeHotkeys();
    if (found.empty()) return;
    const QString program = Identity().programName;
    QString taken;
    QString offered;
    for (const FreeHotkey& f : found) {
        taken += QStringLiteral("\n    %1: %2").arg(f.label, HotkeyText(f.taken.vk, f.taken.mods));
        offered +=
            QStringLiteral("\n    %1: %2").arg(f.label, HotkeyText(f.offered.vk, f.offered.mods));
    }
    const QString text =
        QStringLiteral(
            "Your desktop already uses these hotkeys of %1:%2\n\nThese are free:%3\n\nUse the "
            "free ones? (Tools > Options changes the hotkeys at any time.)")
            .arg(program, taken, offered);
    if (ShowMessageBox(parent, text, MbButtons::YesNo, MbIcon::Question) != MbAnswer::Yes) return;
    for (const FreeHotkey& f : found)
        WriteHotkey(QString::fromLatin1(f.setting->key), f.offered.vk, f.offered.mods);
}
