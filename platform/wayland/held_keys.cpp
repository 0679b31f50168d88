#include "platform/wayland/held_keys.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/keys/xkb_keymap_keys.h"

namespace {

// Linux input event codes of the three buttons (linux/input-event-codes.h).
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;

constexpr int kDeltaPerNotch = 120;

// The text of a keymap handed over in wl_keyboard.keymap (XKB text in a
// memory file); empty for another format or when it cannot be read.
std::string ReadSeatKeymap(uint32_t format, int32_t fd, uint32_t size) {
    std::string text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mem != MAP_FAILED) {
            text.assign(static_cast<const char*>(mem),
                        strnlen(static_cast<const char*>(mem), size));
            munmap(mem, size);
        }
    }
    close(fd);
    return text;
}

void SeatName(void*, wl_seat*, const char*) {}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

}  // namespace

uint32_t EvdevButtonCode(WaylandButton button) {
    switch (button) {
        case WaylandButton::Right:
            return kBtnRight;
        case WaylandButton::Middle:
            return kBtnMiddle;
        default:
            return kBtnLeft;
    }
}

// The seat.

InjectionSeat::~InjectionSeat() {
    StopListening();
    if (seat_) wl_seat_release(seat_);
}

WaylandGlobalWish InjectionSeat::Wish() {
    return {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat_), [this](void* seat) {
                static const wl_seat_listener listener = {&InjectionSeat::Capabilities, SeatName};
                wl_seat_add_listener(static_cast<wl_seat*>(seat), &listener, this);
            }};
}

void InjectionSeat::Capabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<InjectionSeat*>(data)->capabilities_ = capabilities;
}

void InjectionSeat::Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* seat = static_cast<InjectionSeat*>(data);
    const std::string text = ReadSeatKeymap(format, fd, size);
    if (!text.empty() && seat->onKeymap_) seat->onKeymap_(text);
}

bool InjectionSeat::ListenForKeymaps(std::function<void(const std::string&)> onKeymap) {
    if (!seat_ || !Has(WL_SEAT_CAPABILITY_KEYBOARD)) return false;
    onKeymap_ = std::move(onKeymap);
    if (!keyboard_) {
        static const wl_keyboard_listener listener = {&InjectionSeat::Keymap, KeyboardEnter,
                                                      KeyboardLeave,          KeyboardKey,
                                                      KeyboardModifiers,      KeyboardRepeat};
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &listener, this);
    }
    return true;
}

void InjectionSeat::StopListening() {
    if (keyboard_) wl_keyboard_release(keyboard_);
    keyboard_ = nullptr;
    onKeymap_ = nullptr;
}

// The keymap and what is held.

HeldKeys::HeldKeys(Send sendKey, Send sendButton)
    : sendKey_(std::move(sendKey)),
      sendButton_(std::move(sendButton)),
      xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

HeldKeys::~HeldKeys() {
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkb_) xkb_context_unref(xkb_);
}

void HeldKeys::FollowSeat(InjectionSeat& seat, SeatKeymaps which) {
    seat.ListenForKeymaps([this, which](const std::string& text) {
        seatKeymapSeen_ = true;
        if (which == SeatKeymaps::First && keymapFromSeat_) return;
        if (UseKeymapText(text)) keymapFromSeat_ = true;
    });
}

bool HeldKeys::UseKeymapText(const std::string& text) {
    if (!xkb_) return false;
    return Use(xkb_keymap_new_from_string(xkb_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                          XKB_KEYMAP_COMPILE_NO_FLAGS));
}

bool HeldKeys::UseLayout(const std::string& layout) {
    if (!xkb_) return false;
    xkb_rule_names names{};
    names.layout = layout.empty() ? nullptr : layout.c_str();
    return Use(xkb_keymap_new_from_names(xkb_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

bool HeldKeys::Use(xkb_keymap* map) {
    if (!map) return false;
    char* text = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_state* state = text ? xkb_state_new(map) : nullptr;
    if (!state) {
        free(text);
        xkb_keymap_unref(map);
        return false;
    }
    keymapText_ = text;
    free(text);
    for (uint32_t kc : keys_) xkb_state_update_key(state, kc, XKB_KEY_DOWN);
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = map;
    keyState_ = state;
    layouts_.clear();
    for (xkb_layout_index_t l = 0; l < xkb_keymap_num_layouts(keymap_); ++l)
        layouts_.emplace_back(XkbKeymapKeys(keymap_, l));
    return true;
}

void HeldKeys::SendKey(uint32_t keycode, bool down) {
    xkb_state_update_key(keyState_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (down)
        keys_.insert(keycode);
    else
        keys_.erase(keycode);
    sendKey_(keycode, down);
}

bool HeldKeys::Key(unsigned vk, bool down) {
    if (!keyState_) return false;
    const unsigned keycode = KeycodeOfVkInForce(layouts_, keyState_, vk);
    if (keycode < 8) return false;
    if (!down && !keys_.count(keycode)) return true;
    SendKey(keycode, down);
    return true;
}

namespace {
std::atomic<HeldButtonObserver> g_buttonObserver{nullptr};
}  // namespace

void SetHeldButtonObserver(HeldButtonObserver observer) {
    g_buttonObserver.store(observer);
}

void HeldKeys::Button(uint32_t code, bool down) {
    const bool changed = down ? buttons_.insert(code).second : buttons_.erase(code) > 0;
    const HeldButtonObserver observer = changed ? g_buttonObserver.load() : nullptr;
    // The watcher hears of a press before it is sent and of a release after,
    // so a death in between leaves it no button it does not know of.
    if (observer && down) observer(code, true);
    sendButton_(code, down);
    if (observer && !down) observer(code, false);
}

int HeldKeys::WheelNotches(int delta) {
    wheelRest_ += delta;
    const int notches = wheelRest_ / kDeltaPerNotch;
    wheelRest_ -= notches * kDeltaPerNotch;
    return notches;
}

int HeldKeys::ReleaseAll() {
    int n = 0;
    const std::set<uint32_t> keys = keys_;
    for (uint32_t kc : keys) {
        SendKey(kc, false);
        ++n;
    }
    const std::set<uint32_t> buttons = buttons_;
    for (uint32_t b : buttons) {
        Button(b, false);
        ++n;
    }
    return n;
}
