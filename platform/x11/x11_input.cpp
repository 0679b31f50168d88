#include "platform/x11/x11_input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cmath>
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
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Absolute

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

class X11InputSeam : public InputSeam {
  public:
    void SetCursorPos(int x, int y) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XFlush(display);
    }

    bool GetCursorPos(QPoint* pos) override {
        Display* display = ThreadDisplay();
        if (!display) return false;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                           &winX, &winY, &mask)) {
            return false;  // the pointer is on another screen
        }
        *pos = QPoint(rootX, rootY);
        return true;
    }

    void MouseEvent(uint32_t flags, int32_t dx, int32_t dy, int32_t data) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        if (flags & MouseFlag::Move) {
            if (flags & MouseFlag::Absolute) {
                int screen = DefaultScreen(display);
                int x = FromNormalized(dx, DisplayWidth(display, screen));
                int y = FromNormalized(dy, DisplayHeight(display, screen));
                XTestFakeMotionEvent(display, screen, x, y, CurrentTime);
            } else {
                XTestFakeRelativeMotionEvent(display, dx, dy, CurrentTime);
            }
        }
        if (flags & MouseFlag::LeftDown) FakeButton(display, kButtonLeft, true);
        if (flags & MouseFlag::LeftUp) FakeButton(display, kButtonLeft, false);
        if (flags & MouseFlag::RightDown) FakeButton(display, kButtonRight, true);
        if (flags & MouseFlag::RightUp) FakeButton(display, kButtonRight, false);
        if (flags & MouseFlag::MiddleDown) FakeButton(display, kButtonMiddle, true);
        if (flags & MouseFlag::MiddleUp) FakeButton(display, kButtonMiddle, false);
        if (flags & MouseFlag::Wheel) {
            // One notch is 120; each is a press and release of button 4 (away
            // from the user) or 5 (towards).
            unsigned button = data > 0 ? kButtonWheelUp : kButtonWheelDown;
            int notches = int(std::llabs(int64_t(data)) / 120);
            for (int i = 0; i < notches; ++i) {
                FakeButton(display, button, true);
                FakeButton(display, button, false);
            }
        }
        XFlush(display);
    }

    void KeybdEvent(uint8_t vk, uint8_t /*scan*/, uint32_t flags) override {
        Display* display = ThreadDisplay();
        if (!display) return;
        KeyboardCache& cache = Cache(display);
        DrainEvents(display, cache);
        bool press = !(flags & kKeyEventKeyUp);
        if (!press && (vk == Vk::Shift || vk == Vk::Control || vk == Vk::Alt)) {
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
            FakeKey(display, kc, press);
        } else if (keysym != NoSymbol) {
            InjectMissingKeysym(display, cache, keysym, press);
        }
        XFlush(display);
    }

    unsigned MapVirtualKey(unsigned vk) override { return VkToScanCode(vk); }

    int GetSystemMetrics(int index) override {
        Display* display = ThreadDisplay();
        if (!display) return 0;
        int screen = DefaultScreen(display);
        switch (index) {
            case kMetricScreenWidth:
                return DisplayWidth(display, screen);
            case kMetricScreenHeight:
                return DisplayHeight(display, screen);
            case kMetricSwapButton: {
                std::array<unsigned char, 256> map{};
                int n = XGetPointerMapping(display, map.data(), int(map.size()));
                return n >= 3 && map[0] == kButtonRight && map[2] == kButtonLeft ? 1 : 0;
            }
            default:
                return 0;
        }
    }

    int16_t GetKeyState(int vk) override {
        Display* display = ThreadDisplay();
        if (!display) return 0;
        constexpr int16_t kDown = int16_t(0x8000);
        unsigned v = unsigned(vk) & 0xFF;
        if (v == Vk::LButton || v == Vk::RButton || v == Vk::MButton) {
            Window root = 0, child = 0;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy,
                          &mask);
            unsigned bit = v == Vk::LButton   ? Button1Mask
                           : v == Vk::RButton ? Button3Mask
                                              : Button2Mask;
            return (mask & bit) ? kDown : 0;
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
            if (state[kc / 8] & (1 << (kc % 8))) return kDown;
        }
        return 0;
    }

  private:
    // 0..65535 across the screen back to the pixel: rounding to nearest
    // lands exactly on the pixel x * 65536 / width was made from.
    static int FromNormalized(int32_t v, int size) {
        int p = int(std::lround(double(v) * size / 65536.0));
        if (p < 0) return 0;
        if (p >= size) return size - 1;
        return p;
    }

  public:
    bool StartPointerWatch(std::function<void()> onMotion) override {
        std::lock_guard<std::mutex> lock(watchLock_);
        return watch_.Start(std::move(onMotion));
    }
    void StopPointerWatch() override {
        std::lock_guard<std::mutex> lock(watchLock_);
        watch_.Stop();
    }

  private:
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
