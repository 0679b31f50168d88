#include "apps/corvane/corvane_identity.h"
#include "frames/recorder/record_text_command.h"
#include "frames/recorder/recorder_main.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = RunRecordTextArguments(argc, argv, CorvaneIdentity()))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kCorvaneInfo))
        return *status;
    const XInputSupport support = StartX11Program();
    const RecorderIdentity& identity = CorvaneIdentity();
    return RunRecorderProgram(argc, argv, identity,
                              DescribeRecorderDisplay(identity.programName, support.displayOpened,
                                                      support.displayName, support.missing));
}
