#include "engine/click/click_engine.h"

#include <climits>

#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/scan_int.h"

namespace {

// The seam's button of each ClickButton.
constexpr MouseButton kButtons[kMouseButtonCount] = {MouseButton::Left, MouseButton::Middle,
                                                     MouseButton::Right};

}  // namespace

void SendClick(int button, int action) {
    if (button < 0 || button >= kMouseButtonCount) return;
    const MouseButton b = kButtons[button];
    InputSeam& input = Input();
    switch (ClickAction(action)) {
        case ClickAction::SingleClick:
            input.PressButton(b);
            input.ReleaseButton(b);
            break;
        case ClickAction::DoubleClick:
            input.PressButton(b);
            input.ReleaseButton(b);
            SleepMs(kDoubleClickPauseMs);
            input.PressButton(b);
            input.ReleaseButton(b);
            break;
        case ClickAction::ButtonDown:
            input.PressButton(b);
            break;
        case ClickAction::ButtonUp:
            input.ReleaseButton(b);
            break;
    }
}

uint64_t DurationMs(uint32_t n, int unitIndex) {
    switch (unitIndex) {
        case 0:
            return n;
        case 1:
            return uint64_t(n) * 1000;
        case 3:
            return uint64_t(n) * 3600000;
        default:
            return uint64_t(n) * 60000;
    }
}

int64_t DeadlineSecond(int64_t nowSeconds, uint64_t durationMs) {
    // A duration beyond 68 years would wrap into the past and end the run
    // after its first click; it is held at the longest one instead.
    const uint64_t seconds = durationMs / 1000;
    return nowSeconds + int64_t(seconds > uint64_t(INT32_MAX) ? INT32_MAX : seconds);
}

ClickRunParameters ResolveClickRun(const ClickControls& c, int64_t nowSeconds,
                                   ClickWriteBacks* writeBacks) {
    ClickRunParameters p;
    p.activateAtEnd = !c.noActivate;

    p.interval = ScanInt(c.interval).value_or(-1);
    if (p.interval < 1) {
        p.interval = 1000;
        writeBacks->interval = QStringLiteral("1000");
    }
    p.atFixedPoint = !c.cursorMode;
    p.button = c.button;
    p.action = c.action;

    uint64_t durationMs = 0;
    p.countLimit = kNoCountLimit;
    p.timeLimited = false;
    if (c.countMode) {
        // An empty or unreadable count reads as -1: no limit.
        p.countLimit = uint32_t(ScanInt(c.count).value_or(-1));
    } else {
        p.timeLimited = true;
        durationMs = DurationMs(uint32_t(ScanInt(c.duration).value_or(1)), c.durationUnit);
    }
    p.deadline = DeadlineSecond(nowSeconds, durationMs);

    if (p.atFixedPoint) {
        p.moveToFixedPoint = c.moveToFixedPoint;
        p.fixedX = ScanInt(c.fixedX).value_or(-1);
        if (p.fixedX < 1) {
            p.fixedX = 1000;
            writeBacks->fixedX = QStringLiteral("1000");
        }
        p.fixedY = ScanInt(c.fixedY).value_or(-1);
        if (p.fixedY < 1) {
            p.fixedY = 500;
            writeBacks->fixedY = QStringLiteral("500");
        }
    }
    return p;
}

namespace {

// After a click: true when the count or the deadline ends the run.
bool LimitReached(const ClickRunParameters& p, uint32_t clicks, ClickRunHost& host) {
    if (p.countLimit != kNoCountLimit && clicks >= p.countLimit) return true;
    return p.timeLimited && host.WallSeconds() >= p.deadline;
}

}  // namespace

uint32_t RunClickLoop(const ClickRunParameters& p, ClickRunHost& host) {
    uint32_t clicks = 0;
    InputSeam& input = Input();
    const QPoint fixed(p.fixedX, p.fixedY);
    const int64_t periodUs = int64_t(p.interval) * 1000;
    int64_t due = NowUs();
    while (!host.StopRequested()) {
        bool skip = false;
        if (!p.atFixedPoint) {
            // The window's state first: reading the cursor is a round trip
            // to the display, needed only while the window is active.
            QPoint cursor;
            skip = host.WindowIsForeground() && input.ReadPointer(&cursor) &&
                   host.WindowRect().contains(cursor);
            if (!skip) SendClick(p.button, p.action);
        } else {
            skip = host.WindowRect().contains(fixed);
            if (!skip) {
                QPoint back;
                const bool goBack = !p.moveToFixedPoint && input.ReadPointer(&back);
                input.MovePointer(fixed);
                SendClick(p.button, p.action);
                if (goBack) input.MovePointer(back);
            }
        }
        if (!skip) {
            ++clicks;
            if (LimitReached(p, clicks, host)) break;
        }
        due += periodUs;
        const int64_t now = NowUs();
        if (due < now) due = now;
        host.WaitUntil(due);
    }
    return clicks;
}
