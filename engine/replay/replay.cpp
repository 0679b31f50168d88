#include "engine/replay/replay.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/thread_priority.h"
#include "platform/wait.h"

namespace {

// How often the cursor is read while detection is armed and nothing tells
// of pointer motion.
constexpr int64_t kPollStepUs = 1000;
// The poll may make a round trip to the X server; it is left out when less
// than this remains of the wait, so a slow reply does not make the next event
// late.
constexpr int64_t kPollBudgetUs = 500;
constexpr int64_t kDetectGraceMs = 300;
constexpr int kHandMoveLimit = 3;
constexpr int64_t kHandMoveDistanceSq = 100 * 100;

// The common wait: sleeps until *deadlineUs, looking at the flag and calling
// the poll as it begins and after every wake, when the wait is 2 ms or
// longer (the poll not in its last half millisecond). The deadline is read
// anew each time, so a poll that held the wait moves it on.
void WaitUntil(ReplayContext* context, int64_t* deadlineUs, uint32_t ms, PollRoutine poll,
               const std::atomic<int>* flag) {
    if (ms >= 2) {
        for (;;) {
            const uint32_t seen = WakeCount();
            if (flag && flag->load(std::memory_order_relaxed)) break;
            const int64_t now = NowUs();
            if (now >= *deadlineUs) break;
            int64_t wakeAt = *deadlineUs;
            if (poll && *deadlineUs - now > kPollBudgetUs) {
                const PollOutcome outcome = poll(*context);
                if (outcome.heldUs != 0) {
                    *deadlineUs += outcome.heldUs;
                    continue;
                }
                wakeAt = std::min(wakeAt, outcome.againAtUs);
            }
            SleepUntilWoken(wakeAt, seen);
        }
    } else if (ms == 1) {
        SleepUntilUs(*deadlineUs);
    }
    SleepMs(0);
}

// Holds the pass while Paused is set, asleep until Stop or the resume;
// returns the microseconds it held. pos is where the cursor was as the pause
// began, read here when the caller has not read it.
int64_t HoldPause(ReplayContext& context, std::optional<QPoint> pos) {
    RunFlags& flags = context.flags;
    int64_t startUs = NowUs();
    // Where the pause found the cursor is read before the pause shows: a
    // move the user makes on seeing it is not where the cursor goes back to.
    if (!pos) {
        QPoint now;
        if (Input().ReadPointer(&now)) pos = now;
    }
    QString saved = context.status ? context.status->Text() : QString();
    if (context.status) context.status->SetText(context.pausedText);
    SleepUntil(kNoDeadline, [&flags] {
        return flags.Stop.load(std::memory_order_relaxed) ||
               !flags.Paused.load(std::memory_order_relaxed);
    });
    if (!flags.Stop.load(std::memory_order_relaxed)) {
        if (context.status) context.status->SetText(saved);
        // Put the cursor back where the pause found it.
        if (pos) Input().MovePointer(*pos);
    }
    return NowUs() - startUs;
}

}  // namespace

double SpeedFactor(int slider) {
    slider = std::clamp(slider, 0, 10);
    if (slider == 5) return 1.0;
    if (slider < 5) return double(5 - slider) + 1.0;
    return 1.0 / double(slider - 4);
}

uint32_t OptimizerThreshold(double factor) {
    double t = factor > 0 ? 30.0 / factor : 4294967295.0;  // no factor: merge every move
    return t < 4294967295.0 ? uint32_t(t) : 0xFFFFFFFFu;
}

uint32_t ScaledDelayMs(uint32_t delay, double factor) {
    double ms = factor > 0 ? factor * double(delay) : 0.0;
    return ms < 18446744073709551616.0 ? uint32_t(uint64_t(ms)) : 0xFFFFFFFFu;
}

void WaitMs(ReplayContext& context, uint32_t ms, PollRoutine poll) {
    int64_t deadline = NowUs() + int64_t(ms) * 1000;
    WaitUntil(&context, &deadline, ms, poll, &context.flags.Stop);
}

void WaitMsUntilFlag(uint32_t ms, const std::atomic<int>* flag) {
    int64_t deadline = NowUs() + int64_t(ms) * 1000;
    WaitUntil(nullptr, &deadline, ms, nullptr, flag);
}

void WaitOnTimeline(ReplayContext& context, ReplayTimeline* timeline, uint32_t ms,
                    PollRoutine poll) {
    timeline->deadlineUs += int64_t(ms) * 1000;
    WaitUntil(&context, &timeline->deadlineUs, ms, poll, &context.flags.Stop);
}

PollOutcome PollDuringWait(ReplayContext& context) {
    ReplayShared& shared = context.replay;
    RunFlags& flags = context.flags;
    const bool detecting = shared.DetectHandMoves.load(std::memory_order_relaxed) &&
                           shared.DetectArmed.load(std::memory_order_relaxed);
    const bool pausing =
        flags.Paused.load(std::memory_order_relaxed) && !flags.Stop.load(std::memory_order_relaxed);
    const bool watched = shared.MotionWatched.load(std::memory_order_relaxed);
    const uint32_t motions = shared.PointerMotions.load(std::memory_order_relaxed);
    const bool moved =
        detecting && (!watched || motions != shared.SeenMotions.load(std::memory_order_relaxed));
    if (!moved && !pausing) return {};  // nothing below needs the cursor

    // The first 300 ms of a run neither detect hand moves nor serve the
    // pause: what came meanwhile is looked at as they end.
    const int64_t runStartMs = shared.RunStartMs.load(std::memory_order_relaxed);
    if (NowMs() - runStartMs < kDetectGraceMs) return {0, (runStartMs + kDetectGraceMs) * 1000};
    shared.SeenMotions.store(motions, std::memory_order_relaxed);

    QPoint pos;
    const bool havePos = moved && Input().ReadPointer(&pos);
    if (havePos && pos != shared.SavedCursor) {
        int64_t dx = shared.SavedCursor.x() - pos.x();
        int64_t dy = shared.SavedCursor.y() - pos.y();
        if (dx * dx + dy * dy > kHandMoveDistanceSq) {
            shared.SavedCursor = pos;
            if (shared.HandMoveCount.fetch_add(1, std::memory_order_relaxed) + 1 > kHandMoveLimit) {
                flags.UserStopped.store(1, std::memory_order_relaxed);
                flags.HandMoved.store(1, std::memory_order_relaxed);
                flags.Stop.store(1, std::memory_order_relaxed);
                return {};
            }
        }
    }
    if (!flags.Stop.load(std::memory_order_relaxed) &&
        flags.Paused.load(std::memory_order_relaxed)) {
        return {HoldPause(context, havePos ? std::optional<QPoint>(pos) : std::nullopt),
                kNoDeadline};
    }
    // Without motion events the cursor is read again in a millisecond.
    if (detecting && !watched) return {0, NowUs() + kPollStepUs};
    return {};
}

HandMoveWatch::HandMoveWatch(ReplayShared& replay, bool on) : replay_(replay) {
    if (!on) return;
    seam_ = &Input();
    started_ = seam_->StartPointerWatch([&replay] {
        replay.PointerMotions.fetch_add(1, std::memory_order_relaxed);
        // Only the player waits for this; the user-interface thread sleeps on.
        WakeSleepingThreads();
    });
    replay_.MotionWatched.store(started_, std::memory_order_relaxed);
}

HandMoveWatch::~HandMoveWatch() {
    if (!started_) return;
    replay_.MotionWatched.store(false, std::memory_order_relaxed);
    seam_->StopPointerWatch();
}

void InjectEvent(ReplayContext& context, const RecordEvent& event, double factor, bool swapButtons,
                 ReplayTimeline* timeline) {
    InputSeam& input = Input();
    const QPoint at(event.x, event.y);
    if (!context.playKeys && (event.kind == KeyDown || event.kind == KeyUp))
        return;  // a mouse-only replay skips keys, and their waits
    switch (event.kind) {
        case Move:
            input.MovePointer(at);
            break;
        case LeftDown:
        case LeftUp:
        case MiddleDown:
        case MiddleUp:
        case RightDown:
        case RightUp: {
            const ButtonAction action = *ButtonActionOf(EventKind(event.kind), swapButtons);
            input.MovePointer(at);
            input.SendButton(action.button, action.down);
            break;
        }
        case Wheel:
            input.MovePointer(at);
            input.TurnWheel(event.wheel);
            break;
        case KeyDown:
        case KeyUp: {
            // The virtual key is x (low half) and y (high half); only its low
            // byte is a key code.
            const uint32_t vk = uint32_t(uint16_t(event.x)) | (uint32_t(uint16_t(event.y)) << 16);
            input.SendKey(vk & 0xFF, event.kind == KeyDown);
            break;
        }
        default:
            return;  // not an event: nothing to play, nothing to wait for
    }

    uint32_t ms = ScaledDelayMs(event.delay, factor);
    ReplayShared& shared = context.replay;
    if (shared.DetectHandMoves.load(std::memory_order_relaxed)) {
        QPoint pos;
        // Every motion until now shows in the cursor read below; only later
        // ones are news to the wait.
        shared.SeenMotions.store(shared.PointerMotions.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
        if (input.ReadPointer(&pos)) shared.SavedCursor = pos;
        shared.DetectArmed.store(true, std::memory_order_relaxed);
    } else {
        shared.DetectArmed.store(false, std::memory_order_relaxed);
    }
    if (timeline) {
        WaitOnTimeline(context, timeline, ms, &PollDuringWait);
    } else {
        WaitMs(context, ms, &PollDuringWait);
    }
    shared.DetectArmed.store(false, std::memory_order_relaxed);
}

std::optional<ButtonAction> ButtonActionOf(EventKind kind, bool swapButtons) {
    const MouseButton left = swapButtons ? MouseButton::Right : MouseButton::Left;
    const MouseButton right = swapButtons ? MouseButton::Left : MouseButton::Right;
    switch (kind) {
        case LeftDown:
            return ButtonAction{left, true};
        case LeftUp:
            return ButtonAction{left, false};
        case MiddleDown:
            return ButtonAction{MouseButton::Middle, true};
        case MiddleUp:
            return ButtonAction{MouseButton::Middle, false};
        case RightDown:
            return ButtonAction{right, true};
        case RightUp:
            return ButtonAction{right, false};
        default:
            return std::nullopt;
    }
}

void HeldButtons::Note(const std::optional<ButtonAction>& action) {
    if (action) held_.set(size_t(action->button), action->down);
}

void HeldButtons::ReleaseAll(InputSeam& input) {
    for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        if (Holds(button)) input.ReleaseButton(button);
    }
    held_.reset();
}

void PassPlayer::Play(ReplayContext& context, const RecordEvent& event, double factor,
                      ReplayTimeline* timeline) {
    // Noted before the wait: a stop during it must find the button held.
    held_.Note(ButtonActionOf(EventKind(event.kind), swapButtons_));
    InjectEvent(context, event, factor, swapButtons_, timeline);
}

namespace {

// The events of a pass in order: the context's list, or its file read a
// block at a time (a block read costs microseconds, well inside the gaps of
// any record; a record of short gaps reads one every few thousand events).
class ReplayEvents {
  public:
    explicit ReplayEvents(const ReplayContext& context)
        : file_(context.file.get()), list_(context.events) {}

    const RecordEvent* Next() {
        if (!file_) return next_ < uint64_t(list_.Count()) ? &list_[int(next_++)] : nullptr;
        if (at_ == filled_) {
            filled_ = file_->Read(next_, block_.data(), block_.size());
            at_ = 0;
            next_ += filled_;
            if (filled_ == 0) return nullptr;  // the end, or the file failed
        }
        return &block_[at_++];
    }

  private:
    static constexpr size_t kBlockEvents = 4096;
    const RecordEventFile* file_;
    const EventList& list_;
    uint64_t next_ = 0;
    std::vector<RecordEvent> block_ = std::vector<RecordEvent>(file_ ? kBlockEvents : 0);
    size_t filled_ = 0;
    size_t at_ = 0;
};

// Adds to the pass's elapsed time and wakes the progress bar's wait when it
// asked for the next change.
void AddElapsed(ReplayContext& context, uint32_t delay) {
    if (delay == 0) return;
    context.elapsed.fetch_add(delay);
    if (context.progressWanted.exchange(false)) WakeWaits();
}

}  // namespace

void PassPlayer::FlushPending(ReplayContext& context, double factor, ReplayTimeline* timeline) {
    InjectEvent(context, pending_, factor, swapButtons_, timeline);  // a NoEvent plays as nothing
    AddElapsed(context, sum_);
    pending_.delay = 0;
    sum_ = 0;
    pending_.kind = NoEvent;
}

void PassPlayer::PlayPass(ReplayContext& context) {
    RunFlags& flags = context.flags;
    const double factor = context.factor.load(std::memory_order_relaxed);
    const bool optimize = context.optimize.load(std::memory_order_relaxed);
    const uint32_t threshold = OptimizerThreshold(factor);
    // The pending move starts empty; its summed delay carries over from the
    // moves the previous pass left unplayed.
    pending_.kind = NoEvent;
    pending_.x = -1;
    pending_.y = -1;
    context.replay.HandMoveCount.store(0, std::memory_order_relaxed);

    // The first block of a streamed record is read before the timeline
    // starts, so that reading it is not taken out of the first event's delay.
    ReplayEvents events(context);
    const RecordEvent* next = events.Next();
    ReplayTimeline timeline{NowUs()};
    for (uint64_t i = 0; next; ++i, next = events.Next()) {
        if (flags.Stop.load(std::memory_order_relaxed)) break;
        const RecordEvent& e = *next;
        if (!optimize || i == 0) {
            Play(context, e, factor, &timeline);
            AddElapsed(context, e.delay);
            sum_ = pending_.delay;
            continue;
        }
        if (e.kind == Move || e.kind == NoEvent) {
            if (e.kind == Move) {
                pending_.kind = Move;
                pending_.x = e.x;
                pending_.y = e.y;
            }
            sum_ += e.delay;
            pending_.delay = sum_;
            if (sum_ < threshold) continue;
            FlushPending(context, factor, &timeline);
            continue;
        }
        if (sum_ > 0) FlushPending(context, factor, &timeline);
        Play(context, e, factor, &timeline);
        AddElapsed(context, e.delay);
        sum_ = pending_.delay;
    }
    // A stopped pass, or a record that ends with a button down, leaves no
    // button of ours held on the user's mouse.
    held_.ReleaseAll(Input());
}

namespace {

void PlayerLoop(ReplayContext& context) {
    RunFlags& flags = context.flags;
    // The thread's connection is made before any pass's timeline starts.
    Input().PrepareThread();
    PassPlayer player(Input().ButtonsSwapped());
    auto stopped = [&] { return flags.Stop.load(std::memory_order_relaxed) != 0; };
    while (!stopped()) {
        if (!flags.PassRequest.load(std::memory_order_relaxed)) {
            SleepUntil(kNoDeadline, [&] {
                return stopped() || flags.PassRequest.load(std::memory_order_relaxed);
            });
            continue;
        }
        player.PlayPass(context);
        flags.PassRequest.store(0, std::memory_order_relaxed);
    }
}

}  // namespace

ReplayPlayer::ReplayPlayer(ReplayContext& context, bool timeCritical) : context_(context) {
    thread_ = std::thread([&context, timeCritical] {
        if (timeCritical) {
            MakeThreadTimeCritical();
        } else {
            SetFineTimerSlack();
        }
        PlayerLoop(context);
    });
}

ReplayPlayer::~ReplayPlayer() {
    context_.flags.Stop = 1;  // a WakingFlag: an idle or pausing player wakes and leaves
    thread_.join();
}
