#include "platform/x11/x11_input_grab.h"

#include "platform/input_grab.h"

// Qt before Xlib, whose macros (None, KeyPress) clash with Qt's names.
#include <QSocketNotifier>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_modifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

// The grabbed input arrives on a connection of its own, so neither this
// program's windows nor any other's see it meanwhile.
class X11InputGrab : public InputGrab {
  public:
    ~X11InputGrab() override {
        Release();
        delete notifier_;
        if (display_) {
            if (cursor_) XFreeCursor(display_, cursor_);
            CloseConnection(display_);
        }
    }

    bool IsGrabbed() const override { return grabbed_; }

    bool Grab() override {
        if (grabbed_) return true;
        if (!display_) {
            display_ = OpenConnection();
            if (!display_) return false;
            cursor_ = XCreateFontCursor(display_, XC_crosshair);
            notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read);
            QObject::connect(notifier_, &QSocketNotifier::activated, [this] { ReadEvents(); });
        }
        // Presses left over from an earlier grab belong to it.
        Drain(false);
        const Window root = DefaultRootWindow(display_);
        if (XGrabPointer(display_, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                         GrabModeAsync, 0, cursor_, CurrentTime) != GrabSuccess) {
            return false;
        }
        if (XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
            GrabSuccess) {
            XUngrabPointer(display_, CurrentTime);
            XFlush(display_);
            return false;
        }
        masks_ = ReadModifierMasks(display_);
        grabbed_ = true;
        return true;
    }

    void Release() override {
        if (!grabbed_) return;
        grabbed_ = false;
        XUngrabKeyboard(display_, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XFlush(display_);
    }

  private:
    void ReadEvents() { Drain(true); }

    void Drain(bool report) {
        while (display_ && XPending(display_) > 0) {
            XEvent ev;
            XNextEvent(display_, &ev);
            if (ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&ev.xmapping);
                if (grabbed_) masks_ = ReadModifierMasks(display_);
                continue;
            }
            // What was queued after a release is not reported.
            if (!report || !grabbed_) continue;
            if (ev.type == ButtonPress) {
                if (onButton_) onButton_(int(ev.xbutton.button));
            } else if (ev.type == KeyPress) {
                const KeySym sym = XkbKeycodeToKeysym(display_, KeyCode(ev.xkey.keycode), 0, 0);
                const bool ctrl = ev.xkey.state & (masks_.control | ControlMask);
                const bool alt = (ev.xkey.state & masks_.alt) || sym == XK_Alt_L || sym == XK_Alt_R;
                if (onKey_) onKey_((alt && !ctrl) || sym == XK_F10);
            }
        }
    }

    Display* display_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    Cursor cursor_ = 0;
    ModifierMasks masks_;
    bool grabbed_ = false;
};

}  // namespace

std::unique_ptr<InputGrab> CreateX11InputGrab() {
    return std::make_unique<X11InputGrab>();
}
