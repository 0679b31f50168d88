#include "platform/wayland/wayland_injector.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/keys/key_layout.h"
#include "platform/keys/xkb_keymap_keys.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wayland/wayland_wire.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace {

// Linux input event codes of the three buttons (linux/input-event-codes.h).
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

// A wheel notch scrolls 15 units on the axis, as libinput reports a mouse's.
constexpr double kAxisPerNotch = 15.0;
constexpr int kDeltaPerNotch = 120;

// How long Connect waits for the seat to take on the new devices.
constexpr int kSeatWaitMs = 2000;

uint32_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

struct WaylandInjector::State {
    WaylandWire wire;
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    bool capabilitiesKnown = false;
    wl_keyboard* keyboard = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* vkeyboard = nullptr;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    std::string keymapText;
    bool keymapFromSeat = false;
    bool seatKeymapSeen = false;
    std::vector<KeyLayout> layouts;  // per layout (group) of the keymap

    std::set<uint32_t> heldKeys;  // xkb key codes
    std::set<uint32_t> heldButtons;
    int wheelRest = 0;

    ~State() {
        if (vkeyboard) zwp_virtual_keyboard_v1_destroy(vkeyboard);
        if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
        if (keyboard) wl_keyboard_release(keyboard);
        if (keyboardManager) zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
        if (pointerManager) zwlr_virtual_pointer_manager_v1_destroy(pointerManager);
        if (seat) wl_seat_release(seat);
        if (keyState) xkb_state_unref(keyState);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
    }

    bool UseKeymap(xkb_keymap* map) {
        char* text = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text) {
            xkb_keymap_unref(map);
            return false;
        }
        keymapText = text;
        free(text);
        if (keyState) xkb_state_unref(keyState);
        if (keymap) xkb_keymap_unref(keymap);
        keymap = map;
        keyState = xkb_state_new(keymap);
        layouts.clear();
        for (xkb_layout_index_t l = 0; l < xkb_keymap_num_layouts(keymap); ++l)
            layouts.emplace_back(XkbKeymapKeys(keymap, l));
        return keyState != nullptr;
    }

    // The modifier state of our key state, sent explicitly: the virtual
    // keyboard derives none from its keys.
    void SendModifiers() {
        zwp_virtual_keyboard_v1_modifiers(
            vkeyboard, xkb_state_serialize_mods(keyState, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void SendKey(uint32_t keycode, bool down) {
        // The protocol carries evdev codes; xkbcommon's are 8 higher.
        zwp_virtual_keyboard_v1_key(
            vkeyboard, NowMs(), keycode - 8,
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(keyState, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        SendModifiers();
        if (down)
            heldKeys.insert(keycode);
        else
            heldKeys.erase(keycode);
    }

    void SendButton(uint32_t button, bool down) {
        zwlr_virtual_pointer_v1_button(
            pointer, NowMs(), button,
            down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        if (down)
            heldButtons.insert(button);
        else
            heldButtons.erase(button);
    }
};

namespace {

using State = WaylandInjector::State;

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    auto* s = static_cast<State*>(data);
    s->capabilities = capabilities;
    s->capabilitiesKnown = true;
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* s = static_cast<State*>(data);
    // Only the first keymap counts: the later ones are our own, sent back
    // once our keyboard has typed.
    const std::string text = ReadSeatKeymap(format, fd, size);
    if (!text.empty() && !s->seatKeymapSeen) {
        xkb_keymap* map = xkb_keymap_new_from_string(
            s->xkb, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (map && s->UseKeymap(map)) {
            s->keymapFromSeat = true;
            s->seatKeymapSeen = true;
        }
    }
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// Hands the keymap to the virtual keyboard in a sealed memory file.
bool UploadKeymap(State& s) {
    const size_t size = s.keymapText.size() + 1;
    const int fd = memfd_create("velquin-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, s.keymapText.c_str() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    zwp_virtual_keyboard_v1_keymap(s.vkeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   uint32_t(size));
    close(fd);
    return true;
}

}  // namespace

WaylandInjector::WaylandInjector(std::unique_ptr<State> state) : s_(std::move(state)) {}

std::unique_ptr<WaylandInjector> WaylandInjector::Connect(const char* display,
                                                          const std::string& fallbackLayout,
                                                          std::string* error) {
    auto s = std::make_unique<State>();
    auto fail = [&](const std::string& why) -> std::unique_ptr<WaylandInjector> {
        if (error) *error = why;
        return nullptr;
    };
    std::string why;
    const std::vector<WaylandGlobalWish> wishes = {
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&s->seat),
         [&](void* seat) {
             wl_seat_add_listener(static_cast<wl_seat*>(seat), &kSeatListener, s.get());
         }},
        {&zwlr_virtual_pointer_manager_v1_interface, 1,
         reinterpret_cast<void**>(&s->pointerManager)},
        {&zwp_virtual_keyboard_manager_v1_interface, 1,
         reinterpret_cast<void**>(&s->keyboardManager)},
    };
    if (!s->wire.Open(display, wishes, &why)) return fail(why);
    if (!s->seat) return fail("the compositor has no seat");
    if (!s->pointerManager)
        return fail("the compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1)");
    if (!s->keyboardManager)
        return fail("the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)");
    s->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!s->xkb) return fail("xkbcommon could not be set up");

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

    s->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s->pointerManager, s->seat);
    s->vkeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s->keyboardManager, s->seat);
    if (!UploadKeymap(*s)) return fail("the keymap could not be handed to the compositor");
    // The seat announces the new devices in its capabilities; an event sent
    // before that may be dropped.
    constexpr uint32_t kBoth = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    if (!s->wire.DispatchUntil([&] { return (s->capabilities & kBoth) == kBoth; }, kSeatWaitMs))
        return fail("the seat did not take on the virtual pointer and keyboard");
    if (!s->wire.RoundTrip()) return fail("the compositor closed the connection");
    return std::unique_ptr<WaylandInjector>(new WaylandInjector(std::move(s)));
}

WaylandInjector::~WaylandInjector() {
    ReleaseAll();
    Sync();
}

WaylandScreen WaylandInjector::Screen() {
    s_->wire.DispatchQueued();
    return s_->wire.Screen();
}

void WaylandInjector::MoveTo(int x, int y) {
    // The layout may have changed since the last move (an output added,
    // moved or scaled): what the compositor said is read first.
    s_->wire.DispatchQueued();
    const QRect bounds = s_->wire.Screen().bounds;
    if (bounds.isEmpty()) return;
    // The compositor maps x / x_extent across the layout's box.
    const int px = std::clamp(x, bounds.left(), bounds.right()) - bounds.left();
    const int py = std::clamp(y, bounds.top(), bounds.bottom()) - bounds.top();
    zwlr_virtual_pointer_v1_motion_absolute(s_->pointer, NowMs(), uint32_t(px), uint32_t(py),
                                            uint32_t(bounds.width()), uint32_t(bounds.height()));
    zwlr_virtual_pointer_v1_frame(s_->pointer);
}

void WaylandInjector::Button(WaylandButton button, bool down) {
    const uint32_t code = button == WaylandButton::Left    ? kBtnLeft
                          : button == WaylandButton::Right ? kBtnRight
                                                           : kBtnMiddle;
    s_->SendButton(code, down);
}

void WaylandInjector::Wheel(int delta) {
    s_->wheelRest += delta;
    const int notches = s_->wheelRest / kDeltaPerNotch;
    if (notches == 0) return;
    s_->wheelRest -= notches * kDeltaPerNotch;
    // Away from the user scrolls up: negative on Wayland's vertical axis.
    const uint32_t time = NowMs();
    zwlr_virtual_pointer_v1_axis_source(s_->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(s_->pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_double(-notches * kAxisPerNotch), -notches);
    zwlr_virtual_pointer_v1_frame(s_->pointer);
}

bool WaylandInjector::Key(unsigned vk, bool down) {
    const unsigned keycode = KeycodeOfVkInForce(s_->layouts, s_->keyState, vk);
    if (keycode < 8) return false;
    if (!down && !s_->heldKeys.count(keycode)) return true;
    s_->SendKey(keycode, down);
    return true;
}

int WaylandInjector::ReleaseAll() {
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

bool WaylandInjector::Sync() {
    return s_->wire.RoundTrip();
}

void WaylandInjector::Flush() {
    s_->wire.Flush();
}

std::string WaylandInjector::KeymapText() const {
    return s_->keymapText;
}

bool WaylandInjector::KeymapFromSeat() const {
    return s_->keymapFromSeat;
}
