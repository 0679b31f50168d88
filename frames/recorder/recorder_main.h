#pragma once

#include <QString>
#include <QStringList>

#include "frames/recorder/recorder_identity.h"

// What a recorder's main found of the X display before Qt opens it: whether
// there is one at all, and what is missing for recording and repeating.
struct RecorderDisplay {
    bool opened = false;
    QString missingText;  // empty when the display has everything needed
};

// The display as the backend found it (opened, $DISPLAY, the missing
// extensions among XTEST and RECORD), in words naming the program.
RecorderDisplay DescribeRecorderDisplay(const QString& programName, bool opened,
                                        const QString& displayName, const QStringList& missing);

// The whole life of a recorder program after its backend was installed:
// sets the identity, starts Qt on the X display, tells what the display
// lacks (on standard error, and in a box once Qt runs) and runs the
// application object. Returns the process's exit code.
int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display);
