#include "frames/shell/program_start.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "platform/backend.h"
#include "resources/resources.h"

DisplayNeeds ProgramDisplayNeeds(const ProgramIdentity& identity) {
    return DisplayNeeds{identity.programName, identity.displayAction, identity.capturesInput};
}

namespace {
QString& DesktopLineText() {
    static QString line;
    return line;
}
}  // namespace

void SetDesktopLine(const QString& line) {
    DesktopLineText() = line;
}

const QString& DesktopLine() {
    return DesktopLineText();
}

void WriteToStandardError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void TellStartFailure(StartNotices notices, const QString& text, MbIcon icon) {
    WriteToStandardError(text);
    if (notices == StartNotices::ByCopy)
        ShowNoticeWithoutWaiting(text, icon);
    else
        ShowClosingMessageBox(nullptr, text, kUnattendedBoxMs, icon);
}

int RunProgram(int argc, char** argv, const ProgramIdentity& identity, const DisplayStatus& display,
               StartNotices notices, const std::function<int()>& run) {
    // Qt itself would abort without a display.
    if (!display.opened) {
        WriteToStandardError(display.missingText);
        return StartStatus::NoDisplay;
    }
    QApplication app(argc, argv);
    // The backend has the last word before Qt is torn down.
    auto end = [](int status) {
        if (BackendInstalled()) CurrentBackend().Ending(status);
        return status;
    };
    if (notices == StartNotices::ByCopy) {
        // A copy showing the box of a start that has already ended.
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        if (IsNoticeRun(arguments)) return end(RunNotice(arguments));
    }
    // Window titles stand as each window gives them: no display name for Qt
    // to append; message boxes take the program's name as their caption.
    SetDefaultMessageBoxCaption(identity.programName);
    InitVelquinResources();
    if (!display.missingText.isEmpty()) {
        TellStartFailure(notices, display.missingText);
        return end(StartStatus::NoInputSupport);
    }
    return end(run());
}
