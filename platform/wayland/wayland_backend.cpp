#include "platform/wayland/wayland_backend.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/backend.h"
#include "platform/evdev/evdev_capture.h"
#include "platform/evdev/evdev_probe.h"
#include "platform/evdev/evdev_seat.h"
#include "platform/hotkeys.h"
#include "platform/input_seam.h"
#include "platform/keys/keysyms.h"
#include "platform/process_exit.h"
#include "platform/wayland/held_keys.h"
#include "platform/wayland/kwin_cursor.h"
#include "platform/wayland/portal_session.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_held_watch.h"
#include "platform/wayland/wayland_hotkeys.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_input_grab.h"
#include "platform/wayland/wayland_wire.h"

namespace {

WaylandDesktop& Desktop() {
    static WaylandDesktop desktop;
    return desktop;
}
bool g_probed = false;

const WaylandDesktop& ProbedDesktop() {
    if (!g_probed) {
        Desktop() = ProbeWaylandDesktop();
        g_probed = true;
    }
    return Desktop();
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// What the seat's input devices let this process do, looked at once.
const EvdevCapabilities& Devices() {
    static const EvdevCapabilities caps = ProbeEvdev();
    return caps;
}

// The hotkeys' way on this desktop, chosen once.
const WaylandHotkeyKind* HotkeyKind() {
    static const WaylandHotkeyKind* kind = ChooseWaylandHotkeys();
    return kind;
}

// The seat's key map as the compositor hands it to its clients, asked on a
// connection of its own; empty when it tells none.
std::string CompositorKeymap() {
    // The wire outlives the seat: its objects go before the connection.
    WaylandWire wire;
    InjectionSeat seat;
    std::string error, text;
    if (!wire.Open(ProbedDesktop().display.c_str(), {seat.Wish()}, &error) || !seat.seat())
        return {};
    if (seat.ListenForKeymaps([&text](const std::string& keymap) {
            if (text.empty()) text = keymap;
        })) {
        wire.RoundTrip();
        seat.StopListening();
    }
    return text;
}

// No compositor lets a client watch the whole desktop's input, and this
// process may not read the input devices.
class NoCaptureHooks final : public InputHooks {
  public:
    bool InstallMouseHook(MouseProc, uint32_t* error) override { return Refuse(error); }
    bool InstallKeyboardHook(KeyProc, uint32_t* error) override { return Refuse(error); }
    void RemoveMouseHook() override {}
    void RemoveKeyboardHook() override {}

  private:
    static bool Refuse(uint32_t* error) {
        if (error) *error = 0x5;  // access denied, as a hook the system refuses
        return false;
    }
};

// Where no way of WaylandHotkeyKinds works, no key combination can be taken
// for the whole desktop.
class NoHotkeys final : public HotkeyService {
  public:
    bool Register(QObject*, int, unsigned, unsigned) override { return false; }
    void Unregister(QObject*, int) override {}
};

// Key events of Qt's Wayland platform carry the keysym as the native
// virtual key; an event made by a program carries none.
EventKey WaylandKeyOfEvent(const NativeKey& key) {
    unsigned keysym = key.virtualKey;
    if (!keysym && key.qtKey >= Qt::Key_F1 && key.qtKey <= Qt::Key_F24)
        keysym = 0xFFBE + unsigned(key.qtKey - Qt::Key_F1);
    if (!keysym && key.qtKey >= 0x20 && key.qtKey <= 0xFF) keysym = unsigned(key.qtKey);
    return EventKey{KeysymToVk(keysym), KeysymIsExtended(keysym)};
}

// On sway, our own window is focused through its IPC; elsewhere Qt asks
// the compositor through xdg-activation as the window is activated.
bool WaylandActivateWindowForUser(quintptr) {
    const std::string path = SwayIpc::SocketPath();
    if (path.empty()) return false;
    SwayIpc ipc;
    std::string error;
    return ipc.Open(path, &error) &&
           ipc.Command("[pid=" + std::to_string(getpid()) + "] focus", &error);
}

// KDE Plasma: XDG_CURRENT_DESKTOP says "KDE", the globals name it where the
// variable is not set.
bool OnKde() {
    const std::string& name = ProbedDesktop().name;
    return name == "KDE" || name == "KDE Plasma";
}

class WaylandBackendImpl final : public Backend {
  public:
    QString Name() const override { return QStringLiteral("wayland"); }

    CapabilitySet Capabilities() const override {
        CapabilitySet c;
        // Recording reads the seat's input devices: no compositor lets a
        // program watch the whole desktop's input.
        c.canCapture = Devices().canCapture;
        if (!c.canCapture) {
            c.captureMissing =
                QStringLiteral(
                    "On %1 (Wayland) the compositor lets no program watch the input of the "
                    "whole desktop, so recording is not available here. Records made "
                    "elsewhere still repeat.")
                    .arg(Q(ProbedDesktop().name));
            for (const EvdevMissing& m : Devices().missing)
                if (m.recording)
                    c.captureMissing += QStringLiteral(" %1 Fix: %2").arg(Q(m.what), Q(m.fix));
        } else {
            // The pointer's place is not told: recording puts it at its start
            // point through the driver, where there is one.
            c.recordingNote =
                Q(EvdevRecordingNotice(OnKde(), ProbedDesktop().driver != nullptr, QPoint()));
        }
        c.canReadCursor = false;
        const WaylandHotkeyKind* hotkeys = HotkeyKind();
        c.canConsumeHotkeys = hotkeys && hotkeys->consumes;
        if (hotkeys && hotkeys->windowNote) c.hotkeysNote = QString::fromUtf8(hotkeys->windowNote);
        c.needsConsent = false;
        return c;
    }

    QByteArray QtPlatform() const override { return QByteArrayLiteral("wayland"); }

    DisplayStatus CheckDisplay(const DisplayNeeds& needs) override {
        const WaylandDesktop& d = ProbedDesktop();
        DisplayStatus status;
        status.opened = d.reachable;
        if (!d.reachable) {
            status.missingText =
                QStringLiteral(
                    "%1 cannot %2: it was started for Wayland, but %3. Start it in "
                    "a Wayland session, or with --backend x11 on an X11 desktop.")
                    .arg(needs.programName, needs.action, Q(d.missing));
        } else if (!d.driver) {
            status.missingText =
                QStringLiteral(
                    "%1 cannot %2 on %3 (Wayland): none of its ways to inject input is offered "
                    "here: %4. It injects through the virtual devices of a compositor built on "
                    "wlroots (sway, Hyprland, labwc, wayfire, river), KDE Plasma's fake input, "
                    "GNOME's remote desktop portal or a uinput device: give it one of these, or "
                    "start %1 in an X11 session.")
                    .arg(needs.programName, needs.action, Q(d.name), Q(d.missing));
        }
        return status;
    }

    // Compositors let go of a dead client's keys; where they keep its
    // buttons down a watcher process lets go of them, however the process
    // ends. The portal's session and uinput's devices end with the process.
    bool GuardHeldInput() override {
        const WaylandDesktop& d = ProbedDesktop();
        if (!d.driver || !d.driver->guardHeldButtons) return false;
        return GuardWaylandHeldButtons(*d.driver, d.display);
    }
    void ReleaseHeldInputOnDesktop() override {}

    InputSeam* CreateInput() override {
        const WaylandDesktop& d = ProbedDesktop();
        SetWaylandInput(d.driver, d.display, std::string());
        WatchHandMovesOnDevices(Devices().canCapture);
        return CreateWaylandInputSeam();
    }
    InputHooks* CreateHooks() override {
        if (!Devices().canCapture) {
            static NoCaptureHooks hooks;
            return &hooks;
        }
        // KWin tells the pointer's place to a script of ours; elsewhere it
        // cannot be read: recording puts the pointer at the start point and
        // follows the devices' motion from there. Keys are read with the
        // compositor's key map, as it reads them.
        static const std::unique_ptr<InputHooks> devices =
            CreateSeatEvdevHooks(false, &CompositorKeymap,
                                 OnKde() ? std::function<bool(QPoint*)>([](QPoint* p) {
                                     if (!KWinCursor::Read(p)) return false;
                                     WaylandPointerSeen(*p);
                                     return true;
                                 })
                                         : nullptr);
        return devices.get();
    }
    HotkeyService* Hotkeys() override {
        const WaylandHotkeyKind* kind = HotkeyKind();
        if (!kind) {
            static NoHotkeys none;
            return &none;
        }
        if (!hotkeys_) hotkeys_ = kind->make();
        return hotkeys_;
    }
    EventKeyReader KeyReader() const override { return &WaylandKeyOfEvent; }
    InputGrabFactory GrabFactory() const override { return &CreateWaylandInputGrab; }
    WindowActivator Activator() const override { return &WaylandActivateWindowForUser; }

    // Qt 6.4's Wayland platform can hang for good in its teardown (its
    // event thread waits on the display for a read that never comes), seen
    // when a window is closed as a run ends: the process ends here instead,
    // its bindings removed, what it holds released.
    void Ending(int status) override {
        if (hotkeys_ && HotkeyKind()->ending) HotkeyKind()->ending(hotkeys_);
        ExitProcessNow(status);
    }

    // The chosen driver asks the desktop where it must (the portal); the
    // others answer at once.
    void StartSession(const SessionRequest& request,
                      std::function<void(const SessionStart&)> done) override {
        const WaylandDriverKind* kind = ProbedDesktop().driver;
        if (!kind || !kind->startSession) {
            done(SessionStart{true, QString(), false});
            return;
        }
        WaylandSessionRequest r;
        r.mayAsk = request.mayAsk;
        r.tokenFile = PortalTokenFile(request.settingsFolder).toStdString();
        kind->startSession(r, [done = std::move(done)](const WaylandSessionAnswer& a) {
            using Kind = WaylandSessionAnswer::Kind;
            if (a.kind == Kind::Started) WaylandInputSessionStarted();
            done(SessionStart{a.kind == Kind::Started, QString::fromStdString(a.text),
                              a.kind == Kind::NotGiven || a.kind == Kind::Withdrawn});
        });
    }

  private:
    HotkeyService* hotkeys_ = nullptr;  // used up to the process's end
};

}  // namespace

Backend& WaylandBackend() {
    static WaylandBackendImpl* backend = new WaylandBackendImpl;  // used up to the process's end
    return *backend;
}

bool WaylandTakesStart(int* argc, char** argv) {
    const std::string wish = TakeBackendWish(argc, argv);
    if (!wish.empty() && wish != "x11" && wish != "wayland")
        std::fprintf(stderr, "unknown backend \"%s\" (x11 or wayland): chosen by the desktop\n",
                     wish.c_str());
    // The desktop is looked at only when the choice depends on it.
    WaylandDesktop none;
    const WaylandDesktop& d = wish == "x11" ? none : ProbedDesktop();
    const char* x = getenv("DISPLAY");
    return PickBackend(wish, d, x && *x) == BackendPick::Wayland;
}
