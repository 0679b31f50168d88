#pragma once

#include <QLineEdit>

// The hot-key control: while focused it takes the key pressed with its
// modifiers and holds it as (virtual-key code, modifier bits 1 Shift, 2 Ctrl,
// 4 Alt, 8 extended key), shown as its hotkey text. Backspace, Delete and
// Space clear it; Tab, Enter and Esc are left to the dialog. A key pressed
// with Super (which the stored form has no bit for) and a key that types a
// character pressed alone are refused: the value stays, and a message box
// says why.
class CHotKeyCtrl : public QLineEdit {
    Q_OBJECT
  public:
    explicit CHotKeyCtrl(QWidget* parent = nullptr);

    void SetHotKey(unsigned vk, unsigned mods);
    // The key code in the low byte, the modifier bits in the next one.
    unsigned GetHotKey() const { return vk_ | (mods_ << 8); }
    void GetHotKey(unsigned& vk, unsigned& mods) const {
        vk = vk_;
        mods = mods_;
    }

    // The refusal of a key pressed with Super.
    static const char kSuperRefusal[];

  signals:
    // A key was refused; text is the message shown.
    void refused(const QString& text);
    // The held value changed, by the user or by SetHotKey.
    void hotKeyChanged(unsigned vk, unsigned mods);

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void Set(unsigned vk, unsigned mods);
    void ShowValue();

    unsigned vk_ = 0;
    unsigned mods_ = 0;
    unsigned held_ = 0;  // modifiers held down before any other key
};
