#include "frames/recorder/recorder_main.h"

#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_identity.h"

#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_app.h"
#include "frames/shell/program_start.h"

int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const DisplayStatus& display) {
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
