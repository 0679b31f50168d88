#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>

#include <memory>
#include <thread>

#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/repeat_run.h"
#include "frames/recorder/stop_tip_dlg.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/hotkeys.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "ui/control_ids.h"
#include "ui/message_box.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// The windows shown while recording and repeating, on the test's X server.

namespace {

class FloatingWindows : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        ScriptedMessageBoxes::Clear();
        ASSERT_TRUE(user_.Ok());
    }

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Presses the keys of modifier + key as a person would, through XTest.
    void PressChord(KeySym modifier, KeySym key) { user_.Tap(key, {unsigned(modifier)}); }

    QTemporaryDir dir_;
    XUser user_;
    RunFlags flags_;  // the run's, as its session owns them
};

TEST_F(FloatingWindows, StopWindowSitsBottomRightAndItsButtonStops) {
    CStopWnd wnd(flags_);
    wnd.Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    const QRect area = WorkArea();
    EXPECT_EQ(wnd.frameGeometry(), QRect(area.right() + 1 - 120, area.bottom() + 1 - 50, 120, 50));
    EXPECT_TRUE(wnd.windowTitle().isEmpty());
    EXPECT_FALSE(wnd.isActiveWindow());

    auto* button = FindControl<QPushButton>(&wnd, CStopWnd::kButtonId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Stop (Shift + F2)");
    EXPECT_EQ(button->geometry(), QRect(4, 3, 112, 44));

    // The face: white inside, a one-pixel blue border.
    const QImage face = wnd.grab().toImage();
    EXPECT_EQ(face.pixelColor(0, 0), QColor(36, 93, 219));
    EXPECT_EQ(face.pixelColor(119, 49), QColor(36, 93, 219));
    EXPECT_EQ(face.pixelColor(2, 25), QColor(255, 255, 255));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(flags_.Stop.load(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !wnd.isVisible(); }, Timeout::Normal));
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

TEST_F(FloatingWindows, StopHotkeyStopsAndIsGivenUp) {
    WriteHotkey(Identity().stopRecord.key, 0x73, HotkeyMod::Ctrl);  // Ctrl + F4
    {
        CStopWnd wnd(flags_);
        wnd.Present();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
        EXPECT_EQ(FindControl<QPushButton>(&wnd, CStopWnd::kButtonId)->text(), "Stop (Ctrl + F4)");
        PressChord(XK_Control_L, XK_F4);
        EXPECT_TRUE(WaitUntil([this] { return flags_.Stop.load() == 1; }, Timeout::Normal));
        EXPECT_TRUE(WaitUntil([&] { return !wnd.isVisible(); }, Timeout::Normal));
        // Used once, the hotkey is free again while the window still exists.
        QObject other;
        EXPECT_TRUE(RegisterHotKey(&other, 1, HotkeyFlag::Control, 0x73));
        UnregisterHotKey(&other, 1);
    }
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// A hotkey another program holds is told with how to choose another, named
// in no caption, and leaves a Stop button that stops: the stop window's
// always has one, the progress window gets one (shown even with NoProgWnd).
TEST_F(FloatingWindows, TakenHotkeysAreReportedAndTheWindowsStillStop) {
    const QString howTo = " Choose another hotkey in Tools > Options.";
    QObject holder;
    ASSERT_TRUE(RegisterHotKey(&holder, 1, HotkeyFlag::Shift, 0x71));    // Shift + F2
    ASSERT_TRUE(RegisterHotKey(&holder, 2, HotkeyFlag::Control, 0x50));  // Ctrl + P
    {
        CStopWnd wnd(flags_);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "Hotkey 'Shift + F2' conflict!\nAnother program already uses it." + howTo);
        auto* button = FindControl<QPushButton>(&wnd, CStopWnd::kButtonId);
        EXPECT_EQ(button->text(), "Stop");
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(flags_.Stop.load(), 1);
    }
    const struct {
        bool stopTaken;
        QStringList boxes;
        bool line;
    } cases[] = {
        // The pause key taken: the stop hotkey's line and a button.
        {false, {"Hotkey 'Ctrl + P' conflict!\nAnother program already uses it." + howTo}, true},
        // Both taken: no dead "Press Alt + F2 to Stop", only the button.
        {true,
         {"Hotkey 'Alt + F2' conflict!\nAnother program already uses it." + howTo,
          "Hotkey 'Ctrl + P' conflict!\nAnother program already uses it." + howTo},
         false},
    };
    WriteSetting(kSectionOption, "NoProgWnd", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopTaken);
        QObject stopHolder;
        if (c.stopTaken) {
            ASSERT_TRUE(RegisterHotKey(&stopHolder, 1, HotkeyFlag::Alt, 0x71));
        }
        ScriptedMessageBoxes::Clear();
        flags_.Stop = 0;
        CProgDlg dlg(flags_);
        QStringList shown;
        for (const MessageBoxRequest& r : ScriptedMessageBoxes::Shown()) shown << r.text;
        EXPECT_EQ(shown, c.boxes);
        auto* line = FindControl<QLabel>(&dlg, CProgDlg::kHotkeyLineId);
        EXPECT_EQ(line != nullptr, c.line);
        if (line) {
            EXPECT_EQ(line->text(), "Press Alt + F2 to Stop");
        }
        dlg.Present();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* stop = FindControl<QPushButton>(&dlg, CProgDlg::kStopButtonId);
        EXPECT_EQ(stop->text(), "Stop");
        EXPECT_TRUE(stop->isVisible());
        QTest::mouseClick(stop, Qt::LeftButton);
        EXPECT_EQ(flags_.Stop.load(), 1);
        EXPECT_EQ(flags_.UserStopped.load(), 1);
        if (c.stopTaken) UnregisterHotKey(&stopHolder, 1);
    }
    // Destroyed, the windows leave the holder's keys alone.
    QObject other;
    EXPECT_FALSE(RegisterHotKey(&other, 1, HotkeyFlag::Shift, 0x71));
    UnregisterHotKey(&holder, 1);
    UnregisterHotKey(&holder, 2);
}

TEST_F(FloatingWindows, CursorRestingThreeTicksSendsTheWindowToTheOtherCorner) {
    CStopWnd wnd(flags_);
    wnd.Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    const QRect area = WorkArea();
    const int rightX = area.right() + 1 - 120;
    const int bottomY = area.bottom() + 1 - 50;

    QCursor::setPos(wnd.frameGeometry().center());
    wnd.OnTimerTick();
    wnd.OnTimerTick();
    // One tick with the cursor elsewhere starts the count again.
    QCursor::setPos(10, 10);
    wnd.OnTimerTick();
    QCursor::setPos(wnd.frameGeometry().center());
    wnd.OnTimerTick();
    wnd.OnTimerTick();
    EXPECT_EQ(wnd.frameGeometry().topLeft(), QPoint(rightX, bottomY));
    wnd.OnTimerTick();
    EXPECT_EQ(wnd.frameGeometry().topLeft(), QPoint(0, bottomY));
    EXPECT_EQ(wnd.Dodge().Count(), 0);

    QCursor::setPos(wnd.frameGeometry().center());
    for (int i = 0; i < 3; ++i) wnd.OnTimerTick();
    EXPECT_EQ(wnd.frameGeometry().topLeft(), QPoint(rightX, bottomY));
}

TEST_F(FloatingWindows, TheirOwnOneSecondTimersDriveTheDodge) {
    CStopWnd stop(flags_);
    stop.Present();
    CProgDlg progress(flags_);
    progress.Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stop));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    // Off the windows the timer sleeps: nothing wakes once a second.
    QCursor::setPos(10, 10);
    WaitUntil([] { return false; }, Timeout::Glance);
    EXPECT_FALSE(progress.DodgeTimerRunning());
    // A point on both windows, which share the bottom-right corner.
    QCursor::setPos(stop.frameGeometry().bottomRight() - QPoint(10, 10));
    QElapsedTimer rested;
    rested.start();
    // Three ticks of a one-second timer: not before two seconds, and well
    // within ten even on a busy machine.
    EXPECT_TRUE(
        WaitUntil([&] { return stop.geometry().left() == 0 && progress.geometry().left() == 0; },
                  Timeout::Long));
    EXPECT_GE(rested.elapsed(), 2000);
}

TEST_F(FloatingWindows, ProgressWindowShowsItsLinesAndDodges) {
    QWidget mainWindow;  // the repeat run hides the main window, which owns it
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    mainWindow.hide();
    CProgDlg dlg(flags_, &mainWindow);
    EXPECT_EQ(LiveProgressWindow(), &dlg);
    dlg.Present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.isActiveWindow());
    EXPECT_EQ(FindControl<QLabel>(&dlg, CProgDlg::kHotkeyLineId)->text(), "Press Alt + F2 to Stop");
    auto* bar = FindControl<QProgressBar>(&dlg, CProgDlg::kProgressId);
    dlg.SetProgressRange(5000);
    dlg.SetProgressPos(1250);
    EXPECT_EQ(bar->maximum(), 5000);
    EXPECT_EQ(bar->value(), 1250);

    // Placed whole on the screen, its last column and row on the work area's.
    const QRect area = WorkArea();
    EXPECT_EQ(dlg.geometry(), QRect(area.right() + 1 - dlg.width(),
                                    area.bottom() + 1 - dlg.height(), dlg.width(), dlg.height()));
    QCursor::setPos(dlg.frameGeometry().center());
    for (int i = 0; i < 3; ++i) dlg.OnTimerTick();
    EXPECT_EQ(dlg.geometry().left(), 0);
    EXPECT_EQ(dlg.geometry().bottom(), area.bottom());
    QCursor::setPos(dlg.frameGeometry().center());
    for (int i = 0; i < 3; ++i) dlg.OnTimerTick();
    EXPECT_EQ(dlg.geometry().right(), area.right());
    EXPECT_EQ(dlg.geometry().bottom(), area.bottom());

    // Neither closing nor Esc takes it away.
    dlg.close();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(FloatingWindows, HiddenProgressWindowStillServesItsHotkeys) {
    WriteSetting(kSectionOption, "NoProgWnd", "1");
    flags_.UserStopped = 1;
    flags_.Paused = 1;
    auto dlg = std::make_unique<CProgDlg>(flags_);
    EXPECT_EQ(flags_.UserStopped.load(), 0);  // a new run starts unpaused and unstopped
    EXPECT_EQ(flags_.Paused.load(), 0);
    dlg->Present();
    QTest::qWait(100);
    EXPECT_FALSE(dlg->isVisible());

    PressChord(XK_Control_L, XK_P);  // pause
    EXPECT_TRUE(WaitUntil([this] { return flags_.Paused.load() == 1; }, Timeout::Normal));
    PressChord(XK_Control_L, XK_P);  // and continue
    EXPECT_TRUE(WaitUntil([this] { return flags_.Paused.load() == 0; }, Timeout::Normal));
    PressChord(XK_Alt_L, XK_F2);
    EXPECT_TRUE(WaitUntil([this] { return flags_.Stop.load() == 1; }, Timeout::Normal));
    EXPECT_EQ(flags_.UserStopped.load(), 1);
    PressChord(XK_Alt_L, XK_F2);  // twice is harmless
    QTest::qWait(100);
    EXPECT_EQ(flags_.Stop.load(), 1);
    EXPECT_EQ(flags_.UserStopped.load(), 1);
    EXPECT_FALSE(dlg->isVisible());
    // With its hotkeys it needs no button.
    EXPECT_EQ(dlg->findChild<QPushButton*>(), nullptr);

    dlg.reset();
    EXPECT_EQ(LiveProgressWindow(), nullptr);
    // Its keys are given up with it.
    QObject other;
    EXPECT_TRUE(RegisterHotKey(&other, 1, HotkeyFlag::Alt, 0x71));
    EXPECT_TRUE(RegisterHotKey(&other, 2, HotkeyFlag::Control, 0x50));
    UnregisterHotKey(&other, 1);
    UnregisterHotKey(&other, 2);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// The run's window host is the status line the player's pause reads and
// writes: its progress window's, from any thread.
TEST_F(FloatingWindows, StatusLineIsWrittenAndReadFromAnotherThread) {
    RecorderWindow window;
    RepeatWindowHost host(&window);
    EXPECT_TRUE(host.Text().isEmpty());
    host.SetText("nobody");  // no window: nothing happens
    host.OpenProgress(flags_, 1000);
    ASSERT_NE(LiveProgressWindow(), nullptr);
    auto* status = FindControl<QLabel>(LiveProgressWindow(), CProgDlg::kStatusId);
    host.SetText("Repeat 3 times, current 1");
    QString seen;
    std::thread player([&] {
        seen = host.Text();
        host.SetText("Paused, Press Ctrl + P to Continue");
    });
    player.join();
    EXPECT_EQ(seen, "Repeat 3 times, current 1");
    EXPECT_EQ(host.Text(), "Paused, Press Ctrl + P to Continue");
    EXPECT_TRUE(WaitUntil([&] { return status->text() == "Paused, Press Ctrl + P to Continue"; },
                          Timeout::Normal));
    // A text posted just before the window goes is dropped with it.
    std::thread late([&] { host.SetText("late"); });
    late.join();
    host.CloseProgress();
    QTest::qWait(20);
    EXPECT_TRUE(host.Text().isEmpty());
}

TEST_F(FloatingWindows, NoticeWritesItsChoicesOnlyOnOk) {
    struct Case {
        bool moveNoStop, dontShow;
        const char *wantMove, *wantTip;
    } cases[] = {{true, true, "1", "0"}, {false, false, "0", "1"}};
    for (const Case& c : cases) {
        CStopTipDlg dlg;
        FindControl<QCheckBox>(&dlg, CStopTipDlg::kMoveNoStopId)->setChecked(c.moveNoStop);
        FindControl<QCheckBox>(&dlg, CStopTipDlg::kDontShowId)->setChecked(c.dontShow);
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(FindControl<QPushButton>(&dlg, CStopTipDlg::kOkId), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(ReadSetting(kSectionOption, "MoveNoStop"), c.wantMove);
        EXPECT_EQ(ReadSetting(kSectionOption, "UserCtrlTip"), c.wantTip);
    }

    // With MoveNoStop set the box starts ticked; Esc leaves both settings alone.
    WriteSetting(kSectionOption, "MoveNoStop", "1");
    CStopTipDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Orrindel");
    auto* move = FindControl<QCheckBox>(&dlg, CStopTipDlg::kMoveNoStopId);
    EXPECT_TRUE(move->isChecked());
    EXPECT_EQ(move->text(), "Do not stop repeating if user move mouse by hand");
    EXPECT_EQ(FindControl<QCheckBox>(&dlg, CStopTipDlg::kDontShowId)->text(),
              "Don't show this message again");
    move->setChecked(false);
    FindControl<QCheckBox>(&dlg, CStopTipDlg::kDontShowId)->setChecked(true);
    QTimer::singleShot(0, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(ReadSetting(kSectionOption, "MoveNoStop"), "1");
    EXPECT_EQ(ReadSetting(kSectionOption, "UserCtrlTip"), "1");
}

}  // namespace
