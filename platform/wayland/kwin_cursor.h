#pragma once

#include <QDBusConnection>
#include <QPoint>

#include <optional>

// The pointer's place on KDE Plasma, asked of KWin. Wayland tells no client
// where the pointer is, but KWin runs the scripts a program of the user
// loads over the session bus (org.kde.kwin.Scripting), with no dialog: the
// script reads workspace.cursorPos and calls back with it, as kdotool does.
// Each read loads a script, runs it and unloads it, some milliseconds: for
// a recording's anchor, not for every event of a replay.
class KWinCursor {
  public:
    // Whether the session bus has KWin's scripting.
    static bool Offered(const QDBusConnection& bus);

    // The place in layout coordinates; false when KWin did not answer
    // within timeoutMs. Any thread; the application object must exist.
    // bus: the session bus when none is given.
    static bool Read(QPoint* at, int timeoutMs = 1000,
                     std::optional<QDBusConnection> bus = std::nullopt);
};
