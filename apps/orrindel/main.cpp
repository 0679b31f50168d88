#include "apps/orrindel/crash_report_run.h"
#include "apps/orrindel/orrindel_identity.h"
#include "frames/recorder/recorder_main.h"
#include "platform/crash_guard.h"
#include "platform/process_setup.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "platform/x11/x11_held_input.h"
#include "platform/x11/x11_input_watch.h"

int main(int argc, char** argv) {
    // A fault during a repeat run is shown by a copy of this program in
    // report mode; the copy that faulted waits for it.
    if (IsCrashReportRun(argc, argv)) return RunCrashReport(argc, argv, &ReleaseHeldInputX11);
    EnableCrashReports();
    if (HandleInfoArguments(argc, argv, kOrrindelInfo)) return 0;
    PrepareProcess();
    InitX11Threads();
    InstallX11Backend();
    // Checked before Qt opens the display, which would abort without one;
    // its connection is closed again before the fork below.
    const XInputSupport support = CheckXInputSupport();
    // Forks: before the first thread, with no X connection open. (A fork
    // before the check would slow the check's connection: the memory the
    // program then writes is still shared with the forked process.)
    GuardHeldInput();
    const RecorderIdentity& identity = OrrindelIdentity();
    return RunRecorderProgram(argc, argv, identity,
                              DescribeRecorderDisplay(identity.programName, support.displayOpened,
                                                      support.displayName, support.missing));
}
