#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

#include "apps/sapphel/presser_window.h"
#include "engine/keypress/key_list.h"
#include "frames/autoinput/autoinput_about_dlg.h"
#include "frames/autoinput/autoinput_app.h"
#include "platform/hotkeys.h"
#include "platform/profile.h"
#include "platform/shell_open.h"
#include "tests/support/fake_input.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scripted_message_boxes.h"
#include "ui/control_ids.h"
#include "ui/menu_ex.h"

// Sapphel's window with its settings file in a folder of the test's own and
// the input seam faked: what the controls show and allow, what a Start saves
// and which keys it sends.

namespace {

using Op = FakeInput::Op;
using Key = InjectedKey;

const std::vector<Key> kModifiersUp = {{0x11, true}, {0x10, true}, {0x12, true}};

class PresserWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = AutoInputFolders();
        AutoInputFolders().settingsFile = dir_.filePath("conf.ini");
        ScriptedMessageBoxes::Clear();
    }
    void TearDown() override { AutoInputFolders() = saved_; }

    QString file() const { return AutoInputFolders().settingsFile; }
    void Store(const char* key, const char* value) {
        ASSERT_TRUE(ProfileWriteString("Option", key, value, file()));
    }

    // A window initialised as the program does it.
    std::unique_ptr<PresserWindow> Open() {
        auto w = std::make_unique<PresserWindow>();
        w->InitDialog();
        return w;
    }

    template <typename T>
    static T* Control(const PresserWindow& w, int id) {
        T* c = FindControl<T>(&w, id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }

    // Runs action once the run has been going for ms.
    static void During(int ms, std::function<void()> action) {
        QTimer::singleShot(ms, Qt::PreciseTimer, std::move(action));
    }

    QTemporaryDir dir_;
    ProgramFolders saved_;
    FakeInput input_;
};

TEST_F(PresserWindowTest, FreshHomeShowsTheDefaultsAndReleasesTheModifiers) {
    auto w = Open();
    auto* keys = Control<QComboBox>(*w, PresserId::KeyList);
    ASSERT_EQ(keys->count(), 78);
    EXPECT_EQ(keys->currentIndex(), -1);
    for (int i = 0; i < keys->count(); ++i) {
        EXPECT_EQ(keys->itemText(i), KeyList()[size_t(i)].text);
        EXPECT_EQ(keys->itemData(i).toInt(), KeyList()[size_t(i)].vk);
    }
    for (int id : {PresserId::Alt, PresserId::Ctrl, PresserId::Shift})
        EXPECT_FALSE(Control<QCheckBox>(*w, id)->isChecked()) << id;
    EXPECT_TRUE(Control<QRadioButton>(*w, PresserId::Hold)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(*w, PresserId::Delay)->isChecked());
    auto* delay = Control<QLineEdit>(*w, PresserId::DelayEdit);
    auto* units = Control<QComboBox>(*w, PresserId::UnitList);
    EXPECT_EQ(delay->text(), "1000");
    EXPECT_EQ(units->currentText(), "ms");
    EXPECT_EQ(units->count(), 4);
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_FALSE(units->isEnabled());
    EXPECT_TRUE(w->StartButton()->isEnabled());
    EXPECT_FALSE(w->StopButton()->isEnabled());
    EXPECT_EQ(w->StartButton()->text(), "Start (Ctrl + F1)");
    EXPECT_EQ(w->StopButton()->text(), "Stop (Ctrl + F2)");
    EXPECT_EQ(InjectedKeys(input_), kModifiersUp);
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(PresserWindowTest, StoredSettingsSelectTheirControls) {
    Store("Key", "F10");
    Store("Ctrl", "1");
    Store("Press", "Delay");
    Store("Interval", "250");
    Store("TimeUnit", "second");
    auto w = Open();
    EXPECT_EQ(Control<QComboBox>(*w, PresserId::KeyList)->currentText(), "F10");
    EXPECT_TRUE(Control<QCheckBox>(*w, PresserId::Ctrl)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(*w, PresserId::Alt)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*w, PresserId::Delay)->isChecked());
    auto* delay = Control<QLineEdit>(*w, PresserId::DelayEdit);
    EXPECT_EQ(delay->text(), "250");
    EXPECT_TRUE(delay->isEnabled());
    EXPECT_EQ(Control<QComboBox>(*w, PresserId::UnitList)->currentText(), "second");

    // The radios switch the delay controls.
    Control<QRadioButton>(*w, PresserId::Hold)->click();
    EXPECT_FALSE(delay->isEnabled());
    Control<QRadioButton>(*w, PresserId::Delay)->click();
    EXPECT_TRUE(delay->isEnabled());
}

TEST_F(PresserWindowTest, StartWithoutAKeyOnlyShowsTheMessage) {
    auto w = Open();
    input_.ClearCalls();
    w->StartButton()->click();
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select a key to press!");
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].icon, MbIcon::None);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(InjectedKeys(input_).empty());
    EXPECT_TRUE(w->StartButton()->isEnabled());
    EXPECT_TRUE(Control<QComboBox>(*w, PresserId::KeyList)->isEnabled());
    EXPECT_FALSE(w->IsRunning());
}

TEST_F(PresserWindowTest, StartSavesLocksTheControlsAndStopEndsTheRun) {
    Store("Key", "A");
    Store("Shift", "1");
    Store("Press", "Delay");
    Store("Interval", "0");
    auto w = Open();
    input_.ClearCalls();
    bool sawRunControls = false;
    During(40, [&] {
        sawRunControls = !w->StartButton()->isEnabled() && w->StopButton()->isEnabled();
        for (int id :
             {PresserId::KeyList, PresserId::Alt, PresserId::Ctrl, PresserId::Shift,
              PresserId::Hold, PresserId::Delay, PresserId::DelayEdit, PresserId::UnitList}) {
            sawRunControls = sawRunControls && !FindControl<QWidget>(w.get(), id)->isEnabled();
        }
        EXPECT_TRUE(w->IsRunning());
        // A second Start (the start hotkey) while running does nothing.
        w->OnCommand(AutoInputCmd::Start);
        w->StopButton()->click();
    });
    w->StartButton()->click();
    EXPECT_TRUE(sawRunControls);
    EXPECT_FALSE(w->IsRunning());

    // Saved before the delay was read: a delay of 0 is stored as typed,
    // then shown as 1000.
    EXPECT_EQ(ProfileGetString("Option", "Key", "", file()), "A");
    EXPECT_EQ(ProfileGetString("Option", "Shift", "", file()), "1");
    EXPECT_EQ(ProfileGetString("Option", "Press", "", file()), "Delay");
    EXPECT_EQ(ProfileGetString("Option", "Interval", "", file()), "0");
    EXPECT_EQ(ProfileGetString("Option", "TimeUnit", "", file()), "ms");
    EXPECT_EQ(Control<QLineEdit>(*w, PresserId::DelayEdit)->text(), "1000");

    // One press (the next one is a second away), framed by the releases.
    std::vector<Key> expected = kModifiersUp;
    expected.insert(expected.end(), {{0x10, false}, {0x41, false}, {0x41, true}, {0x10, true}});
    expected.insert(expected.end(), kModifiersUp.begin(), kModifiersUp.end());
    EXPECT_EQ(InjectedKeys(input_), expected);

    EXPECT_TRUE(w->StartButton()->isEnabled());
    EXPECT_FALSE(w->StopButton()->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(*w, PresserId::DelayEdit)->isEnabled());
    EXPECT_TRUE(Control<QComboBox>(*w, PresserId::UnitList)->isEnabled());
}

TEST_F(PresserWindowTest, ClosingDuringAHoldLetsGoOfEverything) {
    Store("Key", "HOME");
    Store("Ctrl", "1");
    Store("Alt", "1");
    auto w = Open();
    w->show();
    input_.ClearCalls();
    During(60, [&] { w->close(); });
    w->StartButton()->click();
    EXPECT_FALSE(w->isVisible());
    const std::vector<Key> keys = InjectedKeys(input_);
    ASSERT_GE(keys.size(), 3u + 3 + 4);
    EXPECT_EQ(std::vector<Key>(keys.begin() + 3, keys.begin() + 6),
              (std::vector<Key>{{0x11, false}, {0x12, false}, {0x24, false}}));
    EXPECT_EQ(std::vector<Key>(keys.end() - 4, keys.end()),
              (std::vector<Key>{{0x24, true}, {0x11, true}, {0x10, true}, {0x12, true}}));
}

// What the frame shows under Sapphel's name: the caption with a minimise box
// and no maximise box, the about box and the help page.
TEST_F(PresserWindowTest, CaptionAboutBoxAndHelpNameSapphel) {
    QStringList opened;
    const ScopedOverride opener(&SetUrlOpener, [&](const QString& url) {
        opened << url;
        return true;
    });
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "Sapphel");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    QString title, version;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* about = qobject_cast<AutoInputAboutDlg*>(QApplication::activeModalWidget());
        if (!about) return;
        poll.stop();
        title = about->windowTitle();
        if (auto* line = FindControl<QLabel>(about, AutoInputAboutDlg::kVersionId))
            version = line->text();
        about->accept();
    });
    poll.start(10);
    w->Menu()->FindCommand(AutoInputCmd::About)->trigger();
    EXPECT_EQ(title, "About Sapphel");
    EXPECT_TRUE(version.startsWith("Sapphel, Version ")) << version.toStdString();

    w->Menu()->FindCommand(AutoInputCmd::Help)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/help-Sapphel.html")) << opened[0].toStdString();
}

TEST_F(PresserWindowTest, StopHotkeyReleasesTheSelectedKeyWhileIdle) {
    for (const char* key : {"", "SPACE BAR"}) {
        SCOPED_TRACE(key);
        QFile::remove(file());
        Store("Key", key);
        auto w = Open();
        input_.ClearCalls();
        HotkeyEvent stop(kHotkeyStop);
        QCoreApplication::sendEvent(w.get(), &stop);
        std::vector<Key> expected;
        if (*key) expected.push_back({0x20, true});
        expected.insert(expected.end(), kModifiersUp.begin(), kModifiersUp.end());
        EXPECT_EQ(InjectedKeys(input_), expected);
    }
}

}  // namespace
