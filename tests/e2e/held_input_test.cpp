#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include "engine/record/record_file.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_target_window.h"
#include "tests/support/x_user.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// A run that dies with the program leaves nothing held down: the real
// program replays a record that holds Ctrl, Shift, Alt, "a" and the left
// button, and is killed (kill -9) or loses its X connection (the server
// closes it, as xkill does) while they are down. Afterwards no key and no
// button may read as down on the server. A run stopped with the stop hotkey
// lets go of what it holds too, modifiers and all. VELQUIN_ROUNDS sets the rounds of each
// (tools/fault-rounds.sh runs many and prints the times).

namespace {

const QString kProgram = QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel");

int Rounds() {
    const char* env = std::getenv("VELQUIN_ROUNDS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 3;
}

// Left Ctrl, Shift, Alt, "a", the left button at (300, 300); then a minute
// of waiting with all of them down.
EventList HoldingRecord() {
    EventList events;
    events.Append({Move, 300, 300, 0, 20});
    for (int16_t vk : {int16_t(0xA2), int16_t(0xA0), int16_t(0xA4), int16_t(0x41)})
        events.Append({KeyDown, vk, 0, 0, 20});
    events.Append({LeftDown, 300, 300, 0, 60000});
    events.Append({Move, 310, 310, 0, 0});
    return events;
}

struct ServerInput {
    int keysDown = 0;
    unsigned buttons = 0;  // Button1Mask ... Button5Mask
    bool Nothing() const { return keysDown == 0 && buttons == 0; }
};

class HeldInput : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        ASSERT_TRUE(target_.Ok());
        record_ = dir_.path() + "/hold.orrk";
        ASSERT_TRUE(SaveRecordFile(record_, QString(), HoldingRecord()));
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    ServerInput Read() {
        ServerInput s;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (int kc = 0; kc < 256; ++kc)
            if (keys[kc / 8] & (1 << (kc % 8))) ++s.keysDown;
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        s.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
        return s;
    }

    // Starts a run of the record and waits until its keys and the button are
    // down on the server.
    QProcess* StartHolding(ProgramUnderTest& program, const QString& options = "r 1") {
        QProcess* p = program.Start({"<" + options + "> " + record_});
        if (!p->waitForStarted(TimeoutMs(Timeout::Program))) return nullptr;
        const bool held = WaitUntil(
            [&] {
                const ServerInput s = Read();
                return s.keysDown >= 4 && (s.buttons & Button1Mask);
            },
            Timeout::Program);
        return held ? p : nullptr;
    }

    // Waits until nothing reads as down; the time it took, or -1.
    qint64 MsUntilNothingHeld() {
        QElapsedTimer t;
        t.start();
        if (!WaitUntil([&] { return Read().Nothing(); }, Timeout::Long)) return -1;
        return t.elapsed();
    }

    Display* display_ = nullptr;
    XTargetWindow target_{100, 100, 600, 400};
    QTemporaryDir dir_;
    QString record_;
};

TEST_F(HeldInput, KilledProgramLeavesNothingDown) {
    ASSERT_TRUE(Read().Nothing());
    for (int round = 0; round < Rounds(); ++round) {
        ProgramUnderTest program(kProgram);
        ASSERT_TRUE(program.Ok());
        QProcess* p = StartHolding(program);
        ASSERT_NE(p, nullptr) << "round " << round;
        p->kill();
        ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Program)));
        const qint64 ms = MsUntilNothingHeld();
        std::printf("kill -9 round %d: nothing down after %lld ms\n", round, ms);
        ASSERT_GE(ms, 0) << "round " << round;
    }
}

TEST_F(HeldInput, ProgramWhoseConnectionIsClosedLeavesNothingDown) {
    ASSERT_TRUE(Read().Nothing());
    XWindows windows;
    for (int round = 0; round < Rounds(); ++round) {
        ProgramUnderTest program(kProgram);
        ASSERT_TRUE(program.Ok());
        QProcess* p = StartHolding(program);
        ASSERT_NE(p, nullptr) << "round " << round;
        // The progress window belongs to the connection of the program's
        // windows; the server closes that connection, as xkill would.
        const unsigned long window = windows.WaitForWindowOfPid(
            p->processId(), [](unsigned long) { return true; }, Timeout::Program);
        ASSERT_NE(window, 0ul);
        XKillClient(display_, window);
        XSync(display_, False);
        ASSERT_TRUE(p->waitForFinished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(p->exitCode(), 1);
        const qint64 ms = MsUntilNothingHeld();
        std::printf("connection closed round %d: nothing down after %lld ms\n", round, ms);
        ASSERT_GE(ms, 0) << "round " << round;
    }
}

// The stop hotkey (Alt+F2) during a run holding Ctrl, Shift, Alt, "a" and
// the left button: the run lets go of all of them, and the program, told to
// stay, is still there.
TEST_F(HeldInput, StopHotkeyLeavesNothingDown) {
    ASSERT_TRUE(Read().Nothing());
    XUser user;
    ASSERT_TRUE(user.Ok());
    for (int round = 0; round < Rounds(); ++round) {
        ProgramUnderTest program(kProgram);
        ASSERT_TRUE(program.Ok());
        QProcess* p = StartHolding(program, "noquit r 1");
        ASSERT_NE(p, nullptr) << "round " << round;
        user.Tap(XK_F2, {XK_Alt_L});
        const qint64 ms = MsUntilNothingHeld();
        std::printf("stop hotkey round %d: nothing down after %lld ms\n", round, ms);
        ASSERT_GE(ms, 0) << "round " << round;
        EXPECT_EQ(p->state(), QProcess::Running);
    }
}

}  // namespace
