#pragma once

#include <QPoint>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "engine/record/record_file.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay_status.h"
#include "platform/input_seam.h"
#include "platform/wait.h"

class InputSeam;

// The replay engine: plays one record's events back into the system on a
// player thread of its own, one pass at a time, waiting after each event for
// its recorded delay scaled by the speed factor. A wait sleeps until its
// deadline or until something wakes it (platform/wait.h): Stop and a pause
// (run flags wake on every store) and, with hand-move detection on, pointer
// motion seen by the HandMoveWatch.
//
// Threads: a repeat run (engine/replay/repeat_session.h) owns the context,
// starts a ReplayPlayer on it and asks for passes through its
// flags.PassRequest; the player clears PassRequest when a pass ends, leaves
// once flags.Stop is set, and is joined when the ReplayPlayer goes, before
// the context it plays from.

// The hand-move detection's state, shared by the repeat run and its player.
struct ReplayShared {
    std::atomic<bool> DetectHandMoves{false};  // set by the repeat run at its start
    std::atomic<bool> DetectArmed{false};      // true while waiting after an injected event
    QPoint SavedCursor;                        // player thread only
    std::atomic<int> HandMoveCount{0};         // jumps seen in the current pass
    // Pointer motions the HandMoveWatch has seen, and how many of them the
    // player has looked at (written by the player thread only).
    std::atomic<uint32_t> PointerMotions{0};
    std::atomic<uint32_t> SeenMotions{0};
    std::atomic<bool> MotionWatched{false};  // a HandMoveWatch gets motion events
    std::atomic<int64_t> RunStartMs{0};      // NowMs just before the first pass
};

// Everything one repeat run shares with its player thread. The events must
// not change while a pass plays; factor and optimize are set before a pass
// is requested; status, pausedText and playKeys before the player starts.
struct ReplayContext {
    RunFlags flags;
    ReplayShared replay;
    // The record: read from file a block at a time when it is set (a repeat
    // run's; its size then costs no memory), else the list.
    std::shared_ptr<const RecordEventFile> file;
    EventList events;
    std::atomic<double> factor{1.0};    // every delay is multiplied by it
    std::atomic<bool> optimize{false};  // merge consecutive cursor moves
    // Sum of the recorded (unscaled) delays played so far in the current
    // pass; the repeat run resets it before each pass and reads it for the
    // progress bar.
    std::atomic<uint32_t> elapsed{0};
    // Set by the repeat run when it waits for elapsed to change; the player
    // clears it and wakes the waits at the next change.
    std::atomic<bool> progressWanted{false};
    // The status line the pause reads and sets from the player thread (none:
    // the pause leaves it alone), and what it shows while it holds the pass.
    StatusLineSeam* status = nullptr;
    QString pausedText;
    // Keys are played (a mouse-only program skips them, waits included).
    bool playKeys = true;
};

// Speed slider position 0 ("Slow") .. 10 ("Fast"), 5 "Normal", to the factor
// every delay is multiplied by: 6, 5, 4, 3, 2, 1, 1/2, 1/3, 1/4, 1/5, 1/6.
// Positions outside 0..10 count as the nearest end.
double SpeedFactor(int slider);

// Consecutive moves are merged until their summed recorded delay reaches
// this many milliseconds: 30 / factor, truncated (30 at normal speed).
uint32_t OptimizerThreshold(double factor);

// The wait after an event: factor x delay milliseconds, truncated, low 32 bits.
uint32_t ScaledDelayMs(uint32_t delay, double factor);

// The record's own timeline during a pass: the deadline of the current
// wait, which advances by each event's scaled delay from the pass's start
// (and moves on by the time a pause held it), so waits do not drift.
struct ReplayTimeline {
    int64_t deadlineUs = 0;
};

// What a poll routine tells its wait: how many microseconds it held the wait
// (a pause), by which the wait's deadline moves on so the wait continues
// where it stood; and when it must be called again even if nothing wakes
// the wait (kNoDeadline: only on a wake).
struct PollOutcome {
    int64_t heldUs = 0;
    int64_t againAtUs = kNoDeadline;
};

// A routine a wait calls as it begins and again after every wake.
using PollRoutine = PollOutcome (*)(ReplayContext& context);

// Waits ms milliseconds, ending at the deadline and early only when the
// context's Stop is set. Waits of 0 and 1 ms never poll. poll may be null.
void WaitMs(ReplayContext& context, uint32_t ms, PollRoutine poll);

// The same wait without a poll routine, ending early when *flag (if given)
// becomes nonzero. The flag must wake the waits when it is set (a
// WakingFlag does), or be set before the wait begins.
void WaitMsUntilFlag(uint32_t ms, const std::atomic<int>* flag);

// Waits until timeline->deadlineUs after it was moved on by ms; used by
// InjectEvent so that consecutive waits follow the record's timeline.
void WaitOnTimeline(ReplayContext& context, ReplayTimeline* timeline, uint32_t ms,
                    PollRoutine poll);

// Serves the wait after an injected event: hand-move detection and the pause.
// The cursor is read only when the pointer has moved since the replay last
// put it somewhere (or every millisecond when no HandMoveWatch is running),
// or when a pause begins.
PollOutcome PollDuringWait(ReplayContext& context);

// Watches the pointer for the hand-move detection while it lives: every
// motion of the pointer, by the user's hand, another program or the replay
// itself, wakes the player's wait, which then compares the cursor with
// where the replay last put it. Off (or without a backend that can watch),
// the player reads the cursor every millisecond while detection is armed.
class HandMoveWatch {
  public:
    HandMoveWatch(ReplayShared& replay, bool on);
    ~HandMoveWatch();
    HandMoveWatch(const HandMoveWatch&) = delete;
    HandMoveWatch& operator=(const HandMoveWatch&) = delete;

  private:
    ReplayShared& replay_;
    InputSeam* seam_ = nullptr;
    bool started_ = false;
};

// Performs one event and then waits factor x delay through the poll. Kinds
// above KeyUp do nothing and do not wait, nor do keys where the program does
// not play them (context.playKeys). With a timeline the wait ends on
// the timeline's next deadline, otherwise that long after the action.
void InjectEvent(ReplayContext& context, const RecordEvent& event, double factor, bool swapButtons,
                 ReplayTimeline* timeline = nullptr);

// How a button event of a record is injected: the button (left and right
// exchanged when the buttons are swapped) and whether it goes down.
struct ButtonAction {
    MouseButton button = MouseButton::Left;
    bool down = false;
    bool operator==(const ButtonAction&) const = default;
};
// Nothing for kinds that are no button event.
std::optional<ButtonAction> ButtonActionOf(EventKind kind, bool swapButtons);

// The mouse buttons a pass pressed and has not let go of yet.
class HeldButtons {
  public:
    // Takes note of one injected button action (nothing changes nothing).
    void Note(const std::optional<ButtonAction>& action);
    bool Holds(MouseButton button) const { return held_.test(size_t(button)); }
    bool Any() const { return held_.any(); }
    // Lets go of each held button where the cursor is.
    void ReleaseAll(InputSeam& input);

  private:
    std::bitset<kMouseButtons> held_;
};

// The pass loop of a player thread: what it carries from one pass to the next
// (the pending merged move and its summed delay).
class PassPlayer {
  public:
    explicit PassPlayer(bool swapButtons) : swapButtons_(swapButtons) {}

    // Plays the context's events once; ends early when its Stop is set. Either
    // way every button the pass pressed is up when it returns.
    void PlayPass(ReplayContext& context);

    // The summed delay of moves left pending at the end of the last pass.
    uint32_t CarriedDelay() const { return sum_; }

  private:
    void Play(ReplayContext& context, const RecordEvent& event, double factor,
              ReplayTimeline* timeline);
    void FlushPending(ReplayContext& context, double factor, ReplayTimeline* timeline);

    bool swapButtons_;
    HeldButtons held_;
    RecordEvent pending_{NoEvent, -1, -1, 0, 0};
    uint32_t sum_ = 0;
};

// The player thread of one run. It starts idle, plays a pass whenever the
// context's PassRequest is set, and leaves once its Stop is set; going, the
// ReplayPlayer sets Stop and joins it, so no player outlives the context it
// plays from. timeCritical asks for real-time scheduling; otherwise the
// thread keeps normal priority. The swapped-buttons setting is read on the
// player's own connection as it starts.
class ReplayPlayer {
  public:
    ReplayPlayer(ReplayContext& context, bool timeCritical);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  private:
    ReplayContext& context_;
    std::thread thread_;
};
