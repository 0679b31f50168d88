// The evdev hotkeys and the hand-move watch on their real code paths
// (libevdev, inotify, the device files) through the LD_PRELOAD fake of
// tests/fake_evdev: this machine's kernel has no evdev devices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/evdev/evdev_capture.h"
#include "platform/evdev/evdev_hotkeys.h"
#include "platform/evdev/evdev_pointer_watch.h"
#include "tests/support/fake_uinput_protocol.h"

namespace {

constexpr int kWaitMs = 10000;  // only a bound on a hang

QString Stream(const char* name) {
    return QString(VELQUIN_EVDEV_STREAMS) + "/" + name;
}

class EvdevServices : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload && std::strstr(preload, "velquin_fake_evdev"))
            << "run with LD_PRELOAD naming the fake (ctest does)";
        ASSERT_TRUE(dir_.isValid());
        setenv(kFakeInputDirVar, qPrintable(dir_.path()), 1);
    }
    void TearDown() override { unsetenv(kFakeInputDirVar); }

    void Plug(const QString& from, const char* node) {
        ASSERT_TRUE(QFile::copy(from, dir_.path() + "/" + node));
    }
    void PlugText(const std::string& text, const char* node) {
        QFile f(dir_.path() + "/" + node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }

    QTemporaryDir dir_;
};

// Counts the hotkeys that reach it.
class HotkeyCounter : public QObject {
  public:
    std::map<int, int> fired;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != HotkeyEvent::EventType()) return QObject::event(e);
        ++fired[static_cast<HotkeyEvent*>(e)->id()];
        return true;
    }
};

// The replay's own keyboard, pressing F: its presses fire no hotkey.
const std::string kOwnKeyboard = std::string("N: ") + kOwnDeviceNamePrefix +
                                 "keyboard\nI: 0006 7671 0001 0001\nB: 00 03\n"
                                 "B: 01 fe ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n"
                                 "E: 0.300000 0001 0021 0001\nE: 0.300000 0000 0000 0000\n"
                                 "E: 0.310000 0001 0021 0000\nE: 0.310000 0000 0000 0000\n";

TEST(EvdevHotkeyRule, ModifiersFireExactlyUnlessOthersAreAllowed) {
    using namespace HotkeyFlag;
    struct Case {
        unsigned registered, held;
        bool other, fires;
    } cases[] = {
        {Alt, Alt, false, true},
        {Alt, Alt | Shift, false, false},
        {Alt, Alt, true, false},  // Super or AltGr held besides
        {Alt | WithOtherModifiers, Alt | Shift | Control, true, true},
        {Alt | WithOtherModifiers, Shift, false, false},
        {0, 0, false, true},
        {0, Control, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EvdevHotkeyFires(c.registered, c.held, c.other), c.fires)
            << c.registered << " held " << c.held << " other " << c.other;
    }
}

// The keyboard recordings type Shift+H, a held I (or ü on de) with
// auto-repeat, right Alt (AltGr on de) with Q, then the key at the US place
// of Y.
TEST_F(EvdevServices, HotkeysFireOnTheLayoutsKeysWithTheirModifiersOnly) {
    using namespace HotkeyFlag;
    struct Want {
        unsigned modifiers, vk;
        int us, de;  // times fired
    };
    const Want wants[] = {
        {Shift, 'H', 1, 1},
        {0, 'H', 0, 0},  // Shift is held
        {WithOtherModifiers, 'H', 1, 1},
        {0, 'I', 1, 0},   // once, held or not
        {0, 0xDB, 0, 1},  // ü on de
        {Shift, 'I', 0, 0},
        {Alt, 'Q', 1, 0},  // AltGr is no Alt
        {0, 'F', 0, 0},    // pressed by our own keyboard only
    };
    for (const std::string layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        for (const char* node : {"event0", "event1"}) QFile::remove(dir_.path() + "/" + node);
        Plug(Stream((layout + "-keyboard.evemu").c_str()), "event0");
        PlugText(kOwnKeyboard, "event1");
        HotkeyCounter counter;
        EvdevHotkeyService service(XkbNames{"", "", layout, "", ""});
        int id = 0;
        for (const Want& w : wants)
            ASSERT_TRUE(service.Register(&counter, ++id, w.modifiers, w.vk));
        // The last key of the recording tells it has all been read.
        const int last = ++id;
        ASSERT_TRUE(service.Register(&counter, last, 0, layout == "us" ? 'Y' : 'Z'));
        EXPECT_EQ(service.Keyboards(), 1u);
        // One combination is one registration.
        EXPECT_FALSE(service.Register(&counter, 100, Shift, 'H'));
        EXPECT_TRUE(service.Register(&counter, 1, Shift, 'H'));

        QElapsedTimer waited;
        waited.start();
        while (!counter.fired.count(last) && waited.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(counter.fired[last], 1);
        id = 0;
        for (const Want& w : wants) {
            ++id;
            EXPECT_EQ(counter.fired[id], layout == "us" ? w.us : w.de)
                << "hotkey " << w.modifiers << "+" << w.vk;
        }
    }
}

TEST_F(EvdevServices, HotkeysOfADestroyedTargetAreGone) {
    Plug(Stream("us-keyboard.evemu"), "event0");
    EvdevHotkeyService service(XkbNames{"", "", "us", "", ""});
    {
        HotkeyCounter gone;
        ASSERT_TRUE(service.Register(&gone, 1, HotkeyFlag::Shift, 'H'));
    }
    // Nothing reads the devices once no hotkey is left, and the combination is free again.
    EXPECT_EQ(service.Keyboards(), 0u);
    HotkeyCounter counter;
    EXPECT_TRUE(service.Register(&counter, 1, HotkeyFlag::Shift, 'H'));
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The replay's own pointer moves first; a person's mouse only 0.6 s into the
// streams. Were the replay's device watched, a replay would stop itself as
// soon as it moved the pointer.
TEST_F(EvdevServices, TheHandMoveWatchTellsTheMiceMotionAndNotTheReplays) {
    PlugText(std::string("N: ") + kOwnDeviceNamePrefix +
                 "pointer\nI: 0006 7671 0002 0001\nB: 00 07\n"
                 "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                 "B: 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                 "B: 01 00 00 07\nB: 02 03\n"
                 "E: 0.050000 0002 0000 0500\nE: 0.050000 0000 0000 0000\n",
             "event0");
    std::string mouse;
    {
        QFile f(Stream("mouse.evemu"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.startsWith("E:")) mouse += line.toStdString() + "\n";
    }
    mouse +=
        "E: 0.600000 0002 0000 0010\nE: 0.600000 0000 0000 0000\n"
        "E: 0.700000 0002 0001 -003\nE: 0.700000 0000 0000 0000\n";
    PlugText(mouse, "event1");

    std::atomic<int> calls{0};
    std::atomic<double> first{0};
    EvdevPointerWatch watch;
    const double started = Now();
    ASSERT_TRUE(watch.Start([&] {
        if (calls++ == 0) first = Now();
    }));
    QElapsedTimer waited;
    waited.start();
    while (calls < 2 && waited.elapsed() < kWaitMs) QThread::msleep(10);
    watch.Stop();
    EXPECT_GE(calls.load(), 2);
    // The streams start 0.2 s after the first opening, which comes after
    // `started`: the mouse's first motion cannot come before started + 0.8 s.
    EXPECT_GE(first.load() - started, 0.8);
}

}  // namespace
