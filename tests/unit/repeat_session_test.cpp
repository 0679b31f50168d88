#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/record/record_file.h"
#include "engine/record/recorder_settings.h"
#include "engine/replay/repeat_rules.h"
#include "engine/replay/repeat_session.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_input.h"

// The repeat rules, a run at a time on the fake clock: the session plays
// through a real player thread into a fake input seam, and a fake host
// stands in for the windows. Its status lines carry the time they were
// shown at, so delays and pauses show as time between them.

namespace {

constexpr char kPaused[] = "Paused, Press Ctrl + P to Continue";

class FakeHost : public RepeatHost {
  public:
    struct Status {
        QString text;
        int64_t atUs;
    };

    // What the user does as a status line shows (on the thread that shows it:
    // the run's, or the player's for the pause).
    std::function<void(const QString&)> onStatus;
    bool closeRequested = false;
    bool countdownShutsDown = false;

    std::vector<Status> Statuses() {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    QStringList Texts() {
        QStringList texts;
        for (const Status& s : Statuses()) texts << s.text;
        return texts;
    }
    // The host's calls other than the status line, the progress and the waits.
    QStringList calls;
    RunFlags* flags = nullptr;  // while the progress window is open

    QString Text() override {
        std::lock_guard lock(mutex_);
        return line_;
    }
    void SetText(const QString& text) override {
        {
            std::lock_guard lock(mutex_);
            line_ = text;
            statuses_.push_back({text, NowUs()});
        }
        if (onStatus) onStatus(text);
    }
    void TellFailure(RepeatFailure failure, const QString& text) override {
        calls << QString(failure == RepeatFailure::RecordEmpty ? "empty: %1" : "not loaded: %1")
                     .arg(text);
    }
    void CloseLater() override { calls << "close later"; }
    void HideForRun(bool minimise) override { calls << (minimise ? "minimise, hide" : "hide"); }
    void OpenProgress(RunFlags& runFlags, uint32_t) override {
        flags = &runFlags;
        runFlags.Paused = 0;
        runFlags.UserStopped = 0;
    }
    void SetProgress(uint32_t) override {}
    void CloseProgress() override {
        userStopped = flags->UserStopped != 0;
        flags = nullptr;
    }
    void Pump() override {}
    void WaitWithEvents(int64_t deadlineUs, const std::function<bool()>& done) override {
        SleepUntil(deadlineUs, done);
    }
    bool CloseRequested() override { return closeRequested; }
    void ShowHandMoveNotice() override { calls << "notice"; }
    bool RunCountdown() override {
        calls << "countdown";
        return countdownShutsDown;
    }
    void EndStoppedProgram() override { calls << "end stopped"; }
    void CloseWindow() override { calls << "close"; }
    void ShowAgain(bool activate) override { calls << (activate ? "show" : "show minimised"); }

    bool userStopped = false;  // as the progress window went

  private:
    std::mutex mutex_;
    QString line_;
    std::vector<Status> statuses_;
};

int LeftPresses(const FakeInput& input) {
    int n = 0;
    for (const InjectedButton& b : InjectedButtons(input))
        n += b == InjectedButton{MouseButton::Left, true};
    return n;
}

// A move, a click 10 ms later, released 5 ms after.
EventList ShortRecord() {
    EventList events;
    events.Append({Move, 100, 100, 0, 10});
    events.Append({LeftDown, 100, 100, 0, 5});
    events.Append({LeftUp, 100, 100, 0, 0});
    return events;
}

// A record whose first wait is long enough to stop, pause or take the mouse in.
EventList LongRecord(uint32_t firstDelayMs) {
    EventList events;
    events.Append({Move, 500, 500, 0, firstDelayMs});
    events.Append({LeftDown, 600, 600, 0, 0});
    events.Append({LeftUp, 600, 600, 0, 0});
    return events;
}

RepeatSettings Times(uint32_t count) {
    RepeatSettings s;
    s.mode = RepeatMode::Times;
    s.count = count;
    s.optimize = false;
    return s;
}

class RepeatSessionTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings_.pausedText = kPaused;
    }

    QString Save(const EventList& events) {
        const QString path = dir_.filePath("rec.orrk");
        EXPECT_TRUE(SaveRecordFile(path, QString(), events));
        return path;
    }
    // One run of the events with the repeat settings.
    void Run(const EventList& events, const RepeatSettings& repeat) {
        settings_.recordPath = Save(events);
        settings_.repeat = repeat;
        RepeatSession session(settings_);
        session.Run(*host_);
    }
    int Presses() const { return LeftPresses(input_); }
    // The time each delay took: from its status line to the next pass's.
    std::vector<int64_t> Delays() {
        const std::vector<FakeHost::Status> s = host_->Statuses();
        std::vector<int64_t> delays;
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i].text == kDelayStatusText) delays.push_back(s[i + 1].atUs - s[i].atUs);
        return delays;
    }

    QTemporaryDir dir_;
    FakeClock clock_;
    FakeInput input_;
    std::unique_ptr<FakeHost> host_ = std::make_unique<FakeHost>();
    RepeatSessionSettings settings_;
};

TEST_F(RepeatSessionTest, OnceAndTimesPlayThatManyWholePasses) {
    struct Row {
        RepeatSettings repeat;
        QStringList statuses;
    };
    RepeatSettings once;
    once.mode = RepeatMode::Once;
    once.count = 5;  // not looked at
    const Row rows[] = {
        {once, {"Repeat 1 times, current 1"}},
        {Times(3),
         {"Repeat 3 times, current 1", "Repeat 3 times, current 2", "Repeat 3 times, current 3"}},
        {Times(0), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.statuses.join(" / ").toStdString());
        input_.ClearCalls();
        host_ = std::make_unique<FakeHost>();
        Run(ShortRecord(), row.repeat);
        EXPECT_EQ(host_->Texts(), row.statuses);
        EXPECT_EQ(Presses(), row.statuses.size());
        EXPECT_EQ(host_->calls, (QStringList{"hide", "show"}));
    }
}

// Passes follow one another until the time is up, looked at only after a
// pass: the last one starts before the end and is played whole.
TEST_F(RepeatSessionTest, ForATimePassesStartUntilTheTimeIsUp) {
    RepeatSettings s;
    s.mode = RepeatMode::ForTime;
    s.duration = 2;
    s.durationUnit = DurationUnit::Second;
    s.optimize = false;
    const int64_t endUs = NowUs() + 2000000;  // the run starts on a whole second
    Run(ShortRecord(), s);
    const std::vector<FakeHost::Status> statuses = host_->Statuses();
    ASSERT_GE(statuses.size(), 2u);
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_TRUE(statuses[i].text.startsWith("Started at "));
        EXPECT_TRUE(statuses[i].text.endsWith(QString(", current %1").arg(i + 1)));
    }
    EXPECT_LT(statuses.back().atUs, endUs);
    EXPECT_GE(NowUs(), endUs);
    EXPECT_EQ(Presses(), int(statuses.size()));
}

TEST_F(RepeatSessionTest, DelaysComeBetweenPassesFixedOrDrawn) {
    struct Row {
        const char* what;
        int seconds;
        bool random;
        bool statusEveryPass;
        int64_t shortestUs, longestUs;
    };
    const Row rows[] = {
        // Whole seconds of the wall clock: 2 s end at the second after next.
        {"fixed 2 s", 2, false, false, 1000000, 2100000},
        // Drawn from 0 to just under the set delay: always 0 for 1 s.
        {"random 1 s", 1, true, false, 0, 0},
        {"random 5 s", 5, true, false, 0, 4100000},
        // No delay set: the status says so all the same, and nothing is waited.
        {"no delay, status every pass", 0, false, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_ = std::make_unique<FakeHost>();
        input_.ClearCalls();
        RepeatSettings s = Times(4);
        s.delayOn = row.seconds > 0;
        s.delaySeconds = row.seconds;
        s.randomDelay = row.random;
        settings_.delayStatusEveryPass = row.statusEveryPass;
        Run(ShortRecord(), s);
        EXPECT_EQ(Presses(), 4);
        const std::vector<int64_t> delays = Delays();
        ASSERT_EQ(delays.size(), 3u);
        for (int64_t d : delays) {
            EXPECT_GE(d, row.shortestUs);
            EXPECT_LE(d, row.longestUs);
        }
    }
}

// A stop (the hotkey, or the progress window's button) ends the pass at once
// and the run with it: no delay, no further pass, no countdown.
TEST_F(RepeatSessionTest, AStopEndsThePassAndTheRun) {
    host_->onStatus = [this](const QString& text) {
        if (text != "Repeat 3 times, current 2") return;
        host_->flags->UserStopped = 1;
        host_->flags->Stop = 1;
    };
    RepeatSettings s = Times(3);
    s.delayOn = true;
    s.delaySeconds = 5;
    s.shutdown = true;
    Run(ShortRecord(), s);
    EXPECT_EQ(host_->Texts(), (QStringList{"Repeat 3 times, current 1", kDelayStatusText,
                                           "Repeat 3 times, current 2"}));
    EXPECT_EQ(Presses(), 1);
    EXPECT_TRUE(host_->userStopped);
    EXPECT_EQ(host_->calls, (QStringList{"hide", "show"}));
}

// A pause holds the pass where it stands, shows how to continue, and the
// wait goes on from there when it ends: the next event comes as late as
// the pause was long, with the cursor put back where the pause found it.
TEST_F(RepeatSessionTest, APauseHoldsThePassForAsLongAsItLasts) {
    bool paused = false;
    host_->onStatus = [this, &paused](const QString& text) {
        if (text == kPaused) {
            clock_.Advance(20000000);
            host_->flags->Paused = 0;
        } else if (!paused) {
            host_->flags->Paused = 1;  // as the pass starts
            paused = true;
        } else {
            input_.SetCursor(QPoint(900, 900));  // the user's hand, before the pass goes on
        }
    };
    Run(LongRecord(1000), Times(1));
    EXPECT_EQ(host_->Texts(),
              (QStringList{"Repeat 1 times, current 1", kPaused, "Repeat 1 times, current 1"}));
    const std::vector<FakeInput::Call> calls = input_.Injected();
    ASSERT_GE(calls.size(), 3u);
    const int64_t t0 = calls[0].timeUs;                  // the first move, as the pass began
    EXPECT_EQ(calls[1].op, FakeInput::Op::MovePointer);  // put back
    EXPECT_EQ(QPoint(calls[1].a, calls[1].b), QPoint(500, 500));
    EXPECT_EQ(calls[2].timeUs - t0, 21000000);  // 1 s of the record and 20 s of pause
    EXPECT_EQ(Presses(), 1);
}

// A user's hand on the mouse: each look at the cursor finds it 200 pixels
// on. Four such jumps in a pass stop the run as the user would; with the
// replay optimised, or the MoveNoStop option, nothing looks and the run
// plays on.
class HandOnTheMouse : public FakeInput {
  public:
    bool ReadPointer(QPoint* pos) override {
        SetCursor(Cursor() + QPoint(200, 0));
        return FakeInput::ReadPointer(pos);
    }
};

TEST_F(RepeatSessionTest, AHandMoveStopsTheRunUnlessDetectionIsOff) {
    struct Row {
        const char* what;
        bool optimize;
        bool moveNoStop;
        bool stops;
    };
    const Row rows[] = {
        {"detecting", false, false, true},
        {"optimised", true, false, false},
        {"MoveNoStop", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_ = std::make_unique<FakeHost>();
        const HandOnTheMouse hand;
        RepeatSettings s = Times(2);
        s.optimize = row.optimize;
        s.shutdown = true;
        settings_.moveNoStop = row.moveNoStop;
        Run(LongRecord(3000), s);
        EXPECT_EQ(LeftPresses(hand), row.stops ? 0 : 2);
        EXPECT_EQ(host_->userStopped, row.stops);
        EXPECT_EQ(host_->Texts().size(), row.stops ? 1 : 2);
        // Stopped by the hand: the notice says why, and no countdown follows.
        const QStringList want = row.stops ? QStringList{"hide", "notice", "show"}
                                           : QStringList{"hide", "countdown", "show"};
        EXPECT_EQ(host_->calls, want);
    }
}

// How a run ends, by who started it and how it went.
TEST_F(RepeatSessionTest, TheEndFollowsTheStartAndTheWayTheRunWent) {
    struct Row {
        const char* what;
        bool commandLine, stayOpen, stopped, handMoved, shutdown, shutsDown, closeRequested;
        bool noActivate;
        QStringList calls;
    };
    const Row rows[] = {
        {"played through", false, true, false, false, false, false, false, false, {"show"}},
        {"left minimised",
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         {"show minimised"}},
        {"countdown cancelled",
         false,
         true,
         false,
         false,
         true,
         false,
         false,
         false,
         {"countdown", "show"}},
        {"shutting down", false, true, false, false, true, true, false, false, {"countdown"}},
        {"stopped: no countdown", false, true, true, false, true, false, false, false, {"show"}},
        {"closed meanwhile", false, true, false, false, true, false, true, false, {}},
        {"unattended, played through",
         true,
         false,
         false,
         false,
         true,
         false,
         false,
         false,
         {"close"}},
        {"unattended, stopped",
         true,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         {"end stopped", "close"}},
        {"unattended, hand moved: no notice",
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         false,
         {"end stopped", "close"}},
        {"command line, window open, hand moved",
         true,
         true,
         true,
         true,
         false,
         false,
         false,
         false,
         {"notice", "show"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_ = std::make_unique<FakeHost>();
        host_->closeRequested = row.closeRequested;
        host_->countdownShutsDown = row.shutsDown;
        host_->onStatus = [this, row](const QString&) {
            if (!row.stopped) return;
            host_->flags->UserStopped = 1;
            host_->flags->HandMoved = row.handMoved ? 1 : 0;
            host_->flags->Stop = 1;
        };
        settings_.commandLineRun = row.commandLine;
        settings_.stayOpen = row.stayOpen;
        RepeatSettings s = Times(1);
        s.shutdown = row.shutdown;
        s.noActivate = row.noActivate;
        Run(ShortRecord(), s);
        QStringList want{row.noActivate ? "minimise, hide" : "hide"};
        want << row.calls;
        EXPECT_EQ(host_->calls, want);
    }
}

// A record that cannot be played is told of and nothing is shown; a run
// the command line started then leaves the program nothing to do.
TEST_F(RepeatSessionTest, ARecordThatCannotBePlayedIsToldOf) {
    const QString missing = dir_.filePath("missing.orrk");
    const QString empty = Save(EventList());
    struct Row {
        QString path;
        bool commandLine, stayOpen, emptyMessage;
        QStringList calls;
    };
    const QString emptyText = QString("empty: Record: '%1' is empty!").arg(empty);
    const Row rows[] = {
        {empty, false, true, true, {emptyText}},
        {empty, false, true, false, {}},
        {empty, true, true, true, {emptyText}},
        {empty, true, false, false, {"close later"}},
        {missing, true, true, true, {"not loaded", "close later"}},
        {missing, false, true, true, {"not loaded"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.calls.join(" / ").toStdString());
        host_ = std::make_unique<FakeHost>();
        settings_.recordPath = row.path;
        settings_.commandLineRun = row.commandLine;
        settings_.stayOpen = row.stayOpen;
        settings_.emptyRecordMessage = row.emptyMessage;
        RepeatSession session(settings_);
        session.Run(*host_);
        ASSERT_EQ(host_->calls.size(), row.calls.size());
        for (int i = 0; i < row.calls.size(); ++i)
            EXPECT_TRUE(host_->calls[i].startsWith(row.calls[i])) << host_->calls[i].toStdString();
        EXPECT_TRUE(host_->Texts().isEmpty());
        EXPECT_TRUE(input_.Injected().empty());
    }
}

}  // namespace
