// Injection latency on a headless sway: from the moment the Wayland injector
// sends a motion, a button or a key to the moment the tests' observer client
// reads it from its connection (CLOCK_MONOTONIC on both sides, one process,
// two connections). Beside it, wtype, the peer that types on wlroots
// compositors: one process per key, from its start to the key's arrival, and
// the same for our injector (connect, first key). Then the same through the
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

#include "platform/wayland/portal_injector.h"
#include "platform/wayland/portal_session.h"
#include "platform/wayland/wayland_injector.h"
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
double Measure(WaylandObserver& observer, ObservedEvent::Kind kind, Send send) {
    const size_t before = observer.Events().size();
    const int64_t sent = NowNs();
    send();
    int64_t received = 0;
    observer.WaitFor(
        [&](const std::vector<ObservedEvent>& events) {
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

// Motion, button and key rounds through one driver, printed under title.
void Rounds(const char* title, WaylandObserver& observer, WaylandInputDriver& driver, int rounds) {
    std::vector<double> motion, button, key;
    for (int i = 0; i < rounds; ++i) {
        motion.push_back(Measure(observer, ObservedEvent::Kind::Motion, [&] {
            driver.MoveTo(100 + i % 500, 100 + (i * 7) % 500);
            driver.Flush();
        }));
        button.push_back(Measure(observer, ObservedEvent::Kind::Button, [&] {
            driver.Button(WaylandButton::Left, i % 2 == 0);
            driver.Flush();
        }));
        key.push_back(Measure(observer, ObservedEvent::Kind::Key, [&] {
            driver.Key('A', i % 2 == 0);
            driver.Flush();
        }));
        if (i % 100 == 99) observer.Clear();
    }
    driver.ReleaseAll();
    driver.Sync();
    std::printf("%s, sent -> received by a client (%d rounds):\n", title, rounds);
    Print("  pointer motion", motion);
    Print("  button", button);
    Print("  key", key);
}

// The portal driver on a headless mutter.
void PortalOnMutter(int rounds) {
    HeadlessMutter mutter;
    std::string reason;
    if (!mutter.Start("us", &reason)) {
        std::printf("no headless mutter: %s\n", reason.c_str());
        return;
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
            return;
        }
        (i == 0 ? asked : byToken).push_back(double(t.nsecsElapsed()) / 1e6);
        if (i < 19) ClosePortalSession();
    }
    std::string error;
    auto driver = PortalInjector::Connect(mutter.Display().c_str(), "", &error);
    WaylandObserver observer;
    if (!driver || !observer.Start(mutter.Display(), &error, false)) {
        std::printf("set-up on mutter failed: %s\n", error.c_str());
        return;
    }
    // mutter focuses the observer once it is clicked.
    Measure(observer, ObservedEvent::Kind::Button, [&] {
        driver->MoveTo(1, 1);
        driver->Button(WaylandButton::Left, true);
        driver->Button(WaylandButton::Left, false);
    });
    observer.Clear();
    Rounds("RemoteDesktop portal on headless mutter", observer, *driver, rounds);
    std::printf("Portal session start (CreateSession to Start's answer):\n");
    Print("  asked (the dialog answered at once)", asked);
    Print("  let in by the restore token", byToken);
    driver.reset();
    ClosePortalSession();
}

}  // namespace

int main() {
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

    constexpr int kRounds = 1000;
    Rounds("Wayland injector on headless sway", observer, *injector, kRounds);

    // One process per key, start to the key's arrival.
    constexpr int kStarts = 40;
    std::vector<double> wtype, ours, connects;
    const std::string env = "WAYLAND_DISPLAY=" + sway.Display();
    const bool haveWtype = access("/usr/bin/wtype", X_OK) == 0;
    for (int i = 0; i < kStarts && haveWtype; ++i) {
        observer.Clear();
        wtype.push_back(Measure(observer, ObservedEvent::Kind::Key, [&] {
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
    for (int i = 0; i < kStarts; ++i) {
        observer.Clear();
        std::unique_ptr<WaylandInjector> fresh;
        ours.push_back(Measure(observer, ObservedEvent::Kind::Key, [&] {
            const int64_t start = NowNs();
            fresh = WaylandInjector::Connect(sway.Display().c_str(), "", &error);
            connects.push_back(double(NowNs() - start) / 1e6);
            if (!fresh) return;
            fresh->Key('A', true);
            fresh->Key('A', false);
            fresh->Flush();
        }));
        fresh.reset();
    }
    std::printf("One key from a fresh start, start -> received (%d starts):\n", kStarts);
    if (haveWtype)
        Print("  wtype a (a process)", wtype);
    else
        std::printf("  wtype is not installed\n");
    Print("  Wayland injector: connect, key", ours);
    Print("  of which Connect", connects);

    PortalOnMutter(kRounds);
    return 0;
}
