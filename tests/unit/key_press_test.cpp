#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <vector>

#include "engine/keypress/key_list.h"
#include "engine/keypress/key_press.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/keys/keysyms.h"
#include "platform/wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"

namespace {

using Op = FakeInput::Op;
using Key = InjectedKey;

constexpr uint8_t kA = 0x41;

const Key kCtrlUp{0x11, true}, kShiftUp{0x10, true}, kAltUp{0x12, true};
const Key kCtrlDown{0x11, false}, kShiftDown{0x10, false}, kAltDown{0x12, false};
const Key kADown{kA, false}, kAUp{kA, true};

std::vector<int64_t> TimesOf(const FakeInput& input, Key key) {
    std::vector<int64_t> times;
    for (const FakeInput::Call& c : input.Injected()) {
        if (c.op == Op::Key && Key{c.a, c.b == 0} == key) times.push_back(c.timeUs);
    }
    return times;
}

TEST(KeyListTest, HoldsEveryKeyOnceInItsOrder) {
    const std::vector<KeyListItem>& keys = KeyList();
    ASSERT_EQ(keys.size(), 78u);
    struct Row {
        int index;
        const char* text;
        int vk;
    };
    const Row rows[] = {
        {0, "BACKSPACE", 0x08},
        {1, "BREAK", 0x13},
        {2, "CAPS LOCK", 0x14},
        {10, "LEFT ARROW", 0x25},
        {11, "PGDN", 0x22},
        {12, "PGUP", 0x21},
        {13, "PRINT SCREEN", 0x2C},
        {15, "SCROLL LOCK", 0x91},
        {16, "SPACE BAR", 0x20},
        {18, "UP ARROW", 0x26},
        {19, "'", 0xDE},
        {26, "\\", 0xDC},
        {28, "`", 0xC0},
        {29, "=", 0xBB},
        {30, "0", 0x30},
        {39, "9", 0x39},
        {40, "A", 0x41},
        {65, "Z", 0x5A},
        {66, "F1", 0x70},
        {75, "F10", 0x79},
        {77, "F12", 0x7B},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(keys[size_t(r.index)].text, QString::fromLatin1(r.text)) << r.index;
        EXPECT_EQ(keys[size_t(r.index)].vk, r.vk) << r.text;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        for (size_t j = i + 1; j < keys.size(); ++j) {
            EXPECT_NE(keys[i].text, keys[j].text);
            EXPECT_NE(keys[i].vk, keys[j].vk);
        }
        // Every key can be pressed on the X display.
        EXPECT_NE(VkToKeysym(keys[i].vk), 0u) << keys[i].text.toStdString();
    }
}

TEST(KeyListTest, FindsOnlyExactNames) {
    EXPECT_EQ(FindKeyListItem("SCROLL LOCK"), 15);
    EXPECT_EQ(FindKeyListItem("F10"), 75);
    EXPECT_EQ(FindKeyListItem("\\"), 26);
    EXPECT_EQ(FindKeyListItem("A"), 40);
    EXPECT_EQ(FindKeyListItem("a"), -1);
    EXPECT_EQ(FindKeyListItem("Scroll Lock"), -1);
    EXPECT_EQ(FindKeyListItem(" A"), -1);
    EXPECT_EQ(FindKeyListItem(""), -1);
}

TEST(KeyPressRulesTest, DelayCountReadsLikeScanfAndScalesByUnit) {
    struct Row {
        const char* text;
        uint32_t count;
    };
    const Row rows[] = {{"1000", 1000}, {"  42", 42},        {"7ms", 7},
                        {"", 0},        {"x1", 0},           {"0", 0},
                        {"+3", 3},      {"-1", 0xFFFFFFFFu}, {"99999999999", 0x7FFFFFFFu}};
    for (const Row& r : rows) EXPECT_EQ(ParseDelayCount(r.text), r.count) << r.text;

    EXPECT_EQ(DelayToMs(7, 0), 7u);
    EXPECT_EQ(DelayToMs(7, 1), 7000u);
    EXPECT_EQ(DelayToMs(7, 2), 420000u);
    EXPECT_EQ(DelayToMs(7, 3), 25200000u);
    EXPECT_EQ(DelayToMs(7, 4), 420000u);
    EXPECT_EQ(DelayToMs(7, -1), 420000u);
    // No overflow for the largest count in hours.
    EXPECT_EQ(DelayToMs(0xFFFFFFFFu, 3), uint64_t(0xFFFFFFFFu) * 3600000u);
}

TEST(KeyPressRulesTest, StopHotkeyReleasesTheSelectedKeyThenTheModifiers) {
    FakeInput input;
    ReleaseAfterStopHotkey(kA);
    EXPECT_EQ(InjectedKeys(input), (std::vector<Key>{kAUp, kCtrlUp, kShiftUp, kAltUp}));
    input.ClearCalls();
    ReleaseAfterStopHotkey(-1);
    EXPECT_EQ(InjectedKeys(input), (std::vector<Key>{kCtrlUp, kShiftUp, kAltUp}));
}

// Keys of the navigation block go as their own virtual keys (the backend
// finds their key on the layout), a press and a release each.
TEST(KeyPressRulesTest, KeysGoByTheirVirtualKey) {
    FakeInput input;
    std::vector<Key> expected;
    for (uint8_t vk : {uint8_t(0x24), uint8_t(0x25), uint8_t(0x2E), uint8_t(0x2C), kA}) {
        SendKey(vk, false);
        SendKey(vk, true);
        expected.push_back({vk, false});
        expected.push_back({vk, true});
    }
    EXPECT_EQ(InjectedKeys(input), expected);
}

// The run on the test's clock, so its timeline can be checked exactly. A
// timer that is always due stands in for the window's events: it fires
// whenever the run's waits serve them, notes the time and runs a test's
// action, which plays the user's Stop.
class KeyPressRunTest : public testing::Test {
  protected:
    FakeClock clock_;
    FakeInput input_;
    WakingFlag stop_{0};
    std::function<void()> onServe_;
    std::vector<int64_t> servedAtUs_;  // each time events were served, once
    QTimer events_;

    KeyPressRunTest() {
        events_.callOnTimeout([this] {
            if (servedAtUs_.empty() || servedAtUs_.back() != NowUs())
                servedAtUs_.push_back(NowUs());
            if (onServe_) onServe_();
        });
        events_.start(0);
    }

    // Sets the stop flag once n key-downs of the key were sent.
    void StopAfterKeyDowns(size_t n) {
        onServe_ = [this, n] {
            if (TimesOf(input_, kADown).size() >= n) stop_ = 1;
        };
    }
    // The times the Ctrl key's state was looked at.
    std::vector<int64_t> CtrlLooks() const {
        std::vector<int64_t> times;
        for (const FakeInput::Call& c : input_.Calls()) {
            if (c.op == Op::KeyIsDown && c.a == 0x11) times.push_back(c.timeUs);
        }
        return times;
    }
};

TEST_F(KeyPressRunTest, DelayModePressesInOrderOnAFixedTimeline) {
    KeyPressParams p;
    p.key = kA;
    p.ctrl = p.shift = p.alt = true;
    p.hold = false;
    p.delayMs = 10;
    StopAfterKeyDowns(5);
    const int64_t startUs = NowUs();
    RunKeyPressLoop(p, stop_);

    const std::vector<Key> press = {kCtrlDown, kShiftDown, kAltDown, kADown,
                                    kAUp,      kCtrlUp,    kShiftUp, kAltUp};
    std::vector<Key> expected = {kCtrlUp, kShiftUp, kAltUp};
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), press.begin(), press.end());
    expected.insert(expected.end(), {kCtrlUp, kShiftUp, kAltUp});
    EXPECT_EQ(InjectedKeys(input_), expected);

    // Press n is never made before n delays have passed, and the period is
    // kept from press to press rather than from the end of each wait.
    const std::vector<int64_t> downs = TimesOf(input_, kADown);
    ASSERT_EQ(downs.size(), 5u);
    for (size_t i = 1; i < downs.size(); ++i) {
        EXPECT_GE(downs[i] - downs[0], int64_t(i) * 10000) << i;
        EXPECT_GE(downs[i], startUs + int64_t(i) * 10000);
    }
}

TEST_F(KeyPressRunTest, DelayModeLooksAtTheStopKeysThroughoutALongWait) {
    KeyPressParams p;
    p.key = kA;
    p.hold = false;
    p.delayMs = 60'000;
    onServe_ = [&] {
        if (servedAtUs_.size() == 4) stop_ = 1;
    };
    const int64_t startUs = NowUs();
    RunKeyPressLoop(p, stop_);
    // The waits before the stop each looked at the keys at their end.
    const std::vector<int64_t> looks = CtrlLooks();
    ASSERT_EQ(looks.size(), 3u);
    int64_t last = startUs;
    for (int64_t t : looks) {
        EXPECT_LE(t - last, kStopKeysPollUs);
        last = t;
    }
    // A stop seen while waiting makes no further press.
    EXPECT_EQ(TimesOf(input_, kADown).size(), 1u);
    EXPECT_EQ(InjectedKeys(input_).back(), kAltUp);
}

TEST_F(KeyPressRunTest, HoldModeRepeatsTheKeyDownUntilStoppedThenReleases) {
    KeyPressParams p;
    p.key = kA;
    p.ctrl = true;
    p.hold = true;
    StopAfterKeyDowns(120);
    RunKeyPressLoop(p, stop_);

    const std::vector<Key> keys = InjectedKeys(input_);
    ASSERT_GE(keys.size(), 3u + 2 * 120 + 4);
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.begin() + 3),
              (std::vector<Key>{kCtrlUp, kShiftUp, kAltUp}));
    const size_t passes = (keys.size() - 7) / 2;
    for (size_t i = 0; i < passes; ++i) {
        EXPECT_EQ(keys[3 + 2 * i], kCtrlDown);
        EXPECT_EQ(keys[4 + 2 * i], kADown);
    }
    EXPECT_EQ(std::vector<Key>(keys.end() - 4, keys.end()),
              (std::vector<Key>{kAUp, kCtrlUp, kShiftUp, kAltUp}));

    // One key-down per millisecond of the timeline, never ahead of it.
    const std::vector<int64_t> downs = TimesOf(input_, kADown);
    for (size_t i = 1; i < downs.size(); ++i)
        EXPECT_GE(downs[i] - downs[0], int64_t(i) * kHoldPeriodUs) << i;
    // Events are served at least every 50 passes.
    ASSERT_GE(servedAtUs_.size(), 2u);
    EXPECT_LE(passes, 50 * servedAtUs_.size());
}

TEST_F(KeyPressRunTest, HoldModeAlreadyStoppedOnlyReleases) {
    KeyPressParams p;
    p.key = kA;
    p.shift = true;
    stop_ = 1;
    RunKeyPressLoop(p, stop_);
    EXPECT_EQ(InjectedKeys(input_),
              (std::vector<Key>{kCtrlUp, kShiftUp, kAltUp, kAUp, kCtrlUp, kShiftUp, kAltUp}));
}

TEST_F(KeyPressRunTest, CtrlF2HeldDownEndsEitherMode) {
    for (bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "hold" : "delay");
        input_.ClearCalls();
        stop_ = 0;
        onServe_ = nullptr;
        input_.SetKeyDown(0x11, true);
        input_.SetKeyDown(0x71, true);
        KeyPressParams p;
        p.key = kA;
        p.hold = hold;
        p.delayMs = 100;
        EXPECT_TRUE(RunKeyPressLoop(p, stop_));
        EXPECT_EQ(TimesOf(input_, kADown).size(), 1u);
        EXPECT_EQ(TimesOf(input_, kAUp).size(), 1u);
        EXPECT_EQ(InjectedKeys(input_).back(), kAltUp);
        input_.SetKeyDown(0x11, false);
        input_.SetKeyDown(0x71, false);
    }
}

// The real event loop: a stop made by an event handler during a long delay
// reaches the run while it waits.
TEST(KeyPressEventLoopTest, StopFromAnEventEndsALongWaitWithoutAnotherPress) {
    FakeInput input;
    WakingFlag stop{0};
    QTimer::singleShot(30, [&] { stop = 1; });
    KeyPressParams p;
    p.key = kA;
    p.hold = false;
    p.delayMs = 60'000;
    const int64_t start = NowUs();
    EXPECT_FALSE(RunKeyPressLoop(p, stop));
    EXPECT_LT(NowUs() - start, 10'000'000);
    EXPECT_EQ(TimesOf(input, kADown).size(), 1u);
}

}  // namespace
