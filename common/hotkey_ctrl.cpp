#include "common/hotkey_ctrl.h"

#include <QKeyEvent>

#include "common/hotkey_text.h"
#include "platform/keys.h"

namespace {

constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 2;
constexpr unsigned kAlt = 4;
constexpr unsigned kExtended = 8;

unsigned ModifierBits(Qt::KeyboardModifiers m) {
    unsigned bits = 0;
    if (m & Qt::ShiftModifier) bits |= kShift;
    if (m & Qt::ControlModifier) bits |= kCtrl;
    if (m & Qt::AltModifier) bits |= kAlt;
    return bits;
}

unsigned ModifierKeyBit(int key) {
    switch (key) {
        case Qt::Key_Shift:
            return kShift;
        case Qt::Key_Control:
            return kCtrl;
        case Qt::Key_Alt:
            return kAlt;
        default:
            return 0;
    }
}

// The keysym of a key event that carries none (one made by a program rather
// than the window system): Latin-1 keys are their own keysyms, the others
// come from this table, keypad keys from the keypad's column.
unsigned KeysymOfQtKey(int key, bool keypad) {
    struct Row {
        int key;
        unsigned keysym;
        unsigned keypadKeysym;
    };
    static const Row rows[] = {
        {Qt::Key_Escape, 0xFF1B, 0},      {Qt::Key_Tab, 0xFF09, 0},
        {Qt::Key_Backtab, 0xFE20, 0},     {Qt::Key_Backspace, 0xFF08, 0},
        {Qt::Key_Return, 0xFF0D, 0},      {Qt::Key_Enter, 0xFF8D, 0xFF8D},
        {Qt::Key_Insert, 0xFF63, 0xFF9E}, {Qt::Key_Delete, 0xFFFF, 0xFF9F},
        {Qt::Key_Pause, 0xFF13, 0},       {Qt::Key_Print, 0xFF61, 0},
        {Qt::Key_SysReq, 0xFF15, 0},      {Qt::Key_Clear, 0xFF0B, 0xFF9D},
        {Qt::Key_Home, 0xFF50, 0xFF95},   {Qt::Key_End, 0xFF57, 0xFF9C},
        {Qt::Key_Left, 0xFF51, 0xFF96},   {Qt::Key_Up, 0xFF52, 0xFF97},
        {Qt::Key_Right, 0xFF53, 0xFF98},  {Qt::Key_Down, 0xFF54, 0xFF99},
        {Qt::Key_PageUp, 0xFF55, 0xFF9A}, {Qt::Key_PageDown, 0xFF56, 0xFF9B},
        {Qt::Key_Meta, 0xFFEB, 0},        {Qt::Key_CapsLock, 0xFFE5, 0},
        {Qt::Key_NumLock, 0xFF7F, 0},     {Qt::Key_ScrollLock, 0xFF14, 0},
        {Qt::Key_Menu, 0xFF67, 0},        {Qt::Key_Asterisk, '*', 0xFFAA},
        {Qt::Key_Plus, '+', 0xFFAB},      {Qt::Key_Minus, '-', 0xFFAD},
        {Qt::Key_Period, '.', 0xFFAE},    {Qt::Key_Slash, '/', 0xFFAF},
    };
    for (const Row& r : rows)
        if (r.key == key) return keypad && r.keypadKeysym ? r.keypadKeysym : r.keysym;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0xFFBE + (key - Qt::Key_F1);
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 0xFFB0 + (key - Qt::Key_0);
    if (key >= 0x20 && key <= 0xFF) return static_cast<unsigned>(key);
    return 0;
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
    if (const unsigned bit = ModifierKeyBit(key)) {
        // A modifier starts a new entry.
        held_ = ModifierBits(e->modifiers()) | bit;
        Set(0, 0);
        ShowValue();
        return;
    }
    unsigned keysym = e->nativeVirtualKey();
    if (!keysym) keysym = KeysymOfQtKey(key, e->modifiers() & Qt::KeypadModifier);
    const unsigned vk = KeysymToVk(keysym);
    // Unknown keys and the sided modifiers (Alt Gr) are no hotkey keys.
    if (vk == 0 || (vk >= 0xA0 && vk <= 0xA5)) return;
    unsigned mods = ModifierBits(e->modifiers());
    if (KeysymIsExtended(keysym)) mods |= kExtended;
    held_ = 0;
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
