#include "frames/recorder/recorder_main.h"

#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_identity.h"

#include <QApplication>

#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_app.h"
#include "resources/resources.h"
#include "ui/message_box.h"

RecorderDisplay DescribeRecorderDisplay(const QString& programName, bool opened,
                                        const QString& displayName, const QStringList& missing) {
    RecorderDisplay display;
    display.opened = opened;
    if (!opened) {
        display.missingText = QStringLiteral(
                                  "%1 cannot open the X display \"%2\". It needs an X11 "
                                  "session (or Xwayland) to record and repeat input.")
                                  .arg(programName, displayName);
    } else if (!missing.isEmpty()) {
        display.missingText = QStringLiteral(
                                  "%1 cannot record and repeat input on this display: the X server "
                                  "lacks the %2 extension%3 (%4).")
                                  .arg(programName, missing.join(QStringLiteral(" and ")),
                                       missing.size() > 1 ? QStringLiteral("s") : QString(),
                                       QStringLiteral("XTEST injects input, RECORD captures it"));
    }
    return display;
}

int RunRecorderProgram(int argc, char** argv, const RecorderIdentity& identity,
                       const RecorderDisplay& display) {
    SetRecorderIdentity(identity);
    // Qt itself would abort without a display.
    if (!display.opened) {
        WriteToStandardError(display.missingText);
        return ExitStatus::NoDisplay;
    }

    // Windows, hotkeys, capture and injection all live on the X display,
    // also in a Wayland session (through Xwayland).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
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

    RecorderApp theApp;
    theApp.InitInstance();
    return ProgramExitStatus();
}
