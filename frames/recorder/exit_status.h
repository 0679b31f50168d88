#pragma once

#include <QString>

#include "frames/shell/program_start.h"
#include "platform/crash_guard.h"
#include "ui/message_box.h"

class QWidget;

// The exit statuses of a recorder program, for schedulers that start it with
// a command line and read how the run went. Every failure has its own status,
// and its message goes to standard error as well as into its box. Fennick and
// Sapphel end with the same numbers where they have the same failure. The
// --help texts (platform/program_info.cpp, checked against this table by a
// test), the man pages, the help pages and the README list them as one
// table; keep them in step.
namespace ExitStatus {
constexpr int Finished = 0;  // the run ended as asked, or the window was closed
constexpr int NoDisplay = StartStatus::NoDisplay;  // no X server or Wayland compositor
// the X server lacks the XTEST or RECORD extension; the Wayland compositor a way to inject
constexpr int NoInputSupport = StartStatus::NoInputSupport;
constexpr int InvalidArguments = 3;  // an unknown option, or "<" without ">"
constexpr int RecordNotLoaded = 4;   // the record file is missing, unreadable or damaged
constexpr int RecordEmpty = 5;       // the record holds no events
constexpr int AnotherCopy = 6;       // another copy runs: this start did nothing
// the lock's folder is not the user's private one
constexpr int NoPrivateFolder = StartStatus::NoPrivateFolder;
constexpr int TextNotConverted = 8;  // --import or --export failed: nothing was written
// the desktop's permission to inject was never given or was withdrawn
constexpr int NoPermission = StartStatus::NoPermission;
constexpr int Hangup = 129;       // SIGHUP (a closed terminal) ended the run
constexpr int Interrupted = 130;  // SIGINT (Ctrl + C) ended the run
constexpr int Terminated = 143;   // SIGTERM (a logout, kill) ended the run
// 128 + the signal, as a shell reports a process ended by it.
constexpr int OfQuitSignal(int signal) {
    return signal == 1 ? Hangup : signal == 2 ? Interrupted : Terminated;
}
constexpr int Crashed = kCrashExitStatus;  // a fault ended a repeat run, after its report
constexpr int UserStopped = 254;           // the user stopped the run (-2 in 8 bits)
}  // namespace ExitStatus

struct ExitStatusEntry {
    int status;
    const char* meaning;
};

// The statuses with one line each, in the order --help shows them.
inline constexpr ExitStatusEntry kExitStatuses[] = {
    {ExitStatus::Finished, "the run ended as asked, or the program was closed"},
    {ExitStatus::NoDisplay, "no display could be opened (the X server, or the Wayland compositor)"},
    {ExitStatus::NoInputSupport,
     "the desktop lacks what the program needs (the X server XTEST or RECORD, the Wayland "
     "compositor a way to inject input)"},
    {ExitStatus::InvalidArguments, "invalid arguments: an unknown option, or \"<\" without \">\""},
    {ExitStatus::RecordNotLoaded, "the record file could not be loaded"},
    {ExitStatus::RecordEmpty, "the record file holds no events"},
    {ExitStatus::AnotherCopy, "another copy is running; nothing was repeated"},
    {ExitStatus::NoPrivateFolder,
     "the folder of the single-instance lock is not private to the user; nothing was run"},
    {ExitStatus::Hangup, "SIGHUP ended a command-line run (its terminal closed)"},
    {ExitStatus::Interrupted, "SIGINT ended a command-line run (Ctrl + C)"},
    {ExitStatus::Terminated, "SIGTERM ended a command-line run (a logout, kill)"},
    {ExitStatus::TextNotConverted, "--import or --export failed; nothing was written"},
    {ExitStatus::NoPermission,
     "the desktop's permission to control the keyboard and mouse was never given or was "
     "withdrawn; nothing was repeated"},
    {ExitStatus::Crashed, "a fault ended a repeat run; the error report was shown"},
    {ExitStatus::UserStopped, "the user stopped the run (stop hotkey, Stop, or a hand move)"},
};

// The status the program ends with: Finished until a failure of the
// command-line start sets another. The first failure stays.
int ProgramExitStatus();
void SetProgramExitStatus(int status);
// Back to Finished (tests).
void ResetProgramExitStatus();

// A failure of a command-line start: its text goes to standard error and the
// program will end with status. Nobody may be there to answer a box, so the
// caller goes on to its end at once: the box is shown by a copy of the
// program and closes by itself (ShowNoticeWithoutWaiting).
void ReportStartFailure(QWidget* parent, const QString& text, int status,
                        MbIcon icon = MbIcon::None);
