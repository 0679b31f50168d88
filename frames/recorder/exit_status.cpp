#include "frames/recorder/exit_status.h"

namespace {
int g_status = ExitStatus::Finished;
}  // namespace

int ProgramExitStatus() {
    return g_status;
}

void SetProgramExitStatus(int status) {
    if (g_status == ExitStatus::Finished) g_status = status;
}

void ResetProgramExitStatus() {
    g_status = ExitStatus::Finished;
}

void ReportStartFailure(QWidget*, const QString& text, int status, MbIcon icon) {
    SetProgramExitStatus(status);
    TellStartFailure(StartNotices::ByCopy, text, icon);
}
