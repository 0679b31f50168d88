#include <QDir>
#include <QMetaObject>

#include "frames/recorder/command_line.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "ui/message_box.h"

bool ProcessCommandLine(RecorderWindow* dlg, const QString& text) {
    dlg->CmdLine().stayOpen = false;
    const ParsedCommandLine parsed = ParseCommandLine(text);
    if (!parsed.valid) {
        // Nothing to run: the program ends at once with the status, as a
        // scheduler's start must not wait for someone to close a window.
        ReportStartFailure(dlg, "Invalid arguments: " + text, ExitStatus::InvalidArguments);
        return false;
    }
    dlg->CmdLine().stayOpen = parsed.stayOpen;

    if (parsed.count) dlg->SetRepeatCount(*parsed.count);
    if (parsed.duration) dlg->SetDuration(*parsed.duration, *parsed.durationUnit);
    if (parsed.delay) dlg->SetDelay((*parsed.delay)[0], (*parsed.delay)[1], (*parsed.delay)[2]);
    if (parsed.speed) dlg->SetSpeed(*parsed.speed);
    if (parsed.mode) dlg->SetRepeatMode(*parsed.mode);

    // Neither on the screen nor in the task bar, for the rest of the run.
    if (!dlg->CmdLine().stayOpen) dlg->SetInvisible(true);

    // A relative record path is taken from the current folder.
    dlg->ShowRecordInLibrary(LongRecordPath(parsed.path, QDir::currentPath()));

    dlg->CmdLine().commandLineRun = true;
    // Runs once the window's modal loop has started, like a click on Repeat.
    QMetaObject::invokeMethod(
        dlg, [dlg] { dlg->OnCommand(MainCmd::Repeat); }, Qt::QueuedConnection);
    return true;
}

void ProcessRecordPathCommandLine(RecorderWindow* dlg, const QString& text) {
    dlg->ShowRecordInLibrary(LongRecordPath(text, QDir::currentPath()));
    QMetaObject::invokeMethod(
        dlg, [dlg] { dlg->OnCommand(MainCmd::Repeat); }, Qt::QueuedConnection);
}

bool InitMainWindow(RecorderWindow* dlg, const QString& commandLine) {
    if (commandLine.isEmpty()) {
        dlg->InitDialog();
        return true;
    }
    if (!Identity().commandLineOptions) {
        ProcessRecordPathCommandLine(dlg, commandLine);
        dlg->FinishInit();
        return true;
    }
    if (!ProcessCommandLine(dlg, commandLine)) return false;
    dlg->FinishInit();
    return true;
}
