#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_driver.h"

// Input injection through the desktop portal's RemoteDesktop session of the
// process (platform/wayland/portal_session.h), for compositors that let no
// client inject otherwise (GNOME's mutter). Pointer positions go to the
// monitor's screen-cast stream that holds them; keys go by evdev key code on
// the seat's own keymap, read through a Wayland connection of its own (the
// portal's key-by-keysym call would add Shift by itself). Made and used on
// one thread at a time; every thread's injector shares the one session.
class PortalInjector final : public WaylandInputDriver {
  public:
    // Needs a started session (StartPortalSession): nullptr with *error set
    // otherwise, or when the compositor cannot be reached. The keymap is the
    // seat's; fallbackLayout (as for WaylandInjector::Connect) when the seat
    // has no keyboard yet.
    static std::unique_ptr<PortalInjector> Connect(const char* display,
                                                   const std::string& fallbackLayout,
                                                   std::string* error);
    // Releases everything still held.
    ~PortalInjector() override;
    PortalInjector(const PortalInjector&) = delete;
    PortalInjector& operator=(const PortalInjector&) = delete;

    WaylandScreen Screen() override;
    void MoveTo(int x, int y) override;
    void Button(WaylandButton button, bool down) override;
    void Wheel(int delta) override;
    bool Key(unsigned vk, bool down) override;
    int ReleaseAll() override;
    void Flush() override;
    // Waits until the portal has taken what was sent and the compositor has
    // answered a round trip; false once the session or the connection is
    // gone.
    bool Sync() override;

    struct State;

  private:
    explicit PortalInjector(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

// The portal as a driver of the Wayland backend (wayland_driver.h): offered
// on GNOME and KDE Plasma (their compositors' own globals tell them), where
// the desktop portal serves the remote desktop; its session asked for on the
// user's session bus.
bool PortalDriverOffered(const std::vector<std::string>& globals, std::string* missing);
std::unique_ptr<WaylandInputDriver> ConnectPortalDriver(const std::string& display,
                                                        const std::string& fallbackLayout,
                                                        std::string* error);
void StartPortalDriverSession(const WaylandSessionRequest& request,
                              std::function<void(const WaylandSessionAnswer&)> done);
