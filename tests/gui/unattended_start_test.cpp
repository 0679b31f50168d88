#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "engine/record/record_file.h"
#include "frames/recorder/exit_status.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_windows.h"

// Starts nobody answers: the real programs on the test's X server, with no
// window manager and no input, as a scheduler starts them. Every failing
// start ends by itself with its status and its message on standard error;
// the box a copy of the program shows meanwhile closes by itself.

namespace {

// Generous for a program that starts, fails and ends; a start that waited
// for a click would never end.
constexpr int kEndsWithinMs = 1000;

const QString kBin = QStringLiteral(VELQUIN_PROGRAM_DIR);

struct Ending {
    bool ended = false;
    int status = -1;
    QString err;
};

Ending RunToItsEnd(ProgramUnderTest& program, const QStringList& args) {
    QProcess* p = program.Start(args);
    Ending e;
    if (!p->waitForStarted(TimeoutMs(Timeout::Program))) return e;
    e.ended = p->waitForFinished(kEndsWithinMs);
    if (!e.ended) {
        p->kill();
        p->waitForFinished(TimeoutMs(Timeout::Normal));
        return e;
    }
    e.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    e.err = QString::fromLocal8Bit(p->readAllStandardError());
    return e;
}

EventList OneMove() {
    EventList events;
    events.Append({Move, 40, 40, 0, 0});
    return events;
}

class UnattendedStart : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orrindel_.Ok());
        ASSERT_TRUE(QDir().mkpath(orrindel_.home() + "/Documents"));
        // Relative paths are taken from here.
        work_ = orrindel_.root() + "/work dir";
        ASSERT_TRUE(QDir().mkpath(work_));
        orrindel_.SetWorkingFolder(work_);
    }
    ProgramUnderTest orrindel_{kBin + "/orrindel"};
    QString work_;
};

// The four failing command lines of a scheduler, each with its own status.
TEST_F(UnattendedStart, FailingCommandLinesEndAtOnceWithTheirStatus) {
    ASSERT_TRUE(SaveRecordFile(work_ + "/rec.orrk", QString(), OneMove()));
    ASSERT_TRUE(SaveRecordFile(work_ + "/empty.orrk", QString(), EventList()));
    QFile text(work_ + "/notes.orrk");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("shopping list: milk, bread, and a record player\n");
    text.close();

    const struct {
        QString line;
        int status;
        QString err;
    } cases[] = {
        {"<r 2 /tmp/x.orrk", ExitStatus::InvalidArguments, "Invalid arguments: <r 2 /tmp/x.orrk\n"},
        {"<r 2> missing.orrk", ExitStatus::RecordNotLoaded,
         "Can not open file: '" + work_ + "/missing.orrk'\n"},
        {"<r 2> notes.orrk", ExitStatus::RecordNotLoaded,
         "'" + work_ + "/notes.orrk' is not a record file of Orrindel.\n"},
        {"<r 2> empty.orrk", ExitStatus::RecordEmpty,
         "Record: '" + work_ + "/empty.orrk' is empty!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Ending e = RunToItsEnd(orrindel_, {c.line});
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.err, c.err);
    }

    // While the user has Orrindel open: the start leaves it alone.
    QProcess* first = orrindel_.Start({});
    ASSERT_TRUE(first->waitForStarted(TimeoutMs(Timeout::Program)));
    XWindows windows;
    ASSERT_TRUE(
        WaitUntil([&] { return windows.WindowOfPid(first->processId()) != 0; }, Timeout::Program));
    const Ending e = RunToItsEnd(orrindel_, {"<r 2> rec.orrk"});
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.status, ExitStatus::AnotherCopy);
    EXPECT_TRUE(
        e.err.startsWith("Orrindel is already running, so \"<r 2> rec.orrk\" was not "
                         "repeated."))
        << e.err.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

// An unknown option is a usage error in every program, before any window.
TEST_F(UnattendedStart, UnknownOptionsGiveTheUsageAndStatusThree) {
    for (const char* name : {"orrindel", "corvane", "fennick", "sapphel"}) {
        SCOPED_TRACE(name);
        ProgramUnderTest program(kBin + "/" + name);
        const Ending e = RunToItsEnd(program, {"--bogus"});
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, 3);
        EXPECT_TRUE(
            e.err.startsWith(QString("%1: unknown option '--bogus'\nUsage: %1\n").arg(name)))
            << e.err.toStdString();
        EXPECT_TRUE(e.err.endsWith(QString("Try '%1 --help' for more information.\n").arg(name)));
    }
}

// A relative record path is taken from the current folder, spaces and all,
// and plays.
TEST_F(UnattendedStart, ARelativePathFromTheCurrentFolderPlays) {
    ASSERT_TRUE(SaveRecordFile(work_ + "/hello test.orrk", QString(), OneMove()));
    QProcess* p = orrindel_.Start({"<r 1> hello test.orrk"});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitCode(), ExitStatus::Finished);
    EXPECT_EQ(p->readAllStandardError(), "");
}

}  // namespace
