// Recording and repeating on a Wayland desktop through the seat's input
// devices, with the real Orrindel on a headless sway. This machine's kernel
// has no evdev or uinput devices: the LD_PRELOAD fake of tests/fake_evdev
// plays the evemu streams of tests/evdev as /dev/input and hands what is
// written to /dev/uinput to the fake kernel of support/fake_uinput_kernel.h.
// The fake lives in Orrindel's process only, so sway itself never sees the
// fake devices: what Orrindel repeats reaches the observer client through
// the wlroots driver, and what it writes to uinput reaches the fake kernel
// alone.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/record/record_file.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/evdev_streams.h"
#include "tests/support/evemu_file.h"
#include "tests/support/fake_uinput_kernel.h"
#include "tests/support/fake_uinput_protocol.h"
#include "tests/support/program_under_test.h"
#include "tests/support/uinput_log.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

namespace {

constexpr unsigned kVkLShift = 0xA0;
constexpr unsigned kVkLMenu = 0xA4;  // Alt
constexpr unsigned kVkF1 = 0x70;
constexpr unsigned kVkF2 = 0x71;
constexpr unsigned kVkF3 = 0x72;
constexpr unsigned kVkReturn = 0x0D;
constexpr uint32_t kBtnLeft = 0x110;
constexpr uint32_t kBtnRight = 0x111;
// Where recording puts the pointer: the middle of the 1280x800 output.
const QPoint kStart(639, 399);

QString Stream(const std::string& name) {
    return QString(VELQUIN_EVDEV_STREAMS) + "/" + QString::fromStdString(name);
}

// The windows sway shows of the process pid: title and whether focused.
std::vector<std::pair<std::string, bool>> WindowsOf(const std::string& ipcPath, qint64 pid) {
    std::vector<std::pair<std::string, bool>> out;
    SwayIpc ipc;
    std::string error, tree;
    if (!ipc.Open(ipcPath, &error) || !ipc.Ask(4 /* GET_TREE */, "", &tree)) return out;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("pid")).toInteger() == pid)
            out.emplace_back(node.value(QStringLiteral("name")).toString().toStdString(),
                             node.value(QStringLiteral("focused")).toBool());
        for (const char* key : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
    return out;
}

bool ShowsWindow(const std::string& ipcPath, qint64 pid, const std::string& title, bool focused) {
    for (const auto& [name, isFocused] : WindowsOf(ipcPath, pid))
        if (name == title && (!focused || isFocused)) return true;
    return false;
}

std::vector<WaylandObservedEvent> Presses(const std::vector<WaylandObservedEvent>& events) {
    std::vector<WaylandObservedEvent> out;
    for (const WaylandObservedEvent& e : events)
        if (e.kind == WaylandObservedEvent::Kind::Button && e.pressed) out.push_back(e);
    return out;
}

class WaylandEvdev : public ::testing::Test {
  protected:
    // A sway with one output, the user's keyboard on layout (sway's bindings
    // are pressed on it), the observer, and the session's variables.
    void Begin(const std::string& layout) {
        std::string reason;
        if (!sway_.Start({"1280x800"}, &reason))
            GTEST_SKIP() << "no headless sway here: " << reason;
        ASSERT_TRUE(devices_.isValid());
        std::string error;
        user_ = WaylandInjector::Connect(sway_.Display().c_str(), layout, &error);
        ASSERT_TRUE(user_) << error;
        ASSERT_TRUE(observer_.Start(sway_.Display(), &error)) << error;
        setenv("WAYLAND_DISPLAY", sway_.Display().c_str(), 1);
        setenv("SWAYSOCK", sway_.IpcSocket().c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("VELQUIN_BACKEND");
        unsetenv("VELQUIN_INJECTION");
        unsetenv("XDG_CURRENT_DESKTOP");
    }

    void Tap(std::vector<unsigned> keys) {
        for (unsigned vk : keys) ASSERT_TRUE(user_->Key(vk, true));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) ASSERT_TRUE(user_->Key(*it, false));
        ASSERT_TRUE(user_->Sync());
    }

    // Orrindel with the fake devices in its process; extra: more of its
    // environment.
    void WithFakeDevices(ProgramUnderTest& program, const QStringList& extra) {
        QStringList wrapper = {"env", "LD_PRELOAD=" VELQUIN_FAKE_EVDEV,
                               QString(kFakeInputDirVar) + "=" + devices_.path()};
        program.SetWrapper(wrapper + extra);
        program.ForwardErrors(true);
    }

    // Records the streams of layout with the real Orrindel, started and
    // stopped by its hotkeys (sway bindings) and saved under the proposed
    // name as the user would; the record's path.
    QString RecordTheStreams(const std::string& layout, ProgramUnderTest& orrindel);

    HeadlessSway sway_;
    std::unique_ptr<WaylandInjector> user_;
    WaylandObserver observer_;
    QTemporaryDir devices_;
};

QString WaylandEvdev::RecordTheStreams(const std::string& layout, ProgramUnderTest& orrindel) {
    auto fail = [](const char* why) {
        ADD_FAILURE() << why;
        return QString();
    };
    if (!QFile::copy(Stream("mouse.evemu"), devices_.path() + "/event0") ||
        !QFile::copy(Stream(layout + "-keyboard.evemu"), devices_.path() + "/event1"))
        return fail("the streams cannot be copied");
    // Keys are read with the compositor's key map (the user's keyboard's),
    // not the session's names, which here name the other layout.
    WithFakeDevices(orrindel, {QString("XKB_DEFAULT_LAYOUT=") + (layout == "us" ? "de" : "us")});
    QProcess* p = orrindel.Start();
    if (!p->waitForStarted(TimeoutMs(Timeout::Program))) return fail("Orrindel did not start");
    const qint64 pid = p->processId();
    if (!WaitUntil([&] { return !WindowsOf(sway_.IpcSocket(), pid).empty(); }, Timeout::Program))
        return fail("no window of Orrindel's");

    // Alt+F1 starts recording, which puts the pointer at its start point.
    // The window shows before its hotkeys are bound: pressed again, as a
    // user would, until recording starts.
    auto atStart = [](const std::vector<WaylandObservedEvent>& ev) {
        for (const WaylandObservedEvent& e : ev)
            if (e.kind == WaylandObservedEvent::Kind::Motion && QPoint(e.x, e.y) == kStart)
                return true;
        return false;
    };
    if (!WaitUntil(
            [&] {
                Tap({kVkLMenu, kVkF1});
                return observer_.WaitFor(atStart, Timeout::Short);
            },
            Timeout::Program))
        return fail("recording never put the pointer at its start point");
    // The streams start 0.2 s after the devices are opened and last 1 s.
    QThread::msleep(2500);
    Tap({kVkLShift, kVkF2});

    // The save dialog: focused as a click on it would, then Enter.
    const std::string save = "Save Record";
    if (!WaitUntil([&] { return ShowsWindow(sway_.IpcSocket(), pid, save, false); },
                   Timeout::Program))
        return fail("no save dialog");
    const std::string criteria = "[pid=" + std::to_string(pid) + " title=\"" + save + "\"]";
    if (!WaitUntil(
            [&] {
                if (ShowsWindow(sway_.IpcSocket(), pid, save, true)) return true;
                sway_.Message({criteria, "focus"});
                return false;
            },
            Timeout::Program))
        return fail("the save dialog never had the focus");
    Tap({kVkReturn});
    QString added;
    WaitUntil(
        [&] {
            const QStringList files = QDir(orrindel.records()).entryList({"*.orrk"}, QDir::Files);
            if (!files.isEmpty()) added = orrindel.records() + "/" + files.first();
            return !added.isEmpty();
        },
        Timeout::Program);
    if (added.isEmpty()) return fail("nothing saved");
    sway_.Message({"[pid=" + std::to_string(pid) + "]", "kill"});
    if (!orrindel.Finished(TimeoutMs(Timeout::Program))) return fail("Orrindel did not end");
    return added;
}

// Typing and clicks on us and de recorded from the fake devices: the record
// holds the streams' kinds, virtual keys (ü on de as on X11), points from
// the start point (no press is anchored again: Wayland tells no position)
// and their time stamps' gaps within 1 ms. Repeated through the wlroots
// driver, the client receives what was typed and the clicks at their points.
class WaylandEvdevRecording : public WaylandEvdev {
  public:
    void Run(const std::string& layout, const std::string& typed) {
        Begin(layout);
        if (IsSkipped() || HasFatalFailure()) return;
        ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
        ASSERT_TRUE(orrindel.Ok());
        ASSERT_TRUE(QDir().mkpath(orrindel.records()));
        const QString path = RecordTheStreams(layout, orrindel);
        ASSERT_FALSE(path.isEmpty());
        EventList events;
        QString description, error;
        ASSERT_TRUE(LoadRecordFile(path, events, description, error)) << error.toStdString();
        const std::vector<ExpectedHookEvent> want = ExpectedEvdevStreamFrom(layout, kStart);
        ASSERT_EQ(CompareRecordWithStream(events, want, 1), "");

        // Repeated by a command-line run without the fake devices.
        // The observer covers the output again (focusing the save dialog
        // took it out of full screen), above the repeat's stop window.
        ASSERT_EQ(sway_.Message({"[title=\"velquin observer\"]", "fullscreen", "enable"}), 0);
        ASSERT_EQ(sway_.Message({"[title=\"velquin observer\"]", "focus"}), 0);
        observer_.Clear();
        ProgramUnderTest repeat(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
        repeat.ForwardErrors(true);
        QProcess* p = repeat.Start({"<r 1> " + path});
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(repeat.Finished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(p->exitCode(), 0);
        ASSERT_TRUE(observer_.WaitFor([&](const auto&) { return observer_.Typed() == typed; },
                                      Timeout::Normal))
            << "typed \"" << observer_.Typed() << "\"";
        std::vector<std::pair<uint32_t, QPoint>> clicks;
        for (const WaylandObservedEvent& e : Presses(observer_.Events()))
            clicks.emplace_back(e.code, QPoint(e.x, e.y));
        std::vector<std::pair<uint32_t, QPoint>> wanted;
        for (const ExpectedHookEvent& e : want) {
            if (e.mouse && e.message == MouseMessage::LeftDown)
                wanted.emplace_back(kBtnLeft, QPoint(e.x, e.y));
            if (e.mouse && e.message == MouseMessage::RightDown)
                wanted.emplace_back(kBtnRight, QPoint(e.x, e.y));
        }
        EXPECT_EQ(clicks, wanted);
        EXPECT_EQ(observer_.HeldKeys(), 0);
        EXPECT_EQ(observer_.HeldButtons(), 0);
    }
};

TEST_F(WaylandEvdevRecording, TypingAndClicksOnUsRecordAndRepeatIntoAClient) {
    Run("us", "Hiqy");
}

TEST_F(WaylandEvdevRecording, TypingAndClicksOnDeRecordAndRepeatIntoAClient) {
    Run("de", "H\u00fc@z");
}

// The uinput driver, asked for (VELQUIN_INJECTION=uinput), with the engine's
// real player: a command-line repeat of the streams' record (as the tests
// above record it) writes the streams' keys, buttons and wheel, the
// record's points in the pointer's absolute range across the layout, at the
// record's gaps. The fake kernel stamps each write as the kernel does; a
// shared machine may wake a sleep late now and then, so the typical gap is
// held to 1 ms and the worst is shown.
TEST_F(WaylandEvdev, ARecordRepeatedThroughUinputWritesTheSameEventsAtItsGaps) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    FakeUinputKernel kernel(devices_.path().toStdString());
    const std::vector<ExpectedHookEvent> want = ExpectedEvdevStreamFrom("us", kStart);
    const EventList record = RecordOfStream(want);
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    const QString path = orrindel.root() + "/streams.orrk";
    ASSERT_TRUE(SaveRecordFile(path, QString(), record));
    WithFakeDevices(orrindel, {"VELQUIN_INJECTION=uinput"});
    QProcess* p = orrindel.Start({"<r 1> " + path});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Program)));
    EXPECT_EQ(p->exitCode(), 0);
    // The player's devices are destroyed as the run ends; another thread's
    // (the end's release of the modifiers) go with the process. None holds
    // anything.
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            for (const FakeUinputDevice& one : d)
                if (!one.closed) return false;
            return d.size() >= 2;
        },
        TimeoutMs(Timeout::Normal)));
    const std::vector<FakeUinputDevice> devices = kernel.Devices();
    for (const FakeUinputDevice& d : devices) {
        EXPECT_TRUE(d.created && d.held.empty() && d.heldAtClose.empty()) << d.name;
    }
    UinputLog log;
    std::string error;
    ASSERT_TRUE(ReadUinputLog(devices, &log, &error)) << error;
    EXPECT_TRUE(log.keyboard->destroyed && log.pointer->destroyed);
    EXPECT_EQ(log.pointer->axes.at(ABS_X).maximum, 1279);
    EXPECT_EQ(log.pointer->axes.at(ABS_Y).maximum, 799);

    EvemuDevice mouse, typed;
    ASSERT_TRUE(ReadEvemuFile(Stream("mouse.evemu").toStdString(), &mouse, &error));
    ASSERT_TRUE(ReadEvemuFile(Stream("us-keyboard.evemu").toStdString(), &typed, &error));
    EXPECT_EQ(DescribeEvents(log.keys), DescribeEvents(KeysOfStream(typed)));
    EXPECT_EQ(DescribeEvents(log.buttons), DescribeEvents(KeysOfStream(mouse)));
    std::vector<QPoint> points, wanted;
    for (const QPoint& q : log.points)
        if (points.empty() || points.back() != q) points.push_back(q);
    for (const ExpectedHookEvent& e : want)
        if (e.mouse && (wanted.empty() || wanted.back() != QPoint(e.x, e.y)))
            wanted.emplace_back(e.x, e.y);
    EXPECT_EQ(points, wanted);

    // One event a program would see per record event.
    std::vector<int64_t> offsets;
    int64_t at = 0;
    for (int i = 0; i < record.Count(); ++i) {
        offsets.push_back(at);
        at += record[i].delay;
    }
    ASSERT_EQ(log.eventStampsNs.size(), offsets.size());
    const std::vector<double> errors = GapErrorsMs(log.eventStampsNs, offsets);
    std::printf("gap error over %zu events: median %.3f ms, worst %.3f ms\n", errors.size(),
                errors[errors.size() / 2], errors.back());
    EXPECT_LE(errors[errors.size() / 2], 1.0);
}

// A repeat killed while it holds Shift and the left button: the kernel
// destroys the devices with the process's files and lets go of both.
TEST_F(WaylandEvdev, ARepeatKilledThroughUinputLeavesNothingHeld) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    FakeUinputKernel kernel(devices_.path().toStdString());
    EventList record;
    record.Append({KeyDown, int16_t(kVkLShift), 0, 0, 20});
    record.Append({LeftDown, 300, 200, 0, 60000});
    record.Append({LeftUp, 300, 200, 0, 20});
    record.Append({KeyUp, int16_t(kVkLShift), 0, 0, 0});
    ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
    ASSERT_TRUE(orrindel.Ok());
    const QString path = orrindel.root() + "/held.orrk";
    ASSERT_TRUE(SaveRecordFile(path, QString(), record));
    WithFakeDevices(orrindel, {"VELQUIN_INJECTION=uinput"});
    QProcess* p = orrindel.Start({"<r 1> " + path});
    ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            std::set<unsigned> held;
            for (const FakeUinputDevice& one : d) held.insert(one.held.begin(), one.held.end());
            return held == std::set<unsigned>{KEY_LEFTSHIFT, BTN_LEFT};
        },
        TimeoutMs(Timeout::Program)));
    kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Normal)));
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            for (const FakeUinputDevice& one : d)
                if (!one.closed) return false;
            return !d.empty();
        },
        TimeoutMs(Timeout::Normal)));
    std::set<unsigned> released;
    std::string why;
    EXPECT_TRUE(LeftByAKilledProcess(kernel.Devices(), &released, &why)) << why;
    EXPECT_EQ(released, (std::set<unsigned>{KEY_LEFTSHIFT, BTN_LEFT}));
}

// A replay's hand-move detection reads the seat's mice: a hand that moves a
// mouse far, again and again, stops a run started with Alt+F3 before the
// record's end; our own uinput pointer moving the same way is told apart and
// the run goes to its end.
TEST_F(WaylandEvdev, AHandOnTheMouseStopsARepeatAndOurOwnPointerDoesNot) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    const QPoint first(100, 100), last(110, 110);
    for (const bool ours : {false, true}) {
        SCOPED_TRACE(ours ? "our own pointer" : "a hand on the mouse");
        // Five moves of 150 pixels to the right, from 0.5 s after the watch
        // opens the device.
        std::string mouse = std::string("N: ") +
                            (ours ? "Velquin virtual pointer" : "Test USB Optical Mouse") +
                            "\nI: 0003 046d c077 0111\nB: 00 07\n"
                            "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                            "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                            "B: 01 00 00 07\nB: 02 03\n";
        for (int i = 0; i < 5; ++i) {
            const std::string at = "E: " + std::to_string(0.5 + 0.2 * i) + " ";
            mouse += at + "0002 0000 0150\n" + at + "0000 0000 0000\n";
        }
        QFile f(devices_.path() + "/event0");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mouse.data(), qint64(mouse.size()));
        f.close();

        ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
        ASSERT_TRUE(orrindel.Ok());
        ASSERT_TRUE(QDir().mkpath(orrindel.records()));
        const QString path = orrindel.records() + "/wait.orrk";
        EventList record;
        record.Append({Move, int16_t(first.x()), int16_t(first.y()), 0, 3000});
        record.Append({Move, int16_t(last.x()), int16_t(last.y()), 0, 0});
        ASSERT_TRUE(SaveRecordFile(path, QString(), record));
        // The record chosen, not optimized (an optimized run looks for no
        // hand moves).
        const QString settings = orrindel.config() + "/Velquin/Orrindel";
        ASSERT_TRUE(QDir().mkpath(settings));
        QFile ini(settings + "/conf.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[OrrindelOpt]\r\nOptimizeSpeed=0\r\nRecord=" + path + "\r\n").toUtf8());
        ini.close();
        WithFakeDevices(orrindel, {});
        QProcess* p = orrindel.Start();
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        const qint64 pid = p->processId();
        ASSERT_TRUE(WaitUntil([&] { return !WindowsOf(sway_.IpcSocket(), pid).empty(); },
                              Timeout::Program));
        // The pointer over the observer already, so the run's moves are
        // motion there.
        user_->MoveTo(640, 400);
        ASSERT_TRUE(user_->Sync());
        observer_.Clear();
        auto movedTo = [&](QPoint to) {
            return [to](const std::vector<WaylandObservedEvent>& ev) {
                for (const WaylandObservedEvent& e : ev)
                    if (e.kind == WaylandObservedEvent::Kind::Motion && QPoint(e.x, e.y) == to)
                        return true;
                return false;
            };
        };
        // Alt+F3, pressed again until the run starts (its hotkeys are bound
        // after the window shows).
        ASSERT_TRUE(WaitUntil(
            [&] {
                Tap({kVkLMenu, kVkF3});
                return observer_.WaitFor(movedTo(first), Timeout::Short);
            },
            Timeout::Program));
        // The record's last move comes 3 s in, unless the hand stopped the run.
        EXPECT_EQ(observer_.WaitFor(movedTo(last), Timeout::Long), ours);
        p->kill();
        ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Program)));
    }
}

// What --check tells on sway is what the backend wires: recording from the
// devices, hotkeys through sway's IPC or, without it, from the keyboards,
// and the driver asked for.
TEST_F(WaylandEvdev, CheckNamesTheWaysTheBackendUses) {
    Begin("us");
    if (IsSkipped() || HasFatalFailure()) return;
    FakeUinputKernel kernel(devices_.path().toStdString());
    ASSERT_TRUE(QFile::copy(Stream("us-keyboard.evemu"), devices_.path() + "/event1"));
    struct Case {
        const char* what;
        QStringList env;
        std::vector<const char*> lines;
        const char* absent;
    } cases[] = {
        {"sway",
         {},
         {"  Hotkeys: yes - bound through the compositor's IPC",
          "  Recording: yes - from the keyboards and mice in /dev/input"},
         "uinput keyboard and pointer: chosen"},
        {"no IPC",
         {"SWAYSOCK="},
         {"  Hotkeys: yes - read from the keyboards: the key also reaches the window in front"},
         "compositor's IPC"},
        {"uinput asked for",
         {"VELQUIN_INJECTION=uinput"},
         {"uinput keyboard and pointer: chosen"},
         "wlroots virtual pointer and keyboard: chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest orrindel(QStringLiteral(VELQUIN_PROGRAM_DIR "/orrindel"));
        ASSERT_TRUE(orrindel.Ok());
        WithFakeDevices(orrindel, c.env);
        QProcess* p = orrindel.Start({"--check"});
        ASSERT_TRUE(p->waitForStarted(TimeoutMs(Timeout::Program)));
        ASSERT_TRUE(orrindel.Finished(TimeoutMs(Timeout::Program)));
        const std::string out = p->readAllStandardOutput().toStdString();
        EXPECT_EQ(p->exitCode(), 0) << out;
        for (const char* line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
}

}  // namespace
