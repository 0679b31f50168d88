#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "engine/record/record_file.h"
#include "platform/profile.h"
#include "tests/support/mouse_steps.h"
#include "tests/support/program_under_test.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/scoped_identity.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Corvane as a user meets it: the real program on the test's X server with
// openbox, driven by its fixed hotkeys and by XTest, watched through XRecord.

namespace {

// Steps are timed by when the input happened.
constexpr uint32_t ObservedEvent::*kTime = &ObservedEvent::eventTimeMs;

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The steps from the first one at (x, y) on.
std::vector<MouseStep> From(std::vector<MouseStep> steps, int x, int y) {
    auto first = std::find_if(steps.begin(), steps.end(),
                              [&](const MouseStep& s) { return s.x == x && s.y == y; });
    steps.erase(steps.begin(), first);
    return steps;
}

class CorvaneE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(corvane_.Ok()) << corvane_.kind().path.toStdString();
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        corvane_.program().ForwardErrors(true);
        orrindel_.program().ForwardErrors(true);
        user_.MoveTo(10, 10);
    }

    // Types text as a user would (US layout), a key every 20 ms: the file
    // chooser's name completer opens and closes its list while the name grows.
    void Type(const QString& text) {
        for (QChar c : text) {
            QThread::msleep(20);
            const char16_t u = c.unicode();
            if (u >= 'a' && u <= 'z') {
                user_.Tap(XK_a + (u - 'a'));
            } else if (u >= 'A' && u <= 'Z') {
                user_.Tap(XK_a + (u - 'A'), {XK_Shift_L});
            } else if (u >= '0' && u <= '9') {
                user_.Tap(XK_0 + (u - '0'));
            } else if (u == '/') {
                user_.Tap(XK_slash);
            } else if (u == '.') {
                user_.Tap(XK_period);
            } else if (u == '-') {
                user_.Tap(XK_minus);
            } else if (u == '_') {
                user_.Tap(XK_minus, {XK_Shift_L});
            } else {
                ADD_FAILURE() << "cannot type " << char(u);
            }
        }
    }

    // File "&Open" from the keyboard, the path typed into the chooser.
    void OpenThroughTheFileMenu(RecorderDriver& recorder, const QString& path) {
        const unsigned long main = recorder.main();
        const auto chooser = [&] { return recorder.Window("Open File"); };
        ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main; }, Timeout::Program));
        XWindowWatcher menus;
        user_.Tap(XK_f, {XK_Alt_L});
        ASSERT_TRUE(menus.WaitFor([](const MappedWindow&) { return true; }, Timeout::Program))
            << "no menu";
        user_.Tap(XK_Return);  // "&Open", the first item
        ASSERT_TRUE(WaitUntil(
            [&] {
                const unsigned long d = chooser();
                return d != 0 && windows_.ActiveWindow() == d;
            },
            Timeout::Program))
            << "no file chooser";
        QThread::msleep(300);
        Type(path);
        QThread::msleep(300);
        // The first Return may only close the name completer's list.
        for (int i = 0; i < 3 && chooser() != 0; ++i) {
            user_.Tap(XK_Return);
            WaitUntil([&] { return chooser() == 0; }, Timeout::Short);
        }
        ASSERT_TRUE(WaitUntil([&] { return chooser() == 0; }, Timeout::Program));
        ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main; }, Timeout::Program));
    }

    // Repeats the selected record with the program's hotkey and returns what
    // reached the display, from the record's first point (x, y) on.
    std::vector<ObservedEvent> RepeatAndObserve(RecorderDriver& recorder, int endX, int endY) {
        XObserver observer;
        EXPECT_TRUE(observer.Ok());
        recorder.StartRepeat();
        EXPECT_TRUE(WaitUntil([&] { return !recorder.MainShown(); }, Timeout::Program));
        EXPECT_TRUE(observer.WaitFor(
            [&](const std::vector<ObservedEvent>& e) {
                const std::vector<MouseStep> steps = MouseSteps(e, kTime);
                return !steps.empty() && steps.back().x == endX && steps.back().y == endY;
            },
            Timeout::Program));
        observer.WaitQuiet(200, Timeout::Short);
        EXPECT_TRUE(WaitUntil([&] { return recorder.MainShown(); }, Timeout::Program));
        return observer.Events();
    }

    XUser user_;
    XWindows windows_;
    RecorderDriver corvane_{CorvaneRecorder(), user_, windows_};
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

// Shift+F1 records moves, the three buttons and the wheel, and no key;
// Shift+F2 stops; the save dialog proposes the next free name; the file is a
// version-2 "CORV" record of just the mouse events; Shift+F3 plays them back
// at the same places at the record's pace.
TEST_F(CorvaneE2e, RecordsTheMouseOnlyAndRepeatsItAsRecorded) {
    const QString records = corvane_.records();
    ASSERT_TRUE(QDir().mkpath(records));
    for (const char* name : {"Mine.corv", "NewRecord3.corv"})
        QFile(records + "/" + name).open(QIODevice::WriteOnly);
    XTargetWindow target;
    QThread::msleep(200);
    const unsigned long main = corvane_.Start();
    ASSERT_NE(main, 0u);

    ASSERT_TRUE(corvane_.StartRecording()) << "no recording";
    std::vector<ObservedEvent> seen;
    {
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        user_.MoveTo(300, 300);
        QThread::msleep(120);
        user_.MoveTo(340, 320);
        QThread::msleep(45);
        user_.Press(1);
        QThread::msleep(70);
        user_.Release(1);
        QThread::msleep(60);
        user_.Tap(XK_a);
        QThread::msleep(40);
        user_.MoveTo(380, 350);
        QThread::msleep(50);
        user_.Click(2);
        QThread::msleep(80);
        user_.Press(3);
        QThread::msleep(50);
        user_.Release(3);
        QThread::msleep(60);
        user_.Tap(XK_b, {XK_Control_L});
        QThread::msleep(90);
        user_.Click(4);
        QThread::msleep(30);
        user_.Click(5);
        QThread::msleep(70);
        user_.MoveTo(200, 220);
        QThread::msleep(100);
        observer.WaitQuiet(100, Timeout::Short);
        seen = observer.Events();
        corvane_.StopRecording();
    }
    const std::vector<MouseStep> recorded = MouseSteps(seen, kTime);
    ASSERT_EQ(recorded.size(), 14u) << DumpSteps(recorded);  // 4 moves, 6 button and 4 wheel events
    ASSERT_TRUE(
        std::any_of(seen.begin(), seen.end(), [](const ObservedEvent& e) { return e.IsKey(); }));

    ASSERT_NE(corvane_.WaitForSaveDialog(), 0u) << "no save dialog";
    const QString path = records + "/NewRecord4.corv";
    ASSERT_EQ(corvane_.SaveUnderTheProposedName(), path)
        << QDir(records).entryList(QDir::Files).join(",").toStdString();

    // "CORV", version 2, the mouse events at their places and no key.
    const QByteArray bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 20);
    EXPECT_EQ(bytes.left(4), "CORV");
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\x02\0\0\0", 4));
    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    std::vector<MouseStep> fromFile;
    for (int i = 0; i < events.Count(); ++i) {
        const RecordEvent& e = events[i];
        ASSERT_LE(e.kind, uint16_t(Wheel)) << "event " << i << " is a key";
        fromFile.push_back({e.kind, 0, e.x, e.y, 0});
    }
    // Each button event and wheel notch of the display, in order, at its point.
    std::vector<MouseStep> buttons;
    for (const MouseStep& s : recorded)
        if (s.type != ObservedEvent::kMotion &&
            !(s.button >= 4 && s.type == ObservedEvent::kButtonRelease))
            buttons.push_back(s);
    std::vector<MouseStep> buttonsInFile;
    for (const MouseStep& s : fromFile)
        if (s.type != Move) buttonsInFile.push_back(s);
    ASSERT_EQ(buttonsInFile.size(), buttons.size());
    const int kinds[] = {LeftDown, LeftUp, MiddleDown, MiddleUp, RightDown, RightUp, Wheel, Wheel};
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttonsInFile[i].type, kinds[i]) << i;
        EXPECT_EQ(buttonsInFile[i].x, buttons[i].x) << i;
        EXPECT_EQ(buttonsInFile[i].y, buttons[i].y) << i;
    }
    EXPECT_EQ(events[events.Count() - 1].x, 200);
    EXPECT_EQ(events[events.Count() - 1].y, 220);
    // Orrindel's writer gives the same bytes for the same record, but the magic.
    {
        const ScopedIdentity as(OrrindelIdentity());
        const std::optional<QByteArray> orrindel = BuildRecordFile(description, events);
        ASSERT_TRUE(orrindel);
        EXPECT_EQ(orrindel->left(4), "ORRK");
        EXPECT_EQ(orrindel->mid(4), bytes.mid(4));
    }

    user_.MoveTo(10, 10);
    const std::vector<MouseStep> repeated =
        From(MouseSteps(RepeatAndObserve(corvane_, 200, 220), kTime), 300, 300);
    ASSERT_FALSE(repeated.empty());
    ExpectStepsAtTheRecordsPace(recorded, recorded[0].timeMs, repeated, repeated[0].timeMs);
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main; }, Timeout::Program));
    EXPECT_TRUE(corvane_.Close());
}

// What the two programs write of the same events differs in the magic
// alone, and each lists and plays the other's file opened through File
// "&Open" (Corvane leaves an Orrindel record's keys out).
TEST_F(CorvaneE2e, EachProgramOpensAndPlaysTheOthersRecord) {
    EventList events;
    events.Append({Move, 320, 300, 0, 60});
    events.Append({LeftDown, 320, 300, 0, 40});
    events.Append({LeftUp, 320, 300, 0, 30});
    events.Append({KeyDown, 0x41, 0, 0, 20});  // "a", which Corvane does not play
    events.Append({KeyUp, 0x41, 0, 0, 50});
    events.Append({Move, 360, 340, 0, 45});
    events.Append({Wheel, 360, 340, -120, 35});
    events.Append({Move, 410, 300, 0, 40});  // long enough for Orrindel's optimiser to play it
    const QString folder = corvane_.program().root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString orrk = folder + "/fromOrrindel.orrk";
    {
        const ScopedIdentity as(OrrindelIdentity());
        ASSERT_TRUE(SaveRecordFile(orrk, "shared", events));
    }
    XTargetWindow target;
    QThread::msleep(200);

    // Corvane: lists it, plays its mouse events only.
    ASSERT_NE(corvane_.Start(), 0u);
    OpenThroughTheFileMenu(corvane_, orrk);
    std::vector<ObservedEvent> seen = RepeatAndObserve(corvane_, 410, 300);
    const unsigned a = user_.KeycodeOf(XK_a);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [&](const ObservedEvent& e) {
        return e.IsKey() && e.detail == a;
    })) << "Corvane played a key";
    std::vector<MouseStep> played = From(MouseSteps(seen, kTime), 320, 300);
    ASSERT_EQ(played.size(), 7u) << DumpSteps(played);  // move, press, release, move, wheel, move
    EXPECT_EQ(played[1].button, 1u);
    EXPECT_EQ(played[4].button, 5u);
    // The keys' 70 ms are not waited for: the release is followed by the
    // move after its own 30 ms, not after 100. How close to 30 ms the gap
    // keeps is the timing tests' matter (above); a time slice lost under load
    // must not read as waited keys, so the bound lies halfway.
    EXPECT_LT(int(played[3].timeMs - played[2].timeMs), 30 + 70 / 2);

    // Corvane's file of the same events: Orrindel's bytes but the magic.
    user_.MoveTo(10, 10);
    const QString corv = folder + "/fromCorvane.corv";
    {
        EventList mouse;
        for (int i = 0; i < events.Count(); ++i)
            if (events[i].kind <= Wheel) mouse.Append(events[i]);
        const QString orrkMouse = folder + "/mouse.orrk";
        const ScopedIdentity as(OrrindelIdentity());
        ASSERT_TRUE(SaveRecordFile(orrkMouse, "shared", mouse));
        ASSERT_TRUE(SaveRecordFile(corv, "shared", mouse, nullptr, "CORV"));
        EXPECT_EQ(ReadFile(corv).left(4), "CORV");
        EXPECT_EQ(ReadFile(corv).mid(4), ReadFile(orrkMouse).mid(4));
    }
    EXPECT_TRUE(corvane_.Close());

    // Orrindel: lists Corvane's file and plays it.
    ASSERT_NE(orrindel_.Start(), 0u);
    OpenThroughTheFileMenu(orrindel_, corv);
    seen = RepeatAndObserve(orrindel_, 410, 300);
    played = From(MouseSteps(seen, kTime), 320, 300);
    ASSERT_GE(played.size(), 5u) << DumpSteps(played);
    EXPECT_EQ(played[1].button, 1u);
    EXPECT_EQ(played.back().x, 410);
    EXPECT_TRUE(orrindel_.Close());
}

// A fresh home: Corvane's window with nothing written; a command-line run
// repeats the record with the window's values, writes CorvaneOpt from them
// over what was saved, and the program stays open with its window shown.
TEST_F(CorvaneE2e, ACommandLineRunSavesTheWindowsOptionsAndStaysOpen) {
    const QString data = corvane_.program().config() + "/Velquin/Corvane";
    ASSERT_NE(corvane_.Start(), 0u);
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_FALSE(QFileInfo::exists(data + "/conf.ini"));
    EXPECT_TRUE(KeyComboGrabbed(user_.display(), XK_F1, ShiftMask));
    EXPECT_TRUE(KeyComboGrabbed(user_.display(), XK_F3, ShiftMask));
    ASSERT_TRUE(corvane_.Close());

    ASSERT_TRUE(ProfileWriteString("CorvaneOpt", "Speed", "9", data + "/conf.ini"));
    ASSERT_TRUE(ProfileWriteString("CorvaneOpt", "RepeatType", "Times", data + "/conf.ini"));
    const QString record = corvane_.program().root() + "/cmd.corv";
    EventList events;
    events.Append({Move, 250, 260, 0, 80});
    events.Append({Move, 270, 280, 0, 0});
    {
        const ScopedIdentity as(OrrindelIdentity());
        ASSERT_TRUE(SaveRecordFile(record, "", events, nullptr, "CORV"));
    }
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    QProcess* process = corvane_.Launch({record});
    ASSERT_TRUE(observer.WaitFor(
        [](const std::vector<ObservedEvent>& e) {
            return std::any_of(e.begin(), e.end(), [](const ObservedEvent& o) {
                return o.type == ObservedEvent::kMotion && o.x == 270 && o.y == 280;
            });
        },
        Timeout::Program));
    // The window comes back after the run, and the program stays.
    const unsigned long main = windows_.WaitForWindowOfPid(
        process->processId(), [&](unsigned long w) { return windows_.Title(w) == "Corvane"; },
        Timeout::Program);
    ASSERT_NE(main, 0u);
    QThread::msleep(500);
    EXPECT_EQ(process->state(), QProcess::Running);
    const QString settings = data + "/conf.ini";
    EXPECT_EQ(ProfileGetString("CorvaneOpt", "Speed", "", settings), "5");
    EXPECT_EQ(ProfileGetString("CorvaneOpt", "RepeatType", "", settings), "Once");
    EXPECT_EQ(ProfileGetString("CorvaneOpt", "NoAct", "<none>", settings), "<none>");
    EXPECT_EQ(ProfileGetString("OrrindelOpt", "Speed", "<none>", settings), "<none>");
    windows_.Close(main);
    ASSERT_TRUE(process->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process->exitCode(), 0);
}

// A file manager opening a record runs the Exec line of Corvane's menu entry
// with the file's path for %f, as one argument, spaces and all: the record
// is repeated once, and the program stays with its window.
TEST_F(CorvaneE2e, TheMenuEntryOpensARecordAsAPathAlone) {
    QFile entry(VELQUIN_SOURCE_DIR "/resources/desktop/corvane.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList exec;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("Exec=")) exec = QString::fromUtf8(line.mid(5)).split(' ');
    ASSERT_EQ(exec, QStringList({"corvane", "%f"}));

    const QString record = corvane_.program().root() + "/my mouse record.corv";
    EventList events;
    events.Append({Move, 250, 260, 0, 80});
    events.Append({LeftDown, 270, 280, 0, 40});
    events.Append({LeftUp, 270, 280, 0, 0});
    {
        const ScopedIdentity as(OrrindelIdentity());
        ASSERT_TRUE(SaveRecordFile(record, "", events, nullptr, "CORV"));
    }
    XTargetWindow target;
    QThread::msleep(200);
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    QStringList args = exec.mid(1);
    args.replaceInStrings("%f", record);
    QProcess* process = corvane_.Launch(args);
    const unsigned long main = windows_.WaitForWindowOfPid(
        process->processId(), [&](unsigned long w) { return windows_.Title(w) == "Corvane"; },
        Timeout::Program);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(observer.WaitFor(
        [](const std::vector<ObservedEvent>& e) {
            return std::any_of(e.begin(), e.end(), [](const ObservedEvent& o) {
                return o.type == ObservedEvent::kButtonRelease && o.detail == 1;
            });
        },
        Timeout::Program));
    observer.WaitQuiet(300, Timeout::Short);
    const std::vector<MouseStep> played = From(MouseSteps(observer.Events(), kTime), 250, 260);
    ASSERT_EQ(played.size(), 4u) << DumpSteps(played);  // two moves, press, release
    EXPECT_EQ(played[2].type, ObservedEvent::kButtonPress);
    EXPECT_EQ(played[2].x, 270);
    EXPECT_TRUE(WaitUntil([&] { return windows_.IsMapped(main); }, Timeout::Program));
    QThread::msleep(500);
    EXPECT_EQ(process->state(), QProcess::Running);
    windows_.Close(main);
    ASSERT_TRUE(process->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process->exitCode(), 0);
}

// Four hand moves of 200 pixels during a pass: by default Corvane plays on
// and clicks at the record's end; once the user has asked for runs to stop
// (the options' "Do not stop repeating if user move mouse by hand"
// unticked: MoveNoStop "0"), the run stops before the click and the notice
// says why.
TEST_F(CorvaneE2e, HandMovesStopARunOnlyWhenAskedAndTheUserIsTold) {
    XTargetWindow target;
    QThread::msleep(200);
    EventList events;
    events.Append({Move, 300, 300, 0, 2500});
    events.Append({LeftDown, 300, 300, 0, 0});
    events.Append({LeftUp, 300, 300, 0, 0});
    ASSERT_TRUE(QDir().mkpath(corvane_.records()));
    ASSERT_TRUE(SaveRecordFile(corvane_.records() + "/long.corv", "", events, nullptr, "CORV"));
    const QString settings = corvane_.program().config() + "/Velquin/Corvane/conf.ini";
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "stopping asked for" : "by default");
        if (asked) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
            ASSERT_TRUE(ProfileWriteString("Option", "MoveNoStop", "0", settings));
        }
        const unsigned long main = corvane_.Start();
        ASSERT_NE(main, 0u);
        // The notice is a window titled "Corvane" besides the main one.
        const auto notice = [&] {
            for (unsigned long w : corvane_.Windows())
                if (w != main && windows_.Title(w) == "Corvane") return w;
            return 0ul;
        };
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        corvane_.StartRepeat();
        ASSERT_TRUE(observer.WaitFor(
            [](const std::vector<ObservedEvent>& e) {
                return std::any_of(e.begin(), e.end(), [](const ObservedEvent& o) {
                    return o.type == ObservedEvent::kMotion && o.x == 300 && o.y == 300;
                });
            },
            Timeout::Program));
        // Past the run's first 300 ms, which look for no hand move.
        QThread::msleep(500);
        for (int i = 1; i <= 4; ++i) {
            user_.MoveTo(300 + 200 * i, 300);
            QThread::msleep(150);
        }
        const auto clicked = [](const std::vector<ObservedEvent>& e) {
            return std::any_of(e.begin(), e.end(), [](const ObservedEvent& o) {
                return o.type == ObservedEvent::kButtonPress && o.detail == 1;
            });
        };
        if (!asked) {
            EXPECT_TRUE(observer.WaitFor(clicked, Timeout::Program)) << "the run stopped";
            EXPECT_TRUE(WaitUntil([&] { return windows_.IsMapped(main); }, Timeout::Program));
            EXPECT_EQ(notice(), 0u);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return notice() != 0; }, Timeout::Program)) << "no notice";
            EXPECT_FALSE(clicked(observer.Events())) << "the run played on";
            windows_.Close(notice());
            EXPECT_TRUE(WaitUntil([&] { return windows_.IsMapped(main); }, Timeout::Program));
            EXPECT_FALSE(clicked(observer.Events()));
        }
        EXPECT_TRUE(corvane_.Close());
        user_.MoveTo(10, 10);
    }
}

// A run stopped with its stop hotkey while the record holds buttons down
// leaves every button up, in Corvane and in Orrindel.
TEST_F(CorvaneE2e, AStoppedRunLeavesNoButtonDown) {
    XTargetWindow target;
    QThread::msleep(200);
    for (RecorderDriver* recorder : {&corvane_, &orrindel_}) {
        SCOPED_TRACE(recorder->kind().title.toStdString());
        EventList events;
        events.Append({Move, 400, 300, 0, 50});
        events.Append({LeftDown, 400, 300, 0, 60});
        events.Append({RightDown, 400, 300, 0, 20000});
        events.Append({RightUp, 400, 300, 0, 0});
        events.Append({LeftUp, 400, 300, 0, 0});
        ASSERT_TRUE(QDir().mkpath(recorder->records()));
        {
            const ScopedIdentity as(OrrindelIdentity());
            ASSERT_TRUE(SaveRecordFile(recorder->records() + "/held" + recorder->kind().extension,
                                       "", events));
        }
        ASSERT_NE(recorder->Start(), 0u);
        XObserver observer;
        ASSERT_TRUE(observer.Ok());
        recorder->StartRepeat();
        ASSERT_TRUE(observer.WaitFor(
            [](const std::vector<ObservedEvent>& e) {
                return std::any_of(e.begin(), e.end(), [](const ObservedEvent& o) {
                    return o.type == ObservedEvent::kButtonPress && o.detail == 3;
                });
            },
            Timeout::Program));
        ASSERT_EQ(ButtonsDownOnServer(user_.display()), unsigned(Button1Mask | Button3Mask));
        recorder->StopRepeat();
        EXPECT_TRUE(
            WaitUntil([&] { return ButtonsDownOnServer(user_.display()) == 0; }, Timeout::Program))
            << "buttons still down: " << ButtonsDownOnServer(user_.display());
        EXPECT_TRUE(WaitUntil([&] { return recorder->MainShown(); }, Timeout::Normal))
            << "the run did not end";
        EXPECT_TRUE(recorder->Close());
    }
}

// A second start brings the first copy's window to the front, and leaves it
// minimised when it is.
TEST_F(CorvaneE2e, ASecondCopyBringsTheFirstForwardWithoutRestoringIt) {
    const unsigned long main = corvane_.Start();
    ASSERT_NE(main, 0u);
    QProcess* first = corvane_.process();
    QWidget cover;
    cover.setWindowTitle("cover");
    cover.resize(800, 600);
    cover.show();
    cover.activateWindow();
    // Active as well as on top, and active for Qt too: Qt sends the request
    // for the focus asked before the window was mapped only once it handles
    // the map, and the window manager, which may have focused the new window
    // by itself, would take that late request after the second copy's.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return windows_.TopClient() == cover.winId() &&
                   windows_.ActiveWindow() == cover.winId() && cover.isActiveWindow();
        },
        Timeout::Program));
    QProcess* second = corvane_.program().Start();
    ASSERT_TRUE(second->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return windows_.ActiveWindow() == main && windows_.TopClient() == main; },
                  Timeout::Program));

    windows_.Iconify(main);
    ASSERT_TRUE(WaitUntil([&] { return windows_.IsIconic(main); }, Timeout::Program));
    QProcess* third = corvane_.program().Start();
    ASSERT_TRUE(third->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(third->exitCode(), 0);
    QThread::msleep(1000);
    EXPECT_TRUE(windows_.IsIconic(main));
    EXPECT_EQ(first->state(), QProcess::Running);
    // Its own lock, not Orrindel's: Orrindel starts beside it.
    EXPECT_NE(orrindel_.Start(), 0u);
}

}  // namespace
