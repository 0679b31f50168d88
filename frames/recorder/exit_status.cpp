#include "frames/recorder/exit_status.h"

#include <cstdio>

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

void WriteToStandardError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ReportStartFailure(QWidget*, const QString& text, int status, MbIcon icon) {
    SetProgramExitStatus(status);
    WriteToStandardError(text);
    ShowNoticeWithoutWaiting(text, icon);
}
