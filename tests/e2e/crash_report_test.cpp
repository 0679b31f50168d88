#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/record/record_file.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// A fault on Orrindel's user-interface thread while it repeats a record from
// the command line: the real program on the test's X server under openbox,
// the fault sent to that thread from outside (as a kill would), the report
// read off the error dialog by copying it, the dialog closed as a user
// would, and the display looked at afterwards.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");
constexpr int kVkA = 0x41;

bool IsErrorDialog(const MappedWindow& w) {
    return w.title == "Error Occurred ";
}

// A record that presses A and the left button, then holds both for a
// minute before letting go.
EventList HoldingRecord() {
    EventList events;
    events.Append({Move, 300, 300, 0, 0});
    events.Append({KeyDown, kVkA, 0, 0, 20});
    events.Append({LeftDown, 300, 300, 0, 20});
    events.Append({Move, 301, 300, 0, 60000});
    events.Append({LeftUp, 301, 300, 0, 20});
    events.Append({KeyUp, kVkA, 0, 0, 20});
    return events;
}

// Keys and buttons down on the display, as any client sees them.
struct HeldInput {
    int keys = 0;
    unsigned buttons = 0;
};
HeldInput HeldOn(Display* display) {
    HeldInput held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int k = 8; k < 256; ++k)
        if (keys[k / 8] & (1 << (k % 8))) ++held.keys;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &x, &y, &mask);
    held.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    return held;
}

void SendToThread(qint64 pid, qint64 tid, int signal) {
    ASSERT_EQ(syscall(SYS_tgkill, pid_t(pid), pid_t(tid), signal), 0);
}

class CrashReport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The faults taking their default course leave no core files behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        ASSERT_TRUE(QDir().mkpath(program_.home() + "/Documents"));
        ASSERT_TRUE(watch_.Ok());
        ASSERT_TRUE(observer_.Ok());
        ASSERT_TRUE(user_.Ok());
        user_.MoveTo(10, 10);
    }

    // Orrindel repeating the holding record from the command line, once the
    // key and the button are down.
    QProcess* StartHoldingRun() {
        const QString rec = program_.root() + "/hold.orrk";
        EXPECT_TRUE(SaveRecordFile(rec, QString(), HoldingRecord()));
        observer_.Clear();
        QProcess* p = program_.Start({"<r 1> " + rec});
        EXPECT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        EXPECT_TRUE(observer_.WaitFor(
            [](const std::vector<ObservedEvent>& events) {
                for (const ObservedEvent& e : events)
                    if (e.type == ObservedEvent::kButtonPress && e.detail == 1) return true;
                return false;
            },
            Timeout::Program));
        const HeldInput held = HeldOn(user_.display());
        EXPECT_EQ(held.keys, 1);
        EXPECT_EQ(held.buttons, unsigned(Button1Mask));
        return p;
    }

    // The report as the dialog shows it: its field has the focus with all of
    // it selected; Ctrl + C copies it. The keys are tapped again while nothing
    // has come: on a loaded machine the dialog may take the focus only after
    // the window manager has made it active.
    QString CopyReport(unsigned long dialog) {
        XWindows windows;
        EXPECT_TRUE(WaitUntil([&] { return windows.ActiveWindow() == dialog; }, Timeout::Program));
        QGuiApplication::clipboard()->clear();
        QString text;
        for (int attempt = 0; attempt < 15 && text.isEmpty(); ++attempt) {
            user_.Tap(XK_c, {XK_Control_L});
            WaitUntil(
                [&] {
                    text = QGuiApplication::clipboard()->text();
                    return !text.isEmpty();
                },
                Timeout::Short);
        }
        return text;
    }

    ProgramUnderTest program_{kProgram};
    XWindowWatcher watch_;
    XObserver observer_;
    XUser user_;
};

// The dialog shows the report; closing it (OK, or the close box) ends the
// faulted program with the crash status, and neither the key nor the button
// the run pressed is left down.
TEST_F(CrashReport, AFaultDuringACommandLineRunIsReportedAndEndsWithItsStatus) {
    int dialogsBefore = 0;
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        QProcess* p = StartHoldingRun();
        ASSERT_NE(p, nullptr);
        // The user-interface thread is the main thread.
        SendToThread(p->processId(), p->processId(), SIGSEGV);

        // The next error dialog to appear (X may give it the last one's id).
        MappedWindow dialog;
        int seen = 0;
        ASSERT_TRUE(watch_.WaitFor(
            [&](const MappedWindow& w) { return IsErrorDialog(w) && ++seen > dialogsBefore; },
            Timeout::Program, &dialog));
        ++dialogsBefore;
        // The run was left at once: the key and the button are up while the
        // dialog shows.
        HeldInput held = HeldOn(user_.display());
        EXPECT_EQ(held.keys, 0);
        EXPECT_EQ(held.buttons, 0u);

        const QString report = CopyReport(dialog.id);
        const QStringList lines = report.split('\n');
        ASSERT_GE(lines.size(), 6) << report.toStdString();
        EXPECT_TRUE(lines[0].startsWith("Operating System: ")) << report.toStdString();
        EXPECT_EQ(lines[1], "Product: Orrindel " VELQUIN_PRODUCT_VERSION);
        EXPECT_EQ(lines[2], "Exception Code: 0xC0000005");
        EXPECT_TRUE(lines[3].startsWith("Exception Address: 0x"));
        EXPECT_EQ(lines[4], "Call Stack:");
        EXPECT_TRUE(QRegularExpression("^0x[0-9A-F]+,0x[0-9A-F]+$").match(lines[5]).hasMatch())
            << report.toStdString();
        EXPECT_EQ(p->state(), QProcess::Running);

        if (closeBox)
            XWindows().Close(dialog.id);
        else
            user_.Tap(XK_Return);
        ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 253);
        // The report went to standard error as well.
        const QString errors = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(errors.contains("Exception Code: 0xC0000005\n")) << errors.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return !watch_.StillMapped(dialog.id); }, Timeout::Program));
        held = HeldOn(user_.display());
        EXPECT_EQ(held.keys, 0);
        EXPECT_EQ(held.buttons, 0u);
    }
}

// Outside a repeat run the fault takes its default course: the program dies
// of the signal and no report is shown.
TEST_F(CrashReport, AFaultOutsideARunIsNotReported) {
    QProcess* p = program_.Start();
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(watch_.WaitFor(
        [](const MappedWindow& w) { return w.title == "Orrindel" && w.height >= 300; },
        Timeout::Program));
    SendToThread(p->processId(), p->processId(), SIGSEGV);
    ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    // Long enough for a report process to have shown its dialog.
    QThread::msleep(1500);
    EXPECT_FALSE(watch_.WaitFor(IsErrorDialog, Timeout::Glance));
}

// During a run a fault on any thread but the user-interface thread (the
// player, Qt's own) takes its default course as well.
TEST_F(CrashReport, AFaultOnAnotherThreadDuringARunIsNotReported) {
    QProcess* p = StartHoldingRun();
    ASSERT_NE(p, nullptr);
    const QString pid = QString::number(p->processId());
    QStringList others =
        QDir("/proc/" + pid + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    others.removeAll(pid);
    ASSERT_FALSE(others.isEmpty());
    SendToThread(p->processId(), others.last().toLongLong(), SIGSEGV);
    ASSERT_TRUE(program_.Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    QThread::msleep(1500);
    EXPECT_FALSE(watch_.WaitFor(IsErrorDialog, Timeout::Glance));
    // Nothing let go of what the dead run held: the test does.
    user_.KeyUp(XK_a);
    user_.Release(1);
}

}  // namespace
