// The programs on GNOME as a user runs them: each real program on a headless
// mutter with PipeWire and the Wayland backend, injecting through the
// desktop portal's remote desktop (the tests' portal in front of mutter; it
// counts the times its dialog is shown). GNOME 43's portal has no global
// shortcuts, so the programs read their hotkeys from the keyboards (evdev):
// the LD_PRELOAD fake of /dev/input stands in for the kernel's devices, and
// a keyboard the test plugs in there presses the keys. What a program
// injects is seen by the tests' observer client, which covers the monitor
// and has the keyboard focus (a click of the test's own portal session
// gave it).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/record_file.h"
#include "platform/wayland/portal_injector.h"
#include "platform/wayland/portal_session.h"
#include "tests/support/fake_uinput_protocol.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_mutter.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_programs.h"

namespace {

// evdev key codes of the keyboard the test plugs in.
constexpr int kKeyLeftCtrl = 29, kKeyLeftAlt = 56, kKeyF1 = 59, kKeyF2 = 60, kKeyF3 = 61;
constexpr uint32_t kBtnLeft = 0x110;

#define STEP(...)                             \
    do {                                      \
        ASSERT_NO_FATAL_FAILURE(__VA_ARGS__); \
        if (IsSkipped()) return;              \
    } while (0)

class MutterPrograms : public ::testing::Test {
  protected:
    // mutter with its keyboard on layout, the observer focused by a click,
    // and the session's variables for the programs.
    void Begin(const std::string& layout) {
        std::string reason;
        if (!mutter_.Start(layout, &reason)) GTEST_SKIP() << "no headless mutter here: " << reason;
        ASSERT_TRUE(devices_.isValid());
        setenv("WAYLAND_DISPLAY", mutter_.Display().c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", mutter_.BusAddress().toUtf8().constData(), 1);
        for (const char* v :
             {"DISPLAY", "SWAYSOCK", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM", "VELQUIN_BACKEND"})
            unsetenv(v);
        // The test's own mouse: a session of its own, asked without a token.
        PortalStartOptions options;
        const PortalStartResult started = StartPortalSessionAndWait(mutter_.Bus(), options);
        ASSERT_EQ(started.outcome, PortalOutcome::Started) << started.message.toStdString();
        std::string error;
        user_ = PortalInjector::Connect(mutter_.Display().c_str(), "", &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(mutter_.Display(), &error, false)) << error;
        // The observer takes the keyboard when clicked.
        ASSERT_TRUE(WaitForThePointerOverTheObserver(*user_, observer_));
        STEP(FocusTheObserver());
        asksBefore_ = mutter_.Asks();
    }

    // A click at the corner gives the observer the keyboard; fullscreen
    // and focused, it is over every other window then.
    void FocusTheObserver() {
        user_->MoveTo(1, 1);
        user_->Button(WaylandButton::Left, true);
        user_->Button(WaylandButton::Left, false);
        ASSERT_TRUE(user_->Sync());
        ASSERT_TRUE(WaitUntil([&] { return observer_.HasKeyboardFocus(); }, Timeout::Normal));
        ASSERT_TRUE(WaitUntil([&] { return observer_.HeldButtons() == 0; }, Timeout::Normal));
        observer_.Clear();
    }

    // Starts the program with a keyboard plugged in (its hotkeys are read
    // from the keyboards there are) and waits for its window: mutter gives
    // a new window the keyboard and puts it over the observer, so the
    // observer takes it back.
    void StartWithItsWindow(ProgramUnderTest& program, const QStringList& args = {}) {
        UnplugKeyboards();
        PlugKeyboardPressing({});
        program.ForwardErrors(true);
        QProcess* p = program.Start(args);
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(WaitUntil([&] { return !observer_.HasKeyboardFocus(); }, Timeout::Program))
            << "the program's window never took the keyboard";
        STEP(FocusTheObserver());
    }

    void TearDown() override {
        user_.reset();
        ClosePortalSession();
    }

    // The dialogs the programs brought up.
    unsigned Asks() const { return mutter_.Asks() - asksBefore_; }

    // A copy of the program whose /dev/input is the test's folder.
    void UseTestKeyboards(ProgramUnderTest& program) {
        program.SetWrapper({"env", "LD_PRELOAD=" VELQUIN_FAKE_EVDEV,
                            QString(kFakeInputDirVar) + "=" + devices_.path()});
        program.ForwardErrors(true);
    }

    // Plugs in a keyboard that presses keys (evdev codes) in their order
    // and lets them go in the reverse one, as the program opens it (no keys:
    // one that types nothing).
    void PlugKeyboardPressing(std::vector<int> keys) {
        QByteArray evemu =
            "# EVEMU 1.3\n"
            "N: Test USB Keyboard\n"
            "I: 0003 04d9 1603 0110\n"
            "P: 00 00 00 00 00 00 00 00\n"
            "B: 00 03 00 00 00 00 00 00 00\n"
            "B: 01 fe ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n"
            "B: 01 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n";
        double t = 0;
        auto event = [&](int code, int value) {
            evemu += QStringLiteral("E: %1 0001 %2 %3\nE: %1 0000 0000 0000\n")
                         .arg(t, 0, 'f', 6)
                         .arg(code, 4, 16, QLatin1Char('0'))
                         .arg(value, 4, 16, QLatin1Char('0'))
                         .toLatin1();
            t += 0.03;
        };
        for (int k : keys) event(k, 1);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) event(*it, 0);
        // Written whole beside the folder, then moved in: the program sees
        // a device appear, never half of one.
        const QString name = QStringLiteral("event%1").arg(plugged_++);
        const QString part =
            devices_.path() + "/../" + QFileInfo(devices_.path()).fileName() + "-" + name;
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(evemu);
        f.close();
        ASSERT_TRUE(QDir().rename(part, devices_.path() + "/" + name));
    }

    // The keyboards go: the next program's start finds none.
    void UnplugKeyboards() {
        for (const QString& name : QDir(devices_.path()).entryList(QDir::Files))
            QFile::remove(devices_.path() + "/" + name);
    }

    // Ends the program as a logout does (mutter has no way for a test to
    // close another client's window), and waits for its end.
    void End(ProgramUnderTest& program) {
        QProcess* p = program.process();
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(program.Finished(TimeoutMs(Timeout::Program)));
    }

    // Waits until count() stays the same for a glance.
    bool QuietAfter(const std::function<size_t()>& count) {
        return WaitUntil(
            [&] {
                const size_t before = count();
                return !observer_.WaitFor([&](const auto&) { return count() > before; },
                                          Timeout::Glance);
            },
            Timeout::Program);
    }

    HeadlessMutter mutter_;
    QTemporaryDir devices_;
    int plugged_ = 0;
    std::unique_ptr<PortalInjector> user_;
    WaylandObserver observer_;
    unsigned asksBefore_ = 0;
};

// Fennick's 200 clicks 10 ms apart at a fixed point, started by Ctrl+F1: the
// first start asks the desktop once, before the run; the next copy starts
// by the kept token and asks nothing; all 400 button events land at the
// point and nothing stays held.
TEST_F(MutterPrograms, FennickClicksAtAFixedPointAskingTheDesktopOnce) {
    STEP(Begin("us"));
    // Both copies are the same user's, in the same home.
    ProgramUnderTest fennick(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    ASSERT_TRUE(fennick.Ok());
    ASSERT_TRUE(WriteProgramSettings(fennick, "Fennick",
                                     "[Option]\r\nClickCount=200\r\nInterval=10\r\n"
                                     "ClickPoint=1\r\nFixedX=900\r\nFixedY=600\r\n"
                                     "FixedMoveMouse=1\r\n"));
    UseTestKeyboards(fennick);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        STEP(StartWithItsWindow(fennick));
        PlugKeyboardPressing({kKeyLeftCtrl, kKeyF1});
        ASSERT_TRUE(observer_.WaitFor(
            [](const auto& ev) { return ObservedButtons(ev).size() >= 400; }, Timeout::Program))
            << ObservedButtons(observer_.Events()).size() << " button events";
        ASSERT_TRUE(WaitUntil([&] { return observer_.HeldButtons() == 0; }, Timeout::Normal));
        const std::vector<WaylandObservedEvent> clicks = ObservedButtons(observer_.Events());
        ASSERT_EQ(clicks.size(), 400u);
        ExpectClicksAt(clicks, kBtnLeft, 900, 600);
        EXPECT_EQ(observer_.HeldKeys(), 0);
        // The first start asked; the second came in by the token.
        EXPECT_EQ(Asks(), 1u);
        // The token is kept for the user alone.
        const QFileInfo token(fennick.config() + "/Velquin/Fennick/remote-desktop-token");
        ASSERT_TRUE(token.exists());
        EXPECT_EQ(token.permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFileDevice::Permissions());
        End(fennick);
    }
}

// Sapphel presses Shift+A every 100 ms on de, started by Ctrl+F1 and ended
// by Ctrl+F2: the client receives "A" each time, nothing is held after.
TEST_F(MutterPrograms, SapphelTypesShiftAIntoAClientOnDe) {
    STEP(Begin("de"));
    ProgramUnderTest sapphel(QStringLiteral(VELQUIN_PROGRAM_DIR "/sapphel"));
    ASSERT_TRUE(sapphel.Ok());
    ASSERT_TRUE(WriteProgramSettings(sapphel, "Sapphel",
                                     "[Option]\r\nKey=A\r\nShift=1\r\nPress=Delay\r\n"
                                     "Interval=100\r\nTimeUnit=ms\r\n"));
    UseTestKeyboards(sapphel);
    STEP(StartWithItsWindow(sapphel));
    PlugKeyboardPressing({kKeyLeftCtrl, kKeyF1});
    ASSERT_TRUE(observer_.WaitFor([&](const auto&) { return observer_.Typed().size() >= 5; },
                                  Timeout::Program))
        << "typed \"" << observer_.Typed() << "\"";
    PlugKeyboardPressing({kKeyLeftCtrl, kKeyF2});
    ASSERT_TRUE(QuietAfter([&] { return observer_.Typed().size(); }));
    const std::string typed = observer_.Typed();
    EXPECT_EQ(typed, std::string(typed.size(), 'A'));
    EXPECT_EQ(observer_.HeldKeys(), 0);
    EXPECT_EQ(Asks(), 1u);
    End(sapphel);
}

// Orrindel repeats a record of moves, clicks and typed text. The window's
// repeat (Alt+F3) asks once, and the record arrives as typed; the next
// command-line run comes in by the token, asking nothing; once the
// permission is withdrawn, and for a user who never gave it, a command-line
// run ends with status 9 and how to give it, instead of waiting for a
// dialog nobody answers.
class MutterOrrindel : public MutterPrograms, public ::testing::WithParamInterface<TypedText> {
  protected:
    struct Run {
        int status = -1;
        std::string errors;
    };
    // A command-line run of the record; a refusal must not wait for a
    // dialog, so a generous bound is put on each run's end. The user's
    // keyboard is there, as on any desktop (without, the run shows its stop
    // button, having no stop hotkey).
    Run CommandLine(ProgramUnderTest& orrindel, const QString& record) {
        UnplugKeyboards();
        PlugKeyboardPressing({});
        orrindel.ForwardErrors(false);
        QProcess* p = orrindel.Start({"<r 1> " + record});
        Run run;
        if (!p->waitForStarted(TimeoutMs(Timeout::Program)) ||
            !orrindel.Finished(TimeoutMs(Timeout::Long)))
            return run;
        run.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        run.errors = QString::fromLocal8Bit(p->readAllStandardError()).toStdString();
        return run;
    }
    void ExpectTyped(const TypedText& typed) {
        ASSERT_TRUE(observer_.WaitFor([&](const auto&) { return observer_.Typed() == typed.text; },
                                      Timeout::Program))
            << "typed \"" << observer_.Typed() << "\"";
        std::string why;
        EXPECT_TRUE(ClicksAsRecorded(observer_.Events(), &why)) << why;
        ASSERT_TRUE(
            WaitUntil([&] { return observer_.HeldKeys() == 0 && observer_.HeldButtons() == 0; },
                      Timeout::Normal));
    }
};

TEST_P(MutterOrrindel, RepeatsTheRecordAsTypedAskingOnceFromTheWindow) {
    const TypedText& typed = GetParam();
    STEP(Begin(typed.layout));
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    UseTestKeyboards(orrindel);
    // The only record in the records folder: the one the window repeats.
    ASSERT_TRUE(QDir().mkpath(orrindel.records()));
    const QString record = orrindel.records() + "/typed.orrk";
    ASSERT_TRUE(SaveRecordFile(record, QString(), TypedTextAndClicks(typed.keys)));

    STEP(StartWithItsWindow(orrindel));
    PlugKeyboardPressing({kKeyLeftAlt, kKeyF3});
    STEP(ExpectTyped(typed));
    EXPECT_EQ(Asks(), 1u);
    End(orrindel);

    observer_.Clear();
    Run byToken = CommandLine(orrindel, record);
    EXPECT_EQ(byToken.status, 0) << byToken.errors;
    STEP(ExpectTyped(typed));
    EXPECT_EQ(Asks(), 1u);

    // Withdrawn: the portal shows its dialog for the forgotten token and
    // nobody is there; or it fails the start outright.
    mutter_.Withdraw();
    mutter_.SetAnswer("nobody");
    for (bool reject : {false, true}) {
        SCOPED_TRACE(reject ? "token rejected" : "dialog shown");
        mutter_.RejectUnknownTokens(reject);
        observer_.Clear();
        Run withdrawn = CommandLine(orrindel, record);
        EXPECT_EQ(withdrawn.status, 9) << withdrawn.errors;
        EXPECT_NE(withdrawn.errors.find("Orrindel cannot repeat: the desktop's permission to "
                                        "control the keyboard and mouse was withdrawn"),
                  std::string::npos)
            << withdrawn.errors;
        EXPECT_TRUE(ObservedButtons(observer_.Events()).empty());
        EXPECT_TRUE(observer_.Typed().empty());
    }

    // Another user, who never started Orrindel from its window: nothing is
    // asked, nothing injected. (Last: the copy that shows a refusal's
    // notice maps a window, which takes the keyboard.)
    ProgramUnderTest other(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(other.Ok());
    UseTestKeyboards(other);
    const unsigned asks = Asks();
    observer_.Clear();
    Run never = CommandLine(other, record);
    EXPECT_EQ(never.status, 9) << never.errors;
    EXPECT_NE(never.errors.find("Orrindel cannot repeat: the desktop's permission to control "
                                "the keyboard and mouse was never given. Start Orrindel from "
                                "its window once and allow it"),
              std::string::npos)
        << never.errors;
    EXPECT_EQ(Asks(), asks);
    EXPECT_TRUE(ObservedButtons(observer_.Events()).empty());
    EXPECT_TRUE(observer_.Typed().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, MutterOrrindel, ::testing::Values(TypedOnUs(), TypedOnDe()),
                         [](const auto& p) { return std::string(p.param.layout); });

// Start with the desktop's no: the window's box (the programs' own test
// shows it), no click, and the program goes on.
TEST_F(MutterPrograms, FennicksStartRefusedByTheUserClicksNothing) {
    STEP(Begin("us"));
    mutter_.SetAnswer("refuse");
    ProgramUnderTest fennick(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    ASSERT_TRUE(fennick.Ok());
    ASSERT_TRUE(WriteProgramSettings(fennick, "Fennick",
                                     "[Option]\r\nClickCount=5\r\nInterval=10\r\n"
                                     "ClickPoint=1\r\nFixedX=900\r\nFixedY=600\r\n"));
    UseTestKeyboards(fennick);
    STEP(StartWithItsWindow(fennick));
    QProcess* p = fennick.process();
    PlugKeyboardPressing({kKeyLeftCtrl, kKeyF1});
    ASSERT_TRUE(WaitUntil([&] { return Asks() == 1; }, Timeout::Program));
    EXPECT_FALSE(observer_.WaitFor([](const auto& ev) { return !ObservedButtons(ev).empty(); },
                                   Timeout::Short));
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(fennick.config() + "/Velquin/Fennick/remote-desktop-token"));
    End(fennick);
}

// --check on GNOME: the driver chosen and each passed over, the permission
// as it stands (asking nothing: the dialog count stays), what works.
TEST_F(MutterPrograms, CheckTellsTheDriverAndThePermissionAskingNothing) {
    STEP(Begin("us"));
    ProgramUnderTest fennick(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    ASSERT_TRUE(fennick.Ok());
    // No keyboard to read, whatever this machine has: the hotkeys' line is
    // the desktop's.
    UseTestKeyboards(fennick);
    auto check = [&] {
        QProcess* p = fennick.Start({"--check"});
        EXPECT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        EXPECT_TRUE(fennick.Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(p->exitCode(), 0);
        return QString::fromLocal8Bit(p->readAllStandardOutput()).toStdString();
    };
    const std::string token =
        (fennick.config() + "/Velquin/Fennick/remote-desktop-token").toStdString();
    const std::string before = check();
    for (const std::string& line : {
             std::string("Wayland (GNOME) (in use)\n"
                         "  Driver: desktop portal's remote desktop\n"
                         "    wlroots virtual pointer and keyboard: no - no virtual pointer "
                         "(zwlr_virtual_pointer_manager_v1) and no virtual keyboard "
                         "(zwp_virtual_keyboard_manager_v1)\n"
                         "    KWin fake input: no - no fake input (org_kde_kwin_fake_input)\n"
                         "    desktop portal's remote desktop: chosen\n"),
             "  Permission: not given yet (no restore token in " + token + ")",
             std::string("  Repeating: yes - through the desktop portal's remote desktop "
                         "(RemoteDesktop 2, ScreenCast 4), once the desktop allows it\n"),
             std::string("  Hotkeys: no - GNOME gives programs no hotkeys: its desktop portal "
                         "has no global shortcuts (org.freedesktop.portal.GlobalShortcuts).\n"),
         })
        EXPECT_NE(before.find(line), std::string::npos) << line << "\nin:\n" << before;

    // The user allows Fennick once (its first run), then checks again.
    PortalStartOptions options;
    options.tokenFile = QString::fromStdString(token);
    ASSERT_EQ(StartPortalSessionAndWait(mutter_.Bus(), options).outcome, PortalOutcome::Started);
    ClosePortalSession();
    const unsigned asks = Asks();
    const std::string after = check();
    EXPECT_NE(after.find("  Permission: given before: the desktop's restore token is kept in " +
                         token + " (renewed "),
              std::string::npos)
        << after;
    EXPECT_EQ(Asks(), asks);
}

}  // namespace
