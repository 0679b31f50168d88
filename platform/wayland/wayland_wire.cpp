#include "platform/wayland/wayland_wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include <poll.h>

#include <wayland-client.h>

#include "xdg-output-unstable-v1-client.h"

namespace {

struct Output {
    WaylandWire::Impl* wire = nullptr;
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string name;
    // What wl_output says, and xdg-output's logical place once it spoke.
    int x = 0, y = 0, modeWidth = 0, modeHeight = 0, scale = 1;
    bool logicalKnown = false;
    int lx = 0, ly = 0, lw = 0, lh = 0;
};

}  // namespace

struct WaylandWire::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zxdg_output_manager_v1* xdgManager = nullptr;
    std::vector<WaylandGlobalWish> wishes;
    std::vector<std::string> globals;  // every interface announced, in offer order
    std::map<uint32_t, std::unique_ptr<Output>> outputs;  // by global name, in offer order
    WaylandScreen screen;
    std::vector<wl_output*> handles;  // beside screen.outputs

    void WatchXdg(Output& o);
    void Rebuild();

    ~Impl() {
        for (auto& [name, o] : outputs) {
            if (o->xdg) zxdg_output_v1_destroy(o->xdg);
            if (o->output) wl_output_destroy(o->output);
        }
        if (xdgManager) zxdg_output_manager_v1_destroy(xdgManager);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
};

namespace {

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
    auto* o = static_cast<Output*>(data);
    o->x = x;
    o->y = y;
}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* o = static_cast<Output*>(data);
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    o->modeWidth = width;
    o->modeHeight = height;
}

void OutputDone(void* data, wl_output*) {
    static_cast<Output*>(data)->wire->Rebuild();
}

void OutputScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(1, factor);
}

void OutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name;
}

void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->lx = x;
    o->ly = y;
    o->logicalKnown = true;
}

void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->lw = width;
    o->lh = height;
    o->logicalKnown = true;
}

void XdgDone(void* data, zxdg_output_v1*) {
    static_cast<Output*>(data)->wire->Rebuild();
}

void XdgName(void* data, zxdg_output_v1*, const char* name) {
    auto* o = static_cast<Output*>(data);
    if (o->name.empty()) o->name = name;
}

void XdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgListener = {XdgPosition, XdgSize, XdgDone, XdgName,
                                              XdgDescription};

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto* d = static_cast<WaylandWire::Impl*>(data);
    d->globals.emplace_back(interface);
    if (strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        o->wire = d;
        o->globalName = name;
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        d->WatchXdg(*o);
        d->outputs[name] = std::move(o);
        return;
    }
    if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        d->xdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
        for (auto& [n, o] : d->outputs) d->WatchXdg(*o);
        return;
    }
    for (const WaylandGlobalWish& w : d->wishes) {
        if (*w.slot || strcmp(interface, w.interface->name) != 0) continue;
        *w.slot = wl_registry_bind(registry, name, w.interface, std::min(version, w.version));
        if (w.bound) w.bound(*w.slot);
        return;
    }
}

void RegistryRemove(void* data, wl_registry*, uint32_t name) {
    auto* d = static_cast<WaylandWire::Impl*>(data);
    auto it = d->outputs.find(name);
    if (it == d->outputs.end()) return;
    if (it->second->xdg) zxdg_output_v1_destroy(it->second->xdg);
    wl_output_destroy(it->second->output);
    d->outputs.erase(it);
    d->Rebuild();
}

const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryRemove};

}  // namespace

void WaylandWire::Impl::WatchXdg(Output& o) {
    if (!xdgManager || o.xdg) return;
    o.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, o.output);
    zxdg_output_v1_add_listener(o.xdg, &kXdgListener, &o);
}

void WaylandWire::Impl::Rebuild() {
    screen = WaylandScreen{};
    handles.clear();
    for (auto& [name, o] : outputs) {
        WaylandOutput out;
        out.name = o->name;
        out.scale = o->scale;
        if (o->logicalKnown && o->lw > 0 && o->lh > 0)
            out.logical = QRect(o->lx, o->ly, o->lw, o->lh);
        else if (o->modeWidth > 0 && o->modeHeight > 0)
            out.logical = QRect(o->x, o->y, o->modeWidth / o->scale, o->modeHeight / o->scale);
        else
            continue;
        screen.bounds = screen.bounds.united(out.logical);
        screen.outputs.push_back(out);
        handles.push_back(o->output);
    }
}

WaylandWire::WaylandWire() : d_(std::make_unique<Impl>()) {}
WaylandWire::~WaylandWire() = default;

bool WaylandWire::Open(const char* display, const std::vector<WaylandGlobalWish>& wishes,
                       std::string* error) {
    d_->wishes = wishes;
    const bool named = display && *display;
    d_->display = wl_display_connect(named ? display : nullptr);
    if (!d_->display) {
        if (error) {
            const char* env = getenv("WAYLAND_DISPLAY");
            *error = named ? "no Wayland compositor answers at " + std::string(display)
                     : env ? "no Wayland compositor answers at WAYLAND_DISPLAY=" + std::string(env)
                           : std::string("WAYLAND_DISPLAY is not set: this is no Wayland session");
        }
        return false;
    }
    d_->registry = wl_display_get_registry(d_->display);
    wl_registry_add_listener(d_->registry, &kRegistryListener, d_.get());
    // The globals, then what the outputs say of themselves.
    if (!RoundTrip() || !RoundTrip()) {
        if (error) *error = "the Wayland compositor closed the connection";
        return false;
    }
    return true;
}

wl_display* WaylandWire::display() const {
    return d_->display;
}

bool WaylandWire::RoundTrip() {
    return d_->display && wl_display_roundtrip(d_->display) >= 0;
}

void WaylandWire::Flush() {
    if (d_->display) wl_display_flush(d_->display);
}

void WaylandWire::DispatchQueued() {
    wl_display* dpy = d_->display;
    if (!dpy) return;
    while (wl_display_prepare_read(dpy) != 0) wl_display_dispatch_pending(dpy);
    wl_display_flush(dpy);
    pollfd p{wl_display_get_fd(dpy), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(dpy);
    else
        wl_display_cancel_read(dpy);
    wl_display_dispatch_pending(dpy);
}

bool WaylandWire::DispatchUntil(const std::function<bool()>& done, int timeoutMs) {
    wl_display* dpy = d_->display;
    if (!dpy) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wl_display_dispatch_pending(dpy);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        while (wl_display_prepare_read(dpy) != 0) wl_display_dispatch_pending(dpy);
        if (wl_display_flush(dpy) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(dpy);
            return false;
        }
        pollfd p{wl_display_get_fd(dpy), POLLIN, 0};
        const int r = poll(&p, 1, int(left.count()) + 1);
        if (r > 0) {
            if (wl_display_read_events(dpy) < 0) return false;
        } else {
            wl_display_cancel_read(dpy);
            if (r < 0 && errno != EINTR) return false;
        }
        if (wl_display_dispatch_pending(dpy) < 0) return false;
    }
    return true;
}

const WaylandScreen& WaylandWire::Screen() const {
    return d_->screen;
}

const std::vector<std::string>& WaylandWire::Globals() const {
    return d_->globals;
}

wl_output* WaylandWire::OutputHandle(size_t index) const {
    return index < d_->handles.size() ? d_->handles[index] : nullptr;
}
