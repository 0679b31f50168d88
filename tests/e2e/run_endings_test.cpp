#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "apps/orrindel/orrindel_identity.h"
#include "engine/record/record_file.h"
#include "tests/support/mouse_steps.h"
#include "tests/support/program_under_test.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/scoped_identity.h"
#include "tests/support/wait.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// How recordings and repeats end as a user meets them, with the real program
// under openbox: the hotkeys' keystrokes kept out of what is replayed into
// another program (an xterm), each way a run is ended from outside (a close
// request to the hidden main window as a task bar may send it, the quit
// signals of a logout, kill or Ctrl+C), a records folder that cannot be
// written, and a shutdown the system refuses (no test process reaches a
// system bus).

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A way to end a run from outside the program.
struct Ending {
    const char* name;
    int signal;  // 0: a close request to the main window
};
const Ending kEndings[] = {
    {"close request", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

bool IsMessageBox(const MappedWindow& w, const QString& title) {
    return w.title == title && w.transient && w.height < 300;
}

class RunEndings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        ASSERT_TRUE(QDir().mkpath(records()));
        orrindel_.program().ForwardErrors(true);
    }
    void TearDown() override {
        if (xterm_.state() != QProcess::NotRunning) {
            xterm_.kill();
            xterm_.waitForFinished(5000);
        }
    }

    QString records() const { return orrindel_.records(); }

    // conf.ini with these lines in section OrrindelOpt.
    void WriteRepeatOptions(const QByteArray& lines) {
        const QString data = orrindel_.program().config() + "/Velquin/Orrindel";
        ASSERT_TRUE(QDir().mkpath(data));
        QFile conf(data + "/conf.ini");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[OrrindelOpt]\n" + lines);
    }

    void Start() { ASSERT_NE(orrindel_.Start(), 0u) << "main window never shown"; }

    // Ends the run the way given.
    void End(RecorderDriver& recorder, const Ending& ending) {
        if (ending.signal == 0)
            windows_.Close(recorder.main());
        else
            ASSERT_EQ(::kill(pid_t(recorder.process()->processId()), ending.signal), 0);
    }

    // Alt+F1 as a person presses it; the recording runs once the stop window is up.
    void StartRecordingLikeAPerson() {
        user_.KeyDown(XK_Alt_L);
        QThread::msleep(40);
        user_.KeyDown(XK_F1);
        QThread::msleep(90);
        user_.KeyUp(XK_F1);
        QThread::msleep(30);
        user_.KeyUp(XK_Alt_L);
        ASSERT_TRUE(orrindel_.WaitForRecording()) << "no recording";
    }

    // Shift+F2 held as a person holds it: F2 is let go well after its press
    // (after the recording has ended), Shift after F2.
    void StopRecordingLikeAPerson() {
        user_.KeyDown(XK_Shift_L);
        QThread::msleep(60);
        user_.KeyDown(XK_F2);
        QThread::msleep(350);
        user_.KeyUp(XK_F2);
        QThread::msleep(40);
        user_.KeyUp(XK_Shift_L);
    }

    // An xterm at the top right whose shell writes every byte it gets to out.
    void StartXterm(const QString& out) {
        xterm_.start("xterm", {"-geometry", "60x8+1300+60", "-e", "sh", "-c",
                               "stty raw -echo; exec cat > \"$0\"", out});
        ASSERT_TRUE(xterm_.waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(WaitUntil(
            [&] { return (xtermWindow_ = windows_.WindowOfPid(xterm_.processId())) != 0; },
            Timeout::Program));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(out); }, Timeout::Program));
    }
    // A click into the xterm gives it the keyboard.
    void FocusXterm() {
        const QRect g = windows_.Geometry(xtermWindow_);
        user_.MoveTo(g.center().x(), g.center().y());
        user_.Click(1);
        ASSERT_TRUE(
            WaitUntil([&] { return windows_.ActiveWindow() == xtermWindow_; }, Timeout::Program));
    }

    // No key and no button reads as down on the server; what is down, else empty.
    std::string Held() {
        std::string held;
        for (unsigned keycode : user_.KeysDown())
            held += "keycode " + std::to_string(keycode) + " ";
        if (const unsigned buttons = ButtonsDownOnServer(user_.display()))
            held += "buttons " + std::to_string(buttons);
        return held;
    }
    void ExpectNothingHeld() { EXPECT_EQ(Held(), "") << "held on the server"; }

    XUser user_;
    XWindows windows_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
    QProcess xterm_;
    unsigned long xtermWindow_ = 0;
};

// Alt+F1, "ab" typed into an xterm, Shift+F2 held as a person holds it,
// then Alt+F3 repeats three times: the xterm gets "ab" from the user and
// "ababab" from the repeat and nothing else (no F2 sequence, no stray key),
// the record holds the two letters' presses and releases only, and nothing
// stays down afterwards.
TEST_F(RunEndings, HotkeysStayOutOfTheRecordAndNothingStaysDown) {
    WriteRepeatOptions("RepeatType=Times\nRepeatTimes=3\n");
    const QString typed = orrindel_.program().root() + "/typed";
    StartXterm(typed);
    Start();

    FocusXterm();
    StartRecordingLikeAPerson();
    user_.Tap(XK_a);
    QThread::msleep(80);
    user_.Tap(XK_b);
    QThread::msleep(150);
    StopRecordingLikeAPerson();
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u) << "no save dialog";
    const QString path = orrindel_.SaveUnderTheProposedName();
    EXPECT_EQ(path, records() + "/NewRecord1.orrk");
    ASSERT_FALSE(path.isEmpty()) << "not saved";
    EXPECT_EQ(ReadAll(typed), "ab");

    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    const std::pair<uint16_t, int> want[] = {
        {KeyDown, 0x41}, {KeyUp, 0x41}, {KeyDown, 0x42}, {KeyUp, 0x42}};
    EXPECT_EQ(events.Count(), 4);
    for (int i = 0; i < std::min(4, events.Count()); ++i) {
        EXPECT_EQ(events[i].kind, want[i].first) << "event " << i;
        EXPECT_EQ(events[i].x, want[i].second) << "event " << i;
    }

    FocusXterm();
    orrindel_.StartRepeat();
    ASSERT_TRUE(WaitUntil([&] { return !orrindel_.MainShown(); }, Timeout::Program))
        << "the repeat did not start";
    ASSERT_TRUE(WaitUntil([&] { return orrindel_.MainShown(); }, Timeout::Program))
        << "the window did not come back";
    // The run has sent everything by the time its window is back; a stray
    // byte after the letters fails the wait as much as a missing one.
    EXPECT_TRUE(WaitUntil([&] { return ReadAll(typed) == "abababab"; }, Timeout::Normal))
        << ReadAll(typed).toStdString();
    ExpectNothingHeld();
}

// Each way of ending the program during a recording takes the way of its
// close box: the recording stops, the save dialog is still offered, and once
// it is answered the program ends (with status 0), the record saved and
// nothing held.
TEST_F(RunEndings, EndedDuringARecordingTheProgramOffersTheSaveDialogFirst) {
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        RecorderDriver orrindel(OrrindelRecorder(), user_, windows_);
        orrindel.program().ForwardErrors(true);
        ASSERT_NE(orrindel.Start(), 0u) << "main window never shown";
        ASSERT_TRUE(orrindel.StartRecording()) << "no recording";
        user_.MoveTo(700, 500);
        QThread::msleep(50);
        user_.MoveTo(720, 510);
        QThread::msleep(100);
        End(orrindel, ending);
        ASSERT_NE(orrindel.WaitForSaveDialog(), 0u) << "no save dialog";
        EXPECT_FALSE(orrindel.MainShown());
        EXPECT_EQ(orrindel.StopWindow(), 0u);
        EXPECT_EQ(orrindel.process()->state(), QProcess::Running);
        user_.Tap(XK_Return);
        ASSERT_TRUE(orrindel.process()->waitForFinished(TimeoutMs(Timeout::Program)))
            << "the program lives on without a window";
        EXPECT_EQ(orrindel.process()->exitStatus(), QProcess::NormalExit) << "killed";
        EXPECT_EQ(orrindel.process()->exitCode(), 0);
        EventList events;
        QString description, error;
        ASSERT_TRUE(
            LoadRecordFile(orrindel.records() + "/NewRecord1.orrk", events, description, error))
            << error.toStdString();
        EXPECT_GE(events.Count(), 2);
        ExpectNothingHeld();
    }
}

// Each way of ending the program during a repeat that holds buttons 1 and 3,
// in Orrindel and in Corvane: the run stops in its long wait, the program
// ends normally with status 0 (it does not come back with dead hotkeys), and
// nothing stays down.
TEST_F(RunEndings, EndedDuringARepeatTheProgramLetsGoAndEnds) {
    XTargetWindow target;  // the run's clicks land on it, not on openbox's desktop
    for (const RecorderKind* kind : {&OrrindelRecorder(), &CorvaneRecorder()}) {
        for (const Ending& ending : kEndings) {
            const std::string name = kind->title.toStdString() + ", " + ending.name;
            SCOPED_TRACE(name);
            RecorderDriver recorder(*kind, user_, windows_);
            recorder.program().ForwardErrors(true);
            EventList events;
            events.Append({Move, 400, 300, 0, 50});
            events.Append({LeftDown, 400, 300, 0, 60});
            events.Append({RightDown, 400, 300, 0, 20000});
            events.Append({RightUp, 400, 300, 0, 0});
            events.Append({LeftUp, 400, 300, 0, 0});
            events.Append({Move, 540, 420, 0, 0});
            ASSERT_TRUE(QDir().mkpath(recorder.records()));
            {
                const ScopedIdentity as(OrrindelIdentity());
                ASSERT_TRUE(SaveRecordFile(recorder.records() + "/held" + kind->extension, "",
                                           events, nullptr,
                                           kind == &CorvaneRecorder() ? "CORV" : nullptr));
            }
            ASSERT_NE(recorder.Start(), 0u) << "main window never shown";
            recorder.StartRepeat();
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return ButtonsDownOnServer(user_.display()) ==
                           unsigned(Button1Mask | Button3Mask);
                },
                Timeout::Program))
                << "the run does not hold the buttons";
            End(recorder, ending);
            ASSERT_TRUE(recorder.process()->waitForFinished(TimeoutMs(Timeout::Program)))
                << "the program lives on";
            EXPECT_EQ(recorder.process()->exitStatus(), QProcess::NormalExit) << "killed";
            EXPECT_EQ(recorder.process()->exitCode(), 0);
            QElapsedTimer t;
            t.start();
            // What the program let go of may reach the server a moment after it ended.
            EXPECT_TRUE(WaitUntil([&] { return Held().empty(); }, Timeout::Long)) << Held();
            std::printf("%s: nothing held %lld ms after the program ended\n", name.c_str(),
                        t.elapsed());
            EXPECT_NE(user_.Cursor(), QPoint(540, 420)) << "the run did not stop in its wait";
            user_.MoveTo(10, 10);
        }
    }
}

// The shutdown option after a run, and the system refuses the shutdown (no
// system bus here): a box says so, and the main window comes back with its
// hotkeys working (Alt+F1 records again).
TEST_F(RunEndings, ARefusedShutdownIsToldAndTheWindowComesBack) {
    EventList events;
    events.Append({Move, 500, 400, 0, 20});
    events.Append({Move, 520, 410, 0, 0});
    ASSERT_TRUE(SaveRecordFile(records() + "/short.orrk", QString(), events));
    WriteRepeatOptions("Shutdown=1\n");
    Start();
    XWindowWatcher watch;
    orrindel_.StartRepeat();
    unsigned long countdown = 0;
    ASSERT_TRUE(WaitUntil([&] { return (countdown = orrindel_.Window("Shutdown Computer")) != 0; },
                          Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == countdown; }, Timeout::Program));
    user_.Tap(XK_space);  // "Shutdown Immediate" has the focus
    MappedWindow box;
    ASSERT_TRUE(watch.WaitFor([](const MappedWindow& w) { return IsMessageBox(w, "Orrindel"); },
                              Timeout::Program, &box))
        << "no message";
    windows_.Close(box.id);
    ASSERT_TRUE(WaitUntil(
        [&] { return orrindel_.MainShown() && windows_.ActiveWindow() == orrindel_.main(); },
        Timeout::Program))
        << "the window did not come back";
    EXPECT_EQ(orrindel_.Window("Shutdown Computer"), 0u);
    ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
    user_.MoveTo(600, 500);
    QThread::msleep(100);
    orrindel_.StopRecording();
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u) << "no save dialog";
    user_.Tap(XK_Escape);
}

// The records folder cannot be written (read-only: a read-only mount for
// root, whom file modes do not stop): after the message the save dialog
// comes back, the user chooses a writable folder through its "...", and the
// record saved there holds every recorded event.
TEST_F(RunEndings, AReadOnlyRecordsFolderKeepsTheRecordingForAnotherFolder) {
    if (::geteuid() == 0) {
        if (QProcess::execute("unshare", {"-m", "--propagation", "private", "true"}) != 0)
            GTEST_SKIP() << "root, and no private mount namespace to make a read-only folder in";
        orrindel_.program().SetWrapper({"unshare", "-m", "--propagation", "private", "sh", "-c",
                                        "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                                        records()});
    } else {
        ASSERT_TRUE(QFile::setPermissions(records(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QString saved = orrindel_.program().home() + "/saved";
    ASSERT_TRUE(QDir().mkpath(saved));
    Start();
    ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
    const QPoint moves[] = {{600, 500}, {620, 510}, {640, 530}};
    for (const QPoint& p : moves) {
        user_.MoveTo(p.x(), p.y());
        QThread::msleep(60);
    }
    orrindel_.StopRecording();
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u) << "no save dialog";
    XWindowWatcher watch;
    user_.Tap(XK_Return);
    MappedWindow box;
    ASSERT_TRUE(watch.WaitFor([](const MappedWindow& w) { return IsMessageBox(w, "Orrindel"); },
                              Timeout::Program, &box))
        << "no message";
    windows_.Close(box.id);
    // The dialog comes back (Qt may give it a new X window).
    unsigned long save = orrindel_.WaitForSaveDialog();
    ASSERT_NE(save, 0u) << "the save dialog did not come back";
    // Name field, folder, "..."; the chooser takes a typed folder.
    user_.Tap(XK_Tab);
    user_.Tap(XK_Tab);
    user_.Tap(XK_space);
    unsigned long chooser = 0;
    ASSERT_TRUE(WaitUntil([&] { return (chooser = orrindel_.Window("Select folder")) != 0; },
                          Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == chooser; }, Timeout::Program));
    user_.Tap(XK_asciitilde, {XK_Shift_L});
    for (unsigned keysym : {unsigned(XK_slash), unsigned(XK_s), unsigned(XK_a), unsigned(XK_v),
                            unsigned(XK_e), unsigned(XK_d), unsigned(XK_Return)})
        user_.Tap(keysym);
    ASSERT_TRUE(WaitUntil([&] { return !windows_.IsMapped(chooser); }, Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == save; }, Timeout::Program));
    // Return saves. The first Return after the chooser has closed is lost,
    // although the dialog has the X focus again (a moment later it is not):
    // Return is typed again while the dialog stands and no message came. A
    // second failed save fails the test.
    const QString path = saved + "/NewRecord1.orrk";
    XWindowWatcher messages;
    const auto failedAgain = [&] {
        const std::vector<MappedWindow> seen = messages.Windows();
        return std::any_of(seen.begin(), seen.end(),
                           [](const MappedWindow& w) { return IsMessageBox(w, "Orrindel"); });
    };
    for (int i = 0; i < 3 && !QFileInfo::exists(path) && windows_.IsMapped(save); ++i) {
        user_.Tap(XK_Return);
        WaitUntil(
            [&] { return QFileInfo::exists(path) || !windows_.IsMapped(save) || failedAgain(); },
            Timeout::Short);
        ASSERT_FALSE(failedAgain()) << "the save failed again: the chosen folder was not taken";
    }
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path); }, Timeout::Program))
        << "not saved into the chosen folder";

    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    ASSERT_EQ(events.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, Move);
        EXPECT_EQ(QPoint(events[i].x, events[i].y), moves[i]);
    }
    EXPECT_TRUE(QDir(records()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile::setPermissions(records(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
