#pragma once

typedef struct _XDisplay Display;

// A plain window of the test's own under the pointer actions of a test, so
// that its clicks reach no desktop: a click on openbox's desktop opens its
// menu, which takes the keyboard, and hotkeys stop working. The window asks
// for its place and size (USPosition, USSize), since openbox puts a window
// that does not wherever it likes. Opens a connection of its own to $DISPLAY;
// the window is mapped on construction and destroyed with this.
class XTargetWindow {
  public:
    explicit XTargetWindow(int x = 100, int y = 100, int width = 900, int height = 600);
    ~XTargetWindow();
    XTargetWindow(const XTargetWindow&) = delete;
    XTargetWindow& operator=(const XTargetWindow&) = delete;

    bool Ok() const { return display_ != nullptr; }

    // Gives the window the keyboard focus and from now on counts the key
    // presses it receives: what a program typing into the focused window
    // delivers, where an observer of the display also sees the presses a
    // grab took away from it.
    void TakeFocus();
    // The presses of keycode received since TakeFocus.
    int KeyPressesOf(unsigned keycode);

  private:
    Display* display_ = nullptr;
    unsigned long window_ = 0;
    int presses_[256] = {};
};
