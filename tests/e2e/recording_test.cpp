#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <map>
#include <vector>

#include "engine/record/record_file.h"
#include "platform/clock.h"
#include "tests/support/program_under_test.h"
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

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");

struct TopWindow {
    unsigned long id = 0;
    QString name;
    QRect geometry;  // in root coordinates
};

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
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        ASSERT_TRUE(QDir().mkpath(records()));
        ASSERT_TRUE(user_.Ok());
        ASSERT_TRUE(windows_.ok());
        user_.MoveTo(500, 400);
    }

    QString records() const { return program_.records(); }

    void Start() {
        process_ = program_.Start();
        ASSERT_TRUE(process_->waitForStarted(TimeoutMs(Timeout::Slow)));
        ASSERT_TRUE(WaitUntil([&] { return (main_ = Find("Orrindel").id) != 0; }, Timeout::Slow))
            << "main window never mapped";
        // Let the main window take the focus and its hotkeys settle.
        QThread::msleep(300);
    }

    // The mapped top-level windows of the program, as the window manager
    // lists them.
    std::vector<TopWindow> Windows() {
        std::vector<TopWindow> out;
        for (unsigned long w : windows_.MappedWindowsOfPid(process_->processId()))
            out.push_back({w, windows_.Title(w), windows_.Geometry(w)});
        return out;
    }

    // A mapped window whose title begins with title (the window manager
    // may add the program's name to it).
    TopWindow Find(const QString& title) {
        for (const TopWindow& w : Windows()) {
            if (w.name.startsWith(title) && w.geometry.size() != QSize(120, 50)) return w;
        }
        return {};
    }

    bool MainShown() {
        for (const TopWindow& w : Windows()) {
            if (w.id == main_) return true;
        }
        return false;
    }

    TopWindow StopWindow() {
        for (const TopWindow& w : Windows()) {
            if (w.geometry.size() == QSize(120, 50)) return w;
        }
        return {};
    }

    int StopWindowCount() {
        int n = 0;
        for (const TopWindow& w : Windows()) n += w.geometry.size() == QSize(120, 50);
        return n;
    }

    // Alt+F1, then the main window goes and the stop window comes.
    void StartRecording() {
        user_.Tap(XK_F1, {XK_Alt_L});
        ASSERT_TRUE(WaitUntil([&] { return StopWindow().id != 0; }, Timeout::Slow))
            << "no stop window";
        ASSERT_TRUE(WaitUntil([&] { return !MainShown(); }, Timeout::Slow))
            << "main window still shown";
    }

    void StopRecording() { user_.Tap(XK_F2, {XK_Shift_L}); }

    QStringList RecordFiles() const {
        return QDir(records()).entryList({"*.orrk"}, QDir::Files, QDir::Name);
    }

    // Writes a record file of no events (the library only lists names).
    void PutRecord(const QString& name) {
        QFile f(records() + "/" + name + ".orrk");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ORRK");
    }

    ProgramUnderTest program_{kProgram};
    XUser user_;
    XWindows windows_;
    QProcess* process_ = nullptr;
    unsigned long main_ = 0;
};

TEST_F(Recording, RecordsWhatTheUserDoesAndSavesItUnderTheNextFreeName) {
    // Two rows: NewRecord3 is tried first and taken, so NewRecord4 is proposed.
    PutRecord("Mine");
    PutRecord("NewRecord3");
    XTargetWindow target;
    Start();

    StartRecording();
    const QRect stop = StopWindow().geometry;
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

    ASSERT_TRUE(WaitUntil([&] { return Find("Save Record").id != 0; }, Timeout::Slow))
        << "no save dialog";
    const std::vector<ObservedEvent> observed = observer.Events();
    EXPECT_EQ(StopWindow().id, 0u) << "stop window still shown";
    EXPECT_TRUE(MainShown()) << "main window not back";
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == Find("Save Record").id; },
                          Timeout::Slow));
    user_.Tap(XK_Return);  // OK with the proposed name
    const QString path = records() + "/NewRecord4.orrk";
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path); }, Timeout::Slow))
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
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == main_; }, Timeout::Slow));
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
            if (active == 0 || active == main_) return false;
            for (const TopWindow& w : Windows()) {
                if (w.id == active) return true;
            }
            return false;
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
    ASSERT_TRUE(WaitUntil([&] { return StopWindow().id == 0; }, Timeout::Slow));
    EXPECT_GE(NowMs() - started, 5000);
    EXPECT_TRUE(WaitUntil([&] { return MainShown(); }, Timeout::Slow));
    QThread::msleep(1000);
    EXPECT_EQ(Find("Save Record").id, 0u);
    EXPECT_TRUE(RecordFiles().isEmpty());

    // One move within the five seconds keeps it going well past them; a
    // second start meanwhile changes nothing.
    StartRecording();
    user_.MoveTo(600, 500);
    QThread::msleep(2000);
    user_.Tap(XK_F1, {XK_Alt_L});
    QThread::msleep(5000);
    EXPECT_EQ(StopWindowCount(), 1);
    EXPECT_FALSE(MainShown());
    EXPECT_EQ(Find("Save Record").id, 0u);

    // Stopped by the hotkey and cancelled in the save dialog: nothing is written.
    StopRecording();
    ASSERT_TRUE(WaitUntil([&] { return Find("Save Record").id != 0; }, Timeout::Slow));
    ASSERT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == Find("Save Record").id; },
                          Timeout::Slow));
    user_.Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return Find("Save Record").id == 0; }, Timeout::Slow));
    QThread::msleep(300);
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_TRUE(MainShown());
    EXPECT_EQ(process_->state(), QProcess::Running);
}

}  // namespace
