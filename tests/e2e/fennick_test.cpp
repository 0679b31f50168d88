#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/profile.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Fennick as a user runs it: the real program in a fresh home, started and
// stopped with its hotkeys, its clicks seen on the display by an XRecord
// observer. The clicks land on a window of the test's own.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick");

std::vector<ObservedEvent> Buttons(const std::vector<ObservedEvent>& events) {
    std::vector<ObservedEvent> out;
    for (const ObservedEvent& e : events)
        if (e.IsButton()) out.push_back(e);
    return out;
}

size_t CountOf(const std::vector<ObservedEvent>& events, ObservedEvent::Type type) {
    return size_t(std::count_if(events.begin(), events.end(),
                                [type](const ObservedEvent& e) { return e.type == type; }));
}

class FennickX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        program_.ForwardErrors(true);
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(target_.Ok());
        ASSERT_TRUE(observer_.Ok());
    }
    void TearDown() override {
        // Whatever a test left held goes up again.
        for (unsigned b : {1u, 2u, 3u})
            if (ButtonsDown() & (Button1Mask << (b - 1))) user_.Release(b);
    }

    QString settingsFile() const { return program_.config() + "/Velquin/Fennick/conf.ini"; }
    void WriteSettings(const QByteArray& lines) {
        ASSERT_TRUE(QDir().mkpath(program_.config() + "/Velquin/Fennick"));
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Option]\r\n" + lines);
    }
    QString Stored(const char* key) const {
        return ProfileGetString("Option", key, "<missing>", settingsFile());
    }

    // Starts a copy and waits for its window, after which its hotkeys are
    // registered. The pointer rests on the test's window, off Fennick's.
    void Start() {
        QProcess* p = program_.Start();
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(WaitUntil([&] { return (window_ = windows_.WindowOfPid(p->processId())); },
                              Timeout::Program));
        ASSERT_TRUE(
            WaitUntil([&] { return windows_.Geometry(window_).isValid(); }, Timeout::Program));
        rest_ = OffTheWindow(QPoint(150, 150));
        user_.MoveTo(rest_.x(), rest_.y());
    }
    // A point on the test's window, near p, not on Fennick's.
    QPoint OffTheWindow(QPoint p) {
        const QRect own = windows_.Geometry(window_).adjusted(-20, -20, 20, 20);
        for (QPoint q : {p, QPoint(950, 650), QPoint(150, 650), QPoint(950, 150)})
            if (!own.contains(q)) return q;
        ADD_FAILURE() << "no free spot beside Fennick's window";
        return p;
    }
    void Close() {
        windows_.Close(window_);
        ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(program_.process()->exitCode(), 0);
    }

    void CtrlF1() { user_.Tap(XK_F1, {XK_Control_L}); }
    void CtrlF2() { user_.Tap(XK_F2, {XK_Control_L}); }

    // The button mask of the pointer (Button1Mask ... Button3Mask held).
    unsigned ButtonsDown() {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(user_.display(), DefaultRootWindow(user_.display()), &root, &child, &rx, &ry,
                      &wx, &wy, &mask);
        return mask & (Button1Mask | Button2Mask | Button3Mask);
    }

    bool WaitForPresses(size_t n) {
        return observer_.WaitFor(
            [n](const std::vector<ObservedEvent>& ev) {
                return CountOf(ev, ObservedEvent::kButtonPress) >= n;
            },
            Timeout::Program);
    }
    bool WaitForButtonEvents(size_t n) {
        return observer_.WaitFor(
            [n](const std::vector<ObservedEvent>& ev) { return Buttons(ev).size() >= n; },
            Timeout::Program);
    }

    ProgramUnderTest program_{kProgram};
    XWindows windows_;
    XUser user_;
    XTargetWindow target_{100, 100, 900, 600};
    XObserver observer_;
    unsigned long window_ = 0;
    QPoint rest_;
};

// A fresh home: nothing is written until Start, which saves every default;
// the first click comes at once, at the cursor, and Ctrl+F2 ends the run
// before the second one (a second later) is due.
TEST_F(FennickX, FreshHomeStartsWithTheDefaults) {
    Start();
    EXPECT_FALSE(QFile::exists(settingsFile()));
    CtrlF1();
    ASSERT_TRUE(WaitForButtonEvents(2));
    CtrlF2();
    observer_.WaitQuiet(1500, Timeout::Program);
    const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].type, ObservedEvent::kButtonPress);
    EXPECT_EQ(clicks[1].type, ObservedEvent::kButtonRelease);
    for (const ObservedEvent& e : clicks) {
        EXPECT_EQ(e.detail, 1u);
        EXPECT_EQ(QPoint(e.x, e.y), rest_);
    }
    const std::pair<const char*, const char*> defaults[] = {
        {"NoActivate", "0"},   {"ClickCountType", "FixedCount"},
        {"ClickCount", "100"}, {"ForTime", "1"},
        {"ForTimeType", "2"},  {"Interval", "1000"},
        {"Mouse", "0"},        {"Action", "0"},
        {"ClickPoint", "0"},   {"FixedX", "1000"},
        {"FixedY", "500"},     {"FixedMoveMouse", "1"},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(Stored(key), value) << key;
    Close();
}

// A count of 200 at 10 ms: exactly 200 left clicks, all at the cursor.
TEST_F(FennickX, CountOf200GivesExactly200LeftClicks) {
    WriteSettings("ClickCount=200\r\nInterval=10\r\n");
    Start();
    CtrlF1();
    ASSERT_TRUE(WaitForButtonEvents(400));
    observer_.WaitQuiet(500, Timeout::Program);
    const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
    ASSERT_EQ(clicks.size(), 400u);
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clicks[i].type,
                  i % 2 == 0 ? ObservedEvent::kButtonPress : ObservedEvent::kButtonRelease);
        EXPECT_EQ(clicks[i].detail, 1u);
        EXPECT_EQ(QPoint(clicks[i].x, clicks[i].y), rest_);
    }
    EXPECT_EQ(ButtonsDown(), 0u);
}

// Ctrl+F2 ends an unlimited run at once, with no button left down, also
// when it comes between the two clicks of a double click.
TEST_F(FennickX, CtrlF2EndsAnUnlimitedRunWithNoButtonDown) {
    struct Case {
        const char* name;
        const char* action;
        unsigned button;
    };
    for (const Case& c : {Case{"single, right", "0", 3}, Case{"double, middle", "1", 2}}) {
        SCOPED_TRACE(c.name);
        observer_.Clear();
        WriteSettings(QByteArray("ClickCount=\r\nInterval=10\r\nMouse=") +
                      QByteArray::number(c.button == 3 ? 2 : 1) + "\r\nAction=" + c.action +
                      "\r\n");
        Start();
        CtrlF1();
        ASSERT_TRUE(WaitForPresses(7));
        CtrlF2();
        observer_.WaitQuiet(500, Timeout::Program);
        const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
        EXPECT_EQ(CountOf(clicks, ObservedEvent::kButtonPress),
                  CountOf(clicks, ObservedEvent::kButtonRelease));
        EXPECT_EQ(clicks.back().type, ObservedEvent::kButtonRelease);
        for (const ObservedEvent& e : clicks) EXPECT_EQ(e.detail, c.button);
        EXPECT_EQ(ButtonsDown(), 0u);
        Close();
    }
}

// "Button Down" leaves the button held after its run, while Fennick runs,
// for a later "Button Up" run to let go; it is not left held once Fennick
// has ended (closed, asked to quit, or killed: its watcher releases it).
// This used to assert the button stayed down after Fennick had gone, which
// left the user with a dragging mouse.
TEST_F(FennickX, ButtonDownStaysHeldWhileFennickRunsAndGoesUpWithIt) {
    enum class End { CloseBox, Terminate, Kill };
    struct Case {
        const char* name;
        End end;
    };
    for (const Case& c : {Case{"close box", End::CloseBox}, Case{"SIGTERM", End::Terminate},
                          Case{"kill -9", End::Kill}}) {
        SCOPED_TRACE(c.name);
        observer_.Clear();
        WriteSettings("ClickCount=1\r\nAction=2\r\n");
        Start();
        CtrlF1();
        ASSERT_TRUE(WaitForPresses(1));
        observer_.WaitQuiet(300, Timeout::Program);
        EXPECT_EQ(ButtonsDown(), unsigned(Button1Mask));
        EXPECT_EQ(program_.process()->state(), QProcess::Running);
        if (c.end == End::CloseBox) {
            Close();
        } else {
            if (c.end == End::Terminate)
                program_.process()->terminate();
            else
                program_.process()->kill();
            ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
        }
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(WaitUntil([&] { return ButtonsDown() == 0u; }, Timeout::Long));
        std::printf("%s: the button is up %lld ms after Fennick ended\n", c.name, t.elapsed());
    }

    // A "Button Up" run lets go of a button held down.
    observer_.Clear();
    user_.Press(1);
    ASSERT_TRUE(
        WaitUntil([&] { return ButtonsDown() == unsigned(Button1Mask); }, Timeout::Program));
    WriteSettings("ClickCount=1\r\nAction=3\r\n");
    Start();
    observer_.Clear();
    CtrlF1();
    ASSERT_TRUE(observer_.WaitFor(
        [](const std::vector<ObservedEvent>& ev) {
            return CountOf(ev, ObservedEvent::kButtonRelease) >= 1;
        },
        Timeout::Program));
    EXPECT_EQ(ButtonsDown(), 0u);
    const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
    EXPECT_EQ(CountOf(clicks, ObservedEvent::kButtonPress), 0u);
    EXPECT_EQ(CountOf(clicks, ObservedEvent::kButtonRelease), 1u);
    Close();
}

// At a fixed point: the clicks land there, and the cursor comes back to
// where it was unless "Move mouse to the fixed point" is checked.
TEST_F(FennickX, FixedPointClicksThereAndPutsTheCursorBack) {
    for (bool stay : {false, true}) {
        SCOPED_TRACE(stay ? "stays" : "goes back");
        observer_.Clear();
        Start();
        const QPoint fixed = OffTheWindow(QPoint(700, 500));
        Close();
        WriteSettings(QByteArray("ClickCount=3\r\nInterval=10\r\nClickPoint=1\r\nFixedX=") +
                      QByteArray::number(fixed.x()) +
                      "\r\nFixedY=" + QByteArray::number(fixed.y()) +
                      "\r\nFixedMoveMouse=" + (stay ? "1" : "0") + "\r\n");
        Start();
        observer_.Clear();
        CtrlF1();
        ASSERT_TRUE(WaitForButtonEvents(6));
        observer_.WaitQuiet(300, Timeout::Program);
        const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
        ASSERT_EQ(clicks.size(), 6u);
        for (const ObservedEvent& e : clicks) EXPECT_EQ(QPoint(e.x, e.y), fixed);
        EXPECT_EQ(user_.Cursor(), stay ? fixed : rest_);
        Close();
    }
}

// A fixed point inside Fennick's own window, with "Do not activate Fennick
// when click stopped": the run minimises the window, which then covers
// nothing, so the counted clicks land where it was and the run ends (a
// Start after it starts another run, which a run still going would ignore).
TEST_F(FennickX, AFixedPointUnderItsOwnMinimisedWindowIsClicked) {
    Start();
    const QPoint fixed = windows_.Geometry(window_).center();
    Close();
    WriteSettings(
        QByteArray("ClickCount=3\r\nInterval=10\r\nClickPoint=1\r\nNoActivate=1\r\nFixedX=") +
        QByteArray::number(fixed.x()) + "\r\nFixedY=" + QByteArray::number(fixed.y()) + "\r\n");
    Start();
    ASSERT_TRUE(windows_.Geometry(window_).contains(fixed));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        observer_.Clear();
        CtrlF1();
        ASSERT_TRUE(WaitForButtonEvents(6));
        observer_.WaitQuiet(300, Timeout::Program);
        const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
        ASSERT_EQ(clicks.size(), 6u);
        for (const ObservedEvent& e : clicks) EXPECT_EQ(QPoint(e.x, e.y), fixed);
        EXPECT_TRUE(windows_.IsIconic(window_));
    }
    Close();
}

// A double click is two press-release pairs 100 ms apart, counted as one.
TEST_F(FennickX, DoubleClickIsTwoPairsAHundredMsApartCountedOnce) {
    WriteSettings("ClickCount=1\r\nAction=1\r\n");
    Start();
    CtrlF1();
    ASSERT_TRUE(WaitForButtonEvents(4));
    observer_.WaitQuiet(500, Timeout::Program);
    const std::vector<ObservedEvent> clicks = Buttons(observer_.Events());
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[2].type, ObservedEvent::kButtonPress);
    // The server's millisecond stamps; its own processing may shift one.
    EXPECT_GE(clicks[2].serverTimeMs - clicks[1].serverTimeMs, 95u);
}

// "Click for" 500 "ms" ends after its first click: the deadline is the
// second the run started in.
TEST_F(FennickX, ClickForHalfASecondMakesOneClick) {
    WriteSettings("ClickCountType=ForTime\r\nForTime=500\r\nForTimeType=0\r\nInterval=10\r\n");
    Start();
    CtrlF1();
    ASSERT_TRUE(WaitForButtonEvents(2));
    observer_.WaitQuiet(500, Timeout::Program);
    EXPECT_EQ(Buttons(observer_.Events()).size(), 2u);
}

// The end of a run brings the window forward; with "Do not activate
// Fennick when click stopped" the run minimises it first and leaves it so.
TEST_F(FennickX, ARunEndsWithTheWindowForwardUnlessAskedNotTo) {
    for (bool noActivate : {false, true}) {
        SCOPED_TRACE(noActivate ? "not activated" : "activated");
        WriteSettings(QByteArray("ClickCount=3\r\nInterval=10\r\nNoActivate=") +
                      (noActivate ? "1" : "0") + "\r\n");
        Start();
        const unsigned long fennick = window_;
        observer_.Clear();
        user_.Click(1);  // the test's window takes the focus
        ASSERT_TRUE(
            WaitUntil([&] { return windows_.ActiveWindow() != fennick; }, Timeout::Program));
        // The click's own press and release are counted out of the run's.
        ASSERT_TRUE(WaitForButtonEvents(2));
        observer_.Clear();
        CtrlF1();
        ASSERT_TRUE(WaitForButtonEvents(6));
        observer_.WaitQuiet(500, Timeout::Program);
        EXPECT_EQ(Buttons(observer_.Events()).size(), 6u);
        if (noActivate) {
            EXPECT_TRUE(windows_.IsIconic(fennick));
            EXPECT_NE(windows_.ActiveWindow(), fennick);
        } else {
            EXPECT_TRUE(
                WaitUntil([&] { return windows_.ActiveWindow() == fennick; }, Timeout::Program));
            EXPECT_FALSE(windows_.IsIconic(fennick));
        }
        Close();
    }
}

// A second copy brings the first one's window forward, as it is: a
// minimised window stays minimised.
TEST_F(FennickX, SecondCopyBringsTheFirstForwardWithoutRestoring) {
    Start();
    const unsigned long first = window_;
    user_.Click(1);  // the test's window takes the focus
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() != first; }, Timeout::Program));
    QProcess* second = program_.Start();
    ASSERT_TRUE(second->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == first; }, Timeout::Program));

    windows_.Iconify(first);
    ASSERT_TRUE(WaitUntil([&] { return windows_.IsIconic(first); }, Timeout::Program));
    QProcess* third = program_.Start();
    ASSERT_TRUE(third->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(third->exitCode(), 0);
    QThread::msleep(500);
    EXPECT_TRUE(windows_.IsIconic(first));
}

}  // namespace
