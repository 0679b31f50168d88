#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <optional>
#include <tuple>

#include "platform/profile.h"
#include "tests/support/wait.h"

namespace {

enum class Form { Utf16Crlf, Utf8Lf, Utf8BomCrlf };

// A file made of lines in one of the forms profile files come in.
QByteArray Build(const QStringList& lines, Form form, bool finalBreak = true) {
    const QString eol = form == Form::Utf8Lf ? "\n" : "\r\n";
    QString text = lines.join(eol);
    if (finalBreak) text += eol;
    switch (form) {
        case Form::Utf16Crlf: {
            QByteArray out("\xFF\xFE", 2);
            for (QChar c : text) {
                out.append(char(c.unicode() & 0xFF));
                out.append(char(c.unicode() >> 8));
            }
            return out;
        }
        case Form::Utf8Lf:
            return text.toUtf8();
        case Form::Utf8BomCrlf:
            return "\xEF\xBB\xBF" + text.toUtf8();
    }
    return {};
}

// What Windows' own functions and a person with an editor leave in a file.
const QStringList kWindowsLines = {
    "; Settings of the recorder",
    "[option]",
    "  HK_StartRecord = 71,4  ",
    "hk_startrecord=72,4",
    ";MoveNoStop=1",
    "NoProgWnd=\"1\"",
    "Single = 'abc",
    "Pair = 'x y'",
    "Path = /home/zoë/Records",
    "NoEquals",
    "",
    "[ OrrindelOpt ]",
    "Speed\t=\t7",
    "[Option]",
    "Extra=1",
};

QString Get(const QByteArray& bytes, const char* section, const char* key) {
    return ProfileGetStringFromBytes(bytes, section, key, "<default>");
}

}  // namespace

// The same file reads alike in every encoding and line-ending form.
TEST(Profile, ReadsWhatWindowsAndEditorsWrite) {
    for (Form form : {Form::Utf16Crlf, Form::Utf8Lf, Form::Utf8BomCrlf}) {
        SCOPED_TRACE(int(form));
        const QByteArray file = Build(kWindowsLines, form);
        EXPECT_EQ(Get(file, "OPTION", "hk_STARTrecord"), "71,4");   // case, blanks, first wins
        EXPECT_EQ(Get(file, "Option", "MoveNoStop"), "<default>");  // comment line
        EXPECT_EQ(Get(file, "Option", ";MoveNoStop"), "<default>");
        EXPECT_EQ(Get(file, "Option", "NoProgWnd"), "1");  // quotes removed
        EXPECT_EQ(Get(file, "Option", "Single"), "'abc");  // unmatched quote kept
        EXPECT_EQ(Get(file, "Option", "Pair"), "x y");
        EXPECT_EQ(Get(file, "Option", "Path"), QString::fromUtf8("/home/zoë/Records"));
        EXPECT_EQ(Get(file, "Option", "NoEquals"), "<default>");
        EXPECT_EQ(Get(file, "Option", "Extra"), "<default>");  // only the first section counts
        EXPECT_EQ(Get(file, "orrindelopt", "Speed"), "7");
        EXPECT_EQ(Get(file, "Missing", "Speed"), "<default>");
    }
}

TEST(Profile, ValuesAreCutAt259Characters) {
    const QString longValue(400, 'v');
    const QByteArray file = Build({"[S]", "K=" + longValue}, Form::Utf8Lf);
    EXPECT_EQ(Get(file, "S", "K"), QString(kProfileValueMax, 'v'));
    const QByteArray written = *ProfileSetStringInBytes({}, "S", "K", longValue);
    EXPECT_EQ(written, "[S]\r\nK=" + QByteArray(kProfileValueMax, 'v') + "\r\n");
    EXPECT_EQ(ProfileGetStringFromBytes({}, "S", "K", longValue).size(), kProfileValueMax);
}

// A write changes its own line, or adds one where the key belongs, and keeps
// every other byte, the encoding and the line endings.
TEST(Profile, WriteChangesOnlyItsOwnLine) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        QStringList expected;
    };
    QStringList replaced = kWindowsLines;
    replaced[2] = "  HK_StartRecord = 7A,3";
    QStringList added = kWindowsLines;
    added.insert(9, "MoveNoStop=1");  // after the last key line
    QStringList addedSecond = kWindowsLines;
    addedSecond.insert(13, "Delay=0");
    QStringList newSection = kWindowsLines;
    newSection << "[New]"
               << "Key=v";
    const Case cases[] = {
        {"option", "HK_STARTRECORD", "7A,3", replaced},
        {"Option", "MoveNoStop", "1", added},
        {"OrrindelOpt", "Delay", "0", addedSecond},
        {"New", "Key", "v", newSection},
    };
    for (Form form : {Form::Utf16Crlf, Form::Utf8Lf, Form::Utf8BomCrlf}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 %2 %3").arg(int(form)).arg(c.section, c.key).toStdString());
            const auto written =
                ProfileSetStringInBytes(Build(kWindowsLines, form), c.section, c.key, c.value);
            ASSERT_TRUE(written);
            EXPECT_EQ(*written, Build(c.expected, form));
            EXPECT_EQ(Get(*written, c.section, c.key), c.value);
        }
    }
}

TEST(Profile, NewFilesAndFilesWithoutFinalBreak) {
    EXPECT_EQ(*ProfileSetStringInBytes({}, "Option", "MoveNoStop", "1"),
              "[Option]\r\nMoveNoStop=1\r\n");
    // The last line gets the break it lacked; nothing else moves.
    EXPECT_EQ(*ProfileSetStringInBytes("[A]\nx=1", "A", "y", "2"), "[A]\nx=1\ny=2\n");
    EXPECT_EQ(*ProfileSetStringInBytes("[A]\nx=1", "B", "y", "2"), "[A]\nx=1\n[B]\ny=2\n");
    EXPECT_EQ(*ProfileSetStringInBytes("[A]", "A", "y", "2"), "[A]\r\ny=2\r\n");
    // A value holding a line break cannot add lines of its own.
    EXPECT_EQ(*ProfileSetStringInBytes({}, "A", "k", "1\r\n[B]\r\nx=2"), "[A]\r\nk=1\r\n");
    EXPECT_FALSE(ProfileSetStringInBytes({}, "", "k", "1"));
    EXPECT_FALSE(ProfileSetStringInBytes({}, "A", "k=x", "1"));
    EXPECT_FALSE(ProfileSetStringInBytes({}, "A]", "k", "1"));
}

// Whatever bytes a file holds, reading never fails and a write is read back.
TEST(Profile, SurvivesBinaryGarbage) {
    QRandomGenerator rng(12345);
    const char pieces[][8] = {"[", "]", "=", ";",  "\r",   "\n",   "\xFF\xFE", "\xEF\xBB\xBF",
                              "a", "A", " ", "\"", "\x00", "\xC3", "\xD8"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int n = int(rng.bounded(60));
        for (int i = 0; i < n; ++i) {
            if (rng.bounded(3) == 0) {
                bytes.append(char(rng.bounded(256)));
            } else {
                const char* p = pieces[rng.bounded(int(std::size(pieces)))];
                bytes.append(p, *p ? qsizetype(strlen(p)) : 1);
            }
        }
        ProfileGetStringFromBytes(bytes, "a", "A", "d");
        const auto written = ProfileSetStringInBytes(bytes, "A", "a", "value");
        ASSERT_TRUE(written);
        EXPECT_EQ(ProfileGetStringFromBytes(*written, "a", "A", "d"), "value")
            << bytes.toHex().toStdString();
    }
}

TEST(Profile, FileFunctionsReadEveryTimeAndKeepPermissions) {
    QTemporaryDir dir;
    const QString file = dir.filePath("conf.ini");
    EXPECT_EQ(ProfileGetString("Option", "K", "d", file), "d");
    ASSERT_TRUE(ProfileWriteString("Option", "K", "1", file));
    EXPECT_EQ(ProfileGetString("Option", "K", "d", file), "1");

    // Changed behind its back: the next read sees it.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Build({"[Option]", "K = 2"}, Form::Utf16Crlf));
    }
    EXPECT_EQ(ProfileGetString("Option", "K", "d", file), "2");

    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(ProfileWriteString("Option", "K", "3", file));
    EXPECT_EQ(QFileInfo(file).permissions() & ~0x0F00,  // without the ReadUser... flags
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Build({"[Option]", "K = 3"}, Form::Utf16Crlf));
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"conf.ini"});

    // A file the user made read-only, or a missing folder, is not written.
    QFile::setPermissions(file, QFile::ReadOwner);
    EXPECT_FALSE(ProfileWriteString("Option", "K", "4", file));
    EXPECT_EQ(ProfileGetString("Option", "K", "d", file), "3");
    EXPECT_FALSE(ProfileWriteString("Option", "K", "4", dir.filePath("none/conf.ini")));
}

// Several keys in one replacement: each applied in order as a single write
// would be; one name that cannot be stored leaves the file as it was.
TEST(Profile, SeveralKeysAreWrittenTogetherOrNotAtAll) {
    QTemporaryDir dir;
    const QString file = dir.filePath("conf.ini");
    const QByteArray before = Build({"[Option]", "K = 1", "; note"}, Form::Utf8Lf);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    ASSERT_TRUE(ProfileWriteStrings(
        {{"Option", "K", "2"}, {"New", "A", "x"}, {"option", "L", "3"}, {"New", "A", "y"}}, file));
    QByteArray expected = before;
    for (const auto& [section, key, value] : {std::tuple{"Option", "K", "2"},
                                              {"New", "A", "x"},
                                              {"option", "L", "3"},
                                              {"New", "A", "y"}})
        expected = *ProfileSetStringInBytes(expected, section, key, value);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    f.close();

    EXPECT_FALSE(ProfileWriteStrings({{"Option", "K", "9"}, {"Option", "bad=key", "1"}}, file));
    EXPECT_EQ(ProfileGetString("Option", "K", "", file), "2");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"conf.ini"});
}

// A settings file that is not a file of settings (a named pipe, a link to
// an endless device, a folder, damage of megabytes) reads as missing at once
// and is never replaced by a write.
TEST(Profile, SettingsFilesThatAreNoFilesReadAsMissing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("conf.ini");
    const QByteArray big = "[Option]\r\nK=big\r\n" + QByteArray(3 << 20, ';');
    for (const char* kind : {"fifo", "/dev/zero", "folder", "too big"}) {
        SCOPED_TRACE(kind);
        QFile::remove(file);
        QDir().rmdir(file);
        const QByteArray k(kind);
        if (k == "fifo") {
            ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (k == "/dev/zero") {
            ASSERT_TRUE(QFile::link("/dev/zero", file));
        } else if (k == "folder") {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(big);
        }
        EXPECT_EQ(ProfileGetString("Option", "K", "default", file), "default");
        EXPECT_FALSE(ProfileWriteString("Option", "K", "1", file));
        const QFileInfo after(file);
        EXPECT_TRUE(k == "too big" ? after.size() == big.size()
                                   : !after.isFile() || after.isSymLink());
    }
    // At the limit a file is still read.
    QFile::remove(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Option]\r\nK=last\r\n").leftJustified(1 << 20, ' '));
    f.close();
    EXPECT_EQ(ProfileGetString("Option", "K", "default", file), "last");
}

namespace {

const char kWriterEnv[] = "VELQUIN_PROFILE_WRITER_FILE";

QByteArray TornTestTemplate() {
    // Large enough that a write takes a while, so kills land inside one.
    QStringList lines{"[Option]", "HK_StartRecord=70,4"};
    for (int i = 0; i < 4000; ++i) lines << QString("; comment line %1 of the file").arg(i);
    lines << "[OrrindelOpt]"
          << "Record=start"
          << "Speed=5";
    return Build(lines, Form::Utf16Crlf);
}

}  // namespace

// Run as a child by the test below: writes the file in a loop until killed.
TEST(ProfileWriter, WritesInALoop) {
    const QString file = qEnvironmentVariable(kWriterEnv);
    if (file.isEmpty()) GTEST_SKIP() << "runs only as the child of ProfileKill";
    for (int i = 0;; ++i)
        ProfileWriteString("OrrindelOpt", "Record", QString("state-%1").arg(i), file);
}

// Killing a writer at any moment leaves the old or the new file, never a
// torn one.
TEST(ProfileKill, KilledWriterLeavesAWholeFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("conf.ini");
    const QByteArray original = TornTestTemplate();
    QRandomGenerator rng(777);
    int reached = 0;
    int insideAWrite = 0;  // rounds whose kill left a temporary behind
    for (int round = 0; round < 30; ++round) {
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kWriterEnv, file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ProfileWriter.WritesInALoop"});
        ASSERT_TRUE(child.waitForStarted());
        // Once the writer is under way, kill it at a random moment.
        WaitUntil([&] { return ProfileGetString("OrrindelOpt", "Record", "", file) != "start"; },
                  Timeout::Long);
        QThread::msleep(rng.bounded(60));
        child.kill();  // SIGKILL
        child.waitForFinished();

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        const QString value = ProfileGetStringFromBytes(now, "OrrindelOpt", "Record", "");
        ASSERT_TRUE(value == "start" || value.startsWith("state-")) << value.toStdString();
        reached += value != "start";
        EXPECT_EQ(now, *ProfileSetStringInBytes(original, "OrrindelOpt", "Record", value));
        for (const QString& name :
             QDir(dir.path()).entryList({".conf.ini.*.tmp"}, QDir::Hidden | QDir::Files)) {
            ++insideAWrite;
            QFile::remove(dir.filePath(name));
        }
    }
    EXPECT_GT(reached, 0);  // the writer did get to write
    RecordProperty("killed_inside_a_write", insideAWrite);
}
