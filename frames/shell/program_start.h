#pragma once

#include <QString>

#include <functional>

#include "frames/shell/program_identity.h"
#include "platform/backend.h"
#include "ui/message_box.h"

// The exit statuses of a start that never reached the program's window, the
// same for the four programs (the recorders' whole table:
// frames/recorder/exit_status.h).
namespace StartStatus {
constexpr int NoDisplay = 1;        // no display could be opened
constexpr int NoInputSupport = 2;   // the display lacks what the program needs to inject or capture
constexpr int NoPrivateFolder = 7;  // the lock's folder is not the user's private one
// a command-line run the desktop's permission to inject was never given or
// was withdrawn for: nothing was run
constexpr int NoPermission = 9;
}  // namespace StartStatus

// How a program shows what stopped its start, besides standard error: in a
// box closing by itself after kUnattendedBoxMs.
enum class StartNotices {
    // This process shows the box and ends when it closes.
    Waiting,
    // A copy of the program shows it (ShowNoticeWithoutWaiting), so this
    // one ends at once: a scheduler that started it gets its exit status
    // without waiting for the box. The program answers such copies
    // (RunProgram does).
    ByCopy,
};

// The line the program's window shows about this desktop (what is missing
// and its fix; where hotkeys are read from the input devices, that the key
// also reaches the window in front). Set by main once its backend is
// installed; empty: the window shows no such line.
void SetDesktopLine(const QString& line);
const QString& DesktopLine();

// Writes text and a line break to standard error, in the locale's encoding.
void WriteToStandardError(const QString& text);

// A failure of the start: on standard error, and in the program's box.
void TellStartFailure(StartNotices notices, const QString& text, MbIcon icon = MbIcon::None);

// What the program needs of the display, as its identity says, for the
// backend's display check (StartBackend).
DisplayNeeds ProgramDisplayNeeds(const ProgramIdentity& identity);

// The whole life of a program once its backend is installed and its display
// checked (display: what StartBackend found): without a display it says why on standard error and
// returns StartStatus::NoDisplay (Qt would abort); else it starts Qt, answers a copy started to
// show a notice (ByCopy), names message boxes after the program, loads the compiled-in resources,
// tells what the display lacks (returning StartStatus::NoInputSupport), or runs the program: run's
// result is the process's exit code.
int RunProgram(int argc, char** argv, const ProgramIdentity& identity, const DisplayStatus& display,
               StartNotices notices, const std::function<int()>& run);
