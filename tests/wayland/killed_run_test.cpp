// A run killed while it holds input, on each compositor's own way of
// injecting: real Orrindel repeats a record that presses Shift and the left
// button over the observer and then waits; once the observer has them both
// pressed the program is killed, and the observer must see them let go. A
// client holds a key or button until it gets its release, or until the
// keyboard focus or the pointer leaves it: it gets no release after a leave,
// and the next enter starts it with nothing pressed.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "engine/record/record_file.h"
#include "platform/wayland/portal_injector.h"
#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_kwin.h"
#include "tests/support/wayland_mutter.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_programs.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLShift = 0xA0;
// Off the middle, where mutter puts the program's own window.
constexpr QPoint kAt(30, 690);

// One compositor with the observer on it, ready for the program.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // False with *reason set when the compositor cannot start here; a
    // failure of the test's own is an assertion.
    virtual bool Start(ProgramUnderTest& program, WaylandObserver& observer,
                       std::string* reason) = 0;
    virtual std::string Display() const = 0;
    virtual std::string Log() const { return {}; }
    // The program has started: the observer gets the pointer and keyboard
    // back where its window took them.
    virtual void ProgramShown(WaylandObserver&) {}
};

class SwayDesktop : public Desktop {
  public:
    bool Start(ProgramUnderTest&, WaylandObserver& observer, std::string* reason) override {
        if (!sway_.Start({"1280x800"}, reason)) return false;
        // The user's keyboard: a seat without one gives no client the focus.
        std::string error;
        user_ = WaylandInjector::Connect(sway_.Display().c_str(), "us", &error);
        EXPECT_TRUE(user_) << error;
        EXPECT_TRUE(observer.Start(sway_.Display(), &error)) << error;
        setenv("SWAYSOCK", sway_.IpcSocket().c_str(), 1);
        return true;
    }
    std::string Display() const override { return sway_.Display(); }

  private:
    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> user_;
};

class KWinDesktop : public Desktop {
  public:
    bool Start(ProgramUnderTest& program, WaylandObserver& observer, std::string* reason) override {
        // KWin shows its fake input to the program its installed entry names.
        HeadlessKWin::Options options;
        options.entries = {
            {"velquin-orrindel.desktop",
             HeadlessKWin::FakeInputEntry(
                 "Orrindel", QFileInfo(program.program()).canonicalFilePath().toStdString())}};
        if (!kwin_.Start(options, reason)) return false;
        std::string error;
        EXPECT_TRUE(observer.Start(kwin_.Display(), &error)) << error << "\n" << kwin_.Log();
        return true;
    }
    std::string Display() const override { return kwin_.Display(); }
    std::string Log() const override { return kwin_.Log(); }

  private:
    HeadlessKWin kwin_;
};

class MutterDesktop : public Desktop {
  public:
    ~MutterDesktop() override {
        user_.reset();
        ClosePortalSession();
    }
    bool Start(ProgramUnderTest& program, WaylandObserver& observer, std::string* reason) override {
        if (!mutter_.Start("us", reason)) return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", mutter_.BusAddress().toUtf8().constData(), 1);
        // The user has said yes once: the program's token, in its settings
        // folder, lets the command-line run in without asking.
        PortalStartOptions options;
        options.tokenFile = PortalTokenFile(program.config() + "/Velquin/Orrindel");
        PortalStartResult started = StartPortalSessionAndWait(mutter_.Bus(), options);
        EXPECT_EQ(started.outcome, PortalOutcome::Started) << started.message.toStdString();
        ClosePortalSession();
        // The test's own mouse: a session of its own, asked without a token.
        started = StartPortalSessionAndWait(mutter_.Bus(), PortalStartOptions());
        EXPECT_EQ(started.outcome, PortalOutcome::Started) << started.message.toStdString();
        std::string error;
        user_ = PortalInjector::Connect(mutter_.Display().c_str(), "", &error);
        EXPECT_TRUE(user_) << error;
        EXPECT_TRUE(observer.Start(mutter_.Display(), &error, false)) << error;
        if (!user_) return true;
        EXPECT_TRUE(WaitForThePointerOverTheObserver(*user_, observer));
        return true;
    }
    // mutter gives the program's new window the keyboard and puts it over
    // the observer: a click at the corner brings the fullscreen observer
    // back over it, with the keyboard.
    void ProgramShown(WaylandObserver& observer) override {
        if (!user_) return;
        WaitUntil([&] { return !observer.HasKeyboardFocus(); }, Timeout::Normal);
        user_->MoveTo(1, 1);
        user_->Button(WaylandButton::Left, true);
        user_->Button(WaylandButton::Left, false);
        EXPECT_TRUE(user_->Sync());
        EXPECT_TRUE(WaitUntil([&] { return observer.HasKeyboardFocus(); }, Timeout::Normal));
        EXPECT_TRUE(WaitUntil([&] { return observer.HeldButtons() == 0; }, Timeout::Normal));
    }
    std::string Display() const override { return mutter_.Display(); }

  private:
    HeadlessMutter mutter_;
    std::unique_ptr<PortalInjector> user_;
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<Desktop>()> make;
};

class KilledRun : public ::testing::TestWithParam<Case> {};

TEST_P(KilledRun, LeavesNothingHeldOnTheClient) {
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    WaylandObserver observer;
    unsetenv("SWAYSOCK");
    std::unique_ptr<Desktop> desktop = GetParam().make();
    std::string reason;
    if (!desktop->Start(orrindel, observer, &reason))
        GTEST_SKIP() << "the compositor cannot start here: " << reason;
    if (HasFailure()) return;
    setenv("WAYLAND_DISPLAY", desktop->Display().c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("VELQUIN_BACKEND");

    // The run first leaves mutter's test the time to give the observer the
    // keyboard back, then waits ten minutes with both held.
    EventList events;
    events.Append({Move, int16_t(kAt.x()), int16_t(kAt.y()), 0, 8000});
    events.Append({LeftDown, int16_t(kAt.x()), int16_t(kAt.y()), 0, 20});
    events.Append({KeyDown, int16_t(kVkLShift), 0, 0, 600000});
    events.Append({KeyUp, int16_t(kVkLShift), 0, 0, 20});
    events.Append({LeftUp, int16_t(kAt.x()), int16_t(kAt.y()), 0, 20});
    const QString rec = orrindel.root() + "/held.orrk";
    ASSERT_TRUE(SaveRecordFile(rec, QString(), events));
    orrindel.ForwardErrors(true);
    QProcess* p = orrindel.Start({"<r 1> " + rec});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    desktop->ProgramShown(observer);
    ASSERT_TRUE(observer.WaitFor(
        [&](const auto&) { return observer.HeldKeys() == 1 && observer.HeldButtons() == 1; },
        Timeout::Program))
        << "held keys " << observer.HeldKeys() << ", buttons " << observer.HeldButtons() << " of "
        << observer.Events().size() << " events; the program "
        << (p->state() == QProcess::Running ? "runs" : "has ended") << "\n"
        << desktop->Log();
    const int keyboardLeaves = observer.KeyboardLeaves();
    const int pointerLeaves = observer.PointerLeaves();

    ASSERT_EQ(kill(pid_t(p->processId()), SIGKILL), 0);
    ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Normal)));
    const auto keyLetGo = [&] {
        return observer.HeldKeys() == 0 || observer.KeyboardLeaves() > keyboardLeaves;
    };
    const auto buttonLetGo = [&] {
        return observer.HeldButtons() == 0 || observer.PointerLeaves() > pointerLeaves;
    };
    observer.WaitFor([&](const auto&) { return keyLetGo() && buttonLetGo(); }, Timeout::Program);
    EXPECT_TRUE(keyLetGo()) << "Shift stays down";
    EXPECT_TRUE(buttonLetGo()) << "the left button stays down";
    // Which of the two a compositor does, for the log.
    if (keyLetGo() && buttonLetGo())
        std::cerr << "let go by "
                  << (observer.HeldKeys() + observer.HeldButtons() == 0 ? "releases" : "leaves")
                  << "\n";
}

std::string NameOf(const ::testing::TestParamInfo<Case>& p) {
    return p.param.name;
}

// mutter lets go of what the remote desktop session held when the program's
// session ends with its bus connection; on sway and KWin, whose keyboards let
// go of Shift but keep a dead client's button down, the program's watcher
// process lets go of the button.
INSTANTIATE_TEST_SUITE_P(
    Drivers, KilledRun,
    ::testing::Values(Case{"RemoteDesktopPortal", [] { return std::make_unique<MutterDesktop>(); }},
                      Case{"wlroots", [] { return std::make_unique<SwayDesktop>(); }},
                      Case{"KWinFakeInput", [] { return std::make_unique<KWinDesktop>(); }}),
    NameOf);

}  // namespace
