#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/record/recorder_settings.h"
#include "frames/recorder/recorder_app.h"
#include "platform/folders.h"
#include "tests/support/temp_home.h"

// The recorder's folders at start-up, with the OS version given: the sample
// record in the default records folder survives only on version 5.1.

namespace {

class RecorderStartup : public TempHomeTest {
  protected:
    QString sample() const { return home_ + "/Documents/Velquin/Records/Diroziri_zuv_EV.orrk"; }
};

}  // namespace

TEST_F(RecorderStartup, FoldersAndSampleRecordByOsVersion) {
    struct Case {
        int major, minor;
        bool kept;
    };
    const Case cases[] = {
        {5, 1, true}, {6, 1, false}, {5, 10, false}, {4, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        Put(sample(), "ORRK");
        InitRecorderFolders("Orrindel", OsVersion{c.major, c.minor});
        const RecorderFolders& f = Folders();
        EXPECT_EQ(f.programFolder, ProgramFolder());
        EXPECT_EQ(f.dataFolder, home_ + "/.config/Velquin/Orrindel");
        EXPECT_TRUE(QFileInfo(f.dataFolder).isDir());
        EXPECT_EQ(f.settingsFile, f.dataFolder + "/conf.ini");
        EXPECT_FALSE(QFileInfo::exists(f.settingsFile));
        EXPECT_EQ(f.recordsFolder, home_ + "/Documents/Velquin/Records");
        EXPECT_EQ(f.osMajor, c.major);
        EXPECT_EQ(f.osMinor, c.minor);
        EXPECT_EQ(QFileInfo::exists(sample()), c.kept);
    }
}

// A configured records folder is taken as written, and then nothing is
// deleted whatever the OS version.
TEST_F(RecorderStartup, ConfiguredRecordsFolderIsUsedAsWritten) {
    Put(home_ + "/.config/Velquin/Orrindel/conf.ini",
        "[option]\r\n  recorddirectory = \"/srv/my records/\"  \r\n");
    Put(sample(), "ORRK");
    InitRecorderFolders("Orrindel", OsVersion{6, 1});
    EXPECT_EQ(Folders().recordsFolder, "/srv/my records/");
    EXPECT_TRUE(QFileInfo::exists(sample()));
}
