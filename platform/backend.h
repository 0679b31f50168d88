#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "platform/input_grab.h"
#include "platform/keys.h"
#include "platform/window_activation.h"

class HotkeyService;
class InputHooks;
class InputSeam;

// What a backend can do on the desktop it serves, for the programs to offer
// only what works there.
struct CapabilitySet {
    bool canCapture = false;         // hooks see every input event of the desktop (recording)
    bool canReadCursor = false;      // the pointer's place can be read at any time
    bool canConsumeHotkeys = false;  // a hotkey pressed does not also reach the focused program
    bool needsConsent = false;       // the desktop asks the user before input is injected
    // Why the hooks cannot see the desktop's input, in words for the user;
    // empty when they can.
    QString captureMissing;
    // What the window tells about the hotkeys (that the key also reaches the
    // window in front); empty: nothing to tell.
    QString hotkeysNote;
    // What the user is told before recording (where it starts when the
    // pointer's place cannot be read); empty: nothing to tell.
    QString recordingNote;
};

// What a program needs of the desktop, for the display check to tell what is
// missing in words naming the program: its name, what it does in words that
// complete "cannot open the display ... to %1" ("click", "record and repeat
// input"), and whether it captures input besides injecting it.
struct DisplayNeeds {
    QString programName;
    QString action;
    bool capture = false;
};

// What the display check found before Qt starts: whether there is a display
// at all (Qt would abort without one), and what is missing for the program's
// needs (empty when nothing is).
struct DisplayStatus {
    bool opened = false;
    QString missingText;
};

// What a session start is asked with: whether the desktop may show the user
// its dialog (false for a command-line run: nobody may be there to answer
// it), and the program's settings folder, where a desktop's token of the
// user's yes is kept.
struct SessionRequest {
    bool mayAsk = true;
    QString settingsFolder;
};

// The answer to a session start: ok, or why the desktop refused (in words
// for the user). permissionMissing: the desktop's permission to inject was
// never given or was withdrawn, and the start could not ask for it.
struct SessionStart {
    bool ok = false;
    QString refusal;
    bool permissionMissing = false;
};

// One desktop kind's platform services, all together: a program installs
// exactly one at the start of its main (StartBackend in
// platform/backends/backend_choice.h) and the plain functions of the seams
// (Input(), Hooks(), RegisterHotKey, CreateInputGrab, KeyOfEvent,
// ActivateWindowForUser) then reach its services. Tests replace one service
// at a time through the seams' own setters (SetInput, SetHooks, ...).
class Backend {
  public:
    virtual ~Backend() = default;

    // Its name as the command line chooses it ("x11").
    virtual QString Name() const = 0;
    virtual CapabilitySet Capabilities() const = 0;
    // The Qt platform plugin the windows must use to live on the same
    // desktop as the injection and the hotkeys.
    virtual QByteArray QtPlatform() const = 0;

    // Once, first thing in main, before any thread.
    virtual void Prepare() {}
    // What the backend does as it is installed besides routing the seams
    // (a hook into Qt's start, say).
    virtual void Installed() {}
    // Looks at the desktop before Qt opens it.
    virtual DisplayStatus CheckDisplay(const DisplayNeeds& needs) = 0;
    // Starts the guard that releases what the injection holds when the
    // process ends in any way; before any thread and with no connection to
    // the desktop open. False when only the in-process release is in place.
    virtual bool GuardHeldInput() = 0;
    // Lets go of what injected input left down on the desktop (for a
    // process other than the one that injected it: the crash report).
    virtual void ReleaseHeldInputOnDesktop() = 0;

    // The services. The seam and the hooks are made on first use, on the
    // thread that first uses them.
    virtual InputSeam* CreateInput() = 0;
    virtual InputHooks* CreateHooks() = 0;
    virtual HotkeyService* Hotkeys() = 0;
    virtual EventKeyReader KeyReader() const = 0;
    virtual InputGrabFactory GrabFactory() const = 0;
    virtual WindowActivator Activator() const = 0;

    // The program is about to end with status, its windows gone and its
    // application object still there. A backend whose window system cannot
    // be torn down safely ends the process here (on Wayland, Qt 6.4's
    // platform can hang in its teardown).
    virtual void Ending(int status) { (void)status; }

    // Asks the desktop for leave to inject and capture, and tells done with
    // the answer, on the calling thread from its event loop or at once.
    // Backends whose desktop asks nobody answer at once.
    virtual void StartSession(const SessionRequest& request,
                              std::function<void(const SessionStart&)> done) = 0;
};

// The session start a program makes before every run (never in the middle
// of one): the installed backend's StartSession, or a test's stand-in put
// in its place. StartSessionAndWait waits for the answer in a local event
// loop.
using SessionStarter =
    std::function<void(const SessionRequest&, std::function<void(const SessionStart&)>)>;
SessionStarter SetSessionStarter(SessionStarter starter);
SessionStart StartSessionAndWait(const SessionRequest& request);

// Routes every seam to the backend's services and keeps it as the
// process's backend. Once per process, before any service is used.
void InstallBackend(Backend& backend);

// Names the backend's Qt platform to Qt unless the environment names one
// already; before the application object is made.
void UseBackendQtPlatform(const Backend& backend);

// The installed backend; ends the process when none is (a programming
// error).
Backend& CurrentBackend();
bool BackendInstalled();
