// The programs as a user runs them in a Wayland session: each real program
// on a headless sway with the Wayland backend, its windows native Wayland
// clients, its hotkeys sway bindings pressed on the user's keyboard (a
// virtual keyboard of the test's), and what it injects seen by the tests'
// observer client, which covers the output and holds the keyboard focus.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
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
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLControl = 0xA2;
constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkRMenu = 0xA5;  // AltGr
constexpr unsigned kVkF1 = 0x70;
constexpr unsigned kVkF2 = 0x71;
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;

std::vector<WaylandObservedEvent> Buttons(const std::vector<WaylandObservedEvent>& events) {
    std::vector<WaylandObservedEvent> out;
    for (const WaylandObservedEvent& e : events)
        if (e.kind == WaylandObservedEvent::Kind::Button) out.push_back(e);
    return out;
}

size_t Presses(const std::vector<WaylandObservedEvent>& events) {
    size_t n = 0;
    for (const WaylandObservedEvent& e : Buttons(events)) n += e.pressed;
    return n;
}

// Whether sway shows a window of the process pid (a view in its tree), and
// with focused, whether that window has the focus.
bool HasWindowOf(const std::string& ipcPath, qint64 pid, bool focused) {
    SwayIpc ipc;
    std::string error, tree;
    if (!ipc.Open(ipcPath, &error) || !ipc.Ask(4 /* GET_TREE */, "", &tree)) return false;
    std::function<bool(const QJsonObject&)> find = [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("pid")).toInteger() == pid &&
            (!focused || node.value(QStringLiteral("focused")).toBool()))
            return true;
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
                if (find(child.toObject())) return true;
        return false;
    };
    return find(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
}

class WaylandPrograms : public ::testing::Test {
  protected:
    // A sway with one output, the user's keyboard and mouse on layout, the
    // observer, and the session's variables for the program.
    void Begin(const std::string& layout) {
        std::string reason;
        if (!sway_.Start({"1280x800"}, &reason))
            GTEST_SKIP() << "no headless sway here: " << reason;
        std::string error;
        user_ = WaylandInjector::Connect(sway_.Display().c_str(), layout, &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(sway_.Display(), &error)) << error;
        // The user's keyboard types once: the seat's keymap is the layout's.
        Tap({kVkLControl});
        ASSERT_TRUE(
            observer_.WaitFor([](const auto& ev) { return ev.size() >= 2; }, Timeout::Normal));
        observer_.Clear();
        setenv("WAYLAND_DISPLAY", sway_.Display().c_str(), 1);
        setenv("SWAYSOCK", sway_.IpcSocket().c_str(), 1);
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
        const QString folder = program.config() + "/Velquin/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + "/conf.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }

    // Starts the program and waits for its window on sway: its hotkeys are
    // bound by then.
    void StartAndWaitForWindow(ProgramUnderTest& program, const QStringList& args = {}) {
        program.ForwardErrors(true);
        QProcess* p = program.Start(args);
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        const qint64 pid = p->processId();
        ASSERT_TRUE(WaitUntil([&] { return HasWindowOf(sway_.IpcSocket(), pid, false); },
                              Timeout::Program));
    }

    // Closes the program's windows as the user would, and waits for its end.
    void Close(ProgramUnderTest& program) {
        const qint64 pid = program.process()->processId();
        sway_.Message({"[pid=" + std::to_string(pid) + "]", "kill"});
        ASSERT_TRUE(program.Finished(TimeoutMs(Timeout::Program)));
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

    void RepeatTyped(const std::string& layout, const std::vector<struct TypedKey>& keys,
                     const std::string& text);

    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> user_;
    WaylandObserver observer_;
};

// Fennick, 200 clicks at 10 ms at a fixed point: 400 button events there,
// nothing held after; an endless run ends on Ctrl+F2.
TEST_F(WaylandPrograms, FennickClicksAtAFixedPointAndCtrlF2EndsAnEndlessRun) {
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
        [](const std::vector<WaylandObservedEvent>& ev) { return Buttons(ev).size() >= 400; },
        Timeout::Program));
    ASSERT_TRUE(WaitUntil([&] { return observer_.HeldButtons() == 0; }, Timeout::Normal));
    const std::vector<WaylandObservedEvent> clicks = Buttons(observer_.Events());
    ASSERT_EQ(clicks.size(), 400u);
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clicks[i].pressed, i % 2 == 0);
        EXPECT_EQ(clicks[i].code, kBtnLeft);
        EXPECT_EQ(clicks[i].x, 900);
        EXPECT_EQ(clicks[i].y, 600);
    }
    Close(fennick);

    observer_.Clear();
    ProgramUnderTest endless(QStringLiteral(VELQUIN_PROGRAM_DIR "/fennick"));
    WriteSettings(endless, "Fennick",
                  "[Option]\r\nClickCount=\r\nInterval=10\r\nMouse=2\r\nClickPoint=1\r\n"
                  "FixedX=1100\r\nFixedY=700\r\n");
    StartAndWaitForWindow(endless);
    Tap({kVkLControl, kVkF1});
    ASSERT_TRUE(
        observer_.WaitFor([](const auto& ev) { return Presses(ev) >= 7; }, Timeout::Program));
    Tap({kVkLControl, kVkF2});
    // Ended: a glance passes with no click, and none is held.
    ASSERT_TRUE(QuietAfter([&] { return Buttons(observer_.Events()).size(); }))
        << "clicks went on after Ctrl+F2";
    EXPECT_EQ(observer_.HeldButtons(), 0);
    const std::vector<WaylandObservedEvent> clicks2 = Buttons(observer_.Events());
    EXPECT_EQ(clicks2.size() % 2, 0u);
    for (const WaylandObservedEvent& e : clicks2) EXPECT_EQ(e.code, kBtnRight);
    EXPECT_EQ(observer_.HeldKeys(), 0);
    Close(endless);
}

// Sapphel presses Shift+A every 100 ms into the focused Wayland client on
// the de layout: the client receives "A" each time, and after Ctrl+F2
// nothing is held.
TEST_F(WaylandPrograms, SapphelTypesShiftAIntoAClientOnDe) {
    Begin("de");
    if (IsSkipped() || HasFatalFailure()) return;
    ProgramUnderTest sapphel(QStringLiteral(VELQUIN_PROGRAM_DIR "/sapphel"));
    ASSERT_TRUE(sapphel.Ok());
    WriteSettings(sapphel, "Sapphel",
                  "[Option]\r\nKey=A\r\nShift=1\r\nPress=Delay\r\nInterval=100\r\n"
                  "TimeUnit=ms\r\n");
    StartAndWaitForWindow(sapphel);
    // The client keeps the keyboard: sway leaves the focus on a fullscreen
    // window when another maps.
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
struct TypedKey {
    unsigned vk;
    bool down;
};

void WaylandPrograms::RepeatTyped(const std::string& layout, const std::vector<TypedKey>& keys,
                                  const std::string& text) {
    Begin(layout);
    if (IsSkipped() || HasFatalFailure()) return;
    EventList events;
    events.Append({Move, 300, 200, 0, 20});
    events.Append({LeftDown, 300, 200, 0, 20});
    events.Append({LeftUp, 300, 200, 0, 20});
    events.Append({Move, 640, 480, 0, 20});
    events.Append({RightDown, 640, 480, 0, 20});
    events.Append({RightUp, 640, 480, 0, 20});
    for (const TypedKey& k : keys)
        events.Append({uint16_t(k.down ? KeyDown : KeyUp), int16_t(k.vk), 0, 0, 20});
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    const QString rec = orrindel.root() + "/typed.orrk";
    ASSERT_TRUE(SaveRecordFile(rec, QString(), events));
    orrindel.ForwardErrors(true);
    QProcess* p = orrindel.Start({"<r 1> " + rec});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitCode(), 0);
    ASSERT_TRUE(
        observer_.WaitFor([&](const auto&) { return observer_.Typed() == text; }, Timeout::Normal))
        << "typed \"" << observer_.Typed() << "\"";
    const std::vector<WaylandObservedEvent> clicks = Buttons(observer_.Events());
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(QPoint(clicks[0].x, clicks[0].y), QPoint(300, 200));
    EXPECT_EQ(clicks[0].code, kBtnLeft);
    EXPECT_EQ(QPoint(clicks[2].x, clicks[2].y), QPoint(640, 480));
    EXPECT_EQ(clicks[2].code, kBtnRight);
    EXPECT_EQ(observer_.HeldKeys(), 0);
    EXPECT_EQ(observer_.HeldButtons(), 0);
}

TEST_F(WaylandPrograms, OrrindelRepeatsMovesClicksAndTextOnUs) {
    // H, i, Shift+2 ("@"), Shift+/ ("?").
    RepeatTyped("us",
                {{kVkLShift, true},
                 {'H', true},
                 {'H', false},
                 {kVkLShift, false},
                 {'I', true},
                 {'I', false},
                 {kVkLShift, true},
                 {'2', true},
                 {'2', false},
                 {kVkLShift, false},
                 {kVkLShift, true},
                 {0xBF, true},
                 {0xBF, false},
                 {kVkLShift, false}},
                "Hi@?");
}

TEST_F(WaylandPrograms, OrrindelRepeatsMovesClicksAndTextOnDe) {
    // H, i, AltGr+Q ("@"), AltGr+E ("€"), Shift+2 ("\"").
    RepeatTyped("de",
                {{kVkLShift, true},
                 {'H', true},
                 {'H', false},
                 {kVkLShift, false},
                 {'I', true},
                 {'I', false},
                 {kVkRMenu, true},
                 {'Q', true},
                 {'Q', false},
                 {kVkRMenu, false},
                 {kVkRMenu, true},
                 {'E', true},
                 {'E', false},
                 {kVkRMenu, false},
                 {kVkLShift, true},
                 {'2', true},
                 {'2', false},
                 {kVkLShift, false}},
                "Hi@\u20ac\"");
}

}  // namespace
