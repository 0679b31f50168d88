#include "platform/wayland/wayland_input_grab.h"

#include <QPoint>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_wire.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace {

// Linux input event codes (linux/input-event-codes.h).
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
constexpr uint32_t kBtnMiddle = 0x112;
constexpr uint32_t kKeyLeftAlt = 56;
constexpr uint32_t kKeyRightAlt = 100;
constexpr uint32_t kKeyLeftCtrl = 29;
constexpr uint32_t kKeyRightCtrl = 97;
constexpr uint32_t kKeyF10 = 68;

constexpr int kConfigureWaitMs = 1000;

struct Cover {
    class WaylandGrab* grab = nullptr;
    QRect logical;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
};

class WaylandGrab final : public InputGrab {
  public:
    ~WaylandGrab() override { Release(); }

    bool Grab() override {
        if (wire_) return true;
        auto wire = std::make_unique<WaylandWire>();
        std::string error;
        const std::vector<WaylandGlobalWish> wishes = {
            {&wl_compositor_interface, 4, reinterpret_cast<void**>(&compositor_)},
            {&wl_shm_interface, 1, reinterpret_cast<void**>(&shm_)},
            {&zwlr_layer_shell_v1_interface, 3, reinterpret_cast<void**>(&layerShell_)},
            {&wl_seat_interface, 5, reinterpret_cast<void**>(&seat_),
             [this](void* seat) {
                 wl_seat_add_listener(static_cast<wl_seat*>(seat), &kSeatListener, this);
             }},
        };
        if (!wire->Open(nullptr, wishes, &error) || !compositor_ || !shm_ || !layerShell_ ||
            !seat_) {
            wire_ = std::move(wire);
            Release();
            return false;
        }
        wire_ = std::move(wire);
        wire_->RoundTrip();  // the seat's capabilities
        const WaylandScreen& screen = wire_->Screen();
        for (size_t i = 0; i < screen.outputs.size(); ++i) {
            auto c = std::make_unique<Cover>();
            c->grab = this;
            c->logical = screen.outputs[i].logical;
            c->surface = wl_compositor_create_surface(compositor_);
            c->layer = zwlr_layer_shell_v1_get_layer_surface(
                layerShell_, c->surface, wire_->OutputHandle(i), ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                "velquin-point-capture");
            zwlr_layer_surface_v1_set_anchor(c->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
            zwlr_layer_surface_v1_set_exclusive_zone(c->layer, -1);
            zwlr_layer_surface_v1_set_keyboard_interactivity(c->layer, 1);
            zwlr_layer_surface_v1_add_listener(c->layer, &kLayerListener, c.get());
            wl_surface_commit(c->surface);
            covers_.push_back(std::move(c));
        }
        const bool mapped = !covers_.empty() && wire_->DispatchUntil(
                                                    [this] {
                                                        for (const auto& c : covers_)
                                                            if (!c->configured) return false;
                                                        return true;
                                                    },
                                                    kConfigureWaitMs);
        if (!mapped) {
            Release();
            return false;
        }
        cursorTheme_ = wl_cursor_theme_load(nullptr, 24, shm_);
        cursorSurface_ = wl_compositor_create_surface(compositor_);
        wire_->Flush();
        notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(wire_->display()),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (wire_) wire_->DispatchQueued();
        });
        return true;
    }

    void Release() override {
        notifier_.reset();
        if (pointer_) wl_pointer_release(pointer_);
        if (keyboard_) wl_keyboard_release(keyboard_);
        pointer_ = nullptr;
        keyboard_ = nullptr;
        for (auto& c : covers_) {
            if (c->layer) zwlr_layer_surface_v1_destroy(c->layer);
            if (c->surface) wl_surface_destroy(c->surface);
            if (c->buffer) wl_buffer_destroy(c->buffer);
        }
        covers_.clear();
        if (cursorSurface_) wl_surface_destroy(cursorSurface_);
        cursorSurface_ = nullptr;
        if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
        cursorTheme_ = nullptr;
        if (seat_) wl_seat_release(seat_);
        // Its destroy request came with version 3; before, the proxy just goes.
        if (layerShell_ && zwlr_layer_shell_v1_get_version(layerShell_) >= 3)
            zwlr_layer_shell_v1_destroy(layerShell_);
        else if (layerShell_)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
        if (shm_) wl_shm_destroy(shm_);
        if (compositor_) wl_compositor_destroy(compositor_);
        seat_ = nullptr;
        layerShell_ = nullptr;
        shm_ = nullptr;
        compositor_ = nullptr;
        if (wire_) wire_->RoundTrip();
        wire_.reset();
        altsDown_.clear();
        ctrlsDown_.clear();
    }

    bool IsGrabbed() const override { return wire_ != nullptr; }

  private:
    static void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
        auto* g = static_cast<WaylandGrab*>(data);
        if ((caps & WL_SEAT_CAPABILITY_POINTER) && !g->pointer_) {
            g->pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(g->pointer_, &kPointerListener, g);
        }
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !g->keyboard_) {
            g->keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(g->keyboard_, &kKeyboardListener, g);
        }
    }
    static void SeatName(void*, wl_seat*, const char*) {}

    static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                               uint32_t width, uint32_t height) {
        auto* c = static_cast<Cover*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        if (!c->configured && width > 0 && height > 0) {
            // Fully transparent: the desktop shows through unchanged.
            c->buffer = c->grab->TransparentBuffer(int(width), int(height));
            if (c->buffer) wl_surface_attach(c->surface, c->buffer, 0, 0);
        }
        wl_surface_commit(c->surface);
        c->configured = true;
    }
    static void LayerClosed(void*, zwlr_layer_surface_v1*) {}

    wl_buffer* TransparentBuffer(int width, int height) {
        const int stride = width * 4;
        const size_t size = size_t(stride) * size_t(height);
        const int fd = memfd_create("velquin-cover", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, off_t(size)) != 0) {
            close(fd);
            return nullptr;
        }
        // A fresh memory file reads as zeros: transparent black.
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, int32_t(size));
        wl_buffer* buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        return buffer;
    }

    Cover* CoverOf(wl_surface* surface) {
        for (auto& c : covers_)
            if (c->surface == surface) return c.get();
        return nullptr;
    }

    void Seen(wl_fixed_t sx, wl_fixed_t sy) {
        if (!over_) return;
        WaylandPointerSeen(over_->logical.topLeft() +
                           QPoint(wl_fixed_to_int(sx), wl_fixed_to_int(sy)));
    }

    static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                             wl_fixed_t sx, wl_fixed_t sy) {
        auto* g = static_cast<WaylandGrab*>(data);
        g->over_ = g->CoverOf(surface);
        g->Seen(sx, sy);
        if (!g->cursorTheme_ || !g->cursorSurface_) return;
        wl_cursor* cross = wl_cursor_theme_get_cursor(g->cursorTheme_, "crosshair");
        if (!cross) cross = wl_cursor_theme_get_cursor(g->cursorTheme_, "cross");
        if (!cross || cross->image_count == 0) return;
        wl_cursor_image* image = cross->images[0];
        wl_surface_attach(g->cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(g->cursorSurface_, 0, 0, int32_t(image->width), int32_t(image->height));
        wl_surface_commit(g->cursorSurface_);
        wl_pointer_set_cursor(pointer, serial, g->cursorSurface_, int32_t(image->hotspot_x),
                              int32_t(image->hotspot_y));
    }
    static void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
        static_cast<WaylandGrab*>(data)->over_ = nullptr;
    }
    static void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
        static_cast<WaylandGrab*>(data)->Seen(sx, sy);
    }
    static void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                              uint32_t state) {
        auto* g = static_cast<WaylandGrab*>(data);
        if (state != WL_POINTER_BUTTON_STATE_PRESSED || !g->onButton_) return;
        const int n = button == kBtnLeft     ? 1
                      : button == kBtnMiddle ? 2
                      : button == kBtnRight  ? 3
                                             : 8 + int(button - kBtnLeft);
        g->onButton_(n);
    }
    static void PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
        auto* g = static_cast<WaylandGrab*>(data);
        // The wheel reports as buttons 4 and 5, as X numbers them.
        if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL && g->onButton_ && value != 0)
            g->onButton_(value < 0 ? 4 : 5);
    }
    static void PointerFrame(void*, wl_pointer*) {}
    static void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
    static void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

    static void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
    static void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
        auto* g = static_cast<WaylandGrab*>(data);
        // Keys already down as the focus came: Alt held makes the next
        // press a system key.
        const uint32_t* k = nullptr;
        for (k = static_cast<const uint32_t*>(keys->data);
             reinterpret_cast<const char*>(k) < static_cast<const char*>(keys->data) + keys->size;
             ++k)
            g->Track(*k, true);
    }
    static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
                            uint32_t state) {
        auto* g = static_cast<WaylandGrab*>(data);
        const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        g->Track(key, down);
        if (!down || !g->onKey_) return;
        const bool alt = !g->altsDown_.empty();
        g->onKey_((alt && g->ctrlsDown_.empty()) || key == kKeyF10);
    }
    static void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t) {}
    static void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

    void Track(uint32_t key, bool down) {
        std::set<uint32_t>* set = key == kKeyLeftAlt || key == kKeyRightAlt     ? &altsDown_
                                  : key == kKeyLeftCtrl || key == kKeyRightCtrl ? &ctrlsDown_
                                                                                : nullptr;
        if (!set) return;
        if (down)
            set->insert(key);
        else
            set->erase(key);
    }

    static constexpr wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};
    static constexpr zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};
    static constexpr wl_pointer_listener kPointerListener = {
        PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
        PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};
    static constexpr wl_keyboard_listener kKeyboardListener = {KeyboardKeymap,    KeyboardEnter,
                                                               KeyboardLeave,     KeyboardKey,
                                                               KeyboardModifiers, KeyboardRepeat};

    std::unique_ptr<WaylandWire> wire_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    std::vector<std::unique_ptr<Cover>> covers_;
    Cover* over_ = nullptr;
    std::set<uint32_t> altsDown_, ctrlsDown_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

std::unique_ptr<InputGrab> CreateWaylandInputGrab() {
    return std::make_unique<WaylandGrab>();
}
