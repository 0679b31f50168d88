// The programs as a user runs them in a Wayland session: each real program
// with the Wayland backend on a headless sway and on KWin (kwin_wayland
// --virtual, the programs' desktop entries installed as the install writes
// them), its windows native Wayland clients, its hotkeys pressed on the
// user's keyboard (a virtual keyboard of the test's; KWin's fake input on
// KWin) and taken by the desktop (sway's bindings, KDE's global shortcuts),
// and what it injects seen by the tests' observer client, which covers the
// output and holds the keyboard focus.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/record_file.h"
#include "platform/wayland/kwin_injector.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_hotkeys.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_kwin.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_programs.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLControl = 0xA2;
constexpr unsigned kVkF1 = 0x70;
constexpr unsigned kVkF2 = 0x71;
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;

// A desktop the programs run on, and what the test does there as the user.
class TestDesktop {
  public:
    virtual ~TestDesktop() = default;
    // Starts the compositor, its keyboard on layout; false with *reason
    // when it cannot run here.
    virtual bool Start(const std::string& layout, std::string* reason) = 0;
    virtual const std::string& Display() const = 0;
    // The user's keyboard and mouse.
    virtual std::unique_ptr<WaylandInputDriver> User(const std::string& layout,
                                                     std::string* error) = 0;
    // The session's variables for the programs started from now on.
    virtual void SetSessionVariables() = 0;
    // Whether the program (its executable's name) started as pid has its
    // window up and its hotkeys taken.
    virtual bool Ready(const std::string& program, qint64 pid) = 0;
    // Closes the windows of pid as the user would.
    virtual void Close(qint64 pid) = 0;
    // The compositor's log, for a failing test's message.
    virtual std::string Log() const { return {}; }
};

// Whether sway shows a window of the process pid (a view in its tree).
bool HasWindowOf(const std::string& ipcPath, qint64 pid) {
    SwayIpc ipc;
    std::string error, tree;
    if (!ipc.Open(ipcPath, &error) || !ipc.Ask(4 /* GET_TREE */, "", &tree)) return false;
    std::function<bool(const QJsonObject&)> find = [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("pid")).toInteger() == pid) return true;
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
                if (find(child.toObject())) return true;
        return false;
    };
    return find(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
}

// sway with one output; a program's hotkeys are bound once its window is
// up.
class SwayDesktop final : public TestDesktop {
  public:
    bool Start(const std::string&, std::string* reason) override {
        return sway_.Start({"1280x800"}, reason);
    }
    const std::string& Display() const override { return sway_.Display(); }
    std::unique_ptr<WaylandInputDriver> User(const std::string& layout,
                                             std::string* error) override {
        return WaylandInjector::Connect(sway_.Display().c_str(), layout, error);
    }
    void SetSessionVariables() override {
        setenv("SWAYSOCK", sway_.IpcSocket().c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool Ready(const std::string&, qint64 pid) override {
        return HasWindowOf(sway_.IpcSocket(), pid);
    }
    void Close(qint64 pid) override {
        sway_.Message({"[pid=" + std::to_string(pid) + "]", "kill"});
    }

  private:
    HeadlessSway sway_;
};

// KWin with KDE's global shortcuts on a session bus of its own. The
// programs' entries grant them KWin's fake input, and this test's entry
// grants it to the user's keyboard and mouse. The user has given up KWin's
// Ctrl+F1 and Ctrl+F2 (its desktop switching) and Alt+F3 (its window menu)
// in KDE's shortcut settings, for the programs' hotkeys: a refused hotkey's
// message is a new window, which KWin gives the focus, also in the middle
// of a replay's typing.
class KWinDesktop final : public TestDesktop {
  public:
    bool Start(const std::string& layout, std::string* reason) override {
        HeadlessKWin::Options options;
        options.layout = layout;
        options.globalShortcuts = true;
        options.entries = {
            {"velquin-kwin-test.desktop",
             HeadlessKWin::FakeInputEntry("Velquin test", HeadlessKWin::OwnExecutable())}};
        for (const char* program : {"orrindel", "fennick", "sapphel"}) {
            const std::string entry = HeadlessKWin::InstalledEntry(
                program,
                QFileInfo(QStringLiteral(VELQUIN_PROGRAM_DIR)).canonicalFilePath().toStdString());
            if (entry.empty()) {
                *reason = std::string("no desktop entry could be made for ") + program;
                return false;
            }
            options.entries.push_back({std::string(program) + ".desktop", entry});
        }
        options.config = {{"kglobalshortcutsrc",
                           "[kwin]\n"
                           "Switch to Desktop 1=none,Ctrl+F1,Switch to Desktop 1\n"
                           "Switch to Desktop 2=none,Ctrl+F2,Switch to Desktop 2\n"
                           "Window Operations Menu=none,Alt+F3,Window Operations Menu\n"}};
        if (!kwin_.Start(options, reason)) return false;
        bus_ = QDBusConnection::connectToBus(QString::fromStdString(kwin_.BusAddress()),
                                             QStringLiteral("velquin-programs-test"));
        return true;
    }
    ~KWinDesktop() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("velquin-programs-test"));
    }
    const std::string& Display() const override { return kwin_.Display(); }
    std::unique_ptr<WaylandInputDriver> User(const std::string& layout,
                                             std::string* error) override {
        return KWinInjector::Connect(kwin_.Display().c_str(), layout, error);
    }
    void SetSessionVariables() override {
        setenv("DBUS_SESSION_BUS_ADDRESS", kwin_.BusAddress().c_str(), 1);
        unsetenv("SWAYSOCK");
    }
    // The program's window is up, and the global shortcuts service has
    // given it Ctrl+F1 and Ctrl+F2.
    bool Ready(const std::string& program, qint64 pid) override {
        if (!kwin_.HasWindowOf(pid)) return false;
        for (int key : {0x04000000 | 0x01000030, 0x04000000 | 0x01000031}) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("action"));
            ask << key;
            const QDBusReply<QStringList> holder = bus_.call(ask);
            if (!holder.isValid() || holder.value().value(0) != QString::fromStdString(program))
                return false;
        }
        return true;
    }
    void Close(qint64 pid) override {
        kwin_.RunScript("for (const w of workspace.clientList()) if (w.pid === " +
                        std::to_string(pid) + ") w.closeWindow();");
    }

    std::string Log() const override { return kwin_.Log(); }

  private:
    HeadlessKWin kwin_;
    QDBusConnection bus_{QString()};
};

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "programs_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Each case runs on sway and on KWin.
class WaylandPrograms : public ::testing::TestWithParam<std::string> {
  protected:
    // The desktop with one output, the user's keyboard and mouse on layout,
    // the observer, and the session's variables for the program.
    void Begin(const std::string& layout) {
        App();
        if (GetParam() == "kwin")
            desktop_ = std::make_unique<KWinDesktop>();
        else
            desktop_ = std::make_unique<SwayDesktop>();
        std::string reason;
        if (!desktop_->Start(layout, &reason))
            GTEST_SKIP() << "no headless " << GetParam() << " here: " << reason;
        std::string error;
        user_ = desktop_->User(layout, &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(desktop_->Display(), &error)) << error;
        // The user's keyboard types once: the seat's keymap is the layout's.
        Tap({kVkLControl});
        ASSERT_TRUE(
            observer_.WaitFor([](const auto& ev) { return ev.size() >= 2; }, Timeout::Normal));
        observer_.Clear();
        setenv("WAYLAND_DISPLAY", desktop_->Display().c_str(), 1);
        desktop_->SetSessionVariables();
        unsetenv("DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("VELQUIN_BACKEND");
    }

    void Tap(std::vector<unsigned> keys) {
        for (unsigned vk : keys) ASSERT_TRUE(user_->Key(vk, true));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) ASSERT_TRUE(user_->Key(*it, false));
        ASSERT_TRUE(user_->Sync());
    }

    void WriteSettings(ProgramUnderTest& program, const QString& name, const QByteArray& ini) {
        ASSERT_TRUE(WriteProgramSettings(program, name, ini));
    }

    // Starts the program and waits for its window, with its hotkeys taken.
    void StartAndWaitForWindow(ProgramUnderTest& program, const QStringList& args = {}) {
        program.ForwardErrors(true);
        QProcess* p = program.Start(args);
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        const qint64 pid = p->processId();
        const std::string name = QFileInfo(program.program()).fileName().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return desktop_->Ready(name, pid); }, Timeout::Program))
            << desktop_->Log();
    }

    // Closes the program's windows as the user would, and waits for its end.
    void Close(ProgramUnderTest& program) {
        desktop_->Close(program.process()->processId());
        ASSERT_TRUE(program.Finished(TimeoutMs(Timeout::Program))) << desktop_->Log();
        EXPECT_EQ(program.process()->exitCode(), 0);
    }

    // Waits until count() stays the same for a glance; false when it still
    // grows as a program's time runs out.
    bool QuietAfter(const std::function<size_t()>& count) {
        return WaitUntil(
            [&] {
                const size_t before = count();
                return !observer_.WaitFor([&](const auto&) { return count() > before; },
                                          Timeout::Glance);
            },
            Timeout::Program);
    }

    void RepeatTyped(const TypedText& typed);

    std::unique_ptr<TestDesktop> desktop_;
    std::unique_ptr<WaylandInputDriver> user_;
    WaylandObserver observer_;
};

// Fennick, 200 clicks at 10 ms at a fixed point: 400 button events there,
// nothing held after; an endless run ends on Ctrl+F2.
TEST_P(WaylandPrograms, FennickClicksAtAFixedPointAndCtrlF2EndsAnEndlessRun) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    ProgramUnderTest fennick(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    ASSERT_TRUE(fennick.Ok());
    WriteSettings(fennick, "Fennick",
                  "[Option]\r\nClickCount=200\r\nInterval=10\r\nClickPoint=1\r\n"
                  "FixedX=900\r\nFixedY=600\r\nFixedMoveMouse=1\r\n");
    StartAndWaitForWindow(fennick);
    Tap({kVkLControl, kVkF1});
    ASSERT_TRUE(observer_.WaitFor(
        [](const std::vector<WaylandObservedEvent>& ev) {
            return ObservedButtons(ev).size() >= 400;
        },
        Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return observer_.HeldButtons() == 0; }, Timeout::Normal));
    const std::vector<WaylandObservedEvent> clicks = ObservedButtons(observer_.Events());
    ASSERT_EQ(clicks.size(), 400u);
    ExpectClicksAt(clicks, kBtnLeft, 900, 600);
    Close(fennick);

    observer_.Clear();
    ProgramUnderTest endless(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    WriteSettings(endless, "Fennick",
                  "[Option]\r\nClickCount=\r\nInterval=10\r\nMouse=2\r\nClickPoint=1\r\n"
                  "FixedX=1100\r\nFixedY=700\r\n");
    StartAndWaitForWindow(endless);
    Tap({kVkLControl, kVkF1});
    ASSERT_TRUE(observer_.WaitFor([](const auto& ev) { return ObservedPresses(ev) >= 7; },
                                  Timeout::Program));
    Tap({kVkLControl, kVkF2});
    // Ended: a glance passes with no click, and none is held.
    ASSERT_TRUE(QuietAfter([&] { return ObservedButtons(observer_.Events()).size(); }))
        << "clicks went on after Ctrl+F2";
    EXPECT_EQ(observer_.HeldButtons(), 0);
    const std::vector<WaylandObservedEvent> clicks2 = ObservedButtons(observer_.Events());
    EXPECT_EQ(clicks2.size() % 2, 0u);
    for (const WaylandObservedEvent& e : clicks2) EXPECT_EQ(e.code, kBtnRight);
    EXPECT_EQ(observer_.HeldKeys(), 0);
    Close(endless);
}

// Sapphel presses Shift+A every 100 ms into the focused Wayland client on
// the de layout: the client receives "A" each time, and after Ctrl+F2
// nothing is held.
TEST_P(WaylandPrograms, SapphelTypesShiftAIntoAClientOnDe) {
    Begin("de");
    if (IsSkipped() || HasFatalFailure()) return;
    ProgramUnderTest sapphel(QStringLiteral(VELQUIN_PROGRAM_DIR "/sapphel"));
    ASSERT_TRUE(sapphel.Ok());
    WriteSettings(sapphel, "Sapphel",
                  "[Option]\r\nKey=A\r\nShift=1\r\nPress=Delay\r\nInterval=100\r\n"
                  "TimeUnit=ms\r\n");
    StartAndWaitForWindow(sapphel);
    // The user clicks into the client to type into, away from Sapphel's
    // window (KWin gives a new window the focus; sway leaves it on a
    // fullscreen one).
    user_->MoveTo(20, 20);
    user_->Button(WaylandButton::Left, true);
    user_->Button(WaylandButton::Left, false);
    ASSERT_TRUE(user_->Sync());
    ASSERT_TRUE(observer_.WaitFor([](const auto& ev) { return ObservedButtons(ev).size() >= 2; },
                                  Timeout::Normal));
    Tap({kVkLControl, kVkF1});
    ASSERT_TRUE(observer_.WaitFor([&](const auto&) { return observer_.Typed().size() >= 5; },
                                  Timeout::Program))
        << "typed \"" << observer_.Typed() << "\"";
    Tap({kVkLControl, kVkF2});
    ASSERT_TRUE(QuietAfter([&] { return observer_.Typed().size(); }));
    const std::string typed = observer_.Typed();
    EXPECT_GE(typed.size(), 5u);
    EXPECT_EQ(typed, std::string(typed.size(), 'A'));
    EXPECT_EQ(observer_.HeldKeys(), 0);
    Close(sapphel);
}

// Orrindel repeats a record of moves, clicks and typed text with Shift and
// AltGr on us and de: the client receives the same characters, the clicks
// at the same points.
void WaylandPrograms::RepeatTyped(const TypedText& typed) {
    Begin(typed.layout);
    if (IsSkipped() || HasFatalFailure()) return;
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    const QString rec = orrindel.root() + "/typed.orrk";
    ASSERT_TRUE(SaveRecordFile(rec, QString(), TypedTextAndClicks(typed.keys)));
    orrindel.ForwardErrors(true);
    QProcess* p = orrindel.Start({"<r 1> " + rec});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitCode(), 0);
    ASSERT_TRUE(observer_.WaitFor([&](const auto&) { return observer_.Typed() == typed.text; },
                                  Timeout::Normal))
        << "typed \"" << observer_.Typed() << "\"";
    std::string why;
    EXPECT_TRUE(ClicksAsRecorded(observer_.Events(), &why)) << why;
    EXPECT_EQ(observer_.HeldKeys(), 0);
    EXPECT_EQ(observer_.HeldButtons(), 0);
}

TEST_P(WaylandPrograms, OrrindelRepeatsMovesClicksAndTextOnUs) {
    RepeatTyped(TypedOnUs());
}

TEST_P(WaylandPrograms, OrrindelRepeatsMovesClicksAndTextOnDe) {
    RepeatTyped(TypedOnDe());
}

// --check on the desktop names the way each ability goes there: the driver
// chosen for repeating, the desktop's own hotkeys, and whether the pointer's
// place can be read.
TEST_P(WaylandPrograms, CheckNamesTheDriverAndTheHotkeysOfThisDesktop) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    const bool kwin = GetParam() == "kwin";
    const WaylandDriverKind& driver = WaylandDriverKinds()[kwin ? 1 : 0];
    const WaylandHotkeyKind& hotkeys = WaylandHotkeyKinds()[kwin ? 1 : 0];
    ASSERT_EQ(std::string(driver.name),
              kwin ? "KWin fake input" : "wlroots virtual pointer and keyboard");
    ASSERT_EQ(std::string(hotkeys.name), kwin ? "KDE's global shortcuts" : "sway's IPC");
    ProgramUnderTest fennick(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    ASSERT_TRUE(fennick.Ok());
    QProcess* p = fennick.Start({"--check"});
    ASSERT_TRUE(fennick.Finished(TimeoutMs(Timeout::Program)));
    const std::string report = p->readAllStandardOutput().toStdString();
    EXPECT_EQ(p->exitCode(), 0) << report;
    EXPECT_NE(report.find("Repeating: yes - through the " + std::string(driver.name)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Hotkeys: yes - " + std::string(hotkeys.how)), std::string::npos)
        << report;
    // KWin runs a script of the program's that tells the pointer's place.
    EXPECT_NE(report.find(kwin ? "Reading the pointer: yes" : "Reading the pointer: no"),
              std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandPrograms, ::testing::Values("sway", "kwin"),
                         [](const auto& desktop) { return desktop.param; });

}  // namespace
