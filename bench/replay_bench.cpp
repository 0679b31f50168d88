// Replay timing through the real X11 layer, on an X display of its own
// (run it with tools/bench.sh, which starts Xvfb).
//
// Plays records of cursor moves and measures, against the recorded delays:
//  - each replayed gap, by the X server's own time stamps of the events as an
//    XRecord observer saw them (millisecond resolution), and by the player's
//    own clock at each injection (microseconds);
//  - the drift of the whole pass (last event's time minus the first's,
//    against the sum of the delays);
//  - events per second at the fastest speed, and without any delay;
//  - the CPU time the player thread spends per second of waiting.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "engine/record/recorder_settings.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/thread_priority.h"
#include "platform/x11/x11_input.h"
#include "tests/support/forwarding_seam.h"
#include "tests/support/wait.h"
#include "tests/support/x_observer.h"

namespace {

// Forwards to the real seam and notes the time of every injected move.
class TimingSeam : public ForwardingSeam {
  public:
    using ForwardingSeam::ForwardingSeam;
    void MovePointer(QPoint to) override {
        Note();
        ForwardingSeam::MovePointer(to);
    }

    std::vector<int64_t> Times() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        times_.clear();
    }

  private:
    void Note() {
        std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(NowUs());
    }
    std::mutex mutex_;
    std::vector<int64_t> times_;
};

// Moves to points that differ from their predecessors, so each one is one
// motion event; delays from minDelay to maxDelay ms, fixed pseudo-random.
EventList MakeRecord(int n, uint32_t minDelay, uint32_t maxDelay, int width, int height) {
    EventList events;
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t delay =
            maxDelay > minDelay ? minDelay + (seed >> 8) % (maxDelay - minDelay + 1) : minDelay;
        int x = 10 + (i * 37) % (width - 20);
        int y = 10 + (i * 53) % (height - 20);
        events.Append(RecordEvent{Move, int16_t(x), int16_t(y), 0, delay});
    }
    return events;
}

struct Stats {
    double median = 0, p99 = 0, max = 0, mean = 0;
};

Stats AbsStats(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    double sum = 0;
    for (double& x : v) {
        sum += x;
        x = std::fabs(x);
    }
    s.mean = sum / double(v.size());
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    s.max = v.back();
    return s;
}

struct PassResult {
    int64_t wallUs = 0;
    int64_t cpuUs = 0;
    bool realtime = false;
};

// One pass on a thread scheduled as the player thread is: real-time when
// allowed, or (asked for, or refused) normal priority with fine timer slack.
PassResult PlayPass(ReplayContext& ctx, bool askRealtime) {
    PassResult r;
    std::thread t([&] {
        if (askRealtime) {
            r.realtime = MakeThreadTimeCritical();
        } else {
            SetFineTimerSlack();
        }
        PassPlayer player(false);
        int64_t cpu0 = ThreadCpuUs();
        int64_t t0 = NowUs();
        player.PlayPass(ctx);
        r.wallUs = NowUs() - t0;
        r.cpuUs = ThreadCpuUs() - cpu0;
    });
    t.join();
    return r;
}

std::vector<ObservedEvent> Motions(const std::vector<ObservedEvent>& all) {
    std::vector<ObservedEvent> out;
    for (const ObservedEvent& e : all) {
        if (e.type == ObservedEvent::kMotion) out.push_back(e);
    }
    return out;
}

bool WaitForMotions(XObserver& observer, size_t n) {
    bool ok = observer.WaitFor(
        [n](const std::vector<ObservedEvent>& ev) { return Motions(ev).size() >= n; },
        Timeout::Slow);
    observer.WaitQuiet(100, Timeout::Short);
    return ok;
}

// Figures of one timed pass; false when the display did not see every move.
bool Report(const char* title, const EventList& events, double factor, XObserver& observer,
            TimingSeam& timing, const PassResult& pass) {
    const int n = events.Count();
    std::vector<ObservedEvent> seen = Motions(observer.Events());
    std::vector<int64_t> injected = timing.Times();
    std::printf("\n%s\n", title);
    std::printf("  events: %d recorded, %zu injected, %zu seen by the display\n", n,
                injected.size(), seen.size());
    if (int(seen.size()) != n || int(injected.size()) != n) return false;

    std::vector<double> serverErr, clockErr;
    double want = 0;
    for (int i = 0; i + 1 < n; ++i) {
        double scaled = double(ScaledDelayMs(events[i].delay, factor));
        want += scaled;
        serverErr.push_back(double(seen[i + 1].serverTimeMs - seen[i].serverTimeMs) - scaled);
        clockErr.push_back(double(injected[size_t(i) + 1] - injected[size_t(i)]) / 1000.0 - scaled);
    }
    Stats s = AbsStats(serverErr);
    Stats c = AbsStats(clockErr);
    double serverSpan = double(seen.back().serverTimeMs - seen.front().serverTimeMs);
    double clockSpan = double(injected.back() - injected.front()) / 1000.0;
    std::printf(
        "  gap error, server time stamps (ms):  median %.3f  p99 %.3f  max %.3f  mean %+.3f\n",
        s.median, s.p99, s.max, s.mean);
    std::printf(
        "  gap error, player's clock (ms):      median %.3f  p99 %.3f  max %.3f  mean %+.3f\n",
        c.median, c.p99, c.max, c.mean);
    std::printf("  pass: %.0f ms recorded; drift %+.3f ms by the server, %+.3f ms by the player\n",
                want, serverSpan - want, clockSpan - want);
    double waitSec = double(pass.wallUs) / 1e6;
    std::printf("  player: %s",
                pass.realtime ? "real-time scheduling" : "normal priority, 1 us timer slack");
    if (want > 100) {
        std::printf(", CPU %.2f ms per second of waiting (%.1f ms in %.2f s)",
                    double(pass.cpuUs) / 1000.0 / waitSec, double(pass.cpuUs) / 1000.0, waitSec);
    }
    std::printf("\n");
    std::printf("  rate: %.0f events per second\n", double(n) / waitSec);
    return true;
}

}  // namespace

int main() {
    SetRecorderIdentity(OrrindelIdentity());
    InputSeam* real = CreateX11InputSeam();
    const QRect screen = real->Screen().bounds;
    const int width = screen.width();
    const int height = screen.height();
    if (width <= 0) {
        std::fprintf(stderr, "replay_bench: cannot open the X display (run tools/bench.sh)\n");
        return 1;
    }
    TimingSeam timing(real);
    SetInput(&timing);

    XObserver observer;
    if (!observer.Ok()) {
        std::fprintf(stderr, "replay_bench: the display has no RECORD extension\n");
        return 1;
    }
    std::printf("replay_bench on a %dx%d display\n", width, height);

    bool ok = true;
    struct Case {
        const char* title;
        uint32_t minDelay, maxDelay;
        int slider;
        bool realtime;
        bool detectHandMoves = false;
        bool watchPointer = true;  // with detection: motion events, else a read every ms
    };
    const Case cases[] = {
        {"Normal speed: 1000 moves, delays 1..50 ms", 1, 50, 5, true},
        {"Normal speed at normal priority: the same record", 1, 50, 5, false},
        {"Normal speed with hand-move detection (pointer motion watched): the same record", 1, 50,
         5, true, true},
        {"Normal speed with hand-move detection, no motion events (a cursor read every ms)", 1, 50,
         5, true, true, false},
        {"Corvane's player (normal priority, detection on as with MoveNoStop clear): the same "
         "record",
         1, 50, 5, false, true},
        {"Fastest speed (slider 10): the same record", 1, 50, 10, true},
        {"No delays: 1000 moves of 0 ms (injection throughput)", 0, 0, 5, true},
    };
    for (const Case& c : cases) {
        ReplayContext ctx;
        ctx.events = MakeRecord(1000, c.minDelay, c.maxDelay, width, height);
        ctx.factor = SpeedFactor(c.slider);
        ctx.optimize = false;
        ctx.replay.DetectHandMoves = c.detectHandMoves;
        const HandMoveWatch watch(ctx.replay, c.detectHandMoves && c.watchPointer);
        ctx.replay.RunStartMs = NowMs() - 1000;  // past the start-of-run grace
        // Start away from the record's first point, so its first move is seen.
        real->MovePointer(QPoint(width - 1, height - 1));
        observer.WaitQuiet(50, Timeout::Glance);
        observer.Clear();
        timing.Clear();
        PassResult pass = PlayPass(ctx, c.realtime);
        WaitForMotions(observer, size_t(ctx.events.Count()));
        ok = Report(c.title, ctx.events, ctx.factor, observer, timing, pass) && ok;
    }
    SetInput(nullptr);
    return ok ? 0 : 1;
}
