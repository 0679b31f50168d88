#include "frames/recorder/recorder_main.h"

#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_identity.h"

#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_app.h"
#include "frames/shell/program_start.h"

RecorderDisplay DescribeRecorderDisplay(const QString& programName, bool opened,
                                        const QString& displayName, const QStringList& missing) {
    RecorderDisplay display{};
    display.opened = opened;
    if (!opened) {
        display.missingText = QStringLiteral(
                                  "%1 cannot open the X display \"%2\". It needs an X11 "
                                  "session (or Xwayland) to record and repeat input.")
                                  .arg(programName, displayName);
    } else if (!missing.isEmpty()) {
        display.missingText = QStringLiteral(
                                  "%1 cannot record and repeat input on this display: the X server "
                                  "lacks the %2 extension%3 (%4).")
                                  .arg(programName, missing.join(QStringLiteral(" and ")),
                                       missing.size() > 1 ? QStringLiteral("s") : QString(),
                                       QStringLiteral("XTEST injects input, RECORD captures it"));
    }
    return display;
}

int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display) {
    SetRecorderIdentity(identity);
    // A recorder's start may have nobody to answer (a scheduler's): its
    // failures are shown by a copy of the program while it ends at once.
    return RunProgram(argc, argv, identity, display, StartNotices::ByCopy, [argc, argv] {
        SetProgramArguments(argc, argv);
        RecorderApp theApp;
        theApp.InitInstance();
        return ProgramExitStatus();
    });
}
