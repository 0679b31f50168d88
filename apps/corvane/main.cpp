#include "apps/corvane/corvane_identity.h"
#include "frames/recorder/recorder_main.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"

int main(int argc, char** argv) {
    if (HandleInfoArguments(argc, argv, kCorvaneInfo)) return 0;
    InitX11Threads();
    InstallX11Backend();
    // Checked before Qt opens the display, which would abort without one.
    const XInputSupport support = CheckXInputSupport();
    const RecorderIdentity& identity = CorvaneIdentity();
    return RunRecorderProgram(argc, argv, identity,
                              DescribeRecorderDisplay(identity.programName, support.displayOpened,
                                                      support.displayName, support.missing));
}
