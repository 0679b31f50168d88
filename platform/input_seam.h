#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>

// The one seam between the programs' logic and the platform's input services:
// injection of mouse and keyboard actions, cursor and key-state queries, and
// system-wide input hooks. A backend (platform/x11 on X) provides the real
// ones, installed by the program's main with SetInputBackend; tests put a
// fake in their place with SetInput/SetHooks.
//
// Flags and codes keep the values record files and settings use, so the
// logic above the seam reads the same on every platform.

namespace MouseFlag {
constexpr uint32_t Move = 0x0001;
constexpr uint32_t LeftDown = 0x0002;
constexpr uint32_t LeftUp = 0x0004;
constexpr uint32_t RightDown = 0x0008;
constexpr uint32_t RightUp = 0x0010;
constexpr uint32_t MiddleDown = 0x0020;
constexpr uint32_t MiddleUp = 0x0040;
constexpr uint32_t Wheel = 0x0800;
constexpr uint32_t Absolute = 0x8000;  // with Move: dx, dy scaled to 0..65535 across the screen
}  // namespace MouseFlag

constexpr uint32_t kKeyEventKeyUp = 0x0002;

// Indexes for GetSystemMetrics.
enum SystemMetric : int { kMetricScreenWidth = 0, kMetricScreenHeight = 1, kMetricSwapButton = 23 };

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

    // Puts the cursor at (x, y) in screen pixels before the next injected action.
    virtual void SetCursorPos(int x, int y) = 0;
    // The cursor's current position; false when it cannot be read.
    virtual bool GetCursorPos(QPoint* pos) = 0;
    // One mouse action (MouseFlag values), delivered as real input. Button and
    // wheel actions act at the current cursor position; data is the signed
    // wheel delta (120 per notch).
    virtual void MouseEvent(uint32_t flags, int32_t dx, int32_t dy, int32_t data) = 0;
    // One key transition of a virtual key (flags 0 or kKeyEventKeyUp).
    virtual void KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags) = 0;
    // The keyboard layout's scan code of a virtual key.
    virtual unsigned MapVirtualKey(unsigned vk) = 0;
    // Screen width and height, and nonzero when left and right are swapped.
    virtual int GetSystemMetrics(int index) = 0;
    // High bit (0x8000) set while the virtual key is down.
    virtual int16_t GetKeyState(int vk) = 0;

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
