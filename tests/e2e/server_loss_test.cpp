#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/record/record_file.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/x_windows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The X server goes away (a logout) while a program holds input: each of the
// four programs ends at once and leaves no process behind (its held-input
// watcher included), so the next login's start finds no copy in its way
// and opens its window. The server is one of the test's own, started for
// each round and killed under the program. VELQUIN_ROUNDS sets the rounds
// (tools/fault-rounds.sh runs many).

namespace {

int Rounds() {
    const char* env = std::getenv("VELQUIN_ROUNDS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 1;
}

// An Xvfb of the test's own, which does not reset when its last client goes.
class OwnServer {
  public:
    OwnServer() {
        const QString fdFile = dir_.path() + "/display";
        xvfb_.setStandardOutputFile(QProcess::nullDevice());
        xvfb_.setStandardErrorFile(QProcess::nullDevice());
        xvfb_.setProgram("/bin/sh");
        xvfb_.setArguments({"-c",
                            "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "
                            "3>\"$0\"",
                            fdFile});
        xvfb_.start();
        if (!xvfb_.waitForStarted(TimeoutMs(Timeout::Slow))) return;
        QByteArray number;
        WaitUntil(
            [&] {
                QFile f(fdFile);
                if (f.open(QIODevice::ReadOnly)) number = f.readAll().trimmed();
                return !number.isEmpty();
            },
            Timeout::Slow);
        if (number.isEmpty()) return;
        name_ = ":" + QString::fromLatin1(number);
        display_ = XOpenDisplay(name_.toLatin1().constData());
    }
    ~OwnServer() { Kill(); }

    bool Ok() const { return display_ != nullptr; }
    const QString& name() const { return name_; }
    Display* display() const { return display_; }

    // Ctrl, Shift and the left button: what reads as down now.
    struct Held {
        bool ctrl = false, shift = false, button = false;
    };
    Held Read() const {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        auto down = [&](KeySym sym) {
            const KeyCode kc = XKeysymToKeycode(display_, sym);
            return kc != 0 && (keys[kc / 8] & (1 << (kc % 8)));
        };
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        return {down(XK_Control_L) || down(XK_Control_R), down(XK_Shift_L) || down(XK_Shift_R),
                (mask & Button1Mask) != 0};
    }

    // A hotkey typed on this server, as a person would, once the program
    // has grabbed it.
    void Tap(KeySym key, KeySym modifier) {
        WaitUntil([&] { return KeyComboGrabbed(display_, unsigned(key), ControlMask); },
                  Timeout::Program);
        // The pointer rests away from the program's window, at the bottom right.
        XTestFakeMotionEvent(display_, 0, 1000, 740, CurrentTime);
        const KeyCode m = XKeysymToKeycode(display_, modifier);
        const KeyCode k = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, m, True, CurrentTime);
        XTestFakeKeyEvent(display_, k, True, CurrentTime);
        XTestFakeKeyEvent(display_, k, False, CurrentTime);
        XTestFakeKeyEvent(display_, m, False, CurrentTime);
        XSync(display_, False);
    }

    // The server goes, as at a logout; the test's own connection first.
    void Kill() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.kill();
            xvfb_.waitForFinished(TimeoutMs(Timeout::Normal));
        }
    }

  private:
    QTemporaryDir dir_;
    QProcess xvfb_;
    QString name_;
    Display* display_ = nullptr;
};

// Every process still running from this program's executable in this home:
// the program itself or its watcher.
int ProcessesLeft(const ProgramUnderTest& program) {
    const QString exe = QFileInfo(program.program()).canonicalFilePath();
    const QByteArray home = "HOME=" + QFile::encodeName(program.home());
    int n = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0) continue;
        if (QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath() != exe) continue;
        QFile env(QString("/proc/%1/environ").arg(pid));
        if (!env.open(QIODevice::ReadOnly)) continue;
        if (env.readAll().split('\0').contains(home)) ++n;
    }
    return n;
}

struct Program {
    const char* name;
    // Starts what holds input on server; returns the process.
    std::function<QProcess*(ProgramUnderTest&, OwnServer&)> startHolding;
    // What the run holds once it is under way: Ctrl and Shift, the button.
    bool keys;
    bool button;
};

QString Executable(const char* name) {
    return QStringLiteral(VELQUIN_PROGRAM_DIR "/") + QLatin1String(name);
}

// Left Ctrl and Shift and the left button, then a minute with them down.
EventList HoldingRecord() {
    EventList events;
    events.Append({Move, 300, 300, 0, 20});
    for (int16_t vk : {int16_t(0xA2), int16_t(0xA0)}) events.Append({KeyDown, vk, 0, 0, 20});
    events.Append({LeftDown, 300, 300, 0, 60000});
    events.Append({Move, 310, 310, 0, 0});
    return events;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Starts a program with no command line and waits for its window.
unsigned long StartWithWindow(ProgramUnderTest& program, const QString& display) {
    QProcess* p = program.Start({}, display);
    if (!p->waitForStarted(TimeoutMs(Timeout::Program))) return 0;
    XWindows windows(display);
    unsigned long w = 0;
    WaitUntil([&] { return (w = windows.WindowOfPid(p->processId())) != 0; }, Timeout::Program);
    return w;
}

const Program kPrograms[] = {
    {"orrindel",
     [](ProgramUnderTest& program, OwnServer& server) {
         const QString record = program.root() + "/hold.orrk";
         EXPECT_TRUE(SaveRecordFile(record, QString(), HoldingRecord()));
         return program.Start({"<r 1> " + record}, server.name());
     },
     true, true},
    // Corvane plays the mouse alone: its run holds the button.
    {"corvane",
     [](ProgramUnderTest& program, OwnServer& server) {
         const QString record = program.root() + "/hold.corv";
         EXPECT_TRUE(SaveRecordFile(record, QString(), HoldingRecord(), nullptr, "CORV"));
         return program.Start({record}, server.name());
     },
     false, true},
    // Fennick idle after a "Button Down" run: the button stays down.
    {"fennick",
     [](ProgramUnderTest& program, OwnServer& server) {
         WriteFile(program.config() + "/Velquin/Fennick/conf.ini",
                   "[Option]\r\nClickCount=1\r\nAction=2\r\n");
         if (!StartWithWindow(program, server.name())) return static_cast<QProcess*>(nullptr);
         server.Tap(XK_F1, XK_Control_L);
         return program.process();
     },
     false, true},
    // Sapphel holding Ctrl, Shift and A.
    {"sapphel",
     [](ProgramUnderTest& program, OwnServer& server) {
         WriteFile(program.config() + "/Velquin/Sapphel/conf.ini",
                   "[Option]\r\nKey=A\r\nCtrl=1\r\nShift=1\r\nPress=Hold\r\n");
         if (!StartWithWindow(program, server.name())) return static_cast<QProcess*>(nullptr);
         server.Tap(XK_F1, XK_Control_R);
         return program.process();
     },
     true, false},
};

TEST(ServerLoss, ProgramHoldingInputEndsWithItsServer) {
    for (const Program& prog : kPrograms) {
        SCOPED_TRACE(prog.name);
        for (int round = 0; round < Rounds(); ++round) {
            SCOPED_TRACE(round);
            ProgramUnderTest program(Executable(prog.name));
            ASSERT_TRUE(program.Ok());
            auto server = std::make_unique<OwnServer>();
            ASSERT_TRUE(server->Ok());
            QProcess* p = prog.startHolding(program, *server);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const OwnServer::Held h = server->Read();
                    return (!prog.keys || (h.ctrl && h.shift)) && (!prog.button || h.button);
                },
                Timeout::Program))
                << "the run did not hold its input";

            QElapsedTimer t;
            t.start();
            server->Kill();
            // Generous: the end takes a few milliseconds.
            ASSERT_TRUE(p->waitForFinished(2000)) << "still running after its server went";
            std::printf("%s round %d: ended %lld ms after its server, status %d\n", prog.name,
                        round, t.elapsed(), p->exitCode());
            EXPECT_TRUE(WaitUntil([&] { return ProcessesLeft(program) == 0; }, Timeout::Short))
                << ProcessesLeft(program) << " processes left";

            // The next session's start finds no copy in its way.
            OwnServer next;
            ASSERT_TRUE(next.Ok());
            const unsigned long window = StartWithWindow(program, next.name());
            EXPECT_NE(window, 0ul) << "no window on the new server";
            if (window) XWindows(next.name()).Close(window);
            EXPECT_TRUE(program.Finished(TimeoutMs(Timeout::Program)));
        }
    }
}

}  // namespace
