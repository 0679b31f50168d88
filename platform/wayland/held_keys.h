#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/keys/key_layout.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_wire.h"

struct wl_keyboard;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// What the Wayland injection drivers share of the seat, the keymap and what
// they hold down. Each is made and used on the driver's thread.

// The evdev code of a pointer button (linux/input-event-codes.h).
uint32_t EvdevButtonCode(WaylandButton button);

// Told of each button code every driver's HeldKeys presses or lets go, on
// the injecting thread (the held-button watcher's line); nullptr for none.
using HeldButtonObserver = void (*)(uint32_t code, bool down);
void SetHeldButtonObserver(HeldButtonObserver observer);

// The seat a driver injects on: bound through Wish() on the driver's
// connection, its capabilities as it last told them, and the keymaps its
// keyboard hands over once asked for them.
class InjectionSeat {
  public:
    InjectionSeat() = default;
    // Lets go of the keyboard and the seat (before the connection closes).
    ~InjectionSeat();
    InjectionSeat(const InjectionSeat&) = delete;
    InjectionSeat& operator=(const InjectionSeat&) = delete;

    // The seat among the globals WaylandWire::Open binds.
    WaylandGlobalWish Wish();
    wl_seat* seat() const { return seat_; }
    bool Has(uint32_t capabilities) const { return (capabilities_ & capabilities) == capabilities; }

    // Asks the seat's keyboard for its keymaps; each one comes to onKeymap
    // as XKB text while the connection's events are served, the first as
    // soon as the compositor has handled the request. False when the seat
    // has no keyboard.
    bool ListenForKeymaps(std::function<void(const std::string&)> onKeymap);
    // Lets go of the keyboard: no more keymaps come.
    void StopListening();

  private:
    static void Capabilities(void* data, wl_seat*, uint32_t capabilities);
    static void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);

    wl_seat* seat_ = nullptr;
    uint32_t capabilities_ = 0;
    wl_keyboard* keyboard_ = nullptr;
    std::function<void(const std::string&)> onKeymap_;
};

// The keymap a driver's key codes are read with, with the key state its own
// keys lead to, and the keys and buttons it holds down: ReleaseAll lets go
// of them, as a driver does at its end. What goes out is sent by the
// driver's sendKey (xkbcommon key codes: evdev's plus 8) and sendButton
// (evdev codes), called once the key state has taken the key.
class HeldKeys {
  public:
    using Send = std::function<void(uint32_t code, bool down)>;
    HeldKeys(Send sendKey, Send sendButton);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    // Takes the seat's keymaps from now on: its first one only (later ones
    // may be our own keyboard's, sent back once it has typed), or every one
    // (a compositor that sends the user's layout changes).
    enum class SeatKeymaps { First, Every };
    void FollowSeat(InjectionSeat& seat, SeatKeymaps which);
    // Whether a keymap came from the seat (any, even one xkbcommon refused),
    // and whether one from it is in use.
    bool SeatKeymapSeen() const { return seatKeymapSeen_; }
    bool KeymapFromSeat() const { return keymapFromSeat_; }

    // Takes a keymap given as XKB text; the keys still held stay held in its
    // state, so the modifiers and the layout in force follow them. False,
    // the keymap in use kept, when xkbcommon cannot compile it.
    bool UseKeymapText(const std::string& text);
    // Compiles the keymap of an XKB layout name ("de", "us(intl)"; empty:
    // xkbcommon's defaults, $XKB_DEFAULT_LAYOUT or "us"); false when it
    // cannot.
    bool UseLayout(const std::string& layout);
    bool HasKeymap() const { return keymap_ != nullptr; }
    // The keymap in use, as XKB text, and its key state.
    const std::string& KeymapText() const { return keymapText_; }
    xkb_state* KeyState() const { return keyState_; }

    // A key transition by virtual key, through the keymap's layout in
    // force. The release of a key not held sends nothing. False when the
    // keymap has no key for vk.
    bool Key(unsigned vk, bool down);
    void Button(uint32_t code, bool down);
    bool ButtonHeld(uint32_t code) const { return buttons_.count(code) != 0; }
    // Turns a wheel delta (120 a notch) into whole notches; the fraction
    // is kept for the next turn.
    int WheelNotches(int delta);
    // Releases every key, then every button, held; returns how many.
    int ReleaseAll();

  private:
    bool Use(xkb_keymap* map);
    void SendKey(uint32_t keycode, bool down);

    Send sendKey_;
    Send sendButton_;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    std::string keymapText_;
    std::vector<KeyLayout> layouts_;  // per layout (group) of the keymap
    bool seatKeymapSeen_ = false;
    bool keymapFromSeat_ = false;
    std::set<uint32_t> keys_;  // xkbcommon key codes
    std::set<uint32_t> buttons_;
    int wheelRest_ = 0;
};
