#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "engine/click/click_engine.h"
#include "platform/input_seam.h"
#include "platform/scan_int.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"

namespace {

using Op = FakeInput::Op;

// The window a run belongs to, as the loop sees it: a rectangle, whether it
// is active, a wall clock, and a wait that notes its deadline (in us from the
// run's start) and moves the test's clock there.
class FakeHost : public ClickRunHost {
  public:
    FakeClock clock;
    QRect rect;
    bool foreground = false;
    int64_t wall = 1000;
    int stopAfterWaits = -1;  // -1: never stop
    std::function<void(int wait)> onWait;
    std::vector<int64_t> waits;
    bool stop = false;

    QRect WindowRect() override { return rect; }
    bool WindowIsForeground() override { return foreground; }
    void WaitUntil(int64_t deadlineUs) override {
        waits.push_back(deadlineUs - FakeClock::kStartUs);
        clock.Advance(std::max<int64_t>(0, deadlineUs - clock.NowUs()));
        if (onWait) onWait(int(waits.size()));
        if (stopAfterWaits >= 0 && int(waits.size()) >= stopAfterWaits) stop = true;
    }
    bool StopRequested() override { return stop; }
    int64_t WallSeconds() override { return wall; }
};

ClickRunParameters CountRun(uint32_t limit) {
    ClickRunParameters p;
    p.interval = 10;
    p.countLimit = limit;
    return p;
}

constexpr InjectedButton kLD{MouseButton::Left, true}, kLU{MouseButton::Left, false};
constexpr InjectedButton kMD{MouseButton::Middle, true}, kMU{MouseButton::Middle, false};
constexpr InjectedButton kRD{MouseButton::Right, true}, kRU{MouseButton::Right, false};

// Each button and action emits its events at the cursor (no move, no
// coordinates); anything outside the tables emits nothing.
TEST(SendClick, EmitsTheEventsOfEachButtonAndAction) {
    struct Case {
        int button, action;
        std::vector<InjectedButton> buttons;
    };
    const Case cases[] = {
        {0, 0, {kLD, kLU}}, {1, 0, {kMD, kMU}}, {2, 0, {kRD, kRU}}, {0, 1, {kLD, kLU, kLD, kLU}},
        {2, 2, {kRD}},      {1, 3, {kMU}},      {3, 0, {}},         {-1, 0, {}},
        {0, 4, {}},         {0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " action " << c.action);
        FakeInput input;
        SendClick(c.button, c.action);
        EXPECT_EQ(InjectedButtons(input), c.buttons);
        for (const FakeInput::Call& call : input.Injected()) EXPECT_EQ(call.op, Op::Button);
    }
}

// The second click of a double click follows the first after the pause.
TEST(SendClick, DoubleClickPausesBetweenItsTwoClicks) {
    FakeInput input;
    SendClick(0, int(ClickAction::DoubleClick));
    const std::vector<FakeInput::Call> calls = input.Injected();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_GE(calls[2].timeUs - calls[1].timeUs, int64_t(kDoubleClickPauseMs) * 1000);
}

// The window's number fields, read as "%d" reads them; -1 where none is.
TEST(ScanInt, ReadsFieldsLikePercentD) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"", -1},
        {"abc", -1},
        {"-", -1},
        {" 12", 12},
        {"\t5", 5},
        {"+7", 7},
        {"-3", -3},
        {"12abc", 12},
        {"007", 7},
        {"1 2", 1},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanInt(QString::fromLatin1(c.text)).value_or(-1), c.expected);
    }
}

// The texts of the window become the run's numbers: replaced values are
// written back, counts and durations follow their own defaults.
TEST(ResolveClickRun, TurnsTheWindowsTextsIntoParameters) {
    struct Case {
        const char* name;
        std::function<void(ClickControls&)> set;
        std::function<void(const ClickRunParameters&, const ClickWriteBacks&)> check;
    };
    const int64_t now = 5000;
    const Case cases[] = {
        {"interval kept", [](ClickControls& c) { c.interval = "10"; },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_EQ(p.interval, 10);
             EXPECT_FALSE(w.interval);
         }},
        {"interval 0", [](ClickControls& c) { c.interval = "0"; },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_EQ(p.interval, 1000);
             EXPECT_EQ(w.interval.value_or(""), "1000");
         }},
        {"interval empty", [](ClickControls& c) { c.interval = ""; },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_EQ(p.interval, 1000);
             EXPECT_EQ(w.interval.value_or(""), "1000");
         }},
        {"interval unreadable", [](ClickControls& c) { c.interval = "x5"; },
         [](const ClickRunParameters& p, const ClickWriteBacks&) { EXPECT_EQ(p.interval, 1000); }},
        {"count 0", [](ClickControls& c) { c.count = "0"; },
         [](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.countLimit, 0u);
             EXPECT_FALSE(p.timeLimited);
         }},
        {"count empty", [](ClickControls& c) { c.count = ""; },
         [](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.countLimit, kNoCountLimit);
         }},
        {"count 200", [](ClickControls& c) { c.count = "200"; },
         [](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.countLimit, 200u);
         }},
        {"500 ms",
         [](ClickControls& c) {
             c.countMode = false;
             c.duration = "500";
             c.durationUnit = 0;
         },
         [now](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_TRUE(p.timeLimited);
             EXPECT_EQ(p.countLimit, kNoCountLimit);
             EXPECT_EQ(p.deadline, now);
         }},
        {"2 seconds",
         [](ClickControls& c) {
             c.countMode = false;
             c.duration = "2";
             c.durationUnit = 1;
         },
         [now](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.deadline, now + 2);
         }},
        {"unit out of range counts minutes",
         [](ClickControls& c) {
             c.countMode = false;
             c.duration = "2";
             c.durationUnit = 7;
         },
         [now](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.deadline, now + 120);
         }},
        {"empty duration is one unit",
         [](ClickControls& c) {
             c.countMode = false;
             c.duration = "";
             c.durationUnit = 3;
         },
         [now](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.deadline, now + 3600);
         }},
        {"huge duration does not wrap into the past",
         [](ClickControls& c) {
             c.countMode = false;
             c.duration = "4000000";
             c.durationUnit = 3;
         },
         [now](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_EQ(p.deadline, now + INT32_MAX);
         }},
        {"fixed point below 1",
         [](ClickControls& c) {
             c.cursorMode = false;
             c.fixedX = "0";
             c.fixedY = "-4";
             c.moveToFixedPoint = false;
         },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_TRUE(p.atFixedPoint);
             EXPECT_FALSE(p.moveToFixedPoint);
             EXPECT_EQ(QPoint(p.fixedX, p.fixedY), QPoint(1000, 500));
             EXPECT_EQ(w.fixedX.value_or(""), "1000");
             EXPECT_EQ(w.fixedY.value_or(""), "500");
         }},
        {"fixed point kept",
         [](ClickControls& c) {
             c.cursorMode = false;
             c.fixedX = "1";
             c.fixedY = "7";
         },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_EQ(QPoint(p.fixedX, p.fixedY), QPoint(1, 7));
             EXPECT_FALSE(w.fixedX);
             EXPECT_FALSE(w.fixedY);
         }},
        {"cursor mode leaves the point's edits alone",
         [](ClickControls& c) {
             c.fixedX = "0";
             c.fixedY = "";
         },
         [](const ClickRunParameters& p, const ClickWriteBacks& w) {
             EXPECT_FALSE(p.atFixedPoint);
             EXPECT_FALSE(w.fixedX);
             EXPECT_FALSE(w.fixedY);
         }},
        {"no activate", [](ClickControls& c) { c.noActivate = true; },
         [](const ClickRunParameters& p, const ClickWriteBacks&) {
             EXPECT_FALSE(p.activateAtEnd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickControls controls;
        controls.interval = "1000";
        controls.count = "100";
        controls.duration = "1";
        controls.fixedX = "1000";
        controls.fixedY = "500";
        c.set(controls);
        ClickWriteBacks writeBacks;
        const ClickRunParameters p = ResolveClickRun(controls, now, &writeBacks);
        c.check(p, writeBacks);
    }
}

// A count ends the run right after its last click: no wait follows it, and
// a count of 0 still makes the one click the test follows.
TEST(RunClickLoop, CountEndsTheRunAfterItsLastClick) {
    struct Case {
        uint32_t limit;
        uint32_t clicks;
        size_t waits;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{3, 3, 2}}) {
        SCOPED_TRACE(c.limit);
        FakeInput input;
        FakeHost host;
        EXPECT_EQ(RunClickLoop(CountRun(c.limit), host), c.clicks);
        EXPECT_EQ(host.waits.size(), c.waits);
        EXPECT_EQ(InjectedButtons(input).size(), 2 * c.clicks);
        for (size_t i = 0; i < host.waits.size(); ++i)
            EXPECT_EQ(host.waits[i], int64_t(i + 1) * 10000);
    }
}

// Tick n is due at the start plus n intervals: a wait that ends a little
// late does not move the next tick, one that ends more than an interval late
// (a stall) is followed by a tick at once, and the timeline goes on from it
// with no burst of the missed ticks.
TEST(RunClickLoop, TicksKeepAFixedTimeline) {
    FakeInput input;
    FakeHost host;
    host.onWait = [&host](int n) {
        if (n == 1) host.clock.Advance(3000);
        if (n == 2) host.clock.Advance(25000);
    };
    EXPECT_EQ(RunClickLoop(CountRun(5), host), 5u);
    EXPECT_EQ(host.waits, (std::vector<int64_t>{10000, 20000, 45000, 55000}));
}

TEST(RunClickLoop, UnlimitedRunGoesOnUntilStopped) {
    FakeInput input;
    FakeHost host;
    host.stopAfterWaits = 5;
    EXPECT_EQ(RunClickLoop(CountRun(kNoCountLimit), host), 5u);
    EXPECT_EQ(host.waits.size(), 5u);
}

// A double click is one click of the count.
TEST(RunClickLoop, DoubleClickCountsOnce) {
    FakeInput input;
    FakeHost host;
    ClickRunParameters p = CountRun(1);
    p.action = int(ClickAction::DoubleClick);
    EXPECT_EQ(RunClickLoop(p, host), 1u);
    EXPECT_EQ(InjectedButtons(input), (std::vector<InjectedButton>{kLD, kLU, kLD, kLU}));
}

// The deadline ends the run at the first click made in its second or later,
// and is only looked at after a click.
TEST(RunClickLoop, DeadlineEndsTheRunAtTheFirstClickInItsSecond) {
    FakeInput input;
    FakeHost host;
    host.onWait = [&host](int) { ++host.wall; };
    ClickRunParameters p = CountRun(kNoCountLimit);
    p.timeLimited = true;
    p.deadline = host.wall + 2;
    EXPECT_EQ(RunClickLoop(p, host), 3u);
}

// On the window while it is active, the cursor gets no clicks: the ticks
// are skipped, not counted, and do not end a timed run; once the window is
// no longer active, clicking resumes.
TEST(RunClickLoop, CursorOnTheActiveWindowSkipsTicks) {
    FakeInput input;
    input.SetCursor(QPoint(50, 50));
    FakeHost host;
    host.rect = QRect(0, 0, 100, 100);
    host.foreground = true;
    host.wall = 2000;
    host.onWait = [&host](int n) {
        if (n == 4) host.foreground = false;
    };
    host.stopAfterWaits = 6;
    ClickRunParameters p = CountRun(kNoCountLimit);
    p.timeLimited = true;
    p.deadline = 1000;  // long past
    EXPECT_EQ(RunClickLoop(p, host), 1u);
    EXPECT_EQ(host.waits.size(), 4u);
    EXPECT_EQ(InjectedButtons(input).size(), 2u);
}

// The window's rectangle leaves out its right and bottom edges.
TEST(RunClickLoop, CursorJustOutsideTheWindowClicks) {
    FakeInput input;
    input.SetCursor(QPoint(100, 99));
    FakeHost host;
    host.rect = QRect(0, 0, 100, 100);
    host.foreground = true;
    EXPECT_EQ(RunClickLoop(CountRun(1), host), 1u);
}

// At a fixed point the cursor is put there for the click and brought back
// afterwards, unless it is to stay on the point.
TEST(RunClickLoop, FixedPointClicksThereAndPutsTheCursorBack) {
    for (bool stay : {false, true}) {
        SCOPED_TRACE(stay ? "stays" : "goes back");
        FakeInput input;
        input.SetCursor(QPoint(700, 600));
        FakeHost host;
        ClickRunParameters p = CountRun(2);
        p.atFixedPoint = true;
        p.fixedX = 40;
        p.fixedY = 30;
        p.moveToFixedPoint = stay;
        EXPECT_EQ(RunClickLoop(p, host), 2u);
        std::vector<FakeInput::Call> expected;
        for (int i = 0; i < 2; ++i) {
            expected.push_back({Op::MovePointer, 0, 40, 30});
            expected.push_back({Op::Button, 0, int32_t(MouseButton::Left), 1});
            expected.push_back({Op::Button, 0, int32_t(MouseButton::Left), 0});
            if (!stay) expected.push_back({Op::MovePointer, 0, 700, 600});
        }
        const std::vector<FakeInput::Call> calls = input.Injected();
        ASSERT_EQ(calls.size(), expected.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].op, expected[i].op) << i;
            EXPECT_EQ(calls[i].a, expected[i].a) << i;
            EXPECT_EQ(calls[i].b, expected[i].b) << i;
        }
        EXPECT_EQ(input.Cursor(), stay ? QPoint(40, 30) : QPoint(700, 600));
    }
}

// A fixed point on the window itself never gets a click, active or not.
TEST(RunClickLoop, FixedPointOnTheWindowMakesNoClick) {
    FakeInput input;
    FakeHost host;
    host.rect = QRect(10, 10, 200, 100);
    host.stopAfterWaits = 3;
    ClickRunParameters p = CountRun(1);
    p.atFixedPoint = true;
    p.fixedX = 20;
    p.fixedY = 20;
    EXPECT_EQ(RunClickLoop(p, host), 0u);
    EXPECT_TRUE(input.Injected().empty());
    EXPECT_EQ(host.waits.size(), 3u);
}

// "Button Down" leaves the button held: no release follows.
TEST(RunClickLoop, ButtonDownLeavesTheButtonHeld) {
    FakeInput input;
    FakeHost host;
    ClickRunParameters p = CountRun(1);
    p.button = int(ClickButton::Right);
    p.action = int(ClickAction::ButtonDown);
    EXPECT_EQ(RunClickLoop(p, host), 1u);
    EXPECT_EQ(InjectedButtons(input), std::vector<InjectedButton>{kRD});
}

}  // namespace
