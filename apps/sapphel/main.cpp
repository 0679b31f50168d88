#include <memory>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/backends/backend_choice.h"
#include "platform/program_info.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = HandleInfoArguments(argc, argv, kSapphelInfo))
        return *status;
    const AutoInputIdentity& identity = SapphelIdentity();
    const DisplayStatus display = StartBackend(argc, argv, ProgramDisplayNeeds(identity));
    return RunAutoInputProgram(argc, argv, identity, display,
                               [] { return std::make_unique<PresserWindow>(); });
}
