#pragma once

#include <QString>
#include <QStringList>

#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_start.h"

// What a recorder's main found of the X display before Qt opens it: whether
// there is one at all, and what is missing for recording and repeating.
using RecorderDisplay = ProgramDisplay;

// The display as the backend found it (opened, $DISPLAY, the missing
// extensions among XTEST and RECORD), in words naming the program.
RecorderDisplay DescribeRecorderDisplay(const QString& programName, bool opened,
                                        const QString& displayName, const QStringList& missing);

// The whole life of a recorder program after its backend was installed:
// sets the identity and runs the shell's start-up (RunProgram) with the
// application object. Returns the process's exit code.
int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display);
