#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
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
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/record_command.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/stop_wnd.h"
#include "platform/file_names.h"
#include "tests/support/fake_clock.h"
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
        EXPECT_FALSE(dlg.RecordingGuard().Set());
        EXPECT_FALSE(hooks_.keyboard);  // no hook stays installed
        EXPECT_TRUE(StopWindows().empty());
    }
}

// Nothing done in the first 5 seconds: the recording ends by itself, offers
// no save, and says why.
TEST_F(RecordCommandTest, ARecordingWithNothingInItsFirstFiveSecondsEndsAndSaysSo) {
    FakeClock clock;
    RecorderWindow dlg;
    dlg.show();
    QTimer::singleShot(100, [&] { clock.Advance(5100 * 1000); });
    dlg.RecordCommand();
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), QString::fromLatin1(kIdleCancelText));
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].icon, MbIcon::Information);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.RecordingGuard().Set());
    EXPECT_TRUE(StopWindows().empty());
    EXPECT_FALSE(QDir(Folders().recordsFolder).exists());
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
    EXPECT_FALSE(dlg.RecordingGuard().Set());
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

// Feeds a move and a key's press and release into the hooks, then stops the
// recording with the stop window's button.
void RecordThreeEventsThenStop(TestHooks& hooks) {
    QTimer::singleShot(100, [&hooks] {
        ASSERT_TRUE(hooks.mouse && hooks.keyboard);
        hooks.mouse({MouseMessage::Move, 10, 20, 0, 1000});
        hooks.keyboard({KeyMessage::KeyDown, 0x41, 1040});
        hooks.keyboard({KeyMessage::KeyUp, 0x41, 1100});
        ASSERT_EQ(StopWindows().size(), 1u);
        FindControl<QAbstractButton>(StopWindows().front(), CStopWnd::kButtonId)->click();
    });
}

void ExpectThreeEvents(const QString& path, const QString& wantDescription) {
    EventList events;
    QString description, error;
    ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
    EXPECT_EQ(description, wantDescription);
    ASSERT_EQ(events.Count(), 3);
    EXPECT_EQ(events[0].kind, Move);
    EXPECT_EQ(events[1].kind, KeyDown);
    EXPECT_EQ(events[2].kind, KeyUp);
    EXPECT_EQ(events[0].delay, 40u);
    EXPECT_EQ(events[1].delay, 60u);
}

// The records folder cannot take the file (here a file stands where a
// folder of its path should be): the message says why and names the whole
// path, the save dialog comes back with the name and description and lets
// the user choose another folder, and the record saved there holds every
// event. The records folder setting stays as it was.
TEST_F(RecordCommandTest, AFailedSaveKeepsTheRecordingUntilItIsSavedElsewhere) {
    QFile blocker(dir_.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString records = dir_.filePath("file/Records");
    Folders().recordsFolder = records;
    const QString other = dir_.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    const ScopedOverride chooser(&COptionsDlg::SetFolderChooser,
                                 [&](QWidget*, const QString&, const QString& start) {
                                     EXPECT_EQ(start, records);
                                     return other;
                                 });
    RecorderWindow dlg;
    dlg.show();
    RecordThreeEventsThenStop(hooks_);
    bool cameBack = false;
    OnNextDialog([&](QDialog* save) {
        EXPECT_FALSE(FindControl<QWidget>(save, CSaveRecDlg::kFolderId)->isVisible());
        FindControl<QLineEdit>(save, CSaveRecDlg::kNameId)->setText("Walk");
        FindControl<QPlainTextEdit>(save, CSaveRecDlg::kDescriptionId)->setPlainText("to the door");
        FindControl<QAbstractButton>(save, 1)->click();
        OnNextDialog([&](QDialog* again) {
            cameBack = true;
            EXPECT_EQ(FindControl<QLineEdit>(again, CSaveRecDlg::kNameId)->text(), "Walk");
            EXPECT_EQ(
                FindControl<QPlainTextEdit>(again, CSaveRecDlg::kDescriptionId)->toPlainText(),
                "to the door");
            auto* folder = FindControl<QLineEdit>(again, CSaveRecDlg::kFolderId);
            EXPECT_TRUE(folder->isVisible());
            EXPECT_EQ(folder->text(), records);
            FindControl<QAbstractButton>(again, CSaveRecDlg::kBrowseId)->click();
            EXPECT_EQ(folder->text(), other);
            FindControl<QAbstractButton>(again, 1)->click();
        });
    });
    dlg.RecordCommand();
    EXPECT_TRUE(cameBack);
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "Create file: '" + records + "/Walk.orrk' failed!\nNot a directory.");
    ExpectThreeEvents(other + "/Walk.orrk", "to the door");
    ASSERT_GE(dlg.SelectedRecord(), 0);
    EXPECT_EQ(dlg.RecordLocation(dlg.SelectedRecord()), other + "/Walk.orrk");
    EXPECT_EQ(Folders().recordsFolder, records);
    EXPECT_FALSE(dlg.RecordingGuard().Set());
}

// A close request reaches the hidden window during a recording (a task bar
// or pager may send one): the recording stops, its save dialog is still
// offered, and once it is answered the window closes, ending the program,
// instead of leaving a process without a window.
TEST_F(RecordCommandTest, ACloseRequestDuringARecordingOffersTheSaveThenCloses) {
    RecorderWindow dlg;
    dlg.show();
    bool finished = false;
    QObject::connect(&dlg, &QDialog::finished, [&] { finished = true; });
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [&] {
            ASSERT_TRUE(hooks_.mouse);
            hooks_.mouse({MouseMessage::Move, 10, 20, 0, 1000});
            hooks_.mouse({MouseMessage::Move, 11, 20, 0, 1040});
            QCloseEvent close;
            QCoreApplication::sendEvent(&dlg, &close);
            EXPECT_FALSE(finished);
        });
        bool saveSeen = false;
        OnNextDialog([&](QDialog* save) {
            saveSeen = true;
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_FALSE(finished);
            FindControl<QLineEdit>(save, CSaveRecDlg::kNameId)->setText("Closing");
            FindControl<QAbstractButton>(save, 1)->click();
        });
        dlg.RecordCommand();
        EXPECT_TRUE(saveSeen);
    });
    QTimer::singleShot(20000, [&] { dlg.done(QDialog::Accepted); });  // a safety net only
    EXPECT_EQ(dlg.exec(), int(QDialog::Rejected));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(dlg.isVisible());
    EventList events;
    QString description, error;
    ASSERT_TRUE(
        LoadRecordFile(Folders().recordsFolder + "/Closing.orrk", events, description, error))
        << error.toStdString();
    EXPECT_EQ(events.Count(), 2);
    EXPECT_FALSE(dlg.RecordingGuard().Set());
}

// The name is taken without blanks at its ends; empty names, names with a
// "/" and names too long for a file name are refused with a message while
// the dialog stays open.
TEST(SaveRecDlg, NamesAreTrimmedAndThoseThatCannotBeFilesAreRefused) {
    ScriptedMessageBoxes::Clear();
    QTemporaryDir dir;
    const int room = MaxFileNameBytes(dir.path()) - 5;  // ".orrk"
    const struct {
        QString typed;
        QString name;     // the confirmed name, empty when refused
        QString message;  // the start of the refusal's message
    } cases[] = {
        {"  Walk \t", "Walk", ""},
        {"   ", "", "Please input a Record Name."},
        {"a/b", "", "A Record Name can not contain '/'."},
        {QString(room, u'a'), QString(room, u'a'), ""},
        {QString(room + 1, u'a'), "", "The Record Name is too long for a file name"},
        {QString(room / 2, QChar(0xE9)), QString(room / 2, QChar(0xE9)), ""},  // 2 bytes each
        {QString(room / 2 + 1, QChar(0xE9)), "", "The Record Name is too long for a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedMessageBoxes::Clear();
        CSaveRecDlg save(dir.path());
        FindControl<QLineEdit>(&save, CSaveRecDlg::kNameId)->setText(c.typed);
        save.accept();
        if (c.name.isEmpty()) {
            EXPECT_EQ(save.result(), int(QDialog::Rejected));
            ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
            EXPECT_TRUE(ScriptedMessageBoxes::LastText().startsWith(c.message))
                << ScriptedMessageBoxes::LastText().toStdString();
        } else {
            EXPECT_EQ(save.result(), int(QDialog::Accepted));
            EXPECT_EQ(save.name, c.name);
            EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
            EXPECT_TRUE(SaveRecordFile(save.Path(), QString(), EventList()));
        }
    }
    ScriptedMessageBoxes::Clear();
}

}  // namespace
