#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/wayland_driver.h"

// The desktop's leave to inject input where the compositor grants it only
// through the desktop portal (GNOME's mutter; KDE's portal too): one
// RemoteDesktop session of the portal per process, with keyboard and pointer
// and a ScreenCast of the monitors on the same session (absolute pointer
// positions are given on a monitor's stream). The user confirms once in the
// desktop's dialog; the portal's restore token, kept in a file readable by
// the user alone, lets later starts go without asking. A start that must not
// ask (a command-line run nobody may be there for) ends at once when no
// token was ever given, and gives up when the portal shows its dialog after
// all (a token withdrawn or forgotten).

// One monitor's stream: its PipeWire node and the monitor's place in the
// compositor's layout.
struct PortalStream {
    unsigned node = 0;
    QRect area;
};

// A started session, shared by every thread that injects through it. The
// D-Bus connection is the one that opened the session: the portal accepts
// the session's calls from it alone.
struct PortalGrant {
    QDBusConnection bus{QString()};
    QString handle;        // the session's object path
    unsigned devices = 0;  // 1 keyboard, 2 pointer
    std::vector<PortalStream> streams;
};

// How a start ended: the Wayland drivers' answer to a session start.
using PortalOutcome = WaylandSessionAnswer::Kind;

struct PortalStartResult {
    PortalOutcome outcome = PortalOutcome::Failed;
    int asks = 0;     // starts made without a token, each shown the dialog
    QString message;  // for the user, when not started
};

struct PortalStartOptions {
    // Where the restore token is kept (a file of the user's settings
    // folder); empty: no token is read or kept.
    QString tokenFile;
    // False for a start nobody may be there to answer: it ends at once
    // without a token, and gives up when the portal has not answered within
    // answerWaitMs (it shows its dialog then).
    bool mayAsk = true;
    int answerWaitMs = 800;
};

// Starts the process's session on bus (the user's session bus in a
// program). done is called once, on the calling thread from its event loop,
// with the outcome; a session already started is closed first. With a
// stored token the portal is asked to restore the permission; when it
// refuses the token, the start asks the user again, once (mayAsk only).
void StartPortalSession(const QDBusConnection& bus, const PortalStartOptions& options,
                        std::function<void(const PortalStartResult&)> done);

// The same, waiting in a local event loop; for callers without one.
PortalStartResult StartPortalSessionAndWait(const QDBusConnection& bus,
                                            const PortalStartOptions& options);

// The session started last, nullptr before one has started or once it has
// closed (the user withdrew it, the portal ended, ClosePortalSession).
std::shared_ptr<const PortalGrant> CurrentPortalSession();

// Closes the process's session.
void ClosePortalSession();

// Where a program keeps the desktop's token, in its settings folder.
QString PortalTokenFile(const QString& settingsFolder);

// What can be told of the portal without asking the user anything, for a
// program's check: the interfaces the session bus serves (their properties
// only) and whether a token of the desktop's earlier yes is kept.
struct PortalFacts {
    bool busReached = false;
    QString busError;                   // why not, when not reached
    unsigned remoteDesktopVersion = 0;  // 0: RemoteDesktop not served
    unsigned deviceTypes = 0;           // RemoteDesktop's AvailableDeviceTypes
    unsigned screenCastVersion = 0;     // 0: ScreenCast not served
    unsigned cursorModes = 0;           // ScreenCast's AvailableCursorModes
    unsigned globalShortcutsVersion = 0;
    bool tokenHeld = false;
    QString tokenFile;
    QDateTime tokenRenewed;  // the file's time: each start by the token renews it
};

// Reads the facts on bus (not asked when it is not connected) and the token
// in tokenFile.
PortalFacts ReadPortalFacts(const QDBusConnection& bus, const QString& tokenFile);

// The portal's device and cursor bits (AvailableDeviceTypes,
// AvailableCursorModes).
inline constexpr unsigned kPortalKeyboard = 1, kPortalPointer = 2;
inline constexpr unsigned kPortalCursorMetadata = 4;

// What the user reads about a start that must not ask: how to give the
// permission, in a line ("Start Fennick from its window once and allow ...").
QString PortalPermissionHelp(const QString& programName);
