#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "apps/fennick/clicker_window.h"
#include "apps/fennick/point_capture.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/backend.h"
#include "platform/hotkeys.h"
#include "platform/input_seam.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "platform/version_info.h"
#include "tests/support/fake_input.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"
#include "ui/control_ids.h"
#include "ui/hover_bitmap_button.h"
#include "ui/menu_ex.h"
#include "ui/message_box.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Fennick's window in this process, on the test's X server: its controls,
// the settings it loads and saves, the rules a run takes from it, and point
// capture with the real pointer and keyboard grab.

namespace {

using Op = FakeInput::Op;
namespace Id = ClickerId;

class ClickerWindowTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ProgramFolders& p = AutoInputFolders();
        p.programFolder = QStringLiteral(VELQUIN_PROGRAM_DIR);
        p.dataFolder = dir_.path();
        p.settingsFile = dir_.path() + "/conf.ini";
        ScriptedMessageBoxes::Clear();
    }

    // A window over the settings file as it stands now.
    ClickerWindow& Open() {
        window_ = std::make_unique<ClickerWindow>();
        window_->InitDialog();
        return *window_;
    }

    void WriteSettings(const QByteArray& optionLines) {
        QFile f(AutoInputFolders().settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Option]\r\n" + optionLines);
    }
    QByteArray SettingsBytes() const {
        QFile f(AutoInputFolders().settingsFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Stored(const char* key) const {
        return ProfileGetString("Option", key, "<missing>", AutoInputFolders().settingsFile);
    }

    QLineEdit* Edit(int id) const { return FindControl<QLineEdit>(window_.get(), id); }
    QComboBox* List(int id) const { return FindControl<QComboBox>(window_.get(), id); }
    QAbstractButton* Button(int id) const {
        return FindControl<QAbstractButton>(window_.get(), id);
    }
    QWidget* Control(int id) const { return FindControl<QWidget>(window_.get(), id); }
    bool Enabled(int id) const { return Control(id)->isEnabled(); }

    // Runs Start, doing during the run whatever the action does after
    // afterMs (it usually stops the run).
    void StartAndThen(int afterMs, std::function<void()> during) {
        QTimer::singleShot(afterMs, during);
        window_->OnCommand(1000);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ClickerWindow> window_;
};

// A fresh installation: the defaults, and the fixed-point controls disabled
// (the view-position button showing its disabled picture).
TEST_F(ClickerWindowTest, FreshStartShowsTheDefaults) {
    ClickerWindow& w = Open();
    EXPECT_EQ(w.windowTitle(), "Fennick");
    EXPECT_EQ(w.StartButton()->text(), "Start (Ctrl + F1)");
    EXPECT_EQ(w.StopButton()->text(), "Stop (Ctrl + F2)");
    EXPECT_TRUE(Button(Id::CountMode)->isChecked());
    EXPECT_FALSE(Button(Id::TimeMode)->isChecked());
    EXPECT_EQ(Edit(Id::Count)->text(), "100");
    EXPECT_EQ(Edit(Id::Duration)->text(), "1");
    EXPECT_EQ(List(Id::TimeUnit)->currentText(), "minute");
    EXPECT_EQ(Edit(Id::Interval)->text(), "1000");
    EXPECT_EQ(List(Id::Mouse)->currentText(), "Left Button");
    EXPECT_EQ(List(Id::Action)->currentText(), "Single Click");
    EXPECT_TRUE(Button(Id::CursorMode)->isChecked());
    EXPECT_FALSE(Button(Id::FixedMode)->isChecked());
    EXPECT_EQ(Edit(Id::FixedX)->text(), "1000");
    EXPECT_EQ(Edit(Id::FixedY)->text(), "500");
    EXPECT_TRUE(Button(Id::MoveToFixed)->isChecked());
    EXPECT_FALSE(Button(Id::NoActivate)->isChecked());

    EXPECT_TRUE(w.StartButton()->isEnabled());
    EXPECT_FALSE(w.StopButton()->isEnabled());
    EXPECT_TRUE(Enabled(Id::Count));
    EXPECT_FALSE(Enabled(Id::Duration));
    EXPECT_FALSE(Enabled(Id::TimeUnit));
    for (int id : {Id::Capture, Id::FixedX, Id::FixedY, Id::MoveToFixed, Id::ViewPosition})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(FindControl<CHoverBitmapButton>(&w, Id::ViewPosition)->HasPicture());
    EXPECT_EQ(Control(Id::ViewPosition)->toolTip(), "View mouse position");
    EXPECT_EQ(FindControl<QLabel>(&w, Id::CaptureHint)->text(), "Press Any Key To Stop Capture");
    EXPECT_EQ(Button(Id::CursorMode)->text(), "Click where the mouse is ");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// Stored values load by their own rules; texts compare exactly.
TEST_F(ClickerWindowTest, StoredValuesLoadByTheirRules) {
    struct Case {
        const char* lines;
        std::function<void(ClickerWindowTest&)> check;
    };
    const Case cases[] = {
        {"ClickCount=0\r\n", [](auto& t) { EXPECT_EQ(t.Edit(Id::Count)->text(), "100"); }},
        {"ClickCount=\r\n", [](auto& t) { EXPECT_EQ(t.Edit(Id::Count)->text(), ""); }},
        {"ClickCount=250\r\nForTime=0\r\n",
         [](auto& t) {
             EXPECT_EQ(t.Edit(Id::Count)->text(), "250");
             EXPECT_EQ(t.Edit(Id::Duration)->text(), "1");
         }},
        {"Mouse=3\r\n", [](auto& t) { EXPECT_EQ(t.List(Id::Mouse)->currentIndex(), 0); }},
        {"Mouse=7\r\n", [](auto& t) { EXPECT_EQ(t.List(Id::Mouse)->currentIndex(), 0); }},
        {"Mouse=-1\r\n", [](auto& t) { EXPECT_EQ(t.List(Id::Mouse)->currentIndex(), 0); }},
        {"Mouse=2\r\nAction=1\r\n",
         [](auto& t) {
             EXPECT_EQ(t.List(Id::Mouse)->currentText(), "Right Button");
             EXPECT_EQ(t.List(Id::Action)->currentText(), "Double Click");
         }},
        {"Action=4\r\n", [](auto& t) { EXPECT_EQ(t.List(Id::Action)->currentIndex(), 0); }},
        {"ForTimeType=4\r\n",
         [](auto& t) { EXPECT_EQ(t.List(Id::TimeUnit)->currentText(), "minute"); }},
        {"ForTimeType=-1\r\n",
         [](auto& t) { EXPECT_EQ(t.List(Id::TimeUnit)->currentText(), "minute"); }},
        {"ForTimeType=x\r\n",
         [](auto& t) { EXPECT_EQ(t.List(Id::TimeUnit)->currentText(), "minute"); }},
        {"ForTimeType=0\r\n",
         [](auto& t) { EXPECT_EQ(t.List(Id::TimeUnit)->currentText(), "ms"); }},
        {"ClickPoint=2\r\n",
         [](auto& t) {
             EXPECT_FALSE(t.Button(Id::CursorMode)->isChecked());
             EXPECT_FALSE(t.Button(Id::FixedMode)->isChecked());
             for (int id : {Id::Capture, Id::FixedX, Id::FixedY, Id::MoveToFixed, Id::ViewPosition})
                 EXPECT_TRUE(t.Enabled(id)) << id;
         }},
        {"ClickPoint=1\r\nFixedX=\r\nFixedY=7\r\nFixedMoveMouse=0\r\n",
         [](auto& t) {
             EXPECT_TRUE(t.Button(Id::FixedMode)->isChecked());
             EXPECT_EQ(t.Edit(Id::FixedX)->text(), "1000");
             EXPECT_EQ(t.Edit(Id::FixedY)->text(), "7");
             EXPECT_FALSE(t.Button(Id::MoveToFixed)->isChecked());
         }},
        {"ClickCountType=fortime\r\n",
         [](auto& t) { EXPECT_TRUE(t.Button(Id::CountMode)->isChecked()); }},
        {"ClickCountType=FORTIME\r\n",
         [](auto& t) { EXPECT_TRUE(t.Button(Id::CountMode)->isChecked()); }},
        {"ClickCountType=ForTime\r\nForTime=30\r\n",
         [](auto& t) {
             EXPECT_TRUE(t.Button(Id::TimeMode)->isChecked());
             EXPECT_EQ(t.Edit(Id::Duration)->text(), "30");
             EXPECT_FALSE(t.Enabled(Id::Count));
             EXPECT_TRUE(t.Enabled(Id::Duration));
             EXPECT_TRUE(t.Enabled(Id::TimeUnit));
         }},
        {"Interval=\r\nNoActivate=1\r\n",
         [](auto& t) {
             EXPECT_EQ(t.Edit(Id::Interval)->text(), "1000");
             EXPECT_TRUE(t.Button(Id::NoActivate)->isChecked());
         }},
        {"NoActivate=yes\r\nFixedMoveMouse=true\r\n",
         [](auto& t) {
             EXPECT_FALSE(t.Button(Id::NoActivate)->isChecked());
             EXPECT_FALSE(t.Button(Id::MoveToFixed)->isChecked());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteSettings(c.lines);
        Open();
        c.check(*this);
    }
}

// Changing the controls and closing writes nothing; Start writes every key
// as the controls hold it, before the run replaces any value.
TEST_F(ClickerWindowTest, OnlyStartSavesTheSettings) {
    FakeInput input;
    ClickerWindow& w = Open();
    Edit(Id::Count)->setText("1");
    Edit(Id::Interval)->setText("0");
    List(Id::Action)->setCurrentIndex(3);
    Button(Id::TimeMode)->click();
    Button(Id::CountMode)->click();
    w.close();
    EXPECT_FALSE(QFile::exists(AutoInputFolders().settingsFile));

    ClickerWindow& again = Open();
    Edit(Id::Count)->setText("1");
    Edit(Id::Duration)->setText("");
    Edit(Id::Interval)->setText("0");
    List(Id::Mouse)->setCurrentIndex(1);
    Button(Id::FixedMode)->click();
    again.OnCommand(1000);
    const std::pair<const char*, const char*> expected[] = {
        {"NoActivate", "0"},  {"ClickCountType", "FixedCount"},
        {"ClickCount", "1"},  {"ForTime", "1"},
        {"ForTimeType", "2"}, {"Interval", "0"},
        {"Mouse", "1"},       {"Action", "0"},
        {"ClickPoint", "1"},  {"FixedX", "1000"},
        {"FixedY", "500"},    {"FixedMoveMouse", "1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Stored(key), value) << key;
    // The interval the run replaced reaches the file at the next Start.
    EXPECT_EQ(Edit(Id::Interval)->text(), "1000");
    EXPECT_EQ(InjectedButtons(input), (std::vector<InjectedButton>{{MouseButton::Middle, true},
                                                                   {MouseButton::Middle, false}}));
}

// What a run takes from the controls, and what it writes back.
TEST_F(ClickerWindowTest, RunsTakeTheirParametersFromTheControls) {
    struct Case {
        const char* name;
        const char* settings;
        std::function<void(ClickerWindowTest&)> set;
        std::function<void(ClickerWindowTest&, FakeInput&)> check;
    };
    const Case cases[] = {
        {"count 0 makes one click", "ClickCount=0\r\n",
         [](auto& t) { t.Edit(Id::Count)->setText("0"); },
         [](auto& t, FakeInput& in) {
             EXPECT_EQ(InjectedButtons(in).size(), 2u);
             EXPECT_EQ(t.Edit(Id::Count)->text(), "0");
         }},
        {"bad fixed point becomes 1000, 500",
         "ClickPoint=1\r\nFixedX=0\r\nFixedY=-2\r\nClickCount=1\r\n", [](auto&) {},
         [](auto& t, FakeInput& in) {
             EXPECT_EQ(t.Edit(Id::FixedX)->text(), "1000");
             EXPECT_EQ(t.Edit(Id::FixedY)->text(), "500");
             EXPECT_EQ(in.Cursor(), QPoint(1000, 500));
         }},
        {"neither click-point radio clicks at the fixed point",
         "ClickPoint=2\r\nFixedX=1500\r\nFixedY=900\r\nClickCount=1\r\nFixedMoveMouse=0\r\n",
         [](auto&) {},
         [](auto&, FakeInput& in) {
             const auto calls = in.Injected();
             ASSERT_FALSE(calls.empty());
             EXPECT_EQ(calls.front().op, Op::MovePointer);
             EXPECT_EQ(QPoint(calls.front().a, calls.front().b), QPoint(1500, 900));
             EXPECT_EQ(in.Cursor(), QPoint(5, 5));
         }},
        {"500 ms makes one click",
         "ClickCountType=ForTime\r\nForTime=500\r\nForTimeType=0\r\nInterval=10\r\n", [](auto&) {},
         [](auto&, FakeInput& in) { EXPECT_EQ(InjectedButtons(in).size(), 2u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        input.SetCursor(QPoint(5, 5));
        WriteSettings(c.settings);
        ClickerWindow& w = Open();
        c.set(*this);
        w.OnCommand(1000);
        c.check(*this, input);
        EXPECT_TRUE(w.StartButton()->isEnabled());
    }
}

// During a run only Stop, the duration fields and the view-position button
// keep their state; Start (button or hotkey) does nothing; Stop ends the run
// with every click whole, and the controls come back, with all three count
// fields enabled after a run in duration mode.
TEST_F(ClickerWindowTest, StopEndsTheRunAndTheControlsComeBack) {
    FakeInput input;
    WriteSettings("ClickCountType=ForTime\r\nForTime=1\r\nForTimeType=3\r\nInterval=10\r\n");
    ClickerWindow& w = Open();
    bool checked = false;
    StartAndThen(150, [&] {
        checked = true;
        EXPECT_TRUE(w.IsRunning());
        EXPECT_FALSE(w.StartButton()->isEnabled());
        EXPECT_TRUE(w.StopButton()->isEnabled());
        for (int id : {Id::NoActivate, Id::CountMode, Id::TimeMode, Id::Count, Id::Interval,
                       Id::Mouse, Id::Action, Id::CursorMode, Id::FixedMode, Id::Capture,
                       Id::FixedX, Id::FixedY, Id::MoveToFixed})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(Id::Duration));
        EXPECT_TRUE(Enabled(Id::TimeUnit));
        const size_t before = InjectedButtons(input).size();
        w.OnCommand(1000);  // returns at once: the run goes on
        EXPECT_EQ(InjectedButtons(input).size(), before);
        w.StopButton()->click();
    });
    ASSERT_TRUE(checked);
    EXPECT_FALSE(w.IsRunning());
    const std::vector<InjectedButton> buttons = InjectedButtons(input);
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons.size() % 2, 0u);
    EXPECT_EQ(buttons.back(), (InjectedButton{MouseButton::Left, false}));
    EXPECT_TRUE(w.StartButton()->isEnabled());
    EXPECT_FALSE(w.StopButton()->isEnabled());
    for (int id : {Id::Count, Id::Duration, Id::TimeUnit, Id::Interval, Id::CursorMode})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(Id::Capture));
    QTest::qWait(50);
    EXPECT_EQ(InjectedButtons(input).size(), buttons.size());
}

// Start asks the desktop's leave before the run, as a window run that may
// bring up the desktop's dialog, in the program's settings folder; a
// refusal shows the box and clicks nothing, Start staying usable; a yes
// runs.
TEST_F(ClickerWindowTest, StartAsksTheDesktopFirstAndARefusalShowsTheBoxWithoutARun) {
    const struct Case {
        SessionStart answer;
        size_t buttons;
        const char* box;
    } cases[] = {
        {{true, QString(), false}, 2, nullptr},
        {{false, "the permission to control the keyboard and mouse was not given", false},
         0,
         "Fennick cannot start: the permission to control the keyboard and mouse was not "
         "given."},
        {{false, "the desktop portal could not start a remote-desktop session", false},
         0,
         "Fennick cannot start: the desktop portal could not start a remote-desktop session."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box ? c.box : "allowed");
        ScriptedMessageBoxes::Clear();
        FakeInput input;
        std::vector<SessionRequest> asked;
        const ScopedOverride starter(
            &SetSessionStarter,
            [&](const SessionRequest& r, std::function<void(const SessionStart&)> done) {
                asked.push_back(r);
                // Nothing of the run may have happened yet.
                EXPECT_TRUE(input.Injected().empty());
                done(c.answer);
            });
        WriteSettings("ClickCount=1\r\n");
        ClickerWindow& w = Open();
        w.OnCommand(1000);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].mayAsk);
        EXPECT_EQ(asked[0].settingsFolder, AutoInputFolders().dataFolder);
        EXPECT_EQ(InjectedButtons(input).size(), c.buttons);
        if (c.box) {
            ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
            EXPECT_EQ(ScriptedMessageBoxes::LastText(), c.box);
        } else {
            EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
        }
        EXPECT_FALSE(w.IsRunning());
        EXPECT_TRUE(w.StartButton()->isEnabled());
    }
}

// Fennick never clicks itself: not at a fixed point on its window, and not
// at the cursor while the cursor is on its active window.
TEST_F(ClickerWindowTest, NoClickOnItsOwnWindow) {
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed point" : "cursor");
        FakeInput input;
        WriteSettings(fixed ? "ClickCount=\r\nInterval=10\r\nClickPoint=1\r\n"
                            : "ClickCount=\r\nInterval=10\r\n");
        ClickerWindow& w = Open();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return w.isActiveWindow(); }, Timeout::Long));
        const QPoint centre = w.frameGeometry().center();
        input.SetCursor(centre);
        Edit(Id::FixedX)->setText(QString::number(centre.x()));
        Edit(Id::FixedY)->setText(QString::number(centre.y()));
        StartAndThen(300, [&] { w.OnCommand(1001); });
        EXPECT_TRUE(InjectedButtons(input).empty());
    }
}

TEST_F(ClickerWindowTest, EnterAndEscDoNothing) {
    FakeInput input;
    ClickerWindow& w = Open();
    w.show();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&w, key);
        QTest::keyClick(Edit(Id::Interval), key);
    }
    QTest::qWait(50);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.StopRequested());
    EXPECT_TRUE(input.Injected().empty());
}

// No push button's caption touches its frame.
TEST_F(ClickerWindowTest, ButtonCaptionsHaveRoom) {
    ClickerWindow& w = Open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(w.StartButton()),
          static_cast<QAbstractButton*>(w.StopButton()), Button(Id::Capture)}) {
        const int caption = b->fontMetrics().horizontalAdvance(b->text());
        EXPECT_GE(b->width() - caption, 2 * 8) << b->text().toStdString();
    }
}

// Help > About: the program's name and version, the vendor's site as a
// link, and OK to close it.
TEST_F(ClickerWindowTest, AboutNamesTheProgramItsVersionAndTheSite) {
    ClickerWindow& w = Open();
    w.show();
    QString caption, version, link;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about || about == &w) return;
        poll.stop();
        caption = about->windowTitle();
        if (auto* v = FindControl<QLabel>(about, 1011)) version = v->text();
        if (auto* l = FindControl<QLabel>(about, 1010)) link = l->text();
        QTest::mouseClick(FindControl<QAbstractButton>(about, 1), Qt::LeftButton);
    });
    poll.start(10);
    w.OnCommand(32773);
    EXPECT_EQ(caption, "About Fennick");
    // This test program carries no version note of its own, so the version
    // may be empty here; the format is what counts.
    EXPECT_EQ(version, "Fennick, Version " + ProductVersion().Dotted());
    EXPECT_EQ(link, "https://www.velquin.example");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The menu bar, and File Exit, which stops a run and closes the window.
TEST_F(ClickerWindowTest, MenuBarAndExit) {
    ClickerWindow& w = Open();
    w.show();
    CMenuEx* menu = w.Menu();
    ASSERT_TRUE(menu);
    QStringList bar;
    for (const auto& item : menu->Items()) bar << item->text;
    EXPECT_EQ(bar, (QStringList{"&File", "&Help"}));
    QStringList help;
    for (const auto& item : menu->Items()[1]->submenu->Items())
        help << QString("%1 %2 %3").arg(item->text).arg(item->commandId).arg(item->imageIndex);
    EXPECT_EQ(help, (QStringList{"About 32773 -1", "Update 32775 -1", "Help 32776 0"}));
    EXPECT_EQ(menu->Items()[0]->submenu->Items()[0]->text, "E&xit");
    EXPECT_TRUE(menu->FindCommand(32775)->isEnabled());
    EXPECT_TRUE(menu->FindCommand(32776)->isEnabled());

    // Help opens Fennick's own page.
    QStringList opened;
    const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
        opened << url;
        return true;
    });
    menu->FindCommand(32776)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/help-Fennick.html")) << opened[0].toStdString();

    menu->FindCommand(32777)->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.StopRequested());
}

// A combination another program (here: another registration, as Sapphel
// holds the same two) holds is reported once each with what to do; the
// captions name no dead hotkey, and the window takes the hotkeys once they
// come free.
TEST_F(ClickerWindowTest, TakenHotkeysAreReportedAndTakenWhenFree) {
    QObject other;
    ASSERT_TRUE(RegisterHotKey(&other, 1, HotkeyFlag::Control, 0x70));
    ASSERT_TRUE(RegisterHotKey(&other, 2, HotkeyFlag::Control, 0x71));
    ClickerWindow& w = Open();
    QStringList texts;
    for (const MessageBoxRequest& r : ScriptedMessageBoxes::Shown()) {
        texts << r.text;
        EXPECT_EQ(r.buttons, MbButtons::Ok);
        EXPECT_EQ(r.icon, MbIcon{});  // none is named (MbIcon::None: Xlib has a None macro)
    }
    const QString howTo =
        "\nAnother program already uses it. Fennick's hotkeys are fixed: it takes the hotkey by "
        "itself as soon as the program that holds it lets it go (Fennick and Sapphel use the "
        "same ones). The buttons work meanwhile.";
    EXPECT_EQ(texts, (QStringList{"Hotkey 'Ctrl + F1' conflict!" + howTo,
                                  "Hotkey 'Ctrl + F2' conflict!" + howTo}));
    EXPECT_EQ(w.StartButton()->text(), "Start");
    EXPECT_EQ(w.StopButton()->text(), "Stop");
    UnregisterHotKey(&other, 1);
    UnregisterHotKey(&other, 2);
    EXPECT_TRUE(
        WaitUntil([&] { return w.StartButton()->text() == "Start (Ctrl + F1)"; }, Timeout::Long));
    EXPECT_EQ(w.StopButton()->text(), "Stop (Ctrl + F2)");
    // Now they are the window's.
    EXPECT_FALSE(RegisterHotKey(&other, 1, HotkeyFlag::Control, 0x70));
    EXPECT_EQ(ScriptedMessageBoxes::Shown().size(), 2);
}

// The view-position button accepts 0 but not negative values.
TEST_F(ClickerWindowTest, ViewPositionMovesTheCursorToThePoint) {
    FakeInput input;
    WriteSettings("ClickPoint=1\r\nFixedX=-3\r\nFixedY=0\r\n");
    Open();
    Button(Id::ViewPosition)->click();
    EXPECT_EQ(input.Cursor(), QPoint(1000, 0));
    EXPECT_EQ(Edit(Id::FixedX)->text(), "1000");
    EXPECT_EQ(Edit(Id::FixedY)->text(), "0");
}

// Point capture with the real pointer and keyboard: the fields follow the
// pointer; Alt with a key leaves it running, a plain key or a left click
// anywhere ends it with the last position.
class PointCaptureTest : public ClickerWindowTest {
  protected:
    void SetUp() override {
        ClickerWindowTest::SetUp();
        ASSERT_TRUE(user_.Ok());
        WriteSettings("ClickPoint=1\r\n");
        ClickerWindow& w = Open();
        w.move(600, 100);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    void TearDown() override {
        if (window_) window_->close();
    }
    bool ShowsPoint(QPoint p) {
        return WaitUntil(
            [&] {
                return Edit(Id::FixedX)->text() == QString::number(p.x()) &&
                       Edit(Id::FixedY)->text() == QString::number(p.y());
            },
            Timeout::Long);
    }
    void StartCapture() {
        user_.MoveTo(50, 60);
        Button(Id::Capture)->click();
        ASSERT_TRUE(window_->Capture()->IsCapturing());
        ASSERT_TRUE(ShowsPoint(QPoint(50, 60)));
    }
    bool Ends() {
        return WaitUntil([&] { return !window_->Capture()->IsCapturing(); }, Timeout::Long);
    }

    XUser user_;
};

TEST_F(PointCaptureTest, FollowsThePointerUntilAPlainKey) {
    StartCapture();
    EXPECT_TRUE(window_->Capture()->IsGrabbed());
    user_.MoveTo(300, 200);
    EXPECT_TRUE(ShowsPoint(QPoint(300, 200)));
    user_.MoveTo(310, 220);
    EXPECT_TRUE(ShowsPoint(QPoint(310, 220)));
    user_.Tap(XK_a, {XK_Alt_L});
    QTest::qWait(100);
    EXPECT_TRUE(window_->Capture()->IsCapturing());
    user_.Tap(XK_a);
    ASSERT_TRUE(Ends());
    EXPECT_EQ(Edit(Id::FixedX)->text(), "310");
    EXPECT_EQ(Edit(Id::FixedY)->text(), "220");
    EXPECT_FALSE(window_->Capture()->IsGrabbed());
    // Moves after the end change nothing.
    user_.MoveTo(400, 400);
    QTest::qWait(100);
    EXPECT_EQ(Edit(Id::FixedX)->text(), "310");
}

TEST_F(PointCaptureTest, EndsAtALeftClickAnywhere) {
    StartCapture();
    user_.MoveTo(120, 700);
    ASSERT_TRUE(ShowsPoint(QPoint(120, 700)));
    user_.Click(3);  // the right button does not end it
    QTest::qWait(100);
    EXPECT_TRUE(window_->Capture()->IsCapturing());
    user_.Click(1);
    ASSERT_TRUE(Ends());
    EXPECT_TRUE(ShowsPoint(QPoint(120, 700)));
}

// Another program holding the keyboard: the capture runs without the grab,
// takes it as soon as it is free, and then ends as usual.
TEST_F(PointCaptureTest, TakesTheGrabOnceAnotherProgramLetsGo) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              GrabSuccess);
    XSync(other, False);
    StartCapture();
    EXPECT_FALSE(window_->Capture()->IsGrabbed());
    user_.MoveTo(222, 333);
    EXPECT_TRUE(ShowsPoint(QPoint(222, 333)));
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(WaitUntil([&] { return window_->Capture()->IsGrabbed(); }, Timeout::Long));
    user_.Tap(XK_b);
    EXPECT_TRUE(Ends());
    XCloseDisplay(other);
}

}  // namespace
