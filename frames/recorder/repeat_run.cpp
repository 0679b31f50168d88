#include "frames/recorder/repeat_run.h"

#include <QApplication>
#include <QMetaObject>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <climits>

#include "engine/record/recorder_settings.h"
#include "engine/replay/repeat_rules.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/shutdown_dlg.h"
#include "frames/recorder/stop_tip_dlg.h"
#include "frames/recorder/vendor_site.h"
#include "platform/backend.h"
#include "platform/crash_guard.h"
#include "platform/process_exit.h"
#include "platform/virtual_keys.h"
#include "platform/wait.h"
#include "ui/message_box.h"

namespace {

// Clears the repeat guard on every way out of a run.
class GuardRelease {
  public:
    explicit GuardRelease(RunGuard& guard) : guard_(guard) {}
    ~GuardRelease() { guard_.Leave(); }

  private:
    RunGuard& guard_;
};

// The bar counts in int; records longer than 24 days stop at its end.
int BarValue(uint32_t ms) {
    return int(std::min<uint32_t>(ms, INT32_MAX));
}

void ShowMinimisedInactive(RecorderWindow* dlg) {
    const bool was = dlg->testAttribute(Qt::WA_ShowWithoutActivating);
    dlg->setAttribute(Qt::WA_ShowWithoutActivating, true);
    dlg->showMinimized();
    dlg->setAttribute(Qt::WA_ShowWithoutActivating, was);
}

// The virtual keys of a hotkey's key and modifiers (0 where none).
std::array<unsigned, 4> HotkeyKeys(const HotkeyValue& hk) {
    return {hk.vk, hk.mods & HotkeyMod::Shift ? Vk::Shift : 0u,
            hk.mods & HotkeyMod::Ctrl ? Vk::Control : 0u, hk.mods & HotkeyMod::Alt ? Vk::Alt : 0u};
}

}  // namespace

RepeatWindowHost::RepeatWindowHost(RecorderWindow* dlg) : dlg_(dlg) {}

RepeatWindowHost::~RepeatWindowHost() = default;

QString RepeatWindowHost::Text() {
    std::lock_guard lock(progressLock_);
    return progress_ ? progress_->StatusText() : QString();
}

void RepeatWindowHost::SetText(const QString& text) {
    std::lock_guard lock(progressLock_);
    if (progress_) progress_->SetStatusText(text);
}

// A run the command line asked for reports its failure to the scheduler too
// (standard error and the exit status); one the user started shows the box.
void RepeatWindowHost::TellFailure(RepeatFailure failure, const QString& text) {
    if (dlg_->CmdLine().commandLineRun) {
        ReportStartFailure(dlg_, text,
                           failure == RepeatFailure::RecordEmpty ? ExitStatus::RecordEmpty
                                                                 : ExitStatus::RecordNotLoaded);
    } else {
        ShowMessageBox(dlg_, text);
    }
}

// The main window closes once the box has been answered.
void RepeatWindowHost::CloseLater() {
    RecorderWindow* dlg = dlg_;
    QMetaObject::invokeMethod(
        dlg, [dlg] { dlg->close(); }, Qt::QueuedConnection);
}

// Hides the main window without ending its modal loop (hiding a dialog
// through QDialog would end exec(), and with it the program).
void RepeatWindowHost::HideForRun(bool minimise) {
    if (minimise) ShowMinimisedInactive(dlg_);
    dlg_->QWidget::setVisible(false);
}

// Shown unless the NoProgWnd option keeps it hidden.
void RepeatWindowHost::OpenProgress(RunFlags& flags, uint32_t totalMs) {
    auto progress = std::make_unique<CProgDlg>(flags, dlg_, dlg_->CmdLine().commandLineRun);
    progress->Present();
    progress->SetProgressRange(BarValue(totalMs));
    std::lock_guard lock(progressLock_);
    progress_ = std::move(progress);
}

void RepeatWindowHost::SetProgress(uint32_t ms) {
    if (progress_) progress_->SetProgressPos(BarValue(ms));
}

void RepeatWindowHost::CloseProgress() {
    std::unique_ptr<CProgDlg> progress;
    {
        std::lock_guard lock(progressLock_);
        progress = std::move(progress_);
    }
}

void RepeatWindowHost::Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What the round posted (a hotkey read from its socket) is served now,
    // not a wait later.
    QCoreApplication::sendPostedEvents();
}

void RepeatWindowHost::WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done) {
    ::WaitWithEvents(deadlineUs, done);
}

bool RepeatWindowHost::CloseRequested() {
    return dlg_->CloseRequested();
}

void RepeatWindowHost::ShowHandMoveNotice() {
    if (!UserCtrlTip()) return;
    CStopTipDlg notice(dlg_);
    notice.exec();
}

bool RepeatWindowHost::RunCountdown() {
    CShutdownDlg countdown(dlg_);
    return countdown.exec() == QDialog::Accepted;
}

void RepeatWindowHost::EndStoppedProgram() {
    dlg_->RepeatGuard().Leave();
    ExitProcessNow(kUserStoppedExitCode);
}

// Closes the main window at the end of an unattended run (the window ends
// its modal loop also while hidden, once the run is over).
void RepeatWindowHost::CloseWindow() {
    dlg_->RepeatGuard().Leave();
    dlg_->close();
}

void RepeatWindowHost::ShowAgain(bool activate) {
    if (!activate) {
        ShowMinimisedInactive(dlg_);
        return;
    }
    dlg_->setWindowState(dlg_->windowState() & ~Qt::WindowMinimized);
    dlg_->show();
    dlg_->raise();
    dlg_->activateWindow();
    if (QTreeWidget* list = dlg_->RecordList()) list->setFocus();
}

void RecorderWindow::StartRepeat() {
    RepeatWindowHost host(this);
    StartRepeat(host);
}

void RecorderWindow::StartRepeat(RepeatWindowHost& host) {
    // While a run or a recording is under way the request is dropped, as the
    // run would drop it, and the settings are left as they are.
    if (RepeatGuard().Set() || RecordingGuard().Set()) return;
    if (!CmdLine().commandLineRun) SaveRepeatOptions();
    RepeatRun(this, host);
}

void RepeatRun(RecorderWindow* dlg) {
    RepeatWindowHost host(dlg);
    RepeatRun(dlg, host);
}

void RepeatRun(RecorderWindow* dlg, RepeatWindowHost& host) {
    // Recording and repeating never run together.
    if (dlg->RecordingGuard().Set()) return;
    if (!dlg->RepeatGuard().Enter()) return;
    const GuardRelease guard(dlg->RepeatGuard());
    // A close request during the run stops it; the program ends afterwards.
    RecorderWindow::RunScope run(dlg);

    // The record: the only one, or the selected one of several.
    const int rows = dlg->RecordCount();
    if (rows == 0) {
        ShowMessageBox(dlg, "There is no Record, please click 'Record' to create a Record first.",
                       MbButtons::Ok, MbIcon::Information);
        return;
    }
    const int row = rows == 1 ? 0 : dlg->SelectedRecord();
    if (row < 0) {
        ShowMessageBox(dlg, "Please select the Record you want to repeat!");
        return;
    }

    // The desktop's leave to inject, asked before the run starts and never
    // in its middle; a command-line run nobody may answer a dialog for ends
    // at once without it, saying how to give it.
    const bool commandLine = dlg->CmdLine().commandLineRun;
    const SessionStart desktop = StartSessionAndWait({!commandLine, Folders().dataFolder});
    if (!desktop.ok) {
        const QString name = Identity().programName;
        QString text = QString("%1 cannot repeat: %2.").arg(name, desktop.refusal);
        if (desktop.permissionMissing)
            text += QString(
                        " Start %1 from its window once and allow it to control the keyboard "
                        "and mouse in the desktop's dialog; later runs are then let in "
                        "without asking.")
                        .arg(name);
        if (commandLine) {
            ReportStartFailure(
                dlg, text,
                desktop.permissionMissing ? ExitStatus::NoPermission : ExitStatus::NoInputSupport);
            host.CloseLater();
        } else {
            ShowMessageBox(dlg, text);
        }
        return;
    }

    RepeatSessionSettings settings;
    settings.recordPath = dlg->RecordLocation(row);
    settings.repeat = dlg->GetRepeatSettings();
    settings.commandLineRun = dlg->CmdLine().commandLineRun;
    settings.stayOpen = dlg->CmdLine().stayOpen;
    settings.moveNoStop = MoveNoStop();
    const RecorderIdentity& id = Identity();
    settings.playKeys = id.engine.playKeys;
    settings.emptyRecordMessage = id.engine.emptyRecordMessage;
    settings.delayStatusEveryPass = id.engine.delayStatusEveryPass;
    settings.playerTimeCritical = id.engine.playerTimeCritical;
    settings.startKeys = HotkeyKeys(ReadHotkey(id.startRepeat));
    settings.pausedText = FormPausedStatusText();
    RepeatSession session(std::move(settings));

    // A fault on this thread from here to the end of the run (the events it
    // pumps included) is reported, and the program ends; the player stops.
    const CrashGuard crashGuard({id.programName, SupportAddress(), &session.RunState().Stop});
    run.Stops(&session.RunState());
    session.Run(host);
}
