#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <algorithm>

#include "engine/record/record_file.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// How recordings and repeats end as a user meets them, with the real program
// under openbox: the hotkeys' keystrokes kept out of what is replayed into
// another program (an xterm), close requests sent to the hidden main window
// as a task bar may send them, a records folder that cannot be written, and
// a shutdown the system refuses (no test process reaches a system bus).

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");
const QSize kStopWindowSize(120, 50);

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RunEndings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        ASSERT_TRUE(QDir().mkpath(records()));
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        program_.ForwardErrors(true);
    }
    void TearDown() override {
        if (xterm_.state() != QProcess::NotRunning) {
            xterm_.kill();
            xterm_.waitForFinished(5000);
        }
    }

    QString records() const { return program_.records(); }

    // conf.ini with these lines in section OrrindelOpt.
    void WriteRepeatOptions(const QByteArray& lines) {
        const QString data = program_.config() + "/Velquin/Orrindel";
        ASSERT_TRUE(QDir().mkpath(data));
        QFile conf(data + "/conf.ini");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[OrrindelOpt]\n" + lines);
    }

    void Start() {
        process_ = program_.Start();
        ASSERT_TRUE(process_->waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(WaitUntil([&] { return (main_ = MainWindow()) != 0; }, Timeout::Program))
            << "main window never mapped";
        QThread::msleep(300);  // the hotkeys settle
    }

    std::vector<unsigned long> Mapped() {
        return windows_.MappedWindowsOfPid(process_->processId());
    }
    unsigned long MainWindow() {
        for (unsigned long w : Mapped())
            if (windows_.Title(w) == "Orrindel" && windows_.Geometry(w).height() >= 300) return w;
        return 0;
    }
    unsigned long WindowTitled(const QString& title) {
        for (unsigned long w : Mapped())
            if (windows_.Title(w).startsWith(title) &&
                windows_.Geometry(w).size() != kStopWindowSize)
                return w;
        return 0;
    }
    bool StopWindowShown() {
        for (unsigned long w : Mapped())
            if (windows_.Geometry(w).size() == kStopWindowSize) return true;
        return false;
    }
    bool MainMapped() { return main_ != 0 && windows_.IsMapped(main_); }

    // Alt+F1 as a person presses it; the recording runs once the stop window is up.
    void StartRecording() {
        user_.KeyDown(XK_Alt_L);
        QThread::msleep(40);
        user_.KeyDown(XK_F1);
        QThread::msleep(90);
        user_.KeyUp(XK_F1);
        QThread::msleep(30);
        user_.KeyUp(XK_Alt_L);
        ASSERT_TRUE(WaitUntil([&] { return StopWindowShown(); }, Timeout::Program))
            << "no stop window";
        ASSERT_TRUE(WaitUntil([&] { return !MainMapped(); }, Timeout::Program));
        QThread::msleep(300);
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

    // The save dialog once it has the keyboard.
    unsigned long WaitForActiveSaveDialog() {
        unsigned long save = 0;
        WaitUntil([&] { return (save = WindowTitled("Save Record")) != 0; }, Timeout::Program);
        if (save) WaitUntil([&] { return windows_.ActiveWindow() == save; }, Timeout::Program);
        return save;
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

    // No key and no button reads as down on the server.
    void ExpectNothingHeld() {
        char keys[32] = {};
        XQueryKeymap(user_.display(), keys);
        for (int i = 0; i < 256; ++i)
            EXPECT_FALSE(keys[i / 8] & (1 << (i % 8))) << "keycode " << i << " is down";
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(user_.display(), DefaultRootWindow(user_.display()), &root, &child, &rx, &ry,
                      &wx, &wy, &mask);
        EXPECT_EQ(mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask), 0u);
    }

    ProgramUnderTest program_{kProgram};
    XUser user_;
    XWindows windows_;
    QProcess* process_ = nullptr;
    unsigned long main_ = 0;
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
    const QString typed = program_.root() + "/typed";
    StartXterm(typed);
    Start();

    FocusXterm();
    StartRecording();
    user_.Tap(XK_a);
    QThread::msleep(80);
    user_.Tap(XK_b);
    QThread::msleep(150);
    StopRecordingLikeAPerson();
    ASSERT_NE(WaitForActiveSaveDialog(), 0u) << "no save dialog";
    user_.Tap(XK_Return);
    const QString path = records() + "/NewRecord1.orrk";
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path); }, Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main_; }, Timeout::Program));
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
    user_.Tap(XK_F3, {XK_Alt_L});
    ASSERT_TRUE(WaitUntil([&] { return !MainMapped(); }, Timeout::Program))
        << "the repeat did not start";
    ASSERT_TRUE(WaitUntil([&] { return MainMapped(); }, Timeout::Program))
        << "the window did not come back";
    QThread::msleep(500);
    EXPECT_EQ(ReadAll(typed), "abababab");
    ExpectNothingHeld();
}

// A close request to the hidden main window during a recording: the
// recording stops, the save dialog is still offered, and once it is answered
// the program ends (with status 0), the record saved.
TEST_F(RunEndings, ACloseRequestDuringARecordingEndsTheProgramAfterTheSaveDialog) {
    Start();
    StartRecording();
    user_.MoveTo(700, 500);
    QThread::msleep(50);
    user_.MoveTo(720, 510);
    QThread::msleep(100);
    windows_.Close(main_);
    ASSERT_NE(WaitForActiveSaveDialog(), 0u) << "no save dialog";
    EXPECT_FALSE(MainMapped());
    EXPECT_FALSE(StopWindowShown());
    user_.Tap(XK_Return);
    ASSERT_TRUE(process_->waitForFinished(TimeoutMs(Timeout::Program)))
        << "the program lives on without a window";
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);
    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(records() + "/NewRecord1.orrk", events, description, error))
        << error.toStdString();
    EXPECT_GE(events.Count(), 2);
    ExpectNothingHeld();
}

// SIGTERM during a recording takes the same way as a close request: the
// recording stops, the save dialog is offered, then the program ends.
TEST_F(RunEndings, ASigtermDuringARecordingEndsTheProgramAfterTheSaveDialog) {
    Start();
    StartRecording();
    user_.MoveTo(700, 500);
    QThread::msleep(50);
    user_.MoveTo(720, 510);
    QThread::msleep(100);
    process_->terminate();
    ASSERT_NE(WaitForActiveSaveDialog(), 0u) << "no save dialog";
    EXPECT_EQ(process_->state(), QProcess::Running);
    user_.Tap(XK_Return);
    ASSERT_TRUE(process_->waitForFinished(TimeoutMs(Timeout::Program)))
        << "the program lives on without a window";
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);
    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(records() + "/NewRecord1.orrk", events, description, error))
        << error.toStdString();
    EXPECT_GE(events.Count(), 2);
    ExpectNothingHeld();
}

// A close request to the hidden main window during a repeat: the run stops
// and the program ends, without coming back with dead hotkeys.
TEST_F(RunEndings, ACloseRequestDuringARepeatEndsTheProgram) {
    EventList events;
    events.Append({Move, 500, 400, 0, 200});
    events.Append({Move, 520, 410, 0, 8000});
    events.Append({Move, 540, 420, 0, 0});
    ASSERT_TRUE(SaveRecordFile(records() + "/slow.orrk", QString(), events));
    Start();
    user_.Tap(XK_F3, {XK_Alt_L});
    ASSERT_TRUE(WaitUntil([&] { return !MainMapped(); }, Timeout::Program))
        << "the repeat did not start";
    ASSERT_TRUE(WaitUntil([&] { return user_.Cursor() == QPoint(520, 410); }, Timeout::Program));
    windows_.Close(main_);
    ASSERT_TRUE(process_->waitForFinished(TimeoutMs(Timeout::Program))) << "the program lives on";
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);
    EXPECT_NE(user_.Cursor(), QPoint(540, 420));  // the run stopped in its long wait
    ExpectNothingHeld();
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
    user_.Tap(XK_F3, {XK_Alt_L});
    unsigned long countdown = 0;
    ASSERT_TRUE(WaitUntil([&] { return (countdown = WindowTitled("Shutdown Computer")) != 0; },
                          Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == countdown; }, Timeout::Program));
    user_.Tap(XK_space);  // "Shutdown Immediate" has the focus
    MappedWindow box;
    ASSERT_TRUE(watch.WaitFor(
        [](const MappedWindow& w) {
            return w.title == "Orrindel" && w.transient && w.height < 300;
        },
        Timeout::Program, &box))
        << "no message";
    windows_.Close(box.id);
    ASSERT_TRUE(WaitUntil([&] { return MainMapped() && windows_.ActiveWindow() == main_; },
                          Timeout::Program))
        << "the window did not come back";
    EXPECT_EQ(WindowTitled("Shutdown Computer"), 0u);
    StartRecording();
    user_.MoveTo(600, 500);
    QThread::msleep(100);
    user_.Tap(XK_F2, {XK_Shift_L});
    ASSERT_NE(WaitForActiveSaveDialog(), 0u) << "no save dialog";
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
        program_.SetWrapper({"unshare", "-m", "--propagation", "private", "sh", "-c",
                             "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", records()});
    } else {
        ASSERT_TRUE(QFile::setPermissions(records(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QString saved = program_.home() + "/saved";
    ASSERT_TRUE(QDir().mkpath(saved));
    Start();
    StartRecording();
    const QPoint moves[] = {{600, 500}, {620, 510}, {640, 530}};
    for (const QPoint& p : moves) {
        user_.MoveTo(p.x(), p.y());
        QThread::msleep(60);
    }
    user_.Tap(XK_F2, {XK_Shift_L});
    unsigned long save = WaitForActiveSaveDialog();
    ASSERT_NE(save, 0u) << "no save dialog";
    XWindowWatcher watch;
    user_.Tap(XK_Return);
    MappedWindow box;
    ASSERT_TRUE(watch.WaitFor(
        [](const MappedWindow& w) {
            return w.title == "Orrindel" && w.transient && w.height < 300;
        },
        Timeout::Program, &box))
        << "no message";
    windows_.Close(box.id);
    // The dialog comes back (Qt may give it a new X window).
    save = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            save = WindowTitled("Save Record");
            return save != 0 && windows_.ActiveWindow() == save;
        },
        Timeout::Program))
        << "the save dialog did not come back";
    // Name field, folder, "..."; the chooser takes a typed folder.
    user_.Tap(XK_Tab);
    user_.Tap(XK_Tab);
    user_.Tap(XK_space);
    unsigned long chooser = 0;
    ASSERT_TRUE(WaitUntil([&] { return (chooser = WindowTitled("Select folder")) != 0; },
                          Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == chooser; }, Timeout::Program));
    user_.Tap(XK_asciitilde, {XK_Shift_L});
    for (unsigned keysym : {unsigned(XK_slash), unsigned(XK_s), unsigned(XK_a), unsigned(XK_v),
                            unsigned(XK_e), unsigned(XK_d), unsigned(XK_Return)})
        user_.Tap(keysym);
    ASSERT_TRUE(WaitUntil([&] { return !windows_.IsMapped(chooser); }, Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == save; }, Timeout::Program));
    QThread::msleep(300);  // the dialog takes its focus back, as a person would wait for
    user_.Tap(XK_Return);
    const QString path = saved + "/NewRecord1.orrk";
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
