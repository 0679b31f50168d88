#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// Fennick's click run, apart from its window: the input of one tick, the
// rules that turn the window's texts into run parameters, and the tick loop.
// Input goes through the input seam (platform/input_seam.h); the window the
// run belongs to is reached through ClickRunHost, so the loop runs the same
// under a test's fake window as under the real one.

// Values equal the index of the item in the window's list and the number
// kept in the settings file.
enum class ClickButton : int { Left = 0, Middle = 1, Right = 2 };
enum class ClickAction : int { SingleClick = 0, DoubleClick = 1, ButtonDown = 2, ButtonUp = 3 };

inline constexpr int kMouseButtonCount = 3;
inline constexpr int kClickActionCount = 4;
// The pause between the two clicks of a double click (no events served).
inline constexpr unsigned kDoubleClickPauseMs = 100;

// Emits the input of one tick at the cursor's current position: down and up;
// down, up, the pause, down, up; down alone; or up alone. A button or action
// outside the tables emits nothing.
void SendClick(int button, int action);

// A duration of n units of the time-unit list (0 ms, 1 second, 2 minute,
// 3 hour; any other index counts as minutes) in milliseconds.
uint64_t DurationMs(uint32_t n, int unitIndex);

// The wall-clock second at and after which a click ends a timed run: now
// plus the whole seconds of the duration, at most 2^31 - 1 seconds on.
int64_t DeadlineSecond(int64_t nowSeconds, uint64_t durationMs);

inline constexpr uint32_t kNoCountLimit = 0xFFFFFFFFu;

// What one run does, read from the window once as the run starts.
struct ClickRunParameters {
    int32_t interval = 1000;  // ms after each tick, at least 1
    int button = 0;           // ClickButton
    int action = 0;           // ClickAction
    bool atFixedPoint = false;
    int32_t fixedX = 1000;  // at least 1 each; used in fixed-point mode only
    int32_t fixedY = 500;
    bool moveToFixedPoint = true;  // fixed-point mode: leave the cursor there
    uint32_t countLimit = kNoCountLimit;
    bool timeLimited = false;
    int64_t deadline = 0;  // wall-clock second; timed runs only
    bool activateAtEnd = true;
};

// The window's controls as a run finds them.
struct ClickControls {
    QString interval;
    QString count;
    QString duration;
    QString fixedX;
    QString fixedY;
    int durationUnit = 2;
    int button = 0;
    int action = 0;
    bool cursorMode = true;  // "Click where the mouse is " selected
    bool countMode = true;   // "Click" selected
    bool moveToFixedPoint = true;
    bool noActivate = false;
};

// Texts the run puts back into edits whose value it replaced.
struct ClickWriteBacks {
    std::optional<QString> interval;
    std::optional<QString> fixedX;
    std::optional<QString> fixedY;
};

// The parameters of a run starting at wall-clock second nowSeconds: an
// interval below 1 (or unreadable) becomes 1000, a fixed x or y below 1
// becomes 1000 or 500 (fixed-point mode only), each replacement noted in
// *writeBacks. An empty or unreadable count means no limit, an empty or
// unreadable duration one unit.
ClickRunParameters ResolveClickRun(const ClickControls& controls, int64_t nowSeconds,
                                   ClickWriteBacks* writeBacks);

// What the tick loop asks of the window it runs for.
class ClickRunHost {
  public:
    virtual ~ClickRunHost() = default;
    // The window's rectangle on the screen, frame included.
    virtual QRect WindowRect() = 0;
    // The window is the active (foreground) window.
    virtual bool WindowIsForeground() = 0;
    // Waits until deadlineUs (NowUs, platform/clock.h) while the window's
    // events are served; returns early once a stop was asked for.
    virtual void WaitUntil(int64_t deadlineUs) = 0;
    virtual bool StopRequested() = 0;
    virtual int64_t WallSeconds() = 0;
};

// The ticks of one run, from the first (made at once) until the count, the
// deadline or a stop ends it. A tick is skipped, uncounted and without a
// deadline test, while the cursor (cursor mode) rests on the window and the
// window is active, or while the fixed point lies on the window. In
// fixed-point mode the cursor goes to the point for the click, and back
// afterwards unless moveToFixedPoint. No wait follows the last click. The
// ticks keep a fixed timeline: tick n is due at the start plus n intervals,
// whatever a tick takes; one that falls behind by more than an interval (a
// stall, a double click's pause) comes at once and the timeline goes on from
// it, so missed ticks are not made up in a burst. Returns the number of
// clicks made.
uint32_t RunClickLoop(const ClickRunParameters& p, ClickRunHost& host);
