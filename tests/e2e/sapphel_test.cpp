#include <gtest/gtest.h>
#include <memory>

#include <sys/file.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/sapphel/presser_window.h"
#include "frames/autoinput/autoinput_app.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Sapphel as a user meets it: the real program in a fresh home on the test's
// X server with openbox, started and stopped by its hotkeys and its Stop
// button, with an XRecord observer watching the keys reach the display.
// The user's Ctrl is the right one, so its events stand apart from the left
// Ctrl that Sapphel presses.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/sapphel");

struct KeyEvent {
    unsigned keycode;
    bool down;
    uint32_t timeMs;
};

class SapphelE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(target_.Ok());
        ctrl_ = user_.KeycodeOf(XK_Control_L);
        shift_ = user_.KeycodeOf(XK_Shift_L);
        alt_ = user_.KeycodeOf(XK_Alt_L);
        a_ = user_.KeycodeOf(XK_a);
        f2_ = user_.KeycodeOf(XK_F2);
    }

    QString settingsFile() const { return program_.config() + "/Velquin/Sapphel/conf.ini"; }

    void WriteSettings(const QByteArray& ini) {
        ASSERT_TRUE(QDir().mkpath(program_.config() + "/Velquin/Sapphel"));
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }

    // Starts the program and waits for its window and both hotkeys.
    unsigned long Start() {
        QProcess* p = program_.Start();
        EXPECT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        unsigned long w = 0;
        EXPECT_TRUE(WaitUntil([&] { return (w = windows_.WindowOfPid(p->processId())) != 0; },
                              Timeout::Program));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return KeyComboGrabbed(user_.display(), XK_F1, ControlMask) &&
                       KeyComboGrabbed(user_.display(), XK_F2, ControlMask);
            },
            Timeout::Program));
        return w;
    }

    void Hotkey(unsigned keysym) { user_.Tap(keysym, {XK_Control_R}); }

    // The title of the window with the keyboard focus, for failure messages.
    std::string FocusTitle() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(user_.display(), &focus, &revert);
        return focus == None          ? "none"
               : focus == PointerRoot ? "the pointer's root"
                                      : windows_.Title(focus).toStdString();
    }

    // The key events of the keys Sapphel presses, in server order.
    std::vector<KeyEvent> PressedKeys(const std::vector<ObservedEvent>& events) const {
        std::vector<KeyEvent> out;
        for (const ObservedEvent& e : events) {
            if (!e.IsKey()) continue;
            if (e.detail != ctrl_ && e.detail != shift_ && e.detail != alt_ && e.detail != a_)
                continue;
            out.push_back({e.detail, e.type == ObservedEvent::kKeyPress, e.eventTimeMs});
        }
        return out;
    }

    size_t Count(const std::vector<ObservedEvent>& events, unsigned keycode, bool down) const {
        return size_t(std::count_if(events.begin(), events.end(), [&](const ObservedEvent& e) {
            return e.detail == keycode &&
                   e.type == (down ? ObservedEvent::kKeyPress : ObservedEvent::kKeyRelease);
        }));
    }

    // No key of the display is down.
    bool AllKeysUp() {
        char keys[32] = {};
        XQueryKeymap(user_.display(), keys);
        return std::all_of(std::begin(keys), std::end(keys), [](char c) { return c == 0; });
    }

    // Where the Stop button of a window laid out as the program's is.
    QPoint StopButtonOnScreen(unsigned long window) {
        const ProgramFolders saved = AutoInputFolders();
        AutoInputFolders().settingsFile = program_.root() + "/layout.ini";
        PresserWindow layout;
        layout.InitDialog();  // its hotkeys are the program's: refused, quietly
        layout.setAttribute(Qt::WA_DontShowOnScreen);
        layout.show();
        AutoInputFolders() = saved;
        const QRect geometry = windows_.Geometry(window);
        EXPECT_EQ(layout.size(), geometry.size()) << "the real window is laid out differently";
        QWidget* stop = layout.StopButton();
        return geometry.topLeft() + stop->mapTo(&layout, stop->rect().center());
    }

    ProgramUnderTest program_{kProgram};
    XWindows windows_;
    XUser user_;
    XTargetWindow target_{0, 0, 100, 100};
    unsigned ctrl_ = 0, shift_ = 0, alt_ = 0, a_ = 0, f2_ = 0;
};

TEST_F(SapphelE2E, StartWithoutAKeyShowsTheMessageAndSavesNothing) {
    const unsigned long main = Start();
    const long long pid = program_.process()->processId();
    Hotkey(XK_F1);
    // The message box: another window of the program's, captioned with its name.
    const unsigned long box = windows_.WaitForWindowOfPid(
        pid, [&](unsigned long w) { return w != main && windows_.Title(w) == "Sapphel"; },
        Timeout::Program);
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(QFile::exists(settingsFile()));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == box; }, Timeout::Program));
    // Enter answers the box once it has the keyboard focus.
    bool gone = false;
    for (int attempt = 0; attempt < 20 && !gone; ++attempt) {
        user_.Tap(XK_Return);
        gone = WaitUntil([&] { return windows_.MappedWindowsOfPid(pid).size() == 1; },
                         Timeout::Glance);
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(SapphelE2E, DelayModePressesWithModifiersEvery10msUntilCtrlF2) {
    WriteSettings(
        "[Option]\r\nKey=A\r\nAlt=1\r\nCtrl=1\r\nShift=1\r\nPress=Delay\r\nInterval=10\r\n"
        "TimeUnit=ms\r\n");
    Start();
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    Hotkey(XK_F1);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, true) >= 40; },
        Timeout::Program));
    // Sapphel lets go of Ctrl after each press, the user's right Ctrl too, so
    // a Ctrl+F2 can miss its Ctrl: the user tries again, as a person would.
    bool stopped = false;
    for (int attempt = 0; attempt < 10 && !stopped; ++attempt) {
        Hotkey(XK_F2);
        QThread::msleep(300);
        const size_t before = Count(observer.Events(), a_, true);
        QThread::msleep(200);
        stopped = Count(observer.Events(), a_, true) == before;
    }
    ASSERT_TRUE(stopped);
    observer.WaitQuiet(200, Timeout::Short);
    const std::vector<ObservedEvent> events = observer.Events();

    // Every press: Ctrl, Shift, Alt down, A down, A up, Ctrl, Shift, Alt up.
    const std::vector<KeyEvent> keys = PressedKeys(events);
    const std::vector<std::pair<unsigned, bool>> press = {
        {ctrl_, true}, {shift_, true}, {alt_, true},    {a_, true},
        {a_, false},   {ctrl_, false}, {shift_, false}, {alt_, false}};
    std::vector<uint32_t> pressTimes;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].keycode != a_ || !keys[i].down) continue;
        ASSERT_GE(i, 3u);
        ASSERT_LE(i + 4, keys.size() - 1);
        for (size_t k = 0; k < press.size(); ++k) {
            EXPECT_EQ(keys[i - 3 + k].keycode, press[k].first) << "press at " << i << ", " << k;
            EXPECT_EQ(keys[i - 3 + k].down, press[k].second) << "press at " << i << ", " << k;
        }
        pressTimes.push_back(keys[i].timeMs);
    }
    ASSERT_GE(pressTimes.size(), 40u);
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < pressTimes.size(); ++i)
        gaps.push_back(pressTimes[i] - pressTimes[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const uint32_t median = gaps[gaps.size() / 2];
    const double mean = double(pressTimes.back() - pressTimes.front()) / double(gaps.size());
    std::printf("delay 10 ms: %zu presses, median gap %u ms, mean %.2f ms\n", pressTimes.size(),
                median, mean);
    EXPECT_GE(median, 9u);
    EXPECT_LE(median, 11u);

    // The last Ctrl+F2 ended the run: no press after it but the one that may
    // have been under way.
    uint32_t stopAt = 0;
    for (const ObservedEvent& e : events) {
        if (e.detail == f2_ && e.type == ObservedEvent::kKeyPress) stopAt = e.eventTimeMs;
    }
    const int32_t lastPressAfterStop = int32_t(pressTimes.back() - stopAt);
    std::printf("delay 10 ms: last press %d ms after the Ctrl+F2 that stopped the run\n",
                lastPressAfterStop);
    // The run serves the hotkey as it arrives; the bound is five times the
    // 50 ms the stop may take, room for a loaded machine.
    EXPECT_LT(lastPressAfterStop, 250);
    EXPECT_TRUE(WaitUntil([&] { return AllKeysUp(); }, Timeout::Program));
}

// Started by its hotkey the way a person presses it (F1 held a moment), the
// run waits until the hotkey's keys are up: a press made while F1 is down
// would go to the hotkey's grab, not to the focused window. Every press the
// display sees reaches the focused window, the first one included.
TEST_F(SapphelE2E, HotkeyStartedRunTypesEveryPressIntoTheFocusedWindow) {
    WriteSettings("[Option]\r\nKey=A\r\nPress=Delay\r\nInterval=1000\r\nTimeUnit=ms\r\n");
    const unsigned long main = Start();
    // The test's window takes the focus, with a click as a user gives it,
    // once the program has asked for the focus for its new window: the
    // window manager gives a new window the focus as it maps it, and Qt asks
    // for it again when it has handled the mapping, which on a loaded
    // machine may come after the test's window took it.
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main; }, Timeout::Program));
    ASSERT_TRUE(windows_.Ping(main, Timeout::Program)) << "the program does not answer";
    target_.TakeFocus();
    ASSERT_FALSE(windows_.Geometry(main).contains(50, 50));
    user_.MoveTo(50, 50);
    user_.Click(1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(user_.display(), &focus, &revert);
            return focus != 0 && focus != main && windows_.Title(focus) == "target";
        },
        Timeout::Program));
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    user_.KeyDown(XK_Control_R);
    user_.KeyDown(XK_F1);
    QThread::msleep(150);
    user_.KeyUp(XK_F1);
    user_.KeyUp(XK_Control_R);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, true) >= 3; },
        Timeout::Program));
    size_t sent = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            sent = Count(observer.Events(), a_, true);
            return size_t(target_.KeyPressesOf(a_)) == sent;
        },
        Timeout::Short))
        << target_.KeyPressesOf(a_) << " of " << sent
        << " presses reached the focused window; the focus is on \"" << FocusTitle()
        << "\", the active window \"" << windows_.Title(windows_.ActiveWindow()).toStdString()
        << "\"";
    Hotkey(XK_F2);
}

TEST_F(SapphelE2E, HoldModeKeepsTheKeyDownUntilTheStopButton) {
    WriteSettings("[Option]\r\nKey=A\r\nCtrl=1\r\nShift=1\r\nPress=Hold\r\n");
    const unsigned long window = Start();
    const QPoint stop = StopButtonOnScreen(window);
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    Hotkey(XK_F1);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, true) >= 1; },
        Timeout::Program));
    // Long enough for the X server's key repeat to start on the held key.
    QThread::msleep(1500);
    user_.MoveTo(stop.x(), stop.y());
    user_.Click(1);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, false) >= 1; },
        Timeout::Program));
    observer.WaitQuiet(200, Timeout::Short);
    const std::vector<ObservedEvent> events = observer.Events();
    const std::vector<KeyEvent> keys = PressedKeys(events);

    ASSERT_GE(keys.size(), 6u);
    EXPECT_TRUE(keys[0].keycode == ctrl_ && keys[0].down);
    EXPECT_TRUE(keys[1].keycode == shift_ && keys[1].down);
    EXPECT_TRUE(keys[2].keycode == a_ && keys[2].down);
    // A stays down throughout: the repeats are presses only, then one release,
    // then Ctrl and Shift go up.
    const auto release = std::find_if(
        keys.begin(), keys.end(), [&](const KeyEvent& k) { return k.keycode == a_ && !k.down; });
    ASSERT_NE(release, keys.end());
    EXPECT_EQ(Count(events, a_, false), 1u);
    const size_t downs = Count(events, a_, true);
    EXPECT_GE(downs, 2u) << "the held key repeats";
    std::vector<KeyEvent> after(release + 1, keys.end());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[0].keycode == ctrl_ && !after[0].down);
    EXPECT_TRUE(after[1].keycode == shift_ && !after[1].down);
    for (auto k = keys.begin(); k != release; ++k) EXPECT_TRUE(k->down);

    uint32_t clickAt = 0;
    for (const ObservedEvent& e : events) {
        if (e.type == ObservedEvent::kButtonRelease && e.detail == 1) clickAt = e.eventTimeMs;
    }
    const int32_t stopMs = int32_t(release->timeMs - clickAt);
    std::printf("hold: %zu key-downs of A seen, A up %d ms after the Stop click\n", downs, stopMs);
    // Events are served at least every 50 ms while holding; the bound leaves
    // room for a loaded machine.
    EXPECT_LT(stopMs, 250);
    EXPECT_TRUE(WaitUntil([&] { return AllKeysUp(); }, Timeout::Program));
}

TEST_F(SapphelE2E, ClosingOrEndingTheProcessDuringARunLetsGoOfEveryKey) {
    WriteSettings("[Option]\r\nKey=A\r\nAlt=1\r\nCtrl=1\r\nShift=1\r\nPress=Hold\r\n");
    for (bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "SIGTERM" : "close box");
        const unsigned long window = Start();
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        Hotkey(XK_F1);
        ASSERT_TRUE(observer.WaitFor(
            [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, true) >= 1; },
            Timeout::Program));
        QThread::msleep(200);
        EXPECT_FALSE(AllKeysUp());
        if (terminate) {
            program_.process()->terminate();
        } else {
            windows_.Close(window);
        }
        ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(program_.process()->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.process()->exitCode(), 0);
        EXPECT_TRUE(AllKeysUp());
        observer.WaitQuiet(100, Timeout::Short);
        EXPECT_EQ(Count(observer.Events(), a_, false), 1u);
    }
}

// Killed (kill -9) while holding Alt, Ctrl, Shift and A: its watcher lets
// go of them all.
TEST_F(SapphelE2E, KilledDuringAHoldLeavesNoKeyDown) {
    WriteSettings("[Option]\r\nKey=A\r\nAlt=1\r\nCtrl=1\r\nShift=1\r\nPress=Hold\r\n");
    Start();
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    Hotkey(XK_F1);
    ASSERT_TRUE(observer.WaitFor(
        [&](const std::vector<ObservedEvent>& e) { return Count(e, a_, true) >= 1; },
        Timeout::Program));
    QThread::msleep(200);
    ASSERT_FALSE(AllKeysUp());
    program_.process()->kill();
    ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(WaitUntil([&] { return AllKeysUp(); }, Timeout::Long));
    std::printf("kill -9 during a hold: every key up after %lld ms\n", t.elapsed());
}

// A settings save killed before its rename may leave a temporary; the next
// start removes it, and leaves one a live save holds (of another copy) and
// anything else alone.
TEST_F(SapphelE2E, StartRemovesTemporariesOfKilledSaves) {
    WriteSettings("[Option]\r\nKey=A\r\n");
    const QString data = program_.config() + "/Velquin/Sapphel";
    struct Case {
        const char* name;
        bool held, removed;
    };
    const Case cases[] = {{".conf.ini.velquin-0k3x9ab.tmp", false, true},
                          {".conf.ini.velquin-1z141z3.tmp", true, false},
                          {".conf.ini.0k3x9ab.tmp", false, false},
                          {"notes.0k3x9ab.tmp", false, false}};
    std::vector<std::unique_ptr<QFile>> files;
    for (const Case& c : cases) {
        files.push_back(std::make_unique<QFile>(data + "/" + c.name));
        QFile& f = *files.back();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();
        if (c.held) {
            ASSERT_EQ(::flock(f.handle(), LOCK_EX), 0);
        }
    }
    Start();
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(data + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(QFile::exists(settingsFile()));
}

}  // namespace
