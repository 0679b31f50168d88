#include "apps/orrindel/crash_report_run.h"
#include "apps/orrindel/orrindel_identity.h"
#include "frames/recorder/record_text_command.h"
#include "frames/recorder/recorder_main.h"
#include "frames/shell/program_start.h"
#include "platform/backends/backend_check.h"
#include "platform/backends/backend_choice.h"
#include "platform/crash_guard.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    // A fault during a repeat run is shown by a copy of this program in
    // report mode; the copy that faulted waits for it.
    if (IsCrashReportRun(argc, argv)) return RunCrashReport(argc, argv, ChooseBackend(argc, argv));
    EnableCrashReports();
    if (const std::optional<int> status = RunRecordTextArguments(argc, argv, OrrindelIdentity()))
        return *status;
    if (const std::optional<int> status =
            HandleCheckArgument(argc, argv, kOrrindelInfo.name, true, StartStatus::NoInputSupport))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kOrrindelInfo))
        return *status;
    const RecorderIdentity& identity = OrrindelIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    SetDesktopLine(DesktopWindowLine(true));
    return RunRecorderProgram(argc, argv, identity, display);
}
