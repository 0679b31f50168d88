#include "platform/x11/x11_backend.h"

#include "platform/hotkeys.h"
#include "platform/input_grab.h"
#include "platform/input_seam.h"
#include "platform/keys.h"
#include "platform/x11/x11_hooks.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_input_grab.h"
#include "platform/x11/x11_keys.h"

#include <cstdlib>
#include <mutex>

namespace {

// Every exit() lets go of what injection holds: the ends after a broken
// connection to the X server too (Qt's and Xlib's handlers exit with status
// 1). Later presses of threads still playing are refused first.
void ReleaseHeldInputAtExit() {
    RefuseInputPresses();
    ReleaseInjectedOnFreshConnection();
}

}  // namespace

void InstallX11Backend() {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&ReleaseHeldInputAtExit); });
    static X11Hotkeys hotkeys;
    SetInputBackend(&CreateX11InputSeam, &CreateX11InputHooks);
    SetHotkeyService(&hotkeys);
    SetEventKeyReader(&X11KeyOfEvent);
    SetInputGrabFactory(&CreateX11InputGrab);
}
