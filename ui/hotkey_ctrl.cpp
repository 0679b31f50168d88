#include "ui/hotkey_ctrl.h"

#include <QKeyEvent>

#include "platform/keys.h"
#include "platform/virtual_keys.h"
#include "ui/hotkey_text.h"
#include "ui/message_box.h"

const char CHotKeyCtrl::kSuperRefusal[] =
    "A hotkey can not use the Super (Windows) key: the settings keep Ctrl, Alt and Shift only, "
    "and the key would be used without Super. Choose the key with Ctrl, Alt or Shift.";

namespace {

unsigned ModifierBits(Qt::KeyboardModifiers m) {
    unsigned bits = 0;
    if (m & Qt::ShiftModifier) bits |= HotkeyMod::Shift;
    if (m & Qt::ControlModifier) bits |= HotkeyMod::Ctrl;
    if (m & Qt::AltModifier) bits |= HotkeyMod::Alt;
    return bits;
}

unsigned ModifierKeyBit(int key) {
    switch (key) {
        case Qt::Key_Shift:
            return HotkeyMod::Shift;
        case Qt::Key_Control:
            return HotkeyMod::Ctrl;
        case Qt::Key_Alt:
            return HotkeyMod::Alt;
        default:
            return 0;
    }
}

}  // namespace

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    ShowValue();
}

void CHotKeyCtrl::SetHotKey(unsigned vk, unsigned mods) {
    held_ = 0;
    Set(vk & 0xFF, mods & 0xFF);
    ShowValue();
}

void CHotKeyCtrl::Set(unsigned vk, unsigned mods) {
    if (vk == vk_ && mods == mods_) return;
    vk_ = vk;
    mods_ = mods;
    emit hotKeyChanged(vk_, mods_);
}

void CHotKeyCtrl::ShowValue() {
    if (vk_ == 0 && held_ != 0)
        setText(HotkeyText(0, held_));
    else if (vk_ == 0 && mods_ == 0)
        setText(tr("None"));
    else
        setText(HotkeyText(vk_, mods_));
    end(false);
}

bool CHotKeyCtrl::event(QEvent* e) {
    // Every key but the dialog's own goes to the control, not to shortcuts
    // and mnemonics of the window.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                break;
            default:
                e->accept();
                return true;
        }
    }
    return QLineEdit::event(e);
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->ignore();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Space:
            held_ = 0;
            Set(0, 0);
            ShowValue();
            e->accept();
            return;
        default:
            break;
    }
    e->accept();
    // Super is held for the key that follows, which is then refused.
    if (key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Meta ||
        key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R)
        return;
    if (const unsigned bit = ModifierKeyBit(key)) {
        // A modifier starts a new entry.
        held_ = ModifierBits(e->modifiers()) | bit;
        Set(0, 0);
        ShowValue();
        return;
    }
    NativeKey native;
    native.scanCode = e->nativeScanCode();
    native.virtualKey = e->nativeVirtualKey();
    native.modifiers = e->nativeModifiers();
    native.qtKey = key;
    native.keypad = e->modifiers().testFlag(Qt::KeypadModifier);
    const EventKey k = KeyOfEvent(native);
    const unsigned vk = k.vk;
    // Unknown keys, keys with no name and the sided modifiers (Alt Gr) are
    // no hotkey keys.
    if (vk == 0 || Vk::IsSidedModifier(vk) || VkToScanCode(vk) == 0) return;
    unsigned mods = ModifierBits(e->modifiers());
    if (k.extended) mods |= HotkeyMod::Extended;
    held_ = 0;
    // The stored form keeps Shift, Ctrl and Alt only: a combination with
    // Super would be kept, and grabbed, as the key without it. And a
    // character key alone would be taken from every program.
    QString refusal;
    if (e->modifiers() & Qt::MetaModifier || vk == Vk::LWin || vk == Vk::RWin)
        refusal = kSuperRefusal;
    else
        refusal = HotkeyRefusal(vk, mods);
    if (!refusal.isEmpty()) {
        ShowValue();
        emit refused(refusal);
        ShowMessageBox(window(), refusal);
        return;
    }
    Set(vk, mods);
    ShowValue();
}

void CHotKeyCtrl::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (const unsigned bit = ModifierKeyBit(e->key())) {
        held_ = ModifierBits(e->modifiers()) & ~bit & held_;
        ShowValue();
    }
}

void CHotKeyCtrl::focusOutEvent(QFocusEvent* e) {
    held_ = 0;
    ShowValue();
    QLineEdit::focusOutEvent(e);
}
