#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "tests/support/fake_input.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "tests/support/x_hotkey_holder.h"
#include "tests/support/x_user.h"
#include "ui/control_ids.h"
#include "ui/hotkey_ctrl.h"
#include "ui/message_box.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Orrindel on a desktop whose own shortcuts take its default hotkeys: another
// X client holds Alt+F1, Alt+F2 and Alt+F3 as KDE, Xfce and GNOME do. The
// window and the repeat run in this process, on the real hotkey service;
// the keys and clicks come from a third client through XTest, as a person's
// would. The replay itself goes to a fake input, so it moves nothing.

namespace {

const QString kHowTo = " Choose another hotkey in Tools > Options.";

QString Conflict(const char* hotkey) {
    return QString("Hotkey '%1' conflict!\nAnother program already uses it.").arg(hotkey) + kHowTo;
}

// Runs fn once the progress window of the run under way is on the screen.
// *userStopped is set to how the run's flags stood as its progress window went.
void WhenProgressShows(std::function<void(CProgDlg*)> fn, bool* userStopped) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn, userStopped] {
        CProgDlg* progress = LiveProgressWindow();
        if (!progress || !progress->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        // The flags are the run's session's: they outlive its progress window.
        const RunFlags* flags = &progress->ServedFlags();
        QObject::connect(progress, &QObject::destroyed,
                         [flags, userStopped] { *userStopped = flags->UserStopped != 0; });
        fn(progress);
    });
    timer->start(20);
}

// A window of another X client that has the keyboard focus and keeps the
// text its key presses type.
class TypingWindow {
  public:
    TypingWindow() {
        d_ = XOpenDisplay(nullptr);
        if (!d_) return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(d_, w_, KeyPressMask | StructureNotifyMask);
        XMapWindow(d_, w_);
        XSync(d_, False);
    }
    ~TypingWindow() {
        if (d_) XCloseDisplay(d_);
    }
    bool Focus() {
        return WaitUntil(
            [&] {
                XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
                XSync(d_, False);
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(d_, &focus, &revert);
                return focus == w_;
            },
            Timeout::Normal);
    }
    QString Typed() {
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type != KeyPress) continue;
            char text[8] = {};
            KeySym sym = 0;
            const int n = XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
            typed_ += QString::fromLatin1(text, n);
        }
        return typed_;
    }

  private:
    Display* d_ = nullptr;
    Window w_ = 0;
    QString typed_;
};

class TakenHotkeys : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A first start: no settings file yet.
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        ScriptedMessageBoxes::Clear();
        ASSERT_TRUE(desktop_.Ok());
        ASSERT_TRUE(user_.Ok());
    }
    void TearDown() override { ScriptedMessageBoxes::Clear(); }

    static QString Caption(const RecorderWindow& dlg, int id) {
        return FindControl<QAbstractButton>(&dlg, id)->text();
    }
    static QStringList Shown() {
        QStringList texts;
        for (const MessageBoxRequest& r : ScriptedMessageBoxes::Shown()) texts << r.text;
        return texts;
    }
    // A record whose one wait outlasts any test: only a stop ends its run.
    QString LongRecord() {
        EventList events;
        events.Append({Move, 100, 100, 0, 600000});
        events.Append({Move, 110, 110, 0, 0});
        const QString path = dir_.filePath("long.orrk");
        EXPECT_TRUE(SaveRecordFile(path, QString(), events));
        return path;
    }

    QTemporaryDir dir_;
    XHotkeyHolder desktop_{{Mod1Mask, XK_F1}, {Mod1Mask, XK_F2}, {Mod1Mask, XK_F3}};
    XUser user_;
    FakeInput input_;
};

const char kOffer[] =
    "Your desktop already uses these hotkeys of Orrindel:\n"
    "    Start Recording: Alt + F1\n    Start Repeating: Alt + F3\n    Stop Repeating: Alt + F2\n\n"
    "These are free:\n"
    "    Start Recording: Shift + Alt + F1\n    Start Repeating: Shift + Alt + F3\n"
    "    Stop Repeating: Shift + Alt + F2\n\n"
    "Use the free ones? (Tools > Options changes the hotkeys at any time.)";

// Declined, the offer changes nothing (no settings file is written), the
// captions name no hotkey the desktop holds, and the progress window's Stop
// button, clicked as a person clicks, stops a run started from the window.
TEST_F(TakenHotkeys, DeclinedOfferLeavesNoDeadHotkeyAndTheStopButtonStops) {
    ScriptedMessageBoxes::Answer(MbAnswer::No);
    RecorderWindow dlg;
    dlg.OfferFreeHotkeysAtFirstGrab();
    dlg.InitDialog();
    ASSERT_FALSE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::YesNo);
    EXPECT_EQ(Shown(), QStringList({kOffer, Conflict("Alt + F1"), Conflict("Alt + F3")}));
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));
    EXPECT_EQ(Caption(dlg, MainId::Record), "Record");
    EXPECT_EQ(Caption(dlg, MainId::Repeat), "Repeat");

    dlg.ShowRecordInLibrary(LongRecord());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ScriptedMessageBoxes::Clear();
    bool sawButton = false;
    QString line = "none";
    bool userStopped = false;
    WhenProgressShows(
        [&](CProgDlg* progress) {
            auto* stop = FindControl<QPushButton>(progress, CProgDlg::kStopButtonId);
            if (auto* l = FindControl<QLabel>(progress, CProgDlg::kHotkeyLineId)) line = l->text();
            sawButton = stop && stop->isVisible();
            if (!sawButton) {
                dlg.close();  // end the run all the same
                return;
            }
            const QPoint at = stop->mapToGlobal(stop->rect().center());
            user_.MoveTo(at.x(), at.y());
            user_.Click(1);
        },
        &userStopped);
    dlg.OnCommand(MainCmd::Repeat);
    EXPECT_TRUE(sawButton);
    EXPECT_EQ(line, "none");  // no "Press Alt + F2 to Stop"
    EXPECT_TRUE(userStopped);
    EXPECT_EQ(Shown(), QStringList({Conflict("Alt + F2")}));
    dlg.close();
}

// Accepted, the free hotkeys are written to the new settings file and
// named in the captions, and the offered stop hotkey stops a run started
// from the window, with no Stop button needed.
TEST_F(TakenHotkeys, AcceptedOfferGivesFreeHotkeysThatStopTheRun) {
    ScriptedMessageBoxes::Answer(MbAnswer::Yes);
    RecorderWindow dlg;
    dlg.OfferFreeHotkeysAtFirstGrab();
    dlg.InitDialog();
    EXPECT_EQ(Shown(), QStringList({kOffer}));
    EXPECT_EQ(ReadSetting(kSectionOption, "HK_StartRecord"), "70,5");
    EXPECT_EQ(ReadSetting(kSectionOption, "HK_StartRepeat"), "72,5");
    EXPECT_EQ(ReadSetting(kSectionOption, "HK_StopRepeat"), "71,5");
    // The free defaults stay defaults: nothing is written for them.
    EXPECT_EQ(ReadSetting(kSectionOption, "HK_StopRecord"), "");
    EXPECT_EQ(Caption(dlg, MainId::Record), "Record (Shift + Alt + F1)");
    EXPECT_EQ(Caption(dlg, MainId::Repeat), "Repeat (Shift + Alt + F3)");

    dlg.ShowRecordInLibrary(LongRecord());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ScriptedMessageBoxes::Clear();
    QString line;
    bool button = true;
    bool userStopped = false;
    WhenProgressShows(
        [&](CProgDlg* progress) {
            line = FindControl<QLabel>(progress, CProgDlg::kHotkeyLineId)->text();
            button = FindControl(progress, CProgDlg::kStopButtonId) != nullptr;
            user_.Tap(XK_F2, {XK_Shift_L, XK_Alt_L});
        },
        &userStopped);
    dlg.OnCommand(MainCmd::Repeat);
    EXPECT_EQ(line, "Press Shift + Alt + F2 to Stop");
    EXPECT_FALSE(button);
    EXPECT_TRUE(userStopped);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    // The desktop's own shortcut was never ours.
    EXPECT_EQ(desktop_.PressesSeen(), 0);
    dlg.close();
}

// A settings file that exists is kept as it is: no offer.
TEST_F(TakenHotkeys, NoOfferWithoutTheFlagOfAFirstStart) {
    RecorderWindow dlg;
    dlg.InitDialog();
    EXPECT_EQ(Shown(), QStringList({Conflict("Alt + F1"), Conflict("Alt + F3")}));
    dlg.close();
}

// Super+Q pressed in the Options dialog's hotkey field is refused, not kept
// as a plain Q: after the dialog's OK, typing "quiz" in another program's
// window gives "quiz". A plain Q is refused as well.
TEST_F(TakenHotkeys, SuperQIsRefusedAndQuizStaysQuiz) {
    WriteSetting(kSectionOption, "HK_StartRecord", "7A,3");  // Ctrl + Shift + F11
    RecorderWindow dlg;
    dlg.InitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ScriptedMessageBoxes::Clear();
    QStringList refusals;
    QTimer::singleShot(0, &dlg, [&] {
        auto* options = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!options) {
            ADD_FAILURE() << "no options dialog";
            return;
        }
        auto* field = FindControl<CHotKeyCtrl>(options, COptionsDlg::kStartRecordId);
        options->activateWindow();
        field->setFocus();
        if (!QTest::qWaitForWindowActive(options)) ADD_FAILURE() << "options not active";
        QObject::connect(field, &CHotKeyCtrl::refused,
                         [&refusals](const QString& text) { refusals << text; });
        user_.Tap(XK_q, {XK_Super_L});
        WaitUntil([&] { return refusals.size() == 1; }, Timeout::Normal);
        user_.Tap(XK_q);
        WaitUntil([&] { return refusals.size() == 2; }, Timeout::Normal);
        FindControl<QAbstractButton>(options, 1)->click();
    });
    dlg.OnCommand(MainCmd::Options);
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0], QString::fromLatin1(CHotKeyCtrl::kSuperRefusal));
    EXPECT_TRUE(refusals[1].startsWith("'Q' types a character"));
    EXPECT_EQ(ReadSetting(kSectionOption, "HK_StartRecord"), "7A,3");
    EXPECT_EQ(Caption(dlg, MainId::Record), "Record (Ctrl + Shift + F11)");

    TypingWindow other;
    ASSERT_TRUE(other.Focus());
    for (KeySym k : {XK_q, XK_u, XK_i, XK_z}) user_.Tap(unsigned(k));
    EXPECT_TRUE(WaitUntil([&] { return other.Typed() == "quiz"; }, Timeout::Normal))
        << other.Typed().toStdString();
    dlg.close();
}

}  // namespace
