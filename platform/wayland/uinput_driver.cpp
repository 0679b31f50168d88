#include "platform/wayland/uinput_driver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

#include "platform/evdev/evdev_keymap.h"
#include "platform/evdev/uinput_device.h"
#include "platform/wayland/wayland_wire.h"

namespace {

constexpr char kUinput[] = "/dev/uinput";

// The seat's keymap, as the compositor hands it to every client.
struct SeatKeymap {
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    std::string text;
};

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<SeatKeymap*>(data)->capabilities = capabilities;
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* k = static_cast<SeatKeymap*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && k->text.empty()) {
        void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mem != MAP_FAILED) {
            k->text.assign(static_cast<const char*>(mem),
                           strnlen(static_cast<const char*>(mem), size));
            munmap(mem, size);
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

UinputButton ButtonOf(WaylandButton b) {
    switch (b) {
        case WaylandButton::Right:
            return UinputButton::Right;
        case WaylandButton::Middle:
            return UinputButton::Middle;
        default:
            return UinputButton::Left;
    }
}

class UinputDriver final : public WaylandInputDriver {
  public:
    UinputDriver(std::unique_ptr<WaylandWire> wire, std::unique_ptr<EvdevKeymap> keymap)
        : wire_(std::move(wire)),
          screen_(wire_->Screen()),
          keymap_(std::move(keymap)),
          injector_(keymap_.get(), screen_.bounds) {}

    bool Open(std::string* error) { return injector_.Open(error); }

    WaylandScreen Screen() override { return screen_; }
    void MoveTo(int x, int y) override { injector_.MoveTo(QPoint(x, y)); }
    void Button(WaylandButton button, bool down) override {
        injector_.Button(ButtonOf(button), down);
    }
    void Wheel(int delta) override { injector_.Wheel(delta); }
    bool Key(unsigned vk, bool down) override { return injector_.Key(vk, down); }
    int ReleaseAll() override { return injector_.ReleaseHeld(); }
    // The kernel has every event once written.
    void Flush() override {}
    bool Sync() override { return wire_->RoundTrip(); }

  private:
    std::unique_ptr<WaylandWire> wire_;
    WaylandScreen screen_;
    std::unique_ptr<EvdevKeymap> keymap_;
    UinputInjector injector_;
};

}  // namespace

bool UinputDriverOffered(const std::vector<std::string>& globals, std::string* missing) {
    const bool seat = std::find(globals.begin(), globals.end(), "wl_seat") != globals.end();
    const bool writable = access(kUinput, W_OK) == 0;
    if (missing) {
        missing->clear();
        if (!writable) *missing = "no writable /dev/uinput";
        if (!seat) *missing += std::string(missing->empty() ? "" : ", ") + "no seat";
    }
    return seat && writable;
}

std::unique_ptr<WaylandInputDriver> ConnectUinputDriver(const std::string& display,
                                                        const std::string& fallbackLayout,
                                                        std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<WaylandInputDriver> {
        if (error) *error = why;
        return nullptr;
    };
    SeatKeymap seat;
    auto wire = std::make_unique<WaylandWire>();
    const std::vector<WaylandGlobalWish> wishes = {
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat.seat),
         [&](void* s) { wl_seat_add_listener(static_cast<wl_seat*>(s), &kSeatListener, &seat); }}};
    std::string why;
    if (!wire->Open(display.c_str(), wishes, &why)) return fail(why);
    if (!seat.seat) return fail("the compositor has no seat");
    if (wire->Screen().bounds.isEmpty()) return fail("the compositor tells no outputs");
    wl_keyboard* keyboard = nullptr;
    if (seat.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
        keyboard = wl_seat_get_keyboard(seat.seat);
        wl_keyboard_add_listener(keyboard, &kKeyboardListener, &seat);
        if (!wire->RoundTrip()) return fail("the compositor closed the connection");
        wl_keyboard_release(keyboard);
    }
    // The compositor reads our key codes with the seat's keymap.
    std::unique_ptr<EvdevKeymap> keymap;
    if (!seat.text.empty()) keymap = EvdevKeymap::FromString(seat.text);
    if (!keymap) {
        XkbNames names = SessionXkbNames();
        if (!fallbackLayout.empty()) names = XkbNames{"", "", fallbackLayout, "", ""};
        keymap = EvdevKeymap::FromNames(names);
    }
    if (!keymap) return fail("no keymap for the keyboard layout \"" + fallbackLayout + "\"");
    auto driver = std::make_unique<UinputDriver>(std::move(wire), std::move(keymap));
    if (!driver->Open(&why)) return fail(why);
    return driver;
}
