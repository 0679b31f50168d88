#include "platform/wayland/uinput_driver.h"

#include <unistd.h>

#include <algorithm>

#include "platform/evdev/evdev_keymap.h"
#include "platform/evdev/uinput_device.h"
#include "platform/wayland/held_keys.h"
#include "platform/wayland/wayland_wire.h"

namespace {

constexpr char kUinput[] = "/dev/uinput";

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
    // The wire outlives the seat: its objects go before the connection.
    auto wire = std::make_unique<WaylandWire>();
    InjectionSeat seat;
    std::string why;
    if (!wire->Open(display.c_str(), {seat.Wish()}, &why)) return fail(why);
    if (!seat.seat()) return fail("the compositor has no seat");
    if (wire->Screen().bounds.isEmpty()) return fail("the compositor tells no outputs");
    std::string text;
    if (seat.ListenForKeymaps([&](const std::string& keymap) {
            if (text.empty()) text = keymap;
        })) {
        if (!wire->RoundTrip()) return fail("the compositor closed the connection");
        seat.StopListening();
    }
    // The compositor reads our key codes with the seat's keymap.
    std::unique_ptr<EvdevKeymap> keymap;
    if (!text.empty()) keymap = EvdevKeymap::FromString(text);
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
