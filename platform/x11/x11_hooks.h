#pragma once

#include "platform/input_seam.h"

// System-wide input hooks on X11, built on the RECORD extension: one recording
// context (device events of every client: key presses and releases, button
// presses and releases, pointer motion) on a control and a data connection of
// its own. The recorded data is read through a socket notifier on the thread
// that installed the first hook, so the procedures run on that thread while it
// runs its event loop.
//
// Reported like Windows' low-level hooks: buttons 1/2/3 are left/middle/right,
// buttons 4/5 one wheel notch (+120/-120, message Wheel), higher buttons are
// not reported. Keys report the virtual key the layout of the event's group
// gives the key code (x11_layout.h: Shift, Ctrl and Alt as their left and
// right codes, AltGr as right Alt; keypad keys by their Num Lock level while
// Num Lock is on and Shift is not held), as SysKeyDown/SysKeyUp
// while Alt is held without Ctrl (and for F10), else KeyDown/KeyUp. Every
// event carries its own X server time stamp.
//
// Error codes of InstallMouseHook/InstallKeyboardHook:
namespace X11HookError {
constexpr uint32_t NoDisplay = 1;      // $DISPLAY cannot be opened
constexpr uint32_t NoRecord = 2;       // the server has no RECORD extension
constexpr uint32_t ContextFailed = 3;  // the recording context cannot be created or enabled
}  // namespace X11HookError

// A new hooks object, owned by the caller.
InputHooks* CreateX11InputHooks();
