#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "frames/recorder/recorder_window.h"
#include "platform/hotkeys.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "ui/control_ids.h"
#include "ui/menu_ex.h"
#include "ui/message_box.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The main window's start hotkeys through the real hotkey service, pressed by
// a separate X client as a user would press them.

namespace {

// The window with the recorder and the repeat run counted instead of run.
class CountingDlg : public RecorderWindow {
  public:
    int records = 0;
    int repeats = 0;
    int hotkeys = 0;  // hotkey messages that reached the window, acted on or not
    void RecordCommand() override { ++records; }
    void StartRepeat() override { ++repeats; }
    bool event(QEvent* e) override {
        if (e->type() == HotkeyEvent::EventType()) ++hotkeys;
        return RecorderWindow::event(e);
    }
};

// Another X client: presses keys through XTest, or holds a key grab.
class XClient : public XUser {
  public:
    void Chord(KeySym mod, KeySym key) { Tap(key, {unsigned(mod)}); }
    // Grabs key with Alt (and every Lock/NumLock variant) on the root window.
    void GrabAlt(KeySym key) {
        const KeyCode k = XKeysymToKeycode(display(), key);
        for (unsigned lock :
             {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
            XGrabKey(display(), k, Mod1Mask | lock, DefaultRootWindow(display()), False,
                     GrabModeAsync, GrabModeAsync);
        }
        XSync(display(), False);
    }
    // Whether a key press reached this client within the time.
    bool SawKeyPress(Timeout timeout) {
        return WaitUntil(
            [&] {
                while (XPending(display())) {
                    XEvent e;
                    XNextEvent(display(), &e);
                    if (e.type == KeyPress) return true;
                }
                return false;
            },
            timeout);
    }
};

// A dialog the test could not find where it expected it: fails the test and
// closes the dialog once it shows, so the test ends instead of hanging in its
// loop.
void FailAndRejectNextDialog(const char* what) {
    ADD_FAILURE() << what << " was not the open modal dialog";
    auto* poll = new QTimer;
    auto* waited = new int(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d) d->reject();
        if (d || (*waited += 50) > 20000) {
            poll->stop();
            poll->deleteLater();
            delete waited;
        }
    });
    poll->start(50);
}

class MainHotkeysTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        ScriptedMessageBoxes::Clear();
    }
    static QString Caption(const RecorderWindow& dlg, int id) {
        return FindControl<QAbstractButton>(&dlg, id)->text();
    }
    QTemporaryDir dir_;
};

TEST_F(MainHotkeysTest, DefaultHotkeysStartRecordingAndRepeating) {
    XClient user;
    ASSERT_TRUE(user.display());
    CountingDlg dlg;
    dlg.InitDialog();
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty())
        << ScriptedMessageBoxes::LastText().toStdString();
    EXPECT_EQ(Caption(dlg, MainId::Record), "Record (Alt + F1)");
    EXPECT_EQ(Caption(dlg, MainId::Repeat), "Repeat (Alt + F3)");

    user.Chord(XK_Alt_L, XK_F1);
    EXPECT_TRUE(WaitUntil([&] { return dlg.records == 1; }, Timeout::Long));
    user.Chord(XK_Alt_L, XK_F3);
    EXPECT_TRUE(WaitUntil([&] { return dlg.repeats == 1; }, Timeout::Long));
    EXPECT_EQ(dlg.records, 1);

    // Closed, the window holds no hotkeys any more.
    dlg.close();
    XClient other;
    other.GrabAlt(XK_F1);
    user.Chord(XK_Alt_L, XK_F1);
    EXPECT_TRUE(other.SawKeyPress(Timeout::Long));
    EXPECT_EQ(dlg.records, 1);
}

TEST_F(MainHotkeysTest, ButtonsMenuAndDoubleClickReachTheCommands) {
    CountingDlg dlg;
    FindControl<QAbstractButton>(&dlg, MainId::Record)->click();
    EXPECT_EQ(dlg.records, 1);
    dlg.CmdLine().commandLineRun = true;
    FindControl<QAbstractButton>(&dlg, MainId::Repeat)->click();
    EXPECT_EQ(dlg.repeats, 1);
    EXPECT_FALSE(dlg.CmdLine().commandLineRun);  // cleared after the run
    dlg.Menu()->FindCommand(MainCmd::Record)->trigger();
    dlg.Menu()->FindCommand(MainCmd::Repeat)->trigger();
    EXPECT_EQ(dlg.records, 2);
    EXPECT_EQ(dlg.repeats, 2);
    // A double-click repeats only when a row is selected.
    dlg.ShowRecordInLibrary("/r/a.orrk");
    QTreeWidgetItem* row = dlg.RecordList()->topLevelItem(0);
    emit dlg.RecordList()->itemDoubleClicked(row, 0);
    EXPECT_EQ(dlg.repeats, 3);
    dlg.RecordList()->clearSelection();
    emit dlg.RecordList()->itemDoubleClicked(row, 0);
    EXPECT_EQ(dlg.repeats, 3);
}

// Enter in a field starts no recording and Escape does not end the window:
// no button is a default one.
TEST_F(MainHotkeysTest, EnterAndEscapeStartAndEndNothing) {
    CountingDlg dlg;
    dlg.InitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* count = FindControl<QWidget>(&dlg, MainId::RepeatCount);
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Return);
    QTest::keyClick(count, Qt::Key_Enter);
    QTest::keyClick(count, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.records, 0);
    EXPECT_EQ(dlg.repeats, 0);
    EXPECT_TRUE(dlg.isVisible());
    dlg.close();
}

TEST_F(MainHotkeysTest, StartHotkeysAreIgnoredWhileTheOptionsDialogIsOpen) {
    XClient user;
    CountingDlg dlg;
    dlg.InitDialog();
    bool sawDialog = false;
    bool delivered = false;
    QTimer::singleShot(0, &dlg, [&] {
        auto* options = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        sawDialog = options && options->windowTitle() == "Options";
        user.Chord(XK_Alt_L, XK_F1);
        user.Chord(XK_Alt_L, XK_F3);
        // Both presses reach the window while the dialog is open, and are dropped.
        delivered = WaitUntil([&] { return dlg.hotkeys == 2; }, Timeout::Long);
        if (options)
            FindControl<QAbstractButton>(options, 2)->click();
        else
            FailAndRejectNextDialog("the options dialog");
    });
    dlg.OnCommand(MainCmd::Options);
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(delivered) << dlg.hotkeys << " hotkey messages";
    EXPECT_EQ(dlg.records, 0);
    EXPECT_EQ(dlg.repeats, 0);
    // Closed again, the same keys work.
    user.Chord(XK_Alt_L, XK_F1);
    EXPECT_TRUE(WaitUntil([&] { return dlg.records == 1; }, Timeout::Long));
}

TEST_F(MainHotkeysTest, StartHotkeyWorksWhileTheSaveDialogIsOpen) {
    const QString path = dir_.filePath("e.orrk");
    EventList events;
    events.Append(RecordEvent{Move, 1, 2, 0, 0});
    ASSERT_TRUE(SaveRecordFile(path, "d", events));
    XClient user;
    CountingDlg dlg;
    dlg.InitDialog();
    dlg.ShowRecordInLibrary(path);
    bool recordedMeanwhile = false;
    QTimer::singleShot(0, &dlg, [&] {
        auto* save = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        user.Chord(XK_Alt_L, XK_F1);
        recordedMeanwhile = WaitUntil([&] { return dlg.records == 1; }, Timeout::Normal);
        if (save)
            FindControl<QAbstractButton>(save, 2)->click();
        else
            FailAndRejectNextDialog("the save dialog");
    });
    dlg.OnCommand(MainCmd::EditRecord);
    EXPECT_TRUE(recordedMeanwhile);
}

TEST_F(MainHotkeysTest, TakenCombinationIsReportedAndStaysWithItsOwner) {
    XClient owner;
    ASSERT_TRUE(owner.display());
    owner.GrabAlt(XK_F1);
    CountingDlg dlg;
    dlg.InitDialog();
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "Hotkey 'Alt + F1' conflict!\nAnother program already uses it. Choose another "
              "hotkey in Tools > Options.");
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);
    // The caption offers no dead hotkey; the repeat hotkey still works on its own.
    EXPECT_EQ(Caption(dlg, MainId::Record), "Record");
    EXPECT_EQ(Caption(dlg, MainId::Repeat), "Repeat (Alt + F3)");

    XClient user;
    user.Chord(XK_Alt_L, XK_F1);
    EXPECT_TRUE(owner.SawKeyPress(Timeout::Long));
    user.Chord(XK_Alt_L, XK_F3);
    EXPECT_TRUE(WaitUntil([&] { return dlg.repeats == 1; }, Timeout::Long));
    EXPECT_EQ(dlg.records, 0);
}

TEST_F(MainHotkeysTest, StoredValuesGiveTheirCaptions) {
    struct Case {
        const char* record;
        const char* repeat;
        const char* recordCaption;
        const char* repeatCaption;
        QStringList boxes;
    };
    const Case cases[] = {
        // Both start hotkeys on the same keys: the second is refused.
        {"70,4",
         "70,4",
         "Record (Alt + F1)",
         "Repeat",
         {"Hotkey 'Alt + F1' conflict!\nAnother program already uses it. Choose another hotkey "
          "in Tools > Options."}},
        // Cleared: no hotkey, no parentheses.
        {"0,0", "72,4", "Record", "Repeat (Alt + F3)", {}},
        // A lone character key (Super+Q kept as Q by an older version) is
        // not grabbed from every program.
        {"51,0",
         "72,4",
         "Record",
         "Repeat (Alt + F3)",
         {"Hotkey 'Q' is not used.\n'Q' types a character: as a hotkey it would be taken from "
          "every program on the desktop. A hotkey of a character key needs Ctrl, Alt or Shift "
          "with it. Choose another hotkey in Tools > Options."}},
        // VK_HOME with the extended bit reads as the navigation key.
        {"24,8", "7A,3", "Record (Home)", "Repeat (Ctrl + Shift + F11)", {}},
        // One number only: the default.
        {"70", "72,4", "Record (Alt + F1)", "Repeat (Alt + F3)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        WriteSetting(kSectionOption, Identity().startRecord.key, c.record);
        WriteSetting(kSectionOption, Identity().startRepeat.key, c.repeat);
        ScriptedMessageBoxes::Clear();
        {
            CountingDlg dlg;
            dlg.InitDialog();
            EXPECT_EQ(Caption(dlg, MainId::Record), c.recordCaption);
            EXPECT_EQ(Caption(dlg, MainId::Repeat), c.repeatCaption);
            QStringList shown;
            for (const MessageBoxRequest& r : ScriptedMessageBoxes::Shown()) shown << r.text;
            if (QString(c.record) != "0,0") {
                EXPECT_EQ(shown, c.boxes);
            }
            dlg.close();
        }
    }
}

TEST_F(MainHotkeysTest, ExtendedHotkeyRegistersThePlainKey) {
    WriteSetting(kSectionOption, Identity().startRecord.key, "24,8");
    CountingDlg dlg;
    dlg.InitDialog();
    XClient user;
    const KeyCode home = XKeysymToKeycode(user.display(), XK_Home);
    XTestFakeKeyEvent(user.display(), home, True, 0);
    XTestFakeKeyEvent(user.display(), home, False, 0);
    XSync(user.display(), False);
    EXPECT_TRUE(WaitUntil([&] { return dlg.records == 1; }, Timeout::Long));
}

}  // namespace
