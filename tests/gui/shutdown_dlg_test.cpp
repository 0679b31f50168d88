#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "frames/recorder/shutdown_dlg.h"
#include "tests/support/fake_shutdown.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"

namespace {

class ShutdownDlgTest : public testing::Test {
  protected:
    void SetUp() override { FakeShutdown::Reset(); }
    void TearDown() override { FakeShutdown::Reset(); }

    static QString Line(const CShutdownDlg& dlg) {
        return FindControl<QLabel>(&dlg, CShutdownDlg::kCountdownLineId)->text();
    }
};

TEST_F(ShutdownDlgTest, CountsDownFromSixtyThenShutsDown) {
    CShutdownDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Shutdown Computer");
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Line(dlg), "60 seconds");
    for (int left = 59; left >= 1; --left) {
        dlg.Tick();
        ASSERT_EQ(Line(dlg), QString("%1 seconds").arg(left));
        ASSERT_EQ(FakeShutdown::Calls(), 0);
    }
    dlg.Tick();  // the sixtieth tick
    EXPECT_EQ(Line(dlg), "Shutting down...");
    EXPECT_EQ(FakeShutdown::Calls(), 1);
    // The countdown has stopped: no second request.
    dlg.Tick();
    dlg.Tick();
    EXPECT_EQ(FakeShutdown::Calls(), 1);
    EXPECT_EQ(Line(dlg), "Shutting down...");
}

TEST_F(ShutdownDlgTest, ShutdownImmediateStopsTheCountdown) {
    CShutdownDlg dlg;
    for (int i = 0; i < 15; ++i) dlg.Tick();
    ASSERT_EQ(Line(dlg), "45 seconds");
    auto* immediate = FindControl<QPushButton>(&dlg, 1037);
    ASSERT_NE(immediate, nullptr);
    EXPECT_EQ(immediate->text(), "Shutdown Immediate");
    EXPECT_FALSE(immediate->isDefault());
    immediate->click();
    EXPECT_EQ(FakeShutdown::Calls(), 1);
    EXPECT_EQ(Line(dlg), "Shutting down...");
    for (int i = 0; i < 60; ++i) dlg.Tick();
    EXPECT_EQ(FakeShutdown::Calls(), 1);
}

TEST_F(ShutdownDlgTest, TheTimerTicksOncePerSecond) {
    CShutdownDlg dlg;
    dlg.show();
    // Generous: the first tick is due after one second.
    EXPECT_TRUE(WaitUntil([&] { return Line(dlg) == "59 seconds"; }, Timeout::Normal));
    EXPECT_EQ(FakeShutdown::Calls(), 0);
}

// Cancel, Esc and Enter all end the dialog as cancelled, without a shutdown.
TEST_F(ShutdownDlgTest, CancelEscAndEnterEndItCancelled) {
    const std::function<void(CShutdownDlg&)> ways[] = {
        [](CShutdownDlg& d) { FindControl<QPushButton>(&d, CShutdownDlg::kCancelId)->click(); },
        [](CShutdownDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CShutdownDlg& d) { QTest::keyClick(&d, Qt::Key_Return); },
        [](CShutdownDlg& d) {
            FindControl<QPushButton>(&d, 1037)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        },
        [](CShutdownDlg& d) { d.close(); },
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(n++);
        CShutdownDlg dlg;
        QTimer::singleShot(50, &dlg, [&] {
            dlg.activateWindow();
            way(dlg);
        });
        EXPECT_EQ(dlg.exec(), int(QDialog::Rejected));
    }
    EXPECT_EQ(FakeShutdown::Calls(), 0);
}

// A refused shutdown, whether asked at once or at the end of the countdown,
// is told with the system's reason and ends the countdown, so the run can
// bring the window back instead of "Shutting down..." forever.
TEST_F(ShutdownDlgTest, ARefusedShutdownSaysWhyAndEndsTheCountdown) {
    for (const bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "Shutdown Immediate" : "end of the countdown");
        ScriptedMessageBoxes::Clear();
        FakeShutdown::Reset();
        FakeShutdown::SetResult(false, "Interactive authentication required.");
        CShutdownDlg dlg;
        QTimer::singleShot(50, &dlg, [&] {
            if (immediate) {
                FindControl<QPushButton>(&dlg, 1037)->click();
            } else {
                for (int i = 0; i < CShutdownDlg::kStartSeconds; ++i) dlg.Tick();
            }
        });
        EXPECT_EQ(dlg.exec(), CShutdownDlg::kShutdownFailed);
        EXPECT_EQ(FakeShutdown::Calls(), 1);
        ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "Orrindel could not shut down the computer.\n"
                  "Interactive authentication required.");
        EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);
    }
    ScriptedMessageBoxes::Clear();
}

TEST_F(ShutdownDlgTest, CorvaneWording) {
    const ShutdownDlgVariant corvane{"Corvane will shut down the computer in:", 1033};
    CShutdownDlg dlg(nullptr, corvane);
    EXPECT_NE(FindControl<QPushButton>(&dlg, 1033), nullptr);
    bool found = false;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        found |= l->text() == "Corvane will shut down the computer in:";
    EXPECT_TRUE(found);
}

}  // namespace
