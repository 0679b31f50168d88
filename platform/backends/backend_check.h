#pragma once

#include <QString>

#include <optional>

// A program's --check: what each input backend can do on this desktop (the
// one the program would use first), what is missing and the one command that
// mends it, printed to standard output before any display is opened. The
// status is 0 when the program can do its work here (recording and
// repeating, or repeating alone for a program that does not record), else
// checkFailedStatus. None for any other command line.
std::optional<int> HandleCheckArgument(int argc, char** argv, const char* programName, bool records,
                                       int checkFailedStatus);

// The line a program's window shows about this desktop: what is missing and
// its fix (capability_check.h), the backend's note on its hotkeys (read from
// the input devices, they also reach the window in front) and, for a
// program that records, where recording starts when the pointer's place
// cannot be read; empty when there is nothing to tell. For the backend
// installed.
QString DesktopWindowLine(bool records);
