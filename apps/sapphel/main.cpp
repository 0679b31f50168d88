#include <memory>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/process_setup.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "platform/x11/x11_input_watch.h"

int main(int argc, char** argv) {
    if (HandleInfoArguments(argc, argv, kSapphelInfo)) return 0;
    PrepareProcess();
    InitX11Threads();
    InstallX11Backend();
    // Forks: before the first thread and the first X connection.
    GuardHeldInput();
    // Checked before Qt opens the display, which would abort without one.
    const XInputSupport support = CheckXInputSupport();
    const AutoInputIdentity& identity = SapphelIdentity();
    return RunAutoInputProgram(
        argc, argv, identity,
        DescribeAutoInputDisplay(identity.programName, QStringLiteral("press keys"),
                                 support.displayOpened, support.displayName, support.missing),
        [] { return std::make_unique<PresserWindow>(); });
}
