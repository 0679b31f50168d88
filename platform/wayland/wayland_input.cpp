#include "platform/wayland/wayland_input.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/keys.h"
#include "platform/virtual_keys.h"
#include "platform/wayland/wayland_driver.h"

namespace {

const WaylandDriverKind* g_kind = nullptr;
std::string g_display;
std::string g_layout;

// The pointer's last known place, packed as x << 32 | y, and whether one is
// known at all.
std::atomic<bool> g_pointerKnown{false};
std::atomic<int64_t> g_pointer{0};

void RememberPointer(int x, int y) {
    g_pointer.store(int64_t(uint64_t(uint32_t(x)) << 32 | uint32_t(y)), std::memory_order_relaxed);
    g_pointerKnown.store(true, std::memory_order_release);
}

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
WaylandInputDriver* ThreadDriver() {
    thread_local std::unique_ptr<WaylandInputDriver> driver;
    thread_local bool tried = false;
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

// 0..65535 across a side of size pixels back to a pixel, as on X.
int FromNormalized(int32_t v, int size) {
    const int p = int(std::lround(double(v) * size / 65536.0));
    return qBound(0, p, std::max(0, size - 1));
}

class WaylandInputSeam final : public InputSeam {
  public:
    void SetCursorPos(int x, int y) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        d->MoveTo(x, y);
        d->Flush();
        RememberPointer(x, y);
    }

    bool GetCursorPos(QPoint* pos) override { return KnownPointer(pos); }

    void MouseEvent(uint32_t flags, int32_t dx, int32_t dy, int32_t data) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        if (flags & MouseFlag::Move) {
            QPoint to;
            if (flags & MouseFlag::Absolute) {
                const QRect b = d->Screen().bounds;
                to = QPoint(b.left() + FromNormalized(dx, b.width()),
                            b.top() + FromNormalized(dy, b.height()));
            } else if (KnownPointer(&to)) {
                to += QPoint(dx, dy);
            } else {
                // A relative move from a place nobody knows is left out.
                to = QPoint(-1, -1);
            }
            if (to != QPoint(-1, -1)) {
                const QRect b = d->Screen().bounds;
                to = QPoint(qBound(b.left(), to.x(), b.right()),
                            qBound(b.top(), to.y(), b.bottom()));
                d->MoveTo(to.x(), to.y());
                RememberPointer(to.x(), to.y());
            }
        }
        Button(*d, flags, MouseFlag::LeftDown, WaylandButton::Left, true, Vk::LButton);
        Button(*d, flags, MouseFlag::LeftUp, WaylandButton::Left, false, Vk::LButton);
        Button(*d, flags, MouseFlag::RightDown, WaylandButton::Right, true, Vk::RButton);
        Button(*d, flags, MouseFlag::RightUp, WaylandButton::Right, false, Vk::RButton);
        Button(*d, flags, MouseFlag::MiddleDown, WaylandButton::Middle, true, Vk::MButton);
        Button(*d, flags, MouseFlag::MiddleUp, WaylandButton::Middle, false, Vk::MButton);
        if (flags & MouseFlag::Wheel) d->Wheel(data);
        d->Flush();
    }

    void KeybdEvent(uint8_t vk, uint8_t /*scan*/, uint32_t flags) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return;
        const bool down = !(flags & kKeyEventKeyUp);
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

    unsigned MapVirtualKey(unsigned vk) override { return VkToScanCode(vk); }

    int GetSystemMetrics(int index) override {
        WaylandInputDriver* d = ThreadDriver();
        if (!d) return 0;
        switch (index) {
            case kMetricScreenWidth:
                return d->Screen().bounds.width();
            case kMetricScreenHeight:
                return d->Screen().bounds.height();
            default:
                // No Wayland protocol tells a client the pointer's button
                // mapping: the compositor applies it to real devices only.
                return 0;
        }
    }

    int16_t GetKeyState(int vk) override {
        const unsigned v = unsigned(vk) & 0xFF;
        bool down = g_keysDown[v].load(std::memory_order_relaxed);
        if (Vk::IsPlainModifier(v)) {
            down = down || g_keysDown[Vk::LeftKeyOf(v)].load(std::memory_order_relaxed) ||
                   g_keysDown[Vk::RightKeyOf(v)].load(std::memory_order_relaxed);
        }
        return down ? int16_t(0x8000) : int16_t(0);
    }

  private:
    static void Button(WaylandInputDriver& d, uint32_t flags, uint32_t flag, WaylandButton b,
                       bool down, unsigned vk) {
        if (!(flags & flag)) return;
        d.Button(b, down);
        g_keysDown[vk].store(down, std::memory_order_relaxed);
    }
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
