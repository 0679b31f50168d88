#include "apps/corvane/corvane_identity.h"
#include "frames/recorder/record_text_command.h"
#include "frames/recorder/recorder_main.h"
#include "platform/backends/backend_choice.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = RunRecordTextArguments(argc, argv, CorvaneIdentity()))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kCorvaneInfo))
        return *status;
    const RecorderIdentity& identity = CorvaneIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    return RunRecorderProgram(argc, argv, identity, display);
}
