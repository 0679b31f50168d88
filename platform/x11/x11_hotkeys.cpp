#include "platform/x11/x11_hotkeys.h"

// Qt before Xlib, whose macros (None, Status, KeyPress) clash with Qt's names.
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include "platform/hotkeys.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_modifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Collects the errors of one connection while a request is checked; errors of
// other connections go on to the handler that was installed before.
class ScopedErrorTrap {
  public:
    explicit ScopedErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        trapped_ = display_;
        error_ = 0;
        previous_ = XSetErrorHandler(&Handler);
    }
    ~ScopedErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        trapped_ = nullptr;
    }
    // The first error code since the trap was set, after a round trip.
    int Sync() {
        XSync(display_, False);
        return error_;
    }

  private:
    static int Handler(Display* display, XErrorEvent* event) {
        if (display == trapped_) {
            if (!error_) error_ = event->error_code;
            return 0;
        }
        return previous_ ? previous_(display, event) : 0;
    }

    Display* display_;
    static inline Display* trapped_ = nullptr;
    static inline int error_ = 0;
    static inline XErrorHandler previous_ = nullptr;
};

constexpr unsigned kMatchMask = ShiftMask | ControlMask | Mod1Mask;

unsigned ToXModifiers(unsigned flags) {
    unsigned x = 0;
    if (flags & HotkeyFlag::Shift) x |= ShiftMask;
    if (flags & HotkeyFlag::Control) x |= ControlMask;
    if (flags & HotkeyFlag::Alt) x |= Mod1Mask;
    return x;
}

QPointer<X11HotkeyService>& Service() {
    static QPointer<X11HotkeyService> service;
    return service;
}

}  // namespace

X11HotkeyService* X11HotkeyService::Instance() {
    QPointer<X11HotkeyService>& service = Service();
    if (!service && QCoreApplication::instance()) {
        InitX11Threads();
        Display* display = OpenConnection();
        if (display) service = new X11HotkeyService(display);
    }
    return service;
}

X11HotkeyService::X11HotkeyService(Display* display)
    : QObject(QCoreApplication::instance()), display_(display), layouts_(display) {
    // Held keys then repeat as presses without releases, which are dropped.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    detectableRepeat_ = supported;
    numLockMask_ = FindNumLockMask();
    xkbEvent_ = SelectGroupEvents(display_);
    group_ = layouts_.CurrentGroup();
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11HotkeyService::ReadEvents);
    XFlush(display_);
}

X11HotkeyService::~X11HotkeyService() {
    delete notifier_;
    CloseConnection(display_);
}

unsigned X11HotkeyService::FindNumLockMask() const {
    return ReadModifierMasks(display_).numLock;
}

unsigned X11HotkeyService::KeycodeOf(unsigned vk) {
    return layouts_.ForGroup(group_).KeycodeOfVk(vk);
}

bool X11HotkeyService::Grab(unsigned keycode, unsigned xmods) {
    const unsigned locks[] = {0, LockMask, numLockMask_, LockMask | numLockMask_};
    const Window root = DefaultRootWindow(display_);
    ScopedErrorTrap trap(display_);
    for (unsigned lock : locks)
        XGrabKey(display_, static_cast<int>(keycode), xmods | lock, root, False, GrabModeAsync,
                 GrabModeAsync);
    if (trap.Sync() == 0) return true;
    // Another client holds at least one variant: give back the ones we got.
    for (unsigned lock : locks) XUngrabKey(display_, static_cast<int>(keycode), xmods | lock, root);
    trap.Sync();
    return false;
}

void X11HotkeyService::Ungrab(unsigned keycode, unsigned xmods) {
    const unsigned locks[] = {0, LockMask, numLockMask_, LockMask | numLockMask_};
    const Window root = DefaultRootWindow(display_);
    ScopedErrorTrap trap(display_);
    for (unsigned lock : locks) XUngrabKey(display_, static_cast<int>(keycode), xmods | lock, root);
    trap.Sync();
}

// The modifiers that may be held besides a hotkey's own: all but the locks.
unsigned X11HotkeyService::OtherModifiers(unsigned xmods) const {
    constexpr unsigned kAll =
        ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    return kAll & ~numLockMask_ & ~xmods;
}

// Grabs the entry's key with its modifiers (which must succeed) and, for an
// entry that fires with other modifiers held, with every set of them added
// that no other client holds. A set another entry grabbed already is shared.
bool X11HotkeyService::Acquire(Entry& e) {
    e.held.clear();
    e.grabbed = false;
    if (!e.keycode) return true;
    auto take = [&](unsigned mods) {
        auto it = grabs_.find({e.keycode, mods});
        if (it != grabs_.end()) {
            ++it->second;
        } else {
            if (!Grab(e.keycode, mods)) return false;
            grabs_[{e.keycode, mods}] = 1;
        }
        e.held.push_back(mods);
        return true;
    };
    if (!take(e.xmods)) return false;
    if (e.withOthers) {
        const unsigned others = OtherModifiers(e.xmods);
        // Every non-empty subset of the other modifiers.
        for (unsigned extra = others; extra != 0; extra = (extra - 1) & others)
            take(e.xmods | extra);
    }
    e.grabbed = true;
    return true;
}

void X11HotkeyService::Release(Entry& e) {
    for (unsigned mods : e.held) {
        auto it = grabs_.find({e.keycode, mods});
        if (it == grabs_.end() || --it->second > 0) continue;
        grabs_.erase(it);
        Ungrab(e.keycode, mods);
    }
    if (e.grabbed) down_.erase(e.keycode);
    e.held.clear();
    e.grabbed = false;
}

bool X11HotkeyService::Collides(const Entry& e) const {
    for (const Entry& other : entries_) {
        if (other.xmods != e.xmods) continue;
        if (e.keycode && other.keycode ? other.keycode == e.keycode : other.vk == e.vk) return true;
    }
    return false;
}

bool X11HotkeyService::Register(QObject* target, int id, unsigned flags, unsigned vk) {
    if (!target) return false;
    Unregister(target, id);
    Entry e{target,
            id,
            vk,
            ToXModifiers(flags),
            (flags & HotkeyFlag::WithOtherModifiers) != 0,
            KeycodeOf(vk),
            false,
            {}};
    if (Collides(e)) return false;
    // A key the key map lacks is held without a grab until a mapping change
    // brings it.
    if (!Acquire(e)) {
        ReadEvents();
        return false;
    }
    entries_.push_back(e);
    connect(target, &QObject::destroyed, this, &X11HotkeyService::TargetDestroyed,
            Qt::UniqueConnection);
    // The round trips may have queued events that the socket no longer shows.
    ReadEvents();
    return true;
}

void X11HotkeyService::RemoveAt(size_t index) {
    Entry e = entries_[index];
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    Release(e);
}

void X11HotkeyService::Unregister(QObject* target, int id) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].target == target && entries_[i].id == id) {
            RemoveAt(i);
            ReadEvents();
            return;
        }
    }
}

void X11HotkeyService::TargetDestroyed(QObject* target) {
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].target == target) RemoveAt(i);
    ReadEvents();
}

void X11HotkeyService::ReadEvents() {
    while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        switch (ev.type) {
            case KeyPress: {
                const unsigned keycode = ev.xkey.keycode;
                // A key already held down is repeating.
                if (!down_.insert(keycode).second) break;
                Dispatch(keycode, ev.xkey.state);
                break;
            }
            case KeyRelease: {
                // Without detectable auto-repeat a repeat is a release and a
                // press with the same time stamp: drop both.
                if (!detectableRepeat_ && XEventsQueued(display_, QueuedAfterReading)) {
                    XEvent next;
                    XPeekEvent(display_, &next);
                    if (next.type == KeyPress && next.xkey.keycode == ev.xkey.keycode &&
                        next.xkey.time == ev.xkey.time) {
                        XNextEvent(display_, &next);
                        break;
                    }
                }
                down_.erase(ev.xkey.keycode);
                break;
            }
            default:
                if (layouts_.ServeEvent(&ev)) {
                    group_ = layouts_.CurrentGroup();
                    MappingChanged();
                } else if (const int group = GroupChangeOf(xkbEvent_, &ev);
                           group >= 0 && group != group_) {
                    group_ = group;
                    MappingChanged();
                }
                break;
        }
    }
}

// The entry the press is for: one whose modifiers are exactly those held,
// else the one among those firing with others held that asks for the most of
// them.
void X11HotkeyService::Dispatch(unsigned keycode, unsigned state) {
    const unsigned held = state & 0xFF & ~(LockMask | numLockMask_);
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (!e.grabbed || e.keycode != keycode) continue;
        if (e.xmods == held) {
            best = &e;
            break;
        }
        if (e.withOthers && (e.xmods & ~held) == 0 &&
            (!best || __builtin_popcount(e.xmods) > __builtin_popcount(best->xmods))) {
            best = &e;
        }
    }
    if (!best) {
        for (const Entry& e : entries_) {
            if (e.grabbed && e.keycode == keycode && e.xmods == (held & kMatchMask)) {
                best = &e;
                break;
            }
        }
    }
    if (best) QCoreApplication::postEvent(best->target, new HotkeyEvent(best->id));
}

// A new key map or group may move a hotkey's key, or Num Lock to another
// modifier: grab again where that changed, so no hotkey is left on a stale
// key.
void X11HotkeyService::MappingChanged() {
    const unsigned newNumLock = FindNumLockMask();
    if (newNumLock != numLockMask_) {
        for (Entry& e : entries_) Release(e);
        numLockMask_ = newNumLock;
        for (Entry& e : entries_) {
            e.keycode = KeycodeOf(e.vk);
            Acquire(e);
        }
        return;
    }
    for (Entry& e : entries_) {
        const unsigned keycode = KeycodeOf(e.vk);
        if (keycode == e.keycode && (e.grabbed || !keycode)) continue;
        Release(e);
        e.keycode = keycode;
        Acquire(e);
    }
}

bool X11Hotkeys::Register(QObject* target, int id, unsigned modifiers, unsigned vk) {
    X11HotkeyService* service = X11HotkeyService::Instance();
    return service && service->Register(target, id, modifiers, vk);
}

void X11Hotkeys::Unregister(QObject* target, int id) {
    // Nothing to give back before the first registration opened the service.
    if (X11HotkeyService* service = Service()) service->Unregister(target, id);
}
