#include <memory>

#include "apps/fennick/clicker_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "frames/shell/program_start.h"
#include "platform/backends/backend_check.h"
#include "platform/backends/backend_choice.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status =
            HandleCheckArgument(argc, argv, kFennickInfo.name, false, StartStatus::NoInputSupport))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kFennickInfo))
        return *status;
    const AutoInputIdentity& identity = FennickIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    SetDesktopLine(DesktopWindowLine(false));
    return RunAutoInputProgram(argc, argv, identity, display,
                               [] { return std::make_unique<ClickerWindow>(); });
}
