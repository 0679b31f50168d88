// Started in a Wayland session whose compositor lets no client inject input
// (weston offers no virtual pointer or keyboard), each program says so in
// one message, naming the desktop, what is missing and what to do, and
// ends at once with status 2.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"

namespace {

class HeadlessWeston {
  public:
    // False with *reason set when weston cannot run here.
    bool Start(std::string* reason) {
        if (QStandardPaths::findExecutable("weston").isEmpty()) {
            *reason = "weston is not installed (tools/install-deps.sh installs it)";
            return false;
        }
        if (!run_.isValid() ||
            !QFile::setPermissions(run_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner)) {
            *reason = "no runtime folder";
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", run_.path());
        weston_.setProcessEnvironment(env);
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        weston_.start("weston", {"--backend=headless-backend.so", "--socket=wayland-weston",
                                 "--no-config", "--idle-time=0"});
        if (!weston_.waitForStarted(TimeoutMs(Timeout::Slow)) ||
            !WaitUntil([&] { return QFileInfo::exists(Display()); }, Timeout::Slow)) {
            *reason = "weston did not start: " + weston_.readAll().toStdString();
            return false;
        }
        return true;
    }
    ~HeadlessWeston() {
        weston_.kill();
        weston_.waitForFinished(TimeoutMs(Timeout::Slow));
    }
    QString Display() const { return run_.path() + "/wayland-weston"; }

  private:
    QTemporaryDir run_;
    QProcess weston_;
};

TEST(WestonSession, EachProgramSaysWhatIsMissingAndEndsWithStatus2) {
    HeadlessWeston weston;
    std::string reason;
    if (!weston.Start(&reason)) GTEST_SKIP() << reason;
    setenv("WAYLAND_DISPLAY", weston.Display().toLocal8Bit().constData(), 1);
    unsetenv("DISPLAY");
    unsetenv("SWAYSOCK");
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("VELQUIN_BACKEND");
    unsetenv("QT_QPA_PLATFORM");
    for (const char* name : {"orrindel", "corvane", "fennick", "sapphel"}) {
        SCOPED_TRACE(name);
        ProgramUnderTest program(QStringLiteral(VELQUIN_PROGRAM_DIR "/") + name);
        ASSERT_TRUE(program.Ok());
        QProcess* p = program.Start();
        ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 2);
        const QString text = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(text.contains("on Weston (Wayland)")) << text.toStdString();
        EXPECT_TRUE(text.contains("no virtual pointer")) << text.toStdString();
        EXPECT_TRUE(text.contains("sway")) << text.toStdString();
    }
}

}  // namespace
