// Replay gap error on Wayland beside X11, in one run: the same record of
// 1000 cursor moves (delays 1..50 ms, fixed pseudo-random) played by the
// engine's player through the real X11 seam on an X display (run it with
// tools/bench.sh, which starts Xvfb) and through the Wayland seam on a
// headless sway of its own. Each replayed gap is measured by the time
// stamps of the receiving side (the X server's, 1 ms; the compositor's
// event time, 1 ms, and the observer client's read time, 1 us) against the
// recorded delay. Then Fennick's click period: 200 clicks at 10 ms through
// each seam, seen by each side's observer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/orrindel/orrindel_identity.h"
#include "engine/record/run_flags.h"
#include "engine/replay/replay.h"
#include "platform/clock.h"
#include "platform/input_seam.h"
#include "platform/thread_priority.h"
#include "platform/wait.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_injector.h"
#include "platform/wayland/wayland_input.h"
#include "platform/x11/x11_input.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"
#include "tests/support/x_observer.h"

namespace {

EventList MakeRecord(int n, int width, int height) {
    EventList events;
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t delay = 1 + (seed >> 8) % 50;
        const int x = 10 + (i * 37) % (width - 20);
        const int y = 10 + (i * 53) % (height - 20);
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

void PrintStats(const char* what, const std::vector<double>& errors) {
    const Stats s = AbsStats(errors);
    std::printf("  %-46s median %6.3f  p99 %6.3f  max %7.3f  mean %+6.3f ms (n=%zu)\n", what,
                s.median, s.p99, s.max, s.mean, errors.size());
}

// One pass on a thread scheduled as the player's.
void PlayPass(ReplayContext& ctx) {
    std::thread t([&] {
        MakeThreadTimeCritical();
        PassPlayer player(false);
        player.PlayPass(ctx);
    });
    t.join();
}

// Gap errors of consecutive time stamps (ms) against the recorded delays.
std::vector<double> GapErrors(const std::vector<double>& stampsMs, const EventList& events) {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < stampsMs.size(); ++i)
        out.push_back(stampsMs[i + 1] - stampsMs[i] - double(events[int(i)].delay));
    return out;
}

// 200 clicks at 10 ms as Fennick's run makes them: press and release, then a
// wait to the next tick of a fixed timeline.
void ClickRun(InputSeam& input) {
    const int64_t start = NowUs();
    for (int i = 0; i < 200; ++i) {
        input.PressButton(MouseButton::Left);
        input.ReleaseButton(MouseButton::Left);
        SleepUntilUs(start + int64_t(i + 1) * 10000);
    }
}

void PrintPeriods(const char* what, const std::vector<double>& pressMs) {
    std::vector<double> errors;
    for (size_t i = 0; i + 1 < pressMs.size(); ++i)
        errors.push_back(pressMs[i + 1] - pressMs[i] - 10.0);
    PrintStats(what, errors);
}

}  // namespace

int main() {
    SetRecorderIdentity(OrrindelIdentity());
    std::printf(
        "Replay gap error, 1000 moves with delays of 1..50 ms, normal speed, "
        "|replayed gap - recorded delay|:\n");

    // X11 on the bench's X display.
    InputSeam* x11 = CreateX11InputSeam();
    const QRect xScreen = x11->Screen().bounds;
    XObserver xObserver;
    if (xScreen.width() <= 0 || !xObserver.Ok()) {
        std::fprintf(stderr,
                     "wayland_replay_bench: no X display with RECORD (run tools/bench.sh)\n");
        return 1;
    }
    // Wayland on a headless sway of its own, the same size.
    HeadlessSway sway;
    std::string error;
    const std::string mode =
        std::to_string(xScreen.width()) + "x" + std::to_string(xScreen.height());
    if (!sway.Start({mode}, &error)) {
        std::fprintf(stderr, "wayland_replay_bench: no headless sway: %s\n", error.c_str());
        return 1;
    }
    // A keyboard on the seat first, as a user's: the observer waits for the
    // keyboard focus.
    std::unique_ptr<WaylandInjector> user =
        WaylandInjector::Connect(sway.Display().c_str(), "us", &error);
    if (!user) {
        std::fprintf(stderr, "wayland_replay_bench: %s\n", error.c_str());
        return 1;
    }
    WaylandObserver wObserver;
    std::vector<std::string> globals;
    if (!wObserver.Start(sway.Display(), &error) ||
        !ReadWaylandGlobals(sway.Display(), &globals, &error)) {
        std::fprintf(stderr, "wayland_replay_bench: %s\n", error.c_str());
        return 1;
    }
    SetWaylandInput(ChooseWaylandDriver(globals, &error), sway.Display(), "us");
    InputSeam* wayland = CreateWaylandInputSeam();

    const EventList record = MakeRecord(1000, xScreen.width(), xScreen.height());
    for (int round = 0; round < 2; ++round) {
        const bool onX = round == 0;
        SetInput(onX ? x11 : wayland);
        ReplayContext ctx;
        ctx.events = record;
        ctx.factor = 1.0;
        ctx.optimize = false;
        ctx.replay.DetectHandMoves = false;
        ctx.replay.RunStartMs = NowMs() - 1000;
        std::thread([&] {
            (onX ? x11 : wayland)->MovePointer(QPoint(xScreen.width() - 1, xScreen.height() - 1));
        }).join();
        if (onX) {
            xObserver.WaitQuiet(50, Timeout::Glance);
            xObserver.Clear();
        } else {
            wObserver.WaitFor([](const auto&) { return false; }, Timeout::Glance);
            wObserver.Clear();
        }
        PlayPass(ctx);
        if (onX) {
            xObserver.WaitFor(
                [&](const std::vector<ObservedEvent>& ev) {
                    return size_t(std::count_if(ev.begin(), ev.end(), [](const auto& e) {
                               return e.type == ObservedEvent::kMotion;
                           })) >= 1000;
                },
                Timeout::Slow);
            std::vector<double> stamps;
            for (const auto& e : xObserver.Events())
                if (e.type == ObservedEvent::kMotion) stamps.push_back(double(e.serverTimeMs));
            std::printf("X11 (Xvfb, XTest), %zu moves seen:\n", stamps.size());
            PrintStats("by the X server's time stamps", GapErrors(stamps, record));
        } else {
            wObserver.WaitFor(
                [&](const std::vector<WaylandObservedEvent>& ev) {
                    return size_t(std::count_if(ev.begin(), ev.end(), [](const auto& e) {
                               return e.kind == WaylandObservedEvent::Kind::Motion;
                           })) >= 1000;
                },
                Timeout::Slow);
            std::vector<double> stamps, reads;
            for (const auto& e : wObserver.Events()) {
                if (e.kind != WaylandObservedEvent::Kind::Motion) continue;
                stamps.push_back(double(e.timeMs));
                reads.push_back(double(e.receivedNs) / 1e6);
            }
            std::printf("Wayland (headless sway, virtual pointer), %zu moves seen:\n",
                        stamps.size());
            PrintStats("by the compositor's event time stamps", GapErrors(stamps, record));
            PrintStats("by the client's read times", GapErrors(reads, record));
        }
    }

    std::printf("\nFennick's click period, 200 clicks at 10 ms, |press-to-press - 10 ms|:\n");
    for (int round = 0; round < 2; ++round) {
        const bool onX = round == 0;
        if (onX)
            xObserver.Clear();
        else
            wObserver.Clear();
        std::thread t([&] {
            MakeThreadTimeCritical();
            ClickRun(*(onX ? x11 : wayland));
        });
        t.join();
        std::vector<double> presses;
        if (onX) {
            xObserver.WaitQuiet(200, Timeout::Slow);
            for (const auto& e : xObserver.Events())
                if (e.type == ObservedEvent::kButtonPress)
                    presses.push_back(double(e.serverTimeMs));
            PrintPeriods("X11, by the X server's time stamps", presses);
        } else {
            wObserver.WaitFor(
                [](const std::vector<WaylandObservedEvent>& ev) {
                    return std::count_if(ev.begin(), ev.end(), [](const auto& e) {
                               return e.kind == WaylandObservedEvent::Kind::Button && e.pressed;
                           }) >= 200;
                },
                Timeout::Slow);
            for (const auto& e : wObserver.Events())
                if (e.kind == WaylandObservedEvent::Kind::Button && e.pressed)
                    presses.push_back(double(e.receivedNs) / 1e6);
            PrintPeriods("Wayland, by the client's read times", presses);
        }
    }
    SetInput(nullptr);
    return 0;
}
