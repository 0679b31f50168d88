#pragma once

#include <cstdint>
#include <mutex>

#include "engine/record/record_file.h"
#include "platform/input_seam.h"

// Capture: turns the input events the system-wide hooks report into the
// events of a record. Everything here runs on the user-interface thread; the
// hook procedures are called there while the recording loop waits.

// The display scale in dpi (96 = 100 %) from the screen's physical and
// logical widths: 96 when they are equal, else 96 * physical / logical
// rounded up to a multiple of 24 (1.25 gives 120, 1.5 gives 144, 1.1 gives 120).
int DisplayScaleFor(int physicalWidth, int logicalWidth);

// The display scale of this desktop. The hooks and the injection share the
// screen's pixels, so it is always 96.
int DisplayScale();

// One recording's capture: the events its hooks reported so far. Made as the
// recording starts (with the display scale the hooks' points are divided by,
// in dpi, 96 = unscaled); its hooks are removed when it goes.
class Capture {
  public:
    explicit Capture(int scale = 96);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The hook procedures. Mouse: every message from Move to Wheel except
    // the three double-click messages; its point is divided by scale / 96
    // (truncated toward zero). Keyboard: KeyDown/SysKeyDown and
    // KeyUp/SysKeyUp.
    void MouseHookProc(const MouseHookEvent& event);
    void KeyboardHookProc(const KeyHookEvent& event);

    // Appends one event under the lock. The previous event's delay becomes
    // the gap between the two events' own time stamps (milliseconds,
    // wrapping at 2^32), so each stored delay is the gap to the following
    // event and the last one keeps 0.
    void CaptureEvent(const RecordEvent& event, uint32_t timeMs);

    // The events captured, and the lock held while one is appended.
    EventList& List() { return list_; }
    std::mutex& Lock() { return lock_; }

    // Installs the mouse hook, then (with keyboard) the keyboard hook,
    // through Hooks(), both calling the procedures above. On failure removes
    // whichever was installed and returns false with *error set to the
    // hooks' error code.
    bool InstallHooks(bool keyboard, uint32_t* error);
    // Removes both hooks.
    void RemoveHooks();
    bool HooksInstalled() const { return mouseHook_; }

  private:
    EventList list_;
    std::mutex lock_;
    uint32_t previousTimeMs_ = 0;
    int scale_;
    bool mouseHook_ = false;
    bool keyboardHook_ = false;
};
