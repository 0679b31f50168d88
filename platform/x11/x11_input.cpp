#include "platform/x11/x11_input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input_seam.h"
#include "platform/virtual_keys.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_pointer_watch.h"

// Xlib after our own headers: its macros (None, Absolute, ...) would clash.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/randr.h>

namespace {

// Physical pointer buttons as XTest presses them; the server's pointer
// mapping then makes them logical, as a mouse's own buttons would be.
constexpr unsigned kButtonLeft = 1;
constexpr unsigned kButtonMiddle = 2;
constexpr unsigned kButtonRight = 3;
constexpr unsigned kButtonWheelUp = 4;
constexpr unsigned kButtonWheelDown = 5;

// The keycodes and buttons this process's XTest calls hold down, whatever
// thread made them: at the process's end they are released by number, with
// no key tables (which static destruction may already have taken).
std::mutex g_heldLock;
std::bitset<256> g_heldKeycodes;
std::bitset<8> g_heldButtons;
// Set while this thread holds g_heldLock: a connection that breaks inside an
// injection ends the process on this thread, and the end must not wait for
// the lock it holds itself.
thread_local bool t_holdsHeldLock = false;

class HeldLock {
  public:
    HeldLock() : lock_(g_heldLock) { t_holdsHeldLock = true; }
    ~HeldLock() { t_holdsHeldLock = false; }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    std::lock_guard<std::mutex> lock_;
};

void FakeKey(Display* display, KeyCode keycode, bool press) {
    HeldLock lock;
    XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
    g_heldKeycodes.set(keycode, press);
}

void FakeButton(Display* display, unsigned button, bool press) {
    HeldLock lock;
    XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
    if (button < g_heldButtons.size()) g_heldButtons.set(button, press);
}

// A keycode borrowed to carry a keysym the current key map lacks.
struct SpareKey {
    KeyCode keycode = 0;
    KeySym keysym = NoSymbol;  // NoSymbol while free
};

// What one thread knows of its connection's keyboard beyond its layouts.
// Rebuilt when the server reports a mapping change.
struct KeyboardCache {
    Display* display = nullptr;
    uint64_t generation = 0;
    XModifierKeymap* modifiers = nullptr;
    bool sparesSearched = false;
    std::vector<SpareKey> spares;

    ~KeyboardCache() { Reset(); }
    void Reset() {
        if (modifiers) XFreeModifiermap(modifiers);
        modifiers = nullptr;
        sparesSearched = false;
        spares.clear();
    }
};

KeyboardCache& Cache(Display* display) {
    thread_local KeyboardCache cache;
    if (cache.display != display) {
        cache.Reset();
        cache.display = display;
    }
    return cache;
}

// Reads what the server has sent this connection; a mapping change
// invalidates what was cached about the keyboard.
void DrainEvents(Display* display, KeyboardCache& cache) {
    ServeThreadMappingChanges(display);
    const uint64_t generation = ThreadKeyLayouts(display).Generation();
    if (generation == cache.generation) return;
    cache.generation = generation;
    // Our own borrowed keycodes stay ours: keep the list, drop the rest.
    std::vector<SpareKey> spares = std::move(cache.spares);
    const bool searched = cache.sparesSearched;
    cache.Reset();
    cache.spares = std::move(spares);
    cache.sparesSearched = searched;
}

XModifierKeymap* Modifiers(Display* display, KeyboardCache& cache) {
    if (!cache.modifiers) cache.modifiers = XGetModifierMapping(display);
    return cache.modifiers;
}

// The modifier row (ShiftMapIndex ...) of a Shift, Control or Alt virtual
// key; -1 for any other key.
int ModifierRow(Display* display, KeyboardCache& cache, unsigned vk) {
    switch (vk) {
        case Vk::Shift:
        case Vk::LShift:
        case Vk::RShift:
            return ShiftMapIndex;
        case Vk::Control:
        case Vk::LControl:
        case Vk::RControl:
            return ControlMapIndex;
        case Vk::Alt:
        case Vk::LAlt:
        case Vk::RAlt:
            break;
        default:
            return -1;
    }
    // Alt sits on whichever ModN row holds an Alt key (Mod1 on most maps).
    XModifierKeymap* map = Modifiers(display, cache);
    if (map) {
        for (int row = Mod1MapIndex; row <= Mod5MapIndex; ++row) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                KeyCode kc = map->modifiermap[row * map->max_keypermod + i];
                if (!kc) continue;
                KeySym ks = XkbKeycodeToKeysym(display, kc, 0, 0);
                if (ks == XK_Alt_L || ks == XK_Alt_R) return row;
            }
        }
    }
    return Mod1MapIndex;
}

// The keycodes of one modifier row.
std::vector<KeyCode> RowKeycodes(Display* display, KeyboardCache& cache, int row) {
    std::vector<KeyCode> out;
    XModifierKeymap* map = Modifiers(display, cache);
    if (!map || row < 0) return out;
    for (int i = 0; i < map->max_keypermod; ++i) {
        KeyCode kc = map->modifiermap[row * map->max_keypermod + i];
        if (kc) out.push_back(kc);
    }
    return out;
}

// The keycode that produces a virtual key on the layout in force; 0 when it
// has none. A modifier the layout has no key of its own for is the first
// key of its modifier row.
KeyCode KeycodeOf(Display* display, KeyboardCache& cache, unsigned vk) {
    const KeyLayout& layout = ThreadKeyLayouts(display).Current();
    const unsigned kc = layout.KeycodeOfVk(vk);
    const int row = ModifierRow(display, cache, vk);
    // The layout gives a plain modifier as its left key.
    const unsigned sided = Vk::IsPlainModifier(vk) ? Vk::LeftKeyOf(vk) : vk;
    if (row < 0 || (kc && layout.VkOfKeycode(kc) == sided)) return KeyCode(kc);
    std::vector<KeyCode> keys = RowKeycodes(display, cache, row);
    return keys.empty() ? KeyCode(kc) : keys.front();
}

// The keys that count as a plain modifier: its row, and the right-hand key
// (AltGr for Alt, which has a row of its own on most layouts).
std::vector<KeyCode> PlainModifierKeys(Display* display, KeyboardCache& cache, unsigned vk) {
    std::vector<KeyCode> keys = RowKeycodes(display, cache, ModifierRow(display, cache, vk));
    const KeyCode right = KeycodeOf(display, cache, Vk::RightKeyOf(vk));
    if (right && std::find(keys.begin(), keys.end(), right) == keys.end()) keys.push_back(right);
    return keys;
}

// Finds keycodes that carry no keysym at all, highest first.
void FindSpares(Display* display, KeyboardCache& cache) {
    if (cache.sparesSearched) return;
    cache.sparesSearched = true;
    int minKc = 0, maxKc = 0;
    XDisplayKeycodes(display, &minKc, &maxKc);
    int perKeycode = 0;
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(minKc), maxKc - minKc + 1, &perKeycode);
    if (!syms) return;
    for (int kc = maxKc; kc >= minKc && cache.spares.size() < 4; --kc) {
        bool empty = true;
        for (int j = 0; j < perKeycode; ++j) {
            if (syms[(kc - minKc) * perKeycode + j] != NoSymbol) empty = false;
        }
        if (empty) cache.spares.push_back({KeyCode(kc), NoSymbol});
    }
    XFree(syms);
}

// Presses or releases a keysym that no keycode carries: a spare keycode is
// given the keysym while the key is down and handed back after the release.
void InjectMissingKeysym(Display* display, KeyboardCache& cache, KeySym keysym, bool press) {
    FindSpares(display, cache);
    SpareKey* slot = nullptr;
    for (SpareKey& s : cache.spares) {
        if (s.keysym == keysym) slot = &s;
    }
    if (!slot) {
        for (SpareKey& s : cache.spares) {
            if (s.keysym == NoSymbol) {
                slot = &s;
                break;
            }
        }
        if (!slot) return;  // every spare is held down: nothing left to borrow
        KeySym mapped = keysym;
        XChangeKeyboardMapping(display, slot->keycode, 1, &mapped, 1);
        XSync(display, False);
        slot->keysym = keysym;
    }
    FakeKey(display, slot->keycode, press);
    if (!press) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display, slot->keycode, 1, &none, 1);
        slot->keysym = NoSymbol;
    }
}

// Releases every key of a modifier's row that is down; false when none is.
bool ReleaseModifier(Display* display, KeyboardCache& cache, unsigned vk) {
    char state[32] = {};
    XQueryKeymap(display, state);
    bool any = false;
    for (KeyCode kc : PlainModifierKeys(display, cache, vk)) {
        if (state[kc / 8] & (1 << (kc % 8))) {
            FakeKey(display, kc, false);
            any = true;
        }
    }
    return any;
}

// The pointer's root-window state; false when the pointer is on another
// screen or the connection is gone.
bool QueryPointer(Display* display, QPoint* pos, unsigned* mask) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX,
                       &winY, &buttons)) {
        return false;
    }
    if (pos) *pos = QPoint(rootX, rootY);
    if (mask) *mask = buttons;
    return true;
}

// Each monitor RandR reports (the primary first); none when the server
// has no RandR 1.5.
QList<QRect> RandrMonitors(Display* display) {
    QList<QRect> monitors;
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(display));
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present) return monitors;
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), nullptr);
    if (!reply) return monitors;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply);
         it.rem; xcb_randr_monitor_info_next(&it)) {
        const QRect rect(it.data->x, it.data->y, it.data->width, it.data->height);
        if (it.data->primary) {
            monitors.prepend(rect);
        } else {
            monitors.append(rect);
        }
    }
    std::free(reply);
    return monitors;
}

class X11InputSeam : public InputSeam {
  public:
    void MovePointer(QPoint to) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        XTestFakeMotionEvent(display, DefaultScreen(display), to.x(), to.y(), CurrentTime);
        XFlush(display);
    }

    bool ReadPointer(QPoint* pos) override {
        Display* display = ThreadDisplay();
        return display && QueryPointer(display, pos, nullptr);
    }

    void SendButton(MouseButton button, bool down) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        const unsigned number = button == MouseButton::Left     ? kButtonLeft
                                : button == MouseButton::Middle ? kButtonMiddle
                                                                : kButtonRight;
        FakeButton(display, number, down);
        XFlush(display);
    }

    void TurnWheel(int delta) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        // Each whole notch is a press and release of button 4 (away from the
        // user) or 5 (towards); the rest waits for the next turn.
        int notches = 0;
        {
            std::lock_guard<std::mutex> lock(wheelLock_);
            const int64_t total = int64_t(wheelRest_) + delta;
            notches = int(total / kWheelNotch);
            wheelRest_ = int(total - int64_t(notches) * kWheelNotch);
        }
        const unsigned button = notches > 0 ? kButtonWheelUp : kButtonWheelDown;
        for (int i = std::abs(notches); i > 0; --i) {
            FakeButton(display, button, true);
            FakeButton(display, button, false);
        }
        XFlush(display);
    }

    void SendKey(unsigned vk, bool down) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        vk &= 0xFF;
        KeyboardCache& cache = Cache(display);
        DrainEvents(display, cache);
        if (!down && (vk == Vk::Shift || vk == Vk::Control || vk == Vk::Alt)) {
            // Releasing the plain modifier lets go of whichever of its keys
            // is down, so a right-hand key pressed by a record is not left
            // stuck.
            if (ReleaseModifier(display, cache, vk)) {
                XFlush(display);
                return;
            }
        }
        const KeySym keysym = VkToKeysym(vk);
        // A keysym pressed on a borrowed keycode is released there, which
        // hands the keycode back, though the key map now shows it.
        const bool borrowed = keysym != NoSymbol &&
                              std::any_of(cache.spares.begin(), cache.spares.end(),
                                          [&](const SpareKey& s) { return s.keysym == keysym; });
        KeyCode kc = borrowed ? 0 : KeycodeOf(display, cache, vk);
        if (kc) {
            FakeKey(display, kc, down);
        } else if (keysym != NoSymbol) {
            InjectMissingKeysym(display, cache, keysym, down);
        }
        XFlush(display);
    }

    ScreenGeometry Screen() override {
        ScreenGeometry geometry;
        Display* display = ThreadDisplay();
        if (!display) return geometry;
        const int screen = DefaultScreen(display);
        geometry.bounds =
            QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
        geometry.monitors = RandrMonitors(display);
        if (geometry.monitors.isEmpty()) geometry.monitors.append(geometry.bounds);
        return geometry;
    }

    bool ButtonsSwapped() override {
        Display* display = ThreadDisplay();
        if (!display) return false;
        std::array<unsigned char, 256> map{};
        const int n = XGetPointerMapping(display, map.data(), int(map.size()));
        return n >= 3 && map[0] == kButtonRight && map[2] == kButtonLeft;
    }

    bool KeyIsDown(unsigned vk) override {
        Display* display = ThreadDisplay();
        if (!display) return false;
        const unsigned v = vk & 0xFF;
        if (v == Vk::LButton || v == Vk::RButton || v == Vk::MButton) {
            unsigned mask = 0;
            QueryPointer(display, nullptr, &mask);
            const unsigned bit = v == Vk::LButton   ? Button1Mask
                                 : v == Vk::RButton ? Button3Mask
                                                    : Button2Mask;
            return (mask & bit) != 0;
        }
        KeyboardCache& cache = Cache(display);
        DrainEvents(display, cache);
        std::vector<KeyCode> keys;
        if (v == Vk::Shift || v == Vk::Control || v == Vk::Alt) {
            keys = PlainModifierKeys(display, cache, v);
        } else if (KeyCode kc = KeycodeOf(display, cache, v)) {
            keys.push_back(kc);
        }
        char state[32] = {};
        XQueryKeymap(display, state);
        for (KeyCode kc : keys) {
            if (state[kc / 8] & (1 << (kc % 8))) return true;
        }
        return false;
    }

    bool StartPointerWatch(std::function<void()> onMotion) override {
        std::lock_guard<std::mutex> lock(watchLock_);
        return watch_.Start(std::move(onMotion));
    }
    void StopPointerWatch() override {
        std::lock_guard<std::mutex> lock(watchLock_);
        watch_.Stop();
    }

  private:
    std::mutex wheelLock_;
    int wheelRest_ = 0;  // signed, less than a notch
    std::mutex watchLock_;
    X11PointerWatch watch_;
};

}  // namespace

InputSeam* CreateX11InputSeam() {
    return new X11InputSeam;
}

int ReleaseInjectedOnFreshConnection() {
    std::unique_lock<std::mutex> lock(g_heldLock, std::defer_lock);
    // A thread that broke down inside an injection never gives the lock
    // back; this thread may be that one.
    if (!t_holdsHeldLock) {
        for (int i = 0; i < 300 && !lock.try_lock(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!lock.owns_lock()) return 0;
    }
    if (g_heldKeycodes.none() && g_heldButtons.none()) return 0;
    // Left open: the process is ending, and closing would wait on a server
    // that may be going.
    Display* display = OpenConnectionAtEnd();
    if (!display) return 0;
    int released = 0;
    for (size_t kc = 0; kc < g_heldKeycodes.size(); ++kc) {
        if (!g_heldKeycodes.test(kc)) continue;
        XTestFakeKeyEvent(display, unsigned(kc), False, CurrentTime);
        ++released;
    }
    for (size_t button = 0; button < g_heldButtons.size(); ++button) {
        if (!g_heldButtons.test(button)) continue;
        XTestFakeButtonEvent(display, unsigned(button), False, CurrentTime);
        ++released;
    }
    XSync(display, False);
    g_heldKeycodes.reset();
    g_heldButtons.reset();
    return released;
}
