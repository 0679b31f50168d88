#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_driver.h"

// Input injection on compositors built on wlroots (sway, Hyprland, labwc,
// wayfire, river), through a connection of its own to the compositor: the
// virtual pointer protocol for the pointer, the virtual keyboard protocol for
// keys. Made and used on one thread at a time (a player thread makes its own).

class WaylandInjector final : public WaylandInputDriver {
  public:
    // Connects to the compositor (display: a socket name or path; nullptr
    // or empty: $WAYLAND_DISPLAY), reads the outputs and the seat's keymap,
    // makes a virtual pointer and keyboard and waits until the seat has both,
    // so the first event is not lost. The virtual keyboard carries the seat's
    // own keymap (every client is given the keymap of the keyboard that typed
    // last); when the seat has no keyboard yet, the keymap is compiled for
    // fallbackLayout (an XKB layout name such as "de" or "us(intl)"; empty:
    // xkbcommon's defaults, $XKB_DEFAULT_LAYOUT or "us"). nullptr with *error
    // saying what is missing when the compositor lacks something.
    static std::unique_ptr<WaylandInjector> Connect(const char* display,
                                                    const std::string& fallbackLayout,
                                                    std::string* error);
    // Releases everything still held, then disconnects.
    ~WaylandInjector() override;
    WaylandInjector(const WaylandInjector&) = delete;
    WaylandInjector& operator=(const WaylandInjector&) = delete;

    // The layout as the compositor last told it; keys through the keymap's
    // layout in force (the X11 backend's rules), each sent with the
    // modifier state that follows from it, as the compositor derives none
    // from virtual keys.
    WaylandScreen Screen() override;
    void MoveTo(int x, int y) override;
    void Button(WaylandButton button, bool down) override;
    void Wheel(int delta) override;
    bool Key(unsigned vk, bool down) override;
    int ReleaseAll() override;
    bool Sync() override;
    void Flush() override;

    // The keymap the virtual keyboard carries, as XKB text.
    std::string KeymapText() const;
    // Whether the keymap came from the seat (else from the fallback layout).
    bool KeymapFromSeat() const;

    struct State;

  private:
    explicit WaylandInjector(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};
