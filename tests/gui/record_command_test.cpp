#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "engine/record/capture.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/stop_wnd.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "ui/control_ids.h"
#include "ui/message_box.h"

// The Record command in the main window, with hooks the test controls.

namespace {

class TestHooks : public InputHooks {
  public:
    uint32_t mouseError = 0, keyboardError = 0;
    MouseProc mouse;
    KeyProc keyboard;
    bool InstallMouseHook(MouseProc proc, uint32_t* error) override {
        if (mouseError) return *error = mouseError, false;
        mouse = std::move(proc);
        return true;
    }
    bool InstallKeyboardHook(KeyProc proc, uint32_t* error) override {
        if (keyboardError) return *error = keyboardError, false;
        keyboard = std::move(proc);
        return true;
    }
    void RemoveMouseHook() override { mouse = nullptr; }
    void RemoveKeyboardHook() override { keyboard = nullptr; }
};

std::vector<CStopWnd*> StopWindows() {
    std::vector<CStopWnd*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<CStopWnd*>(w)) out.push_back(s);
    }
    return out;
}

// Runs action once the next modal dialog is up.
void OnNextDialog(std::function<void(QDialog*)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        action(dlg);
    });
    poll->start(10);
}

class RecordCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");  // made by the save
        ScriptedMessageBoxes::Clear();
    }

    QTemporaryDir dir_;
    TestHooks hooks_;
    const ScopedOverride hooksInstalled_{&SetHooks, &hooks_};
};

TEST_F(RecordCommandTest, FailedHooksAreReportedAndTheWindowComesBack) {
    struct Case {
        uint32_t mouseError, keyboardError;
        const char* text;
    } cases[] = {
        {0x2B, 0, "Create Recorder failed, error 0x2B."},
        {0, 3, "Create Recorder failed, error 0x3."},
    };
    RecorderWindow dlg;
    dlg.show();
    for (const Case& c : cases) {
        hooks_.mouseError = c.mouseError;
        hooks_.keyboardError = c.keyboardError;
        dlg.RecordCommand();
        EXPECT_EQ(ScriptedMessageBoxes::LastText(), c.text);
        EXPECT_FALSE(hooks_.mouse);  // the mouse hook that did go in is gone again
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(RecordingGuardSet());
        EXPECT_FALSE(CaptureHooksInstalled());
        EXPECT_TRUE(StopWindows().empty());
    }
}

TEST_F(RecordCommandTest, RecordsUntilStoppedAndSavesUnderTheProposedName) {
    RecorderWindow dlg;
    dlg.show();
    bool checkedDuringRecording = false;
    QTimer::singleShot(100, [&] {
        EXPECT_FALSE(dlg.isVisible());
        ASSERT_EQ(StopWindows().size(), 1u);
        dlg.RecordCommand();  // a second Record command changes nothing
        EXPECT_EQ(StopWindows().size(), 1u);
        ASSERT_TRUE(hooks_.mouse && hooks_.keyboard);
        hooks_.mouse({MouseMessage::Move, 10, 20, 0, 1000});
        hooks_.keyboard({KeyMessage::SysKeyDown, 0xA4, 1040});
        hooks_.mouse({MouseMessage::Wheel, 10, 20, -120, 1100});
        checkedDuringRecording = true;
        OnNextDialog([&](QDialog* save) {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(StopWindows().empty());
            EXPECT_EQ(FindControl<QLineEdit>(save, CSaveRecDlg::kNameId)->text(), "NewRecord1");
            EXPECT_TRUE(FindControl<QPlainTextEdit>(save, CSaveRecDlg::kDescriptionId)
                            ->toPlainText()
                            .isEmpty());
            FindControl<QLineEdit>(save, CSaveRecDlg::kNameId)->setText("Walk");
            FindControl<QPlainTextEdit>(save, CSaveRecDlg::kDescriptionId)
                ->setPlainText("to the door");
            FindControl<QAbstractButton>(save, 1)->click();
        });
        FindControl<QAbstractButton>(StopWindows().front(), CStopWnd::kButtonId)->click();
    });
    dlg.RecordCommand();
    ASSERT_TRUE(checkedDuringRecording);
    EXPECT_FALSE(RecordingGuardSet());
    EXPECT_FALSE(hooks_.mouse || hooks_.keyboard);

    const QString path = Folders().recordsFolder + "/Walk.orrk";
    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    EXPECT_EQ(description, "to the door");
    ASSERT_EQ(events.Count(), 3);
    EXPECT_EQ(events[0].kind, Move);
    EXPECT_EQ(events[0].delay, 40u);
    EXPECT_EQ(events[1].kind, KeyDown);
    EXPECT_EQ(events[1].x, 0xA4);
    EXPECT_EQ(events[1].delay, 60u);
    EXPECT_EQ(events[2].kind, Wheel);
    EXPECT_EQ(events[2].wheel, -120);
    EXPECT_EQ(events[2].delay, 0u);
    ASSERT_EQ(dlg.SelectedRecord(), 0);
    EXPECT_EQ(dlg.RecordLocation(0), path);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

}  // namespace
