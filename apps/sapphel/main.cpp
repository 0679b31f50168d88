#include <memory>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "frames/shell/program_start.h"
#include "platform/backends/backend_check.h"
#include "platform/backends/backend_choice.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status =
            HandleCheckArgument(argc, argv, kSapphelInfo.name, false, StartStatus::NoInputSupport))
        return *status;
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kSapphelInfo))
        return *status;
    const AutoInputIdentity& identity = SapphelIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    SetDesktopLine(DesktopWindowLine(false));
    return RunAutoInputProgram(argc, argv, identity, display,
                               [] { return std::make_unique<PresserWindow>(); });
}
