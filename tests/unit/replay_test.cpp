#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "engine/replay/replay_status.h"
#include "frames/recorder/prog_dlg.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"
#include "tests/support/scoped_override.h"
#include "tests/support/wait.h"

namespace {

using Op = FakeInput::Op;

// Waits end on deadlines of the record's timeline, counted from the start of
// the pass: an event is never played before the sum of the delays before it
// (measured from a time taken just before the pass began), however late the
// event before it came. On the fake clock (ReplayTimingTest) they end exactly
// there.

RecordEvent Ev(uint16_t kind, int x, int y, uint32_t delay, int wheel = 0) {
    return RecordEvent{kind, int16_t(x), int16_t(y), int16_t(wheel), delay};
}

// The progress window's status line, as the pause reads and sets it.
class FakeStatusLine : public StatusLineSeam {
  public:
    QString Text() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void SetText(const QString& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
    }

  private:
    std::mutex mutex_;
    QString text_;
};

class ReplayTest : public testing::Test {
  protected:
    void SetUp() override {
        savedFolders_ = Folders();
        ctx_.replay.RunStartMs = NowMs() - 10000;  // past the start-of-run grace
        ctx_.status = &status_;
        ctx_.pausedText = FormPausedStatusText();  // as the progress window forms it
        fake_.SetScreenSize(1920, 1080);
        fake_.SetCursor(QPoint(0, 0));
    }
    void TearDown() override { Folders() = savedFolders_; }

    void Load(std::initializer_list<RecordEvent> events, double factor = 1.0,
              bool optimize = false) {
        ctx_.events.RemoveAll();
        for (const RecordEvent& e : events) ctx_.events.Append(e);
        ctx_.factor = factor;
        ctx_.optimize = optimize;
        ctx_.elapsed = 0;
    }

    FakeInput fake_;
    FakeStatusLine status_;
    ReplayContext ctx_;
    RecorderFolders savedFolders_;
};

// The same on the fake clock, for tests on one thread: every time is exact.
class ReplayTimingTest : public ReplayTest {
  protected:
    FakeClock clock_;
};

TEST_F(ReplayTimingTest, NormalSpeedWaitsEachDelayAfterItsEventAndNotAfterTheLast) {
    Load({Ev(Move, 100, 200, 10), Ev(LeftDown, 110, 210, 5), Ev(LeftUp, 110, 210, 0)});
    PassPlayer player(false);
    int64_t t0 = NowUs();
    player.PlayPass(ctx_);
    int64_t endUs = NowUs();

    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].op, Op::MovePointer);
    EXPECT_EQ(calls[0].a, 100);
    EXPECT_EQ(calls[0].b, 200);
    EXPECT_EQ(calls[1].op, Op::MovePointer);
    EXPECT_EQ(ButtonsOf(calls),
              (std::vector<InjectedButton>{{MouseButton::Left, true}, {MouseButton::Left, false}}));
    EXPECT_EQ(calls[2].op, Op::Button);
    EXPECT_EQ(calls[4].op, Op::Button);

    EXPECT_EQ(calls[0].timeUs, t0);
    EXPECT_EQ(calls[1].timeUs - t0, 10000);  // 10 ms after the move
    EXPECT_EQ(calls[3].timeUs - t0, 15000);  // 5 ms after the press
    EXPECT_EQ(endUs, calls[4].timeUs);       // a 0 ms delay does not sleep
    EXPECT_EQ(ctx_.elapsed.load(), 15u);
}

TEST_F(ReplayTest, SpeedSliderGivesFactorAndOptimizerThreshold) {
    struct Row {
        int slider;
        double factor;
        uint32_t threshold;
    };
    const Row rows[] = {{0, 6, 5},         {1, 5, 6},         {2, 4, 7},         {3, 3, 10},
                        {4, 2, 15},        {5, 1, 30},        {6, 1.0 / 2, 60},  {7, 1.0 / 3, 90},
                        {8, 1.0 / 4, 120}, {9, 1.0 / 5, 150}, {10, 1.0 / 6, 180}};
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(SpeedFactor(r.slider), r.factor) << r.slider;
        EXPECT_EQ(OptimizerThreshold(SpeedFactor(r.slider)), r.threshold) << r.slider;
    }
    EXPECT_EQ(ScaledDelayMs(5, SpeedFactor(10)), 0u);  // one sixth, truncated
    EXPECT_EQ(ScaledDelayMs(13, SpeedFactor(10)), 2u);
    EXPECT_EQ(ScaledDelayMs(7, SpeedFactor(0)), 42u);
}

TEST_F(ReplayTimingTest, SlowestAndFastestSpeedsScaleTheWaits) {
    Load({Ev(Move, 1, 1, 10), Ev(Move, 2, 2, 5), Ev(Move, 3, 3, 0)}, SpeedFactor(0));
    PassPlayer slow(false);
    int64_t t0 = NowUs();
    slow.PlayPass(ctx_);
    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].timeUs - t0, 60000);
    EXPECT_EQ(calls[2].timeUs - t0, 90000);

    // At the fastest speed 60 ms become 10, and sixty delays of 5 ms become
    // nothing at all (five sixths of a millisecond each, truncated).
    ctx_.events.RemoveAll();
    ctx_.events.Append(Ev(Move, 1, 1, 60));
    for (int i = 0; i < 60; ++i) ctx_.events.Append(Ev(Move, 2 + i, 2, 5));
    ctx_.factor = SpeedFactor(10);
    fake_.ClearCalls();
    PassPlayer fast(false);
    t0 = NowUs();
    fast.PlayPass(ctx_);
    int64_t endUs = NowUs();
    calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 61u);
    EXPECT_EQ(calls[1].timeUs - t0, 10000);
    EXPECT_EQ(endUs - t0, 10000);  // 10 + 60 x 5/6 ms would be 60 ms
}

TEST_F(ReplayTimingTest, OptimizerMergesMovesAndCarriesTheRestIntoTheNextPass) {
    // A first event, then ten moves 4 ms apart.
    ctx_.events.RemoveAll();
    ctx_.events.Append(Ev(Move, 5, 5, 4));
    for (int i = 1; i <= 10; ++i) ctx_.events.Append(Ev(Move, 10 * i, 20 * i, 4));
    ctx_.factor = 1.0;
    ctx_.optimize = true;

    PassPlayer player(false);
    int64_t t0 = NowUs();
    player.PlayPass(ctx_);
    int64_t endUs = NowUs();
    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 2u);  // the first event alone, then the eighth move
    EXPECT_EQ(calls[0].a, 5);
    EXPECT_EQ(calls[1].a, 80);
    EXPECT_EQ(calls[1].b, 160);
    EXPECT_EQ(calls[1].timeUs - t0, 4000);
    EXPECT_EQ(endUs - t0, 4000 + 32000);   // the merged move waits 4 x 8 ms
    EXPECT_EQ(player.CarriedDelay(), 8u);  // moves nine and ten: dropped, carried
    EXPECT_EQ(ctx_.elapsed.load(), 4u + 32u);

    // Next pass: the carried 8 ms joins the first merged move, which is now the sixth.
    fake_.ClearCalls();
    ctx_.elapsed = 0;
    player.PlayPass(ctx_);
    calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, 5);
    EXPECT_EQ(calls[1].a, 60);
    EXPECT_EQ(player.CarriedDelay(), 16u);
    EXPECT_EQ(ctx_.elapsed.load(), 4u + 32u);
}

TEST_F(ReplayTimingTest, OptimizerFlushesPendingMoveBeforeOtherEvents) {
    Load({Ev(LeftDown, 1, 1, 0), Ev(Move, 40, 40, 3), Ev(Move, 50, 50, 3), Ev(LeftUp, 60, 60, 0)},
         1.0, true);
    PassPlayer player(false);
    int64_t t0 = NowUs();
    player.PlayPass(ctx_);
    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].op, Op::MovePointer);  // the pending move, at the last move's point
    EXPECT_EQ(calls[2].a, 50);
    EXPECT_EQ(calls[3].timeUs - t0, 6000);  // after the summed delay
    EXPECT_EQ(calls[4].op, Op::Button);
    EXPECT_EQ(calls[4].b, 0);
    EXPECT_EQ(player.CarriedDelay(), 0u);
}

TEST_F(ReplayTimingTest, InjectsEachKindWithTheRightCall) {
    struct Row {
        RecordEvent event;
        bool swapped;
        InjectedButton button;
    };
    constexpr MouseButton kLeft = MouseButton::Left, kMiddle = MouseButton::Middle,
                          kRight = MouseButton::Right;
    const Row buttons[] = {
        {Ev(LeftDown, 7, 8, 0), false, {kLeft, true}},
        {Ev(LeftDown, 7, 8, 0), true, {kRight, true}},
        {Ev(LeftUp, 7, 8, 0), true, {kRight, false}},
        {Ev(RightDown, 7, 8, 0), true, {kLeft, true}},
        {Ev(RightUp, 7, 8, 0), true, {kLeft, false}},
        {Ev(RightUp, 7, 8, 0), false, {kRight, false}},
        {Ev(MiddleDown, 7, 8, 0), true, {kMiddle, true}},
        {Ev(MiddleUp, 7, 8, 0), true, {kMiddle, false}},
    };
    for (const Row& r : buttons) {
        fake_.ClearCalls();
        InjectEvent(ctx_, r.event, 1.0, r.swapped);
        auto calls = fake_.Injected();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].op, Op::MovePointer);
        EXPECT_EQ(calls[0].a, 7);
        EXPECT_EQ(calls[0].b, 8);
        EXPECT_EQ(ButtonsOf(calls), std::vector<InjectedButton>{r.button})
            << r.event.kind << " swapped " << r.swapped;
    }

    fake_.ClearCalls();
    InjectEvent(ctx_, Ev(Wheel, 3, 4, 0, -240), 1.0, false);
    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, Op::MovePointer);
    EXPECT_EQ(calls[1].op, Op::Wheel);
    EXPECT_EQ(calls[1].a, -240);

    // Keys: the low byte of the virtual key.
    fake_.ClearCalls();
    InjectEvent(ctx_, Ev(KeyDown, 0x24, 0, 0), 1.0, false);  // VK_HOME
    InjectEvent(ctx_, Ev(KeyUp, 0x0141, 0x0001, 0), 1.0, false);
    calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(InjectedKeys(fake_), (std::vector<InjectedKey>{{0x24, false}, {0x41, true}}));

    // A kind above KeyUp plays as nothing and does not wait.
    fake_.ClearCalls();
    int64_t t0 = NowUs();
    InjectEvent(ctx_, Ev(11, 1, 1, 500), 1.0, false);
    InjectEvent(ctx_, Ev(NoEvent, 1, 1, 500), 1.0, false);
    EXPECT_EQ(NowUs(), t0);
    EXPECT_TRUE(fake_.Injected().empty());
}

// A move goes to the recorded point itself, on whichever monitor it lies
// (left of or above the primary one too), whatever the system's version.
TEST_F(ReplayTest, MovesGoToTheRecordedPointOnAnyMonitor) {
    struct Row {
        int major, minor;
        QPoint at;
    };
    const Row rows[] = {{5, 1, {960, 540}},
                        {6, 2, {960, 540}},
                        {10, 0, {-1280, 200}},
                        {6, 1, {3000, -100}},
                        {6, 2, {1919, 1079}}};
    for (const Row& r : rows) {
        Folders().osMajor = r.major;
        Folders().osMinor = r.minor;
        fake_.ClearCalls();
        InjectEvent(ctx_, Ev(Move, r.at.x(), r.at.y(), 0), 1.0, false);
        auto calls = fake_.Injected();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, Op::MovePointer);
        EXPECT_EQ(QPoint(calls[0].a, calls[0].b), r.at);
    }
}

TEST_F(ReplayTest, PlayerThreadPlaysRequestedPassesWithTheSystemButtonSwap) {
    fake_.SetSwapButtons(true);
    Load({Ev(LeftDown, 1, 1, 0), Ev(LeftUp, 1, 1, 0)});
    const ReplayPlayer player(ctx_, false);
    for (int pass = 0; pass < 2; ++pass) {
        ctx_.flags.PassRequest = 1;
        WaitUntil([this] { return !ctx_.flags.PassRequest; }, Timeout::Normal);
        ASSERT_EQ(ctx_.flags.PassRequest.load(), 0) << "pass " << pass << " did not end";
    }
    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 8u);
    const InjectedButton down{MouseButton::Right, true}, up{MouseButton::Right, false};
    EXPECT_EQ(ButtonsOf(calls), (std::vector<InjectedButton>{down, up, down, up}));
}

TEST_F(ReplayTimingTest, WaitsEndOnTheirDeadlineAndOnlyLongerOnesPoll) {
    static std::atomic<int> polls{0};
    PollRoutine count = [](ReplayContext&) {
        polls.fetch_add(1);
        return PollOutcome{};
    };
    for (uint32_t ms : {0u, 1u}) {
        polls = 0;
        WaitMs(ctx_, ms, count);
        EXPECT_EQ(polls.load(), 0) << ms;
    }
    polls = 0;
    int64_t t0 = NowUs();
    WaitMs(ctx_, 20, count);
    EXPECT_EQ(NowUs() - t0, 20000);
    EXPECT_EQ(polls.load(), 1);  // as it began; nothing woke it since
    // A poll that asks to be called again in a millisecond is, up to the
    // wait's last half millisecond.
    PollRoutine everyMs = [](ReplayContext&) {
        polls.fetch_add(1);
        return PollOutcome{0, NowUs() + 1000};
    };
    polls = 0;
    t0 = NowUs();
    WaitMs(ctx_, 20, everyMs);
    EXPECT_EQ(NowUs() - t0, 20000);
    EXPECT_EQ(polls.load(), 20);

    // Stop ends a wait at once.
    ctx_.flags.Stop = 1;
    t0 = NowUs();
    WaitMs(ctx_, 5000, nullptr);
    EXPECT_EQ(NowUs(), t0);
    // The settling wait has no flag and runs its full length even then.
    t0 = NowUs();
    WaitMsUntilFlag(20, nullptr);
    EXPECT_EQ(NowUs() - t0, 20000);
    ctx_.flags.Stop = 0;
    // With a flag of its own, that flag ends it.
    std::atomic<int> flag{1};
    t0 = NowUs();
    WaitMsUntilFlag(5000, &flag);
    EXPECT_EQ(NowUs(), t0);

    // On a timeline every wait ends on its own deadline from the start, however
    // long each step took.
    ReplayTimeline timeline{NowUs()};
    int64_t start = timeline.deadlineUs;
    for (int i = 1; i <= 40; ++i) {
        clock_.Advance(i % 4 == 0 ? 2500 : 100);  // steps that take a while
        WaitOnTimeline(ctx_, &timeline, 3, nullptr);
        EXPECT_EQ(NowUs() - start, int64_t(i) * 3000);
        EXPECT_EQ(timeline.deadlineUs, start + int64_t(i) * 3000);
    }
}

TEST_F(ReplayTest, HandMovesCountJumpsOfMoreThanAHundredPixels) {
    ReplayShared& r = ctx_.replay;
    r.DetectHandMoves = true;
    r.DetectArmed = true;
    struct Row {
        int dx, dy;
        int counted;
    };
    const Row rows[] = {{100, 0, 0}, {101, 0, 1}, {0, -100, 0}, {60, 80, 0}, {61, 80, 1}};
    for (const Row& row : rows) {
        r.HandMoveCount = 0;
        r.SavedCursor = QPoint(500, 500);
        fake_.SetCursor(QPoint(500 + row.dx, 500 + row.dy));
        PollDuringWait(ctx_);
        EXPECT_EQ(r.HandMoveCount.load(), row.counted) << row.dx << "," << row.dy;
    }

    // Within the first 300 ms of a run nothing counts; the wait is asked to
    // look again as they end.
    r.HandMoveCount = 0;
    r.SavedCursor = QPoint(500, 500);
    fake_.SetCursor(QPoint(900, 900));
    r.RunStartMs = NowMs();
    EXPECT_EQ(PollDuringWait(ctx_).againAtUs, (r.RunStartMs + 300) * 1000);
    EXPECT_EQ(r.HandMoveCount.load(), 0);

    // Not armed (optimised replay, or between events): nothing counts.
    r.RunStartMs = NowMs() - 10000;
    r.DetectArmed = false;
    PollDuringWait(ctx_);
    EXPECT_EQ(r.HandMoveCount.load(), 0);

    // A cursor that cannot be read skips the check.
    r.DetectArmed = true;
    fake_.SetCursorReadable(false);
    PollDuringWait(ctx_);
    EXPECT_EQ(r.HandMoveCount.load(), 0);
}

TEST_F(ReplayTest, FourthHandJumpInOnePassStopsTheRun) {
    ctx_.replay.DetectHandMoves = true;
    Load({Ev(Move, 500, 500, 3000), Ev(Move, 600, 600, 0)});
    std::atomic<bool> done{false};
    std::thread user([&] {
        // Four jumps of 200 pixels, each after the player has seen the last.
        for (int i = 1; i <= 4 && !done; ++i) {
            SleepMs(40);
            fake_.SetCursor(QPoint(500 + 200 * i, 500));
        }
    });
    PassPlayer player(false);
    int64_t t0 = NowUs();
    player.PlayPass(ctx_);
    done = true;
    user.join();
    EXPECT_LT(NowUs() - t0, 2000000);  // well before the 3 s wait ends
    EXPECT_EQ(ctx_.flags.Stop.load(), 1);
    EXPECT_EQ(ctx_.flags.UserStopped.load(), 1);
    EXPECT_EQ(ctx_.flags.HandMoved.load(), 1);
    EXPECT_EQ(ctx_.replay.HandMoveCount.load(), 4);
    EXPECT_EQ(fake_.Injected().size(), 1u);  // the second move is never played
}

TEST_F(ReplayTest, PauseHoldsTheWaitShowsTheHotkeyAndResumesWhereItStood) {
    status_.SetText("Repeat 1 times, current 1");
    Load({Ev(Move, 100, 100, 1000), Ev(Move, 200, 200, 0)});
    PassPlayer player(false);
    int64_t t0 = NowUs();
    std::thread pass([&] { player.PlayPass(ctx_); });

    SleepMs(200);
    int64_t pausedUs = NowUs();
    ctx_.flags.Paused = 1;
    SleepMs(100);
    EXPECT_EQ(status_.Text(), "Paused, Press Ctrl + P to Continue");
    fake_.SetCursor(QPoint(700, 650));  // the user moves the mouse meanwhile
    SleepMs(1000);                      // past the end of the 1 s wait
    EXPECT_EQ(fake_.Injected().size(), 1u);
    int64_t resumedUs = NowUs();
    ctx_.flags.Paused = 0;
    pass.join();

    auto calls = fake_.Injected();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].op, Op::MovePointer);  // the cursor put back
    EXPECT_EQ(QPoint(calls[1].a, calls[1].b), QPoint(100, 100));
    EXPECT_EQ(QPoint(calls[2].a, calls[2].b), QPoint(200, 200));
    EXPECT_EQ(status_.Text(), "Repeat 1 times, current 1");
    // The same wait continued: about 800 ms of it were left when it paused
    // (not the whole second again, not nothing).
    int64_t left = 1000000 - (pausedUs - t0);
    EXPECT_GE(calls[2].timeUs - resumedUs, left - 100000);
    EXPECT_LT(calls[2].timeUs - resumedUs, left + 150000);
}

// Waits on the fake clock that only a wake or an Advance ends: what ends a
// wait there is told apart from its deadline by the time it ends at.
class ReplayWakeTest : public ReplayTimingTest {
  protected:
    void SetUp() override {
        ReplayTimingTest::SetUp();
        clock_.HoldWakeableSleeps(true);
    }

    // A pass on a thread of its own; however the test ends, the thread is
    // stopped, let past any deadline and joined.
    class PassThread {
      public:
        explicit PassThread(ReplayWakeTest* test) : test_(test) {
            thread_ = std::thread([this] { player_.PlayPass(test_->ctx_); });
        }
        ~PassThread() { Join(); }
        void Join() {
            if (!thread_.joinable()) return;
            test_->ctx_.flags.Stop = 1;
            test_->clock_.Advance(3600 * 1000000LL);
            thread_.join();
        }

      private:
        ReplayWakeTest* test_;
        PassPlayer player_{false};
        std::thread thread_;
    };
};

TEST_F(ReplayWakeTest, PauseResumeAndStopWakeTheWaitWithoutItsTimePassing) {
    status_.SetText("Repeat 1 times, current 1");
    Load({Ev(Move, 100, 100, 10000), Ev(Move, 200, 200, 10000), Ev(Move, 300, 300, 0)});
    const int64_t t0 = NowUs();
    PassThread pass(this);
    ASSERT_TRUE(
        WaitUntil([&] { return clock_.Sleepers() == 1; }, Timeout::Slow));  // in the first wait

    // The pause takes hold at once.
    ctx_.flags.Paused = 1;
    ASSERT_TRUE(WaitUntil([this] { return status_.Text() == "Paused, Press Ctrl + P to Continue"; },
                          Timeout::Slow));
    EXPECT_EQ(NowUs(), t0);
    fake_.SetCursor(QPoint(700, 650));
    clock_.Advance(20000000);  // held for 20 s

    // The resume as well: the cursor goes back and the same wait goes on,
    // its end moved on by the 20 s of the pause.
    ctx_.flags.Paused = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return status_.Text() == "Repeat 1 times, current 1" && clock_.Sleepers() == 1; },
        Timeout::Slow));
    ASSERT_EQ(fake_.Injected().size(), 2u);
    EXPECT_EQ(QPoint(fake_.Injected()[1].a, fake_.Injected()[1].b), QPoint(100, 100));
    clock_.Advance(10000000 - 1);
    clock_.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return fake_.Injected().size() == 3; }, Timeout::Slow));
    EXPECT_EQ(fake_.Injected()[2].timeUs - t0, 30000000);

    // Stop ends the next wait at once.
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 1; }, Timeout::Slow));
    ctx_.flags.Stop = 1;
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 0; }, Timeout::Slow));
    EXPECT_EQ(NowUs() - t0, 30000000);
    pass.Join();
    EXPECT_EQ(fake_.Injected().size(), 3u);
}

// With the pointer watched, the cursor is read once after each injected event
// and once for each motion, never in between.
TEST_F(ReplayWakeTest, PointerMotionWakesTheDetectionAndTheFourthJumpStops) {
    ctx_.replay.DetectHandMoves = true;
    const HandMoveWatch watch(ctx_.replay, true);
    ASSERT_TRUE(fake_.PointerWatched());
    Load({Ev(Move, 500, 500, 10000), Ev(Move, 600, 600, 0)});
    const int64_t t0 = NowUs();
    PassThread pass(this);
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 1; }, Timeout::Slow));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(ctx_.flags.Stop.load(), 0) << i;
        fake_.SetCursor(QPoint(500 + 200 * i, 500));
        ASSERT_TRUE(WaitUntil([&] { return ctx_.replay.HandMoveCount.load() == i; }, Timeout::Slow))
            << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 0; }, Timeout::Slow));
    EXPECT_EQ(NowUs(), t0);  // woken by the motion, not by the deadline
    pass.Join();
    EXPECT_EQ(ctx_.flags.Stop.load(), 1);
    EXPECT_EQ(ctx_.flags.UserStopped.load(), 1);
    EXPECT_EQ(ctx_.flags.HandMoved.load(), 1);
    EXPECT_EQ(fake_.Injected().size(), 1u);
    int reads = 0;
    for (const FakeInput::Call& c : fake_.Calls()) reads += c.op == Op::ReadPointer;
    EXPECT_EQ(reads, 5);
}

// Between passes the player thread sleeps until a pass is asked for, and
// Stop sends it away.
TEST_F(ReplayWakeTest, AnIdlePlayerWakesForAPassAndForStop) {
    Load({Ev(LeftDown, 1, 1, 0), Ev(LeftUp, 1, 1, 0)});
    const ReplayPlayer player(ctx_, false);
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 1; }, Timeout::Slow));
    const int64_t t0 = NowUs();
    ctx_.flags.PassRequest = 1;
    ASSERT_TRUE(WaitUntil([this] { return ctx_.flags.PassRequest.load() == 0; }, Timeout::Slow));
    EXPECT_EQ(fake_.Injected().size(), 4u);
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 1; }, Timeout::Slow));
    ctx_.flags.Stop = 1;
    ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 0; }, Timeout::Slow));
    EXPECT_EQ(NowUs(), t0);
}

}  // namespace
