#pragma once

#include <QPoint>
#include <QString>

#include <initializer_list>
#include <vector>

typedef struct _XDisplay Display;

// A person at the X display, for end-to-end tests: moves the pointer, clicks
// and types through XTest on a connection of its own, the way real hardware
// input reaches the server, and reads back the server's pointer state.
// Every action is flushed and synchronised with the server before the call
// returns. Use from one thread.
class XUser {
  public:
    XUser();  // opens $DISPLAY
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    bool Ok() const { return display_ != nullptr; }

    void MoveTo(int x, int y);
    QPoint Cursor();

    // Buttons by X number: 1 left, 2 middle, 3 right, 4/5 wheel.
    void Press(unsigned button);
    void Release(unsigned button);
    void Click(unsigned button);

    // Keys by keysym (XK_a, XK_F1, XK_Control_L ...).
    void KeyDown(unsigned keysym);
    void KeyUp(unsigned keysym);
    // Presses the modifier keysyms in order, taps the key, releases the
    // modifiers in reverse order.
    void Tap(unsigned keysym, std::initializer_list<unsigned> modifiers = {});

    // The keycode the current key map gives a keysym; 0 when none.
    unsigned KeycodeOf(unsigned keysym);
    // The keycode of the key at an XKB place ("AD10" is the key right of O
    // on a US keyboard), whatever the layout; 0 when the server names none.
    unsigned KeycodeAt(const char* xkbName);
    // Keys by keycode, as a keyboard sends them whatever the layout.
    void KeycodeDown(unsigned keycode);
    void KeycodeUp(unsigned keycode);
    // Sets the server's keyboard layout with setxkbmap, as a user would.
    static bool SetLayout(const QString& layout, const QString& variant = QString());
    // Keycodes of the keys the server reads as down.
    std::vector<unsigned> KeysDown();

    // Swaps (or restores) the left and right buttons in the pointer mapping,
    // as a left-handed user's settings would.
    void SetButtonsSwapped(bool swapped);

    Display* display() const { return display_; }

  private:
    void Key(unsigned keysym, bool down);
    Display* display_ = nullptr;
};
