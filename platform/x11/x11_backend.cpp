#include "platform/x11/x11_backend.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/backend.h"
#include "platform/evdev/evdev_seat.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "platform/x11/x11_held_input.h"
#include "platform/x11/x11_hooks.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_input_grab.h"
#include "platform/x11/x11_input_watch.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_qt_keyboard.h"
#include "platform/x11/x11_window_activation.h"

namespace {

// Capture from the kernel's input devices instead of RECORD where the user
// asks for it ($VELQUIN_CAPTURE=evdev): an X server without RECORD, or one
// whose RECORD hears only part of the desktop's input (Xwayland: only what
// goes to X11 windows).
bool CaptureFromDevices() {
    const char* v = std::getenv("VELQUIN_CAPTURE");
    return v && std::strcmp(v, "evdev") == 0;
}

class X11BackendImpl final : public Backend {
  public:
    QString Name() const override { return QStringLiteral("x11"); }

    CapabilitySet Capabilities() const override {
        CapabilitySet c;
        c.canCapture = true;
        c.canReadCursor = true;
        c.canConsumeHotkeys = true;
        c.needsConsent = false;
        return c;
    }

    // Windows, hotkeys, capture and injection all live on the X display,
    // also in a Wayland session (through Xwayland).
    QByteArray QtPlatform() const override { return QByteArrayLiteral("xcb"); }

    void Prepare() override { InitX11Threads(); }
    void Installed() override { TrimQtKeyboardStateEvents(); }

    DisplayStatus CheckDisplay(const DisplayNeeds& needs) override {
        XInputSupport support = CheckXInputSupport();
        if (CaptureFromDevices()) support.missing.removeAll(QStringLiteral("RECORD"));
        DisplayStatus status;
        status.opened = support.displayOpened;
        if (!support.displayOpened) {
            status.missingText = QStringLiteral(
                                     "%1 cannot open the X display \"%2\". It needs an X11 "
                                     "session (or Xwayland) to %3.")
                                     .arg(needs.programName, support.displayName, needs.action);
        } else if (needs.capture && !support.missing.isEmpty()) {
            const QStringList& missing = support.missing;
            status.missingText =
                QStringLiteral(
                    "%1 cannot %2 on this display: the X server lacks the %3 extension%4 (%5).")
                    .arg(needs.programName, needs.action, missing.join(QStringLiteral(" and ")),
                         missing.size() > 1 ? QStringLiteral("s") : QString(),
                         QStringLiteral("XTEST injects input, RECORD captures it"));
        } else if (!needs.capture && support.missing.contains(QStringLiteral("XTEST"))) {
            status.missingText = QStringLiteral(
                                     "%1 cannot %2 on this display: the X server lacks the XTEST "
                                     "extension, which injects input.")
                                     .arg(needs.programName, needs.action);
        }
        return status;
    }

    bool GuardHeldInput() override { return ::GuardHeldInput(); }
    void ReleaseHeldInputOnDesktop() override { ReleaseHeldInputX11(); }

    InputSeam* CreateInput() override { return CreateX11InputSeam(); }
    InputHooks* CreateHooks() override {
        if (!CaptureFromDevices()) return CreateX11InputHooks();
        // The X server tells where the pointer is at any time.
        static const std::unique_ptr<InputHooks> devices = CreateSeatEvdevHooks(true);
        return devices.get();
    }
    HotkeyService* Hotkeys() override { return &hotkeys_; }
    EventKeyReader KeyReader() const override { return &X11KeyOfEvent; }
    InputGrabFactory GrabFactory() const override { return &CreateX11InputGrab; }
    WindowActivator Activator() const override { return &X11ActivateWindowForUser; }

    // The X server asks nobody.
    void StartSession(const SessionRequest&,
                      std::function<void(const SessionStart&)> done) override {
        done(SessionStart{true, QString(), false});
    }

  private:
    X11Hotkeys hotkeys_;
};

}  // namespace

Backend& X11Backend() {
    static X11BackendImpl* backend = new X11BackendImpl;  // used up to the process's end
    return *backend;
}
