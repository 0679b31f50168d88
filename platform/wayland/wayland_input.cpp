#include "platform/wayland/wayland_input.h"

#include <QRect>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/evdev/evdev_pointer_watch.h"
#include "platform/virtual_keys.h"
#include "platform/wayland/wayland_driver.h"

namespace {

const WaylandDriverKind* g_kind = nullptr;
std::string g_display;
std::string g_layout;
bool g_watchDevices = false;

// The pointer's last known place, packed as x << 32 | y, and whether one is
// known at all.
std::atomic<bool> g_pointerKnown{false};
std::atomic<int64_t> g_pointer{0};

void RememberPointer(int x, int y) {
    g_pointer.store(int64_t(uint64_t(uint32_t(x)) << 32 | uint32_t(y)), std::memory_order_relaxed);
    g_pointerKnown.store(true, std::memory_order_release);
}

// The layout's box as the drivers last told it (left, top, width, height),
// for following a hand on the mouse; empty before any move.
std::mutex g_boundsLock;
QRect g_bounds;

bool KnownPointer(QPoint* pos) {
    if (!g_pointerKnown.load(std::memory_order_acquire)) return false;
    const int64_t v = g_pointer.load(std::memory_order_relaxed);
    *pos = QPoint(int32_t(uint32_t(uint64_t(v) >> 32)), int32_t(uint32_t(v)));
    return true;
}

// The virtual keys our injection holds, whichever thread pressed them: the
// only key state a Wayland client can know of.
std::array<std::atomic<bool>, 256> g_keysDown{};

// The calling thread's driver, made on first use; nullptr when it cannot be
// made (said once on standard error: the backend's check at start has told
// the user already what the compositor lacks).
std::atomic<unsigned> g_sessions{0};

WaylandInputDriver* ThreadDriver() {
    thread_local std::unique_ptr<WaylandInputDriver> driver;
    thread_local bool tried = false;
    // A thread that injected before the desktop's leave was given (keys let
    // go at a window's start) tries again under the new session.
    thread_local unsigned session = 0;
    const unsigned now = g_sessions.load(std::memory_order_acquire);
    if (session != now) {
        session = now;
        driver.reset();
        tried = false;
    }
    if (!driver && !tried) {
        tried = true;
        std::string error;
        if (g_kind) driver = g_kind->connect(g_display, g_layout, &error);
        if (!driver) {
            static std::once_flag told;
            std::call_once(told, [&] {
                qWarning("Wayland input: %s", g_kind ? error.c_str() : "no driver chosen");
            });
        }
    }
    return driver.get();
}

}  // namespace

void WaylandInputSessionStarted() {
    g_sessions.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

unsigned VkOfButton(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return Vk::LButton;
        case MouseButton::Middle:
            return Vk::MButton;
        case MouseButton::Right:
            return Vk::RButton;
    }
    return Vk::LButton;
}

WaylandButton DriverButton(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return WaylandButton::Left;
        case MouseButton::Middle:
            return WaylandButton::Middle;
        case MouseButton::Right:
            return WaylandButton::Right;
    }
    return WaylandButton::Left;
}

void FollowHand(const EvdevPointerMotion& m) {
    QPoint p;
    if (!KnownPointer(&p)) return;  // nothing to follow from
    QRect b;
    {
        std::lock_guard<std::mutex> lock(g_boundsLock);
        b = g_bounds;
    }
    p += QPoint(m.dx, m.dy);
    if (!b.isEmpty()) {
        if (m.absX >= 0) p.setX(b.left() + int(m.absX * (b.width() - 1) + 0.5));
        if (m.absY >= 0) p.setY(b.top() + int(m.absY * (b.height() - 1) + 0.5));
        p = QPoint(qBound(b.left(), p.x(), b.right()), qBound(b.top(), p.y(), b.bottom()));
    }
    RememberPointer(p.x(), p.y());
}

class WaylandInputSeam final : public InputSeam {
  public:
    void MovePointer(QPoint to) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        // Absolute motion is told within the layout's box.
        const QRect b = d->Screen().bounds;
        if (!b.isEmpty()) {
            to = QPoint(qBound(b.left(), to.x(), b.right()), qBound(b.top(), to.y(), b.bottom()));
            std::lock_guard<std::mutex> lock(g_boundsLock);
            g_bounds = b;
        }
        d->MoveTo(to.x(), to.y());
        d->Flush();
        RememberPointer(to.x(), to.y());
    }

    bool ReadPointer(QPoint* pos) override { return KnownPointer(pos); }

    void SendButton(MouseButton button, bool down) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        d->Button(DriverButton(button), down);
        g_keysDown[VkOfButton(button)].store(down, std::memory_order_relaxed);
        d->Flush();
    }

    void TurnWheel(int delta) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        d->Wheel(delta);  // the driver carries what is left of a notch
        d->Flush();
    }

    void SendKey(unsigned vk, bool down) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        vk &= 0xFF;
        if (!down && Vk::IsPlainModifier(vk)) {
            // Releasing the plain modifier lets go of whichever of its keys
            // is down, so a right-hand key pressed by a record is not left
            // stuck.
            for (unsigned side : {Vk::LeftKeyOf(vk), Vk::RightKeyOf(vk)}) {
                d->Key(side, false);
                g_keysDown[side].store(false, std::memory_order_relaxed);
            }
        }
        if (d->Key(vk, down)) g_keysDown[vk].store(down, std::memory_order_relaxed);
        d->Flush();
    }

    ScreenGeometry Screen() override {
        ScreenGeometry geometry;
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return geometry;
        const WaylandScreen screen = d->Screen();
        geometry.bounds = screen.bounds;
        for (const WaylandOutput& output : screen.outputs) geometry.monitors.append(output.logical);
        return geometry;
    }

    // The thread's driver: a connection and, for uinput, two devices.
    void PrepareThread() override { ThreadDriver(); }

    // No Wayland protocol tells a client the pointer's button mapping: the
    // compositor applies it to real devices only.
    bool ButtonsSwapped() override { return false; }

    bool KeyIsDown(unsigned vk) override {
        const unsigned v = vk & 0xFF;
        bool down = g_keysDown[v].load(std::memory_order_relaxed);
        if (Vk::IsPlainModifier(v)) {
            down = down || g_keysDown[Vk::LeftKeyOf(v)].load(std::memory_order_relaxed) ||
                   g_keysDown[Vk::RightKeyOf(v)].load(std::memory_order_relaxed);
        }
        return down;
    }

    // No compositor tells a client of the pointer's motion; the mice's
    // devices do, our own uinput pointer left out.
    // The known place follows the hand from the point we put the pointer at,
    // so a replay sees how far it went.
    bool StartPointerWatch(std::function<void()> onMotion) override {
        if (!g_watchDevices) return false;
        std::lock_guard<std::mutex> lock(watchLock_);
        return watch_.Start([onMotion = std::move(onMotion)](const EvdevPointerMotion& m) {
            FollowHand(m);
            onMotion();
        });
    }
    void StopPointerWatch() override {
        std::lock_guard<std::mutex> lock(watchLock_);
        watch_.Stop();
    }

  private:
    std::mutex watchLock_;
    EvdevPointerWatch watch_;
};

}  // namespace

void SetWaylandInput(const WaylandDriverKind* kind, const std::string& display,
                     const std::string& fallbackLayout) {
    g_kind = kind;
    g_display = display;
    g_layout = fallbackLayout;
}

InputSeam* CreateWaylandInputSeam() {
    static WaylandInputSeam seam;
    return &seam;
}

void WaylandPointerSeen(QPoint layoutPoint) {
    RememberPointer(layoutPoint.x(), layoutPoint.y());
}

void WatchHandMovesOnDevices(bool on) {
    g_watchDevices = on;
}
