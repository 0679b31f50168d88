#pragma once

#include <QString>
#include <QStringList>

#include "engine/record/recorder_identity.h"
#include "platform/backend.h"

// What a recorder's main found of the display before Qt opens it
// (StartBackend): whether there is one at all, and what is missing for
// recording and repeating.
using RecorderDisplay = DisplayStatus;

// What a recorder needs of the display: capture and injection.
DisplayNeeds RecorderDisplayNeeds(const QString& programName);

// The whole life of a recorder program after its backend was installed:
// sets the identity, starts Qt on the display, tells what the display
// lacks (on standard error, and in a box once Qt runs) and runs the
// application object. Returns the process's exit code.
int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display);
