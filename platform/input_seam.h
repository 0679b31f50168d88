#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <utility>

// The one seam between the programs' logic and the platform's input services:
// injection of mouse and keyboard actions, cursor, screen and key-state
// queries, and system-wide input hooks. A backend (platform/backend.h)
// provides the real ones; tests put a fake in their place with
// SetInput/SetHooks.
//
// Keys are virtual-key codes, as record files and settings keep them, so the
// logic above the seam reads the same on every platform.

enum class MouseButton : uint8_t { Left, Middle, Right };
constexpr int kMouseButtons = 3;

// One wheel notch; a delta of less is carried to the next turn.
constexpr int kWheelNotch = 120;

// The desktop's screen in screen pixels: every monitor together, and each
// monitor (the primary first). Empty when it cannot be read.
struct ScreenGeometry {
    QRect bounds;
    QList<QRect> monitors;
};

// Mouse hook message codes (the kinds a hook reports).
namespace MouseMessage {
constexpr uint32_t Move = 0x0200;
constexpr uint32_t LeftDown = 0x0201;
constexpr uint32_t LeftUp = 0x0202;
constexpr uint32_t LeftDoubleClick = 0x0203;
constexpr uint32_t RightDown = 0x0204;
constexpr uint32_t RightUp = 0x0205;
constexpr uint32_t RightDoubleClick = 0x0206;
constexpr uint32_t MiddleDown = 0x0207;
constexpr uint32_t MiddleUp = 0x0208;
constexpr uint32_t MiddleDoubleClick = 0x0209;
constexpr uint32_t Wheel = 0x020A;
}  // namespace MouseMessage

namespace KeyMessage {
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
}  // namespace KeyMessage

class InputSeam {
  public:
    virtual ~InputSeam() = default;

    // Puts the pointer at a point in screen pixels (any monitor's); button
    // and wheel actions then act there.
    virtual void MovePointer(QPoint to) = 0;
    // The pointer's current place; false when it cannot be read.
    virtual bool ReadPointer(QPoint* pos) = 0;
    // A button goes down or up, as a person's hand would press it (before
    // the desktop's left-handed swap, which the caller applies).
    virtual void SendButton(MouseButton button, bool down) = 0;
    // Turns the wheel by delta (kWheelNotch per notch, positive away from the
    // user). What is left of a notch is carried to the next turn.
    virtual void TurnWheel(int delta) = 0;
    // A virtual key goes down or up.
    virtual void SendKey(unsigned vk, bool down) = 0;
    virtual ScreenGeometry Screen() = 0;
    // Whether the desktop swaps the left and right buttons (left-handed use).
    virtual bool ButtonsSwapped() = 0;
    // Whether the virtual key (or mouse button key) is down now.
    virtual bool KeyIsDown(unsigned vk) = 0;
    // Makes ready what the calling thread needs to inject (on Wayland its
    // own connection and devices), so that a player's first event does not
    // wait for it; nothing by default.
    virtual void PrepareThread() {}

    void PressButton(MouseButton button) { SendButton(button, true); }
    void ReleaseButton(MouseButton button) { SendButton(button, false); }
    void KeyDown(unsigned vk) { SendKey(vk, true); }
    void KeyUp(unsigned vk) { SendKey(vk, false); }

    // Calls onMotion each time the pointer moves, whoever moves it (a hand
    // on the mouse, another program, this one), from a thread of the seam's
    // own, until StopPointerWatch. False when the seam cannot watch the
    // pointer (so by default): the caller then reads the cursor itself.
    virtual bool StartPointerWatch(std::function<void()> onMotion) {
        (void)onMotion;
        return false;
    }
    virtual void StopPointerWatch() {}
};

// What a mouse hook reports: the message, the point in screen pixels, the
// signed wheel delta (the high word of the mouse data) and the event's own
// time stamp in milliseconds (wrapping at 2^32), taken where it happened.
struct MouseHookEvent {
    uint32_t message = 0;
    int32_t x = 0;
    int32_t y = 0;
    int16_t wheel = 0;
    uint32_t timeMs = 0;
};

// What a keyboard hook reports: the message and the virtual-key code.
struct KeyHookEvent {
    uint32_t message = 0;
    uint32_t vk = 0;
    uint32_t timeMs = 0;
};

// System-wide hooks on every input event of the desktop, injected input
// included. The procedures run on the thread that installed the hook while
// that thread runs its event loop.
class InputHooks {
  public:
    using MouseProc = std::function<void(const MouseHookEvent&)>;
    using KeyProc = std::function<void(const KeyHookEvent&)>;

    virtual ~InputHooks() = default;

    // False with *error set to a nonzero code when the hook cannot be installed.
    virtual bool InstallMouseHook(MouseProc proc, uint32_t* error) = 0;
    virtual bool InstallKeyboardHook(KeyProc proc, uint32_t* error) = 0;
    virtual void RemoveMouseHook() = 0;
    virtual void RemoveKeyboardHook() = 0;
};

// The hooks of a backend whose two hooks share one source of events: the
// source starts with the first hook installed and stops once neither is; what
// it has pending reaches a hook before the hook goes.
class PairedInputHooks : public InputHooks {
  public:
    bool InstallMouseHook(MouseProc proc, uint32_t* error) final {
        if (!StartSource(error)) return false;
        mouseProc_ = std::move(proc);
        return true;
    }
    bool InstallKeyboardHook(KeyProc proc, uint32_t* error) final {
        if (!StartSource(error)) return false;
        keyProc_ = std::move(proc);
        return true;
    }
    void RemoveMouseHook() final {
        DrainSource();
        mouseProc_ = nullptr;
        if (!Hooked()) StopSource();
    }
    void RemoveKeyboardHook() final {
        DrainSource();
        keyProc_ = nullptr;
        if (!Hooked()) StopSource();
    }

  protected:
    bool Hooked() const { return mouseProc_ || keyProc_; }
    // Starts the source (true at once when it runs); false with *error set
    // (error may be nullptr) when it cannot.
    virtual bool StartSource(uint32_t* error) = 0;
    // Hands what the source has so far to the procedures.
    virtual void DrainSource() = 0;
    virtual void StopSource() = 0;

    MouseProc mouseProc_;
    KeyProc keyProc_;
};

// The backend's seam and hooks, each made on first use and kept for the
// process. A program installs its backend once, before any input is used;
// using input without one is a programming error and ends the process.
using InputSeamFactory = InputSeam* (*)();
using InputHooksFactory = InputHooks* (*)();
void SetInputBackend(InputSeamFactory input, InputHooksFactory hooks);

// The process-wide seam: the backend's unless another has been set. The
// setters put another in its place (nullptr: the backend's again) and
// return the one they replaced. Every key and button pressed through
// Input() is remembered until it is released, so that whatever way a run
// ends, nothing it pressed is left held down.
InputSeam& Input();
InputSeam* SetInput(InputSeam* seam);

// Releases, through Input() on the calling thread, every key and mouse button
// pressed through Input() and not released since. Returns how many.
int ReleaseHeldInput();

// For a process about to end: any later press through Input() is dropped
// (releases still pass), so a thread still playing cannot press anything
// new; ReleaseHeldInputForGood also releases what is held.
void RefuseInputPresses();
int ReleaseHeldInputForGood();

// Told true when injection through Input() starts to hold anything down,
// and false once nothing is held any more; called with injection held up,
// so the news never lags behind what the system was sent. It must not block.
// nullptr: nobody is told. Returns the observer it replaced.
using HeldInputObserver = void (*)(bool holding);
HeldInputObserver SetHeldInputObserver(HeldInputObserver observer);

// For the length of a run: the observer is told holding at the start and
// not holding at the end (once nothing is held), instead of at every press
// and release, so that a run of clicks or key presses does not wake the
// held-input watcher twice a click. Sessions nest.
class HeldInputSession {
  public:
    HeldInputSession();
    ~HeldInputSession();
    HeldInputSession(const HeldInputSession&) = delete;
    HeldInputSession& operator=(const HeldInputSession&) = delete;
};

InputHooks& Hooks();
InputHooks* SetHooks(InputHooks* hooks);
