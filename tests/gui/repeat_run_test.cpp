#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "engine/record/capture.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/replay/repeat_rules.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/repeat_run.h"
#include "frames/recorder/shutdown_dlg.h"
#include "frames/recorder/stop_tip_dlg.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/hotkeys.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"
#include "tests/support/fake_shutdown.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"
#include "ui/message_box.h"

namespace {

// A short record: a move, a click 10 ms later, released 5 ms after.
EventList ShortRecord() {
    EventList events;
    events.Append({Move, 100, 100, 0, 10});
    events.Append({LeftDown, 100, 100, 0, 5});
    events.Append({LeftUp, 100, 100, 0, 0});
    return events;
}

// A record whose first wait lasts long enough to be stopped in.
EventList LongRecord() {
    EventList events;
    events.Append({Move, 100, 100, 0, 5000});
    events.Append({LeftDown, 100, 100, 0, 0});
    events.Append({LeftUp, 100, 100, 0, 0});
    return events;
}

// The stop-repeating hotkey, as the progress window of the run receives it.
void StopLikeTheHotkey() {
    ASSERT_NE(LiveProgressWindow(), nullptr);
    HotkeyEvent press(CProgDlg::kStopHotkeyId);
    QCoreApplication::sendEvent(LiveProgressWindow(), &press);
}

// Runs fn on the first visible top-level widget of type T once it shows.
// The watch ends then, or when the returned timer is deleted.
template <typename T>
QTimer* WhenShown(std::function<void(T*)> fn) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                fn(t);
                return;
            }
        }
    });
    timer->start(20);
    return timer;
}

class RepeatRunTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ScriptedMessageBoxes::Clear();
        FakeShutdown::Reset();
        dlg_ = std::make_unique<RecorderWindow>();
        dlg_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    }
    void TearDown() override {
        dlg_.reset();
        ScriptedMessageBoxes::Clear();
        FakeShutdown::Reset();
    }

    QString Save(const EventList& events, const QString& name = "rec") {
        const QString path = dir_.filePath(name + ".orrk");
        EXPECT_TRUE(SaveRecordFile(path, QString(), events));
        dlg_->ShowRecordInLibrary(path);
        return path;
    }
    void Check(int id, bool on) { FindControl<QAbstractButton>(dlg_.get(), id)->setChecked(on); }

    // Passes played: one left press per pass of the short record.
    int Presses() const {
        int n = 0;
        for (const InjectedButton& b : InjectedButtons(input_))
            n += b == InjectedButton{MouseButton::Left, true};
        return n;
    }

    // A repeat run of the window's record, watched.
    const ObservedRepeatHost& Repeat() {
        host_ = std::make_unique<ObservedRepeatHost>(dlg_.get());
        RepeatRun(dlg_.get(), *host_);
        return *host_;
    }

    QTemporaryDir dir_;
    FakeInput input_;
    std::unique_ptr<RecorderWindow> dlg_;
    std::unique_ptr<ObservedRepeatHost> host_;
};

TEST_F(RepeatRunTest, TimesThreeWithADelayPlaysThreePassesAndTwoDelays) {
    // The two one-second delays pass on the fake clock, at once.
    FakeClock clock;
    Save(ShortRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(3);
    dlg_->SetDelay(0, 0, 1);
    const ObservedRepeatHost& r = Repeat();

    EXPECT_EQ(r.Passes(), 3);
    EXPECT_EQ(r.Texts(), (QStringList{"Repeat 3 times, current 1", "Delaying until next repeat",
                                      "Repeat 3 times, current 2", "Delaying until next repeat",
                                      "Repeat 3 times, current 3"}));
    EXPECT_EQ(Presses(), 3);
    EXPECT_FALSE(r.countdownShown);
    EXPECT_FALSE(dlg_->RepeatGuard().Set());
    EXPECT_GE(NowUs() - FakeClock::kStartUs, 2 * 1000000);  // both delays waited in full
    // Back in front, the record list focused.
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->isMinimized());
    EXPECT_TRUE(WaitUntil([&] { return dlg_->RecordList()->hasFocus(); }, Timeout::Short));
}

// After every pass Shift, Ctrl and Alt are released, in this order.
TEST_F(RepeatRunTest, ModifiersAreReleasedAfterEveryPass) {
    Save(ShortRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(2);
    Repeat();
    std::vector<FakeInput::Call> calls = input_.Injected();
    std::vector<int> releasedAfterPress;
    int passes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op != FakeInput::Op::Button || calls[i].b != 0) continue;
        ++passes;
        ASSERT_GE(calls.size(), i + 4);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(calls[i + 1 + k].op, FakeInput::Op::Key);
            EXPECT_EQ(calls[i + 1 + k].a, 0x10 + k);
            EXPECT_EQ(calls[i + 1 + k].b, 0);  // up
        }
    }
    EXPECT_EQ(passes, 2);
}

TEST_F(RepeatRunTest, ACountOfZeroPlaysNothing) {
    Save(ShortRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(0);
    const ObservedRepeatHost& r = Repeat();
    EXPECT_EQ(r.Passes(), 0);
    EXPECT_TRUE(r.statuses.empty());
    EXPECT_TRUE(input_.Injected().empty());
    EXPECT_TRUE(dlg_->isVisible());
}

// 500 ms is 0 whole seconds: the end time is the start, so one pass.
TEST_F(RepeatRunTest, ForFiveHundredMillisecondsPlaysExactlyOnePass) {
    Save(ShortRecord());
    dlg_->SetDuration(500, DurationUnit::Ms);
    dlg_->SetRepeatMode(RepeatMode::ForTime);
    const ObservedRepeatHost& r = Repeat();
    EXPECT_EQ(r.Passes(), 1);
    ASSERT_EQ(r.statuses.size(), 1u);
    EXPECT_TRUE(QRegularExpression("^Started at \\d\\d:\\d\\d:\\d\\d, current 1$")
                    .match(r.statuses[0].text)
                    .hasMatch())
        << r.statuses[0].text.toStdString();
    EXPECT_EQ(Presses(), 1);
}

// On the fake clock a delay of 0 s takes no time: the next pass starts
// when the delay's status line was shown (the player idles meanwhile).
TEST_F(RepeatRunTest, ARandomDelayOfOneSecondAlwaysWaitsNothing) {
    FakeClock clock;
    Save(ShortRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(4);
    dlg_->SetDelay(0, 0, 1);
    Check(MainId::RandomDelay, true);
    const ObservedRepeatHost& r = Repeat();
    EXPECT_EQ(r.Passes(), 4);
    int delays = 0;
    for (size_t i = 0; i + 1 < r.statuses.size(); ++i) {
        if (r.statuses[i].text != kDelayStatusText) continue;
        ++delays;
        EXPECT_EQ(r.statuses[i + 1].atUs, r.statuses[i].atUs) << i;
    }
    EXPECT_EQ(delays, 3);
}

// A stop ends the pass at once, skips the delay and ends the run; with the
// shutdown option on, no countdown follows a stop by the user.
TEST_F(RepeatRunTest, AStopDuringAPassEndsTheRunWithoutCountdown) {
    Save(LongRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(3);
    dlg_->SetDelay(0, 0, 5);
    Check(MainId::Shutdown, true);
    QTimer::singleShot(800, [] { StopLikeTheHotkey(); });
    const ObservedRepeatHost& r = Repeat();
    EXPECT_EQ(r.Passes(), 1);
    EXPECT_EQ(r.Texts(), QStringList{"Repeat 3 times, current 1"});  // no delay either
    EXPECT_TRUE(r.userStopped);
    EXPECT_FALSE(r.countdownShown);
    EXPECT_EQ(FakeShutdown::Calls(), 0);
    EXPECT_EQ(Presses(), 0);  // the pass ended inside its first wait
    EXPECT_TRUE(dlg_->isVisible());
    // The modifiers are still released after the stopped pass.
    int ups = 0;
    for (const InjectedKey& k : InjectedKeys(input_)) ups += k.up;
    EXPECT_EQ(ups, 3);
}

TEST_F(RepeatRunTest, CountdownCancelledBringsTheWindowBack) {
    Save(ShortRecord());
    Check(MainId::Shutdown, true);
    bool seen = false;
    WhenShown<CShutdownDlg>([&](CShutdownDlg* d) {
        seen = true;
        FindControl<QAbstractButton>(d, CShutdownDlg::kCancelId)->click();
    });
    const ObservedRepeatHost& r = Repeat();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(r.countdownShown);
    EXPECT_EQ(FakeShutdown::Calls(), 0);
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->isMinimized());
}

// The countdown runs out (its ticks driven here), shuts down, and is then
// cancelled: the run ends as any other.
TEST_F(RepeatRunTest, CountdownRunsOutAndShutsDown) {
    Save(ShortRecord());
    Check(MainId::Shutdown, true);
    WhenShown<CShutdownDlg>([&](CShutdownDlg* d) {
        for (int i = 0; i < CShutdownDlg::kStartSeconds; ++i) d->Tick();
        EXPECT_EQ(FakeShutdown::Calls(), 1);
        d->reject();
    });
    Repeat();
    EXPECT_EQ(FakeShutdown::Calls(), 1);
    EXPECT_TRUE(dlg_->isVisible());
}

// The countdown's shutdown is refused: a box says so with the system's
// reason, and the window comes back. While the countdown runs, neither start
// hotkey starts anything.
TEST_F(RepeatRunTest, ARefusedShutdownSaysWhyAndBringsTheWindowBack) {
    Save(ShortRecord());
    Check(MainId::Shutdown, true);
    FakeShutdown::SetResult(false, "Interactive authentication required.");
    dlg_->FinishInit();  // the start hotkeys, as the window registers them
    bool hotkeysTried = false;
    bool recordingSeen = false;
    WhenShown<CShutdownDlg>([&](CShutdownDlg* d) {
        // A recording started by the hotkey would show its stop window.
        QTimer::singleShot(100, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                recordingSeen |= qobject_cast<CStopWnd*>(w) != nullptr && w->isVisible();
        });
        for (int id : {kHotkeyStartRecord, kHotkeyStartRepeat}) {
            HotkeyEvent press(id);
            QCoreApplication::sendEvent(dlg_.get(), &press);
        }
        hotkeysTried = true;
        EXPECT_TRUE(d->isVisible());
        FindControl<QAbstractButton>(d, Identity().shutdownImmediateId)->click();
    });
    const ObservedRepeatHost& r = Repeat();
    EXPECT_TRUE(hotkeysTried);
    EXPECT_FALSE(recordingSeen);
    EXPECT_EQ(r.Passes(), 1);  // no second run from the hotkey
    EXPECT_EQ(FakeShutdown::Calls(), 1);
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "Orrindel could not shut down the computer.\nInteractive authentication required.");
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->isMinimized());
}

// A close request reaches the hidden window during a run (a task bar or
// pager may send one): the run stops, no countdown follows although the
// option is on, and the window closes once the run is over.
TEST_F(RepeatRunTest, ACloseRequestDuringTheRunStopsItAndClosesTheWindowAfterIt) {
    Save(LongRecord());
    Check(MainId::Shutdown, true);
    bool finished = false;
    QObject::connect(dlg_.get(), &QDialog::finished, [&] { finished = true; });
    bool hiddenWhenClosed = false;
    QTimer::singleShot(0, [&] {
        Repeat();
        EXPECT_TRUE(finished);
    });
    QTimer::singleShot(800, [&] {
        hiddenWhenClosed = !dlg_->isVisible();
        QCloseEvent close;
        QCoreApplication::sendEvent(dlg_.get(), &close);
        EXPECT_FALSE(finished);  // not before the run is over
    });
    QTimer::singleShot(20000, [&] { dlg_->done(QDialog::Accepted); });  // a safety net only
    EXPECT_EQ(dlg_->exec(), int(QDialog::Rejected));
    EXPECT_TRUE(hiddenWhenClosed);
    EXPECT_TRUE(finished);
    EXPECT_EQ(host_->Passes(), 1);
    EXPECT_FALSE(host_->countdownShown);
    EXPECT_EQ(Presses(), 0);
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->RepeatGuard().Set());
}

TEST_F(RepeatRunTest, NoActivateLeavesTheWindowMinimised) {
    Save(ShortRecord());
    Check(MainId::NoActivate, true);
    EXPECT_EQ(Repeat().Passes(), 1);
    EXPECT_TRUE(dlg_->isMinimized());
}

// The three checks before anything is hidden or played.
TEST_F(RepeatRunTest, ChecksShowTheirMessages) {
    RepeatRun(dlg_.get());
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "There is no Record, please click 'Record' to create a Record first.");
    EXPECT_EQ(ScriptedMessageBoxes::Shown().last().icon, MbIcon::Information);

    Save(ShortRecord(), "one");
    Save(ShortRecord(), "two");
    dlg_->RecordList()->clearSelection();
    RepeatRun(dlg_.get());
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select the Record you want to repeat!");

    const QString empty = Save(EventList(), "empty");
    RepeatRun(dlg_.get());
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), QString("Record: '%1' is empty!").arg(empty));

    dlg_->ShowRecordInLibrary(dir_.filePath("missing.orrk"));
    RepeatRun(dlg_.get());
    EXPECT_EQ(ScriptedMessageBoxes::Shown().size(), 4);
    EXPECT_TRUE(input_.Injected().empty());
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->RepeatGuard().Set());
}

// An unattended start ends the program with its window: after a record that
// cannot be loaded or is empty (once the box is answered), and after a run
// that ends by itself; each failure with its own exit status.
TEST_F(RepeatRunTest, AnUnattendedRunClosesTheWindow) {
    const QString empty = Save(EventList(), "empty");
    const QString missing = dir_.filePath("missing.orrk");
    const QString good = Save(ShortRecord(), "good");
    const struct {
        QString path;
        int status;
    } cases[] = {{missing, ExitStatus::RecordNotLoaded},
                 {empty, ExitStatus::RecordEmpty},
                 {good, ExitStatus::Finished}};
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path.toStdString());
        ResetProgramExitStatus();
        dlg_ = std::make_unique<RecorderWindow>();
        dlg_->SetInvisible(true);
        dlg_->ShowRecordInLibrary(path);
        dlg_->CmdLine().stayOpen = false;
        dlg_->CmdLine().commandLineRun = true;
        bool finished = false;
        QObject::connect(dlg_.get(), &QDialog::finished, [&] { finished = true; });
        RecorderWindow* dlg = dlg_.get();
        host_ = std::make_unique<ObservedRepeatHost>(dlg);
        QTimer::singleShot(0, dlg, [this, dlg] { RepeatRun(dlg, *host_); });
        QTimer::singleShot(20000, dlg, [dlg] { dlg->close(); });  // a safety net only
        dlg_->exec();
        EXPECT_TRUE(finished);
        EXPECT_EQ(host_->Passes(), path == good ? 1 : 0);
        EXPECT_FALSE(dlg_->RepeatGuard().Set());
        EXPECT_EQ(ProgramExitStatus(), status);
    }
    EXPECT_EQ(ScriptedMessageBoxes::Shown().size(), 2);
    ResetProgramExitStatus();
}

// A desktop that must allow injection is asked before the run, and may show
// its dialog only to a run started from the window: a command-line run
// without the permission ends at once with its own status and says how to
// give it; a window run the user refused shows why; nothing is played then.
TEST_F(RepeatRunTest, TheDesktopsLeaveIsAskedBeforeTheRun) {
    const QString good = Save(ShortRecord(), "good");
    const struct {
        bool commandLine;
        SessionStart answer;
        int status;
        const char* says;
    } cases[] = {
        {false, {true, QString(), false}, ExitStatus::Finished, nullptr},
        {true, {true, QString(), false}, ExitStatus::Finished, nullptr},
        {true,
         {false, "the desktop's permission to control the keyboard and mouse was never given",
          true},
         ExitStatus::NoPermission,
         "Orrindel cannot repeat: the desktop's permission to control the keyboard and mouse was "
         "never given. Start Orrindel from its window once and allow it"},
        {false,
         {false, "the permission to control the keyboard and mouse was not given", false},
         ExitStatus::Finished,
         "Orrindel cannot repeat: the permission to control the keyboard and mouse was not given."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says ? c.says : c.commandLine ? "granted, command line" : "granted");
        ResetProgramExitStatus();
        ScriptedMessageBoxes::Clear();
        input_.ClearCalls();
        std::vector<SessionRequest> asked;
        const ScopedOverride starter(
            &SetSessionStarter,
            [&](const SessionRequest& r, std::function<void(const SessionStart&)> done) {
                asked.push_back(r);
                done(c.answer);
            });
        dlg_ = std::make_unique<RecorderWindow>();
        dlg_->SetInvisible(c.commandLine);
        if (!c.commandLine) dlg_->show();
        dlg_->ShowRecordInLibrary(good);
        dlg_->CmdLine().stayOpen = false;
        dlg_->CmdLine().commandLineRun = c.commandLine;
        RecorderWindow* dlg = dlg_.get();
        host_ = std::make_unique<ObservedRepeatHost>(dlg);
        if (c.commandLine) {
            QTimer::singleShot(0, dlg, [this, dlg] { RepeatRun(dlg, *host_); });
            QTimer::singleShot(20000, dlg, [dlg] { dlg->close(); });  // a safety net only
            dlg_->exec();
        } else {
            RepeatRun(dlg, *host_);
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].mayAsk, !c.commandLine);
        EXPECT_EQ(host_->Passes(), c.answer.ok ? 1 : 0);
        EXPECT_EQ(Presses(), c.answer.ok ? 1 : 0);
        EXPECT_EQ(ProgramExitStatus(), c.status);
        if (c.says) {
            ASSERT_FALSE(ScriptedMessageBoxes::Shown().isEmpty());
            EXPECT_TRUE(ScriptedMessageBoxes::LastText().startsWith(c.says))
                << ScriptedMessageBoxes::LastText().toStdString();
        }
        EXPECT_FALSE(dlg_->RepeatGuard().Set());
    }
    ResetProgramExitStatus();
}

// A second request while a run is going (a hotkey pumped during the run) is
// ignored without a message.
TEST_F(RepeatRunTest, OneRunAtATime) {
    Save(ShortRecord());
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(2);
    int nested = 0;
    WhenShown<CProgDlg>([&](CProgDlg*) {
        RepeatRun(dlg_.get());
        ++nested;
    });
    Repeat();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Presses(), 2);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// The user takes hold of the mouse during a pass (four jumps of more than
// 100 pixels): the run stops as if stopped by the user, the notice follows
// unless UserCtrlTip is "0", and no countdown is offered. "Optimize repeating
// speed" switches the detection off: the same moves leave the run alone.
TEST_F(RepeatRunTest, AHandMoveStopsTheRunAndShowsTheNoticeUnlessOptimized) {
    const QString savedSettings = Folders().settingsFile;
    Folders().settingsFile = dir_.filePath("conf.ini");
    EventList record;
    record.Append({Move, 100, 100, 0, 2200});
    record.Append({LeftDown, 100, 100, 0, 0});
    record.Append({LeftUp, 100, 100, 0, 0});
    struct Case {
        const char* name;
        bool tip;
        bool optimize;
    };
    for (const Case& c : {Case{"notice", true, false}, Case{"no notice", false, false},
                          Case{"optimized", true, true}}) {
        SCOPED_TRACE(c.name);
        const bool stops = !c.optimize;
        WriteSetting(kSectionOption, "UserCtrlTip", c.tip ? "1" : "0");
        Save(record);
        Check(MainId::Optimize, c.optimize);
        Check(MainId::Shutdown, true);
        input_.SetCursor(QPoint(100, 100));
        input_.ClearCalls();
        // Far enough apart that the run's pumps, 100 ms apart, take them one by one.
        for (int i = 1; i <= 4; ++i)
            QTimer::singleShot(600 + 250 * i,
                               [this, i] { input_.SetCursor(QPoint(100 + 200 * i, 100)); });
        bool countdownSeen = false;
        QPointer<QTimer> countdownWatch = WhenShown<CShutdownDlg>([&](CShutdownDlg* d) {
            countdownSeen = true;
            d->reject();
        });
        bool noticeSeen = false;
        QPointer<QTimer> noticeWatch = WhenShown<CStopTipDlg>([&](CStopTipDlg* d) {
            noticeSeen = true;
            d->reject();
        });
        const ObservedRepeatHost& r = Repeat();
        EXPECT_EQ(r.handMoved, stops);
        EXPECT_EQ(r.userStopped, stops);
        EXPECT_EQ(r.Passes(), 1);
        EXPECT_EQ(Presses(), stops ? 0 : 1);
        EXPECT_EQ(r.noticeAsked, stops);
        EXPECT_EQ(noticeSeen, stops && c.tip);
        // A run played to its end offers the countdown it was asked for.
        EXPECT_EQ(r.countdownShown, !stops);
        EXPECT_EQ(countdownSeen, !stops);
        EXPECT_TRUE(dlg_->isVisible());
        delete countdownWatch.data();
        delete noticeWatch.data();
    }
    Folders().settingsFile = savedSettings;
}

// Hiding the main window for a run must not end its modal loop.
TEST_F(RepeatRunTest, TheMainWindowsLoopSurvivesARun) {
    Save(ShortRecord());
    bool ranWhileOpen = false;
    QTimer::singleShot(0, [&] {
        Repeat();
        QTimer::singleShot(200, [&] {
            ranWhileOpen = dlg_->isVisible();
            dlg_->close();
        });
    });
    dlg_->exec();
    EXPECT_TRUE(ranWhileOpen);
    EXPECT_EQ(host_->Passes(), 1);
}

}  // namespace
