#pragma once

#include <memory>
#include <string>

#include "platform/wayland/wayland_driver.h"

// Input injection on KDE Plasma's compositor (KWin 5.27 and 6), through its
// fake input protocol (org_kde_kwin_fake_input) on a connection of its own.
// KWin offers that protocol only to a program whose installed desktop entry
// names it in X-KDE-Wayland-Interfaces, its Exec pointing at the program's
// executable; any other client is not shown it. Made and used on one thread
// at a time, like WaylandInjector.
class KWinInjector final : public WaylandInputDriver {
  public:
    // Connects to the compositor (display: a socket name or path; nullptr or
    // empty: $WAYLAND_DISPLAY), tells KWin who asks, reads the outputs and
    // the seat's keymap, and waits until the seat has a pointer and a
    // keyboard, so the first event is not lost. KWin reads the keys it is
    // sent through its own keymap, the one the seat hands every client; when
    // the seat has no keyboard the keymap is compiled for fallbackLayout (as
    // WaylandInjector does). nullptr with *error saying what is missing.
    static std::unique_ptr<KWinInjector> Connect(const char* display,
                                                 const std::string& fallbackLayout,
                                                 std::string* error);
    // Releases everything still held, then disconnects.
    ~KWinInjector() override;
    KWinInjector(const KWinInjector&) = delete;
    KWinInjector& operator=(const KWinInjector&) = delete;

    // The layout as the compositor last told it; keys through the keymap's
    // layout in force. KWin derives the modifier state from the keys
    // themselves, so a modifier is pressed as the key it is.
    WaylandScreen Screen() override;
    void MoveTo(int x, int y) override;
    void Button(WaylandButton button, bool down) override;
    void Wheel(int delta) override;
    bool Key(unsigned vk, bool down) override;
    int ReleaseAll() override;
    bool Sync() override;
    void Flush() override;

    // The keymap keys are looked up in, as XKB text.
    std::string KeymapText() const;
    // Whether the keymap came from the seat (else from the fallback layout).
    bool KeymapFromSeat() const;

    struct State;

  private:
    explicit KWinInjector(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};
