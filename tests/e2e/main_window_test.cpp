#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "engine/record/record_file.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/keysym.h>

// Orrindel's windows as the window manager shows them, read back from its
// client list as a task bar would: their titles, and which is on top.

namespace {

class MainWindowX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
    }

    QString records() const { return orrindel_.program().root() + "/records"; }
    long long pid() const { return orrindel_.process()->processId(); }

    // Starts the program over its records folder (empty unless the test put
    // records there); its main window, shown and active.
    unsigned long Start() {
        const QString data = orrindel_.program().config() + "/Velquin/Orrindel";
        QFile conf(data + "/conf.ini");
        if (!QDir().mkpath(data) || !QDir().mkpath(records()) || !conf.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "no settings written";
            return 0;
        }
        conf.write("[Option]\nRecordDirectory=" + QFile::encodeName(records()) + "\n");
        conf.close();
        return orrindel_.Start();
    }

    QStringList Titles() {
        QStringList titles;
        for (unsigned long w : windows_.MappedWindowsOfPid(pid())) titles << windows_.Title(w);
        return titles;
    }
    // The mapped window of the program with this title, once it shows; 0 on
    // time-out.
    unsigned long WaitForTitle(const QString& title) {
        return windows_.WaitForWindowOfPid(
            pid(), [&](unsigned long w) { return windows_.Title(w) == title; }, Timeout::Slow);
    }
    // A mapped window of the program other than w, once one shows; 0 on
    // time-out.
    unsigned long WaitForOther(unsigned long w) {
        return windows_.WaitForWindowOfPid(
            pid(), [&](unsigned long other) { return other != w; }, Timeout::Slow);
    }
    bool WaitUntilActive(unsigned long w) {
        return WaitUntil([&] { return windows_.ActiveWindow() == w; }, Timeout::Slow);
    }
    bool WaitUntilGone(unsigned long w) {
        return WaitUntil([&] { return !windows_.IsMapped(w); }, Timeout::Slow);
    }

    XWindows windows_;
    XUser user_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

// Each title exactly as the window names itself, with nothing appended.
TEST_F(MainWindowX, DialogsAndMessageBoxesShowTheirOwnCaptions) {
    const unsigned long main = Start();
    ASSERT_NE(main, 0u) << "main window never shown";

    // Tools > Options.
    user_.Tap(XK_t, {XK_Alt_L});
    user_.Tap(XK_o);
    const unsigned long options = WaitForTitle("Options");
    ASSERT_NE(options, 0u) << Titles().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntilActive(options));
    user_.Tap(XK_Escape);
    ASSERT_TRUE(WaitUntilGone(options));
    ASSERT_TRUE(WaitUntilActive(main));

    // Edit > Edit Record over the empty library: a message box named after
    // the program.
    user_.Tap(XK_e, {XK_Alt_L});
    user_.Tap(XK_Return);
    const unsigned long message = WaitForOther(main);
    ASSERT_NE(message, 0u) << Titles().join(" | ").toStdString();
    EXPECT_EQ(windows_.Title(message), "Orrindel");
    ASSERT_TRUE(WaitUntilActive(message));
    user_.Tap(XK_Return);
    EXPECT_TRUE(WaitUntilGone(message));
}

// A recording started by its hotkey from inside Edit Record's save dialog
// hides the main window and shows it again; the save dialog, still open and
// waiting, comes back on top of it with the focus.
TEST_F(MainWindowX, EditDialogComesBackOnTopAfterARecordingFromInsideIt) {
    EventList events;
    events.Append(RecordEvent{Move, 10, 20, 0, 0});
    ASSERT_TRUE(QDir().mkpath(records()));
    ASSERT_TRUE(SaveRecordFile(records() + "/mine.orrk", "d", events));
    const unsigned long main = Start();
    ASSERT_NE(main, 0u) << "main window never shown";

    // Edit > Edit Record on the selected record.
    user_.Tap(XK_e, {XK_Alt_L});
    user_.Tap(XK_Return);
    const unsigned long edit = WaitForTitle("Save Record");
    ASSERT_NE(edit, 0u) << Titles().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntilActive(edit));

    // Record from inside it: the main window goes while recording.
    ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
    user_.MoveTo(300, 300);
    user_.MoveTo(320, 310);
    orrindel_.StopRecording();
    // The new record's save dialog, on top of the main window; saved.
    unsigned long save = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (unsigned long w : windows_.MappedWindowsOfPid(pid())) {
                if (w != edit && windows_.Title(w) == "Save Record") save = w;
            }
            return save != 0 && windows_.ActiveWindow() == save;
        },
        Timeout::Slow))
        << Titles().join(" | ").toStdString();
    user_.Tap(XK_Return);
    ASSERT_TRUE(WaitUntilGone(save));

    // Back to Edit Record's dialog, which still waits for its answer.
    EXPECT_TRUE(
        WaitUntil([&] { return windows_.TopClient() == edit && windows_.ActiveWindow() == edit; },
                  Timeout::Slow))
        << "top " << windows_.TopClient() << " active " << windows_.ActiveWindow() << " edit "
        << edit << " main " << main;
    EXPECT_TRUE(windows_.IsMapped(main));
    user_.Tap(XK_Escape);
    EXPECT_TRUE(WaitUntilGone(edit));
    EXPECT_TRUE(QFileInfo::exists(records() + "/mine.orrk"));
    EXPECT_EQ(QDir(records()).entryList(QDir::Files).size(), 2);
}

// Hidden and shown again for a recording, the main window stays where it
// was, also when the user had moved it (it once came back 10 pixels right
// and 40 down, the first time).
TEST_F(MainWindowX, TheWindowStaysWhereItWasAfterARecording) {
    const unsigned long main = Start();
    ASSERT_NE(main, 0u) << "main window never shown";
    for (const bool movedByUser : {false, true}) {
        SCOPED_TRACE(movedByUser);
        if (movedByUser) {
            // Alt and a drag, openbox's move.
            const QRect g = windows_.Geometry(main);
            user_.MoveTo(g.center().x(), g.center().y());
            user_.KeyDown(XK_Alt_L);
            user_.Press(1);
            for (int step = 1; step <= 6; ++step) {
                QThread::msleep(30);
                user_.MoveTo(g.center().x() + 10 * step, g.center().y() + 5 * step);
            }
            user_.Release(1);
            user_.KeyUp(XK_Alt_L);
            ASSERT_TRUE(WaitUntil([&] { return windows_.Geometry(main) != g; }, Timeout::Slow));
            // openbox ends its move on the release a moment later; keys
            // pressed before that go to openbox.
            QThread::msleep(300);
        }
        const QRect before = windows_.Geometry(main);
        ASSERT_TRUE(orrindel_.StartRecording()) << "no recording";
        user_.MoveTo(300, 300);
        user_.MoveTo(320, 310);
        orrindel_.StopRecording();
        const unsigned long save = WaitForTitle("Save Record");
        ASSERT_NE(save, 0u) << Titles().join(" | ").toStdString();
        ASSERT_TRUE(WaitUntilActive(save));
        user_.Tap(XK_Escape);
        ASSERT_TRUE(WaitUntilActive(main));
        EXPECT_EQ(windows_.Geometry(main), before);
    }
}

}  // namespace
