#include <memory>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/process_setup.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "platform/x11/x11_input_watch.h"

int main(int argc, char** argv) {
    if (HandleInfoArguments(argc, argv, kFennickInfo)) return 0;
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
    const AutoInputIdentity& identity = FennickIdentity();
    return RunAutoInputProgram(
        argc, argv, identity,
        DescribeAutoInputDisplay(identity.programName, QStringLiteral("click"),
                                 support.displayOpened, support.displayName, support.missing),
        [] { return std::make_unique<ClickerWindow>(); });
}
