#include "platform/wayland/kwin_injector.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client.h"
#include "platform/keys/key_layout.h"
#include "platform/keys/xkb_keymap_keys.h"
#include "platform/wayland/wayland_wire.h"

namespace {

// Linux input event codes of the three buttons (linux/input-event-codes.h).
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

// A wheel notch scrolls 15 units on the axis, as libinput reports a mouse's.
constexpr double kAxisPerNotch = 15.0;
constexpr int kDeltaPerNotch = 120;

// Keys came with version 4 (KWin 5.21); absolute motion with 3.
constexpr uint32_t kFakeInputVersion = 4;

// How long Connect waits for the seat to take on the fake device.
constexpr int kSeatWaitMs = 2000;

}  // namespace

struct KWinInjector::State {
    WaylandWire wire;
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    wl_keyboard* keyboard = nullptr;
    org_kde_kwin_fake_input* fake = nullptr;
    uint32_t fakeVersion = 0;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    std::string keymapText;
    bool keymapFromSeat = false;
    std::vector<KeyLayout> layouts;  // per layout (group) of the keymap

    std::set<uint32_t> heldKeys;  // xkb key codes
    std::set<uint32_t> heldButtons;
    int wheelRest = 0;

    ~State() {
        if (fake) org_kde_kwin_fake_input_destroy(fake);
        if (keyboard) wl_keyboard_release(keyboard);
        if (seat) wl_seat_release(seat);
        if (keyState) xkb_state_unref(keyState);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
    }

    bool UseKeymap(xkb_keymap* map) {
        char* text = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
        xkb_state* state = text ? xkb_state_new(map) : nullptr;
        if (!state) {
            free(text);
            xkb_keymap_unref(map);
            return false;
        }
        keymapText = text;
        free(text);
        // The keys still held stay held in the new state, so the modifiers
        // and the layout in force follow them.
        for (uint32_t kc : heldKeys) xkb_state_update_key(state, kc, XKB_KEY_DOWN);
        if (keyState) xkb_state_unref(keyState);
        if (keymap) xkb_keymap_unref(keymap);
        keymap = map;
        keyState = state;
        layouts.clear();
        for (xkb_layout_index_t l = 0; l < xkb_keymap_num_layouts(keymap); ++l)
            layouts.emplace_back(XkbKeymapKeys(keymap, l));
        return true;
    }

    void SendKey(uint32_t keycode, bool down) {
        // The protocol carries evdev codes; xkbcommon's are 8 higher.
        org_kde_kwin_fake_input_keyboard_key(
            fake, keycode - 8,
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(keyState, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        if (down)
            heldKeys.insert(keycode);
        else
            heldKeys.erase(keycode);
    }

    void SendButton(uint32_t button, bool down) {
        org_kde_kwin_fake_input_button(
            fake, button,
            down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        if (down)
            heldButtons.insert(button);
        else
            heldButtons.erase(button);
    }
};

namespace {

using State = KWinInjector::State;

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<State*>(data)->capabilities = capabilities;
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// KWin reads the keys it is sent through the keymap it hands every client,
// and sends it again when the user changes the layouts: each one counts.
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* s = static_cast<State*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mem != MAP_FAILED) {
            const std::string text(static_cast<const char*>(mem),
                                   strnlen(static_cast<const char*>(mem), size));
            munmap(mem, size);
            xkb_keymap* map = xkb_keymap_new_from_string(
                s->xkb, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (map && s->UseKeymap(map)) s->keymapFromSeat = true;
        }
    }
    close(fd);
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

}  // namespace

KWinInjector::KWinInjector(std::unique_ptr<State> state) : s_(std::move(state)) {}

std::unique_ptr<KWinInjector> KWinInjector::Connect(const char* display,
                                                    const std::string& fallbackLayout,
                                                    std::string* error) {
    auto s = std::make_unique<State>();
    auto fail = [&](const std::string& why) -> std::unique_ptr<KWinInjector> {
        if (error) *error = why;
        return nullptr;
    };
    std::string why;
    const std::vector<WaylandGlobalWish> wishes = {
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&s->seat),
         [&](void* seat) {
             wl_seat_add_listener(static_cast<wl_seat*>(seat), &kSeatListener, s.get());
         }},
        {&org_kde_kwin_fake_input_interface, kFakeInputVersion, reinterpret_cast<void**>(&s->fake),
         [&](void* fake) {
             s->fakeVersion =
                 wl_proxy_get_version(static_cast<wl_proxy*>(static_cast<void*>(fake)));
         }},
    };
    if (!s->wire.Open(display, wishes, &why)) return fail(why);
    if (!s->seat) return fail("the compositor has no seat");
    if (!s->fake)
        return fail(
            "the compositor offers this program no fake input (org_kde_kwin_fake_input): KWin "
            "offers it to a program whose installed desktop entry asks for it "
            "(X-KDE-Wayland-Interfaces), its Exec line naming the program's executable");
    if (s->fakeVersion < kFakeInputVersion)
        return fail("the compositor's fake input (version " + std::to_string(s->fakeVersion) +
                    ") has no keys: KWin 5.21 or later is needed");
    s->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!s->xkb) return fail("xkbcommon could not be set up");

    // KWin takes no event from a client that has not said who it is.
    const QByteArray application = QCoreApplication::applicationName().toUtf8();
    org_kde_kwin_fake_input_authenticate(
        s->fake, application.isEmpty() ? "Velquin" : application.constData(),
        "replays recorded mouse and keyboard input");
    if (!s->wire.RoundTrip()) return fail("the compositor closed the connection");

    // The seat's keyboard tells its keymap as soon as it is asked for.
    if (s->capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
        s->keyboard = wl_seat_get_keyboard(s->seat);
        wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s.get());
        if (!s->wire.RoundTrip()) return fail("the compositor closed the connection");
    }
    if (!s->keymap) {
        xkb_rule_names names{};
        names.layout = fallbackLayout.empty() ? nullptr : fallbackLayout.c_str();
        xkb_keymap* map = xkb_keymap_new_from_names(s->xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!map || !s->UseKeymap(map))
            return fail("no keymap for the keyboard layout \"" + fallbackLayout + "\"");
    }

    // The fake device makes the seat a pointer and a keyboard; an event sent
    // before the seat has them may be dropped.
    constexpr uint32_t kBoth = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    if (!s->wire.DispatchUntil([&] { return (s->capabilities & kBoth) == kBoth; }, kSeatWaitMs))
        return fail("the seat did not take on the fake pointer and keyboard");
    return std::unique_ptr<KWinInjector>(new KWinInjector(std::move(s)));
}

KWinInjector::~KWinInjector() {
    ReleaseAll();
    Sync();
}

WaylandScreen KWinInjector::Screen() {
    s_->wire.DispatchQueued();
    return s_->wire.Screen();
}

void KWinInjector::MoveTo(int x, int y) {
    // The layout may have changed since the last move: what the compositor
    // said is read first.
    s_->wire.DispatchQueued();
    const QRect bounds = s_->wire.Screen().bounds;
    if (bounds.isEmpty()) return;
    // KWin takes global (layout) coordinates as they are.
    const int px = std::clamp(x, bounds.left(), bounds.right());
    const int py = std::clamp(y, bounds.top(), bounds.bottom());
    org_kde_kwin_fake_input_pointer_motion_absolute(s_->fake, wl_fixed_from_int(px),
                                                    wl_fixed_from_int(py));
}

void KWinInjector::Button(WaylandButton button, bool down) {
    const uint32_t code = button == WaylandButton::Left    ? kBtnLeft
                          : button == WaylandButton::Right ? kBtnRight
                                                           : kBtnMiddle;
    s_->SendButton(code, down);
}

void KWinInjector::Wheel(int delta) {
    s_->wheelRest += delta;
    const int notches = s_->wheelRest / kDeltaPerNotch;
    if (notches == 0) return;
    s_->wheelRest -= notches * kDeltaPerNotch;
    // Away from the user scrolls up: negative on Wayland's vertical axis.
    org_kde_kwin_fake_input_axis(s_->fake, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                 wl_fixed_from_double(-notches * kAxisPerNotch));
}

bool KWinInjector::Key(unsigned vk, bool down) {
    const unsigned keycode = KeycodeOfVkInForce(s_->layouts, s_->keyState, vk);
    if (keycode < 8) return false;
    if (!down && !s_->heldKeys.count(keycode)) return true;
    s_->SendKey(keycode, down);
    return true;
}

int KWinInjector::ReleaseAll() {
    int n = 0;
    const std::set<uint32_t> keys = s_->heldKeys;
    for (uint32_t kc : keys) {
        s_->SendKey(kc, false);
        ++n;
    }
    const std::set<uint32_t> buttons = s_->heldButtons;
    for (uint32_t b : buttons) {
        s_->SendButton(b, false);
        ++n;
    }
    if (n) Flush();
    return n;
}

bool KWinInjector::Sync() {
    return s_->wire.RoundTrip();
}

void KWinInjector::Flush() {
    s_->wire.Flush();
}

std::string KWinInjector::KeymapText() const {
    return s_->keymapText;
}

bool KWinInjector::KeymapFromSeat() const {
    return s_->keymapFromSeat;
}
