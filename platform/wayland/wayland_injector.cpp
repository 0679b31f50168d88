#include "platform/wayland/wayland_injector.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/held_keys.h"
#include "platform/wayland/wayland_wire.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace {

// A wheel notch scrolls 15 units on the axis, as libinput reports a mouse's.
constexpr double kAxisPerNotch = 15.0;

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
    InjectionSeat seat;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* vkeyboard = nullptr;
    HeldKeys held{[this](uint32_t keycode, bool down) { SendKey(keycode, down); },
                  [this](uint32_t button, bool down) { SendButton(button, down); }};

    ~State() {
        if (vkeyboard) zwp_virtual_keyboard_v1_destroy(vkeyboard);
        if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
        if (keyboardManager) zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
        if (pointerManager) zwlr_virtual_pointer_manager_v1_destroy(pointerManager);
    }

    // The key, then the modifier state that follows from it, sent
    // explicitly: the virtual keyboard derives none from its keys.
    void SendKey(uint32_t keycode, bool down) {
        // The protocol carries evdev codes; xkbcommon's are 8 higher.
        zwp_virtual_keyboard_v1_key(
            vkeyboard, NowMs(), keycode - 8,
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state* keyState = held.KeyState();
        zwp_virtual_keyboard_v1_modifiers(
            vkeyboard, xkb_state_serialize_mods(keyState, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void SendButton(uint32_t button, bool down) {
        zwlr_virtual_pointer_v1_button(
            pointer, NowMs(), button,
            down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
};

namespace {

using State = WaylandInjector::State;

// Hands the keymap to the virtual keyboard in a sealed memory file.
bool UploadKeymap(State& s) {
    const std::string& text = s.held.KeymapText();
    const size_t size = text.size() + 1;
    const int fd = memfd_create("velquin-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, text.c_str() + done, size - done);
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
        s->seat.Wish(),
        {&zwlr_virtual_pointer_manager_v1_interface, 1,
         reinterpret_cast<void**>(&s->pointerManager)},
        {&zwp_virtual_keyboard_manager_v1_interface, 1,
         reinterpret_cast<void**>(&s->keyboardManager)},
    };
    if (!s->wire.Open(display, wishes, &why)) return fail(why);
    if (!s->seat.seat()) return fail("the compositor has no seat");
    if (!s->pointerManager)
        return fail("the compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1)");
    if (!s->keyboardManager)
        return fail("the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)");

    // The seat's keyboard tells its keymap as soon as it is asked for; the
    // later ones are our own, sent back once our keyboard has typed.
    s->held.FollowSeat(s->seat, HeldKeys::SeatKeymaps::First);
    if (s->seat.Has(WL_SEAT_CAPABILITY_KEYBOARD) && !s->wire.RoundTrip())
        return fail("the compositor closed the connection");
    if (!s->held.HasKeymap() && !s->held.UseLayout(fallbackLayout))
        return fail("no keymap for the keyboard layout \"" + fallbackLayout + "\"");

    s->pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s->pointerManager, s->seat.seat());
    s->vkeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s->keyboardManager, s->seat.seat());
    if (!UploadKeymap(*s)) return fail("the keymap could not be handed to the compositor");
    // The seat announces the new devices in its capabilities; an event sent
    // before that may be dropped.
    constexpr uint32_t kBoth = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    if (!s->wire.DispatchUntil([&] { return s->seat.Has(kBoth); }, kSeatWaitMs))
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
    s_->held.Button(EvdevButtonCode(button), down);
}

void WaylandInjector::Wheel(int delta) {
    const int notches = s_->held.WheelNotches(delta);
    if (notches == 0) return;
    // Away from the user scrolls up: negative on Wayland's vertical axis.
    const uint32_t time = NowMs();
    zwlr_virtual_pointer_v1_axis_source(s_->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(s_->pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_double(-notches * kAxisPerNotch), -notches);
    zwlr_virtual_pointer_v1_frame(s_->pointer);
}

bool WaylandInjector::Key(unsigned vk, bool down) {
    return s_->held.Key(vk, down);
}

int WaylandInjector::ReleaseAll() {
    const int n = s_->held.ReleaseAll();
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
    return s_->held.KeymapText();
}

bool WaylandInjector::KeymapFromSeat() const {
    return s_->held.KeymapFromSeat();
}
