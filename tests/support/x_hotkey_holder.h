#pragma once

#include <initializer_list>
#include <utility>

typedef struct _XDisplay Display;

// Another X client holding key combinations as a desktop's own shortcuts do
// (KDE, Xfce and GNOME take Alt+F1, Alt+F2 and Alt+F3 for their menu and run
// dialog): an XGrabKey on the root window for each combination, with every
// Lock and NumLock variant, on a connection of its own to $DISPLAY. The grabs
// go with this.
class XHotkeyHolder {
  public:
    // Each pair is (X modifier mask, keysym), for instance (Mod1Mask, XK_F1).
    explicit XHotkeyHolder(std::initializer_list<std::pair<unsigned, unsigned long>> combos);
    ~XHotkeyHolder();
    XHotkeyHolder(const XHotkeyHolder&) = delete;
    XHotkeyHolder& operator=(const XHotkeyHolder&) = delete;

    // Connected, and every grab was granted.
    bool Ok() const { return ok_; }
    // How many key presses of the held combinations reached this client so far.
    int PressesSeen();

  private:
    Display* display_ = nullptr;
    bool ok_ = false;
    int presses_ = 0;
};
