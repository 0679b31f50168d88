#include "tests/support/wayland_observer.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/wayland_wire.h"
#include "xdg-shell-client.h"

namespace {

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Window {
    WaylandObserver::Impl* owner = nullptr;
    size_t output = 0;          // index in the layout's outputs
    QRect place;                // the output's place in the layout
    int width = 0, height = 0;  // the size the compositor asked for
    int bufferWidth = 0, bufferHeight = 0;
    wl_surface* surface = nullptr;
    xdg_surface* xsurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
};

}  // namespace

struct WaylandObserver::Impl {
    // Shared with the test's thread, under lock.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<WaylandObservedEvent> events;
    std::string typed;
    std::set<uint32_t> heldKeys, heldButtons;
    int keyboardLeaves = 0, pointerLeaves = 0;
    uint64_t generation = 0;  // counts events and leaves
    bool ready = false, failed = false;
    bool waitForFocus = true;
    std::string error;

    // The observer's thread only.
    std::thread thread;
    int stopFd = -1;
    WaylandWire wire;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    std::vector<std::unique_ptr<Window>> windows;
    Window* pointerOn = nullptr;
    std::atomic<bool> focused{false};  // set on the observer's thread
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;

    void Run(const std::string& display);
    bool SetUp(const std::string& display, std::string* why);
    void TearDown();
    void Log(WaylandObservedEvent e) {
        e.receivedNs = NowNs();
        std::lock_guard<std::mutex> guard(lock);
        if (e.kind == WaylandObservedEvent::Kind::Key) {
            if (e.pressed)
                heldKeys.insert(e.code);
            else
                heldKeys.erase(e.code);
            typed += e.text;
        } else if (e.kind == WaylandObservedEvent::Kind::Button) {
            if (e.pressed)
                heldButtons.insert(e.code);
            else
                heldButtons.erase(e.code);
        }
        events.push_back(std::move(e));
        ++generation;
        changed.notify_all();
    }
    void Left(int Impl::*leaves) {
        std::lock_guard<std::mutex> guard(lock);
        ++(this->*leaves);
        ++generation;
        changed.notify_all();
    }
    void PointerAt(Window* w, wl_fixed_t sx, wl_fixed_t sy, uint32_t time) {
        if (!w) return;
        // The output may have moved since the window was made.
        const WaylandScreen& screen = wire.Screen();
        if (w->output < screen.outputs.size()) w->place = screen.outputs[w->output].logical;
        WaylandObservedEvent e;
        e.kind = WaylandObservedEvent::Kind::Motion;
        e.x = w->place.x() + wl_fixed_to_int(sx);
        e.y = w->place.y() + wl_fixed_to_int(sy);
        e.timeMs = time;
        lastX = e.x;
        lastY = e.y;
        Log(e);
    }
    int lastX = 0, lastY = 0;
};

namespace {

using Impl = WaylandObserver::Impl;

void WmPing(void*, xdg_wm_base* wm, uint32_t serial) {
    xdg_wm_base_pong(wm, serial);
}
const xdg_wm_base_listener kWmListener = {WmPing};

// A buffer of one flat colour, width x height, in a memory file.
wl_buffer* MakeBuffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    const size_t size = size_t(stride) * size_t(height);
    const int fd = memfd_create("velquin-observer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem != MAP_FAILED) {
        auto* px = static_cast<uint32_t*>(mem);
        for (size_t i = 0; i < size / 4; ++i) px[i] = 0xFF305070;
        munmap(mem, size);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    const int width = w->width > 0 ? w->width : w->place.width();
    const int height = w->height > 0 ? w->height : w->place.height();
    if (!w->buffer || width != w->bufferWidth || height != w->bufferHeight) {
        if (w->buffer) wl_buffer_destroy(w->buffer);
        w->buffer = MakeBuffer(w->owner->shm, width, height);
        w->bufferWidth = width;
        w->bufferHeight = height;
    }
    wl_surface_attach(w->surface, w->buffer, 0, 0);
    wl_surface_damage(w->surface, 0, 0, width, height);
    wl_surface_commit(w->surface);
    w->configured = true;
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* w = static_cast<Window*>(data);
    w->width = width;
    w->height = height;
}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

Window* WindowOf(Impl* d, wl_surface* surface) {
    for (auto& w : d->windows)
        if (w->surface == surface) return w.get();
    return nullptr;
}

void PointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t sx,
                  wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    d->pointerOn = WindowOf(d, surface);
    d->PointerAt(d->pointerOn, sx, sy, 0);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    auto* d = static_cast<Impl*>(data);
    d->pointerOn = nullptr;
    d->Left(&Impl::pointerLeaves);
}
void PointerMotion(void* data, wl_pointer*, uint32_t time, wl_fixed_t sx, wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    d->PointerAt(d->pointerOn, sx, sy, time);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t time, uint32_t button,
                   uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    WaylandObservedEvent e;
    e.kind = WaylandObservedEvent::Kind::Button;
    e.code = button;
    e.pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    e.x = d->lastX;
    e.y = d->lastY;
    e.timeMs = time;
    d->Log(e);
}
// The scroll itself, in axis units: a compositor that has no notch for it
// (KWin's fake input) sends only this.
void PointerAxis(void* data, wl_pointer*, uint32_t time, uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    auto* d = static_cast<Impl*>(data);
    WaylandObservedEvent e;
    e.kind = WaylandObservedEvent::Kind::Scroll;
    e.scroll = wl_fixed_to_double(value);
    e.x = d->lastX;
    e.y = d->lastY;
    e.timeMs = time;
    d->Log(e);
}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
    auto* d = static_cast<Impl*>(data);
    WaylandObservedEvent e;
    e.kind = WaylandObservedEvent::Kind::Wheel;
    e.notches = discrete;
    e.x = d->lastX;
    e.y = d->lastY;
    d->Log(e);
}
void PointerValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerValue120};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* d = static_cast<Impl*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mem != MAP_FAILED) {
            xkb_keymap* map = xkb_keymap_new_from_buffer(
                d->xkb, static_cast<const char*>(mem), strnlen(static_cast<const char*>(mem), size),
                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(mem, size);
            if (map) {
                if (d->keyState) xkb_state_unref(d->keyState);
                if (d->keymap) xkb_keymap_unref(d->keymap);
                d->keymap = map;
                d->keyState = xkb_state_new(map);
            }
        }
    }
    close(fd);
}
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    auto* d = static_cast<Impl*>(data);
    d->focused = true;
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* d = static_cast<Impl*>(data);
    d->focused = false;
    d->Left(&Impl::keyboardLeaves);
}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t key, uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    WaylandObservedEvent e;
    e.kind = WaylandObservedEvent::Kind::Key;
    e.code = key;
    e.pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    e.timeMs = time;
    if (e.pressed && d->keyState) {
        char buf[64] = {};
        xkb_state_key_get_utf8(d->keyState, key + 8, buf, sizeof buf);
        // Control characters are what a key typed under Ctrl gives: they
        // are not text.
        if (static_cast<unsigned char>(buf[0]) >= 0x20 && buf[0] != 0x7F) e.text = buf;
    }
    d->Log(e);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    auto* d = static_cast<Impl*>(data);
    if (d->keyState) xkb_state_update_mask(d->keyState, depressed, latched, locked, 0, 0, group);
}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* d = static_cast<Impl*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !d->pointer) {
        d->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(d->pointer, &kPointerListener, d);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !d->keyboard) {
        d->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(d->keyboard, &kKeyboardListener, d);
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

}  // namespace

bool Impl::SetUp(const std::string& display, std::string* why) {
    const std::vector<WaylandGlobalWish> wishes = {
        {&wl_compositor_interface, 4, reinterpret_cast<void**>(&compositor)},
        {&wl_shm_interface, 1, reinterpret_cast<void**>(&shm)},
        {&xdg_wm_base_interface, 2, reinterpret_cast<void**>(&wm),
         [this](void* p) {
             xdg_wm_base_add_listener(static_cast<xdg_wm_base*>(p), &kWmListener, this);
         }},
        {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat),
         [this](void* p) { wl_seat_add_listener(static_cast<wl_seat*>(p), &kSeatListener, this); }},
    };
    if (!wire.Open(display.c_str(), wishes, why)) return false;
    if (!compositor || !shm || !wm || !seat) {
        *why = "the compositor lacks wl_compositor, wl_shm, xdg_wm_base or wl_seat";
        return false;
    }
    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const WaylandScreen screen = wire.Screen();
    for (size_t i = 0; i < screen.outputs.size(); ++i) {
        auto w = std::make_unique<Window>();
        w->owner = this;
        w->output = i;
        w->place = screen.outputs[i].logical;
        w->surface = wl_compositor_create_surface(compositor);
        w->xsurface = xdg_wm_base_get_xdg_surface(wm, w->surface);
        xdg_surface_add_listener(w->xsurface, &kSurfaceListener, w.get());
        w->toplevel = xdg_surface_get_toplevel(w->xsurface);
        xdg_toplevel_add_listener(w->toplevel, &kToplevelListener, w.get());
        xdg_toplevel_set_title(w->toplevel, "velquin observer");
        xdg_toplevel_set_fullscreen(w->toplevel, wire.OutputHandle(i));
        wl_surface_commit(w->surface);
        windows.push_back(std::move(w));
    }
    if (windows.empty()) {
        *why = "the compositor has no outputs";
        return false;
    }
    auto allMapped = [&] {
        for (auto& w : windows)
            if (!w->configured) return false;
        return focused || !waitForFocus;
    };
    if (!wire.DispatchUntil(allMapped, TimeoutMs(Timeout::Normal))) {
        size_t configured = 0;
        for (auto& w : windows) configured += w->configured;
        *why = "the observer's surfaces were not mapped and focused (" +
               std::to_string(configured) + " of " + std::to_string(windows.size()) +
               " configured, " + (focused ? "focused)" : "no keyboard focus)");
        return false;
    }
    return wire.RoundTrip();
}

void Impl::TearDown() {
    for (auto& w : windows) {
        if (w->toplevel) xdg_toplevel_destroy(w->toplevel);
        if (w->xsurface) xdg_surface_destroy(w->xsurface);
        if (w->surface) wl_surface_destroy(w->surface);
        if (w->buffer) wl_buffer_destroy(w->buffer);
    }
    windows.clear();
    if (pointer) wl_pointer_release(pointer);
    if (keyboard) wl_keyboard_release(keyboard);
    if (seat) wl_seat_release(seat);
    if (wm) xdg_wm_base_destroy(wm);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (keyState) xkb_state_unref(keyState);
    if (keymap) xkb_keymap_unref(keymap);
    if (xkb) xkb_context_unref(xkb);
    wire.Flush();
}

void Impl::Run(const std::string& display) {
    std::string why;
    const bool ok = SetUp(display, &why);
    {
        std::lock_guard<std::mutex> guard(lock);
        ready = ok;
        failed = !ok;
        error = why;
        changed.notify_all();
    }
    wl_display* dpy = wire.display();
    while (ok) {
        while (wl_display_prepare_read(dpy) != 0) wl_display_dispatch_pending(dpy);
        wl_display_flush(dpy);
        pollfd p[2] = {{wl_display_get_fd(dpy), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(dpy);
            break;
        }
        if (p[0].revents & POLLIN) {
            if (wl_display_read_events(dpy) < 0) break;
        } else {
            wl_display_cancel_read(dpy);
        }
        if (wl_display_dispatch_pending(dpy) < 0) break;
        if (p[1].revents & POLLIN) break;
    }
    TearDown();
}

WaylandObserver::WaylandObserver() : d_(std::make_unique<Impl>()) {}

WaylandObserver::~WaylandObserver() {
    if (d_->thread.joinable()) {
        const uint64_t one = 1;
        (void)!write(d_->stopFd, &one, sizeof one);
        d_->thread.join();
    }
    if (d_->stopFd >= 0) close(d_->stopFd);
}

bool WaylandObserver::Start(const std::string& display, std::string* error, bool waitForFocus) {
    d_->waitForFocus = waitForFocus;
    d_->stopFd = eventfd(0, EFD_CLOEXEC);
    d_->thread = std::thread([this, display] { d_->Run(display); });
    std::unique_lock<std::mutex> guard(d_->lock);
    d_->changed.wait(guard, [&] { return d_->ready || d_->failed; });
    if (d_->failed && error) *error = d_->error;
    return d_->ready;
}

std::vector<WaylandObservedEvent> WaylandObserver::Events() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return d_->events;
}

std::string WaylandObserver::Typed() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return d_->typed;
}

int WaylandObserver::HeldKeys() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return int(d_->heldKeys.size());
}

bool WaylandObserver::HasKeyboardFocus() const {
    return d_->focused;
}

int WaylandObserver::HeldButtons() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return int(d_->heldButtons.size());
}

int WaylandObserver::KeyboardLeaves() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return d_->keyboardLeaves;
}

int WaylandObserver::PointerLeaves() const {
    std::lock_guard<std::mutex> guard(d_->lock);
    return d_->pointerLeaves;
}

void WaylandObserver::Clear() {
    std::lock_guard<std::mutex> guard(d_->lock);
    d_->events.clear();
    d_->typed.clear();
}

bool WaylandObserver::WaitFor(
    const std::function<bool(const std::vector<WaylandObservedEvent>&)>& pred,
    Timeout timeout) const {
    // pred runs without the lock, so it may ask the observer anything.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs(timeout));
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> guard(d_->lock);
            seen = d_->generation;
        }
        if (pred(Events())) return true;
        std::unique_lock<std::mutex> guard(d_->lock);
        if (!d_->changed.wait_until(guard, deadline, [&] { return d_->generation != seen; })) {
            guard.unlock();
            return pred(Events());
        }
    }
}
