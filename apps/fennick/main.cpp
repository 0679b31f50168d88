#include <memory>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/process_setup.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_extensions.h"
#include "platform/x11/x11_input_watch.h"

namespace {

// Fennick only injects: the display must be there and have XTEST.
AutoInputDisplay CheckDisplay() {
    const XInputSupport support = CheckXInputSupport();
    AutoInputDisplay display;
    display.opened = support.displayOpened;
    if (!support.displayOpened) {
        display.missingText = QStringLiteral(
                                  "Fennick cannot open the X display \"%1\". It needs an X11 "
                                  "session (or Xwayland) to click.")
                                  .arg(support.displayName);
    } else if (support.missing.contains(QStringLiteral("XTEST"))) {
        display.missingText = QStringLiteral(
            "Fennick cannot click on this display: the X server lacks the XTEST extension, "
            "which injects input.");
    }
    return display;
}

}  // namespace

int main(int argc, char** argv) {
    if (HandleInfoArguments(argc, argv, kFennickInfo)) return 0;
    PrepareProcess();
    InitX11Threads();
    InstallX11Backend();
    // Forks: before the first thread and the first X connection.
    GuardHeldInput();
    // Checked before Qt opens the display, which would abort without one.
    return RunAutoInputProgram(argc, argv, FennickIdentity(), CheckDisplay(),
                               [] { return std::make_unique<ClickerWindow>(); });
}
