#pragma once

#include <QString>
#include <QStringList>

#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_start.h"

// What a recorder's main found of the display before Qt opens it
// (StartBackend): whether there is one at all, and what is missing for
// recording and repeating.
using RecorderDisplay = ProgramDisplay;

// What a recorder needs of the display: capture and injection.
DisplayNeeds RecorderDisplayNeeds(const QString& programName);

// The whole life of a recorder program after its backend was installed:
// sets the identity and runs the shell's start-up (RunProgram) with the
// application object. Returns the process's exit code.
int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display);
