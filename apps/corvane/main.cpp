#include "apps/corvane/corvane_identity.h"
#include "frames/recorder/record_text_command.h"
#include "frames/recorder/recorder_main.h"
#include "frames/shell/program_start.h"
#include "platform/backends/backend_check.h"
#include "platform/backends/backend_choice.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = RunRecordTextArguments(argc, argv, CorvaneIdentity()))
        return *status;
    if (const std::optional<int> status =
            HandleCheckArgument(argc, argv, kCorvaneInfo.name, true, StartStatus::NoInputSupport))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kCorvaneInfo))
        return *status;
    const RecorderIdentity& identity = CorvaneIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    SetDesktopLine(DesktopWindowLine(true));
    return RunRecorderProgram(argc, argv, identity, display);
}
