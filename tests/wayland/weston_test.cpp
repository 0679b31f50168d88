// Started in a Wayland session whose compositor lets no client inject input
// (weston offers no virtual pointer or keyboard), each program says so in
// one message, naming the desktop, what is missing and what to do, and
// ends at once with status 2.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>

#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_weston.h"

namespace {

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
