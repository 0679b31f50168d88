#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "engine/record/record_file.h"
#include "frames/recorder/exit_status.h"
#include "platform/file_names.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Orrindel started by a scheduler: the real program with a command line, on
// the test's X server under openbox. What reaches the display is watched
// with XRecord; what the program shows with the window manager's view of its
// windows. A failing start shows no box of its own to answer (a copy of the
// program shows it, closing by itself); the texts are checked in the widget
// tests, which run the same code in-process.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");

// Qt makes every dialog transient, the main window too; the main window is
// the tall one.
bool IsMainWindow(const MappedWindow& w) {
    return w.title == "Orrindel" && w.height >= 300;
}
bool IsMessageBox(const MappedWindow& w) {
    return w.title == "Orrindel" && w.transient && w.height < 300;
}

// A move to (250, 250), then to (300, 300), a left click moveMs later,
// released 40 ms after it; then releaseMs to the end of the pass.
EventList ClickRecord(uint32_t moveMs, uint32_t releaseMs) {
    EventList events;
    events.Append({Move, 250, 250, 0, 0});
    events.Append({Move, 300, 300, 0, moveMs});
    events.Append({LeftDown, 300, 300, 0, 40});
    events.Append({LeftUp, 300, 300, 0, releaseMs});
    return events;
}

std::vector<ObservedEvent> Presses(const std::vector<ObservedEvent>& events) {
    std::vector<ObservedEvent> out;
    for (const ObservedEvent& e : events)
        if (e.type == ObservedEvent::kButtonPress && e.detail == 1) out.push_back(e);
    return out;
}

class RepeatCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        ASSERT_TRUE(QDir().mkpath(program_.home() + "/Documents"));
        program_.ForwardErrors(true);
        ASSERT_TRUE(watch_.Ok());
        ASSERT_TRUE(observer_.Ok());
        ASSERT_TRUE(user_.Ok());
        user_.MoveTo(10, 10);
    }

    QString SaveRecord(const QString& path, const EventList& events) {
        EXPECT_TRUE(SaveRecordFile(path, QString(), events)) << path.toStdString();
        return path;
    }

    // keepErrors: the program's error output is kept for the test to read.
    QProcess* Start(const QString& commandLine, bool keepErrors = false) {
        program_.ForwardErrors(!keepErrors);
        process_ = program_.Start({commandLine});
        EXPECT_TRUE(process_->waitForStarted(TimeoutMs(Timeout::Program)));
        return process_;
    }

    bool Finished(int timeoutMs) { return program_.Finished(timeoutMs); }

    ProgramUnderTest program_{kProgram};
    XWindowWatcher watch_;
    XObserver observer_;
    XUser user_;
    QProcess* process_ = nullptr;
};

// Three passes at speed 8 (a quarter of every recorded delay), the main
// window never mapped, and a normal end.
TEST_F(RepeatCommandLine, RepeatsThreeTimesAtSpeedEightInvisibly) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(400, 400));
    Start("<r 3 s 8> " + rec);
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);

    observer_.WaitQuiet(300, Timeout::Short);
    const std::vector<ObservedEvent> events = observer_.Events();
    const std::vector<ObservedEvent> presses = Presses(events);
    ASSERT_EQ(presses.size(), 3u);
    // The recorded 400 ms from the move to the press became about 100 ms.
    std::vector<int> gaps;
    for (const ObservedEvent& press : presses) {
        // The first arrival at (300, 300) after leaving (250, 250).
        uint32_t moveTime = 0;
        bool away = false;
        for (const ObservedEvent& e : events) {
            if (e.serverTimeMs > press.serverTimeMs) break;
            if (e.type != ObservedEvent::kMotion) continue;
            if (e.x == 250 && e.y == 250) away = true;
            if (away && e.x == 300 && e.y == 300) {
                moveTime = e.serverTimeMs;
                away = false;
            }
        }
        ASSERT_NE(moveTime, 0u);
        gaps.push_back(int(press.serverTimeMs - moveTime));
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps[1], 90);
    EXPECT_LE(gaps[1], 130);

    for (const MappedWindow& w : watch_.Windows())
        EXPECT_FALSE(IsMainWindow(w))
            << "mapped: " << w.title.toStdString() << " " << w.width << "x" << w.height;
}

// A file manager opening a record runs the Exec line of Orrindel's menu
// entry with the file's path for %f, as one argument, spaces and all: the
// record is repeated once without the window, and the program ends.
TEST_F(RepeatCommandLine, TheMenuEntryOpensARecordAsAPathAlone) {
    QFile entry(VELQUIN_SOURCE_DIR "/resources/desktop/orrindel.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList exec;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("Exec=")) exec = QString::fromUtf8(line.mid(5)).split(' ');
    ASSERT_EQ(exec.value(0), "orrindel");
    ASSERT_TRUE(exec.contains("%f"));

    const QString rec = SaveRecord(program_.root() + "/my first record.orrk", ClickRecord(100, 0));
    QStringList args = exec.mid(1);
    args.replaceInStrings("%f", rec);
    process_ = program_.Start(args);
    ASSERT_TRUE(process_->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);
    observer_.WaitQuiet(300, Timeout::Short);
    EXPECT_EQ(Presses(observer_.Events()).size(), 1u);
    for (const MappedWindow& w : watch_.Windows()) EXPECT_FALSE(IsMainWindow(w));
}

// The stop-repeating hotkey during the run: the process ends at once with
// the status of a run the user stopped, -2 as 8 bits.
TEST_F(RepeatCommandLine, StoppedByTheUserExitsWith254) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(8000, 0));
    Start("<r 3 s 8> " + rec);
    ASSERT_TRUE(observer_.WaitFor(
        [](const std::vector<ObservedEvent>& events) {
            for (const ObservedEvent& e : events)
                if (e.type == ObservedEvent::kMotion && e.x == 300 && e.y == 300) return true;
            return false;
        },
        Timeout::Program));
    user_.Tap(XK_F2, {XK_Alt_L});
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 254);
    EXPECT_TRUE(Presses(observer_.Events()).empty());
}

// A quit signal during a run ends the program with a status of its own for
// each signal, never 0; and one while a box of the window is open ends the
// program as well, the box with it.
TEST_F(RepeatCommandLine, AQuitSignalEndsTheRunWithItsOwnStatus) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(8000, 0));
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        observer_.Clear();
        Start("<r 3> " + rec);
        ASSERT_TRUE(observer_.WaitFor(
            [](const std::vector<ObservedEvent>& events) {
                for (const ObservedEvent& e : events)
                    if (e.type == ObservedEvent::kMotion && e.x == 300 && e.y == 300) return true;
                return false;
            },
            Timeout::Program));
        ::kill(pid_t(process_->processId()), c.signal);
        ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_->exitCode(), c.status);
    }

    // The window's repeat hotkey with no record in the library opens a box.
    XWindowWatcher watch;
    process_ = program_.Start({});
    ASSERT_TRUE(process_->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(watch.WaitFor(IsMainWindow, Timeout::Program));
    ASSERT_TRUE(WaitUntil([this] { return KeyComboGrabbed(user_.display(), XK_F3, Mod1Mask); },
                          Timeout::Program));
    user_.Tap(XK_F3, {XK_Alt_L});
    ASSERT_TRUE(watch.WaitFor(IsMessageBox, Timeout::Program));
    process_->terminate();
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program))) << "the box keeps the program";
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), ExitStatus::Finished);
    EXPECT_TRUE(Presses(observer_.Events()).empty());
}

// A record whose file name is not UTF-8 (Latin-1 "caf\xe9.orrk"), named
// on the command line byte for byte as a scheduler passes it, is repeated.
TEST_F(RepeatCommandLine, ARecordNamedInLatin1IsRepeated) {
    const QByteArray raw = QFile::encodeName(program_.root()) + "/caf\xe9.orrk";
    SaveRecord(DecodeFileName(raw), ClickRecord(100, 0));
    ASSERT_EQ(::access(raw.constData(), R_OK), 0);
    // The argument is made by printf from its octal escape, so no
    // conversion of ours or Qt's touches its bytes on the way.
    program_.SetWrapper({"sh", "-c", "p=$0; exec \"$p\" \"$(printf \"$1\")\""});
    Start("<r 1> " + QFile::decodeName(QFile::encodeName(program_.root())) + "/caf\\351.orrk");
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_->exitCode(), 0);
    EXPECT_TRUE(observer_.WaitFor(
        [](const std::vector<ObservedEvent>& events) { return Presses(events).size() == 1; },
        Timeout::Program));
    ::unlink(raw.constData());  // Qt's clean-up does not see the name
}

// noquit, a relative path taken from the program folder, two hours with a
// five-minute delay: the first pass plays, the window is there and the
// program stays after the user stops the run.
TEST_F(RepeatCommandLine, NoquitTakesTheRecordFromTheCurrentFolderAndStays) {
    const QString name = QString("e2e-repeat-%1.orrk").arg(getpid());
    SaveRecord(QDir(program_.root()).filePath(name), ClickRecord(100, 0));
    program_.SetWorkingFolder(program_.root());
    Start("<NOQUIT rth 2 d 0:5:0> " + name);

    ASSERT_TRUE(observer_.WaitFor(
        [](const std::vector<ObservedEvent>& e) { return !Presses(e).empty(); }, Timeout::Program));
    // The start hotkeys are registered in this start (Alt+F1 records).
    EXPECT_TRUE(KeyComboGrabbed(user_.display(), XK_F1, Mod1Mask));
    // Now in the five-minute delay: no second pass.
    QThread::msleep(1500);
    EXPECT_EQ(Presses(observer_.Events()).size(), 1u);

    // Stopped by the user, the run gives the window back (on a busy machine
    // the window may have been hidden for the run before the window manager
    // had taken it, so it is looked for from here).
    user_.Tap(XK_F2, {XK_Alt_L});
    MappedWindow main;
    ASSERT_TRUE(watch_.WaitFor(IsMainWindow, Timeout::Program, &main));
    XWindows windows;
    ASSERT_TRUE(WaitUntil([&] { return windows.IsMapped(main.id); }, Timeout::Program));
    QThread::msleep(500);
    EXPECT_EQ(process_->state(), QProcess::Running);
    EXPECT_TRUE(windows.IsMapped(main.id));

    windows.Close(main.id);
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(process_->exitCode(), 0);
}

// "r 3" then "rts 10": the last mode wins, the run lasts its ten seconds.
TEST_F(RepeatCommandLine, TheLastModeKeywordWins) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(200, 50));
    QElapsedTimer timer;
    timer.start();
    Start("<r 3 rts 10> " + rec);
    ASSERT_TRUE(Finished(60000));
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(process_->exitCode(), 0);
    EXPECT_GE(ms, 9000);
    EXPECT_GT(Presses(observer_.Events()).size(), 3u);
}

// "<" without ">", a record that cannot be loaded (missing, or its path in
// quotation marks, which stay part of it) or that holds no events: the
// message on standard error, and the program ends by itself with that
// failure's own status, its main window never shown and no hotkey grabbed
// on the way (the box a copy of the program shows closes by itself).
TEST_F(RepeatCommandLine, AStartThatCannotRepeatEndsByItselfWithItsStatus) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(100, 0));
    const QString empty = SaveRecord(program_.root() + "/empty.orrk", EventList());
    program_.SetWorkingFolder(program_.root());
    const struct {
        QString line;
        int status;
        QString message;
    } cases[] = {
        {"<r", ExitStatus::InvalidArguments, "Invalid arguments: <r"},
        {"<r 1> /missing.orrk", ExitStatus::RecordNotLoaded, "Can not open file: '/missing.orrk'"},
        {"<r 1> \"" + rec + '"', ExitStatus::RecordNotLoaded,
         "Can not open file: '" + program_.root() + "/\"" + rec + "\"'"},
        {"<r 1> " + empty, ExitStatus::RecordEmpty, "Record: '" + empty + "' is empty!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        XWindowWatcher watch;
        Start(c.line, true);
        ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(process_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_->exitCode(), c.status);
        EXPECT_EQ(QString::fromLocal8Bit(process_->readAllStandardError()), c.message + "\n");
        for (const MappedWindow& w : watch.Windows()) EXPECT_FALSE(IsMainWindow(w));
    }
    EXPECT_TRUE(Presses(observer_.Events()).empty());
}

// A scheduler's start while the user has the program open: the first copy
// is left alone (nothing repeated, its window not disturbed), and the start
// fails with its own status and says so.
TEST_F(RepeatCommandLine, AStartWhileAnotherCopyRunsFailsWithItsStatus) {
    const QString rec = SaveRecord(program_.root() + "/a.orrk", ClickRecord(100, 0));
    QProcess* first = program_.Start({});
    ASSERT_TRUE(first->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(watch_.WaitFor(IsMainWindow, Timeout::Program));

    QProcess* second = Start("<r 1> " + rec, true);
    ASSERT_TRUE(Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(second->exitCode(), ExitStatus::AnotherCopy);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(Presses(observer_.Events()).empty());
}

}  // namespace
