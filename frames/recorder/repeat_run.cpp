#include "frames/recorder/repeat_run.h"

#include <QApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <random>

#include "engine/record/capture.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/repeat_rules.h"
#include "engine/replay/replay.h"
#include "engine/replay/replay_status.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/exit_status.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/shutdown_dlg.h"
#include "frames/recorder/stop_tip_dlg.h"
#include "frames/recorder/vendor_site.h"
#include "platform/clock.h"
#include "platform/crash_guard.h"
#include "platform/input_seam.h"
#include "platform/keys_up_wait.h"
#include "platform/process_exit.h"
#include "platform/wait.h"
#include "ui/message_box.h"

namespace {

RepeatRunReport& Report() {
    static RepeatRunReport report;
    return report;
}

// The record being repeated and the speed, handed to the player thread. It
// lives as long as the process: the player thread is never joined and may
// still look at it for a moment after its run has ended.
ReplayContext& Context() {
    static ReplayContext context;
    return context;
}

// Clears the repeat guard on every way out of a run.
class GuardRelease {
  public:
    ~GuardRelease() {
        if (armed_) LeaveRepeatGuard();
    }
    void Release() {
        if (armed_) LeaveRepeatGuard();
        armed_ = false;
    }

  private:
    bool armed_ = true;
};

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What the round posted (a hotkey read from its socket) is served now,
    // not a wait later.
    QCoreApplication::sendPostedEvents();
}

// The bar counts in int; records longer than 24 days stop at its end.
int BarValue(uint32_t ms) {
    return int(std::min<uint32_t>(ms, INT32_MAX));
}

// The player thread of the previous run leaves its pass within a few
// milliseconds of Stop (it clears PassRequest when it does); the record is
// reloaded only after that.
void AwaitPreviousPass() {
    SleepUntil(NowUs() + 1000000, [] { return !Flags().PassRequest.load(); });
}

// A pass that ends or is stopped may leave keys and buttons down: once the
// player has left it (before, it could still press something), everything
// the pass pressed and did not release is let go, and, where the program
// plays keys, the three modifiers in any case, so the user's keyboard is not
// left with Shift, Ctrl or Alt held.
void ReleaseAfterPass() {
    AwaitPreviousPass();
    ReleaseHeldInput();
    if (!EngineIdentity().playKeys) return;
    InputSeam& input = Input();
    for (unsigned vk : {Vk::Shift, Vk::Control, Vk::Alt}) input.KeyUp(vk);
}

// Hides the main window without ending its modal loop (hiding a dialog
// through QDialog would end exec(), and with it the program).
void HideMainWindow(RecorderWindow* dlg) {
    dlg->QWidget::setVisible(false);
}

// Closes the main window at the end of an unattended run (the window ends
// its modal loop also while hidden, once the run is over).
void CloseMainWindow(RecorderWindow* dlg) {
    dlg->close();
}

void ShowMinimisedInactive(RecorderWindow* dlg) {
    const bool was = dlg->testAttribute(Qt::WA_ShowWithoutActivating);
    dlg->setAttribute(Qt::WA_ShowWithoutActivating, true);
    dlg->showMinimized();
    dlg->setAttribute(Qt::WA_ShowWithoutActivating, was);
}

void BringBack(RecorderWindow* dlg) {
    dlg->setWindowState(dlg->windowState() & ~Qt::WindowMinimized);
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    if (QTreeWidget* list = dlg->RecordList()) list->setFocus();
}

// After a failed load of a command-line record the program has nothing left
// to do: the main window closes once the box has been answered.
void PostClose(RecorderWindow* dlg) {
    QMetaObject::invokeMethod(
        dlg, [dlg] { dlg->close(); }, Qt::QueuedConnection);
}

// A run the command line asked for reports its failure to the scheduler too
// (standard error and the exit status); one the user started shows the box.
void TellRunFailure(RecorderWindow* dlg, const QString& text, int status) {
    if (CmdLine().commandLineRun) {
        ReportStartFailure(dlg, text, status);
    } else {
        ShowMessageBox(dlg, text);
    }
}

// The progress bar follows the pass this often.
constexpr int64_t kProgressStepUs = 100000;

}  // namespace

const RepeatRunReport& LastRepeatRun() {
    return Report();
}

void RecorderWindow::StartRepeat() {
    // While a run or a recording is under way the request is dropped, as the
    // run would drop it, and the settings are left as they are.
    if (RepeatGuardSet() || RecordingGuardSet()) return;
    // A fault on this thread from here to the end of the run (the events it
    // pumps included) is reported, and the program ends; the player stops.
    const CrashGuard crashGuard({Identity().programName, SupportAddress(), &Flags().Stop});
    if (!CmdLine().commandLineRun) SaveRepeatOptions();
    RepeatRun(this);
}

void RepeatRun(RecorderWindow* dlg) {
    // Recording and repeating never run together.
    if (RecordingGuardSet()) return;
    if (!EnterRepeatGuard()) return;
    GuardRelease guard;
    // A close request during the run stops it; the program ends afterwards.
    const RecorderWindow::RunScope run(dlg);
    RunFlags& flags = Flags();
    Report() = RepeatRunReport();
    RepeatRunReport& report = Report();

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
    const QString path = dlg->RecordLocation(row);
    ReplayContext& context = Context();
    AwaitPreviousPass();
    context.events.RemoveAll();
    // Played from the file, a block at a time: a record's size costs no
    // memory. The file stays open for the run, so a save over it meanwhile
    // (a new file renamed into its place) leaves this run's record as it was.
    auto file = std::make_shared<RecordEventFile>();
    context.file.reset();
    QString description;
    QString error;
    if (!file->Open(path, description, error)) {
        TellRunFailure(dlg, error, ExitStatus::RecordNotLoaded);
        if (CmdLine().commandLineRun) PostClose(dlg);
        return;
    }
    context.file = file;
    if (file->Count() == 0) {
        if (EngineIdentity().emptyRecordMessage)
            TellRunFailure(dlg, QString("Record: '%1' is empty!").arg(path),
                           ExitStatus::RecordEmpty);
        // An unattended start (invisible window) has nothing else to do either.
        if (CmdLine().commandLineRun && !CmdLine().stayOpen) PostClose(dlg);
        return;
    }

    const RepeatSettings settings = dlg->GetRepeatSettings();
    const bool activate = !settings.noActivate;
    if (settings.noActivate) ShowMinimisedInactive(dlg);
    HideMainWindow(dlg);

    flags.Stop = 0;
    // The player starts now and idles until the first pass is asked for:
    // meanwhile it opens its own connection to the display while this
    // thread makes the progress window.
    flags.PassRequest = 0;
    StartPlayerThread(context, EngineIdentity().playerTimeCritical);
    ReplayShared& replay = Replay();
    replay.DetectHandMoves = !MoveNoStop();

    // Lives until the end of the run; creating it clears Paused and UserStopped.
    // It is shown unless the NoProgWnd option keeps it hidden.
    auto progress = std::make_unique<CProgDlg>(dlg);
    progress->Present();
    auto setStatus = [&report](const QString& text) {
        report.statuses.append(text);
        StatusLine().SetText(text);
    };

    const uint32_t total = RecordLength(*file);
    progress->SetProgressRange(BarValue(total));

    const uint32_t count = PassCount(settings);
    const uint64_t durationMs = settings.mode == RepeatMode::ForTime ? DurationMs(settings) : 0;
    const int64_t delay = DelaySeconds(settings);
    std::minstd_rand random;
    if (settings.delayOn && settings.randomDelay) random.seed(uint32_t(WallSeconds()));

    context.factor = SpeedFactor(settings.speed);
    context.optimize = settings.optimize;
    if (settings.optimize) replay.DetectHandMoves = false;
    // Pointer motion wakes the player only while the passes run.
    auto handMoves = std::make_unique<HandMoveWatch>(replay.DetectHandMoves.load());
    // The held-input watcher hears of the passes once, not of every click.
    auto heldSession = std::make_unique<HeldInputSession>();

    const int64_t start = WallSeconds();
    // The duration counts in whole seconds.
    const int64_t end = start + int64_t(durationMs / 1000);
    const QTime startedAt = QDateTime::fromSecsSinceEpoch(start).time();

    // Nothing is played into the keys or buttons that started the run (the
    // hotkey, a click or double click on the window): the run waits until
    // they are up. A command line pressed nothing and starts at once.
    if (!CmdLine().commandLineRun) {
        const HotkeyValue hk = ReadHotkey(Identity().startRepeat);
        WaitUntilKeysUp(
            {hk.vk, hk.mods & HotkeyMod::Shift ? Vk::Shift : 0u,
             hk.mods & HotkeyMod::Ctrl ? Vk::Control : 0u, hk.mods & HotkeyMod::Alt ? Vk::Alt : 0u,
             Vk::LButton, Vk::RButton, Vk::MButton},
            kKeysUpLimitUs, &flags.Stop);
    }
    flags.UserStopped = 0;
    flags.HandMoved = 0;
    replay.RunStartMs = NowMs();
    uint32_t current = 1;

    while (count != 0) {
        if (flags.Stop) break;
        progress->SetProgressPos(0);
        setStatus(PassStatusText(count, current, startedAt));
        flags.PassRequest = 0;
        context.elapsed = 0;
        ++report.passes;
        flags.PassRequest = 1;
        // The window shows the new status while the player already plays:
        // painting it (the first time, with the program's icon) is no delay
        // before the pass's first event.
        Pump();

        // Asleep in the event loop until the player plays on (it wakes the
        // loop at its next event), the pass ends or Stop; the bar moves at
        // most every 100 ms.
        const auto passOver = [&flags] { return flags.Stop || !flags.PassRequest; };
        uint32_t shown = 0;
        int64_t nextStepUs = 0;
        while (!flags.Stop) {
            if (!passOver() && context.elapsed == shown) {
                context.progressWanted = true;
                WaitWithEvents(kNoDeadline, [&] { return passOver() || context.elapsed != shown; });
                context.progressWanted = false;
            }
            if (!passOver() && NowUs() < nextStepUs) WaitWithEvents(nextStepUs, passOver);
            shown = context.elapsed;
            progress->SetProgressPos(BarValue(shown));
            Pump();
            nextStepUs = NowUs() + kProgressStepUs;
            if (!flags.PassRequest) break;
        }
        ReleaseAfterPass();

        // The clock is looked at only after a pass: a pass is never cut short.
        if (settings.mode == RepeatMode::ForTime && WallSeconds() >= end) break;
        if (count != kUnlimitedPasses && current + 1 > count) break;
        progress->SetProgressPos(BarValue(total));
        Pump();

        if ((settings.delayOn || EngineIdentity().delayStatusEveryPass) && !flags.Stop) {
            setStatus(kDelayStatusText);
            Pump();
        }
        if (settings.delayOn && !flags.Stop) {
            uint32_t d = uint32_t(delay);
            if (settings.randomDelay) d = RandomDelaySeconds(d, uint32_t(random() % 32768));
            report.delays.append(d);
            const int64_t until = WallSeconds() + d;
            while (WallSeconds() < until && !flags.Stop) {
                WaitWithEvents(NowUs() + kProgressStepUs, [&flags] { return flags.Stop != 0; });
            }
        }
        ++current;
        if (current > count) break;
    }

    // The end: the player thread ends by itself once it sees Stop; nothing
    // it pressed stays down, however the run ended.
    flags.Stop = 1;
    AwaitPreviousPass();
    ReleaseHeldInput();
    // The record's file is closed once the player has left it, so a record
    // deleted after its run frees its space.
    if (!flags.PassRequest) context.file.reset();
    handMoves.reset();
    heldSession.reset();
    progress.reset();

    // An unattended run that ends with it has nobody to read the notice.
    const bool unattended = CmdLine().commandLineRun && !CmdLine().stayOpen;
    if (flags.HandMoved && UserCtrlTip() && !unattended) {
        report.noticeShown = true;
        CStopTipDlg notice(dlg);
        notice.exec();
    }

    if (!CmdLine().stayOpen) {
        guard.Release();
        if (flags.UserStopped) ExitProcessNow(kUserStoppedExitCode);
        CloseMainWindow(dlg);
        return;
    }

    // Closed during the run: the window closes once the run is over.
    if (dlg->CloseRequested()) return;

    if (!flags.UserStopped && settings.shutdown) {
        report.countdownShown = true;
        CShutdownDlg countdown(dlg);
        // Cancelled, or the shutdown failed (the countdown said why): the
        // window comes back. A shutdown under way keeps the countdown open
        // until the system ends the program.
        if (countdown.exec() == QDialog::Accepted) return;
    }

    if (activate)
        BringBack(dlg);
    else
        ShowMinimisedInactive(dlg);
}
