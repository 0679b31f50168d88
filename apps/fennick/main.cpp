#include <memory>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kFennickInfo))
        return *status;
    const XInputSupport support = StartX11Program();
    const AutoInputIdentity& identity = FennickIdentity();
    return RunAutoInputProgram(
        argc, argv, identity,
        DescribeAutoInputDisplay(identity.programName, QStringLiteral("click"),
                                 support.displayOpened, support.displayName, support.missing),
        [] { return std::make_unique<ClickerWindow>(); });
}
