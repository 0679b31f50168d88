#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <vector>

#include "frames/recorder/recorder_window.h"
#include "tests/support/mouse_steps.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"
#include "ui/control_ids.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// The whole road: the user records with the start- and stop-recording
// hotkeys, saves under the proposed name, repeats with a click on the Repeat
// button, and the display receives the same mouse events with the same gaps;
// repeated from the command line at speed 10, with a sixth of each gap.

namespace {

// Where the Repeat button of the real main window lies on the screen. The
// program's window is laid out by the same code with the same fonts as one
// built here, so the button stands at the same place inside it.
QPoint RepeatButtonOnScreen(const QRect& window) {
    RecorderWindow layout;
    EXPECT_EQ(layout.size(), window.size()) << "the real window is laid out differently";
    QWidget* button = FindControl(&layout, MainId::Repeat);
    if (!button) {
        ADD_FAILURE() << "no Repeat button";
        return {};
    }
    return window.topLeft() + button->mapTo(&layout, button->rect().center());
}

// Steps are timed by when the server handed them to the recording.
constexpr uint32_t ObservedEvent::*kTime = &ObservedEvent::serverTimeMs;

// The user's part of the record: moves and clicks with gaps of 40 ms or
// more, so that optimised replay at normal speed plays every move.
void DoTheUsersPart(XUser& user) {
    user.MoveTo(300, 300);
    QThread::msleep(120);
    user.MoveTo(340, 320);
    QThread::msleep(45);
    user.MoveTo(380, 350);
    QThread::msleep(90);
    user.Press(1);
    QThread::msleep(70);
    user.Release(1);
    QThread::msleep(60);
    user.MoveTo(420, 360);
    QThread::msleep(80);
    user.Press(3);
    QThread::msleep(50);
    user.Release(3);
    QThread::msleep(150);
    user.MoveTo(200, 220);
    QThread::msleep(100);
}

class RecordAndRepeat : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        ASSERT_TRUE(QDir().mkpath(orrindel_.program().home() + "/Documents"));
        orrindel_.program().ForwardErrors(true);
        user_.MoveTo(10, 10);
    }

    QString records() const { return orrindel_.records(); }

    XUser user_;
    XWindows windows_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

// Gaps of the repeat against the recording's: each within 2 ms of the
// recorded gap divided by the speed's divisor (each wait is truncated, so a
// gap over several waits may lose a millisecond per wait). One event may come
// late on a loaded machine: the gaps on both of its sides then miss by more.
void ExpectSameSteps(const std::vector<MouseStep>& recorded, const std::vector<MouseStep>& repeated,
                     int divisor) {
    ASSERT_EQ(repeated.size(), recorded.size())
        << "recorded: " << DumpSteps(recorded) << "\nrepeated: " << DumpSteps(repeated);
    int lateEvents = 0;
    size_t lastMiss = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(repeated[i].type, recorded[i].type);
        EXPECT_EQ(repeated[i].button, recorded[i].button);
        EXPECT_EQ(repeated[i].x, recorded[i].x);
        EXPECT_EQ(repeated[i].y, recorded[i].y);
        if (i == 0) continue;
        const int want = int(recorded[i].timeMs - recorded[i - 1].timeMs) / divisor;
        const int got = int(repeated[i].timeMs - repeated[i - 1].timeMs);
        if (std::abs(got - want) > (divisor == 1 ? 2 : 3)) {
            // The gap after a late event brings the next one back on time.
            if (lastMiss == 0 || lastMiss + 1 != i) ++lateEvents;
            lastMiss = i;
            EXPECT_LE(std::abs(got - want), 10) << "gap " << got << " for " << want;
        }
    }
    EXPECT_LE(lateEvents, 1) << "recorded: " << DumpSteps(recorded)
                             << "\nrepeated: " << DumpSteps(repeated);
}

TEST_F(RecordAndRepeat, TheRepeatReachesTheDisplayAsRecorded) {
    XTargetWindow target;
    QThread::msleep(200);
    const unsigned long main = orrindel_.Start();
    ASSERT_NE(main, 0u) << "main window never shown";

    // Record.
    ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
    std::vector<MouseStep> recorded;
    {
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        DoTheUsersPart(user_);
        observer.WaitQuiet(100, Timeout::Short);
        recorded = MouseSteps(observer.Events(), kTime);
        EXPECT_TRUE(KeyComboGrabbed(user_.display(), XK_F2, ShiftMask));
        QThread::msleep(150);
        orrindel_.StopRecording();
    }
    ASSERT_GE(recorded.size(), 9u);
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u) << "no save dialog";
    const QString path = records() + "/NewRecord1.orrk";
    ASSERT_EQ(orrindel_.SaveUnderTheProposedName(), path);
    user_.MoveTo(10, 10);

    // Repeat at normal speed.
    {
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        const QPoint repeat = RepeatButtonOnScreen(windows_.Geometry(main));
        user_.MoveTo(repeat.x(), repeat.y());
        user_.Click(1);
        ASSERT_TRUE(observer.WaitFor(
            [&](const std::vector<ObservedEvent>& e) {
                const std::vector<MouseStep> steps = MouseSteps(e, kTime);
                return !steps.empty() && steps.back().x == 200 && steps.back().y == 220;
            },
            Timeout::Program));
        observer.WaitQuiet(200, Timeout::Short);
        // The steps from the first move of the record on (the user's own
        // pointer before it is not part of the record).
        std::vector<MouseStep> repeated = MouseSteps(observer.Events(), kTime);
        auto first = std::find_if(repeated.begin(), repeated.end(),
                                  [](const MouseStep& s) { return s.x == 300 && s.y == 300; });
        repeated.erase(repeated.begin(), first);
        ExpectSameSteps(recorded, repeated, 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return orrindel_.MainShown(); }, Timeout::Program));
    EXPECT_TRUE(orrindel_.Close());

    // The same record from the command line at speed 10, once the first
    // copy is wholly gone (a second copy would only wake the first).
    QThread::msleep(500);
    user_.MoveTo(10, 10);
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    QProcess* process = orrindel_.Launch({"<s 10> " + path});
    ASSERT_TRUE(process->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process->exitCode(), 0);
    observer.WaitQuiet(200, Timeout::Short);
    std::vector<MouseStep> fast = MouseSteps(observer.Events(), kTime);
    auto first = std::find_if(fast.begin(), fast.end(),
                              [](const MouseStep& s) { return s.x == 300 && s.y == 300; });
    fast.erase(fast.begin(), first);
    // Optimised replay merges moves closer than 180 recorded ms at this
    // speed, so the buttons are compared, and the whole length.
    auto buttons = [](std::vector<MouseStep> steps) {
        std::erase_if(steps, [](const MouseStep& s) { return s.type == ObservedEvent::kMotion; });
        return steps;
    };
    ExpectSameSteps(buttons(recorded), buttons(fast), 6);
    ASSERT_FALSE(fast.empty());
    EXPECT_EQ(fast.back().x, 200);
    EXPECT_EQ(fast.back().y, 220);
    const int length = int(recorded.back().timeMs - recorded.front().timeMs);
    const int fastLength = int(fast.back().timeMs - fast.front().timeMs);
    EXPECT_NEAR(fastLength, length / 6, 4 + length / 60);
}

}  // namespace
