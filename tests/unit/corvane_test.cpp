#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

#include "apps/corvane/corvane_identity.h"
#include "apps/orrindel/orrindel_identity.h"
#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "frames/recorder/record_library.h"
#include "frames/recorder/recorder_app.h"
#include "frames/recorder/recorder_identity.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "tests/support/fake_input.h"
#include "tests/support/scoped_identity.h"
#include "tests/support/temp_home.h"

// The two recorders run the same engines and frame; what their identities
// make differ shows in the settings, the folders, the record files and the
// replay.

namespace {

struct ProgramCase {
    const char* name;
    const RecorderIdentity& (*identity)();
    const char* dataFolder;  // below <config>
    const char* repeatSection;
    const char* extension;
    bool hotkeysFromSettings;  // a stored HK_StartRecord is used
    HotkeyValue startRecordDefault;
    HotkeyValue stopRepeat;
    bool sampleRemoved;     // Orrindel's sample record, on a 6.1 kernel
    const char* listed[2];  // names of a.orrk, B.ORRK, c.corv, D.Corv, sorted
};

const ProgramCase kPrograms[] = {
    {"Orrindel",
     &OrrindelIdentity,
     "/Velquin/Orrindel",
     "OrrindelOpt",
     ".orrk",
     true,
     {0x70, HotkeyMod::Alt},
     {0x71, HotkeyMod::Alt},
     true,
     {"B", "a"}},
    {"Corvane",
     &CorvaneIdentity,
     "/Velquin/Corvane",
     "CorvaneOpt",
     ".corv",
     false,
     {0x70, HotkeyMod::Shift},
     {0x71, HotkeyMod::Shift},
     false,
     {"D", "c"}},
};

class ProgramFolders : public TempHomeTest {};

TEST_F(ProgramFolders, SettingsFoldersAndRecordNamesFollowTheProgram) {
    for (const ProgramCase& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const ScopedIdentity as(p.identity());
        const QString records = home_ + "/Documents/Velquin/Records";
        const QString sample = records + "/Diroziri_zuv_EV.orrk";
        Put(sample, "ORRK");
        Put(home_ + "/.config" + p.dataFolder + "/conf.ini",
            "[Option]\r\nHK_StartRecord=7A,3\r\nHK_StopRepeat=7B,2\r\n");

        InitRecorderFolders(Identity().dataFolderName, OsVersion{6, 1});
        EXPECT_EQ(Folders().dataFolder, home_ + "/.config" + p.dataFolder);
        EXPECT_EQ(Folders().settingsFile, Folders().dataFolder + "/conf.ini");
        EXPECT_EQ(Folders().recordsFolder, records);  // the same default for both
        EXPECT_EQ(!QFileInfo::exists(sample), p.sampleRemoved);

        // Hotkeys: the stored ones, or the program's fixed ones whatever is stored.
        const HotkeyValue startRecord = ReadHotkey(Identity().startRecord);
        const HotkeyValue stopRepeat = ReadHotkey(Identity().stopRepeat);
        if (p.hotkeysFromSettings) {
            EXPECT_EQ(startRecord, (HotkeyValue{0x7A, 3}));
            EXPECT_EQ(stopRepeat, (HotkeyValue{0x7B, 2}));
        } else {
            EXPECT_EQ(startRecord, p.startRecordDefault);
            EXPECT_EQ(stopRepeat, p.stopRepeat);
        }

        // Repeat options go to the program's own section, with the same defaults.
        EXPECT_EQ(ReadRepeatOption(kOptSpeed), "5");
        WriteRepeatInt(kOptSpeed, 7);
        EXPECT_EQ(ProfileGetString(p.repeatSection, "Speed", "", Folders().settingsFile), "7");

        // The library lists the program's own record files only.
        QFile::remove(sample);
        for (const char* f : {"a.orrk", "B.ORRK", "c.corv", "D.Corv"}) Put(records + "/" + f, "x");
        QStringList names;
        for (const QString& path : ListRecordFiles(records)) names << RecordNameFromPath(path);
        names.sort();
        EXPECT_EQ(names, QStringList({p.listed[0], p.listed[1]}));
        EXPECT_EQ(RecordPath(records, "n"), records + "/n" + p.extension);
        for (const char* f : {"a.orrk", "B.ORRK", "c.corv", "D.Corv"})
            QFile::remove(records + "/" + f);
    }
}

EventList SomeEvents() {
    EventList events;
    events.Append({Move, 10, 20, 0, 15});
    events.Append({LeftDown, 10, 20, 0, 80});
    events.Append({LeftUp, 10, 20, 0, 7});
    events.Append({Wheel, -3, 900, -120, 40});
    events.Append({KeyDown, 0x41, 0, 0, 3});
    return events;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each program writes its magic and otherwise the very same bytes, and reads
// the other's files; messages name the program that shows them.
TEST(RecorderFiles, DifferOnlyInTheMagicAndReadEachOther) {
    QTemporaryDir dir;
    const EventList events = SomeEvents();
    const QString description = QString::fromUtf8("Zoë's record");
    QString paths[2];
    for (int i = 0; i < 2; ++i) {
        const ScopedIdentity as(kPrograms[i].identity());
        paths[i] = dir.filePath(QString("r") + kPrograms[i].extension);
        ASSERT_TRUE(SaveRecordFile(paths[i], description, events));
    }
    const QByteArray orrindel = FileBytes(paths[0]);
    const QByteArray corvane = FileBytes(paths[1]);
    ASSERT_GT(corvane.size(), 20);
    EXPECT_EQ(orrindel.left(4), "ORRK");
    EXPECT_EQ(corvane.left(4), "CORV");
    EXPECT_EQ(corvane.mid(4, 4), QByteArray("\x02\0\0\0", 4));
    EXPECT_EQ(corvane.mid(4), orrindel.mid(4));

    for (const ProgramCase& reader : kPrograms) {
        SCOPED_TRACE(reader.name);
        const ScopedIdentity as(reader.identity());
        for (const QString& path : paths) {
            EventList loaded;
            QString text, error;
            ASSERT_TRUE(LoadRecordFile(path, loaded, text, error)) << error.toStdString();
            EXPECT_EQ(text, description);
            ASSERT_EQ(loaded.Count(), events.Count());
            EXPECT_EQ(std::memcmp(loaded.Data(), events.Data(), 12 * size_t(events.Count())), 0);
        }
        // A newer version, and a file that cannot be written.
        QByteArray newer = corvane;
        newer[4] = 3;
        EventList loaded;
        QString text, error;
        EXPECT_FALSE(ParseRecordFile(newer, loaded, text, error));
        EXPECT_EQ(error, QString("Can not load the record: it was written in a newer version (3) "
                                 "of the Mouse Record File format. You may need to update %1 to "
                                 "the latest version.")
                             .arg(reader.name));
        const QString blocked = dir.filePath("missing/x") + reader.extension;
        EXPECT_FALSE(SaveRecordFile(blocked, "", events, &error));
        // The same message for both programs: the path and the system's reason.
        EXPECT_EQ(error,
                  QString("Create file: '%1' failed!\nNo such file or directory.").arg(blocked));
    }
}

// A mouse-only replay plays an Orrindel record's mouse events and skips its
// keys, waits included.
TEST(MouseOnlyReplay, KeysAreSkippedWithTheirWaits) {
    const ScopedIdentity as(CorvaneIdentity());
    FakeInput input;
    ReplayContext context;
    context.playKeys = EngineIdentity().playKeys;
    context.events.Append({Move, 5, 6, 0, 10});
    context.events.Append({KeyDown, 0x41, 0, 0, 400});
    context.events.Append({KeyUp, 0x41, 0, 0, 400});
    context.events.Append({LeftDown, 5, 6, 0, 0});
    context.events.Append({LeftUp, 5, 6, 0, 0});
    context.factor = 1.0;
    PassPlayer player(false);
    const int64_t t0 = NowUs();
    player.PlayPass(context);
    const int64_t took = NowUs() - t0;
    EXPECT_GE(took, 10000);
    EXPECT_LT(took, 400000);  // the keys' 800 ms are not waited
    const std::vector<FakeInput::Call> calls = input.Injected();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const FakeInput::Call& c) { return c.op == FakeInput::Op::Key; }));
    ASSERT_EQ(calls.size(), 5u);  // the move, then a move and a button per button event
}

}  // namespace
