#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QLabel>

#include <thread>
#include <vector>

#include "engine/record/recorder_identity.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "frames/recorder/prog_dlg.h"
#include "frames/recorder/recorder_window.h"
#include "frames/recorder/repeat_run.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "tests/support/observed_repeat_host.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"
#include "tests/support/x_user.h"
#include "ui/control_ids.h"

// The replay through the real X11 layer: what the player injects must reach
// the display as the same events at the same places.

namespace {

RecordEvent Ev(uint16_t kind, int x, int y, uint32_t delay, int wheel = 0) {
    return RecordEvent{kind, int16_t(x), int16_t(y), int16_t(wheel), delay};
}

RecordEvent Key(uint16_t kind, unsigned vk, uint32_t delay = 3) {
    return Ev(kind, int(vk & 0xFFFF), 0, delay);
}

class ReplayX11Test : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(user_.Ok()); }
    void TearDown() override { user_.SetButtonsSwapped(false); }

    // Plays one pass on a player thread of its own, as a repeat run does.
    void PlayOnePass() {
        ctx_.flags.Stop = 0;
        const ReplayPlayer player(ctx_, EngineIdentity().playerTimeCritical);
        ctx_.flags.PassRequest = 1;
        WaitUntil([this] { return !ctx_.flags.PassRequest; }, Timeout::Slow);
        ASSERT_EQ(ctx_.flags.PassRequest.load(), 0) << "the pass did not end";
    }

    XUser user_;
    ReplayContext ctx_;
};

// The screen is the root window, with each of its monitors inside it.
TEST_F(ReplayX11Test, ScreenGeometryIsTheRootWithItsMonitors) {
    const ScreenGeometry screen = Input().Screen();
    EXPECT_EQ(screen.bounds, QRect(0, 0, 1920, 1080));
    ASSERT_FALSE(screen.monitors.isEmpty());
    for (const QRect& monitor : screen.monitors) EXPECT_TRUE(screen.bounds.contains(monitor));
}

TEST_F(ReplayX11Test, MovesLandExactlyOnTheRecordedPixel) {
    const QRect screen = Input().Screen().bounds;
    const int w = screen.width();
    const int h = screen.height();
    ASSERT_EQ(w, 1920);
    InjectEvent(ctx_, Ev(Move, 960, 540, 0), 1.0, false);
    QPoint pos;
    ASSERT_TRUE(Input().ReadPointer(&pos));
    EXPECT_EQ(pos, QPoint(960, 540));

    // Every column and every row of the screen.
    int misses = 0;
    for (int x = 0; x < w; ++x) {
        InjectEvent(ctx_, Ev(Move, x, (x * 7) % h, 0), 1.0, false);
        Input().ReadPointer(&pos);
        if (pos != QPoint(x, (x * 7) % h)) ++misses;
    }
    for (int y = 0; y < h; ++y) {
        InjectEvent(ctx_, Ev(Move, (y * 13) % w, y, 0), 1.0, false);
        Input().ReadPointer(&pos);
        if (pos != QPoint((y * 13) % w, y)) ++misses;
    }
    EXPECT_EQ(misses, 0);
}

TEST_F(ReplayX11Test, APassReachesTheDisplayAsTheSameEvents) {
    const std::vector<RecordEvent> record = {
        Ev(Move, 100, 100, 4),
        Ev(Move, 150, 120, 4),
        Ev(LeftDown, 200, 150, 4),
        Ev(LeftUp, 200, 150, 4),
        Ev(MiddleDown, 220, 160, 4),
        Ev(MiddleUp, 220, 160, 4),
        Ev(RightDown, 240, 170, 4),
        Ev(RightUp, 240, 170, 4),
        Ev(Wheel, 260, 180, 4, 240),
        Ev(Wheel, 280, 190, 4, -120),
        Key(KeyDown, 0x41),  // A
        Key(KeyUp, 0x41),
        Key(KeyDown, 0xA0),  // left Shift
        Key(KeyDown, 0x31),  // 1
        Key(KeyUp, 0x31),
        Key(KeyUp, 0xA0),
        Key(KeyDown, 0x10),  // Shift
        Key(KeyUp, 0x10),
        Key(KeyDown, 0xA3),  // right Ctrl
        Key(KeyUp, 0xA3),
        Key(KeyDown, 0x12),  // Alt
        Key(KeyUp, 0x12),
        Key(KeyDown, 0x24),  // Home
        Key(KeyUp, 0x24),
        Key(KeyDown, 0x0D),  // Return
        Key(KeyUp, 0x0D),
        Key(KeyDown, 0xA1),  // right Shift, let go by the plain Shift's release
        Key(KeyUp, 0x10),
        Key(KeyDown, 0x7C),  // F13: no key of the US map carries it
        Key(KeyUp, 0x7C, 0),
    };
    for (const RecordEvent& e : record) ctx_.events.Append(e);
    ctx_.factor = 1.0;

    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    PlayOnePass();
    observer.WaitFor(
        [](const std::vector<ObservedEvent>& ev) {
            int keys = 0;
            for (const ObservedEvent& e : ev) keys += e.IsKey();
            return keys >= 20;
        },
        Timeout::Normal);
    observer.WaitQuiet(100, Timeout::Short);

    struct Want {
        ObservedEvent::Type type;
        unsigned detail;
        int x = -1, y = -1;  // -1: not checked (keys)
    };
    using T = ObservedEvent;
    const std::vector<Want> want = {
        {T::kButtonPress, 1, 200, 150},
        {T::kButtonRelease, 1, 200, 150},
        {T::kButtonPress, 2, 220, 160},
        {T::kButtonRelease, 2, 220, 160},
        {T::kButtonPress, 3, 240, 170},
        {T::kButtonRelease, 3, 240, 170},
        {T::kButtonPress, 4, 260, 180},
        {T::kButtonRelease, 4, 260, 180},
        {T::kButtonPress, 4, 260, 180},
        {T::kButtonRelease, 4, 260, 180},
        {T::kButtonPress, 5, 280, 190},
        {T::kButtonRelease, 5, 280, 190},
        {T::kKeyPress, 38},
        {T::kKeyRelease, 38},
        {T::kKeyPress, 50},
        {T::kKeyPress, 10},
        {T::kKeyRelease, 10},
        {T::kKeyRelease, 50},
        {T::kKeyPress, 50},
        {T::kKeyRelease, 50},
        {T::kKeyPress, 105},
        {T::kKeyRelease, 105},
        {T::kKeyPress, 64},
        {T::kKeyRelease, 64},
        {T::kKeyPress, 110},
        {T::kKeyRelease, 110},
        {T::kKeyPress, 36},
        {T::kKeyRelease, 36},
        {T::kKeyPress, 62},
        {T::kKeyRelease, 62},
    };
    std::vector<ObservedEvent> clicks = observer.Clicks();
    ASSERT_EQ(clicks.size(), want.size() + 2);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(clicks[i].type, want[i].type) << i;
        EXPECT_EQ(clicks[i].detail, want[i].detail) << i;
        if (want[i].x >= 0) {
            EXPECT_EQ(QPoint(clicks[i].x, clicks[i].y), QPoint(want[i].x, want[i].y)) << i;
        }
    }
    // F13 on a borrowed keycode: pressed and released on the same one.
    const ObservedEvent& f13Down = clicks[want.size()];
    const ObservedEvent& f13Up = clicks[want.size() + 1];
    EXPECT_EQ(f13Down.type, T::kKeyPress);
    EXPECT_EQ(f13Up.type, T::kKeyRelease);
    EXPECT_NE(f13Down.detail, 0u);
    EXPECT_EQ(f13Down.detail, f13Up.detail);

    // The cursor went through the recorded points, in order.
    std::vector<QPoint> path;
    for (const ObservedEvent& e : observer.Events()) {
        if (e.type != T::kMotion) continue;
        QPoint p(e.x, e.y);
        if (path.empty() || path.back() != p) path.push_back(p);
    }
    const std::vector<QPoint> wantPath = {{100, 100}, {150, 120}, {200, 150}, {220, 160},
                                          {240, 170}, {260, 180}, {280, 190}};
    EXPECT_EQ(path, wantPath);

    // And kept the record's pace, by the server's clock.
    uint32_t recorded = 0;
    for (const RecordEvent& e : record) recorded += e.delay;
    std::vector<ObservedEvent> all = observer.Events();
    ASSERT_FALSE(all.empty());
    uint32_t span = all.back().serverTimeMs - all.front().serverTimeMs;
    EXPECT_GE(span, recorded - 2u);
    EXPECT_LT(span, recorded + 500u);
}

// Wheel deltas of less than a notch add up: four of a quarter play one
// notch, and what is left of a turn waits for the next one, either way.
TEST_F(ReplayX11Test, WheelFractionsAddUpToWholeNotches) {
    for (int i = 0; i < 4; ++i) ctx_.events.Append(Ev(Wheel, 400, 300, 2, 30));
    ctx_.events.Append(Ev(Wheel, 400, 300, 2, -200));  // one notch down, 80 carried
    ctx_.events.Append(Ev(Wheel, 400, 300, 2, -40));   // the second notch down
    ctx_.events.Append(Ev(Wheel, 400, 300, 0, 60));    // half a notch: nothing yet
    ctx_.factor = 1.0;
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    PlayOnePass();
    observer.WaitFor(
        [](const std::vector<ObservedEvent>& ev) {
            int n = 0;
            for (const ObservedEvent& e : ev) n += e.IsButton();
            return n >= 6;
        },
        Timeout::Normal);
    observer.WaitQuiet(100, Timeout::Short);
    std::vector<unsigned> buttons;
    for (const ObservedEvent& e : observer.Clicks()) {
        if (e.type == ObservedEvent::kButtonPress) buttons.push_back(e.detail);
    }
    EXPECT_EQ(buttons, (std::vector<unsigned>{4, 5, 5}));
    // The half notch left over joins the next turn.
    Input().TurnWheel(60);
    observer.WaitFor(
        [](const std::vector<ObservedEvent>& ev) {
            int n = 0;
            for (const ObservedEvent& e : ev) n += e.IsButton();
            return n >= 8;
        },
        Timeout::Normal);
    ASSERT_EQ(observer.Clicks().size(), 8u);
    EXPECT_EQ(observer.Clicks().back().detail, 4u);
}

TEST_F(ReplayX11Test, SwappedButtonsAreReadFromThePointerMapping) {
    EXPECT_FALSE(Input().ButtonsSwapped());
    user_.SetButtonsSwapped(true);
    EXPECT_TRUE(Input().ButtonsSwapped());

    // A recorded left click stays a left click for the applications: the
    // player presses the other physical button, which the mapping turns back.
    ctx_.events.Append(Ev(LeftDown, 300, 300, 2));
    ctx_.events.Append(Ev(LeftUp, 300, 300, 0));
    ctx_.factor = 1.0;
    XObserver observer;
    ASSERT_TRUE(observer.Ok());
    PlayOnePass();
    ASSERT_TRUE(observer.WaitFor(
        [](const std::vector<ObservedEvent>& ev) {
            int n = 0;
            for (const ObservedEvent& e : ev) n += e.IsButton();
            return n >= 2;
        },
        Timeout::Normal));
    std::vector<ObservedEvent> clicks = observer.Clicks();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].detail, 3u);  // the physical button the device sent
    EXPECT_EQ(clicks[1].detail, 3u);

    user_.SetButtonsSwapped(false);
    EXPECT_FALSE(Input().ButtonsSwapped());
}

TEST_F(ReplayX11Test, KeyStateFollowsTheKeyboard) {
    user_.KeyDown(XK_Control_L);
    user_.KeyDown(XK_F2);
    EXPECT_TRUE(Input().KeyIsDown(0x11));  // Ctrl, either side
    EXPECT_TRUE(Input().KeyIsDown(0xA2));
    EXPECT_FALSE(Input().KeyIsDown(0xA3));
    EXPECT_TRUE(Input().KeyIsDown(0x71));  // F2
    user_.KeyUp(XK_F2);
    user_.KeyUp(XK_Control_L);
    EXPECT_FALSE(Input().KeyIsDown(0x11));
    EXPECT_FALSE(Input().KeyIsDown(0x71));
}

TEST_F(ReplayX11Test, PauseShowsOnTheProgressWindowAndPutsTheCursorBack) {
    // The progress window as a run's window host opens it, and the host as
    // the pause's status line.
    RecorderWindow window;
    RepeatWindowHost host(&window);
    host.OpenProgress(ctx_.flags, 1000);
    ASSERT_NE(LiveProgressWindow(), nullptr);
    auto* line = FindControl<QLabel>(LiveProgressWindow(), CProgDlg::kStatusId);
    ASSERT_NE(line, nullptr);
    host.SetText("Repeat 2 times, current 1");
    ctx_.status = &host;
    ctx_.pausedText = FormPausedStatusText();
    ctx_.replay.RunStartMs = NowMs() - 1000;
    user_.MoveTo(400, 300);

    ctx_.flags.Paused = 1;
    std::thread player([this] { WaitMs(ctx_, 100, &PollDuringWait); });
    EXPECT_TRUE(WaitUntil([&] { return line->text() == "Paused, Press Ctrl + P to Continue"; },
                          Timeout::Normal))
        << line->text().toStdString();
    user_.MoveTo(900, 700);
    ctx_.flags.Paused = 0;
    player.join();
    EXPECT_TRUE(
        WaitUntil([&] { return line->text() == "Repeat 2 times, current 1"; }, Timeout::Normal))
        << line->text().toStdString();
    // The player's move goes out on its own connection, which the server may
    // serve after this test's: the cursor is back once that one is served.
    EXPECT_TRUE(WaitUntil([&] { return user_.Cursor() == QPoint(400, 300); }, Timeout::Normal))
        << user_.Cursor().x() << "," << user_.Cursor().y();
}

// Hand moves on the real display: another client moves the pointer while the
// player waits, and the motion events of the X server wake the detection.
// Moves of 100 pixels from where the replay put the cursor are never counted;
// the fourth jump of 101 stops the run.
TEST_F(ReplayX11Test, HandMovesOfAnotherClientStopTheRunOnTheFourthJumpOver100Pixels) {
    ctx_.replay.DetectHandMoves = true;
    ctx_.replay.RunStartMs = NowMs() - 1000;  // past the start-of-run grace
    const HandMoveWatch watch(ctx_.replay, true);
    ASSERT_TRUE(ctx_.replay.MotionWatched.load());
    ctx_.events.Append(Ev(Move, 500, 500, 60000));
    ctx_.events.Append(Ev(Move, 900, 900, 0));
    ctx_.factor = 1.0;
    std::thread player([this] { PassPlayer(false).PlayPass(ctx_); });
    ASSERT_TRUE(WaitUntil([this] { return ctx_.replay.DetectArmed.load(); }, Timeout::Long));

    // Jumps of exactly 100 pixels from where the replay put the cursor, each
    // more than 100 from the one before and from the 101-pixel jump after
    // them: had any counted, that one would count too.
    const QPoint hundreds[] = {{600, 500}, {500, 600}, {560, 580}, {580, 440}};
    for (const QPoint& p : hundreds) {
        const uint32_t before = ctx_.replay.PointerMotions.load();
        user_.MoveTo(p.x(), p.y());
        EXPECT_TRUE(WaitUntil(
            [this, before] {
                const uint32_t now = ctx_.replay.PointerMotions.load();
                return now != before && ctx_.replay.SeenMotions.load() == now;
            },
            Timeout::Long));
        SleepMs(10);  // the player's look at the cursor ends
    }
    EXPECT_EQ(ctx_.replay.HandMoveCount.load(), 0);
    user_.MoveTo(429, 429);  // 101 pixels from (500, 500)
    EXPECT_TRUE(WaitUntil([this] { return ctx_.replay.HandMoveCount.load() >= 1; }, Timeout::Long));
    EXPECT_EQ(ctx_.replay.HandMoveCount.load(), 1);
    EXPECT_EQ(ctx_.flags.Stop.load(), 0);

    // Three more jumps of 101 pixels, each from the last: the fourth stops.
    const QPoint jumps[] = {{530, 429}, {530, 530}, {429, 530}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ctx_.flags.Stop.load(), 0) << i;
        user_.MoveTo(jumps[i].x(), jumps[i].y());
        EXPECT_TRUE(WaitUntil([this, i] { return ctx_.replay.HandMoveCount.load() == i + 2; },
                              Timeout::Long))
            << i;
    }
    EXPECT_TRUE(WaitUntil([this] { return ctx_.flags.Stop.load() == 1; }, Timeout::Long));
    if (!ctx_.flags.Stop.load()) ctx_.flags.Stop = 1;  // let the player go
    player.join();
    EXPECT_EQ(ctx_.flags.UserStopped.load(), 1);
    EXPECT_EQ(ctx_.flags.HandMoved.load(), 1);
    EXPECT_EQ(user_.Cursor(), QPoint(429, 530));  // the second move was never played
}

}  // namespace
