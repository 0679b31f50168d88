#include "platform/wayland/kwin_injector.h"

#include <QCoreApplication>

#include <algorithm>

#include <wayland-client.h>

#include "fake-input-client.h"
#include "platform/wayland/held_keys.h"
#include "platform/wayland/wayland_wire.h"

namespace {

// A wheel notch scrolls 15 units on the axis, as libinput reports a mouse's.
constexpr double kAxisPerNotch = 15.0;

// Keys came with version 4 (KWin 5.21); absolute motion with 3.
constexpr uint32_t kFakeInputVersion = 4;

// How long Connect waits for the seat to take on the fake device.
constexpr int kSeatWaitMs = 2000;

}  // namespace

struct KWinInjector::State {
    WaylandWire wire;
    InjectionSeat seat;
    org_kde_kwin_fake_input* fake = nullptr;
    uint32_t fakeVersion = 0;
    // KWin derives the modifier state from the keys themselves.
    HeldKeys held{[this](uint32_t keycode, bool down) {
                      // The protocol carries evdev codes; xkbcommon's are 8 higher.
                      org_kde_kwin_fake_input_keyboard_key(
                          fake, keycode - 8,
                          down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
                  },
                  [this](uint32_t button, bool down) {
                      org_kde_kwin_fake_input_button(fake, button,
                                                     down ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED);
                  }};

    ~State() {
        if (fake) org_kde_kwin_fake_input_destroy(fake);
    }
};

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
        s->seat.Wish(),
        {&org_kde_kwin_fake_input_interface, kFakeInputVersion, reinterpret_cast<void**>(&s->fake),
         [&](void* fake) {
             s->fakeVersion =
                 wl_proxy_get_version(static_cast<wl_proxy*>(static_cast<void*>(fake)));
         }},
    };
    if (!s->wire.Open(display, wishes, &why)) return fail(why);
    if (!s->seat.seat()) return fail("the compositor has no seat");
    if (!s->fake)
        return fail(
            "the compositor offers this program no fake input (org_kde_kwin_fake_input): KWin "
            "offers it to a program whose installed desktop entry asks for it "
            "(X-KDE-Wayland-Interfaces), its Exec line naming the program's executable");
    if (s->fakeVersion < kFakeInputVersion)
        return fail("the compositor's fake input (version " + std::to_string(s->fakeVersion) +
                    ") has no keys: KWin 5.21 or later is needed");
    // KWin takes no event from a client that has not said who it is.
    const QByteArray application = QCoreApplication::applicationName().toUtf8();
    org_kde_kwin_fake_input_authenticate(
        s->fake, application.isEmpty() ? "Velquin" : application.constData(),
        "replays recorded mouse and keyboard input");
    if (!s->wire.RoundTrip()) return fail("the compositor closed the connection");

    // The seat's keyboard tells its keymap as soon as it is asked for. KWin
    // reads the keys it is sent through the keymap it hands every client,
    // and sends it again when the user changes the layouts: each one counts.
    s->held.FollowSeat(s->seat, HeldKeys::SeatKeymaps::Every);
    if (s->seat.Has(WL_SEAT_CAPABILITY_KEYBOARD) && !s->wire.RoundTrip())
        return fail("the compositor closed the connection");
    if (!s->held.HasKeymap() && !s->held.UseLayout(fallbackLayout))
        return fail("no keymap for the keyboard layout \"" + fallbackLayout + "\"");

    // The fake device makes the seat a pointer and a keyboard; an event sent
    // before the seat has them may be dropped.
    constexpr uint32_t kBoth = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    if (!s->wire.DispatchUntil([&] { return s->seat.Has(kBoth); }, kSeatWaitMs))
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
    s_->held.Button(EvdevButtonCode(button), down);
}

void KWinInjector::Wheel(int delta) {
    const int notches = s_->held.WheelNotches(delta);
    if (notches == 0) return;
    // Away from the user scrolls up: negative on Wayland's vertical axis.
    org_kde_kwin_fake_input_axis(s_->fake, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                 wl_fixed_from_double(-notches * kAxisPerNotch));
}

bool KWinInjector::Key(unsigned vk, bool down) {
    return s_->held.Key(vk, down);
}

int KWinInjector::ReleaseAll() {
    const int n = s_->held.ReleaseAll();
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
    return s_->held.KeymapText();
}

bool KWinInjector::KeymapFromSeat() const {
    return s_->held.KeymapFromSeat();
}
