#include "frames/recorder/recorder_main.h"

#include "frames/recorder/command_line.h"

#include <QApplication>

#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_app.h"
#include "platform/backend.h"
#include "resources/resources.h"
#include "ui/message_box.h"

DisplayNeeds RecorderDisplayNeeds(const QString& programName) {
    return DisplayNeeds{programName, QStringLiteral("record and repeat input"), true};
}

int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display) {
    SetRecorderIdentity(identity);
    // Qt itself would abort without a display.
    if (!display.opened) {
        WriteToStandardError(display.missingText);
        return ExitStatus::NoDisplay;
    }

    QApplication app(argc, argv);
    SetProgramArguments(argc, argv);
    // A copy showing the box of a start that has already ended.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (IsNoticeRun(arguments)) return RunNotice(arguments);
    // Window titles stand as each window gives them: no display name for Qt
    // to append; message boxes take the program's name as their caption.
    SetDefaultMessageBoxCaption(Identity().programName);
    InitVelquinResources();
    if (!display.missingText.isEmpty()) {
        WriteToStandardError(display.missingText);
        ShowNoticeWithoutWaiting(display.missingText);
        return ExitStatus::NoInputSupport;
    }

    {
        RecorderApp theApp;
        theApp.InitInstance();
    }
    if (BackendInstalled()) CurrentBackend().Ending(ProgramExitStatus());
    return ProgramExitStatus();
}
