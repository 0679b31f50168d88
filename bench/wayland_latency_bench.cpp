// Injection latency on a headless sway and on KWin: from the moment the
// injector (the virtual devices on sway, KWin's fake input on KWin) sends a
// motion, a button or a key to the moment the tests' observer client reads
// it from its connection (CLOCK_MONOTONIC on both sides, one process, two
// connections). Beside it, wtype, the peer that types on wlroots
// compositors: one process per key, from its start to the key's arrival, and
// the same for our injectors (connect, first key). Then the same through the
// desktop portal on a headless mutter with PipeWire (tests/support/
// wayland_mutter.h: the tests' portal in front of mutter's remote-desktop
// API), and how long a portal session takes to start, asked and by token.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "platform/wayland/kwin_injector.h"
#include "platform/wayland/portal_injector.h"
#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_injector.h"
#include "tests/support/wayland_kwin.h"
#include "tests/support/wayland_mutter.h"
#include "tests/support/wayland_observer.h"
#include "tests/support/wayland_session.h"

extern char** environ;

namespace {

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Print(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-44s no samples\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-44s n=%-5zu median %7.3f ms  p95 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what,
                ms.size(), at(0.5), at(0.95), at(0.99), ms.back());
}

// Sends one action and measures until the observer has one more event of kind.
template <typename Send>
double Measure(WaylandObserver& observer, WaylandObservedEvent::Kind kind, Send send) {
    const size_t before = observer.Events().size();
    const int64_t sent = NowNs();
    send();
    int64_t received = 0;
    observer.WaitFor(
        [&](const std::vector<WaylandObservedEvent>& events) {
            for (size_t i = before; i < events.size(); ++i) {
                if (events[i].kind == kind) {
                    received = events[i].receivedNs;
                    return true;
                }
            }
            return false;
        },
        Timeout::Normal);
    return received ? double(received - sent) / 1e6 : -1;
}

// Motion, button and key, one at a time, each measured to its arrival.
template <typename Injector>
void Rounds(WaylandObserver& observer, Injector& injector, const char* title) {
    constexpr int kRounds = 1000;
    std::vector<double> motion, button, key;
    for (int i = 0; i < kRounds; ++i) {
        motion.push_back(Measure(observer, WaylandObservedEvent::Kind::Motion, [&] {
            injector.MoveTo(100 + i % 500, 100 + (i * 7) % 500);
            injector.Flush();
        }));
        button.push_back(Measure(observer, WaylandObservedEvent::Kind::Button, [&] {
            injector.Button(WaylandButton::Left, i % 2 == 0);
            injector.Flush();
        }));
        key.push_back(Measure(observer, WaylandObservedEvent::Kind::Key, [&] {
            injector.Key('A', i % 2 == 0);
            injector.Flush();
        }));
        if (i % 100 == 99) observer.Clear();
    }
    injector.ReleaseAll();
    injector.Sync();
    std::printf("%s, sent -> received by a client (%d rounds):\n", title, kRounds);
    Print("  pointer motion", motion);
    Print("  button", button);
    Print("  key", key);
}

// One key from a fresh start of the injector: connect, key, its arrival.
template <typename Injector>
void FreshStarts(WaylandObserver& observer, const std::string& display, const char* title) {
    constexpr int kStarts = 40;
    std::vector<double> ours, connects;
    std::string error;
    for (int i = 0; i < kStarts; ++i) {
        observer.Clear();
        std::unique_ptr<Injector> fresh;
        ours.push_back(Measure(observer, WaylandObservedEvent::Kind::Key, [&] {
            const int64_t start = NowNs();
            fresh = Injector::Connect(display.c_str(), "", &error);
            connects.push_back(double(NowNs() - start) / 1e6);
            if (!fresh) return;
            fresh->Key('A', true);
            fresh->Key('A', false);
            fresh->Flush();
        }));
        fresh.reset();
    }
    Print((std::string("  ") + title + ": connect, key").c_str(), ours);
    Print("  of which Connect", connects);
}

// The same on KWin, this program granted the fake input by a desktop entry.
int OnKWin() {
    HeadlessKWin kwin;
    HeadlessKWin::Options options;
    options.entries = {
        {"velquin-latency-bench.desktop",
         HeadlessKWin::FakeInputEntry("Velquin latency bench", HeadlessKWin::OwnExecutable())}};
    std::string error;
    if (!kwin.Start(options, &error)) {
        std::printf("no KWin: %s\n", error.c_str());
        return 1;
    }
    auto injector = KWinInjector::Connect(kwin.Display().c_str(), "", &error);
    WaylandObserver observer;
    if (!injector || !observer.Start(kwin.Display(), &error)) {
        std::printf("set-up on KWin failed: %s\n", error.c_str());
        return 1;
    }
    Rounds(observer, *injector, "KWin fake input on KWin");
    injector.reset();
    std::printf("One key from a fresh start on KWin, start -> received:\n");
    FreshStarts<KWinInjector>(observer, kwin.Display(), "KWin injector");
    return 0;
}

int OnSway() {
    HeadlessSway sway;
    std::string reason;
    if (!sway.Start({"1280x800"}, &reason)) {
        std::printf("no headless sway: %s\n", reason.c_str());
        return 1;
    }
    std::string error;
    auto user = WaylandInjector::Connect(sway.Display().c_str(), "us", &error);
    WaylandObserver observer;
    if (!user || !observer.Start(sway.Display(), &error)) {
        std::printf("set-up failed: %s\n", error.c_str());
        return 1;
    }
    auto injector = WaylandInjector::Connect(sway.Display().c_str(), "", &error);
    if (!injector) {
        std::printf("no injector: %s\n", error.c_str());
        return 1;
    }
    Rounds(observer, *injector, "Wayland injector on sway");

    // One process per key, start to the key's arrival.
    constexpr int kStarts = 40;
    std::vector<double> wtype;
    const std::string env = "WAYLAND_DISPLAY=" + sway.Display();
    const bool haveWtype = access("/usr/bin/wtype", X_OK) == 0;
    for (int i = 0; i < kStarts && haveWtype; ++i) {
        observer.Clear();
        wtype.push_back(Measure(observer, WaylandObservedEvent::Kind::Key, [&] {
            char* argv[] = {const_cast<char*>("wtype"), const_cast<char*>("a"), nullptr};
            char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, "/usr/bin/wtype", nullptr, nullptr, argv, envp) == 0) {
                // Measured to the key's arrival; the exit is waited for after.
                std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
            }
        }));
        observer.WaitFor([&](const auto&) { return observer.HeldKeys() == 0; }, Timeout::Normal);
    }
    injector.reset();
    std::printf("One key from a fresh start on sway, start -> received (%d starts):\n", kStarts);
    if (haveWtype)
        Print("  wtype a (a process)", wtype);
    else
        std::printf("  wtype is not installed\n");
    FreshStarts<WaylandInjector>(observer, sway.Display(), "Wayland injector");
    return 0;
}

// The desktop portal's driver on a headless mutter.
int OnMutter() {
    HeadlessMutter mutter;
    std::string reason;
    if (!mutter.Start("us", &reason)) {
        std::printf("no headless mutter: %s\n", reason.c_str());
        return 1;
    }
    QTemporaryDir home;
    PortalStartOptions options;
    options.tokenFile = home.path() + "/remote-desktop-token";
    std::vector<double> asked, byToken;
    for (int i = 0; i < 20; ++i) {
        options.mayAsk = i == 0;
        QElapsedTimer t;
        t.start();
        const PortalStartResult r = StartPortalSessionAndWait(mutter.Bus(), options);
        if (r.outcome != PortalOutcome::Started) {
            std::printf("no portal session: %s\n", qPrintable(r.message));
            return 1;
        }
        (i == 0 ? asked : byToken).push_back(double(t.nsecsElapsed()) / 1e6);
        if (i < 19) ClosePortalSession();
    }
    std::string error;
    auto injector = PortalInjector::Connect(mutter.Display().c_str(), "", &error);
    WaylandObserver observer;
    if (!injector || !observer.Start(mutter.Display(), &error, false)) {
        std::printf("set-up on mutter failed: %s\n", error.c_str());
        return 1;
    }
    // mutter makes the observer fullscreen a moment after showing it, and
    // focuses it once it is clicked.
    for (int i = 0; i < 50; ++i) {
        const int x = 2 + i % 2;
        injector->MoveTo(x, 2);
        if (observer.WaitFor(
                [&](const auto& events) {
                    for (const WaylandObservedEvent& e : events)
                        if (e.kind == WaylandObservedEvent::Kind::Motion && e.x == x && e.y == 2)
                            return true;
                    return false;
                },
                Timeout::Glance))
            break;
    }
    Measure(observer, WaylandObservedEvent::Kind::Button, [&] {
        injector->Button(WaylandButton::Left, true);
        injector->Button(WaylandButton::Left, false);
    });
    observer.Clear();
    Rounds(observer, *injector, "RemoteDesktop portal on mutter");
    std::printf("Portal session start, CreateSession to Start's answer:\n");
    Print("  asked (the dialog answered at once)", asked);
    Print("  let in by the restore token", byToken);
    injector.reset();
    ClosePortalSession();
    return 0;
}

}  // namespace

int main() {
    const int sway = OnSway();
    std::printf("\n");
    const int kwin = OnKWin();
    std::printf("\n");
    const int mutter = OnMutter();
    return sway != 0 ? sway : kwin != 0 ? kwin : mutter;
}
