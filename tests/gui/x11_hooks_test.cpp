#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#include "platform/input_seam.h"
#include "platform/x11/x11_hooks.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"

#include <X11/keysym.h>

// The XRecord hooks on the test's X server, fed through XTest.

namespace {

struct Seen {
    bool key;
    uint32_t message;
    int x, y, wheel;
    uint32_t vk;
    uint32_t timeMs;
};

class X11Hooks : public testing::Test {
  protected:
    void SetUp() override {
        hooks_.reset(CreateX11InputHooks());
        ASSERT_TRUE(user_.Ok());
    }
    void TearDown() override {
        if (hooks_) {
            hooks_->RemoveMouseHook();
            hooks_->RemoveKeyboardHook();
        }
    }

    void Install() {
        uint32_t error = 0;
        ASSERT_TRUE(hooks_->InstallMouseHook(
            [this](const MouseHookEvent& m) {
                seen_.push_back({false, m.message, m.x, m.y, m.wheel, 0, m.timeMs});
            },
            &error))
            << error;
        ASSERT_TRUE(hooks_->InstallKeyboardHook(
            [this](const KeyHookEvent& k) {
                seen_.push_back({true, k.message, 0, 0, 0, k.vk, k.timeMs});
            },
            &error))
            << error;
    }

    // Serves the event loop until n events came in.
    bool WaitForSeen(size_t n) {
        return WaitUntil([&] { return seen_.size() >= n; }, Timeout::Normal);
    }

    std::unique_ptr<InputHooks> hooks_;
    XUser user_;
    std::vector<Seen> seen_;
};

TEST_F(X11Hooks, ReportsButtonsWheelAndKeysAsLowLevelHooksDo) {
    Install();
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    user_.MoveTo(200, 150);
    user_.Click(1);
    user_.Click(2);
    user_.Click(3);
    user_.Click(4);
    user_.Click(5);
    user_.Click(8);  // side buttons are not reported
    user_.Click(9);
    user_.Tap(XK_a, {XK_Shift_L});  // the unshifted key: A with Shift
    user_.Tap(XK_1, {XK_Shift_R});
    user_.Tap(XK_a, {XK_Alt_L});                // Alt held: the system messages
    user_.Tap(XK_a, {XK_Control_L, XK_Alt_L});  // with Ctrl as well: plain ones
    user_.Tap(XK_F10);
    constexpr size_t kCount = 1 + 6 + 2 + 4 + 4 + 4 + 6 + 2;
    ASSERT_TRUE(WaitForSeen(kCount)) << seen_.size();
    QTest::qWait(100);
    ASSERT_EQ(seen_.size(), kCount);

    using namespace MouseMessage;
    using namespace KeyMessage;
    struct Want {
        bool key;
        uint32_t message;
        uint32_t vkOrWheel;
    } want[] = {
        {false, Move, 0},         {false, LeftDown, 0},   {false, LeftUp, 0},
        {false, MiddleDown, 0},   {false, MiddleUp, 0},   {false, RightDown, 0},
        {false, RightUp, 0},      {false, Wheel, 120},    {false, Wheel, uint32_t(-120)},
        {true, KeyDown, 0xA0},    {true, KeyDown, 0x41},  {true, KeyUp, 0x41},
        {true, KeyUp, 0xA0},      {true, KeyDown, 0xA1},  {true, KeyDown, 0x31},
        {true, KeyUp, 0x31},      {true, KeyUp, 0xA1},    {true, SysKeyDown, 0xA4},
        {true, SysKeyDown, 0x41}, {true, SysKeyUp, 0x41}, {true, SysKeyUp, 0xA4},
        {true, KeyDown, 0xA2},    {true, KeyDown, 0xA4},  {true, KeyDown, 0x41},
        {true, KeyUp, 0x41},      {true, KeyUp, 0xA4},    {true, KeyUp, 0xA2},
        {true, SysKeyDown, 0x79}, {true, SysKeyUp, 0x79},
    };
    ASSERT_EQ(std::size(want), kCount);
    for (size_t i = 0; i < kCount; ++i) {
        const Seen& s = seen_[i];
        EXPECT_EQ(s.key, want[i].key) << i;
        EXPECT_EQ(s.message, want[i].message) << i;
        if (s.key) {
            EXPECT_EQ(s.vk, want[i].vkOrWheel) << i;
        } else {
            EXPECT_EQ(uint32_t(s.wheel), s.message == Wheel ? want[i].vkOrWheel : 0u) << i;
            EXPECT_EQ(s.x, 200) << i;
            EXPECT_EQ(s.y, 150) << i;
        }
    }

    // Each event carries the server's own time of the input.
    ASSERT_TRUE(
        observer.WaitForCount(kCount + 6, Timeout::Normal));  // + side buttons, wheel releases
    std::vector<uint32_t> times;
    for (const ObservedEvent& e : observer.Events()) {
        if (e.IsButton() && (e.detail > 5 || (e.detail >= 4 && e.type == e.kButtonRelease))) {
            continue;
        }
        times.push_back(e.eventTimeMs);
    }
    ASSERT_EQ(times.size(), kCount);
    for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(seen_[i].timeMs, times[i]) << i;
}

TEST_F(X11Hooks, KeypadKeysFollowNumLockAsWindowsReportsThem) {
    Install();
    using namespace KeyMessage;
    struct Case {
        unsigned keysym;  // the key, by its keysym with Num Lock off
        bool numLock, shift;
        uint32_t vk;
    } cases[] = {
        {XK_KP_Home, false, false, 0x24},   // Home
        {XK_KP_Home, true, false, 0x67},    // VK_NUMPAD7
        {XK_KP_Home, true, true, 0x24},     // Shift undoes Num Lock: Home again
        {XK_KP_Home, false, true, 0x24},    // and does not stand in for it
        {XK_KP_Begin, true, false, 0x65},   // VK_NUMPAD5
        {XK_KP_Begin, false, false, 0x0C},  // VK_CLEAR
        {XK_KP_Insert, true, false, 0x60},  // VK_NUMPAD0
        {XK_KP_Delete, true, false, 0x6E},  // VK_DECIMAL
        {XK_KP_Delete, false, false, 0x2E},
        {XK_KP_Enter, true, false, 0x0D},  // keys of one level stay as they are
        {XK_KP_Divide, true, false, 0x6F},
        {XK_KP_Add, true, false, 0x6B},
    };
    bool numLockOn = false;
    std::vector<std::pair<uint32_t, uint32_t>> want;  // message, vk
    auto tapNumLock = [&] {
        user_.Tap(XK_Num_Lock);
        numLockOn = !numLockOn;
        want.push_back({KeyDown, 0x90});
        want.push_back({KeyUp, 0x90});
    };
    for (const Case& c : cases) {
        if (c.numLock != numLockOn) tapNumLock();
        if (c.shift) {
            user_.Tap(c.keysym, {XK_Shift_L});
            want.push_back({KeyDown, 0xA0});
        } else {
            user_.Tap(c.keysym);
        }
        want.push_back({KeyDown, c.vk});
        want.push_back({KeyUp, c.vk});
        if (c.shift) want.push_back({KeyUp, 0xA0});
    }
    if (numLockOn) tapNumLock();  // leave the server as it was
    ASSERT_TRUE(WaitForSeen(want.size())) << seen_.size();
    QTest::qWait(100);
    ASSERT_EQ(seen_.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(seen_[i].key) << i;
        EXPECT_EQ(seen_[i].message, want[i].first) << i;
        EXPECT_EQ(seen_[i].vk, want[i].second)
            << "event " << i << std::hex << " vk " << seen_[i].vk;
    }
}

TEST_F(X11Hooks, RemovingTheLastHookStopsReportsAndInstallWorksAgain) {
    Install();
    hooks_->RemoveMouseHook();
    user_.MoveTo(300, 300);
    user_.Tap(XK_b);
    ASSERT_TRUE(WaitForSeen(2));
    EXPECT_TRUE(seen_[0].key && seen_[1].key);  // no motion once the mouse hook is gone
    hooks_->RemoveKeyboardHook();
    seen_.clear();
    user_.Tap(XK_b);
    QTest::qWait(100);
    EXPECT_TRUE(seen_.empty());
    Install();
    user_.MoveTo(310, 300);
    EXPECT_TRUE(WaitForSeen(1));
}

TEST_F(X11Hooks, InstallFailsWithOurCodeWithoutDisplayOrRecord) {
    const QByteArray display = qgetenv("DISPLAY");
    uint32_t error = 0;
    qputenv("DISPLAY", ":65000");  // nothing there
    EXPECT_FALSE(hooks_->InstallMouseHook([](const MouseHookEvent&) {}, &error));
    EXPECT_EQ(error, X11HookError::NoDisplay);

    // A server without the RECORD extension.
    QTemporaryDir dir;
    const QString fdFile = dir.filePath("display");
    QProcess xvfb;
    xvfb.start("bash", {"-c",
                        "exec Xvfb -displayfd 3 -extension RECORD -nolisten tcp -screen 0 "
                        "320x240x24 3>\"$0\" >/dev/null 2>&1",
                        fdFile});
    ASSERT_TRUE(xvfb.waitForStarted());
    QByteArray number;
    WaitUntil(
        [&] {
            QFile f(fdFile);
            if (f.open(QIODevice::ReadOnly)) number = f.readAll().trimmed();
            return !number.isEmpty();
        },
        Timeout::Long);
    ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
    qputenv("DISPLAY", ":" + number);
    error = 0;
    EXPECT_FALSE(hooks_->InstallKeyboardHook([](const KeyHookEvent&) {}, &error));
    EXPECT_EQ(error, X11HookError::NoRecord);
    qputenv("DISPLAY", display);
    xvfb.kill();
    xvfb.waitForFinished();
}

}  // namespace
