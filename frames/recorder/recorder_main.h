#pragma once

#include "frames/recorder/recorder_identity.h"
#include "frames/shell/program_start.h"

// The whole life of a recorder program after its backend was installed:
// sets the identity and runs the shell's start-up (RunProgram) with the
// application object. Returns the process's exit code.
int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const DisplayStatus& display);
