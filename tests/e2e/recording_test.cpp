#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/record/record_file.h"
#include "platform/clock.h"
#include "tests/support/recorder_driver.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Recording as a user does it: the real Orrindel on the test's X server with
// openbox, started and stopped by its hotkeys, fed by XTest, with the X
// server's own time stamps of what was injected to compare the record with.

namespace {

struct Ev {
    uint16_t kind;
    int x, y, wheel;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{kind " << e.kind << " " << e.x << "," << e.y << " wheel " << e.wheel << "}";
}

class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        ASSERT_TRUE(orrindel_.Ok()) << orrindel_.kind().path.toStdString();
        ASSERT_TRUE(QDir().mkpath(records()));
        user_.MoveTo(500, 400);
    }

    QString records() const { return orrindel_.records(); }

    void Start() { ASSERT_NE(orrindel_.Start(), 0u) << "main window never shown"; }
    void StartRecording() { ASSERT_TRUE(orrindel_.StartRecording()) << "no recording"; }
    void StopRecording() { orrindel_.StopRecording(); }

    QStringList RecordFiles() const {
        return QDir(records()).entryList({"*.orrk"}, QDir::Files, QDir::Name);
    }

    // Writes a record file of no events (the library only lists names).
    void PutRecord(const QString& name) {
        QFile f(records() + "/" + name + ".orrk");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ORRK");
    }

    XUser user_;
    XWindows windows_;
    RecorderDriver orrindel_{OrrindelRecorder(), user_, windows_};
};

TEST_F(Recording, RecordsWhatTheUserDoesAndSavesItUnderTheNextFreeName) {
    // Two rows: NewRecord3 is tried first and taken, so NewRecord4 is proposed.
    PutRecord("Mine");
    PutRecord("NewRecord3");
    XTargetWindow target;
    Start();

    StartRecording();
    const QRect stop = windows_.Geometry(orrindel_.StopWindow());
    const QRect screen(0, 0, DisplayWidth(user_.display(), 0), DisplayHeight(user_.display(), 0));
    EXPECT_EQ(stop.bottomRight(), screen.bottomRight()) << "stop window not at the bottom right";

    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    // What the user does, with gaps of various lengths between the actions.
    user_.MoveTo(300, 300);
    QThread::msleep(120);
    user_.MoveTo(340, 320);
    QThread::msleep(40);
    user_.MoveTo(380, 350);
    QThread::msleep(90);
    user_.Press(1);
    QThread::msleep(70);
    user_.Release(1);
    QThread::msleep(60);
    user_.Click(2);
    QThread::msleep(50);
    user_.MoveTo(400, 360);
    user_.Click(3);
    QThread::msleep(110);
    user_.Click(4);  // wheel away from the user
    QThread::msleep(30);
    user_.Click(5);  // and back
    QThread::msleep(30);
    user_.Click(8);  // a side button: not recorded
    QThread::msleep(80);
    user_.Tap(XK_a);
    QThread::msleep(45);
    user_.Tap(XK_b);
    QThread::msleep(100);
    user_.Tap(XK_x, {XK_Alt_L});
    QThread::msleep(150);
    StopRecording();

    ASSERT_TRUE(WaitUntil([&] { return orrindel_.Window("Save Record") != 0; }, Timeout::Slow))
        << "no save dialog";
    const std::vector<ObservedEvent> observed = observer.Events();
    EXPECT_EQ(orrindel_.StopWindow(), 0u) << "stop window still shown";
    EXPECT_TRUE(orrindel_.MainShown()) << "main window not back";
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u);
    const QString path = records() + "/NewRecord4.orrk";
    ASSERT_EQ(orrindel_.SaveUnderTheProposedName(), path)  // OK with the proposed name
        << RecordFiles().join(",").toStdString();

    // What reached the display, as a record would hold it.
    const unsigned a = user_.KeycodeOf(XK_a), b = user_.KeycodeOf(XK_b), x = user_.KeycodeOf(XK_x),
                   alt = user_.KeycodeOf(XK_Alt_L), shift = user_.KeycodeOf(XK_Shift_L),
                   f2 = user_.KeycodeOf(XK_F2);
    const std::map<unsigned, int> vks = {{a, 0x41},   {b, 0x42},     {x, 0x58},
                                         {alt, 0xA4}, {shift, 0xA0}, {f2, 0x71}};
    std::vector<Ev> want;
    std::vector<uint32_t> times;
    for (const ObservedEvent& e : observed) {
        Ev ev{};
        switch (e.type) {
            case ObservedEvent::kMotion:
                ev = {Move, e.x, e.y, 0};
                break;
            case ObservedEvent::kButtonPress:
            case ObservedEvent::kButtonRelease: {
                const bool down = e.type == ObservedEvent::kButtonPress;
                if (e.detail == 1) ev = {uint16_t(down ? LeftDown : LeftUp), e.x, e.y, 0};
                if (e.detail == 2) ev = {uint16_t(down ? MiddleDown : MiddleUp), e.x, e.y, 0};
                if (e.detail == 3) ev = {uint16_t(down ? RightDown : RightUp), e.x, e.y, 0};
                if (e.detail > 5) continue;
                if (e.detail == 4 || e.detail == 5) {
                    if (!down) continue;
                    ev = {Wheel, e.x, e.y, e.detail == 4 ? 120 : -120};
                }
                break;
            }
            case ObservedEvent::kKeyPress:
            case ObservedEvent::kKeyRelease:
                ASSERT_TRUE(vks.count(e.detail)) << "unexpected key " << e.detail;
                ev = {uint16_t(e.type == ObservedEvent::kKeyPress ? KeyDown : KeyUp),
                      vks.at(e.detail), 0, 0};
                break;
        }
        want.push_back(ev);
        times.push_back(e.eventTimeMs);
    }
    ASSERT_EQ(want.size(), 24u);  // 4 moves, 6 button, 2 wheel and 12 key events

    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    EXPECT_TRUE(description.isEmpty());
    // The record holds what the user did between the two hotkeys, neither the
    // releases of the start hotkey's keys nor the stop hotkey (Shift and F2,
    // the last four events seen); the last event waits until F2 went down.
    const size_t kept = want.size() - 4;
    ASSERT_EQ(size_t(events.Count()), kept);
    for (size_t i = 0; i < kept; ++i) {
        const RecordEvent& e = events[int(i)];
        ASSERT_EQ((Ev{e.kind, e.x, e.y, e.wheel}), want[i]) << "event " << i;
        const uint32_t gap = times[i + (i + 1 < kept ? 1 : 2)] - times[i];
        EXPECT_NEAR(double(e.delay), double(gap), 2.0) << "delay after event " << i;
    }
    // The new record is the selected row: Delete Record removes its file.
    XWindowWatcher menus;
    user_.Tap(XK_e, {XK_Alt_L});
    // The Edit menu is the next window to be mapped.
    ASSERT_TRUE(menus.WaitFor([](const MappedWindow&) { return true; }, Timeout::Slow))
        << "no menu";
    user_.Tap(XK_Down);  // "Delete Record"
    user_.Tap(XK_Return);
    // "Do you really want to delete the file: ...", once it has the keyboard.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const unsigned long active = windows_.ActiveWindow();
            if (active == 0 || active == orrindel_.main()) return false;
            const std::vector<unsigned long> mine = orrindel_.Windows();
            return std::find(mine.begin(), mine.end(), active) != mine.end();
        },
        Timeout::Slow))
        << "no question";
    user_.Tap(XK_y);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(path); }, Timeout::Slow))
        << "the selected row is not the new record";
    EXPECT_TRUE(QFileInfo::exists(records() + "/Mine.orrk"));
    EXPECT_TRUE(QFileInfo::exists(records() + "/NewRecord3.orrk"));
}

TEST_F(Recording, IdleRecordingEndsUnsavedAndOneMoveKeepsItGoing) {
    Start();

    // Nothing for five seconds: the recording ends, no dialog, no file.
    const int64_t started = NowMs();  // before the recording starts
    StartRecording();
    ASSERT_TRUE(WaitUntil([&] { return orrindel_.StopWindow() == 0; }, Timeout::Slow));
    EXPECT_GE(NowMs() - started, 5000);
    EXPECT_TRUE(WaitUntil([&] { return orrindel_.MainShown(); }, Timeout::Slow));
    QThread::msleep(1000);
    EXPECT_EQ(orrindel_.Window("Save Record"), 0u);
    EXPECT_TRUE(RecordFiles().isEmpty());

    // One move within the five seconds keeps it going well past them; a
    // second start meanwhile changes nothing.
    StartRecording();
    user_.MoveTo(600, 500);
    QThread::msleep(2000);
    user_.Tap(XK_F1, {XK_Alt_L});
    QThread::msleep(5000);
    EXPECT_EQ(orrindel_.StopWindowCount(), 1);
    EXPECT_FALSE(orrindel_.MainShown());
    EXPECT_EQ(orrindel_.Window("Save Record"), 0u);

    // Stopped by the hotkey and cancelled in the save dialog: nothing is written.
    StopRecording();
    ASSERT_NE(orrindel_.WaitForSaveDialog(), 0u) << "no save dialog";
    user_.Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return orrindel_.Window("Save Record") == 0; }, Timeout::Slow));
    QThread::msleep(300);
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_TRUE(orrindel_.MainShown());
    EXPECT_EQ(orrindel_.process()->state(), QProcess::Running);
}

}  // namespace
