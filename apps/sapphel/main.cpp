#include <memory>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/program_info.h"
#include "platform/x11/x11_backend.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kSapphelInfo))
        return *status;
    const XInputSupport support = StartX11Program();
    const AutoInputIdentity& identity = SapphelIdentity();
    return RunAutoInputProgram(
        argc, argv, identity,
        DescribeAutoInputDisplay(identity.programName, QStringLiteral("press keys"),
                                 support.displayOpened, support.displayName, support.missing),
        [] { return std::make_unique<PresserWindow>(); });
}
