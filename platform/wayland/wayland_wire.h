#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_driver.h"

struct wl_display;
struct wl_interface;
struct wl_output;

// A global of the compositor a client wants bound when it is offered: the
// interface, the highest version the client speaks and where the bound
// object goes (left nullptr when the compositor does not offer it).
struct WaylandGlobalWish {
    const wl_interface* interface;
    uint32_t version;
    void** slot;
    // Called with the object as soon as it is bound: an event the compositor
    // sends before a listener is added is lost.
    std::function<void(void*)> bound = {};
};

// One connection to the compositor: the registry, the globals a client asked
// for, and the outputs with their places in the layout (xdg-output's logical
// positions and sizes; wl_output's own where the compositor has no
// xdg-output). Used from one thread.
class WaylandWire {
  public:
    WaylandWire();
    ~WaylandWire();
    WaylandWire(const WaylandWire&) = delete;
    WaylandWire& operator=(const WaylandWire&) = delete;

    // Connects (display: socket name or path; nullptr or empty:
    // $WAYLAND_DISPLAY), binds the wishes and reads the outputs. False with
    // *error set when there is no compositor to talk to.
    bool Open(const char* display, const std::vector<WaylandGlobalWish>& wishes,
              std::string* error);
    wl_display* display() const;

    // Waits until the compositor has handled every request sent; false once
    // the connection is lost.
    bool RoundTrip();
    void Flush();
    // Serves the events already sent, without waiting.
    void DispatchQueued();
    // Serves events until done() holds or timeoutMs passed; false then.
    bool DispatchUntil(const std::function<bool()>& done, int timeoutMs);

    const WaylandScreen& Screen() const;
    // The interface names of every global the compositor announced.
    const std::vector<std::string>& Globals() const;
    // The output of Screen().outputs[index], for requests that name one.
    wl_output* OutputHandle(size_t index) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> d_;
};
