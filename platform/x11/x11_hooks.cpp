#include "platform/x11/x11_hooks.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <poll.h>

#include <memory>

#include "platform/virtual_keys.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_modifiers.h"

namespace {

// The X server holds recorded data back until it flushes its output, which it
// may not do for a long while when nothing else happens. A round trip on the
// control connection this often keeps delivery within a few milliseconds.
constexpr int kPulseMs = 10;

// How long installing waits for the server to start the recording.
constexpr int kStartTimeoutMs = 2000;

// Collects the errors of the requests between construction and Sync instead
// of letting Xlib's default handler end the process.
class ScopedErrorTrap {
  public:
    explicit ScopedErrorTrap(Display* d) : display_(d) {
        errors_ = 0;
        previous_ = XSetErrorHandler(&ScopedErrorTrap::Handler);
    }
    ~ScopedErrorTrap() { XSetErrorHandler(previous_); }
    // True when no request failed.
    bool Sync() {
        XSync(display_, False);
        return errors_ == 0;
    }

  private:
    static int Handler(Display*, XErrorEvent*) {
        ++errors_;
        return 0;
    }
    static inline int errors_ = 0;
    Display* display_;
    XErrorHandler previous_;
};

class X11InputHooks final : public PairedInputHooks {
  public:
    ~X11InputHooks() override { Shutdown(); }

  private:
    bool StartSource(uint32_t* error) override { return Start(error); }
    void DrainSource() override { Drain(); }
    void StopSource() override { StopWhenUnused(); }

    bool Start(uint32_t* error) {
        if (context_) return true;
        uint32_t code = Open();
        if (code != 0) {
            Shutdown();
            if (error) *error = code;
            return false;
        }
        return true;
    }

    uint32_t Open() {
        control_ = OpenConnection();
        data_ = control_ ? OpenConnection() : nullptr;
        if (!control_ || !data_) return X11HookError::NoDisplay;
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(control_, &major, &minor)) return X11HookError::NoRecord;

        XRecordRange* range = XRecordAllocRange();
        if (!range) return X11HookError::ContextFailed;
        range->device_events.first = KeyPress;
        range->device_events.last = MotionNotify;
        XRecordClientSpec clients = XRecordAllClients;
        {
            ScopedErrorTrap trap(control_);
            context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
            if (!trap.Sync()) context_ = 0;
        }
        XFree(range);
        if (!context_) return X11HookError::ContextFailed;

        layouts_ = std::make_unique<KeyLayouts>(control_);
        ReadModifierMasks();
        // The data connection serves nothing else once the context is enabled
        // (a round trip on it would never return), so it is only flushed.
        if (!XRecordEnableContextAsync(data_, context_, &X11InputHooks::Intercept,
                                       reinterpret_cast<XPointer>(this))) {
            return X11HookError::ContextFailed;
        }
        XFlush(data_);
        if (!WaitForStartOfData()) return X11HookError::ContextFailed;

        notifier_ =
            std::make_unique<QSocketNotifier>(ConnectionNumber(data_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { Process(); });
        pulse_ = std::make_unique<QTimer>();
        pulse_->setInterval(kPulseMs);
        QObject::connect(pulse_.get(), &QTimer::timeout, pulse_.get(), [this] { Pulse(); });
        pulse_->start();
        Process();  // replies Xlib may already have read while enabling
        return 0;
    }

    // The server says when the context is live; input made after the hook is
    // installed is then sure to be seen.
    bool WaitForStartOfData() {
        const int fd = ConnectionNumber(data_);
        for (int waited = 0; !started_ && waited < kStartTimeoutMs; waited += 10) {
            XRecordProcessReplies(data_);
            if (started_) break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 10);
        }
        return started_;
    }

    void Process() {
        if (!data_ || inCallback_) return;
        // A new key map read already applies to the keys recorded after it.
        ServeControlEvents();
        inCallback_ = true;
        XRecordProcessReplies(data_);
        inCallback_ = false;
        if (stopPending_) StopWhenUnused();
    }

    // Makes the server flush what it has recorded, serves mapping changes and
    // delivers whatever has arrived.
    void Pulse() {
        if (!control_) return;
        XSync(control_, False);
        Process();
    }

    // Serves mapping changes among the events the control connection has read.
    void ServeControlEvents() {
        while (XEventsQueued(control_, QueuedAfterReading) > 0) {
            XEvent ev;
            XNextEvent(control_, &ev);
            if (layouts_ && layouts_->ServeEvent(&ev)) ReadModifierMasks();
        }
    }

    // Hands every event the server recorded so far to the procedures, so that
    // input made just before a hook goes is not lost.
    void Drain() {
        if (!context_ || inCallback_) return;
        Pulse();
    }

    void StopWhenUnused() {
        if (Hooked()) return;
        if (inCallback_) {
            stopPending_ = true;  // the data connection is in use right now
            return;
        }
        Shutdown();
    }

    void Shutdown() {
        stopPending_ = false;
        pulse_.reset();
        notifier_.reset();
        if (context_ && control_) {
            ScopedErrorTrap trap(control_);
            XRecordDisableContext(control_, context_);
            XRecordFreeContext(control_, context_);
            trap.Sync();
        }
        context_ = 0;
        started_ = false;
        layouts_.reset();
        CloseConnection(data_);
        CloseConnection(control_);
        data_ = control_ = nullptr;
    }

    // The modifier bits that hold Alt, Ctrl and Num Lock in the current
    // modifier map.
    void ReadModifierMasks() {
        const ModifierMasks masks = ::ReadModifierMasks(control_);
        altMask_ = masks.alt ? masks.alt : Mod1Mask;
        controlMask_ = masks.read ? masks.control : ControlMask;
        numLockMask_ = masks.read ? masks.numLock : Mod2Mask;
    }

    // The keysym a key stands for: its unshifted one, except on the keypad,
    // where Num Lock without Shift selects the digits' level (as Windows
    // reports VK_NUMPAD7 rather than VK_HOME then).
    KeySym KeyKeysym(const KeyLayout& layout, KeyCode code, unsigned state) {
        const KeySym base = layout.Level0(code);
        if (!IsKeypadKey(base) || (state & numLockMask_) == 0 || (state & ShiftMask) != 0) {
            return base;
        }
        const KeySym numeric = layout.Level1(code);
        return IsKeypadKey(numeric) ? numeric : base;
    }

    static void Intercept(XPointer closure, XRecordInterceptData* data) {
        auto* self = reinterpret_cast<X11InputHooks*>(closure);
        if (data->category == XRecordStartOfData) self->started_ = true;
        if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
            self->Dispatch(*reinterpret_cast<const xEvent*>(data->data));
        }
        XRecordFreeData(data);
    }

    void Dispatch(const xEvent& ev) {
        const int type = ev.u.u.type & 0x7f;
        const unsigned detail = ev.u.u.detail;
        const uint32_t time = ev.u.keyButtonPointer.time;
        if (type == KeyPress || type == KeyRelease) {
            if (!keyProc_) return;
            const unsigned state = ev.u.keyButtonPointer.state;
            // XKB keeps the group in force in bits 13 and 14 of the state.
            const KeyLayout& layout = layouts_->ForGroup(int((state >> 13) & 3));
            const KeySym sym = KeyKeysym(layout, KeyCode(detail), state);
            const unsigned vk = layout.VkOfKey(detail, unsigned(sym));
            if (vk == 0) return;
            const bool isAlt = sym == XK_Alt_L || sym == XK_Alt_R;
            const bool alt = (state & altMask_) != 0 || isAlt;
            const bool control = (state & controlMask_) != 0;
            const bool sys = (alt && !control) || vk == Vk::F10;
            KeyHookEvent k;
            if (type == KeyPress) {
                k.message = sys ? KeyMessage::SysKeyDown : KeyMessage::KeyDown;
            } else {
                k.message = sys ? KeyMessage::SysKeyUp : KeyMessage::KeyUp;
            }
            k.vk = vk;
            k.timeMs = time;
            keyProc_(k);
            return;
        }
        if (!mouseProc_) return;
        MouseHookEvent m;
        m.x = ev.u.keyButtonPointer.rootX;
        m.y = ev.u.keyButtonPointer.rootY;
        m.timeMs = time;
        if (type == MotionNotify) {
            m.message = MouseMessage::Move;
        } else if (type == ButtonPress || type == ButtonRelease) {
            const bool down = type == ButtonPress;
            switch (detail) {
                case 1:
                    m.message = down ? MouseMessage::LeftDown : MouseMessage::LeftUp;
                    break;
                case 2:
                    m.message = down ? MouseMessage::MiddleDown : MouseMessage::MiddleUp;
                    break;
                case 3:
                    m.message = down ? MouseMessage::RightDown : MouseMessage::RightUp;
                    break;
                case 4:
                case 5:
                    if (!down) return;  // a notch is one press and release
                    m.message = MouseMessage::Wheel;
                    m.wheel = detail == 4 ? 120 : -120;
                    break;
                default:
                    return;
            }
        } else {
            return;
        }
        mouseProc_(m);
    }

    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> pulse_;
    std::unique_ptr<KeyLayouts> layouts_;
    unsigned altMask_ = Mod1Mask;
    unsigned controlMask_ = ControlMask;
    unsigned numLockMask_ = 0;
    bool inCallback_ = false;
    bool stopPending_ = false;
    bool started_ = false;
};

}  // namespace

InputHooks* CreateX11InputHooks() {
    return new X11InputHooks();
}
