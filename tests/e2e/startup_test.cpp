#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "frames/recorder/exit_status.h"
#include "platform/os_version.h"
#include "platform/single_instance.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_windows.h"

// Orrindel's start-up as a user sees it: the real program in a fresh home
// on the test's X server, with openbox managing its windows.

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");
const QString kSample = QStringLiteral("Diroziri_zuv_EV.orrk");

bool SampleKeptOnThisSystem() {
    const OsVersion os = CurrentOsVersion();
    return os.major == 5 && os.minor == 1;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OrrindelStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.Ok()) << kProgram.toStdString();
        home_ = program_.home();
        runtime_ = program_.runtime();
        ASSERT_TRUE(windows_.ok());
    }

    QString config() const { return program_.config(); }
    QString dataFolder() const { return config() + "/Velquin/Orrindel"; }
    QString defaultRecords() const { return program_.records(); }

    QProcess* Start(const QString& display = QString()) {
        QProcess* p = program_.Start({}, display);
        EXPECT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Slow)));
        return p;
    }

    // The program's main window once it is mapped; 0 on time-out.
    unsigned long WindowOf(QProcess* p) {
        unsigned long w = 0;
        WaitUntil([&] { return (w = windows_.WindowOfPid(p->processId())) != 0; }, Timeout::Slow);
        return w;
    }

    // The lock every copy of Orrindel on this display takes.
    static QString LockPath() {
        return SingleInstance::RuntimeFolder() + "/Velquin_Orrindel_tj39fb43f-" +
               SingleInstance::DisplayKey(qEnvironmentVariable("DISPLAY")) + ".lock";
    }

    ProgramUnderTest program_{kProgram};
    QString home_, runtime_;
    XWindows windows_;
};

// Without a records folder setting the sample record in the default records
// folder goes (other records stay); with no data folder the whole tree is
// made, but never the settings file.
TEST_F(OrrindelStartup, FreshHomeCreatesDataTreeAndDropsSampleRecord) {
    struct Case {
        const char* name;
        const char* settings;  // nullptr: no settings file
    };
    const Case cases[] = {
        {"no settings file", nullptr},
        {"RecordDirectory empty", "[Option]\r\nRecordDirectory=\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home_));
        if (c.settings) WriteFile(dataFolder() + "/conf.ini", c.settings);
        WriteFile(defaultRecords() + "/" + kSample, "ORRK");
        WriteFile(defaultRecords() + "/Mine.orrk", "ORRK");

        QProcess* p = Start();
        ASSERT_NE(WindowOf(p), 0u) << "main window never mapped";

        EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
        if (c.settings)
            EXPECT_EQ(ReadFile(dataFolder() + "/conf.ini"), QByteArray(c.settings));
        else
            EXPECT_FALSE(QFileInfo::exists(dataFolder() + "/conf.ini"));
        EXPECT_EQ(QFileInfo::exists(defaultRecords() + "/" + kSample), SampleKeptOnThisSystem());
        EXPECT_TRUE(QFileInfo::exists(defaultRecords() + "/Mine.orrk"));
        p->kill();
        p->waitForFinished(5000);
    }
}

// No records folder is made at start: a missing one just lists nothing.
TEST_F(OrrindelStartup, DoesNotCreateTheRecordsFolder) {
    QProcess* p = Start();
    ASSERT_NE(WindowOf(p), 0u);
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(home_ + "/Documents/Velquin"));
}

// A records folder setting is used as written: neither the default records
// folder nor the one user-dirs.dirs names loses its sample record, even when
// the setting names a folder that does not exist; the settings file is left
// as it was.
TEST_F(OrrindelStartup, RecordDirectorySetKeepsSampleRecord) {
    const QByteArray settings = "[Option]\r\nRecordDirectory=/nonexistent/records\r\n";
    WriteFile(dataFolder() + "/conf.ini", settings);
    WriteFile(config() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    WriteFile(home_ + "/Docs/Velquin/Records/" + kSample, "ORRK");
    WriteFile(defaultRecords() + "/" + kSample, "ORRK");

    QProcess* p = Start();
    ASSERT_NE(WindowOf(p), 0u);
    EXPECT_TRUE(QFileInfo::exists(home_ + "/Docs/Velquin/Records/" + kSample));
    EXPECT_TRUE(QFileInfo::exists(defaultRecords() + "/" + kSample));
    EXPECT_EQ(ReadFile(dataFolder() + "/conf.ini"), settings);
}

// The documents folder comes from user-dirs.dirs when it names one.
TEST_F(OrrindelStartup, SampleRecordLookedUpInTheUserDocumentsFolder) {
    WriteFile(config() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    WriteFile(home_ + "/Docs/Velquin/Records/" + kSample, "ORRK");
    WriteFile(defaultRecords() + "/" + kSample, "ORRK");

    QProcess* p = Start();
    ASSERT_NE(WindowOf(p), 0u);
    EXPECT_EQ(QFileInfo::exists(home_ + "/Docs/Velquin/Records/" + kSample),
              SampleKeptOnThisSystem());
    EXPECT_TRUE(QFileInfo::exists(defaultRecords() + "/" + kSample));
}

// A second copy leaves at once with exit code 0, and the first copy's
// window comes back from minimised, on top and active; covered by another
// window it comes to the front again. Once the first copy is gone (even
// killed), a new copy starts normally.
TEST_F(OrrindelStartup, SecondCopyBringsFirstWindowForwardAndExits) {
    QProcess* first = Start();
    const unsigned long w = WindowOf(first);
    ASSERT_NE(w, 0u);

    windows_.Iconify(w);
    ASSERT_TRUE(WaitUntil([&] { return windows_.IsIconic(w); }, Timeout::Slow));

    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !windows_.IsIconic(w) && windows_.IsMapped(w) && windows_.ActiveWindow() == w &&
                   windows_.TopClient() == w;
        },
        Timeout::Slow))
        << "iconic " << windows_.IsIconic(w) << " active " << windows_.ActiveWindow() << " top "
        << windows_.TopClient() << " window " << w;

    // Covered by a window of another program that has the focus.
    QWidget cover;
    cover.setWindowTitle("cover");
    cover.resize(800, 600);
    cover.show();
    cover.activateWindow();
    const unsigned long c = cover.winId();
    // Active as well as on top: the window manager may raise the cover before
    // it takes its request for the focus, which would then come after the
    // second copy's.
    ASSERT_TRUE(WaitUntil([&] { return windows_.TopClient() == c && windows_.ActiveWindow() == c; },
                          Timeout::Slow));

    QProcess* third = Start();
    ASSERT_TRUE(third->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return windows_.ActiveWindow() == w && windows_.TopClient() == w; },
                          Timeout::Slow))
        << "active " << windows_.ActiveWindow() << " top " << windows_.TopClient() << " window "
        << w;

    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(TimeoutMs(Timeout::Slow)));
    QProcess* again = Start();
    EXPECT_NE(WindowOf(again), 0u) << "a new copy did not start after the first was killed";
}

// With no first copy answering (the lock holder has no socket), a second
// copy waits a few seconds for it, then says so in a box instead of leaving
// with nothing shown; it goes no further with start-up.
TEST_F(OrrindelStartup, SecondCopyTellsWhenTheFirstDoesNotAnswer) {
    // A lock held by this test process stands for a first copy that is
    // stuck.
    QFile f(LockPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(f.handle(), LOCK_EX | LOCK_NB), 0);

    QProcess* p = Start();
    unsigned long box = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = windows_.WindowOfPid(p->processId())) != 0; },
                          Timeout::Slow));
    EXPECT_EQ(windows_.Title(box), "Orrindel");
    windows_.Close(box);
    ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(p->readAllStandardError().contains(
        "Orrindel is already running, but it does not respond."));
    EXPECT_FALSE(QFileInfo::exists(dataFolder())) << "the second copy went on with start-up";
}

// A start from cron has no XDG_RUNTIME_DIR: it still finds the copy the
// user runs, and its command line is refused with status 6.
TEST_F(OrrindelStartup, CommandLineStartWithoutRuntimeDirFindsTheRunningCopy) {
    QProcess* first = Start();
    ASSERT_NE(WindowOf(first), 0u);
    const QString record = program_.root() + "/missing.orrk";
    program_.SetWrapper({"env", "-u", "XDG_RUNTIME_DIR"});
    QProcess* cron = program_.Start({"<r 1> " + record});
    ASSERT_TRUE(cron->waitForStarted(TimeoutMs(Timeout::Slow)));
    // It ends by itself: nobody closes the refusal's box.
    ASSERT_TRUE(cron->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(cron->exitCode(), ExitStatus::AnotherCopy);
    EXPECT_TRUE(cron->readAllStandardError().contains("Orrindel is already running"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Another user's folder planted where the lock goes (/tmp/velquin-<uid>,
// seen by the program alone through a mount namespace of its own): the
// start says so and runs nothing, the command line's record included.
TEST_F(OrrindelStartup, PlantedLockFolderStopsTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's folder needs root";
    if (QProcess::execute("unshare", {"-m", "true"}) != 0)
        GTEST_SKIP() << "no mount namespace here";
    const QString place = QString("/tmp/velquin-%1").arg(geteuid());
    QDir().mkpath(place);
    const QString planted = program_.root() + "/planted";
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(planted).constData(), 0700);
    // /run/user hidden, so the /tmp folder is the one to use.
    program_.SetWrapper({"unshare", "-m", "sh", "-c",
                         "mount --make-rprivate / && mount --bind \"$0\" \"$1\" && "
                         "{ [ ! -d /run/user ] || mount -t tmpfs none /run/user; } && "
                         "shift && exec \"$@\"",
                         planted, place});
    const QString record = program_.root() + "/any.orrk";
    WriteFile(record, "not read");
    QProcess* p = program_.Start({"<r 1> " + record});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Slow)));
    // A command-line start ends by itself: nobody closes its box.
    ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(p->exitCode(), ExitStatus::NoPrivateFolder);
    EXPECT_TRUE(p->readAllStandardError().contains(
        QString("Orrindel cannot start.\nThe folder %1 is not safe to use: it belongs to another "
                "user.")
            .arg(place)
            .toLocal8Bit()));
    EXPECT_FALSE(QFileInfo::exists(dataFolder())) << "the start went on unchecked";
}

// A settings file or user-dirs.dirs that is a named pipe nobody writes to,
// or a link to /dev/zero, is read as none: the program starts with its
// defaults, and leaves the pipe or link as it was.
TEST_F(OrrindelStartup, SettingsThatAreNoFilesStartWithDefaults) {
    const QString conf = dataFolder() + "/conf.ini";
    const QString userDirs = config() + "/user-dirs.dirs";
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    for (const QString& file : {conf, userDirs}) {
        for (const char* kind : {"fifo", "/dev/zero"}) {
            SCOPED_TRACE(file.toStdString() + " " + kind);
            QFile::remove(file);
            if (QByteArray(kind) == "fifo")
                ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            else
                ASSERT_TRUE(QFile::link("/dev/zero", file));
            QElapsedTimer t;
            t.start();
            QProcess* p = Start();
            const unsigned long w = WindowOf(p);
            std::printf("%s as %s: window after %lld ms\n", qPrintable(QFileInfo(file).fileName()),
                        kind, t.elapsed());
            ASSERT_NE(w, 0u);
            EXPECT_EQ(windows_.Title(w), "Orrindel");
            windows_.Close(w);
            ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Slow)));
            EXPECT_EQ(p->exitCode(), 0);
            const QFileInfo after(file);
            EXPECT_TRUE(after.isSymLink() || !after.isFile());
            QFile::remove(file);
        }
    }
}

// Start-up removes the temporaries that killed saves left in the data and
// the records folder (of the program's own form only, and none a live save
// holds), ignores SIGXFSZ, so a save beyond the file-size limit fails with
// its message, and raises the open-file limit to the hard one.
TEST_F(OrrindelStartup, StartUpCleansAndGuardsItsProcess) {
    const struct {
        QString path;
        bool held;
        bool removed;
    } files[] = {
        {dataFolder() + "/.conf.ini.velquin-0a1b2c3.tmp", false, true},
        {defaultRecords() + "/.NewRecord1.orrk.velquin-zz9yx8w.tmp", false, true},
        {defaultRecords() + "/.NewRecord2.orrk.velquin-zz9yx8w.tmp", true, false},
        {defaultRecords() + "/.notes.txt.tmp", false, false},
        {defaultRecords() + "/.x.abc12.tmp", false, false},
        {defaultRecords() + "/kept.orrk", false, false},
    };
    std::vector<std::unique_ptr<QFile>> holds;
    for (const auto& f : files) {
        WriteFile(f.path, "partial");
        if (f.held) {
            // A save of another copy under way holds its temporary locked.
            holds.push_back(std::make_unique<QFile>(f.path));
            ASSERT_TRUE(holds.back()->open(QIODevice::ReadOnly));
            ASSERT_EQ(::flock(holds.back()->handle(), LOCK_EX), 0);
        }
    }
    QProcess* p = Start();
    ASSERT_NE(WindowOf(p), 0u);
    for (const auto& f : files)
        EXPECT_EQ(QFileInfo::exists(f.path), !f.removed) << f.path.toStdString();

    const QByteArray status = ReadFile(QString("/proc/%1/status").arg(p->processId()));
    const qsizetype at = status.indexOf("SigIgn:");
    ASSERT_GE(at, 0);
    const quint64 ignored =
        status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().toULongLong(nullptr, 16);
    EXPECT_TRUE(ignored & (quint64(1) << (SIGXFSZ - 1)));
    for (const QByteArray& line :
         ReadFile(QString("/proc/%1/limits").arg(p->processId())).split('\n')) {
        if (!line.startsWith("Max open files")) continue;
        const QList<QByteArray> fields = line.mid(14).simplified().split(' ');
        ASSERT_GE(fields.size(), 2);
        EXPECT_EQ(fields[0], fields[1]) << line.toStdString();
    }
}

// On a display without XTEST and RECORD the program says what is missing
// and ends at once with its status, instead of crashing or waiting for its
// box to be closed (a copy of the program shows the box, which closes by
// itself); without any display it says so on its error output.
TEST_F(OrrindelStartup, MissingDisplaySupportIsReported) {
    QTemporaryDir fdDir;
    const QString fdFile = fdDir.path() + "/display";
    QProcess xvfb;
    xvfb.setStandardOutputFile(QProcess::nullDevice());
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.setProgram("/bin/sh");
    // Xvfb's "-extension RECORD" leaves out XTEST too.
    xvfb.setArguments({"-c",
                       "exec Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp "
                       "-extension RECORD 3>\"$0\"",
                       fdFile});
    xvfb.start();
    ASSERT_TRUE(xvfb.waitForStarted(TimeoutMs(Timeout::Slow)));
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(fdFile).trimmed().isEmpty(); }, Timeout::Slow));
    const QString display = ":" + QString::fromLatin1(ReadFile(fdFile).trimmed());

    QProcess* p = Start(display);
    {
        ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Slow)));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), ExitStatus::NoInputSupport);
        EXPECT_TRUE(p->readAllStandardError().contains("RECORD"));
        EXPECT_FALSE(QFileInfo::exists(dataFolder())) << "start-up went on without the extensions";
    }
    xvfb.kill();
    xvfb.waitForFinished(5000);

    QProcess* none = Start(":987654");
    ASSERT_TRUE(none->waitForFinished(TimeoutMs(Timeout::Slow)));
    EXPECT_EQ(none->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(none->exitCode(), ExitStatus::NoDisplay);
    EXPECT_TRUE(none->readAllStandardError().contains("cannot open the X display"));
}

}  // namespace
