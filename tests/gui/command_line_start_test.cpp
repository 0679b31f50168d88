#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>

#include "frames/recorder/command_line.h"
#include "frames/recorder/recorder_window.h"
#include "platform/folders.h"
#include "tests/support/scripted_message_boxes.h"
#include "ui/control_ids.h"
#include "ui/message_box.h"

namespace {

class CommandLineStart : public testing::Test {
  protected:
    void SetUp() override {
        ScriptedMessageBoxes::Clear();
        QDir::setCurrent(QDir::tempPath());
    }
    void TearDown() override {
        // The posted Repeat command is not run here.
        QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
        ScriptedMessageBoxes::Clear();
    }

    static QString Text(const RecorderWindow& dlg, int id) {
        return FindControl<QLineEdit>(&dlg, id)->text();
    }
    static bool Checked(const RecorderWindow& dlg, int id) {
        return FindControl<QAbstractButton>(&dlg, id)->isChecked();
    }
};

TEST_F(CommandLineStart, OptionsSetTheWindowAndTheRunIsInvisible) {
    RecorderWindow dlg;
    ASSERT_TRUE(ProcessCommandLine(&dlg, "<r 3 s 8> /rec/a.orrk"));
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "3");
    EXPECT_TRUE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(FindControl<QSlider>(&dlg, MainId::Speed)->value(), 8);
    // Values not named keep the window's initial ones.
    EXPECT_FALSE(Checked(dlg, MainId::DelayOn));
    EXPECT_TRUE(Checked(dlg, MainId::Optimize));
    EXPECT_TRUE(dlg.IsInvisible());
    EXPECT_FALSE(dlg.CmdLine().stayOpen);
    EXPECT_TRUE(dlg.CmdLine().commandLineRun);
    const int row = dlg.SelectedRecord();
    ASSERT_GE(row, 0);
    EXPECT_EQ(dlg.RecordLocation(row), "/rec/a.orrk");
    // The current folder is left as the program found it.
    EXPECT_EQ(QDir::currentPath(), QDir::tempPath());
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
}

TEST_F(CommandLineStart, NoquitKeepsTheWindowAndRelativePathsComeFromTheCurrentFolder) {
    const QString path = QDir(QDir::tempPath()).filePath("cmdline-test.orrk");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    RecorderWindow dlg;
    ASSERT_TRUE(ProcessCommandLine(&dlg, "<NOQUIT rth 2 d 0:5:0> cmdline-test.orrk "));
    QFile::remove(path);
    EXPECT_TRUE(dlg.CmdLine().stayOpen);
    EXPECT_FALSE(dlg.IsInvisible());
    EXPECT_TRUE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "2");
    EXPECT_EQ(FindControl<QComboBox>(&dlg, MainId::DurationUnit)->currentIndex(), 3);
    EXPECT_TRUE(Checked(dlg, MainId::DelayOn));
    EXPECT_EQ(Text(dlg, MainId::DelayHours), "0");
    EXPECT_EQ(Text(dlg, MainId::DelayMinutes), "5");
    EXPECT_EQ(Text(dlg, MainId::DelaySeconds), "0");
    EXPECT_TRUE(FindControl<QWidget>(&dlg, MainId::DelayMinutes)->isEnabled());
    EXPECT_EQ(dlg.RecordLocation(dlg.SelectedRecord()), path);
}

TEST_F(CommandLineStart, LastModeWinsAndFieldsKeepTheirValues) {
    RecorderWindow dlg;
    ASSERT_TRUE(ProcessCommandLine(&dlg, "<r 3 rts 10> x.orrk"));
    EXPECT_TRUE(Checked(dlg, MainId::ModeForTime));
    EXPECT_FALSE(Checked(dlg, MainId::ModeTimes));
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "3");
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "10");
    EXPECT_EQ(FindControl<QComboBox>(&dlg, MainId::DurationUnit)->currentIndex(), 1);
    const RepeatSettings s = dlg.GetRepeatSettings();
    EXPECT_EQ(s.mode, RepeatMode::ForTime);
    EXPECT_EQ(DurationMs(s), 10000u);
    // A quoted path keeps its quotation marks, which make it a relative one.
    RecorderWindow other;
    ASSERT_TRUE(ProcessCommandLine(&other, "<r 2> \"/rec/a.orrk\""));
    EXPECT_EQ(other.RecordLocation(other.SelectedRecord()), QDir::tempPath() + "/\"/rec/a.orrk\"");
}

TEST_F(CommandLineStart, MissingCloseShowsInvalidArgumentsAndStopsTheStartUp) {
    ResetProgramExitStatus();
    RecorderWindow dlg;
    EXPECT_FALSE(InitMainWindow(&dlg, "<r 3 a.orrk"));
    // The box is not waited for: it closes by itself.
    ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Invalid arguments: <r 3 a.orrk");
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].buttons, MbButtons::Ok);
    EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].closeAfterMs, kUnattendedBoxMs);
    EXPECT_EQ(ProgramExitStatus(), ExitStatus::InvalidArguments);
    // Nothing is posted and no hotkey is held: the program ends at once.
    EXPECT_FALSE(dlg.CmdLine().commandLineRun);
    EXPECT_FALSE(dlg.isVisible());
    ResetProgramExitStatus();
}

}  // namespace
