#include "platform/x11/x11_backend.h"

#include "platform/hotkeys.h"
#include "platform/input_grab.h"
#include "platform/input_seam.h"
#include "platform/keys.h"
#include "platform/process_setup.h"
#include "platform/window_activation.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_hooks.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_input_grab.h"
#include "platform/x11/x11_input_watch.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_qt_keyboard.h"
#include "platform/x11/x11_window_activation.h"

void InstallX11Backend() {
    static X11Hotkeys hotkeys;
    SetInputBackend(&CreateX11InputSeam, &CreateX11InputHooks);
    SetHotkeyService(&hotkeys);
    SetEventKeyReader(&X11KeyOfEvent);
    SetInputGrabFactory(&CreateX11InputGrab);
    SetWindowActivator(&X11ActivateWindowForUser);
    TrimQtKeyboardStateEvents();
}

XInputSupport StartX11Program() {
    PrepareProcess();
    InitX11Threads();
    InstallX11Backend();
    const XInputSupport support = CheckXInputSupport();
    GuardHeldInput();
    return support;
}
