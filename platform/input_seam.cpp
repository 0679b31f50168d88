#include "platform/input_seam.h"

#include "platform/virtual_keys.h"

#include <QtGlobal>

#include <atomic>
#include <bitset>
#include <chrono>
#include <mutex>
#include <utility>

namespace {
std::atomic<InputSeamFactory> g_inputFactory{nullptr};
std::atomic<InputHooksFactory> g_hooksFactory{nullptr};
std::atomic<InputSeam*> g_input{nullptr};
std::atomic<InputHooks*> g_hooks{nullptr};
std::atomic<HeldInputObserver> g_heldObserver{nullptr};

// The seam Input() hands out: passes every call on to the installed seam and
// keeps the set of keys and buttons its presses hold. Injection goes through
// one lock, so a release of everything held never races a press of another
// thread: whatever the press holds, the release sees.
class HoldingSeam final : public InputSeam {
  public:
    void MovePointer(QPoint to) override { Inner().MovePointer(to); }
    bool ReadPointer(QPoint* pos) override { return Inner().ReadPointer(pos); }
    ScreenGeometry Screen() override { return Inner().Screen(); }
    bool ButtonsSwapped() override { return Inner().ButtonsSwapped(); }
    bool KeyIsDown(unsigned vk) override { return Inner().KeyIsDown(vk); }
    void PrepareThread() override { Inner().PrepareThread(); }
    bool StartPointerWatch(std::function<void()> onMotion) override {
        return Inner().StartPointerWatch(std::move(onMotion));
    }
    void StopPointerWatch() override { Inner().StopPointerWatch(); }

    void SendButton(MouseButton button, bool down) override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        if (down && closed_) return;
        const size_t bit = size_t(button);
        if (down) {
            buttons_.set(bit);
            Update();
        }
        Inner().SendButton(button, down);
        if (!down) {
            buttons_.reset(bit);
            Update();
        }
    }

    void TurnWheel(int delta) override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        Inner().TurnWheel(delta);
    }

    void SendKey(unsigned vk, bool down) override {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        if (down && closed_) return;
        vk &= 0xFF;
        if (down) {
            keys_.set(vk);
            Update();
        }
        Inner().SendKey(vk, down);
        if (!down) {
            keys_.reset(vk);
            // Releasing the plain modifier lets go of either side's key.
            if (Vk::IsPlainModifier(vk)) keys_.reset(Vk::LeftKeyOf(vk)).reset(Vk::RightKeyOf(vk));
            Update();
        }
    }

    void Session(bool begin) {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        sessions_ += begin ? 1 : -1;
        Update();
    }

    // At the process's end the lock may belong to a thread that will never
    // give it back (one whose X connection broke inside a call): then
    // nothing is done here, and the watcher process releases what is held.
    bool Close() {
        if (!mutex_.try_lock_for(std::chrono::milliseconds(300))) return false;
        closed_ = true;
        mutex_.unlock();
        return true;
    }

    int ReleaseAll(bool close) {
        if (close && !Close()) return 0;
        std::lock_guard<std::timed_mutex> lock(mutex_);
        int released = 0;
        if (!Holding()) return released;
        InputSeam& inner = Inner();
        for (unsigned vk = 0; vk < 256; ++vk) {
            if (!keys_.test(vk)) continue;
            inner.SendKey(vk, false);
            ++released;
        }
        for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
            if (!buttons_.test(size_t(button))) continue;
            inner.SendButton(button, false);
            ++released;
        }
        keys_.reset();
        buttons_.reset();
        Update();
        return released;
    }

  private:
    static InputSeam& Inner();
    bool Holding() const { return keys_.any() || buttons_.any(); }
    // Tells the observer when what it was told last no longer holds: before
    // a press reaches the system, after the last release has. A session
    // counts as holding for its whole length.
    void Update() {
        const bool holding = Holding() || sessions_ > 0;
        if (holding == told_) return;
        told_ = holding;
        if (HeldInputObserver observer = g_heldObserver.load(std::memory_order_acquire))
            observer(holding);
    }

    std::timed_mutex mutex_;
    std::bitset<256> keys_;
    std::bitset<kMouseButtons> buttons_;
    int sessions_ = 0;
    bool told_ = false;
    bool closed_ = false;
};

HoldingSeam& Holder() {
    static HoldingSeam* holder = new HoldingSeam;  // never destroyed: used up to _exit
    return *holder;
}

}  // namespace

void SetInputBackend(InputSeamFactory input, InputHooksFactory hooks) {
    g_inputFactory.store(input, std::memory_order_release);
    g_hooksFactory.store(hooks, std::memory_order_release);
}

InputSeam& HoldingSeam::Inner() {
    if (InputSeam* seam = g_input.load(std::memory_order_acquire)) return *seam;
    static InputSeam* real = [] {
        const InputSeamFactory make = g_inputFactory.load(std::memory_order_acquire);
        if (!make) qFatal("Input() used before an input backend was installed");
        return make();
    }();
    return *real;
}

InputSeam& Input() {
    return Holder();
}

InputSeam* SetInput(InputSeam* seam) {
    return g_input.exchange(seam, std::memory_order_acq_rel);
}

int ReleaseHeldInput() {
    return Holder().ReleaseAll(false);
}

void RefuseInputPresses() {
    Holder().Close();
}

int ReleaseHeldInputForGood() {
    return Holder().ReleaseAll(true);
}

HeldInputSession::HeldInputSession() {
    Holder().Session(true);
}

HeldInputSession::~HeldInputSession() {
    Holder().Session(false);
}

HeldInputObserver SetHeldInputObserver(HeldInputObserver observer) {
    return g_heldObserver.exchange(observer, std::memory_order_acq_rel);
}

// The hooks are made apart from the seam: a program that never hooks input
// never opens the recording connections.
InputHooks& Hooks() {
    if (InputHooks* hooks = g_hooks.load(std::memory_order_acquire)) return *hooks;
    static InputHooks* real = [] {
        const InputHooksFactory make = g_hooksFactory.load(std::memory_order_acquire);
        if (!make) qFatal("Hooks() used before an input backend was installed");
        return make();
    }();
    return *real;
}

InputHooks* SetHooks(InputHooks* hooks) {
    return g_hooks.exchange(hooks, std::memory_order_acq_rel);
}
