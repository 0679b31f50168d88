#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/profile.h"
#include "platform/scan_int.h"
#include "tests/support/wait.h"

namespace {

// Points the settings store at a settings file of the test's own.
class RecorderSettings : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = Folders();
        Folders().settingsFile = dir_.filePath("conf.ini");
    }
    void TearDown() override { Folders() = saved_; }

    void Put(const char* section, const char* key, const QString& value) {
        ASSERT_TRUE(ProfileWriteString(section, key, value, Folders().settingsFile));
    }

    QTemporaryDir dir_;
    RecorderFolders saved_;
};

}  // namespace

TEST_F(RecorderSettings, DefaultsWithoutAFile) {
    EXPECT_EQ(ReadHotkey(Identity().startRecord), (HotkeyValue{0x70, HotkeyMod::Alt}));
    EXPECT_EQ(ReadHotkey(Identity().stopRecord), (HotkeyValue{0x71, HotkeyMod::Shift}));
    EXPECT_EQ(ReadHotkey(Identity().startRepeat), (HotkeyValue{0x72, HotkeyMod::Alt}));
    EXPECT_EQ(ReadHotkey(Identity().stopRepeat), (HotkeyValue{0x71, HotkeyMod::Alt}));
    EXPECT_EQ(ReadHotkey(Identity().pauseRepeat), (HotkeyValue{0x50, HotkeyMod::Ctrl}));
    EXPECT_FALSE(MoveNoStop());
    EXPECT_FALSE(NoProgWnd());
    EXPECT_TRUE(UserCtrlTip());
    EXPECT_EQ(ReadSetting(kSectionOption, kKeyRecordDirectory), "");
    EXPECT_EQ(ReadRepeatOption(kOptRepeatType), "Once");
    EXPECT_EQ(ReadRepeatInt(kOptRepeatTimes), 1);
    EXPECT_EQ(ReadRepeatInt(kOptRepeatTimeType), 2);
    EXPECT_EQ(ReadRepeatInt(kOptSpeed), 5);
    EXPECT_TRUE(ReadRepeatFlag(kOptOptimizeSpeed));
    EXPECT_FALSE(ReadRepeatFlag(kOptDelay));
    EXPECT_EQ(ReadRepeatOption(kOptRecord), "");
    EXPECT_FALSE(QFile::exists(Folders().settingsFile));  // reading creates nothing
}

TEST_F(RecorderSettings, HotkeyValues) {
    const struct {
        const char* stored;
        HotkeyValue read;
    } cases[] = {
        {"7A,3", {0x7A, HotkeyMod::Shift | HotkeyMod::Ctrl}},  // F11 with Shift and Ctrl
        {"70", {0x70, HotkeyMod::Alt}},                        // one number: the default
        {"", {0x70, HotkeyMod::Alt}},
        {"zz,1", {0x70, HotkeyMod::Alt}},
        {"71 ,1", {0x70, HotkeyMod::Alt}},  // the comma must follow the number
        {"71,", {0x70, HotkeyMod::Alt}},
        {" 7a, 0x5 tail", {0x7A, 5}},  // blanks before numbers, 0x, trailing text
        {"-1,2", {0xFFFFFFFF, 2}},
        {"123456789AB,1", {0xFFFFFFFF, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Put("Option", "HK_StartRecord", c.stored);
        EXPECT_EQ(ReadHotkey(Identity().startRecord), c.read);
    }
    WriteHotkey("HK_StopRepeat", 0x7A, 0xB);
    EXPECT_EQ(ProfileGetString("Option", "HK_StopRepeat", "", Folders().settingsFile), "7A,B");
    EXPECT_EQ(ReadHotkey(Identity().stopRepeat), (HotkeyValue{0x7A, 0xB}));
}

TEST_F(RecorderSettings, FlagsAndUserCtrlTip) {
    const struct {
        const char* stored;
        bool flag;
        bool tip;
    } cases[] = {
        {"1", true, true},    {"0", false, false}, {"", false, true},
        {"yes", false, true}, {" 1 ", true, true},  // blanks around values are not kept
        {"01", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Put("Option", "MoveNoStop", c.stored);
        Put("Option", "NoProgWnd", c.stored);
        Put("Option", "UserCtrlTip", c.stored);
        EXPECT_EQ(MoveNoStop(), c.flag);
        EXPECT_EQ(NoProgWnd(), c.flag);
        EXPECT_EQ(UserCtrlTip(), c.tip);
    }
    WriteFlag("OrrindelOpt", "OptimizeSpeed", false);
    EXPECT_FALSE(ReadRepeatFlag(kOptOptimizeSpeed));
    WriteRepeatFlag(kOptShutdown, true);
    EXPECT_EQ(ReadRepeatOption(kOptShutdown), "1");
}

TEST_F(RecorderSettings, Integers) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"7", 7},
        {"  -12xyz", -12},
        {"+3", 3},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"- 3", std::nullopt},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanInt(c.text), c.value);
        Put("OrrindelOpt", "RepeatTimes", c.text);
        EXPECT_EQ(ReadRepeatInt(kOptRepeatTimes), c.value);
    }
    WriteRepeatInt(kOptSpeed, -4);
    EXPECT_EQ(ReadRepeatOption(kOptSpeed), "-4");
    EXPECT_EQ(ReadInt("OrrindelOpt", "Missing", 9), 9);
}

namespace {

const char kOptionsWriterEnv[] = "VELQUIN_OPTIONS_WRITER_FILE";

// Every repeat option at one value or another: generation 0 gives the old
// set, any other the new one.
RepeatOptionValues OptionSet(int generation) {
    RepeatOptionValues values;
    for (const RepeatOptionKey& k : kRepeatOptionKeys)
        values.push_back({k, QString("%1-%2").arg(k.key).arg(generation)});
    return values;
}

int Rounds(int def) {
    const int n = qEnvironmentVariableIntValue("VELQUIN_ROUNDS");
    return n > 0 ? n : def;
}

}  // namespace

// Run as a child by the test below: saves new sets of options until killed.
TEST_F(RecorderSettings, OptionsWriterSavesInALoop) {
    const QString file = qEnvironmentVariable(kOptionsWriterEnv);
    if (file.isEmpty()) GTEST_SKIP() << "runs only as the child of KilledSaveOfTheOptions";
    Folders().settingsFile = file;
    for (int generation = 1;; ++generation) WriteRepeatOptions(OptionSet(generation));
}

// One save of the repeat options is one replacement of the file: killed at
// any moment, the writer leaves every option of one save, never a mix.
// VELQUIN_ROUNDS sets the number of kills.
TEST_F(RecorderSettings, KilledSaveOfTheOptionsLeavesOneWholeSet) {
    const QString file = Folders().settingsFile;
    QRandomGenerator rng(1212);
    int changed = 0;
    const int rounds = Rounds(20);
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(file);
        WriteRepeatOptions(OptionSet(0));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kOptionsWriterEnv, file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=RecorderSettings.OptionsWriterSavesInALoop"});
        ASSERT_TRUE(child.waitForStarted());
        WaitUntil([] { return ReadRepeatOption(kOptRecord) != "Record-0"; }, Timeout::Normal);
        QThread::msleep(rng.bounded(30));
        child.kill();
        child.waitForFinished();

        // The generation of the first option decides what every other must be.
        const QString first = ReadRepeatOption(kRepeatOptionKeys[0]);
        const QString generation = first.mid(first.indexOf('-') + 1);
        changed += generation != "0";
        for (const RepeatOptionKey& k : kRepeatOptionKeys)
            ASSERT_EQ(ReadRepeatOption(k), QString("%1-%2").arg(k.key, generation))
                << "round " << round;
    }
    EXPECT_GT(changed, 0);  // the writer did get to save
    std::printf("%d kills, all options of one save each time (%d after a new save)\n", rounds,
                changed);
}
