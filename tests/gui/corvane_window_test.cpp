#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

#include "apps/corvane/corvane_identity.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "frames/recorder/about_dlg.h"
#include "frames/recorder/command_line.h"
#include "frames/recorder/options_dlg.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/repeat_run.h"
#include "frames/recorder/save_rec_dlg.h"
#include "frames/recorder/shutdown_dlg.h"
#include "frames/recorder/stop_tip_dlg.h"
#include "frames/recorder/stop_wnd.h"
#include "frames/recorder/upgrade_dlg.h"
#include "platform/folders.h"
#include "platform/hotkeys.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/scoped_identity.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "tests/support/wait.h"
#include "ui/control_ids.h"
#include "ui/hotkey_ctrl.h"
#include "ui/menu_ex.h"

// Corvane's main window, dialogs and run: the recorder frame under Corvane's
// identity, with the captions, controls, defaults and rules that are its own.

namespace {

// Runs action on the next modal dialog once its loop runs; one left open
// fails the test and is closed.
void OnNextDialog(std::function<void(QDialog*)> action) {
    auto* poll = new QTimer;
    auto* waited = new int(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) {
            if ((*waited += 10) > TimeoutMs(Timeout::Slow)) {
                ADD_FAILURE() << "an expected dialog was never shown";
                poll->deleteLater();
                delete waited;
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        delete waited;
        QPointer<QDialog> shown(dlg);
        action(dlg);
        QTimer::singleShot(TimeoutMs(Timeout::Slow), [shown] {
            if (!shown || !shown->isVisible()) return;
            ADD_FAILURE() << "dialog \"" << shown->windowTitle().toStdString() << "\" left open";
            shown->reject();
        });
    });
    poll->start(10);
}

void Click(QWidget* parent, int id) {
    auto* b = FindControl<QAbstractButton>(parent, id);
    ASSERT_NE(b, nullptr) << "control " << id;
    b->click();
}

// The menu bar as text: "title: item(id), item(id) | ..." with separators as "-".
QString MenuText(CMenuEx* menu) {
    QStringList popups;
    for (QAction* top : menu->MenuBar()->actions()) {
        QString line = top->text();
        if (QMenu* sub = top->menu()) {
            QStringList items;
            for (QAction* a : sub->actions())
                items << (a->isSeparator()
                              ? QString("-")
                              : QString("%1(%2)").arg(a->text()).arg(a->data().toInt()));
            line += ": " + items.join(", ");
        }
        popups << line;
    }
    return popups.join(" | ");
}

// The window with the record command and the repeat counted instead of run.
class CountingDlg : public RecorderWindow {
  public:
    int records = 0;
    int repeats = 0;
    void RecordCommand() override { ++records; }
    void StartRepeat() override { ++repeats; }
};

class CorvaneWindow : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        savedFolders_ = Folders();
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        Folders().programFolder = dir_.filePath("bin");
        ScriptedMessageBoxes::Clear();
    }
    void TearDown() override { Folders() = savedFolders_; }

    QString Opt(const char* key, const char* section = "CorvaneOpt") {
        return ProfileGetString(section, key, "<none>", Folders().settingsFile);
    }
    QString SaveRecord(const QString& name, const EventList& events, const QString& text = "") {
        QDir().mkpath(Folders().recordsFolder);
        const QString path = QDir(Folders().recordsFolder).filePath(name + ".corv");
        EXPECT_TRUE(SaveRecordFile(path, text, events));
        return path;
    }

    const ScopedIdentity corvane_{CorvaneIdentity()};
    QTemporaryDir dir_;
    RecorderFolders savedFolders_;
};

TEST_F(CorvaneWindow, AFreshWindowHasCorvanesCaptionsControlsAndDefaults) {
    RecorderWindow dlg;
    dlg.InitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Corvane");
    EXPECT_EQ(FindControl<QAbstractButton>(&dlg, MainId::Record)->text(), "Record (Shift + F1)");
    EXPECT_EQ(FindControl<QAbstractButton>(&dlg, MainId::Repeat)->text(), "Repeat (Shift + F3)");
    auto* list = dlg.RecordList();
    const int client = list->contentsRect().width();
    EXPECT_GT(client, 400);
    EXPECT_EQ(list->columnWidth(0), int(client * 0.25));
    EXPECT_EQ(list->columnWidth(1), int(client * 0.75));

    // The boxes: shutdown 1028 and random delay 1029; no "do not activate"
    // or "optimize" box, and none under Orrindel's ids.
    struct Box {
        int id;
        const char* text;
    };
    for (const Box& b : {Box{1028, "Shutdown computer when repeating finished"},
                         Box{1029, "Delay a random time (delay 0 to the above time)"},
                         Box{1012, "Set delay time between two repeats"}}) {
        auto* box = FindControl<QAbstractButton>(&dlg, b.id);
        ASSERT_NE(box, nullptr) << b.id;
        EXPECT_EQ(box->text(), b.text);
        EXPECT_FALSE(box->isChecked());
    }
    for (int id : {1035, 1036, 1037, 1041}) EXPECT_EQ(FindControl(&dlg, id), nullptr) << id;
    EXPECT_FALSE(FindControl(&dlg, 1029)->isEnabled());  // follows the delay box

    // The rest as Orrindel's, and a run without optimiser that brings the window back.
    EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, MainId::ModeOnce)->isChecked());
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, MainId::RepeatCount)->text(), "1");
    EXPECT_EQ(FindControl<QComboBox>(&dlg, MainId::DurationUnit)->currentText(), "minute");
    EXPECT_EQ(FindControl<QSlider>(&dlg, MainId::Speed)->value(), 5);
    const RepeatSettings s = dlg.GetRepeatSettings();
    EXPECT_FALSE(s.optimize);
    EXPECT_FALSE(s.noActivate);

    EXPECT_EQ(MenuText(dlg.Menu()),
              "&File: &Open(57601), Re&cord(1000), &Repeat(1002), -, &Exit(32778) | "
              "&Edit: Edit Record(32779), Delete Record(32780), Edit Events(32796) | "
              "&Tools: Fennick(32781), &Options(32782) | "
              "&Help: About(32784), Update(32786), Upgrade(32790), Help(32787)");
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));
}

// CorvaneOpt holds Orrindel's repeat keys but NoAct and OptimizeSpeed, loaded
// and saved with the same rules.
TEST_F(CorvaneWindow, RepeatOptionsLiveInCorvaneOpt) {
    const QString path = SaveRecord("r", EventList());
    RecorderWindow dlg;
    dlg.InitDialog();
    dlg.SetRepeatMode(RepeatMode::Times);
    dlg.SetRepeatCount(0);
    dlg.SetDelay(1, 2, 3);
    Click(&dlg, 1028);
    dlg.SetSpeed(9);
    dlg.SaveRepeatOptions();
    struct Key {
        const char* key;
        const char* value;
    };
    const Key keys[] = {{"RepeatType", "Times"},    {"RepeatTimes", "1"}, {"RepeatTime", "1"},
                        {"RepeatTimeType", "2"},    {"Shutdown", "1"},    {"Delay", "1"},
                        {"DelayHour", "1"},         {"DelayMin", "2"},    {"DelaySec", "3"},
                        {"RandDelay", "0"},         {"Speed", "9"},       {"NoAct", "<none>"},
                        {"OptimizeSpeed", "<none>"}};
    for (const Key& k : keys) EXPECT_EQ(Opt(k.key), k.value) << k.key;
    EXPECT_EQ(Opt("Record"), path);
    EXPECT_EQ(Opt("Speed", "OrrindelOpt"), "<none>");

    RecorderWindow again;
    again.InitDialog();
    EXPECT_TRUE(FindControl<QAbstractButton>(&again, MainId::ModeTimes)->isChecked());
    EXPECT_TRUE(FindControl<QAbstractButton>(&again, 1028)->isChecked());
    EXPECT_EQ(FindControl<QLineEdit>(&again, MainId::DelayMinutes)->text(), "2");
    EXPECT_TRUE(FindControl(&again, 1029)->isEnabled());
    EXPECT_EQ(FindControl<QSlider>(&again, MainId::Speed)->value(), 9);
}

// The options dialog: the folder with its "..." and the two flags under
// Corvane's ids, no hotkeys; OK trims the folder's trailing separators. The
// window then writes the folder and rescans, and keeps its repeat settings.
TEST_F(CorvaneWindow, OptionsHoldTheFolderAndTwoFlags) {
    const QString other = dir_.filePath("Other");
    QDir().mkpath(other);
    QFile(other + "/there.corv").open(QIODevice::WriteOnly);
    {
        COptionsDlg options;
        EXPECT_EQ(options.windowTitle(), "Options");
        EXPECT_TRUE(options.findChildren<CHotKeyCtrl*>().isEmpty());
        EXPECT_NE(FindControl(&options, COptionsDlg::kFolderId), nullptr);
        EXPECT_NE(FindControl(&options, COptionsDlg::kBrowseId), nullptr);
        EXPECT_EQ(FindControl<QAbstractButton>(&options, 1036)->text(),
                  "Do not stop repeating if user move mouse by hand");
        // Hand moves stop no run until the user asks for it.
        EXPECT_TRUE(FindControl<QAbstractButton>(&options, 1036)->isChecked());
        EXPECT_FALSE(FindControl<QAbstractButton>(&options, 1037)->isChecked());
        EXPECT_EQ(FindControl<QAbstractButton>(&options, 1037)->text(),
                  "Do not show progress window when repeating");
        FindControl<QLineEdit>(&options, COptionsDlg::kFolderId)->clear();
        options.show();
        Click(&options, 1);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select a directory!");
        EXPECT_TRUE(options.isVisible());
        EXPECT_FALSE(QFile::exists(Folders().settingsFile));  // nothing written
    }
    for (const char* typed : {"//", "/a/b///"}) {
        COptionsDlg options;
        FindControl<QLineEdit>(&options, COptionsDlg::kFolderId)->setText(typed);
        Click(&options, 1);
        EXPECT_EQ(Folders().recordsFolder, QString(typed) == "//" ? "/" : "/a/b");
    }

    RecorderWindow dlg;
    dlg.InitDialog();
    dlg.SetSpeed(2);  // not saved: must survive the dialog
    OnNextDialog([&](QDialog* d) {
        FindControl<QLineEdit>(d, COptionsDlg::kFolderId)->setText(other + "/");
        Click(d, 1036);
        Click(d, 1);
    });
    dlg.OnCommand(MainCmd::Options);
    EXPECT_EQ(Folders().recordsFolder, other);
    EXPECT_EQ(ProfileGetString("Option", "RecordDirectory", "", Folders().settingsFile), other);
    EXPECT_EQ(ProfileGetString("Option", "MoveNoStop", "", Folders().settingsFile), "0");
    EXPECT_EQ(ProfileGetString("Option", "NoProgWnd", "", Folders().settingsFile), "0");
    ASSERT_EQ(dlg.RecordCount(), 1);
    EXPECT_EQ(dlg.RecordName(0), "there");
    EXPECT_EQ(FindControl<QSlider>(&dlg, MainId::Speed)->value(), 2);
    EXPECT_EQ(ProfileGetString("Option", "HK_StartRecord", "<none>", Folders().settingsFile),
              "<none>");
}

// Without an options-open flag the start hotkeys work whatever is open.
TEST_F(CorvaneWindow, StartHotkeysWorkWhileTheOptionsDialogIsOpen) {
    CountingDlg dlg;
    dlg.InitDialog();
    OnNextDialog([&](QDialog* d) {
        QCoreApplication::sendEvent(&dlg, new HotkeyEvent(kHotkeyStartRecord));
        QCoreApplication::sendEvent(&dlg, new HotkeyEvent(kHotkeyStartRepeat));
        Click(d, 2);
    });
    dlg.OnCommand(MainCmd::Options);
    EXPECT_EQ(dlg.records, 1);
    EXPECT_EQ(dlg.repeats, 1);
}

// Edit Record refuses every name whose file exists, the record's own too.
TEST_F(CorvaneWindow, EditRecordWithoutANewNameIsRefused) {
    EventList events;
    events.Append({Move, 1, 2, 0, 3});
    const QString path = SaveRecord("mine", events, "old words");
    RecorderWindow dlg;
    ASSERT_EQ(dlg.RecordCount(), 1);
    bool stayedOpen = false;
    OnNextDialog([&](QDialog* d) {
        FindControl<QPlainTextEdit>(d, CSaveRecDlg::kDescriptionId)->setPlainText("new words");
        Click(d, 1);
        stayedOpen = d->isVisible();
        // A new name is taken.
        FindControl<QLineEdit>(d, CSaveRecDlg::kNameId)->setText("renamed");
        Click(d, 1);
    });
    dlg.OnCommand(MainCmd::EditRecord);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              "Can not rename the record to 'mine': A record with the name you specified "
              "already exist.\nPlease specify a different name.");
    const QString renamed = QDir(Folders().recordsFolder).filePath("renamed.corv");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(dlg.RecordLocation(0), renamed);
    EventList loaded;
    QString text, error;
    ASSERT_TRUE(LoadRecordFile(renamed, loaded, text, error));
    EXPECT_EQ(text, "new words");
}

TEST_F(CorvaneWindow, MenuCommandsStartFennickHelpAboutAndUpgrade) {
    QStringList started, opened;
    const ScopedOverride starter(&SetProgramStarter, [&](const QString& path) {
        started << path;
        return false;
    });
    const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
        opened << url;
        return true;
    });
    RecorderWindow dlg;
    EXPECT_TRUE(dlg.OnCommand(MainCmd::Fennick));
    EXPECT_FALSE(dlg.OnCommand(MainCmd::Corvane));
    EXPECT_FALSE(dlg.OnCommand(MainCmd::Sapphel));
    EXPECT_FALSE(dlg.OnCommand(MainCmd::Upgrade));
    EXPECT_EQ(started, QStringList{Folders().programFolder + "/fennick"});

    QString upgradeTitle;
    OnNextDialog([&](QDialog* d) {
        upgradeTitle = qobject_cast<CUpgradeDlg*>(d) ? "upgrade" : d->windowTitle();
        d->accept();
    });
    EXPECT_TRUE(dlg.OnCommand(32790));
    EXPECT_EQ(upgradeTitle, "upgrade");
    EXPECT_EQ(started.size(), 1);  // not Tessary

    QString aboutTitle, version;
    OnNextDialog([&](QDialog* d) {
        aboutTitle = d->windowTitle();
        version = FindControl<QLabel>(d, CAboutDlg::kVersionId)->text();
        d->accept();
    });
    dlg.OnCommand(MainCmd::HelpAbout);
    EXPECT_EQ(aboutTitle, "About Corvane");
    EXPECT_TRUE(version.startsWith("Corvane, Version ")) << version.toStdString();

    dlg.OnCommand(MainCmd::Help);
    QDir().mkpath(Folders().programFolder + "/help");
    QFile page(Folders().programFolder + "/help/help-Corvane.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    dlg.OnCommand(MainCmd::Help);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("/help-Corvane.html")) << opened[0].toStdString();
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(page.fileName()).toString());
}

// The whole command line is the record's path: no options, a visible window
// that stays, the window's initial values rather than the saved ones, and
// the Repeat command posted.
TEST_F(CorvaneWindow, TheCommandLineIsARecordPathRepeatedInTheVisibleWindow) {
    ASSERT_TRUE(ProfileWriteString("CorvaneOpt", "Speed", "9", Folders().settingsFile));
    const QString before = QDir::currentPath();
    for (const QString& line : {QString("<r 3> /x/a.corv"), QString("  \"/x/b c.corv\" ")}) {
        SCOPED_TRACE(line.toStdString());
        CountingDlg dlg;
        InitMainWindow(&dlg, line);
        EXPECT_FALSE(dlg.IsInvisible());
        EXPECT_TRUE(dlg.CmdLine().stayOpen);
        EXPECT_FALSE(dlg.CmdLine().commandLineRun);
        ASSERT_GE(dlg.SelectedRecord(), 0);
        // Taken from the current folder, which stays as it was.
        EXPECT_EQ(dlg.RecordLocation(dlg.SelectedRecord()),
                  LongRecordPath(line, QDir::currentPath()));
        EXPECT_EQ(FindControl<QSlider>(&dlg, MainId::Speed)->value(), 5);
        EXPECT_TRUE(FindControl<QAbstractButton>(&dlg, MainId::ModeOnce)->isChecked());
        EXPECT_EQ(FindControl<QAbstractButton>(&dlg, MainId::Record)->text(),
                  "Record (Shift + F1)");
        EXPECT_TRUE(WaitUntil([&] { return dlg.repeats == 1; }, Timeout::Slow));
        EXPECT_EQ(QDir::currentPath(), before);
        dlg.UnregisterMainHotkeys();
    }
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// The progress window has its bar and status line only and one fixed
// hotkey; the stop window's button names the fixed hotkey; the countdown
// speaks for Corvane.
TEST_F(CorvaneWindow, FloatingWindowsAndCountdownUseTheFixedTexts) {
    auto taken = [](unsigned mods, unsigned vk) {
        QObject probe;
        const bool free = RegisterHotKey(&probe, 1, mods, vk);
        if (free) UnregisterHotKey(&probe, 1);
        return !free;
    };
    {
        RunFlags flags;
        CProgDlg progress(flags);
        EXPECT_NE(FindControl(&progress, CProgDlg::kStatusId), nullptr);
        EXPECT_NE(FindControl(&progress, CProgDlg::kProgressId), nullptr);
        EXPECT_EQ(FindControl(&progress, CProgDlg::kHotkeyLineId), nullptr);
        EXPECT_TRUE(taken(HotkeyFlag::Shift, 0x71));     // Shift + F2
        EXPECT_FALSE(taken(HotkeyFlag::Control, 0x50));  // no pause hotkey
        QCoreApplication::sendEvent(&progress, new HotkeyEvent(CProgDlg::kStopHotkeyId));
        EXPECT_EQ(flags.Stop.load(), 1);
        EXPECT_EQ(flags.UserStopped.load(), 1);
    }
    EXPECT_FALSE(taken(HotkeyFlag::Shift, 0x71));
    {
        RunFlags flags;
        CStopWnd stop(flags);
        EXPECT_EQ(FindControl<QAbstractButton>(&stop, CStopWnd::kButtonId)->text(),
                  "Stop (Shift + F2)");
        EXPECT_TRUE(taken(HotkeyFlag::Shift, 0x71));
    }
    CShutdownDlg countdown;
    bool prompt = false;
    for (QLabel* l : countdown.findChildren<QLabel*>())
        prompt = prompt || l->text() == "Corvane will shut down the computer in:";
    EXPECT_TRUE(prompt);
    EXPECT_NE(FindControl(&countdown, 1033), nullptr);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

// A fixed hotkey that is taken says so by its text, and the window works on.
TEST_F(CorvaneWindow, TakenHotkeysShowTheirConflicts) {
    QObject other;
    ASSERT_TRUE(RegisterHotKey(&other, 1, HotkeyFlag::Shift, 0x70));
    ASSERT_TRUE(RegisterHotKey(&other, 2, HotkeyFlag::Shift, 0x72));
    ASSERT_TRUE(RegisterHotKey(&other, 3, HotkeyFlag::Shift, 0x71));
    {
        RecorderWindow dlg;
        dlg.InitDialog();
        RunFlags flags;
        CProgDlg progress(flags);
        QStringList texts;
        for (const MessageBoxRequest& r : ScriptedMessageBoxes::Shown()) texts << r.text;
        const QString howTo =
            "\nAnother program already uses it. Corvane's hotkeys are fixed: "
            "free it in the program or the desktop's keyboard settings that "
            "use it, then start Corvane again.";
        EXPECT_EQ(texts, QStringList({"Hotkey 'Shift + F1' conflict!" + howTo,
                                      "Hotkey 'Shift + F3' conflict!" + howTo,
                                      "Hotkey 'Shift + F2' conflict!" + howTo}));
        EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);
        EXPECT_EQ(FindControl<QAbstractButton>(&dlg, MainId::Record)->text(), "Record");
        // The progress window stops by its button.
        EXPECT_NE(FindControl(&progress, CProgDlg::kStopButtonId), nullptr);
    }
    for (int id : {1, 2, 3}) UnregisterHotKey(&other, id);
}

class CorvaneRun : public CorvaneWindow {
  protected:
    void SetUp() override {
        CorvaneWindow::SetUp();
        dlg_ = std::make_unique<RecorderWindow>();
        dlg_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    }
    void TearDown() override {
        dlg_.reset();
        CorvaneWindow::TearDown();
    }
    // A run started as the Repeat command starts it, watched.
    const ObservedRepeatHost& Repeat(const EventList& events) {
        dlg_->ShowRecordInLibrary(SaveRecord("run", events));
        host_ = std::make_unique<ObservedRepeatHost>(dlg_.get());
        dlg_->StartRepeat(*host_);
        return *host_;
    }

    FakeInput input_;
    std::unique_ptr<RecorderWindow> dlg_;
    std::unique_ptr<ObservedRepeatHost> host_;
};

EventList ClickRecord(int x, int y) {
    EventList events;
    events.Append({Move, int16_t(x), int16_t(y), 0, 10});
    events.Append({LeftDown, int16_t(x), int16_t(y), 0, 5});
    events.Append({LeftUp, int16_t(x), int16_t(y), 0, 0});
    return events;
}

// The run saves the window's options when it starts; between passes it
// always says it is delaying, and it waits only for a set delay.
TEST_F(CorvaneRun, OptionsAreSavedAndEveryGapSaysItIsDelaying) {
    FakeClock clock;  // a delay that was waited shows as time between the lines
    dlg_->SetRepeatMode(RepeatMode::Times);
    dlg_->SetRepeatCount(2);
    dlg_->SetSpeed(7);
    const ObservedRepeatHost& r = Repeat(ClickRecord(50, 60));
    EXPECT_EQ(r.Passes(), 2);
    EXPECT_EQ(r.Texts(), (QStringList{"Repeat 2 times, current 1", "Delaying until next repeat",
                                      "Repeat 2 times, current 2"}));
    ASSERT_EQ(r.statuses.size(), 3u);
    EXPECT_EQ(r.statuses[2].atUs, r.statuses[1].atUs);  // no delay waited
    EXPECT_EQ(Opt("Speed"), "7");
    EXPECT_EQ(Opt("RepeatTimes"), "2");
    EXPECT_EQ(Opt("NoAct"), "<none>");
    // Mouse only: no modifier released after the passes.
    for (const FakeInput::Call& c : input_.Injected()) EXPECT_NE(c.op, FakeInput::Op::Key);
    EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(CorvaneRun, ARecordWithoutEventsEndsSilently) {
    EXPECT_EQ(Repeat(EventList()).Passes(), 0);
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_EQ(LiveProgressWindow(), nullptr);
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_EQ(Opt("RepeatType"), "Once");  // saved all the same
}

// Whether the player read the cursor at or after call index `from`.
bool CursorReadSince(const std::vector<FakeInput::Call>& calls, size_t from) {
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].op == FakeInput::Op::ReadPointer) return true;
    return false;
}

// The index after the player's first move of the cursor, or none.
std::optional<size_t> AfterFirstMove(const std::vector<FakeInput::Call>& calls) {
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == FakeInput::Op::MovePointer) return i + 1;
    }
    return std::nullopt;
}

// Hand moves stop a run only when the user asked for it (MoveNoStop stored
// as "0", the options' box unticked): then the run stops as Orrindel's does
// and the notice says why. Without the key, or with "1", four jumps of 200
// pixels leave the run alone.
TEST_F(CorvaneRun, AHandMoveStopsTheRunOnlyWhenAskedAndTheNoticeSaysSo) {
    struct Case {
        const char* moveNoStop;  // nullptr: no such key
        bool stops;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"1", false}, Case{"0", true}}) {
        SCOPED_TRACE(c.moveNoStop ? c.moveNoStop : "missing");
        // A run that is to stop waits longer than any test: the jumps, not
        // the clock, end it.
        EventList events;
        events.Append({Move, 100, 100, 0, c.stops ? uint32_t(TimeoutMs(Timeout::Slow)) : 1500u});
        events.Append({LeftDown, 100, 100, 0, 0});
        events.Append({LeftUp, 100, 100, 0, 0});
        QFile::remove(Folders().settingsFile);
        if (c.moveNoStop) WriteSetting("Option", "MoveNoStop", c.moveNoStop);
        input_.SetCursor(QPoint(100, 100));
        input_.ClearCalls();
        QTimer jumper;
        int jumps = 0;
        size_t seen = 0;
        if (c.stops) {
            // Each jump comes once the player has looked at the cursor after
            // the one before (the first after its own move): on a busy
            // machine two jumps in one look would count as one.
            QObject::connect(&jumper, &QTimer::timeout, [&] {
                const std::vector<FakeInput::Call> calls = input_.Calls();
                if (jumps == 0) {
                    const std::optional<size_t> moved = AfterFirstMove(calls);
                    if (!moved) return;
                    seen = *moved;
                }
                if (!CursorReadSince(calls, seen)) return;
                if (++jumps == 4) jumper.stop();
                seen = input_.SetCursor(QPoint(100 + 200 * jumps, 100));
            });
            jumper.start(5);
        } else {
            for (int i = 1; i <= 4; ++i)
                QTimer::singleShot(500 + 200 * i,
                                   [this, i] { input_.SetCursor(QPoint(100 + 200 * i, 100)); });
        }
        bool noticeSeen = false;
        QPointer<QTimer> watch = new QTimer;
        QObject::connect(watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* n = qobject_cast<CStopTipDlg*>(w); n && n->isVisible()) {
                    noticeSeen = true;
                    EXPECT_TRUE(n->windowTitle() == "Corvane");
                    n->reject();
                }
            }
        });
        watch->start(20);
        const ObservedRepeatHost& r = Repeat(events);
        delete watch.data();
        EXPECT_EQ(r.handMoved, c.stops);
        EXPECT_EQ(r.userStopped, c.stops);
        EXPECT_EQ(noticeSeen, c.stops);
        EXPECT_EQ(r.noticeAsked, c.stops);
        int presses = 0;
        for (const InjectedButton& b : InjectedButtons(input_))
            presses += b == InjectedButton{MouseButton::Left, true};
        EXPECT_EQ(presses, c.stops ? 0 : 1);
        EXPECT_TRUE(dlg_->isVisible());
    }
}

}  // namespace
