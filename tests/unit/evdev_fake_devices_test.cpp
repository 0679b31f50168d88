// The evdev capture and the uinput injection on their real code paths, with
// libevdev, inotify and the device files, through the LD_PRELOAD fake of
// tests/fake_evdev: this machine's kernel has no evdev or uinput devices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/evdev/evdev_capture.h"
#include "platform/evdev/uinput_device.h"
#include "platform/thread_priority.h"
#include "tests/support/evdev_streams.h"
#include "tests/support/evemu_file.h"
#include "tests/support/fake_uinput_kernel.h"
#include "tests/support/fake_uinput_protocol.h"
#include "tests/support/uinput_log.h"

namespace {

const QRect kLayout(0, 0, 1920, 1080);
constexpr int kWaitMs = 10000;  // only a bound on a hang

QString Stream(const char* name) {
    return QString(VELQUIN_EVDEV_STREAMS) + "/" + name;
}

class EvdevFakeDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload && std::strstr(preload, "velquin_fake_evdev"))
            << "run with LD_PRELOAD naming the fake (ctest does)";
        ASSERT_TRUE(dir_.isValid());
        setenv(kFakeInputDirVar, qPrintable(dir_.path()), 1);
    }
    void TearDown() override { unsetenv(kFakeInputDirVar); }

    // A device appears: written aside, then moved in, as udev makes a node whole.
    void Plug(const QString& from, const char* node) {
        const QString to = dir_.path() + "/" + node;
        ASSERT_TRUE(QFile::copy(from, to + ".part"));
        ASSERT_EQ(std::rename(qPrintable(to + ".part"), qPrintable(to)), 0);
    }
    void PlugText(const std::string& text, const char* node) {
        QFile f(dir_.path() + "/" + node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }

    EvdevCaptureSettings Settings(const std::string& layout) {
        EvdevCaptureSettings s;
        s.layout = kLayout;
        s.startPoint = QPoint(960, 540);
        s.keyboard.layout = layout;
        auto answers = std::make_shared<std::deque<std::optional<QPoint>>>();
        for (const auto& a : DesktopCursorAnswers()) answers->push_back(a);
        s.reader = [answers](QPoint* p) {
            if (answers->empty()) return false;
            const auto a = answers->front();
            answers->pop_front();
            if (a) *p = *a;
            return a.has_value();
        };
        return s;
    }

    // Records until count events came; whenHooked runs once the hooks are in.
    std::vector<CapturedHookEvent> Record(EvdevCaptureSettings settings, size_t count,
                                          const std::function<void()>& whenHooked = {}) {
        std::vector<CapturedHookEvent> got;
        auto hooks = CreateEvdevInputHooks(std::move(settings));
        uint32_t error = 0;
        EXPECT_TRUE(hooks->InstallMouseHook(
            [&](const MouseHookEvent& m) {
                got.push_back({true, m, {}});
            },
            &error))
            << error;
        EXPECT_TRUE(hooks->InstallKeyboardHook(
            [&](const KeyHookEvent& k) {
                got.push_back({false, {}, k});
            },
            &error))
            << error;
        if (whenHooked) whenHooked();
        QElapsedTimer waited;
        waited.start();
        while (got.size() < count && waited.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        hooks->RemoveMouseHook();
        hooks->RemoveKeyboardHook();
        return got;
    }

    QTemporaryDir dir_;
};

// A replay's own device beside the person's: were it recorded, its motion
// would move every point of the recording.
const std::string kOwnPointer = std::string("N: ") + kOwnDeviceNamePrefix +
                                "pointer\nI: 0006 7671 0002 0001\nB: 00 07\n"
                                "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                "B: 01 00 00 07\nB: 02 03\n"
                                "E: 0.120000 0002 0000 0500\nE: 0.120000 0000 0000 0000\n";

TEST_F(EvdevFakeDevices, RecordsKindsKeysPointsAndTheStreamsDelaysOnUsAndDe) {
    for (const std::string layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        for (const char* node : {"event0", "event1", "event2"})
            QFile::remove(dir_.path() + "/" + node);
        Plug(Stream("mouse.evemu"), "event0");
        Plug(Stream((layout + "-keyboard.evemu").c_str()), "event1");
        PlugText(kOwnPointer, "event2");
        const auto want = ExpectedEvdevStream(layout);
        const auto got = Record(Settings(layout), want.size());
        EXPECT_EQ(CompareEvdevStream(want, got, 1), "");
    }
}

TEST_F(EvdevFakeDevices, AMousePluggedInWhileRecordingIsRecorded) {
    Plug(Stream("us-keyboard.evemu"), "event4");
    const auto want = ExpectedEvdevStream("us");
    const auto got =
        Record(Settings("us"), want.size(), [this] { Plug(Stream("mouse.evemu"), "event7"); });
    EXPECT_EQ(CompareEvdevStream(want, got, 1), "");
}

// Where the desktop does not tell where the cursor is, recording puts it at
// the start point (once, as it starts) and follows the mouse from there; the
// settings are asked for as recording starts, so a layout changed since the
// hooks were made counts.
TEST_F(EvdevFakeDevices, WithoutACursorToReadRecordingPutsThePointerAtTheStartPoint) {
    Plug(Stream("mouse.evemu"), "event0");
    std::vector<QPoint> placed;
    QRect layout(0, 0, 800, 600);
    auto settings = [&] {
        EvdevCaptureSettings s;
        s.layout = layout;
        s.startPoint = EvdevStartPoint(layout);
        s.keyboard.layout = "us";
        s.place = [&](QPoint p) { placed.push_back(p); };
        return s;
    };
    layout = kLayout;
    std::vector<CapturedHookEvent> got;
    auto hooks = CreateEvdevInputHooks(settings);
    uint32_t error = 0;
    ASSERT_TRUE(hooks->InstallMouseHook(
        [&](const MouseHookEvent& m) {
            got.push_back({true, m, {}});
        },
        &error));
    QElapsedTimer waited;
    waited.start();
    while (got.size() < 3 && waited.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    hooks->RemoveMouseHook();
    EXPECT_EQ(placed, std::vector<QPoint>{QPoint(959, 539)});
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(QPoint(got[0].m.x, got[0].m.y), QPoint(969, 544));
    EXPECT_EQ(QPoint(got[2].m.x, got[2].m.y), QPoint(989, 544));  // the press: no re-anchoring
    EXPECT_TRUE(EvdevRecordingNotice(true, true, QPoint()).empty());
    EXPECT_NE(EvdevRecordingNotice(false, true, placed[0]).find("(959, 539)"), std::string::npos);
}

// The kernel dropped events (the reader was slow) while A went up: libevdev
// reads the keys' state and reports the release, so no key stays down in the
// recording, and what follows is recorded as usual.
TEST_F(EvdevFakeDevices, AKeyReleasedWhileEventsWereDroppedIsRecordedAsReleased) {
    PlugText(
        "N: Test USB Keyboard\nI: 0003 04d9 1603 0110\nB: 00 03\n"
        "B: 01 fe ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n"
        "E: 0.050000 0001 001e 0001\nE: 0.050000 0000 0000 0000\n"
        "E: 0.100000 0000 0003 0000\n"
        "E: 0.200000 0001 0030 0001\nE: 0.200000 0000 0000 0000\n"
        "E: 0.250000 0001 0030 0000\nE: 0.250000 0000 0000 0000\n",
        "event3");
    const auto got = Record(Settings("us"), 4);
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (const CapturedHookEvent& c : got) keys.emplace_back(c.k.message, c.k.vk);
    using namespace KeyMessage;
    EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {KeyDown, 0x41}, {KeyUp, 0x41}, {KeyDown, 0x42}, {KeyUp, 0x42}}));
}

TEST_F(EvdevFakeDevices, RepeatingARecordWritesTheSameEventsAtTheSameGaps) {
    Plug(Stream("mouse.evemu"), "event0");
    Plug(Stream("us-keyboard.evemu"), "event1");
    const auto recorded = Record(Settings("us"), ExpectedEvdevStream("us").size());
    ASSERT_EQ(CompareEvdevStream(ExpectedEvdevStream("us"), recorded, 1), "");

    auto keymap = EvdevKeymap::FromNames(XkbNames{"", "", "us", "", ""});
    ASSERT_TRUE(keymap);
    {
        // This machine's kernel has no uinput: the reason is told.
        UinputInjector none(keymap.get(), kLayout);
        std::string error;
        EXPECT_FALSE(none.Open(&error));
        EXPECT_NE(error.find("/dev/uinput"), std::string::npos) << error;
    }
    FakeUinputKernel kernel(dir_.path().toStdString());
    UinputInjector injector(keymap.get(), kLayout);
    std::string error;
    ASSERT_TRUE(injector.Open(&error)) << error;

    // Each event at its delay from the first, on absolute deadlines and at
    // the player's priority; the recorded time of every frame written, in
    // the order written.
    std::vector<uint32_t> frameTimes;
    std::vector<QPoint> points;
    EnterTimeCritical();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const uint32_t t0 = recorded[0].mouse ? recorded[0].m.timeMs : recorded[0].k.timeMs;
    for (const CapturedHookEvent& c : recorded) {
        const uint32_t t = c.mouse ? c.m.timeMs : c.k.timeMs;
        const int64_t at =
            int64_t(start.tv_sec) * 1000000000 + start.tv_nsec + int64_t(t - t0) * 1000000;
        const timespec deadline{time_t(at / 1000000000), long(at % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        if (!c.mouse) {
            EXPECT_TRUE(injector.Key(c.k.vk, c.k.message == KeyMessage::KeyDown ||
                                                 c.k.message == KeyMessage::SysKeyDown));
            frameTimes.push_back(t);
            continue;
        }
        const QPoint p(c.m.x, c.m.y);
        switch (c.m.message) {
            case MouseMessage::Move:
                injector.MoveTo(p);
                points.push_back(p);
                frameTimes.push_back(t);
                break;
            case MouseMessage::Wheel:
                injector.Wheel(c.m.wheel);
                frameTimes.push_back(t);
                break;
            default: {
                const bool down =
                    c.m.message == MouseMessage::LeftDown || c.m.message == MouseMessage::RightDown;
                const UinputButton b =
                    (c.m.message == MouseMessage::LeftDown || c.m.message == MouseMessage::LeftUp)
                        ? UinputButton::Left
                        : UinputButton::Right;
                injector.MoveTo(p);
                points.push_back(p);
                injector.Button(b, down);
                frameTimes.push_back(t);
                frameTimes.push_back(t);
            }
        }
    }
    LeaveTimeCritical();
    injector.Close();
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            return d.size() == 2 && d[0].closed && d[1].closed;
        },
        kWaitMs));

    const auto devices = kernel.Devices();
    UinputLog log;
    ASSERT_TRUE(ReadUinputLog(devices, &log, &error)) << error;
    for (const auto& d : devices) {
        EXPECT_TRUE(d.created && d.destroyed) << d.name;
        EXPECT_TRUE(d.heldAtClose.empty()) << d.name;
    }
    // Absolute axes across the layout, and no relative motion to accelerate.
    EXPECT_EQ(log.pointer->axes.at(ABS_X).maximum, kLayout.width() - 1);
    EXPECT_EQ(log.pointer->axes.at(ABS_Y).maximum, kLayout.height() - 1);
    EXPECT_EQ(log.pointer->relBits.count(REL_X), 0u);

    // Keys, buttons and the wheel as the devices sent them; the points the
    // recording holds.
    EvemuDevice mouse, typed;
    ASSERT_TRUE(ReadEvemuFile(Stream("mouse.evemu").toStdString(), &mouse, &error));
    ASSERT_TRUE(ReadEvemuFile(Stream("us-keyboard.evemu").toStdString(), &typed, &error));
    EXPECT_EQ(DescribeEvents(log.keys), DescribeEvents(KeysOfStream(typed)));
    EXPECT_EQ(DescribeEvents(log.buttons), DescribeEvents(KeysOfStream(mouse)));
    EXPECT_EQ(log.points, points);

    // The gaps between frames are the recording's: the fake stamps each write
    // as the kernel does. A shared machine's scheduler may wake a sleep late
    // now and then, so the typical gap is held to 1 ms and the worst is shown.
    ASSERT_EQ(log.frames.size(), frameTimes.size());
    std::vector<int64_t> stamps;
    for (const auto& f : log.frames) stamps.push_back(f.first);
    const std::vector<double> errors =
        GapErrorsMs(stamps, std::vector<int64_t>(frameTimes.begin(), frameTimes.end()));
    std::printf("gap error over %zu frames: median %.3f ms, worst %.3f ms\n", errors.size(),
                errors[errors.size() / 2], errors.back());
    EXPECT_LE(errors[errors.size() / 2], 1.0);
}

TEST_F(EvdevFakeDevices, AKilledInjectorLeavesNothingHeld) {
    FakeUinputKernel kernel(dir_.path().toStdString());
    QProcess helper;
    helper.start(VELQUIN_HOLD_HELPER, {});
    ASSERT_TRUE(helper.waitForStarted());
    while (!helper.canReadLine() && helper.waitForReadyRead(kWaitMs)) {
    }
    ASSERT_EQ(helper.readLine().trimmed(), "held") << helper.readAllStandardError().toStdString();
    // Both devices hold what was pressed until the process is killed.
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            return d.size() == 2 && !d[0].held.empty() && !d[1].held.empty();
        },
        kWaitMs));
    kill(pid_t(helper.processId()), SIGKILL);
    helper.waitForFinished();
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            return d.size() == 2 && d[0].closed && d[1].closed;
        },
        kWaitMs));
    // Gone with the process's file, so the kernel let go of what it held.
    std::set<unsigned> released;
    std::string why;
    EXPECT_TRUE(LeftByAKilledProcess(kernel.Devices(), &released, &why)) << why;
    EXPECT_EQ(released, (std::set<unsigned>{KEY_LEFTSHIFT, BTN_LEFT}));
}

// A fault during a run: the devices go (and the kernel releases what they
// held) before the report process is shown, while the faulted process still
// waits for it.
TEST_F(EvdevFakeDevices, AFaultLetsGoOfTheDevicesBeforeTheReportWaits) {
    FakeUinputKernel kernel(dir_.path().toStdString());
    QProcess helper;
    helper.start(VELQUIN_HOLD_HELPER, {"fault"});
    ASSERT_TRUE(helper.waitForStarted());
    while (!helper.canReadLine() && helper.waitForReadyRead(kWaitMs)) {
    }
    ASSERT_EQ(helper.readLine().trimmed(), "held") << helper.readAllStandardError().toStdString();
    ASSERT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            return d.size() == 2 && !d[0].held.empty() && !d[1].held.empty();
        },
        kWaitMs));
    helper.write("fault\n");
    while (!helper.canReadLine() && helper.waitForReadyRead(kWaitMs)) {
    }
    const QByteArray report = helper.readLine().trimmed();
    ASSERT_TRUE(report.startsWith("report ")) << report.toStdString();
    const pid_t reportPid = pid_t(report.mid(7).toInt());
    EXPECT_TRUE(kernel.WaitFor(
        [](const std::vector<FakeUinputDevice>& d) {
            return d.size() == 2 && d[0].closed && d[1].closed;
        },
        kWaitMs));
    EXPECT_EQ(helper.state(), QProcess::Running);  // still waiting for its report
    std::set<unsigned> released;
    for (const FakeUinputDevice& d : kernel.Devices())
        released.insert(d.heldAtClose.begin(), d.heldAtClose.end());
    EXPECT_EQ(released, (std::set<unsigned>{KEY_LEFTSHIFT, BTN_LEFT}));
    kill(reportPid, SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(kWaitMs));
    EXPECT_EQ(helper.exitCode(), 253);
}

}  // namespace
