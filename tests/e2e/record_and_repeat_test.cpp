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
// button, and the display receives the same mouse events at the record's
// pace; repeated from the command line at speed 10, at six times it.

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
        ASSERT_FALSE(repeated.empty());
        ExpectStepsAtTheRecordsPace(recorded, recorded[0].timeMs, repeated, repeated[0].timeMs);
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
    // speed, so the buttons are compared, timed from the pass's first move,
    // and where it ends.
    ASSERT_FALSE(fast.empty());
    EXPECT_EQ(fast.back().x, 200);
    EXPECT_EQ(fast.back().y, 220);
    auto buttons = [](std::vector<MouseStep> steps) {
        std::erase_if(steps, [](const MouseStep& s) { return s.type == ObservedEvent::kMotion; });
        return steps;
    };
    ExpectStepsAtTheRecordsPace(buttons(recorded), recorded[0].timeMs, buttons(fast),
                                fast[0].timeMs, 6);
}

}  // namespace
