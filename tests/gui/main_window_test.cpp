#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "common/control_ids.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "recorder/app/corvane_dlg.h"
#include "recorder/engine/recorder_settings.h"

namespace {

// A window over a fresh settings file and records folder of its own.
class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Folders().settingsFile = dir_.filePath("conf.ini");
        Folders().recordsFolder = dir_.filePath("Records");
        Folders().programFolder = dir_.filePath("bin");
        ScriptedMessageBoxes::Clear();
    }

    void MakeRecords(std::initializer_list<const char*> names) {
        QDir().mkpath(Folders().recordsFolder);
        for (const char* n : names) {
            QFile f(QDir(Folders().recordsFolder).filePath(QString::fromUtf8(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ORRK");
        }
    }

    void SetOpt(const char* key, const char* value) {
        ASSERT_TRUE(ProfileWriteString(kSectionRepeat, key, value, Folders().settingsFile));
    }
    QString Opt(const char* key) {
        return ProfileGetString(kSectionRepeat, key, "<none>", Folders().settingsFile);
    }

    template <typename T = QWidget>
    static T* Ctrl(const CCorvaneDlg& dlg, int id) {
        T* w = FindControl<T>(&dlg, id);
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    static bool Checked(const CCorvaneDlg& dlg, int id) {
        return Ctrl<QAbstractButton>(dlg, id)->isChecked();
    }
    static QString Text(const CCorvaneDlg& dlg, int id) { return Ctrl<QLineEdit>(dlg, id)->text(); }

    QTemporaryDir dir_;
};

TEST_F(MainWindowTest, NoSettingsFileShowsTheInitialValues) {
    CCorvaneDlg dlg;
    dlg.InitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Orrindel");
    EXPECT_TRUE(Checked(dlg, MainId::ModeOnce));
    EXPECT_FALSE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "1");
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "1");
    auto* unit = Ctrl<QComboBox>(dlg, MainId::DurationUnit);
    ASSERT_EQ(unit->count(), 4);
    EXPECT_EQ(unit->itemText(0), "ms");
    EXPECT_EQ(unit->itemText(3), "hour");
    EXPECT_EQ(unit->currentText(), "minute");
    EXPECT_FALSE(Checked(dlg, MainId::DelayOn));
    EXPECT_EQ(Text(dlg, MainId::DelayHours), "0");
    EXPECT_EQ(Text(dlg, MainId::DelayMinutes), "0");
    EXPECT_EQ(Text(dlg, MainId::DelaySeconds), "0");
    EXPECT_FALSE(Checked(dlg, MainId::RandomDelay));
    auto* speed = Ctrl<QSlider>(dlg, MainId::Speed);
    EXPECT_EQ(speed->minimum(), 0);
    EXPECT_EQ(speed->maximum(), 10);
    EXPECT_EQ(speed->value(), 5);
    EXPECT_TRUE(Checked(dlg, MainId::Optimize));
    EXPECT_FALSE(Checked(dlg, MainId::Shutdown));
    EXPECT_FALSE(Checked(dlg, MainId::NoActivate));
    // Enabling rules: only the controls of the set mode and a ticked delay.
    EXPECT_FALSE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DurationAmount)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DurationUnit)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::DelayHours)->isEnabled());
    EXPECT_FALSE(Ctrl(dlg, MainId::RandomDelay)->isEnabled());
    Ctrl<QAbstractButton>(dlg, MainId::ModeTimes)->click();
    EXPECT_TRUE(Ctrl(dlg, MainId::RepeatCount)->isEnabled());
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    Ctrl<QAbstractButton>(dlg, MainId::DelayOn)->click();
    EXPECT_TRUE(Ctrl(dlg, MainId::DelaySeconds)->isEnabled());
    EXPECT_TRUE(Ctrl(dlg, MainId::RandomDelay)->isEnabled());
    // Nothing was shown and nothing written.
    EXPECT_TRUE(ScriptedMessageBoxes::Shown().isEmpty());
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));
}

TEST_F(MainWindowTest, LibraryListsRecordFilesByName) {
    MakeRecords({"a.b.orrk", "Upper.ORRK", "note.txt"});
    QDir().mkpath(QDir(Folders().recordsFolder).filePath("dir.orrk"));
    CCorvaneDlg dlg;
    QStringList names;
    for (int i = 0; i < dlg.RecordCount(); ++i) names << dlg.RecordName(i);
    names.sort();
    EXPECT_EQ(names, QStringList({"Upper", "a.b"}));
    EXPECT_EQ(dlg.SelectedRecord(), 0);
    const int ab = dlg.RecordName(0) == "a.b" ? 0 : 1;
    EXPECT_EQ(dlg.RecordLocation(ab), QDir(Folders().recordsFolder).filePath("a.b.orrk"));
}

TEST_F(MainWindowTest, EmptyOrMissingFolderListsNothing) {
    for (bool create : {false, true}) {
        if (create) QDir().mkpath(Folders().recordsFolder);
        CCorvaneDlg dlg;
        EXPECT_EQ(dlg.RecordCount(), 0);
        ScriptedMessageBoxes::Clear();
        dlg.OnCommand(MainCmd::DeleteRecord);
        ASSERT_EQ(ScriptedMessageBoxes::Shown().size(), 1);
        EXPECT_EQ(ScriptedMessageBoxes::LastText(),
                  "There is no Record, please click 'Record' to create a Record first.");
        EXPECT_EQ(ScriptedMessageBoxes::Shown()[0].icon, MbIcon::Information);
    }
}

TEST_F(MainWindowTest, ShowRecordInLibrarySelectsAListedRowOrAddsOne) {
    MakeRecords({"one.orrk", "two.orrk"});
    CCorvaneDlg dlg;
    const int two = dlg.RecordName(0) == "two" ? 0 : 1;
    EXPECT_TRUE(dlg.ShowRecordInLibrary(dlg.RecordLocation(two)));
    EXPECT_EQ(dlg.RecordCount(), 2);
    EXPECT_EQ(dlg.SelectedRecord(), two);
    // Elsewhere, and a name without a dot keeps its whole name.
    EXPECT_TRUE(dlg.ShowRecordInLibrary("/elsewhere/plain"));
    ASSERT_EQ(dlg.RecordCount(), 3);
    EXPECT_EQ(dlg.RecordName(2), "plain");
    EXPECT_EQ(dlg.SelectedRecord(), 2);
    // Locations differing in letter case are different files here.
    EXPECT_TRUE(dlg.ShowRecordInLibrary(dlg.RecordLocation(two).toUpper()));
    EXPECT_EQ(dlg.RecordCount(), 4);
}

TEST_F(MainWindowTest, DeleteRecordAsksAndRemovesFileAndRow) {
    MakeRecords({"gone.orrk"});
    CCorvaneDlg dlg;
    const QString path = dlg.RecordLocation(0);
    ScriptedMessageBoxes::Answer(MbAnswer::No);
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(),
              QString("Do you really want to delete the file: '%1'?").arg(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(dlg.RecordCount(), 1);
    ScriptedMessageBoxes::Answer(MbAnswer::Yes);
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(dlg.RecordCount(), 0);
    // A row whose file is already gone goes without a message.
    dlg.ShowRecordInLibrary(path);
    dlg.ShowRecordInLibrary(path + "2");
    dlg.RecordList()->clearSelection();
    ScriptedMessageBoxes::Clear();
    dlg.OnCommand(MainCmd::DeleteRecord);
    EXPECT_EQ(ScriptedMessageBoxes::LastText(), "Please select the Record you want to delete.");
}

TEST_F(MainWindowTest, RepeatOptionsLoadWithTheirRules) {
    SetOpt("RepeatTimes", "0");
    SetOpt("RepeatTime", "abc");
    SetOpt("RepeatType", "once");
    SetOpt("RepeatTimeType", "3");
    SetOpt("DelaySec", " 7x");
    SetOpt("Speed", "42");
    SetOpt("OptimizeSpeed", "0");
    CCorvaneDlg dlg;
    Ctrl<QLineEdit>(dlg, MainId::DurationAmount)->setText("12");
    dlg.InitDialog();
    EXPECT_EQ(Text(dlg, MainId::RepeatCount), "1");
    EXPECT_EQ(Text(dlg, MainId::DurationAmount), "12");
    EXPECT_FALSE(Checked(dlg, MainId::ModeOnce));
    EXPECT_FALSE(Checked(dlg, MainId::ModeTimes));
    EXPECT_FALSE(Checked(dlg, MainId::ModeForTime));
    EXPECT_EQ(Ctrl<QComboBox>(dlg, MainId::DurationUnit)->currentText(), "hour");
    EXPECT_EQ(Text(dlg, MainId::DelaySeconds), "7");
    EXPECT_EQ(Ctrl<QSlider>(dlg, MainId::Speed)->value(), 10);
    EXPECT_FALSE(Checked(dlg, MainId::Optimize));
    // No mode set: the run counts it as once.
    EXPECT_EQ(dlg.GetRepeatSettings().mode, RepeatMode::Once);
}

TEST_F(MainWindowTest, RepeatOptionsSaveFromTheControls) {
    MakeRecords({"r.orrk"});
    CCorvaneDlg dlg;
    dlg.InitDialog();
    Ctrl<QAbstractButton>(dlg, MainId::ModeForTime)->click();
    Ctrl<QLineEdit>(dlg, MainId::RepeatCount)->setText("");
    Ctrl<QLineEdit>(dlg, MainId::DurationAmount)->setText("0");
    Ctrl<QLineEdit>(dlg, MainId::DelayMinutes)->setText("");
    Ctrl<QAbstractButton>(dlg, MainId::Shutdown)->click();
    Ctrl<QSlider>(dlg, MainId::Speed)->setValue(8);
    dlg.SaveRepeatOptions();
    EXPECT_EQ(Opt("RepeatType"), "Time");
    EXPECT_EQ(Opt("RepeatTimes"), "1");
    EXPECT_EQ(Opt("RepeatTime"), "1");
    EXPECT_EQ(Opt("RepeatTimeType"), "2");
    EXPECT_EQ(Opt("Shutdown"), "1");
    EXPECT_EQ(Opt("NoAct"), "0");
    EXPECT_EQ(Opt("DelayMin"), "0");
    EXPECT_EQ(Opt("Speed"), "8");
    EXPECT_EQ(Opt("Record"), dlg.RecordLocation(0));
    EXPECT_EQ(Opt("OptimizeSpeed"), "1");
    // Without a selection the saved record stays as it was.
    SetOpt("Record", "/kept.orrk");
    dlg.RecordList()->clearSelection();
    dlg.SaveRepeatOptions();
    EXPECT_EQ(Opt("Record"), "/kept.orrk");
    const RepeatSettings s = dlg.GetRepeatSettings();
    EXPECT_EQ(s.mode, RepeatMode::ForTime);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.duration, 0u);
    EXPECT_EQ(s.speed, 8);
    EXPECT_TRUE(s.shutdown);
}

}  // namespace
